// The page's 2D views in chromium, driven as a map maker drives them: hover and click bodies, pin
// one and follow it, fit, toggle what is drawn, use the slider's marks and the list of refusals
// and warnings, plot a value; each time the test reads back what the page shows.
//   node page_view_test.js PHYSIM PAGE_DIR SCENE WORK_DIR   (SCENE: page_view.phys)
"use strict";
const assert = require("assert");
const fs = require("fs");
const path = require("path");
const d = require("./page_driver.js");
const { readRun } = require(path.resolve(process.argv[3], "page_data.js"));

const s = d.setting();
const url = d.writePage(s);
const html = fs.readFileSync(url.slice(7), "utf8");
const run = readRun(JSON.parse(/<script id="run" type="application\/json">([^<]*)<\/script>/.exec(html)[1]));
const body = (frame, id) => run.frames[frame].bodies.find((b) => b.id === id);

// Pixels of one colour on the 2D canvas.
const count = (tab, hex) => tab.evaluate((hex) => {
  const c = document.getElementById("view"), data = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
  const want = [1, 3, 5].map((i) => parseInt(hex.substr(i, 2), 16));
  let n = 0;
  for (let i = 0; i < data.length; i += 4) if (want.every((v, k) => Math.abs(data[i + k] - v) <= 6)) n++;
  return n;
}, hex);

d.main(async (b) => {
  const tab = await d.open(b, url + "#view=side");
  const [ox, oy] = await d.stageOrigin(tab);
  const at = async (p) => { const q = await tab.evaluate((p) => window.physim.project(p), p); return [ox + q[0], oy + q[1]]; };
  const key = (k) => tab.keyboard.press(k);

  // Frame 0 is the world before the first update, named by the line of that update.
  let st = await d.state(tab);
  assert.deepStrictEqual([st.frame, st.frames, st.view], [0, 15, "side"]);
  assert.strictEqual(await tab.$eval("#frame", (e) => e.textContent), "frame 0 of 14");
  assert.strictEqual(await tab.$eval("#label", (e) => e.textContent), "before the first update");
  assert.match(await tab.$eval("#line", (e) => e.textContent), /page_view\.phys:22$/);
  await key("End");
  assert.match(await tab.$eval("#line", (e) => e.textContent), /page_view\.phys:28$/);
  assert.strictEqual(await tab.$eval("#label", (e) => e.textContent), "after update 14, 0.280000 s simulated");
  // From frame 1 on the box beyond the bound is parked: Fit leaves it out.
  await key("Home");
  await key("ArrowRight");
  await key("f");

  // Hover: the tooltip names the body under the pointer, with its state.
  for (const id of [1, 2, 3]) {
    await tab.mouse.move(...await at(body(1, id).position));
    st = await d.state(tab);
    assert.strictEqual(st.hovered, id, "hovering body " + id);
    const tip = await tab.$eval("#tip", (e) => (e.hidden ? "" : e.textContent));
    assert.strictEqual(tip.split("\n")[0], "body " + id);
    assert.match(tip, /\nrotation 1\.000 0\.000 0\.000 0\.000 \(w x y z\)\n/);
    assert.match(tip, /\nangular /);
  }

  // A click pins the body with its whole state; a click on nothing lets go.
  await tab.mouse.click(...await at(body(1, 2).position));
  st = await d.state(tab);
  assert.strictEqual(st.pinned, 2);
  const rows = await tab.$$eval("#pinned tr", (trs) => Object.fromEntries(trs.map((tr) => [tr.cells[0].textContent, tr.cells[1].textContent])));
  assert.strictEqual(await tab.$eval("#pinned h2", (e) => e.textContent), "body 2");
  assert.strictEqual(rows.position, body(1, 2).position.map((x) => x.toFixed(3)).join(" "));
  assert.strictEqual(rows.shapes, "sphere radius 0.500");
  assert.strictEqual(rows.enabled, "yes");
  assert.strictEqual(rows.bound, "none");
  assert.match(rows.contacts, /^body 1 at /);
  assert.deepStrictEqual(Object.keys(rows), ["position", "rotation", "velocity", "angular", "enabled", "shapes", "bound", "contacts"]);
  await tab.mouse.click(ox + 5, oy + 5);
  assert.strictEqual((await d.state(tab)).pinned, null);
  assert.match(await tab.$eval("#pinned", (e) => e.textContent), /Click a body to pin it/);
  // Escape lets go too.
  await tab.mouse.click(...await at(body(1, 1).position));
  assert.strictEqual((await d.state(tab)).pinned, 1);
  await key("Escape");
  assert.strictEqual((await d.state(tab)).pinned, null);

  // Follow keeps the pinned, rolling capsule in the middle of the view, frame after frame.
  await tab.mouse.click(...await at(body(1, 3).position));
  await tab.click("#follow");
  for (let frame = 2; frame <= 6; frame++) {
    await key("ArrowRight");
    st = await d.state(tab);
    assert.strictEqual(st.frame, frame);
    assert(Math.abs(st.scale.cu - body(frame, 3).position[0]) < 1e-9, "following at frame " + frame);
  }
  assert(body(6, 3).position[0] > body(1, 3).position[0] + 0.1, "the capsule rolled");
  await tab.click("#follow");

  // Fit: after zooming far out, the frame's enabled bodies fill the view again; the parked box
  // 100000 away does not shrink them to a speck.
  await tab.mouse.move(ox + 100, oy + 100);
  for (let i = 0; i < 10; i++) await tab.mouse.wheel({ deltaY: 400 });
  const zoomed = (await d.state(tab)).scale.s;
  await tab.click("#fit");
  st = await d.state(tab);
  assert(st.scale.s > zoomed * 100, "fit zooms back in");
  let xs = [], ys = [];
  for (const id of [1, 2, 3]) for (const sh of body(6, id).shapes) for (const p of [sh.lo, sh.hi]) {
    const q = await tab.evaluate((p) => window.physim.project(p), p);
    xs.push(q[0]); ys.push(q[1]);
  }
  assert(Math.min(...xs) >= 0 && Math.max(...xs) <= st.size.width && Math.min(...ys) >= 0 && Math.max(...ys) <= st.size.height, "in view");
  assert(Math.max(...xs) - Math.min(...xs) > st.size.width / 2 || Math.max(...ys) - Math.min(...ys) > st.size.height / 2, "not a speck");

  // The toggles: each kind of mark is drawn, and gone when its box is unticked.
  const kinds = [["rays", "#d93025"], ["contacts", "#e37400"], ["joints", "#7b1fa2"]];
  for (const [name, colour] of kinds) {
    assert(await count(tab, colour) > 20, name + " drawn");
    await tab.click('[data-show="' + name + '"]');
    assert.strictEqual(await count(tab, colour), 0, name + " hidden");
    await tab.click('[data-show="' + name + '"]');
  }
  assert.strictEqual(await count(tab, "#2e7d32"), 0, "no velocity arrows until asked");
  await tab.click('[data-show="velocities"]');
  assert(await count(tab, "#2e7d32") > 20, "velocity arrows");
  assert((await d.state(tab)).labels >= 4);
  await tab.click('[data-show="labels"]');
  assert.strictEqual((await d.state(tab)).labels, 0);
  await tab.click('[data-show="labels"]');

  // The slider's marks: a refusal (and a warning) at frame 7, a warning at frame 12; a mark or an
  // entry of the list goes to its frame.
  const marks = await tab.$$eval("#marks .mark", (ms) => ms.map((m) => [Number(m.dataset.frame), m.className]));
  assert.deepStrictEqual(marks, [[7, "mark refusal"], [12, "mark warning"]]);
  await tab.click('#marks .mark[data-frame="12"]');
  assert.strictEqual((await d.state(tab)).frame, 12);
  const notes = await tab.$$eval("#notes li", (ls) => ls.map((l) => [l.className, l.textContent.replace(/ [^ ]*\//, " ")]));
  assert.deepStrictEqual(notes, [
    ["warning", "frame 7: page_view.phys:25: warning: set_shape_box takes 4 arguments (body id, lx, ly, lz), the line gives 3: lz reads as 0"],
    ["refusal", "frame 7: page_view.phys:25: phys: set_shape_box 1 1 1 -> bad value"],
    ["warning current", "frame 12: page_view.phys:27: warning: set_position takes 4 arguments (body id, x, y, z), the line gives 3: z reads as 0"]]);
  await tab.click("#notes li.refusal");
  assert.strictEqual((await d.state(tab)).frame, 7);
  assert.strictEqual(await tab.$eval("#note-count", (e) => e.textContent), "(3)");

  // A disabled body is greyed: pinned and followed, the parked box is grey in the middle.
  await tab.evaluate(() => { location.hash = ""; });
  const parked = await d.open(b, url + "#view=side&step=3&pin=4");
  await parked.click("#follow");
  st = await d.state(parked);
  assert.strictEqual(body(3, 4).enabled, false);
  const middle = await parked.evaluate(() => {
    const c = document.getElementById("view");
    return Array.from(c.getContext("2d").getImageData(Math.floor(c.width / 2), Math.floor(c.height / 2), 1, 1).data.slice(0, 3));
  });
  assert.deepStrictEqual(middle, [0xc3, 0xc7, 0xcf]);
  const pinnedRows = await parked.$eval("#pinned", (e) => e.textContent);
  assert.match(pinnedRows, /enabledno: parked beyond the world's bound/);

  // The plot: the chosen body's value at every frame.
  await parked.select("#plot-body", "3");
  await parked.select("#plot-value", "x");
  st = await d.state(parked);
  assert.deepStrictEqual([st.plot.body, st.plot.value], [3, "x"]);
  assert.deepStrictEqual(st.plot.values, run.frames.map((f) => f.bodies.find((x) => x.id === 3).position[0]));
  await parked.select("#plot-value", "speed");
  st = await d.state(parked);
  assert(Math.abs(st.plot.values[6] - Math.hypot(...body(6, 3).velocity)) < 1e-9);

  await d.clean(tab);
  await d.clean(parked);
});
