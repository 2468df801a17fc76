// The page fills the window at the device's pixel ratio, and its controls neither wrap nor move:
// at 800 pixels wide and at twice the pixel density, each bar keeps its controls on one line and
// inside the window, the canvas covers its stage at the window's ratio, nothing scrolls sideways,
// and Play turning into Pause moves nothing. Screenshots of both land in the test's folder.
//   node page_layout_test.js PHYSIM PAGE_DIR SCENE WORK_DIR   (SCENE: a scene with some updates)
"use strict";
const assert = require("assert");
const fs = require("fs");
const path = require("path");
const d = require("./page_driver.js");

const s = d.setting();
const url = d.writePage(s);

// Every control's box, by a name of its own.
const boxes = (tab) => tab.evaluate(() => {
  const out = {};
  document.querySelectorAll(".bar > *, .bar .group > *").forEach((e, i) => {
    const r = e.getBoundingClientRect();
    out[(e.id || e.textContent.trim() || e.tagName) + " " + i] = [r.left, r.top, r.width, r.height];
  });
  return out;
});

d.main(async (b) => {
  for (const [width, height, ratio] of [[800, 600, 1], [1000, 700, 2], [1400, 900, 1]]) {
    const tab = await d.open(b, url + "#step=3", { width, height, deviceScaleFactor: ratio });
    const st = await d.state(tab);
    const what = width + " px at " + ratio + "x";
    assert.strictEqual(st.size.ratio, ratio, what);
    assert.strictEqual(st.size.canvasWidth, Math.round(st.size.width * ratio), what);
    assert.strictEqual(st.size.canvasHeight, Math.round(st.size.height * ratio), what);
    const fill = await tab.evaluate(() => {
      const c = document.getElementById("view").getBoundingClientRect(), s = document.getElementById("stage").getBoundingClientRect();
      return { canvas: [c.left, c.top, c.width, c.height], stage: [s.left, s.top, s.width, s.height],
               scroll: [document.documentElement.scrollWidth, document.documentElement.scrollHeight] };
    });
    assert.deepStrictEqual(fill.canvas, fill.stage, what + ": the canvas covers its stage");
    assert(fill.stage[2] > width * 0.5 && fill.stage[3] > height * 0.5, what + ": the view takes most of the window");
    assert(fill.scroll[0] <= width && fill.scroll[1] <= height, what + ": nothing scrolls");
    // One line per bar, every control whole and inside the window.
    const bars = await tab.evaluate(() => [...document.querySelectorAll(".bar")].map((bar) => {
      const r = bar.getBoundingClientRect();
      return { bar: [r.left, r.right, r.top, r.bottom], items: [...bar.querySelectorAll(":scope > *, .group > *")].map((e) => {
        const q = e.getBoundingClientRect();
        return [e.id || e.textContent.trim() || e.tagName, q.left, q.right, q.top, q.bottom];
      }) };
    }));
    for (const { bar, items } of bars) {
      for (const [name, left, right, top, bottom] of items) {
        assert(top >= bar[2] - 0.5 && bottom <= bar[3] + 0.5, what + ": " + name + " wraps");
        assert(left >= bar[0] - 0.5 && right <= Math.min(bar[1], width) + 0.5, what + ": " + name + " is cut off (" + right + ")");
      }
    }
    // Play and Pause take the same room.
    const before = await boxes(tab);
    await tab.click("#play");
    assert.strictEqual(await tab.$eval("#play", (e) => e.textContent), "Pause");
    assert.deepStrictEqual(await boxes(tab), before, what + ": Play becoming Pause moves nothing");
    await tab.click("#play");
    // A screenshot that shows the scene: many colours, at the window's pixel density.
    const file = path.join(s.work, "page_" + width + "px_" + ratio + "x.png");
    await tab.screenshot({ path: file });
    const png = d.decodePng(fs.readFileSync(file));
    assert.deepStrictEqual([png.width, png.height], [width * ratio, height * ratio], what + ": screenshot size");
    const colours = new Set();
    for (let y = 0; y < png.height; y += 7) for (let x = 0; x < png.width; x += 7) colours.add(png.at(x, y).join());
    assert(colours.size > 20, what + ": the screenshot shows " + colours.size + " colours");
    // Each body's middle is body-blue in the screenshot, at its pixel density.
    const middles = await tab.evaluate(() => {
      const run = readRun(JSON.parse(document.getElementById("run").textContent));
      const s = document.getElementById("stage").getBoundingClientRect();
      return run.frames[window.physim.frame].bodies.map((body) => {
        const p = window.physim.project(body.position);
        return [body.id, s.left + p[0], s.top + p[1]];
      });
    });
    assert(middles.length >= 3);
    for (const [id, x, y] of middles) {
      assert.deepStrictEqual(png.at(x * ratio, y * ratio), [0x3d, 0x7d, 0xd8], what + ": body " + id + " at its middle");
    }
    console.log(what + ": " + colours.size + " colours in " + path.basename(file));
    await d.clean(tab);
  }
});
