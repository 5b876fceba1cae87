// The web build against the native one on this machine: one pass of the
// show (the scene drawn, presented in display mode 3 and scanned out), scene
// by scene, in the page (headless Chromium, the deterministic mode) and in
// bench_scene_passes, as ratios, with the page also at the plain level; and
// the bytes a visit to the page fetches.
// Usage: node bench/web_frame.mjs BUILD_WEB NATIVE_BUILD   (make web-bench)
import { execFileSync } from 'node:child_process';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import { serve, findChromium, launch, loadPuppeteer } from '../tests/web/browser.mjs';

const [web, native] = process.argv.slice(2);
const puppeteer = loadPuppeteer(web);
const escapeSeconds = 110;   // as bench/scene_passes.h

const roundCount = Number(process.env.ROUNDS ?? 5);
const scenes = ['scene1', 'scene2', 'scene3', 'scene4', 'closing'];
const median = (values) => values.slice().sort((a, b) => a - b)[values.length >> 1];

// The sides take turns, so that all see the machine's load alike; the figure
// for each is the median of its rounds. The native program runs at its best
// level and at SSSE3 (the forms the page runs, as x86 code); the page at its
// own level and at plain (ZL_SIMD and ?simd= force them).
const sides = [
  { name: 'native', simd: null },
  { name: 'native ssse3', simd: 'ssse3' },
  { name: 'page', simd: null, page: true },
  { name: 'page plain', simd: 'plain', page: true },
];
const rounds = Object.fromEntries(sides.map((side) => [side.name, []]));
const server = await serve(join(web, 'site'));
const browser = await launch(puppeteer, findChromium());
const levels = {};
let transfer;
try {
  for (let r = 0; r < roundCount; ++r) {
    for (const side of sides) {
      if (!side.page) {
        const env = side.simd ? { ...process.env, ZL_SIMD: side.simd } : process.env;
        const run = JSON.parse(execFileSync(join(native, 'bench', 'bench_scene_passes'),
          ['--benchmark_format=json'], { maxBuffer: 1 << 24, env }).toString());
        levels[side.name] = run.context.simd_level ?? side.simd ?? 'best';
        rounds[side.name].push(run.benchmarks[0]);
        continue;
      }
      const page = await browser.newPage();
      const simd = side.simd ? `&simd=${side.simd}` : '';
      await page.goto(`${server.url}?capture&m=3&fps=70&seconds=${escapeSeconds}&start=-1${simd}`);
      await page.waitForFunction(() => window.zorbalux?.captureFinished, { timeout: 600000, polling: 500 });
      const { timing, level } = await page.evaluate(() => ({ timing: zorbalux.timing, level: zorbalux.simdLevel }));
      levels[side.name] = level;
      rounds[side.name].push(timing);
      await page.close();
    }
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
console.log(`${roundCount} rounds, medians, us per pass; levels: ${sides.map((side) => `${side.name}: ${levels[side.name]}`).join(', ')}`);
const ratios = [['page', 'native'], ['page plain', 'native'], ['page', 'native ssse3'], ['page plain', 'page']];
console.log(`${'scene'.padEnd(9)}${sides.map((side) => side.name.padStart(14)).join('')}` +
  `${ratios.map(([a, b]) => `${a}/${b}`.padStart(24)).join('')}`);
let worst = 0;
for (const scene of scenes) {
  const key = `${scene}_us`;
  if (sides.some((side) => rounds[side.name].some((r) => r[key] === undefined))) continue;
  const m = Object.fromEntries(sides.map((side) => [side.name, median(rounds[side.name].map((r) => r[key]))]));
  worst = Math.max(worst, m.page / m.native);
  console.log(`${scene.padEnd(9)}${sides.map((side) => m[side.name].toFixed(1).padStart(14)).join('')}` +
    `${ratios.map(([a, b]) => (m[a] / m[b]).toFixed(2).padStart(24)).join('')}`);
}
console.log(`worst page/native ${worst.toFixed(2)} (goal: at most 3)`);
console.log(`transfer of a visit: ${(transfer / 1e6).toFixed(2)} MB (goal: at most 4 MB)`);
