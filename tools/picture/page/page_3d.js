// The 3D view: the frame's shapes as they are (boxes, spheres, capsules, cylinders, meshes), the
// ground as a lit surface, rays, joints, contacts and velocities as lines, labels drawn over it;
// orbit (drag), pan (shift-drag or right-drag) and zoom (wheel) about a target. three.js is inlined
// in the page as module text and loaded from it the first time the view is shown.
"use strict";
function pageView3d(canvas, overlay, run, hooks) {
  let THREE = null, renderer = null, scene = null, camera = null, loading = null, active = false;
  let width = 1, height = 1, ratio = 1, frame = null, follow = null, drawn = false;
  const orbit = { target: [0, 0, 0], distance: 10, yaw: 0.6, pitch: 0.45 };
  const fov = 45;
  let objects = new Map();  // "b ID I" or "s ID I" -> mesh of that shape
  let lines = null, grounds = new Map(), groundMesh = null, unitMeshes = [];
  let materials = null;
  const geometries = new Map();

  function load() {
    if (loading) return loading;
    const text = document.getElementById("three-module").textContent;
    const url = URL.createObjectURL(new Blob([text], { type: "text/javascript" }));
    loading = import(url).then((module) => {
      THREE = module;
      start();
      render();
    });
    return loading;
  }

  function start() {
    renderer = new THREE.WebGLRenderer({ canvas: canvas, antialias: true, preserveDrawingBuffer: true });
    renderer.setPixelRatio(ratio);
    renderer.setSize(width, height, false);
    renderer.setClearColor(0xffffff, 1);
    scene = new THREE.Scene();
    camera = new THREE.PerspectiveCamera(fov, width / height, 0.01, 1000);
    scene.add(new THREE.HemisphereLight(0xffffff, 0x8a8a80, 1.6));
    const sun = new THREE.DirectionalLight(0xffffff, 1.6);
    sun.position.set(0.4, 1, 0.6);
    scene.add(sun);
    const c = hooks.colours, m = (colour, extra) => new THREE.MeshLambertMaterial(Object.assign({ color: colour }, extra || {}));
    materials = {
      body: m(c.body), disabled: m(c.disabled), fixed: m(c.fixed), pin: m(c.pin), hover: m(0x6f9fe8),
      mesh: m(c.fixed, { side: THREE.DoubleSide }), unit: m(c.unit),
      ground: new THREE.MeshLambertMaterial({ vertexColors: true, side: THREE.DoubleSide })
    };
    lines = new THREE.LineSegments(new THREE.BufferGeometry(), new THREE.LineBasicMaterial({ vertexColors: true }));
    lines.frustumCulled = false;
    scene.add(lines);
  }

  function shapeGeometry(s) {
    const key = s.kind + " " + s.size.join(" ") + (s.kind === "mesh" ? " " + s.mesh : "");
    if (geometries.has(key)) return geometries.get(key);
    let geometry;
    const z = s.size;
    if (s.kind === "box") geometry = new THREE.BoxGeometry(z[0], z[1], z[2]);
    else if (s.kind === "sphere") geometry = new THREE.SphereGeometry(z[0], 24, 16);
    // three.js makes capsules and cylinders along y; the physics' lie along their local z.
    else if (s.kind === "capsule") geometry = new THREE.CapsuleGeometry(z[0], z[1], 8, 20).rotateX(Math.PI / 2);
    else if (s.kind === "cylinder") geometry = new THREE.CylinderGeometry(z[0], z[0], z[1], 24).rotateX(Math.PI / 2);
    else if (s.kind === "mesh" && s.mesh >= 0) {
      geometry = new THREE.BufferGeometry();
      geometry.setAttribute("position", new THREE.Float32BufferAttribute(run.meshes[s.mesh], 3));
      geometry.computeVertexNormals();
    } else {
      geometry = new THREE.BoxGeometry(s.hi[0] - s.lo[0], s.hi[1] - s.lo[1], s.hi[2] - s.lo[2]);
    }
    geometries.set(key, geometry);
    return geometry;
  }
  // Sets the mesh's transform from the shape's world pose (a mesh's triangles are in the world).
  function place(mesh, s) {
    const r = s.rotation, p = s.position;
    if (s.kind === "mesh") mesh.matrix.identity();
    else if (s.kind === "other") mesh.matrix.makeTranslation((s.lo[0] + s.hi[0]) / 2, (s.lo[1] + s.hi[1]) / 2, (s.lo[2] + s.hi[2]) / 2);
    else mesh.matrix.set(r[0], r[1], r[2], p[0], r[3], r[4], r[5], p[1], r[6], r[7], r[8], p[2], 0, 0, 0, 1);
    mesh.matrixWorldNeedsUpdate = true;
  }

  function groundSurface(gr) {
    if (grounds.has(gr)) return grounds.get(gr);
    const positions = [], colours = [], index = [];
    const range = gr.hi - gr.lo || 1;
    for (let i = 0; i < gr.nx; i++) {
      for (let j = 0; j < gr.nz; j++) {
        const h = gr.h[i * gr.nz + j];
        positions.push(gr.x0 + i * gr.dx, h, gr.z0 - j * gr.dz);
        const t = (h - gr.lo) / range;
        colours.push((213 - 70 * t) / 255, (235 - 44 * t) / 255, (203 - 81 * t) / 255);
      }
    }
    for (let i = 0; i + 1 < gr.nx; i++) {
      for (let j = 0; j + 1 < gr.nz; j++) {
        const a = i * gr.nz + j, b = (i + 1) * gr.nz + j;
        index.push(a, a + 1, b, b, a + 1, b + 1);
      }
    }
    const geometry = new THREE.BufferGeometry();
    geometry.setAttribute("position", new THREE.Float32BufferAttribute(positions, 3));
    geometry.setAttribute("color", new THREE.Float32BufferAttribute(colours, 3));
    geometry.setIndex(index);
    geometry.computeVertexNormals();
    const mesh = new THREE.Mesh(geometry, materials.ground);
    grounds.set(gr, mesh);
    return mesh;
  }

  // Brings the scene to the frame: shapes kept where they were, added and removed as they come
  // and go.
  function build(f) {
    const seen = new Set(), pinned = hooks.pinned(), hovered = hooks.hovered();
    const use = (key, s, material, body) => {
      let mesh = objects.get(key);
      const geometry = shapeGeometry(s);
      if (!mesh) {
        mesh = new THREE.Mesh(geometry, material);
        mesh.matrixAutoUpdate = false;
        objects.set(key, mesh);
        scene.add(mesh);
      }
      mesh.geometry = geometry;
      mesh.material = material;
      mesh.userData.body = body;
      place(mesh, s);
      seen.add(key);
    };
    for (const b of f.bodies) {
      const material = b.id === pinned ? materials.pin : b.id === hovered ? materials.hover : b.enabled ? materials.body : materials.disabled;
      b.shapes.forEach((s, i) => use("b " + b.id + " " + i, s, material, b.id));
    }
    f.statics.forEach((st, i) => use("s " + st.id + " " + i, st.shape, st.shape.kind === "mesh" ? materials.mesh : materials.fixed, null));
    for (const [key, mesh] of objects) {
      if (!seen.has(key)) { scene.remove(mesh); objects.delete(key); }
    }
    const ground = f.ground >= 0 ? groundSurface(run.grounds[f.ground]) : null;
    if (ground !== groundMesh) {
      if (groundMesh) scene.remove(groundMesh);
      if (ground) scene.add(ground);
      groundMesh = ground;
    }
    for (const u of unitMeshes) scene.remove(u);
    unitMeshes = f.units.map((u) => {
      const mesh = new THREE.Mesh(shapeGeometry({ kind: "box", size: [0.2, 0.2, 0.2] }), materials.unit);
      mesh.position.set(u.position[0], u.position[1], u.position[2]);
      scene.add(mesh);
      return mesh;
    });
    // Rays, joints, contacts and velocities as coloured segments.
    const positions = [], colours = [], colour = (hex) => new THREE.Color(hex);
    const c = hooks.colours, show = hooks.show;
    const segment = (a, b, hex) => {
      const k = colour(hex);
      positions.push(a[0], a[1], a[2], b[0], b[1], b[2]);
      colours.push(k.r, k.g, k.b, k.r, k.g, k.b);
    };
    const along = (p, d, k) => [p[0] + d[0] * k, p[1] + d[1] * k, p[2] + d[2] * k];
    const size = Math.max(orbit.distance * 0.04, 1e-3);
    if (show.rays) for (const r of f.rays) segment(r.origin, r.hit || r.end, c.ray);
    if (show.joints) {
      const at = new Map(f.bodies.map((b) => [b.id, b.position]));
      for (const j of f.joints) for (const id of [j.body1, j.body2]) if (at.has(id)) segment(at.get(id), j.anchor, c.joint);
    }
    if (show.contacts) {
      for (const k of f.contacts) segment(k.position, along(k.position, k.normal, size), c.contact);
      if (f.last_contact) segment(f.last_contact.position, along(f.last_contact.position, f.last_contact.normal, 2 * size), c.contact);
    }
    if (show.velocities) for (const b of f.bodies) segment(b.position, along(b.position, b.velocity, 1), c.velocity);
    lines.geometry.dispose();
    lines.geometry = new THREE.BufferGeometry();
    lines.geometry.setAttribute("position", new THREE.Float32BufferAttribute(positions, 3));
    lines.geometry.setAttribute("color", new THREE.Float32BufferAttribute(colours, 3));
  }

  function placeCamera() {
    const t = orbit.target, d = orbit.distance, cp = Math.cos(orbit.pitch);
    camera.position.set(t[0] + d * cp * Math.sin(orbit.yaw), t[1] + d * Math.sin(orbit.pitch), t[2] + d * cp * Math.cos(orbit.yaw));
    camera.up.set(0, 1, 0);
    camera.lookAt(t[0], t[1], t[2]);
    camera.near = Math.max(d / 1000, 1e-4);
    camera.far = d * 200;
    camera.aspect = width / height;
    camera.updateProjectionMatrix();
    camera.updateMatrixWorld();
  }

  function labels(f) {
    const g = overlay.getContext("2d");
    overlay.width = Math.round(width * ratio);
    overlay.height = Math.round(height * ratio);
    g.setTransform(ratio, 0, 0, ratio, 0, 0);
    g.clearRect(0, 0, width, height);
    if (!hooks.show.labels) return;
    g.font = "bold 12px sans-serif";
    g.textBaseline = "bottom";
    const put = (p, text, colour) => {
      const v = new THREE.Vector3(p[0], p[1], p[2]).project(camera);
      if (v.z < -1 || v.z > 1) return;
      const x = (v.x + 1) / 2 * width, y = (1 - v.y) / 2 * height;
      g.fillStyle = "rgba(255,255,255,0.7)";
      const w = g.measureText(text).width;
      g.fillRect(x + 5, y - 18, w + 2, 13);
      g.fillStyle = colour;
      g.fillText(text, x + 6, y - 5);
    };
    for (const b of f.bodies) put(b.position, "b" + b.id, hooks.colours.bodyEdge);
    for (const s of f.statics) if (s.id) put(s.shape.position, "g" + s.id, hooks.colours.fixedEdge);
    if (hooks.show.rays) for (const r of f.rays) put(r.origin, "r" + r.id, hooks.colours.ray);
    for (const u of f.units) put(u.position, "u" + u.handle, hooks.colours.unitEdge);
  }

  function render() {
    if (!THREE || !active || !frame) return;
    if (!drawn) aim(frame);
    if (follow) orbit.target = follow.position.slice();
    build(frame);
    placeCamera();
    renderer.render(scene, camera);
    labels(frame);
    drawn = true;
  }

  // Aims the camera at what the frame holds, all of it in view.
  function aim(f) {
    const lo = [Infinity, Infinity, Infinity], hi = [-Infinity, -Infinity, -Infinity];
    const grow = (p) => { if (p && p.every((x) => x !== null && isFinite(x))) for (let k = 0; k < 3; k++) { lo[k] = Math.min(lo[k], p[k]); hi[k] = Math.max(hi[k], p[k]); } };
    if (f) {
      for (const b of f.bodies) if (b.enabled) { grow(b.position); for (const s of b.shapes) { grow(s.lo); grow(s.hi); } }
      for (const s of f.statics) { grow(s.shape.lo); grow(s.shape.hi); }
      for (const u of f.units) grow(u.position);
    }
    if (!isFinite(lo[0])) { grow([-1, -1, -1]); grow([1, 1, 1]); }
    orbit.target = [0, 1, 2].map((k) => (lo[k] + hi[k]) / 2);
    const radius = Math.max(Math.hypot(hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]) / 2, 0.5);
    orbit.distance = radius / Math.sin(fov / 2 * Math.PI / 180) * 1.1;
  }
  function fit(f) {
    aim(f);
    render();
  }

  function ndc(x, y) { return new THREE.Vector2(x / width * 2 - 1, 1 - y / height * 2); }
  function pick(x, y) {
    if (!THREE || !drawn) return null;
    const caster = new THREE.Raycaster();
    caster.setFromCamera(ndc(x, y), camera);
    const bodies = [...objects.values()].filter((m) => m.userData.body !== null && m.userData.body !== undefined);
    const hit = caster.intersectObjects(bodies, false)[0];
    return hit ? hit.object.userData.body : null;
  }

  // Orbit, pan and zoom; a click that does not drag pins the body under it.
  let drag = null;
  const local = (e) => { const box = canvas.getBoundingClientRect(); return [e.clientX - box.left, e.clientY - box.top]; };
  canvas.addEventListener("contextmenu", (e) => e.preventDefault());
  canvas.addEventListener("mousedown", (e) => {
    drag = { x: e.clientX, y: e.clientY, lastX: e.clientX, lastY: e.clientY, moved: false, pan: e.button === 2 || e.shiftKey };
  });
  window.addEventListener("mouseup", (e) => {
    if (drag && !drag.moved && e.target === canvas && e.button === 0) { const [x, y] = local(e); hooks.onPick(pick(x, y)); }
    drag = null;
  });
  canvas.addEventListener("mousemove", (e) => {
    if (drag) {
      if (Math.hypot(e.clientX - drag.x, e.clientY - drag.y) > 3) drag.moved = true;
      // The pointer's move since the last event (movementX is not given by every input).
      const dx = e.clientX - drag.lastX, dy = e.clientY - drag.lastY;
      drag.lastX = e.clientX;
      drag.lastY = e.clientY;
      if (drag.moved) {
        if (drag.pan) {
          // Along the camera's right and up, by as much as the pointer moved at the target.
          const k = 2 * orbit.distance * Math.tan(fov / 2 * Math.PI / 180) / height;
          const right = new THREE.Vector3().setFromMatrixColumn(camera.matrixWorld, 0);
          const up = new THREE.Vector3().setFromMatrixColumn(camera.matrixWorld, 1);
          orbit.target = orbit.target.map((t, i) => t - (right.getComponent(i) * dx - up.getComponent(i) * dy) * k);
        } else {
          orbit.yaw -= dx * 0.008;
          orbit.pitch = Math.max(-1.55, Math.min(1.55, orbit.pitch + dy * 0.008));
        }
        render();
        return;
      }
    }
    const [x, y] = local(e), id = pick(x, y);
    if (id !== hooks.hovered()) { hooks.onHover(id, e.clientX, e.clientY); render(); } else if (id !== null) hooks.onHover(id, e.clientX, e.clientY);
  });
  canvas.addEventListener("mouseleave", () => { if (hooks.hovered() !== null) { hooks.onHover(null, 0, 0); render(); } });
  canvas.addEventListener("wheel", (e) => {
    e.preventDefault();
    orbit.distance *= Math.exp(e.deltaY * 0.0015);
    render();
  }, { passive: false });

  return {
    setActive(on) {
      active = on;
      canvas.hidden = !on;
      overlay.hidden = !on;
      if (on) load();
    },
    draw(f, followBody) { frame = f; follow = followBody; render(); },
    fit: fit,
    resize(w, h, r) {
      width = w; height = h; ratio = r;
      if (renderer) { renderer.setPixelRatio(r); renderer.setSize(w, h, false); render(); }
    },
    ready: () => drawn,
    pick: pick,
    project(p) {
      if (!drawn) return null;
      const v = new THREE.Vector3(p[0], p[1], p[2]).project(camera);
      return [(v.x + 1) / 2 * width, (1 - v.y) / 2 * height];
    },
    camera() {
      if (!drawn) return null;
      return { position: camera.position.toArray(), target: orbit.target.slice(), up: [0, 1, 0], fov: fov,
               aspect: camera.aspect, near: camera.near, far: camera.far, width: width, height: height };
    }
  };
}
