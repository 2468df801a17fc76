// Reads the run's data: every record is an array whose fields the data's "format" names, so the
// page reads fields by name and never by position. What the page reads is listed in `pageReads`;
// a field missing from the data is reported, not read as undefined.
"use strict";
const pageReads = {
  frame: ["step", "time", "label", "line", "bodies", "statics", "rays", "joints", "contacts",
          "last_contact", "ray_test", "units", "ground"],
  body: ["id", "position", "velocity", "rotation", "angular_velocity", "enabled", "unit", "bind",
         "shapes"],
  shape: ["kind", "position", "rotation", "size", "lo", "hi", "mesh"],
  static: ["id", "shape"],
  ray: ["id", "origin", "end", "hit"],
  joint: ["anchor", "body1", "body2"],
  contact: ["position", "normal", "body1", "body2"],
  unit: ["handle", "position", "bones"],
  bone: ["name", "position"],
  ground: ["x0", "z0", "dx", "dz", "nx", "nz", "h"],
  note: ["frame", "text"]
};

// The run with its records as objects; throws when the data lacks a field the page reads.
function readRun(run) {
  const layouts = {};
  for (const kind in run.format) {
    layouts[kind] = run.format[kind].map((field) => {
      const m = /^(\w+)(?::(\w+)(\*?))?$/.exec(field);
      return { name: m[1], kind: m[2] || null, list: m[3] === "*" };
    });
  }
  for (const kind in pageReads) {
    const names = new Set((layouts[kind] || []).map((f) => f.name));
    for (const name of pageReads[kind]) {
      if (!names.has(name)) throw new Error("the page's data has no field " + kind + "." + name);
    }
  }
  function decode(kind, row) {
    if (row === null) return null;
    const out = {};
    const layout = layouts[kind];
    for (let i = 0; i < layout.length; i++) {
      const f = layout[i], value = row[i];
      out[f.name] = !f.kind ? value : f.list ? value.map((v) => decode(f.kind, v)) : decode(f.kind, value);
    }
    return out;
  }
  return {
    title: run.title,
    frames: run.frames.map((f) => decode("frame", f)),
    grounds: run.grounds.map((g) => decode("ground", g)),
    meshes: run.meshes,
    notes: run.notes.map((n) => decode("note", n))
  };
}

if (typeof module !== "undefined") module.exports = { readRun, pageReads };
