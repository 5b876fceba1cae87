// The site folder as a host gets it: at most 3.5 MB, and exactly the files a
// visit loads (the server records every request, the service worker's among
// them: each file of the folder is asked for and nothing else is); then a
// second visit with the browser's network switched off and the server gone
// plays the show from the service worker's copy; a new build of the site
// (another version in sw.js) replaces that copy on the next visit.
// Usage: node site_test.mjs BUILD_WEB
import { cpSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { serve, findChromium, launch, loadPuppeteer, tally, collectErrors } from './browser.mjs';

const [web] = process.argv.slice(2);
const site = join(web, 'site');
const puppeteer = loadPuppeteer(web);
const { check, finish } = tally();

const entries = readdirSync(site, { withFileTypes: true });
const files = entries.filter((e) => e.isFile()).map((e) => e.name).sort();
const size = files.reduce((sum, f) => sum + statSync(join(site, f)).size, 0);
check('the site folder holds only files', entries.every((e) => e.isFile()), entries.filter((e) => !e.isFile()).map((e) => e.name).join(', '));
check('the site folder is at most 3.5 MB', size <= 3.5e6, `${(size / 1e6).toFixed(2)} MB`);
check('the immutable files carry a content hash in their names',
  files.filter((f) => f !== 'index.html' && f !== 'sw.js').every((f) => /\.[0-9a-f]{10}\./.test(f)), files.join(' '));

const server = await serve(site);
const browser = await launch(puppeteer, findChromium(), 1000, 600);
const errors = [];
try {
  const page = await browser.newPage();
  collectErrors(page, errors);
  await page.goto(server.url, { waitUntil: 'load' });
  await page.waitForFunction(() => !document.getElementById('start').hidden, { timeout: 60000 });
  await page.mouse.click(500, 300);
  await page.waitForFunction(() => zorbalux.frames > 10, { timeout: 30000 });
  // The service worker has cached the site once it is active.
  const active = await page.evaluate(() => navigator.serviceWorker.ready.then((r) => r.active?.state))
    .catch((e) => String(e));
  check('the service worker is active', active === 'activated', active);
  await new Promise((r) => setTimeout(r, 500));
  const asked = [...new Set(server.requests.map((p) => (p === '/' ? 'index.html' : p.replace(/^\//, ''))))].sort();
  check('a visit loads exactly the files of the site folder', JSON.stringify(asked) === JSON.stringify(files),
    `asked ${asked.join(' ')}; folder ${files.join(' ')}`);

  // The second visit: no network, no server.
  await server.close();
  const cdp = await page.createCDPSession();
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions', { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
  const before = server.requests.length;
  await page.goto(server.url, { waitUntil: 'load' });
  const prompt = await page.waitForFunction(() => !document.getElementById('start').hidden, { timeout: 60000 })
    .then(() => true, () => false);
  check('offline, the page loads and shows the start prompt', prompt,
    await page.evaluate(() => document.body.innerText.slice(0, 200)).catch((e) => String(e)));
  await page.mouse.click(500, 300);
  const frames = await page.waitForFunction(() => zorbalux.frames > 10, { timeout: 30000 }).then(() => true, () => false);
  check('offline, the show plays', frames);
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => zorbalux.status !== null, { timeout: 30000 }).catch(() => {});
  const end = await page.evaluate(() => ({ status: zorbalux.status, text: document.getElementById('console').textContent }));
  check('offline, Escape ends the show with the farewell', end.status === 0 && end.text.includes('.See ya at Vellmar 99!'),
    JSON.stringify(end.text.slice(-60)));
  check('nothing reached the server offline', server.requests.length === before);

  // A new build on the same address: its worker takes over and keeps only the new copy.
  const next = mkdtempSync(join(tmpdir(), 'zl-site-'));
  cpSync(site, next, { recursive: true });
  const worker = readFileSync(join(next, 'sw.js'), 'utf8');
  const version = /"version":"([0-9a-f]+)"/.exec(worker)?.[1];
  writeFileSync(join(next, 'sw.js'), worker.replace(`"version":"${version}"`, `"version":"${version}0"`));
  await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
  const again = await serve(next, () => null, Number(new URL(server.url).port));
  try {
    await page.goto(server.url, { waitUntil: 'load' });
    const caches = await page.waitForFunction((v) => caches.keys().then((k) => (k.length === 1 && k[0] === `zorbalux-${v}0` ? k : null)),
      { timeout: 30000 }, version).then((h) => h.jsonValue(), () => page.evaluate(() => caches.keys()));
    check('a new build replaces the offline copy', Array.isArray(caches) && caches.length === 1 && caches[0] === `zorbalux-${version}0`,
      JSON.stringify(caches));
  } finally {
    await again.close();
    rmSync(next, { recursive: true, force: true });
  }
  check('no console errors', errors.length === 0, errors.join('; '));
} finally {
  await browser.close();
  await server.close().catch(() => {});
}
finish();
