// The body under the pointer in a stack of touching boxes and balls is the one whose drawn shape
// is there, at every pixel row of a column through the stack, in the side and the front view: the
// test sweeps the pointer down the column and compares the page's answer with the shapes of the
// page's own data at the point the page was given.
//   node page_stack_test.js PHYSIM PAGE_DIR SCENE WORK_DIR   (SCENE: page_stack.phys)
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

// Whether some point (u, v, t) along the view's depth axis lies inside the box: each of the box's
// axes bounds t to an interval, and the point is inside when the intervals meet.
function inBox(sh, axes, u, v) {
  const c = sh.position, r = sh.rotation;
  let lo = -Infinity, hi = Infinity;
  for (let i = 0; i < 3; i++) {
    // Along box axis i (column i of the rotation): a + b t within half the side.
    const axis = [r[i], r[3 + i], r[6 + i]];
    const a = axis[axes[0]] * (u - c[axes[0]]) + axis[axes[1]] * (v - c[axes[1]]) - axis[axes[2]] * c[axes[2]];
    const b = axis[axes[2]], h = sh.size[i] / 2;
    if (Math.abs(b) < 1e-12) {
      if (Math.abs(a) > h) return false;
    } else {
      const t1 = (-h - a) / b, t2 = (h - a) / b;
      lo = Math.max(lo, Math.min(t1, t2));
      hi = Math.min(hi, Math.max(t1, t2));
    }
  }
  return lo <= hi;
}

// The bodies whose shape holds the world point (u, v) of the view (u right, v up, w toward the
// viewer), and of those the one drawn on top: the nearest, then the highest id.
function truth(frame, view, u, v) {
  const axes = { side: [0, 1, 2, 1], front: [2, 1, 0, -1] }[view];
  const holding = [];
  for (const b of frame.bodies) {
    for (const sh of b.shapes) {
      const c = sh.position;
      const inside = sh.kind === "sphere" ? Math.hypot(u - c[axes[0]], v - c[axes[1]]) <= sh.size[0] : inBox(sh, axes, u, v);
      if (inside) holding.push(b);
    }
  }
  holding.sort((a, b) => (a.position[axes[2]] - b.position[axes[2]]) * axes[3] || a.id - b.id);
  return { all: holding.map((b) => b.id), top: holding.length ? holding[holding.length - 1].id : null };
}

d.main(async (b) => {
  // The stack as placed (frame 0, each on the one below) and after it has settled and slid.
  for (const [index, view] of [[0, "side"], [0, "front"], [run.frames.length - 1, "side"], [run.frames.length - 1, "front"]]) {
    const frame = run.frames[index];
    const tab = await d.open(b, url + "#view=" + view + "&step=" + index, { width: 700, height: 640 });
    const [ox, oy] = await d.stageOrigin(tab);
    const st = await d.state(tab);
    const sc = st.scale;
    // The column a little off the middle of the stack, so that it meets the top ball's rim too.
    const column = (await tab.evaluate(() => window.physim.project([0.05, 0, 0.05])))[0];
    const named = new Set();
    let rows = 0, near = 0;
    // Every row through the page's own mouse handler at once (the browser's input takes a frame a
    // move), and every 32nd row through the browser's input as well.
    const sweep = await tab.evaluate((column, height) => {
      const canvas = document.getElementById("view"), box = canvas.getBoundingClientRect(), out = [];
      for (let y = 0; y < height; y++) {
        canvas.dispatchEvent(new MouseEvent("mousemove", { clientX: box.left + column, clientY: box.top + y + 0.5, bubbles: true }));
        const tip = document.getElementById("tip");
        out.push({ hovered: window.physim.hovered, pointer: window.physim.pointer, tip: tip.hidden ? "" : tip.textContent.split("\n")[0] });
      }
      return out;
    }, column, st.size.height);
    for (let y = 0; y < st.size.height; y += 32) {
      await tab.mouse.move(ox + column, oy + y + 0.5);
      assert.strictEqual((await d.state(tab)).hovered, sweep[y].hovered, "row " + y + " through the browser's input");
    }
    for (let y = 0; y < st.size.height; y++) {
      const seen = sweep[y];
      const [px, py] = seen.pointer;
      const u = sc.cu + (px - st.size.width / 2) / sc.s, v = sc.cv - (py - st.size.height / 2) / sc.s;
      const want = truth(frame, view, u, v);
      // A row within a hundredth of a pixel of an outline may go either way by rounding.
      const edge = [truth(frame, view, u, v + 0.01 / sc.s), truth(frame, view, u, v - 0.01 / sc.s)].some((t) => t.top !== want.top);
      if (edge) { near++; continue; }
      assert.strictEqual(seen.hovered, want.top, view + " view, row " + y + " (world height " + v.toFixed(4) + "), holding " + want.all);
      assert.strictEqual(seen.tip, want.top === null ? "" : "body " + want.top);
      if (want.top !== null) named.add(want.top);
      rows++;
    }
    assert.deepStrictEqual([...named].sort(), [1, 2, 3, 4, 5, 6], view + ": the column meets every body");
    console.log("frame " + index + ", " + view + ": " + rows + " rows named, " + near + " on an outline");
    await d.clean(tab);
  }
});
