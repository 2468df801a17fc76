// Shapes as a 2D view draws them: each shape's outline on the screen, which the view both fills
// and tests the pointer against, so that what is picked is what is drawn.
"use strict";
const pageShapes = (function () {
  function add(a, b, k) { return [a[0] + b[0] * k, a[1] + b[1] * k, a[2] + b[2] * k]; }
  // Column c of a row-major 3x3 rotation: the shape's local axis c in the world.
  function column(r, c) { return [r[c], r[3 + c], r[6 + c]]; }

  function hull(points) {
    points = points.slice().sort((a, b) => a[0] - b[0] || a[1] - b[1]);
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

  // The outline of shape `s` through `project` (world point to screen point) at `scale` screen
  // units per world unit: a polygon, a circle, a capsule (segment and radius) or triangles.
  function outline(s, project, scale, meshes) {
    const c = s.position, r = s.rotation, size = s.size;
    if (s.kind === "box") {
      const corners = [];
      for (let k = 0; k < 8; k++) {
        let p = add(c, column(r, 0), size[0] / 2 * (k & 1 ? 1 : -1));
        p = add(p, column(r, 1), size[1] / 2 * (k & 2 ? 1 : -1));
        p = add(p, column(r, 2), size[2] / 2 * (k & 4 ? 1 : -1));
        corners.push(project(p));
      }
      return { kind: "polygon", points: hull(corners) };
    }
    if (s.kind === "sphere") return { kind: "circle", centre: project(c), radius: size[0] * scale };
    if (s.kind === "capsule") {
      const axis = column(r, 2);
      return { kind: "capsule", a: project(add(c, axis, -size[1] / 2)), b: project(add(c, axis, size[1] / 2)),
               radius: size[0] * scale };
    }
    if (s.kind === "cylinder") {
      // The hull of both end discs' rims.
      const axis = column(r, 2), u = column(r, 0), v = column(r, 1), rim = [];
      for (const end of [-1, 1]) {
        const centre = add(c, axis, end * size[1] / 2);
        for (let k = 0; k < 24; k++) {
          const a = k * Math.PI / 12;
          rim.push(project(add(add(centre, u, Math.cos(a) * size[0]), v, Math.sin(a) * size[0])));
        }
      }
      return { kind: "polygon", points: hull(rim) };
    }
    if (s.kind === "mesh" && s.mesh >= 0) {
      const t = meshes[s.mesh], triangles = [];
      for (let i = 0; i + 9 <= t.length; i += 9) {
        triangles.push([project(t.slice(i, i + 3)), project(t.slice(i + 3, i + 6)), project(t.slice(i + 6, i + 9))]);
      }
      return { kind: "triangles", triangles: triangles };
    }
    const a = project(s.lo), b = project(s.hi);
    return { kind: "polygon", points: [a, [b[0], a[1]], b, [a[0], b[1]]] };
  }

  function insidePolygon(points, x, y) {
    let inside = false;
    for (let i = 0, j = points.length - 1; i < points.length; j = i++) {
      const a = points[i], b = points[j];
      if ((a[1] > y) !== (b[1] > y) && x < (b[0] - a[0]) * (y - a[1]) / (b[1] - a[1]) + a[0]) inside = !inside;
    }
    return inside;
  }
  function segmentDistance(a, b, x, y) {
    const dx = b[0] - a[0], dy = b[1] - a[1], length = dx * dx + dy * dy;
    const t = length > 0 ? Math.max(0, Math.min(1, ((x - a[0]) * dx + (y - a[1]) * dy) / length)) : 0;
    return Math.hypot(a[0] + dx * t - x, a[1] + dy * t - y);
  }

  // Whether the screen point (x, y) lies inside the outline.
  function contains(o, x, y) {
    if (o.kind === "polygon") return insidePolygon(o.points, x, y);
    if (o.kind === "circle") return Math.hypot(o.centre[0] - x, o.centre[1] - y) <= o.radius;
    if (o.kind === "capsule") return segmentDistance(o.a, o.b, x, y) <= o.radius;
    if (o.kind === "triangles") return o.triangles.some((t) => insidePolygon(t, x, y));
    return false;
  }

  return { outline, contains, hull, add, column };
})();

if (typeof module !== "undefined") module.exports = pageShapes;
