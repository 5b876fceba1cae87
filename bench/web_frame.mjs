// The web build against the native one on this machine: one pass of the
// show (the scene drawn, presented in display mode 3 and scanned out), scene
// by scene, in the page (headless Chromium, the deterministic mode) and in
// bench_scene_passes, as a ratio; and the bytes a visit to the page fetches.
// Usage: node bench/web_frame.mjs BUILD_WEB NATIVE_BUILD   (make web-bench)
import { execFileSync } from 'node:child_process';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import { createRequire } from 'node:module';
import { serve, findChromium, launch } from '../tests/web/browser.mjs';

const [web, native] = process.argv.slice(2);
const puppeteer = createRequire(join(web, 'package.json'))('puppeteer-core');
const escapeSeconds = 110;   // as bench/scene_passes.h

const nativeRun = JSON.parse(execFileSync(join(native, 'bench', 'bench_scene_passes'),
  ['--benchmark_format=json'], { maxBuffer: 1 << 24 }).toString());
const nativeTimes = nativeRun.benchmarks[0];

const server = await serve(web);
const browser = await launch(puppeteer, findChromium());
let pageTimes;
let transfer;
try {
  const page = await browser.newPage();
  await page.goto(`${server.url}?capture&m=3&fps=70&seconds=${escapeSeconds}&start=-1`);
  await page.waitForFunction(() => window.zorbalux?.captureFinished, { timeout: 600000, polling: 500 });
  pageTimes = await page.evaluate(() => zorbalux.timing);
  await page.close();

  // A visit: the page, its code, the content, then (after the start click)
  // the worklet and the replay.
  const before = server.bytes();
  const visit = await browser.newPage();
  await visit.goto(server.url);
  await visit.waitForFunction(() => !document.getElementById('start').hidden, { timeout: 60000 });
  await visit.mouse.click(300, 300);
  await visit.waitForFunction(() => window.zorbalux.music?.heard() >= 0, { timeout: 30000 });
  transfer = server.bytes() - before;
  await visit.close();
} finally {
  await browser.close();
  await server.close();
}

console.log(`load average ${loadavg().map((l) => l.toFixed(2)).join(' ')}`);
console.log('scene      native us/pass   page us/pass   page/native (goal: at most 3)');
let worst = 0;
for (const scene of ['scene1', 'scene2', 'scene3', 'scene4', 'closing']) {
  const n = nativeTimes[`${scene}_us`];
  const p = pageTimes[`${scene}_us`];
  if (n === undefined || p === undefined) continue;
  worst = Math.max(worst, p / n);
  console.log(`${scene.padEnd(10)} ${n.toFixed(1).padStart(14)} ${p.toFixed(1).padStart(14)} ${(p / n).toFixed(2).padStart(14)}`);
}
console.log(`worst ratio ${worst.toFixed(2)}`);
console.log(`transfer of a visit: ${(transfer / 1e6).toFixed(2)} MB (goal: at most 4 MB)`);
