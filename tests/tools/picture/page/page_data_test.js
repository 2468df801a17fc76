// The page's reader and physim's writer agree on the page's data: physim writes the page of a
// scene with one of everything, and the page's own reader (page_data.js) reads it back. Every
// field the page reads is in the data, every field of the data is one the page reads, and the
// values read are the scene's.
//   node page_data_test.js PHYSIM PAGE_DIR SCENE WORK_DIR
"use strict";
const assert = require("assert");
const fs = require("fs");
const path = require("path");
const { execFileSync } = require("child_process");

const [physim, pageDir, scene, work] = process.argv.slice(2);
const { readRun, pageReads } = require(path.resolve(pageDir, "page_data.js"));
fs.mkdirSync(work, { recursive: true });
const page = path.join(work, "data.html");
const printed = execFileSync(physim, ["--diagnostics=off", "--html", page, scene], { encoding: "utf8" });
const html = fs.readFileSync(page, "utf8");
const json = /<script id="run" type="application\/json">([^<]*)<\/script>/.exec(html)[1];
const data = JSON.parse(json);

// The two lists agree both ways: nothing written goes unread, nothing read goes unwritten.
const name = (field) => field.split(":")[0];
assert.deepStrictEqual(Object.keys(data.format).sort(), Object.keys(pageReads).sort());
for (const kind in pageReads) {
  assert.deepStrictEqual(data.format[kind].map(name).sort(), [...pageReads[kind]].sort(), kind);
}

const run = readRun(data);
const last = run.frames[run.frames.length - 1];
const reals = (line) => line.split(" ").map(Number);
const lines = printed.trim().split("\n");
const near = (a, b, what) => a.forEach((x, k) => assert(Math.abs(x - b[k]) < 1e-3, what + ": " + a + " vs " + b));
near(last.bodies.find((b) => b.id === 1).position, reals(lines[lines.length - 3]), "body 1");
near(last.bodies.find((b) => b.id === 3).position, reals(lines[lines.length - 2]), "body 3");
assert.deepStrictEqual(last.bodies.map((b) => [b.id, b.shapes.map((s) => s.kind).join()]),
                       [[1, "box"], [2, "sphere"], [3, "capsule"]]);
assert.deepStrictEqual(last.bodies[0].shapes[0].size, [2, 1, 3]);
assert.strictEqual(last.bodies[0].unit, 7);
// Static geoms come in the space's order.
const statics = new Map(last.statics.map((s) => [s.id, s.shape]));
assert.deepStrictEqual([statics.get(4).kind, statics.get(5).kind], ["box", "mesh"]);
const mesh = statics.get(5).mesh;
assert.strictEqual(run.meshes[mesh].length, 2 * 9);
near(run.meshes[mesh].slice(3, 6), [-6, 0.5, 4], "the first triangle's second corner (vertex 4), moved");
assert.deepStrictEqual(last.joints.map((j) => [j.body1, j.body2]), [[1, 2]]);
assert.strictEqual(last.rays[0].id, 6);
near(last.rays[0].hit, [-2, 0.5, -2], "the ray's hit on the ground");
assert.strictEqual(last.units[0].handle, 7);
assert.deepStrictEqual(last.units[0].bones.map((b) => b.name), ["Root", "Hull"]);
const ground = run.grounds[last.ground];
assert.deepStrictEqual([ground.nx, ground.nz, ground.h.length], [33, 33, 33 * 33]);
assert.strictEqual(ground.h[0], 0.5);
// Frame 0 is the world before the first update; each frame names the line that made it.
assert.deepStrictEqual(run.frames.map((f) => f.step), [0, 1, 2, 2]);
assert.deepStrictEqual(run.frames.map((f) => f.line.replace(/.*\//, "")),
                       ["page_scene.phys:33", "page_scene.phys:33", "page_scene.phys:34", ""]);
assert.deepStrictEqual(last.bodies.map((b) => [b.enabled, b.bind, b.rotation.length,
                                               b.angular_velocity.length]),
                       [[true, "unit", 4, 3], [true, "", 4, 3], [true, "", 4, 3]]);
// The capsule lies on the ground: its contacts name it and no second body.
assert(last.contacts.some((c) => c.body1 === 3 && c.body2 === 0 || c.body1 === 0 && c.body2 === 3));
// The refusal of the scene's last line is noted at the last frame.
assert.deepStrictEqual(run.notes.map((n) => [n.frame, n.text.replace(/.*\//, "")]),
                       [[3, "page_scene.phys:37: phys: get_position 9 -> not found"]]);
console.log("page data: " + run.frames.length + " frames read back");
