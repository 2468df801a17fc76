// The 3D view in chromium's software WebGL: a known scene's screenshot shows each body where the
// camera the page reports puts it (the test projects the centres itself and samples the pixels
// there), picking names the body under the pointer before and after orbiting, a click pins it,
// and zoom, pan, Fit and the labels' toggle do what they say.
//   node page_3d_test.js PHYSIM PAGE_DIR SCENE WORK_DIR   (SCENE: page_3d.phys)
"use strict";
const assert = require("assert");
const fs = require("fs");
const path = require("path");
const d = require("./page_driver.js");

const s = d.setting();
const url = d.writePage(s);
const centres = { 1: [-2, 1, 0], 2: [2, 1, 0], 3: [0, 1, 2], 4: [0, 1.5, -2] };

const sub = (a, b) => a.map((x, i) => x - b[i]);
const dot = (a, b) => a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
const cross = (a, b) => [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]];
const unit = (a) => { const l = Math.hypot(...a); return a.map((x) => x / l); };
// Where a perspective camera looking from `position` at `target` shows world point p, in CSS
// pixels of the view.
function project(c, p) {
  const f = unit(sub(c.target, c.position)), side = unit(cross(f, c.up)), up = cross(side, f);
  const q = sub(p, c.position), depth = dot(f, q), t = Math.tan(c.fov / 2 * Math.PI / 180);
  const x = dot(side, q) / depth / (t * c.aspect), y = dot(up, q) / depth / t;
  return [(x + 1) / 2 * c.width, (1 - y) / 2 * c.height];
}
const isBlue = (p) => p[2] > p[0] + 40 && p[2] > p[1] + 10;
const isOrange = (p) => p[0] > p[2] + 60;

d.main(async (b) => {
  const tab = await d.open(b, url + "#view=3d", { width: 1000, height: 720 });
  await tab.waitForFunction(() => window.physim.ready3d, { timeout: 60000 });
  const [ox, oy] = await d.stageOrigin(tab);
  const camera = async () => (await d.state(tab)).camera;
  const shot = async (name) => d.decodePng(await tab.screenshot({ path: path.join(s.work, name) }));
  let c = await camera();
  assert.strictEqual((await d.state(tab)).frame, 0);

  // The bodies are drawn where the camera puts them, and nothing but the ground at a point of it.
  let png = await shot("view_3d.png");
  for (const id in centres) {
    const [x, y] = project(c, centres[id]);
    assert(x > 0 && x < c.width && y > 0 && y < c.height, "body " + id + " in view");
    const p = png.at(ox + x, oy + y);
    assert(isBlue(p), "body " + id + " is blue at its centre (" + p + ")");
  }
  const ground = png.at(...project(c, [1.5, 0, 3]).map((v, i) => v + [ox, oy][i]));
  assert(ground[1] > ground[2] && ground[1] >= ground[0] && !isBlue(ground), "the ground is lit green (" + ground + ")");

  // Picking: the tooltip names the body under the pointer; a click pins it and colours it.
  const pickAll = async (what) => {
    c = await camera();
    for (const id in centres) {
      const [x, y] = project(c, centres[id]);
      await tab.mouse.move(ox + x, oy + y);
      assert.strictEqual((await d.state(tab)).hovered, Number(id), what + ": hovering body " + id);
      assert.strictEqual(await tab.$eval("#tip", (e) => e.textContent.split("\n")[0]), "body " + id);
    }
  };
  await pickAll("as aimed");
  {
    const [x, y] = project(c, centres[2]);
    await tab.mouse.click(ox + x, oy + y);
    assert.strictEqual((await d.state(tab)).pinned, 2);
    await tab.mouse.move(ox + 5, oy + 5);
    png = await shot("view_3d_pinned.png");
    assert(isOrange(png.at(ox + x, oy + y)), "the pinned body is marked");
    assert.strictEqual(await tab.$eval("#pinned h2", (e) => e.textContent), "body 2");
  }

  // Orbit: a drag turns the camera about its target at the same distance; picking still holds.
  const before = await camera();
  await tab.mouse.move(ox + 200, oy + 450);
  await tab.mouse.down();
  await tab.mouse.move(ox + 320, oy + 410, { steps: 6 });
  await tab.mouse.up();
  c = await camera();
  const distance = (k) => Math.hypot(...sub(k.position, k.target));
  assert(Math.hypot(...sub(c.position, before.position)) > 0.5, "the camera moved");
  assert(Math.abs(distance(c) - distance(before)) < 1e-6, "about its target");
  assert.deepStrictEqual(c.target, before.target);
  assert.strictEqual((await d.state(tab)).pinned, 2, "a drag pins nothing");
  await pickAll("orbited");
  await tab.mouse.move(ox + 5, oy + 5);
  png = await shot("view_3d_orbited.png");
  for (const id of ["1", "3", "4"]) assert(isBlue(png.at(...project(c, centres[id]).map((v, i) => v + [ox, oy][i]))), "orbited: body " + id);

  // Zoom and pan; Fit aims at the frame again.
  await tab.mouse.move(ox + 300, oy + 300);
  await tab.mouse.wheel({ deltaY: -300 });
  assert(distance(await camera()) < distance(c) * 0.8, "the wheel zooms in");
  await tab.keyboard.down("Shift");
  await tab.mouse.move(ox + 300, oy + 480);
  await tab.mouse.down();
  await tab.mouse.move(ox + 200, oy + 480, { steps: 4 });
  await tab.mouse.up();
  await tab.keyboard.up("Shift");
  const panned = await camera();
  assert(Math.hypot(...sub(panned.target, c.target)) > 0.1, "shift-drag pans");
  await tab.click("#fit");
  const fitted = await camera();
  assert.deepStrictEqual(fitted.target.map((x) => +x.toFixed(6)), before.target.map((x) => +x.toFixed(6)));
  assert(Math.abs(distance(fitted) - distance(before)) < 1e-6);

  // The ray is drawn as a red line, and gone when its box is unticked (its label goes with it).
  const stage = await tab.$eval("#stage", (e) => { const r = e.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; });
  const red = async (name) => {
    const image = await shot(name);
    let n = 0;
    for (let y = stage[1]; y < stage[3]; y++) for (let x = stage[0]; x < stage[2]; x++) {
      const p = image.at(x, y);
      if (p[0] > 180 && p[1] < 120 && p[2] < 120) n++;
    }
    return n;
  };
  await tab.mouse.move(ox + 5, oy + 5);
  await tab.keyboard.press("Escape");  // the pinned body's orange would count as red
  assert(await red("view_3d_rays.png") > 20, "the ray is drawn");
  await tab.click('[data-show="rays"]');
  const left = await red("view_3d_no_rays.png");
  assert.strictEqual(left, 0, "the ray is hidden");
  await tab.click('[data-show="rays"]');

  // The labels are drawn over the view, and gone when unticked.
  const labelled = () => tab.evaluate(() => {
    const o = document.getElementById("overlay3d"), data = o.getContext("2d").getImageData(0, 0, o.width, o.height).data;
    let n = 0;
    for (let i = 3; i < data.length; i += 4) if (data[i]) n++;
    return n;
  });
  assert(await labelled() > 100);
  await tab.click('[data-show="labels"]');
  assert.strictEqual(await labelled(), 0);

  // The 2D views are still there, and the same pin.
  {
    const [x, y] = project(await camera(), centres[2]);
    await tab.mouse.click(ox + x, oy + y);
  }
  await tab.click('[data-view="side"]');
  const st = await d.state(tab);
  assert.deepStrictEqual([st.view, st.pinned], ["side", 2]);
  await d.clean(tab);
});
