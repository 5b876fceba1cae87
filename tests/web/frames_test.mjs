// The page's deterministic mode against zorbalux-render: the same frames,
// byte for byte. Each run starts the show at a pattern order (or at the
// beginning), presses Escape shortly after and takes frames of the scene and
// of the closing scene; the page runs the same capture on virtual time in
// headless Chromium. Pictures are compared as zorbalux-render writes them:
// the scan-out enlarged by whole factors to 4:3. The page runs its kernels at
// the level the web build picks, the SSSE3 forms translated to WebAssembly
// SIMD; a page at another level fails.
// Usage: node frames_test.mjs BUILD_WEB NATIVE_BUILD
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { serve, findChromium, launch, loadPuppeteer } from './browser.mjs';
import { decodePng } from './png.mjs';

const [web, native] = process.argv.slice(2);
const puppeteer = loadPuppeteer(web);
const render = join(native, 'bin', 'zorbalux-render');
const fps = 70;
const seconds = 0.3;   // Escape at frame 21; the closing scene follows
const level = 'ssse3';

// Start orders across every scene: the static and the conjurer (0 to 5), the
// captions (6 to 8), the eyes (9 to 11; its first moments are dark), the lyric
// (12 on).
const scenes = [-1, 3, 6, 10, 14];
const frames = [2, 12, 20, 40];   // three of the scene, one of the closing
const runs = [];
for (const mode of [0, 3]) for (const start of scenes) runs.push({ mode, start, frames });
for (const mode of [1, 2, 5]) runs.push({ mode, start: 6, frames: [12] });

function nativeFrames(run, dir) {
  const args = [`-m${run.mode}`, '--fps', String(fps), '--seconds', String(seconds), '--png', dir];
  if (run.start >= 0) args.push('--start-order', String(run.start));
  return new Promise((resolve, reject) => {
    const child = spawn(render, args, { cwd: join(native, 'data'), stdio: ['ignore', 'ignore', 'pipe'] });
    let err = '';
    child.stderr.on('data', (d) => { err += d; });
    child.on('exit', (code) => (code === 0 ? resolve() : reject(new Error(`zorbalux-render ${args.join(' ')}: ${code}\n${err}`))));
  });
}

async function pageFrames(browser, url, run) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => { if (!/ExitStatus/.test(e.message)) errors.push(e.message); });
  await page.goto(`${url}?capture&m=${run.mode}&fps=${fps}&seconds=${seconds}&start=${run.start}&frames=${run.frames.join(',')}`);
  await page.waitForFunction(() => window.zorbalux?.captureFinished, { timeout: 120000, polling: 100 });
  // Each picture's bytes as base64, built in slices (fromCharCode takes only so many at once).
  const result = await page.evaluate(() => ({
    error: zorbalux.captureError,
    level: zorbalux.simdLevel,
    frames: [...zorbalux.captured].map(([n, f]) => {
      const bytes = new Uint8Array(f.pixels.buffer, f.pixels.byteOffset, f.pixels.byteLength);
      let s = '';
      for (let at = 0; at < bytes.length; at += 8192) s += String.fromCharCode(...bytes.subarray(at, at + 8192));
      return { n, width: f.width, height: f.height, pixels: btoa(s) };
    }),
  }));
  for (const f of result.frames) {
    const bytes = Buffer.from(f.pixels, 'base64');
    f.pixels = new Uint32Array(bytes.buffer, bytes.byteOffset, bytes.length / 4);
  }
  await page.close();
  if (errors.length) throw new Error(`page errors: ${errors.join('; ')}`);
  if (result.error) throw new Error(`page capture: ${result.error}`);
  if (result.level !== level) throw new Error(`the page ran its kernels at level ${result.level}, not ${level}`);
  return result.frames;
}

// The scan-out enlarged as the PNG is: every pixel repeated fx by fy times.
function sameAsPng(frame, png) {
  const fx = png.width / frame.width;
  const fy = png.height / frame.height;
  if (!Number.isInteger(fx) || !Number.isInteger(fy)) return `sizes ${frame.width}x${frame.height} and ${png.width}x${png.height}`;
  for (let y = 0; y < png.height; ++y) {
    for (let x = 0; x < png.width; ++x) {
      const p = frame.pixels[Math.floor(y / fy) * frame.width + Math.floor(x / fx)];
      const at = (y * png.width + x) * 3;
      if (png.rgb[at] !== ((p >> 16) & 255) || png.rgb[at + 1] !== ((p >> 8) & 255) || png.rgb[at + 2] !== (p & 255))
        return `first difference at ${x},${y}`;
    }
  }
  return null;
}

const chromium = findChromium();
const server = await serve(join(web, 'site'));
const browser = await launch(puppeteer, chromium);
const work = mkdtempSync(join(tmpdir(), 'zl-frames-'));
let passed = 0;
let failed = 0;
try {
  const check = async (run, i) => {
    const dir = join(work, `run${i}`);
    const [, pictures] = await Promise.all([nativeFrames(run, dir), pageFrames(browser, server.url, run)]);
    for (const n of run.frames) {
      const label = `mode ${run.mode}, start order ${run.start}, frame ${n}`;
      const frame = pictures.find((f) => f.n === n);
      let problem = frame ? null : 'the page gave no such frame';
      if (!problem) {
        try {
          problem = sameAsPng(frame, decodePng(readFileSync(join(dir, `frame_${String(n).padStart(6, '0')}.png`))));
        } catch (e) { problem = e.message; }
      }
      // A picture of the scene, not an empty screen: both sides agreeing on black proves little.
      if (!problem && n < 21 && new Set(frame.pixels).size < 8) problem = 'the picture has hardly any colours';
      if (problem) { ++failed; console.log(`FAIL ${label}: ${problem}`); } else { ++passed; console.log(`ok   ${label}`); }
    }
  };
  // A few runs at a time: the machine may have two cores.
  for (let i = 0; i < runs.length; i += 3) await Promise.all(runs.slice(i, i + 3).map((run, j) => check(run, i + j)));
} finally {
  await browser.close();
  await server.close();
  rmSync(work, { recursive: true, force: true });
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
