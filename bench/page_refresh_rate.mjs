// The page's pace: the show in headless Chromium as a visitor runs it (the
// start click, sound where the browser gives it), and, after 4 s of
// warm-up, the refreshes shown and the passes made over SECONDS (default 20)
// from the page's zorbalux.stats(), as ratios to the monitor's rate. Display
// modes 3 and 0 (the page's heaviest and lightest). Prints one line per mode
// and a JSON record.
// Usage: node bench/page_refresh_rate.mjs BUILD_WEB   (make web-bench)
import { join } from 'node:path';
import { serve, findChromium, launch, loadPuppeteer } from '../tests/web/browser.mjs';

const [web] = process.argv.slice(2);
const puppeteer = loadPuppeteer(web);
const seconds = Number(process.env.SECONDS ?? 20);
const warmUp = 4;
const sleep = (s) => new Promise((resolve) => setTimeout(resolve, s * 1000));

const server = await serve(join(web, 'site'));
const browser = await launch(puppeteer, findChromium());
const results = [];
try {
  for (const mode of [3, 0]) {
    const page = await browser.newPage();
    await page.goto(`${server.url}?m=${mode}`);
    await page.waitForFunction(() => !document.getElementById('start').hidden, { timeout: 120000 });
    await page.mouse.click(500, 300);
    await page.waitForFunction(() => zorbalux.stats().refreshes > 0, { timeout: 60000 });
    await sleep(warmUp);
    await page.evaluate(() => zorbalux.resetStats());
    await sleep(seconds);
    const stats = await page.evaluate(() => zorbalux.stats());
    await page.close();
    const passRatio = stats.passRate / stats.monitorRate;
    results.push({ mode, ...stats, passRatio });
    console.log(`mode ${mode}: ${stats.refreshes} refreshes and ${stats.passes} passes in ${stats.seconds.toFixed(2)} s: ` +
      `refreshes ${stats.refreshRate.toFixed(2)}/s (x${stats.refreshRatio.toFixed(4)} of the monitor's ${stats.monitorRate}/s), ` +
      `passes ${stats.passRate.toFixed(2)}/s (x${passRatio.toFixed(4)})`);
  }
} finally {
  await browser.close();
  await server.close();
}
console.log(JSON.stringify({ page_refresh_rate: results }));
