// The player: plays the run's frames in a 2D view (top, side, front) or the 3D view, names what is
// under the pointer, pins a body with its whole state, plots a body's value over the run, and marks
// the refusals and warnings on the time line. window.physim tells what the page shows, for tests.
"use strict";
(function () {
  const errors = document.getElementById("errors");
  window.addEventListener("error", (e) => { errors.textContent += (e.message || "error") + "\n"; });
  const run = readRun(JSON.parse(document.getElementById("run").textContent));
  const frames = run.frames;
  const $ = (id) => document.getElementById(id);
  const canvas = $("view"), g = canvas.getContext("2d"), stage = $("stage");
  const slider = $("slider"), counter = $("frame"), playButton = $("play"), tip = $("tip");
  const colours = {
    body: "#3d7dd8", bodyEdge: "#1b3f73", disabled: "#c3c7cf", disabledEdge: "#7d828a",
    fixed: "#a0a4a8", fixedEdge: "#55595d", groundEdge: "#5f9e4f", ray: "#d93025",
    contact: "#e37400", joint: "#7b1fa2", unit: "#fbc02d", unitEdge: "#8d6e00", grid: "#ececec",
    axis: "#444", velocity: "#2e7d32", pin: "#ff6d00", hover: "#111"
  };
  // The 2D views: which world axes run right and up, and which one points at the viewer.
  const views = {
    top: { u: 0, v: 2, w: 1, toward: 1, name: "top: x right, z up" },
    side: { u: 0, v: 1, w: 2, toward: 1, name: "side: x right, y up" },
    front: { u: 2, v: 1, w: 0, toward: -1, name: "front: z right, y up" }
  };
  const show = { labels: true, velocities: false, contacts: true, joints: true, rays: true };
  let view = "top", index = 0, playing = false, hovered = null, pinned = null, follow = false;
  let width = 1, height = 1, ratio = 1, pointer = null;
  const state = {};  // scale and centre of each 2D view, in CSS pixels

  // ---- geometry of a frame ----
  function finite(p) { return p && p.every((x) => x !== null && isFinite(x)); }
  // The extent of what frame f holds (the ground only when it holds nothing else; bodies parked
  // beyond the world's bound left out).
  function extent(f) {
    const lo = [Infinity, Infinity, Infinity], hi = [-Infinity, -Infinity, -Infinity];
    const grow = (p) => {
      if (!finite(p)) return;
      for (let k = 0; k < 3; k++) { lo[k] = Math.min(lo[k], p[k]); hi[k] = Math.max(hi[k], p[k]); }
    };
    if (f) {
      for (const b of f.bodies) {
        if (!b.enabled) continue;
        grow(b.position);
        for (const s of b.shapes) { grow(s.lo); grow(s.hi); }
      }
      for (const s of f.statics) { grow(s.shape.lo); grow(s.shape.hi); }
      for (const r of f.rays) { grow(r.origin); if (r.hit) grow(r.hit); else if (dist(r.origin, r.end) < 20) grow(r.end); }
      for (const u of f.units) grow(u.position);
      const gr = f.ground >= 0 ? run.grounds[f.ground] : null;
      if (gr && !isFinite(lo[0])) {
        grow([gr.x0, gr.lo, gr.z0 - (gr.nz - 1) * gr.dz]);
        grow([gr.x0 + (gr.nx - 1) * gr.dx, gr.hi, gr.z0]);
      }
    }
    if (!isFinite(lo[0])) { grow([-1, -1, -1]); grow([1, 1, 1]); }
    return { lo, hi };
  }
  function dist(a, b) { return Math.hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]); }
  for (const gr of run.grounds) {
    let lo = Infinity, hi = -Infinity;
    for (const h of gr.h) { lo = Math.min(lo, h); hi = Math.max(hi, h); }
    gr.lo = lo; gr.hi = hi;
  }
  function bodyOf(f, id) { return f ? f.bodies.find((b) => b.id === id) || null : null; }

  // ---- the 2D views ----
  function fit(name) {
    const v = views[name], e = extent(frames[index]);
    const du = Math.max(e.hi[v.u] - e.lo[v.u], 1), dv = Math.max(e.hi[v.v] - e.lo[v.v], 1);
    const s = Math.max(Math.min((width - 60) / du, (height - 60) / dv), 1e-6);
    state[name] = { s: s, cu: (e.lo[v.u] + e.hi[v.u]) / 2, cv: (e.lo[v.v] + e.hi[v.v]) / 2 };
  }
  function project(p) {
    const v = views[view], st = state[view];
    return [width / 2 + (p[v.u] - st.cu) * st.s, height / 2 - (p[v.v] - st.cv) * st.s];
  }
  // Bodies in the order they are drawn: the nearest to the viewer last, so on top.
  function drawOrder(f) {
    const v = views[view];
    return f.bodies.slice().sort((a, b) => (a.position[v.w] - b.position[v.w]) * v.toward || a.id - b.id);
  }
  function outlines(b) {
    return b.shapes.map((s) => pageShapes.outline(s, project, state[view].s, run.meshes));
  }
  // The body whose drawn shape is under the canvas point (x, y), the one drawn on top.
  function pick2d(x, y) {
    const f = frames[index];
    if (!f) return null;
    const order = drawOrder(f);
    for (let i = order.length - 1; i >= 0; i--) {
      if (outlines(order[i]).some((o) => pageShapes.contains(o, x, y))) return order[i].id;
    }
    return null;
  }

  function path(o) {
    g.beginPath();
    if (o.kind === "polygon") {
      o.points.forEach((p, i) => (i ? g.lineTo(p[0], p[1]) : g.moveTo(p[0], p[1])));
      g.closePath();
    } else if (o.kind === "circle") {
      g.arc(o.centre[0], o.centre[1], o.radius, 0, 2 * Math.PI);
    } else if (o.kind === "capsule") {
      const a = Math.atan2(o.b[1] - o.a[1], o.b[0] - o.a[0]);
      g.arc(o.b[0], o.b[1], o.radius, a - Math.PI / 2, a + Math.PI / 2);
      g.arc(o.a[0], o.a[1], o.radius, a + Math.PI / 2, a + 3 * Math.PI / 2);
      g.closePath();
    } else if (o.kind === "triangles") {
      for (const t of o.triangles) { g.moveTo(t[0][0], t[0][1]); g.lineTo(t[1][0], t[1][1]); g.lineTo(t[2][0], t[2][1]); g.closePath(); }
    }
  }
  function fillOutline(o, fill, edge, alpha, edgeWidth) {
    path(o);
    g.globalAlpha = alpha || 1;
    g.fillStyle = fill;
    g.fill();
    g.globalAlpha = 1;
    g.strokeStyle = edge;
    g.lineWidth = edgeWidth || 1;
    g.stroke();
  }
  function segment(a, b, colour, lineWidth, dash) {
    g.beginPath();
    g.moveTo(a[0], a[1]);
    g.lineTo(b[0], b[1]);
    g.strokeStyle = colour;
    g.lineWidth = lineWidth;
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
    const i = Math.min(Math.floor(t), stops.length - 2), k = t - i;
    return stops[i].map((x, c) => Math.round(x + (stops[i + 1][c] - x) * k));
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
  // The ground's height at world (x, z), bilinear between samples; the edge value beyond them.
  function groundHeight(gr, x, z) {
    const fi = Math.max(0, Math.min(gr.nx - 1, (x - gr.x0) / gr.dx));
    const fj = Math.max(0, Math.min(gr.nz - 1, (gr.z0 - z) / gr.dz));
    const i = Math.min(Math.floor(fi), gr.nx - 2), j = Math.min(Math.floor(fj), gr.nz - 2);
    const a = fi - i, b = fj - j, h = (p, q) => gr.h[p * gr.nz + q];
    return (h(i, j) * (1 - a) + h(i + 1, j) * a) * (1 - b) + (h(i, j + 1) * (1 - a) + h(i + 1, j + 1) * a) * b;
  }
  // The depth at which side and front views cut the ground: the pinned body's, else the middle of
  // the frame's bodies.
  function sectionDepth(f) {
    const v = views[view], b = bodyOf(f, pinned);
    if (b) return b.position[v.w];
    let lo = Infinity, hi = -Infinity;
    for (const body of f.bodies) {
      if (body.enabled && finite(body.position)) { lo = Math.min(lo, body.position[v.w]); hi = Math.max(hi, body.position[v.w]); }
    }
    if (!isFinite(lo)) { const e = extent(f); lo = e.lo[v.w]; hi = e.hi[v.w]; }
    return (lo + hi) / 2;
  }
  function drawGround(f, gr, labels) {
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
    // From the side or the front: the ground's section through the plane of the bodies.
    const depth = sectionDepth(f), points = [];
    const across = view === "side" ? gr.nx : gr.nz;
    for (let a = 0; a < across; a++) {
      const p = view === "side" ? [x(a), groundHeight(gr, x(a), depth), depth] : [depth, groundHeight(gr, depth, z(a)), z(a)];
      points.push(project(p));
    }
    const bottom = height + 10;
    const outline = [[points[0][0], bottom]].concat(points, [[points[points.length - 1][0], bottom]]);
    const gradient = g.createLinearGradient(0, project([0, gr.hi, 0])[1], 0, project([0, gr.lo, 0])[1]);
    gradient.addColorStop(0, "rgb(" + shade(1).join(",") + ")");
    gradient.addColorStop(1, "rgb(" + shade(0).join(",") + ")");
    fillOutline({ kind: "polygon", points: outline }, gradient, colours.groundEdge);
    g.font = "11px sans-serif";
    g.fillStyle = colours.groundEdge;
    g.textAlign = "right";
    g.textBaseline = "top";
    g.fillText("ground cut at " + (view === "side" ? "z" : "x") + " = " + +depth.toFixed(3), width - 6, 22);
    g.textAlign = "left";
  }

  // Places labels beside their anchors so that no two overlap: above when free, else right,
  // below, left or a corner, further out step by step; one with no free place is left out.
  function placeLabels(labels) {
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
    let placed = 0, font = "";
    // Setting a font and measuring text cost more than the rest: each once per font and text.
    const setFont = (f) => { if (f !== font) { g.font = f; font = f; } };
    for (const l of labels) {
      if (l.at[0] < -50 || l.at[1] < -50 || l.at[0] > width + 50 || l.at[1] > height + 50) continue;
      const f = (l.small ? "11px" : "bold 12px") + " sans-serif";
      setFont(f);
      const key = f + "|" + l.text;
      if (!textWidths.has(key)) textWidths.set(key, g.measureText(l.text).width);
      const w = textWidths.get(key), h = l.small ? 11 : 12;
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
      if (!chosen) continue;
      placed++;
      cells(chosen, (key) => { if (!grid.has(key)) grid.set(key, []); grid.get(key).push(chosen); });
      g.fillStyle = "rgba(255,255,255,0.75)";
      g.fillRect(chosen[0] - 1, chosen[1], chosen[2] + 2, chosen[3]);
      g.fillStyle = l.colour;
      g.textBaseline = "top";
      g.fillText(l.text, chosen[0], chosen[1]);
    }
    return placed;
  }

  function drawAxes() {
    const v = views[view], st = state[view];
    const left = st.cu - width / 2 / st.s, right = st.cu + width / 2 / st.s;
    const bottom = st.cv - height / 2 / st.s, top = st.cv + height / 2 / st.s;
    const tick = niceStep(Math.max(right - left, top - bottom));
    g.font = "11px sans-serif";
    g.fillStyle = "#777";
    g.textBaseline = "top";
    for (let u = Math.ceil(left / tick) * tick; u <= right; u += tick) {
      const x = project(v.u === 0 ? [u, 0, 0] : [0, 0, u])[0];
      segment([x, 0], [x, height], colours.grid, 1);
      g.fillText(String(+u.toFixed(4)), x + 2, height - 13);
    }
    for (let w = Math.ceil(bottom / tick) * tick; w <= top; w += tick) {
      const y = project(v.v === 2 ? [0, 0, w] : [0, w, 0])[1];
      segment([0, y], [width, y], colours.grid, 1);
      g.fillText(String(+w.toFixed(4)), 3, y + 2);
    }
    g.fillStyle = colours.axis;
    g.font = "12px sans-serif";
    g.textAlign = "right";
    g.fillText(v.name, width - 6, 6);
    g.textAlign = "left";
  }

  let labelsPlaced = 0;
  const textWidths = new Map();
  function draw2d() {
    const f = frames[index];
    g.setTransform(ratio, 0, 0, ratio, 0, 0);
    g.fillStyle = "white";
    g.fillRect(0, 0, width, height);
    const labels = [];
    if (f && f.ground >= 0) drawGround(f, run.grounds[f.ground], labels);
    drawAxes();
    if (!f) return;
    for (const s of f.statics) {
      fillOutline(pageShapes.outline(s.shape, project, state[view].s, run.meshes), colours.fixed, colours.fixedEdge,
                  s.shape.kind === "mesh" ? 0.45 : 1);
    }
    for (const b of drawOrder(f)) {
      const on = b.enabled, mark = b.id === pinned ? colours.pin : b.id === hovered ? colours.hover : null;
      for (const o of outlines(b)) {
        fillOutline(o, on ? colours.body : colours.disabled, mark || (on ? colours.bodyEdge : colours.disabledEdge),
                    o.kind === "triangles" ? 0.45 : 1, mark ? 2.5 : 1);
      }
      if (!b.shapes.length) {
        const p = project(b.position);
        segment([p[0] - 4, p[1] - 4], [p[0] + 4, p[1] + 4], colours.bodyEdge, 1.5);
        segment([p[0] - 4, p[1] + 4], [p[0] + 4, p[1] - 4], colours.bodyEdge, 1.5);
      }
    }
    const bodyAt = new Map(f.bodies.map((b) => [b.id, b.position]));
    if (show.joints) {
      for (const j of f.joints) {
        const anchor = project(j.anchor);
        for (const id of [j.body1, j.body2]) if (id !== 0 && bodyAt.has(id)) segment(project(bodyAt.get(id)), anchor, colours.joint, 2);
        dot(anchor, 4, "white", colours.joint);
      }
    }
    const unitAt = new Map(f.units.map((u) => [u.handle, u.position]));
    for (const b of f.bodies) if (b.unit && unitAt.has(b.unit)) segment(project(b.position), project(unitAt.get(b.unit)), colours.unitEdge, 1, [4, 3]);
    for (const u of f.units) {
      for (const bone of u.bones) dot(project(bone.position), 2.5, colours.unitEdge, null);
      const p = project(u.position);
      fillOutline({ kind: "polygon", points: [[p[0] - 5, p[1] - 5], [p[0] + 5, p[1] - 5], [p[0] + 5, p[1] + 5], [p[0] - 5, p[1] + 5]] }, colours.unit, colours.unitEdge);
    }
    if (show.rays) {
      for (const r of f.rays) {
        segment(project(r.origin), project(r.end), colours.ray, 1.5);
        dot(project(r.origin), 3, colours.ray, null);
        if (r.hit) dot(project(r.hit), 5, null, colours.ray);
      }
      if (f.ray_test) dot(project(f.ray_test), 3.5, colours.ray, "white");
    }
    const st = state[view];
    if (show.contacts) {
      for (const c of f.contacts) {
        const p = project(c.position);
        arrow(p, project(pageShapes.add(c.position, c.normal, 24 / st.s)), colours.contact);
        dot(p, 2.5, colours.contact, null);
      }
      if (f.last_contact) {
        const p = project(f.last_contact.position);
        arrow(p, project(pageShapes.add(f.last_contact.position, f.last_contact.normal, 40 / st.s)), colours.contact);
        dot(p, 4, colours.contact, "white");
      }
    }
    if (show.velocities) {
      // One second of motion, at least 3 pixels long to be seen.
      for (const b of f.bodies) {
        const from = project(b.position), to = project(pageShapes.add(b.position, b.velocity, 1));
        if (Math.hypot(to[0] - from[0], to[1] - from[1]) >= 3) arrow(from, to, colours.velocity);
      }
    }
    if (!show.labels) { labelsPlaced = 0; return; }
    // Labels above each thing; the bodies' first, so that theirs take the best places.
    const above = (s) => [(s.lo[0] + s.hi[0]) / 2, s.hi[1], view === "top" ? s.hi[2] : (s.lo[2] + s.hi[2]) / 2];
    const bodyLabels = f.bodies.map((b) => ({ at: project(b.shapes.length ? above(b.shapes[0]) : b.position), gap: 4, text: "b" + b.id, colour: colours.bodyEdge }));
    labels.unshift(...bodyLabels);
    for (const s of f.statics) if (s.id !== 0) labels.push({ at: project(above(s.shape)), gap: 4, text: "g" + s.id, colour: colours.fixedEdge });
    if (show.rays) for (const r of f.rays) labels.push({ at: project(r.origin), gap: 6, text: "r" + r.id, colour: colours.ray });
    for (const u of f.units) labels.push({ at: project(u.position), gap: 7, text: "u" + u.handle, colour: colours.unitEdge });
    labelsPlaced = placeLabels(labels);
  }

  // ---- what a body's state reads as ----
  const num = (x) => (x === null || x === undefined ? "nan" : x.toFixed(3));
  const vec = (p) => p.map(num).join(" ");
  function shapeText(s) {
    const z = s.size;
    if (s.kind === "box") return "box " + vec(z);
    if (s.kind === "sphere") return "sphere radius " + num(z[0]);
    if (s.kind === "capsule" || s.kind === "cylinder") return s.kind + " radius " + num(z[0]) + " length " + num(z[1]);
    return s.kind;
  }
  function bindText(b) {
    if (b.bind === "unit") return "moves unit " + b.unit;
    if (b.bind === "bone") return "drives a bone of unit " + b.unit;
    return "none";
  }
  function contactsOf(f, id) { return f.contacts.filter((c) => c.body1 === id || c.body2 === id); }
  function bodyRows(f, b, full) {
    const rows = [
      ["position", vec(b.position)],
      ["rotation", vec(b.rotation) + " (w x y z)"],
      ["velocity", vec(b.velocity)],
      ["angular", vec(b.angular_velocity)],
      ["enabled", b.enabled ? "yes" : "no: parked beyond the world's bound"]
    ];
    if (!full) return rows;
    rows.push(["shapes", b.shapes.length ? b.shapes.map(shapeText).join("; ") : "none"]);
    rows.push(["bound", bindText(b)]);
    const touching = contactsOf(f, b.id);
    rows.push(["contacts", touching.length ? touching.slice(0, 8).map((c) => {
      const other = c.body1 === b.id ? c.body2 : c.body1;
      return (other ? "body " + other : "static") + " at " + vec(c.position) + " normal " + vec(c.normal);
    }).join("; ") + (touching.length > 8 ? "; " + (touching.length - 8) + " more" : "") : "none"]);
    const lc = f.last_contact;
    if (lc && (lc.body1 === b.id || lc.body2 === b.id)) rows.push(["last contact", vec(lc.position) + " normal " + vec(lc.normal)]);
    return rows;
  }
  function showTip(id, clientX, clientY) {
    const f = frames[index], b = bodyOf(f, id);
    if (!b) { tip.hidden = true; return; }
    tip.textContent = "body " + b.id + (b.enabled ? "" : " (disabled)") + "\n" +
      bodyRows(f, b, false).map((r) => r[0] + " " + r[1]).join("\n");
    const box = stage.getBoundingClientRect();
    let left = clientX - box.left + 14, top = clientY - box.top + 10;
    tip.hidden = false;
    if (left + tip.offsetWidth > box.width) left = Math.max(0, clientX - box.left - 14 - tip.offsetWidth);
    if (top + tip.offsetHeight > box.height) top = Math.max(0, clientY - box.top - 10 - tip.offsetHeight);
    tip.style.left = left + "px";
    tip.style.top = top + "px";
  }
  function showPinned() {
    const box = $("pinned"), f = frames[index], b = bodyOf(f, pinned);
    $("follow").disabled = pinned === null;
    if (pinned === null) {
      box.innerHTML = '<p class="hint">Click a body to pin it: its whole state shows here.</p>';
      return;
    }
    const table = document.createElement("table");
    const head = document.createElement("h2");
    head.textContent = "body " + pinned + (b ? "" : ": not in this frame");
    for (const [name, value] of b ? bodyRows(f, b, true) : []) {
      const tr = table.insertRow();
      tr.insertCell().textContent = name;
      tr.insertCell().textContent = value;
    }
    box.replaceChildren(head, table);
  }
  function pin(id) {
    pinned = id;
    if (pinned !== null && bodies.includes(pinned)) plotBody.value = String(pinned);
    showPinned();
    drawPlot();
    draw();
  }

  // ---- the plot of a body's value over the run ----
  const plotCanvas = $("plot"), plotBody = $("plot-body"), plotValue = $("plot-value");
  const bodies = [...new Set(frames.flatMap((f) => f.bodies.map((b) => b.id)))].sort((a, b) => a - b);
  for (const id of bodies) plotBody.add(new Option("body " + id, String(id)));
  const measures = {
    height: (b) => b.position[1], x: (b) => b.position[0], z: (b) => b.position[2],
    speed: (b) => Math.hypot(...b.velocity), spin: (b) => Math.hypot(...b.angular_velocity)
  };
  let plot = { body: null, value: "height", values: [] };
  function drawPlot() {
    const id = plotBody.value === "" ? null : Number(plotBody.value), measure = measures[plotValue.value];
    plot = { body: id, value: plotValue.value, values: frames.map((f) => { const b = bodyOf(f, id); return b ? measure(b) : null; }) };
    const w = plotCanvas.clientWidth, h = plotCanvas.clientHeight;
    plotCanvas.width = Math.round(w * ratio);
    plotCanvas.height = Math.round(h * ratio);
    const p = plotCanvas.getContext("2d");
    p.setTransform(ratio, 0, 0, ratio, 0, 0);
    p.fillStyle = "white";
    p.fillRect(0, 0, w, h);
    const known = plot.values.filter((v) => v !== null && isFinite(v));
    if (!known.length) return;
    let lo = Infinity, hi = -Infinity;
    for (const v of known) { lo = Math.min(lo, v); hi = Math.max(hi, v); }
    if (hi - lo < 1e-9) { lo -= 0.5; hi += 0.5; }
    const x = (i) => 4 + (w - 8) * (frames.length > 1 ? i / (frames.length - 1) : 0.5);
    const y = (v) => h - 14 - (h - 28) * (v - lo) / (hi - lo);
    p.strokeStyle = colours.bodyEdge;
    p.lineWidth = 1.5;
    p.beginPath();
    let open = false;
    plot.values.forEach((v, i) => {
      if (v === null || !isFinite(v)) { open = false; return; }
      if (open) p.lineTo(x(i), y(v)); else p.moveTo(x(i), y(v));
      open = true;
    });
    p.stroke();
    p.strokeStyle = colours.pin;
    p.beginPath();
    p.moveTo(x(index), 0);
    p.lineTo(x(index), h);
    p.stroke();
    p.fillStyle = "#555";
    p.font = "10px sans-serif";
    p.textBaseline = "top";
    p.fillText(num(hi), 3, 1);
    p.textBaseline = "bottom";
    p.fillText(num(lo), 3, h - 1);
    const now = plot.values[index];
    p.textAlign = "right";
    p.fillText(plotValue.selectedOptions[0].text + " " + (now === null ? "-" : num(now)), w - 3, h - 1);
    p.textAlign = "left";
  }
  plotBody.addEventListener("change", drawPlot);
  plotValue.addEventListener("change", drawPlot);

  // ---- refusals and warnings on the time line ----
  const noteList = $("notes"), marks = $("marks");
  const kindOf = (text) => (/: warning: /.test(text) ? "warning" : /: hint: /.test(text) ? "hint" : "refusal");
  run.notes.forEach((n) => {
    const li = document.createElement("li");
    li.className = kindOf(n.text);
    li.dataset.frame = String(n.frame);
    li.textContent = "frame " + n.frame + ": " + n.text;
    li.addEventListener("click", () => { setPlaying(false); showFrame(n.frame); });
    noteList.appendChild(li);
  });
  $("note-count").textContent = "(" + run.notes.length + ")";
  const marked = new Map();
  for (const n of run.notes) {
    const kind = kindOf(n.text);
    if (kind === "hint") continue;
    const at = marked.get(n.frame);
    if (!at || kind === "refusal") marked.set(n.frame, kind);
  }
  for (const [frame, kind] of marked) {
    const mark = document.createElement("div");
    mark.className = "mark " + kind;
    mark.dataset.frame = String(frame);
    mark.style.left = (frames.length > 1 ? 100 * frame / (frames.length - 1) : 0) + "%";
    mark.title = run.notes.filter((n) => n.frame === frame).map((n) => n.text).join("\n");
    mark.addEventListener("click", () => { setPlaying(false); showFrame(frame); });
    marks.appendChild(mark);
  }

  // ---- the 3D view ----
  const view3d = pageView3d($("view3d"), $("overlay3d"), run, {
    colours, bodyRows, show, pinned: () => pinned, hovered: () => hovered,
    onHover: (id, x, y) => { hovered = id; if (id === null) tip.hidden = true; else showTip(id, x, y); },
    onPick: (id) => pin(id)
  });

  // ---- the page ----
  function draw() {
    if (view === "3d") {
      view3d.draw(frames[index], follow ? bodyOf(frames[index], pinned) : null);
    } else {
      if (follow) {
        const b = bodyOf(frames[index], pinned);
        if (b) { const v = views[view]; state[view].cu = b.position[v.u]; state[view].cv = b.position[v.v]; }
      }
      draw2d();
    }
    report();
  }
  function showFrame(i) {
    index = Math.max(0, Math.min(frames.length - 1, i));
    slider.value = String(index);
    const f = frames[index];
    counter.textContent = frames.length ? "frame " + index + " of " + (frames.length - 1) : "no frames";
    $("line").textContent = f ? f.line : "";
    $("label").textContent = f ? f.label : "";
    for (const li of noteList.children) li.classList.toggle("current", Number(li.dataset.frame) === index);
    showPinned();
    drawPlot();
    draw();
  }
  function setView(name) {
    view = name;
    for (const b of document.querySelectorAll("[data-view]")) b.classList.toggle("on", b.dataset.view === name);
    tip.hidden = true;
    hovered = null;
    canvas.hidden = name === "3d";
    view3d.setActive(name === "3d");
    draw();
  }
  function fitView() {
    if (view === "3d") view3d.fit(frames[index]); else fit(view);
    draw();
  }
  // What the page shows, for tests and for the console.
  function report() {
    window.physim = {
      frame: index, frames: frames.length, view: view, follow: follow,
      get hovered() { return hovered; },
      get pinned() { return pinned; },
      show: Object.assign({}, show), labels: labelsPlaced,
      get plot() { return plot; },
      notes: run.notes.length, marks: marks.children.length,
      scale: view === "3d" ? null : Object.assign({}, state[view]),
      get pointer() { return pointer; },
      get ready3d() { return view3d.ready(); },
      get camera() { return view3d.camera(); },
      size: { width: width, height: height, ratio: ratio, canvasWidth: canvas.width, canvasHeight: canvas.height },
      pick: (x, y) => (view === "3d" ? view3d.pick(x, y) : pick2d(x, y)),
      project: (p) => (view === "3d" ? view3d.project(p) : project(p))
    };
  }

  // The canvas fills the stage, at the device's pixel ratio.
  function resize() {
    const box = stage.getBoundingClientRect();
    const w = Math.max(1, Math.floor(box.width)), h = Math.max(1, Math.floor(box.height));
    const r = window.devicePixelRatio || 1;
    if (w === width && h === height && r === ratio && canvas.width === Math.round(w * r)) return;
    width = w; height = h; ratio = r;
    canvas.width = Math.round(w * r);
    canvas.height = Math.round(h * r);
    view3d.resize(w, h, r);
    drawPlot();
    draw();
  }

  // Playing: the frames follow the simulated time at its own pace.
  let last = 0, owed = 0;
  function tick(now) {
    if (!playing) return;
    if (last) owed += (now - last) / 1000;
    last = now;
    let next = index;
    while (next + 1 < frames.length) {
      const wait = Math.max(frames[next + 1].time - frames[next].time, 0.01);
      if (owed < wait) break;
      owed -= wait;
      next++;
    }
    if (next !== index) showFrame(next);
    if (index + 1 >= frames.length) { setPlaying(false); return; }
    requestAnimationFrame(tick);
  }
  function setPlaying(on) {
    playing = on && frames.length > 1;
    playButton.textContent = playing ? "Pause" : "Play";
    if (playing) {
      if (index + 1 >= frames.length) showFrame(0);
      last = 0; owed = 0;
      requestAnimationFrame(tick);
    }
  }

  slider.max = String(Math.max(frames.length - 1, 0));
  slider.addEventListener("input", () => showFrame(Number(slider.value)));
  playButton.addEventListener("click", () => setPlaying(!playing));
  $("step").addEventListener("click", () => { setPlaying(false); showFrame(index + 1); });
  $("back").addEventListener("click", () => { setPlaying(false); showFrame(index - 1); });
  $("fit").addEventListener("click", fitView);
  $("follow").addEventListener("change", (e) => { follow = e.target.checked; draw(); });
  for (const b of document.querySelectorAll("[data-view]")) b.addEventListener("click", () => setView(b.dataset.view));
  for (const box of document.querySelectorAll("[data-show]")) {
    box.addEventListener("change", () => { show[box.dataset.show] = box.checked; draw(); });
  }
  document.addEventListener("keydown", (e) => {
    if (e.target === slider || e.target.tagName === "SELECT") return;
    if (e.key === " ") { setPlaying(!playing); e.preventDefault(); }
    else if (e.key === "ArrowRight") { setPlaying(false); showFrame(index + 1); }
    else if (e.key === "ArrowLeft") { setPlaying(false); showFrame(index - 1); }
    else if (e.key === "Home") showFrame(0);
    else if (e.key === "End") showFrame(frames.length - 1);
    else if (e.key === "f" || e.key === "F") fitView();
    else if (e.key === "Escape") pin(null);
  });
  // Zoom about the pointer; pan by dragging; a click that does not drag pins what it is on.
  const local = (e) => { const box = canvas.getBoundingClientRect(); return [e.clientX - box.left, e.clientY - box.top]; };
  canvas.addEventListener("wheel", (e) => {
    e.preventDefault();
    const st = state[view], [mx, my] = local(e);
    const u = st.cu + (mx - width / 2) / st.s, v = st.cv - (my - height / 2) / st.s;
    st.s *= Math.exp(-e.deltaY * 0.0015);
    st.cu = u - (mx - width / 2) / st.s;
    st.cv = v + (my - height / 2) / st.s;
    draw();
  }, { passive: false });
  let drag = null;
  canvas.addEventListener("mousedown", (e) => {
    drag = { x: e.clientX, y: e.clientY, lastX: e.clientX, lastY: e.clientY, moved: false };
    canvas.style.cursor = "grabbing";
  });
  window.addEventListener("mouseup", (e) => {
    if (drag && !drag.moved && e.target === canvas) { const [x, y] = local(e); pin(pick2d(x, y)); }
    drag = null;
    canvas.style.cursor = "grab";
  });
  canvas.addEventListener("mousemove", (e) => {
    const st = state[view];
    if (drag) {
      if (Math.hypot(e.clientX - drag.x, e.clientY - drag.y) > 3) drag.moved = true;
      const dx = e.clientX - drag.lastX, dy = e.clientY - drag.lastY;
      drag.lastX = e.clientX;
      drag.lastY = e.clientY;
      if (drag.moved) {
        st.cu -= dx / st.s;
        st.cv += dy / st.s;
        draw();
        return;
      }
    }
    const [x, y] = local(e), id = pick2d(x, y);
    pointer = [x, y];
    if (id !== hovered) { hovered = id; draw(); }
    if (id === null) tip.hidden = true; else showTip(id, e.clientX, e.clientY);
  });
  canvas.addEventListener("mouseleave", () => { tip.hidden = true; if (hovered !== null) { hovered = null; draw(); } });

  // "#step=N" opens the page N frames on, "#view=side" (or top, front, 3d) in that view, "#pin=ID"
  // with that body pinned.
  const options = new URLSearchParams(location.hash.slice(1));
  index = Math.max(0, Math.min(frames.length - 1, Number(options.get("step") || 0)));
  const box = stage.getBoundingClientRect();
  width = Math.max(1, Math.floor(box.width)); height = Math.max(1, Math.floor(box.height));
  for (const name in views) fit(name);
  new ResizeObserver(resize).observe(stage);
  window.addEventListener("resize", resize);
  if (options.has("pin")) pinned = Number(options.get("pin"));
  if (pinned !== null && bodies.includes(pinned)) plotBody.value = String(pinned);
  resize();
  setView(options.has("view") && (views[options.get("view")] || options.get("view") === "3d") ? options.get("view") : "top");
  showFrame(index);
})();
