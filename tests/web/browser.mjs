// Shared by the web tests: a plain static server for build-web on 127.0.0.1,
// the system's Chromium, headless, driven by puppeteer-core, and the tally
// of checks a test script prints.
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { readFile } from 'node:fs/promises';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';

const types = {
  '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
  '.png': 'image/png',
};

// Serves the files of root; returns { url, close, bytes(), requests } with the
// bytes sent so far and the path of every request. alter(path), where given,
// may answer instead: { status } or { body }. port 0 takes a free one.
export async function serve(root, alter = () => null, port = 0) {
  let sent = 0;
  const requests = [];
  const sockets = new Set();
  const server = createServer(async (req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname)).replace(/^(\.\.[/\\])+/, '');
    requests.push(path);
    const file = path.endsWith('/') ? path + 'index.html' : path;
    try {
      const altered = alter(path);
      if (altered?.status) throw new Error(String(altered.status));
      const body = altered?.body ?? await readFile(join(root, file));
      // As a host is asked to: the hashed names kept for good, the others revalidated.
      const cache = /\.[0-9a-f]{10}\./.test(file) ? 'public, max-age=31536000, immutable' : 'no-cache';
      res.writeHead(200, { 'Content-Type': types[extname(file)] ?? 'application/octet-stream', 'Cache-Control': cache,
        'Content-Length': body.length });
      sent += body.length;
      res.end(body);
    } catch {
      res.writeHead(404);
      res.end();
    }
  });
  server.on('connection', (s) => { sockets.add(s); s.on('close', () => sockets.delete(s)); });
  await new Promise((resolve) => server.listen(port, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    bytes: () => sent,
    requests,
    // Also ends the connections the browser keeps open, so nothing more can come.
    close: () => new Promise((resolve) => { server.close(resolve); for (const s of sockets) s.destroy(); }),
  };
}

// The Chromium on PATH (or CHROMIUM); null when there is none.
export function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim() || null;
    } catch { /* next */ }
  }
  return null;
}

export async function launch(puppeteer, executablePath, width = 1000, height = 600) {
  const profile = mkdtempSync(join(tmpdir(), 'zl-chromium-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`,
    '--autoplay-policy=user-gesture-required', `--window-size=${width},${height}`];
  // Chromium refuses to start as root without its sandbox turned off.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath, headless: true, args, defaultViewport: { width, height } });
  const close = browser.close.bind(browser);
  browser.close = async () => { await close(); rmSync(profile, { recursive: true, force: true }); };
  return browser;
}

// puppeteer-core as the web build installed it beside its site.
export function loadPuppeteer(web) {
  return createRequire(join(web, 'package.json'))('puppeteer-core');
}

// The checks of a test script: check() prints one line each; finish()
// prints the counts and ends the script, with status 1 when any failed.
export function tally() {
  let passed = 0;
  let failed = 0;
  return {
    check(what, ok, detail = '') {
      if (ok) ++passed; else ++failed;
      console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}${detail ? ` (${detail})` : ''}`);
    },
    finish() {
      console.log(`${passed} passed, ${failed} failed`);
      process.exit(failed ? 1 : 0);
    },
  };
}

// The page's console errors and uncaught errors, pushed onto errors.
export function collectErrors(page, errors) {
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(e.message));
}
