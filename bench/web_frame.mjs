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

const rounds = Number(process.env.ROUNDS ?? 5);
const scenes = ['scene1', 'scene2', 'scene3', 'scene4', 'closing'];
const median = (values) => values.slice().sort((a, b) => a - b)[values.length >> 1];

// The two sides take turns, so that both see the machine's load alike; the
// figure for each is the median of its rounds.
const nativeRounds = [];
const pageRounds = [];
const server = await serve(web);
const browser = await launch(puppeteer, findChromium());
let transfer;
try {
  for (let r = 0; r < rounds; ++r) {
    const run = JSON.parse(execFileSync(join(native, 'bench', 'bench_scene_passes'),
      ['--benchmark_format=json'], { maxBuffer: 1 << 24 }).toString());
    nativeRounds.push(run.benchmarks[0]);
    const page = await browser.newPage();
    await page.goto(`${server.url}?capture&m=3&fps=70&seconds=${escapeSeconds}&start=-1`);
    await page.waitForFunction(() => window.zorbalux?.captureFinished, { timeout: 600000, polling: 500 });
    pageRounds.push(await page.evaluate(() => zorbalux.timing));
    await page.close();
  }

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
console.log(`${rounds} rounds, medians`);
console.log('scene      native us/pass   page us/pass   page/native (goal: at most 3)');
let worst = 0;
for (const scene of scenes) {
  const key = `${scene}_us`;
  if (nativeRounds.some((r) => r[key] === undefined) || pageRounds.some((r) => r[key] === undefined)) continue;
  const n = median(nativeRounds.map((r) => r[key]));
  const p = median(pageRounds.map((r) => r[key]));
  worst = Math.max(worst, p / n);
  console.log(`${scene.padEnd(10)} ${n.toFixed(1).padStart(14)} ${p.toFixed(1).padStart(14)} ${(p / n).toFixed(2).padStart(14)}`);
}
console.log(`worst ratio ${worst.toFixed(2)}`);
console.log(`transfer of a visit: ${(transfer / 1e6).toFixed(2)} MB (goal: at most 4 MB)`);
