"use strict";
(function () {
  const errors = document.getElementById("errors");
  window.addEventListener("error", (e) => { errors.textContent += (e.message || "error") + "\n"; });
  const run = readRun(JSON.parse(document.getElementById("run").textContent));
  const frames = run.frames;
  const canvas = document.getElementById("view");
  const g = canvas.getContext("2d");
  const slider = document.getElementById("slider");
  const counter = document.getElementById("frame");
  const labelText = document.getElementById("label");
  const playButton = document.getElementById("play");
  const tip = document.getElementById("tip");
  const colours = {
    body: "#3d7dd8", bodyEdge: "#1b3f73", fixed: "#a0a4a8", fixedEdge: "#55595d",
    groundEdge: "#5f9e4f", ray: "#d93025", contact: "#e37400", joint: "#7b1fa2",
    unit: "#fbc02d", unitEdge: "#8d6e00", grid: "#ececec", axis: "#444"
  };
  // The views: which world axes run right and up.
  const views = {
    top: { u: 0, v: 2, name: "top: x right, z up" },
    side: { u: 0, v: 1, name: "side: x right, y up" },
    front: { u: 2, v: 1, name: "front: z right, y up" }
  };
  let view = "top";
  let index = 0;
  let playing = false;
  const state = { top: null, side: null, front: null };  // scale and origin of each view

  // The whole run's extent in world space, so that every frame is drawn to one scale.
  const lo = [Infinity, Infinity, Infinity], hi = [-Infinity, -Infinity, -Infinity];
  function grow(p) {
    for (let k = 0; k < 3; k++) {
      if (p[k] === null || !isFinite(p[k])) return;
    }
    for (let k = 0; k < 3; k++) { lo[k] = Math.min(lo[k], p[k]); hi[k] = Math.max(hi[k], p[k]); }
  }
  for (const f of frames) {
    for (const b of f.bodies) { grow(b.position); for (const s of b.shapes) { grow(s.lo); grow(s.hi); } }
    for (const s of f.statics) { grow(s.shape.lo); grow(s.shape.hi); }
    for (const r of f.rays) { grow(r.origin); if (r.hit) grow(r.hit); }
    for (const u of f.units) grow(u.position);
  }
  for (const gr of run.grounds) {
    let hlo = Infinity, hhi = -Infinity;
    for (const h of gr.h) { hlo = Math.min(hlo, h); hhi = Math.max(hhi, h); }
    gr.lo = hlo; gr.hi = hhi;
    if (!isFinite(lo[0])) {
      grow([gr.x0, hlo, gr.z0 - (gr.nz - 1) * gr.dz]);
      grow([gr.x0 + (gr.nx - 1) * gr.dx, hhi, gr.z0]);
    } else {
      lo[1] = Math.min(lo[1], hlo);
    }
  }
  if (!isFinite(lo[0])) { grow([-1, -1, -1]); grow([1, 1, 1]); }

  function fit(name) {
    const v = views[name];
    const du = Math.max(hi[v.u] - lo[v.u], 1), dv = Math.max(hi[v.v] - lo[v.v], 1);
    const s = Math.min((canvas.width - 80) / du, (canvas.height - 80) / dv);
    state[name] = { s: s, cu: (lo[v.u] + hi[v.u]) / 2, cv: (lo[v.v] + hi[v.v]) / 2 };
  }
  for (const name in views) fit(name);

  function project(p) {
    const v = views[view], st = state[view];
    return [canvas.width / 2 + (p[v.u] - st.cu) * st.s, canvas.height / 2 - (p[v.v] - st.cv) * st.s];
  }
  function add(a, b, k) { return [a[0] + b[0] * k, a[1] + b[1] * k, a[2] + b[2] * k]; }
  function column(r, c) { return [r[c], r[3 + c], r[6 + c]]; }

  function hull(points) {
    points.sort((a, b) => a[0] - b[0] || a[1] - b[1]);
    const cross = (o, a, b) => (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);
    const lower = [], upper = [];
    for (const p of points) {
      while (lower.length >= 2 && cross(lower[lower.length - 2], lower[lower.length - 1], p) <= 0) lower.pop();
      lower.push(p);
    }
    for (let i = points.length - 1; i >= 0; i--) {
      const p = points[i];
      while (upper.length >= 2 && cross(upper[upper.length - 2], upper[upper.length - 1], p) <= 0) upper.pop();
      upper.push(p);
    }
    return lower.slice(0, -1).concat(upper.slice(0, -1));
  }
  function polygon(points, fill, edge, alpha) {
    if (points.length < 2) return;
    g.beginPath();
    g.moveTo(points[0][0], points[0][1]);
    for (const p of points.slice(1)) g.lineTo(p[0], p[1]);
    g.closePath();
    g.globalAlpha = alpha || 1;
    g.fillStyle = fill;
    g.fill();
    g.globalAlpha = 1;
    g.strokeStyle = edge;
    g.lineWidth = 1;
    g.stroke();
  }
  function segment(a, b, colour, width, dash) {
    g.beginPath();
    g.moveTo(a[0], a[1]);
    g.lineTo(b[0], b[1]);
    g.strokeStyle = colour;
    g.lineWidth = width;
    g.setLineDash(dash || []);
    g.stroke();
    g.setLineDash([]);
  }
  function dot(p, r, fill, edge) {
    g.beginPath();
    g.arc(p[0], p[1], r, 0, 2 * Math.PI);
    if (fill) { g.fillStyle = fill; g.fill(); }
    if (edge) { g.strokeStyle = edge; g.lineWidth = 1.5; g.stroke(); }
  }
  function arrow(from, to, colour) {
    segment(from, to, colour, 2);
    const a = Math.atan2(to[1] - from[1], to[0] - from[0]);
    g.beginPath();
    g.moveTo(to[0], to[1]);
    g.lineTo(to[0] - 7 * Math.cos(a - 0.4), to[1] - 7 * Math.sin(a - 0.4));
    g.lineTo(to[0] - 7 * Math.cos(a + 0.4), to[1] - 7 * Math.sin(a + 0.4));
    g.closePath();
    g.fillStyle = colour;
    g.fill();
  }

  // Ground colours from low to high.
  function shade(t) {
    const stops = [[213, 235, 203], [143, 191, 122], [201, 166, 107]];
    t = Math.max(0, Math.min(1, t)) * (stops.length - 1);
    const i = Math.min(Math.floor(t), stops.length - 2), f = t - i;
    const c = stops[i].map((x, k) => Math.round(x + (stops[i + 1][k] - x) * f));
    return c;
  }
  function niceStep(range) {
    const raw = Math.max(range, 1e-3) / 8, power = Math.pow(10, Math.floor(Math.log10(raw)));
    for (const m of [1, 2, 5, 10]) if (m * power >= raw) return m * power;
    return 10 * power;
  }
  const groundImages = new Map();
  function groundImage(gr) {
    if (groundImages.has(gr)) return groundImages.get(gr);
    const image = document.createElement("canvas");
    image.width = gr.nx;
    image.height = gr.nz;
    const c = image.getContext("2d"), data = c.createImageData(gr.nx, gr.nz);
    const range = gr.hi - gr.lo || 1;
    for (let i = 0; i < gr.nx; i++) {
      for (let j = 0; j < gr.nz; j++) {
        const rgb = shade((gr.h[i * gr.nz + j] - gr.lo) / range), at = (j * gr.nx + i) * 4;
        data.data[at] = rgb[0]; data.data[at + 1] = rgb[1]; data.data[at + 2] = rgb[2]; data.data[at + 3] = 255;
      }
    }
    c.putImageData(data, 0, 0);
    groundImages.set(gr, image);
    return image;
  }
  function drawGround(gr, labels) {
    const h = (i, j) => gr.h[i * gr.nz + j];
    const x = (i) => gr.x0 + i * gr.dx, z = (j) => gr.z0 - j * gr.dz;
    if (view === "top") {
      const a = project([x(0) - gr.dx / 2, 0, z(0) + gr.dz / 2]);
      const b = project([x(gr.nx - 1) + gr.dx / 2, 0, z(gr.nz - 1) - gr.dz / 2]);
      g.imageSmoothingEnabled = true;
      g.drawImage(groundImage(gr), a[0], a[1], b[0] - a[0], b[1] - a[1]);
      if (gr.hi - gr.lo < 1e-4) return;
      // Contour lines by marching squares, each level labelled with its height.
      const step = niceStep(gr.hi - gr.lo);
      g.strokeStyle = colours.groundEdge;
      g.lineWidth = 1;
      for (let level = Math.ceil(gr.lo / step) * step; level <= gr.hi; level += step) {
        g.beginPath();
        let longest = null, length = 0;
        for (let i = 0; i + 1 < gr.nx; i++) {
          for (let j = 0; j + 1 < gr.nz; j++) {
            const ci = [i, i + 1, i + 1, i], cj = [j, j, j + 1, j + 1], cuts = [];
            for (let k = 0; k < 4; k++) {
              const h0 = h(ci[k], cj[k]) - level, h1 = h(ci[(k + 1) % 4], cj[(k + 1) % 4]) - level;
              if ((h0 < 0) === (h1 < 0)) continue;
              const t = h0 / (h0 - h1);
              cuts.push(project([x(ci[k]) + (x(ci[(k + 1) % 4]) - x(ci[k])) * t, 0,
                                 z(cj[k]) + (z(cj[(k + 1) % 4]) - z(cj[k])) * t]));
            }
            for (let k = 0; k + 1 < cuts.length; k += 2) {
              g.moveTo(cuts[k][0], cuts[k][1]);
              g.lineTo(cuts[k + 1][0], cuts[k + 1][1]);
              const d = Math.hypot(cuts[k + 1][0] - cuts[k][0], cuts[k + 1][1] - cuts[k][1]);
              if (d > length) { length = d; longest = [(cuts[k][0] + cuts[k + 1][0]) / 2, (cuts[k][1] + cuts[k + 1][1]) / 2]; }
            }
          }
        }
        g.stroke();
        if (longest) labels.push({ at: longest, gap: 2, text: String(+level.toFixed(4)), colour: colours.groundEdge, small: true });
      }
      return;
    }
    // From the side or the front: the silhouette, the highest ground across the depth.
    const across = view === "side" ? gr.nx : gr.nz, deep = view === "side" ? gr.nz : gr.nx;
    const points = [];
    for (let a = 0; a < across; a++) {
      let top = -Infinity;
      for (let d = 0; d < deep; d++) top = Math.max(top, view === "side" ? h(a, d) : h(d, a));
      const p = view === "side" ? [x(a), top, 0] : [0, top, z(a)];
      points.push(project(p));
    }
    const bottom = canvas.height + 10;
    const outline = [[points[0][0], bottom]].concat(points, [[points[points.length - 1][0], bottom]]);
    const gradient = g.createLinearGradient(0, project([0, gr.hi, 0])[1], 0, project([0, gr.lo, 0])[1]);
    const high = shade(1), low = shade(0);
    gradient.addColorStop(0, "rgb(" + high.join(",") + ")");
    gradient.addColorStop(1, "rgb(" + low.join(",") + ")");
    polygon(outline, gradient, colours.groundEdge);
  }

  function drawShape(s, onBody, meshes) {
    const fill = onBody ? colours.body : colours.fixed, edge = onBody ? colours.bodyEdge : colours.fixedEdge;
    const kind = s.kind, c = s.position, r = s.rotation, size = s.size;
    if (kind === "box") {
      const corners = [];
      for (let k = 0; k < 8; k++) {
        let p = add(c, column(r, 0), size[0] / 2 * (k & 1 ? 1 : -1));
        p = add(p, column(r, 1), size[1] / 2 * (k & 2 ? 1 : -1));
        p = add(p, column(r, 2), size[2] / 2 * (k & 4 ? 1 : -1));
        corners.push(project(p));
      }
      polygon(hull(corners), fill, edge);
    } else if (kind === "sphere") {
      const st = state[view];
      dot(project(c), size[0] * st.s, fill, edge);
      segment(project(add(c, column(r, 0), size[0] / 2)), project(add(c, column(r, 0), size[0])), edge, 1.5);
    } else if (kind === "capsule" || kind === "cylinder") {
      const st = state[view], half = column(r, 2);
      const a = project(add(c, half, -size[1] / 2)), b = project(add(c, half, size[1] / 2));
      g.lineCap = kind === "capsule" ? "round" : "butt";
      segment(a, b, edge, 2 * size[0] * st.s + 2);
      segment(a, b, fill, 2 * size[0] * st.s);
      g.lineCap = "butt";
      const end = add(c, half, size[1] / 2);
      segment(project(add(end, column(r, 0), size[0] / 2)), project(add(end, column(r, 0), size[0])), edge, 1.5);
    } else if (kind === "mesh" && s.mesh >= 0) {
      const t = meshes[s.mesh];
      for (let i = 0; i + 9 <= t.length; i += 9) {
        polygon([project(t.slice(i, i + 3)), project(t.slice(i + 3, i + 6)), project(t.slice(i + 6, i + 9))], fill, edge, 0.45);
      }
    } else {
      const a = project(s.lo), b = project(s.hi);
      polygon([a, [b[0], a[1]], b, [a[0], b[1]]], "rgba(0,0,0,0)", edge);
    }
  }

  // Places labels beside their anchors so that no two overlap: above when free, else right,
  // below, left or a corner, further out step by step.
  function placeLabels(labels) {
    // The placed boxes by grid cell, so that a box is checked against its neighbours only.
    const cell = 32, grid = new Map();
    const cells = (box, visit) => {
      for (let cx = Math.floor(box[0] / cell); cx <= Math.floor((box[0] + box[2]) / cell); cx++) {
        for (let cy = Math.floor(box[1] / cell); cy <= Math.floor((box[1] + box[3]) / cell); cy++) visit(cx + "," + cy);
      }
    };
    const overlaps = (a, o) => a[0] < o[0] + o[2] && o[0] < a[0] + a[2] && a[1] < o[1] + o[3] && o[1] < a[1] + a[3];
    const taken = (box) => {
      let hit = false;
      cells(box, (key) => { if (!hit && grid.has(key)) hit = grid.get(key).some((o) => overlaps(box, o)); });
      return hit;
    };
    const directions = [[0, -1], [1, 0], [0, 1], [-1, 0], [1, -1], [-1, -1], [1, 1], [-1, 1]];
    for (const l of labels) {
      if (l.at[0] < -50 || l.at[1] < -50 || l.at[0] > canvas.width + 50 || l.at[1] > canvas.height + 50) continue;
      g.font = (l.small ? "11px" : "bold 12px") + " sans-serif";
      const w = g.measureText(l.text).width, h = l.small ? 11 : 12;
      let chosen = null;
      for (let ring = 0; ring < 4 && !chosen; ring++) {
        const d = l.gap + ring * h;
        for (const dir of directions) {
          const left = dir[0] > 0 ? l.at[0] + d : dir[0] < 0 ? l.at[0] - d - w : l.at[0] - w / 2;
          const top = dir[1] > 0 ? l.at[1] + d : dir[1] < 0 ? l.at[1] - d - h : l.at[1] - h / 2;
          const box = [left, top, w, h];
          if (!taken(box)) { chosen = box; break; }
        }
      }
      if (!chosen) continue;  // no free place: a label that would cover another is left out
      cells(chosen, (key) => { if (!grid.has(key)) grid.set(key, []); grid.get(key).push(chosen); });
      g.fillStyle = "rgba(255,255,255,0.75)";
      g.fillRect(chosen[0] - 1, chosen[1], chosen[2] + 2, chosen[3]);
      g.fillStyle = l.colour;
      g.textBaseline = "top";
      g.fillText(l.text, chosen[0], chosen[1]);
    }
  }

  function drawAxes() {
    const v = views[view], st = state[view];
    const left = st.cu - canvas.width / 2 / st.s, right = st.cu + canvas.width / 2 / st.s;
    const bottom = st.cv - canvas.height / 2 / st.s, top = st.cv + canvas.height / 2 / st.s;
    const tick = niceStep(Math.max(right - left, top - bottom));
    g.font = "11px sans-serif";
    g.fillStyle = "#777";
    g.textBaseline = "top";
    for (let u = Math.ceil(left / tick) * tick; u <= right; u += tick) {
      const x = project(v.u === 0 ? [u, 0, 0] : [0, 0, u])[0];
      segment([x, 0], [x, canvas.height], colours.grid, 1);
      g.fillText(String(+u.toFixed(4)), x + 2, canvas.height - 13);
    }
    for (let w = Math.ceil(bottom / tick) * tick; w <= top; w += tick) {
      const y = project(v.v === 2 ? [0, 0, w] : [0, w, 0])[1];
      segment([0, y], [canvas.width, y], colours.grid, 1);
      g.fillText(String(+w.toFixed(4)), 3, y + 2);
    }
    g.fillStyle = colours.axis;
    g.font = "12px sans-serif";
    g.fillText(views[view].name, canvas.width - 150, 6);
  }

  function draw() {
    const f = frames[index];
    g.clearRect(0, 0, canvas.width, canvas.height);
    g.fillStyle = "white";
    g.fillRect(0, 0, canvas.width, canvas.height);
    const labels = [];
    if (f && f.ground >= 0) drawGround(run.grounds[f.ground], labels);
    drawAxes();
    if (!f) return;
    for (const s of f.statics) drawShape(s.shape, false, run.meshes);
    for (const b of f.bodies) for (const s of b.shapes) drawShape(s, true, run.meshes);
    const bodyAt = new Map(f.bodies.map((b) => [b.id, b.position]));
    for (const j of f.joints) {
      const anchor = project(j.anchor);
      for (const id of [j.body1, j.body2]) if (id !== 0 && bodyAt.has(id)) segment(project(bodyAt.get(id)), anchor, colours.joint, 2);
      dot(anchor, 4, "white", colours.joint);
    }
    const unitAt = new Map(f.units.map((u) => [u.handle, u.position]));
    for (const b of f.bodies) if (b.unit && unitAt.has(b.unit)) segment(project(b.position), project(unitAt.get(b.unit)), colours.unitEdge, 1, [4, 3]);
    for (const u of f.units) {
      for (const bone of u.bones) dot(project(bone.position), 2.5, colours.unitEdge, null);
      const p = project(u.position);
      polygon([[p[0] - 5, p[1] - 5], [p[0] + 5, p[1] - 5], [p[0] + 5, p[1] + 5], [p[0] - 5, p[1] + 5]], colours.unit, colours.unitEdge);
    }
    for (const r of f.rays) {
      segment(project(r.origin), project(r.end), colours.ray, 1.5);
      dot(project(r.origin), 3, colours.ray, null);
      if (r.hit) dot(project(r.hit), 5, null, colours.ray);
    }
    if (f.ray_test) dot(project(f.ray_test), 3.5, colours.ray, "white");
    const st = state[view];
    for (const c of f.contacts) {
      const p = project(c.position);
      arrow(p, project(add(c.position, c.normal, 24 / st.s)), colours.contact);
      dot(p, 2.5, colours.contact, null);
    }
    if (f.last_contact) {
      const p = project(f.last_contact.position);
      arrow(p, project(add(f.last_contact.position, f.last_contact.normal, 40 / st.s)), colours.contact);
      dot(p, 4, colours.contact, "white");
    }
    // Labels above each thing; the bodies' first, so that theirs take the best places.
    const above = (s) => [(s.lo[0] + s.hi[0]) / 2, s.hi[1], view === "top" ? s.hi[2] : (s.lo[2] + s.hi[2]) / 2];
    const bodyLabels = f.bodies.map((b) => ({ at: project(b.shapes.length ? above(b.shapes[0]) : b.position), gap: 4, text: "b" + b.id, colour: colours.bodyEdge }));
    labels.unshift(...bodyLabels);
    for (const s of f.statics) if (s.id !== 0) labels.push({ at: project(above(s.shape)), gap: 4, text: "g" + s.id, colour: colours.fixedEdge });
    for (const r of f.rays) labels.push({ at: project(r.origin), gap: 6, text: "r" + r.id, colour: colours.ray });
    for (const u of f.units) labels.push({ at: project(u.position), gap: 7, text: "u" + u.handle, colour: colours.unitEdge });
    placeLabels(labels);
  }

  function show(i) {
    index = Math.max(0, Math.min(frames.length - 1, i));
    slider.value = String(index);
    const f = frames[index];
    counter.textContent = frames.length ? "frame " + (index + 1) + " of " + frames.length : "no frames";
    labelText.textContent = f ? f.label : "";
    window.physim = { frame: index + 1, frames: frames.length };
    draw();
  }
  function setView(name) {
    view = name;
    for (const b of document.querySelectorAll("[data-view]")) b.classList.toggle("on", b.dataset.view === name);
    tip.hidden = true;
    draw();
  }

  // Playing: the frames follow the simulated time at its own pace.
  let last = 0, owed = 0;
  function tick(now) {
    if (!playing) return;
    if (last) owed += (now - last) / 1000;
    last = now;
    while (index + 1 < frames.length) {
      const wait = Math.max(frames[index + 1].time - frames[index].time, 0.01);
      if (owed < wait) break;
      owed -= wait;
      index++;
    }
    show(index);
    if (index + 1 >= frames.length) { setPlaying(false); return; }
    requestAnimationFrame(tick);
  }
  function setPlaying(on) {
    playing = on && frames.length > 1;
    playButton.textContent = playing ? "Pause" : "Play";
    if (playing) {
      if (index + 1 >= frames.length) show(0);
      last = 0; owed = 0;
      requestAnimationFrame(tick);
    }
  }

  slider.max = String(Math.max(frames.length - 1, 0));
  slider.addEventListener("input", () => show(Number(slider.value)));
  playButton.addEventListener("click", () => setPlaying(!playing));
  document.getElementById("step").addEventListener("click", () => { setPlaying(false); show(index + 1); });
  document.getElementById("back").addEventListener("click", () => { setPlaying(false); show(index - 1); });
  document.getElementById("fit").addEventListener("click", () => { fit(view); draw(); });
  for (const b of document.querySelectorAll("[data-view]")) b.addEventListener("click", () => setView(b.dataset.view));
  document.addEventListener("keydown", (e) => {
    if (e.target === slider) return;
    if (e.key === " ") { setPlaying(!playing); e.preventDefault(); }
    else if (e.key === "ArrowRight") { setPlaying(false); show(index + 1); }
    else if (e.key === "ArrowLeft") { setPlaying(false); show(index - 1); }
    else if (e.key === "Home") show(0);
    else if (e.key === "End") show(frames.length - 1);
  });
  // Zoom about the pointer; pan by dragging.
  canvas.addEventListener("wheel", (e) => {
    e.preventDefault();
    const st = state[view], rect = canvas.getBoundingClientRect();
    const mx = e.clientX - rect.left, my = e.clientY - rect.top;
    const u = st.cu + (mx - canvas.width / 2) / st.s, v = st.cv - (my - canvas.height / 2) / st.s;
    const k = Math.exp(-e.deltaY * 0.0015);
    st.s *= k;
    st.cu = u - (mx - canvas.width / 2) / st.s;
    st.cv = v + (my - canvas.height / 2) / st.s;
    draw();
  }, { passive: false });
  let drag = null;
  canvas.addEventListener("mousedown", (e) => { drag = [e.clientX, e.clientY]; canvas.style.cursor = "grabbing"; });
  window.addEventListener("mouseup", () => { drag = null; canvas.style.cursor = "grab"; });
  canvas.addEventListener("mousemove", (e) => {
    const st = state[view];
    if (drag) {
      st.cu -= (e.clientX - drag[0]) / st.s;
      st.cv += (e.clientY - drag[1]) / st.s;
      drag = [e.clientX, e.clientY];
      draw();
      return;
    }
    // The tooltip: the body under the pointer, or the nearest within 12 pixels.
    const rect = canvas.getBoundingClientRect(), mx = e.clientX - rect.left, my = e.clientY - rect.top;
    const f = frames[index];
    let best = null, bestDistance = 12;
    for (const b of f ? f.bodies : []) {
      const p = project(b.position);
      const reach = b.shapes.length ? Math.max(...b.shapes.map((s) => Math.hypot(s.hi[views[view].u] - s.lo[views[view].u], s.hi[views[view].v] - s.lo[views[view].v]) / 2 * st.s)) : 0;
      const d = Math.max(Math.hypot(p[0] - mx, p[1] - my) - reach, 0);
      if (d < bestDistance || (d === 0 && best === null)) { best = b; bestDistance = d; }
    }
    if (!best) { tip.hidden = true; return; }
    const fmt = (p) => p.map((x) => (x === null ? "nan" : x.toFixed(3))).join(" ");
    tip.textContent = "body " + best.id + "\nposition " + fmt(best.position) + "\nvelocity " + fmt(best.velocity) + (best.unit ? "\nbound to unit " + best.unit : "");
    tip.style.left = e.pageX + 14 + "px";
    tip.style.top = e.pageY + 10 + "px";
    tip.hidden = false;
  });
  canvas.addEventListener("mouseleave", () => { tip.hidden = true; });

  setView("top");
  show(0);
  // "#step=N" in the address steps N frames on at once (how the page's test drives it), and
  // "#view=side" picks a view.
  const options = new URLSearchParams(location.hash.slice(1));
  if (options.has("view") && views[options.get("view")]) setView(options.get("view"));
  const steps = Number(options.get("step") || 0);
  for (let i = 0; i < steps; i++) document.getElementById("step").click();
})();
