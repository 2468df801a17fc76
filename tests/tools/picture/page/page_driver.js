// What the page's browser tests share: physim writes the page of a scene, Debian's chromium opens
// it headless through puppeteer-core (no network: the page is one file), and the test reads back
// what the page shows (window.physim, its text and its pixels). Any error on the page or message
// on the browser's console fails the test.
"use strict";
const assert = require("assert");
const fs = require("fs");
const path = require("path");
const zlib = require("zlib");
const { execFileSync } = require("child_process");
const puppeteer = require("puppeteer-core");

// The test's arguments: physim, the page's folder, the scene, the folder to write in.
function setting() {
  const [physim, pageDir, scene, work] = process.argv.slice(2);
  fs.rmSync(work, { recursive: true, force: true });
  fs.mkdirSync(work, { recursive: true });
  return { physim, pageDir, scene, work };
}

// Writes the page of `scene` and returns its file address.
function writePage(s, scene, name) {
  const file = path.join(s.work, name || "page.html");
  execFileSync(s.physim, ["--diagnostics=off", "--html", file, scene || s.scene], { stdio: ["ignore", "ignore", "pipe"] });
  return "file://" + file;
}

async function browser() {
  const executablePath = process.env.PHYS_CHROMIUM;
  assert(executablePath, "no chromium: scripts/setup installs Debian's chromium");
  return puppeteer.launch({
    executablePath, headless: true,
    args: ["--no-sandbox", "--disable-gpu-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
           "--no-first-run", "--disable-extensions"]
  });
}

// A tab showing `url` at the viewport's size and pixel ratio; `problems` collects what the page
// and the console report.
async function open(b, url, viewport) {
  const tab = await b.newPage();
  const problems = [];
  // The tests' own reading of the canvas makes chromium advise on readbacks: not the page's.
  tab.on("console", (m) => {
    if (!/^Canvas2D: Multiple readback operations/.test(m.text())) problems.push("console " + m.type() + ": " + m.text());
  });
  tab.on("pageerror", (e) => problems.push("page error: " + e.message));
  tab.on("requestfailed", (r) => problems.push("request failed: " + r.url()));
  tab.on("request", (r) => { if (!r.url().startsWith("file:") && !r.url().startsWith("blob:") && !r.url().startsWith("data:")) problems.push("request: " + r.url()); });
  await tab.setViewport(Object.assign({ width: 1100, height: 750, deviceScaleFactor: 1 }, viewport || {}));
  await tab.goto(url);
  await tab.waitForFunction(() => window.physim !== undefined);
  tab.problems = problems;
  return tab;
}

async function state(tab) {
  return tab.evaluate(() => JSON.parse(JSON.stringify(window.physim)));
}

// Fails when the page reported an error or the console has messages.
async function clean(tab) {
  const shown = await tab.$eval("#errors", (e) => e.textContent);
  assert.strictEqual(shown, "", "the page reports errors");
  assert.deepStrictEqual(tab.problems, [], "the page and the console");
}

// The stage's top left corner in the tab, so that canvas points can be hovered and clicked.
async function stageOrigin(tab) {
  return tab.$eval("#stage", (e) => { const r = e.getBoundingClientRect(); return [r.left, r.top]; });
}

// A PNG screenshot's pixels (8-bit RGB or RGBA, not interlaced, as chromium writes them).
function decodePng(buffer) {
  let at = 8, width = 0, height = 0, channels = 0;
  const data = [];
  while (at < buffer.length) {
    const length = buffer.readUInt32BE(at), type = buffer.toString("ascii", at + 4, at + 8);
    const body = buffer.subarray(at + 8, at + 8 + length);
    if (type === "IHDR") {
      width = body.readUInt32BE(0); height = body.readUInt32BE(4);
      assert.strictEqual(body[8], 8, "8 bits a channel");
      channels = { 2: 3, 6: 4 }[body[9]];
      assert(channels && body[12] === 0, "RGB or RGBA, not interlaced");
    } else if (type === "IDAT") {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data)), stride = width * channels;
  const pixels = Buffer.alloc(height * stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)], line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const a = x >= channels ? pixels[y * stride + x - channels] : 0;
      const b = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? pixels[(y - 1) * stride + x - channels] : 0;
      let v = line[x];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) { const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c); v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c; }
      pixels[y * stride + x] = v & 255;
    }
  }
  return { width, height, at: (x, y) => { const i = Math.floor(y) * stride + Math.floor(x) * channels; return [pixels[i], pixels[i + 1], pixels[i + 2]]; } };
}

// Runs the test's body and exits 0 only when it passed, the browser closed either way.
function main(body) {
  (async () => {
    const b = await browser();
    try {
      await body(b);
    } finally {
      await b.close();
    }
  })().then(() => console.log("passed"), (e) => { console.error(e); process.exit(1); });
}

module.exports = { setting, writePage, open, state, clean, stageOrigin, decodePng, main };
