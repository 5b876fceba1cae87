// Makes the site folder from the staged page files: every file the page loads
// but index.html and the service worker gets its content hash in its name
// (zorbalux.1a2b3c4d5e.wasm), so a host may cache it for good; the files that
// name others are rewritten to the hashed names first, leaves before the files
// that refer to them. The service worker gets the list of the site's files
// and a version made of their hashes, so it changes whenever a file does.
// Usage: node web_site.mjs STAGE SITE
import { createHash } from 'node:crypto';
import { mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const [stage, site] = process.argv.slice(2);

// Each file and the files it names, in an order where every file comes after
// the files it names.
const files = [
  ['libopenmpt.worklet.js', []],
  ['music_worklet.js', ['libopenmpt.worklet.js']],
  ['music.js', ['music_worklet.js', 'libopenmpt.worklet.js']],
  ['zorbalux.wasm', []],
  ['zorbalux.js', ['zorbalux.wasm']],
  ['zorbalux.xm', []],
  ['zorbalux.rpk', []],
  ['page.css', []],
  ['page.js', ['music.js', 'zorbalux.js', 'zorbalux.wasm', 'zorbalux.xm', 'zorbalux.rpk',
    'music_worklet.js', 'libopenmpt.worklet.js']],
];

function fail(message) {
  console.error(`web site: ${message}`);
  process.exit(1);
}

// Each quoted mention of name ('name', "name", `./name`...) becomes renamed.
function rewrite(text, name, renamed, file) {
  const escaped = name.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  const pattern = new RegExp(`(['"\`])(\\./)?${escaped}\\1`, 'g');
  let found = 0;
  const out = text.replace(pattern, (all, quote, dot) => { ++found; return `${quote}${dot ?? ''}${renamed}${quote}`; });
  if (!found) fail(`${file} does not name ${name} where it was expected to`);
  return out;
}

const hashed = new Map();
const output = new Map();
for (const [name, names] of files) {
  let bytes = readFileSync(join(stage, name));
  if (names.length) {
    let text = bytes.toString('utf8');
    for (const other of names) text = rewrite(text, other, hashed.get(other), name);
    bytes = Buffer.from(text, 'utf8');
  }
  const hash = createHash('sha256').update(bytes).digest('hex').slice(0, 10);
  const dot = name.indexOf('.');
  const renamed = `${name.slice(0, dot)}.${hash}${name.slice(dot)}`;
  hashed.set(name, renamed);
  output.set(renamed, bytes);
}

let index = readFileSync(join(stage, 'index.html'), 'utf8');
for (const name of ['page.css', 'page.js']) index = rewrite(index, name, hashed.get(name), 'index.html');
output.set('index.html', Buffer.from(index, 'utf8'));

const version = createHash('sha256').update([...output.entries()].map(([n, b]) =>
  `${n} ${createHash('sha256').update(b).digest('hex')}`).join('\n')).digest('hex').slice(0, 16);
const list = ['./', ...[...output.keys()].filter((n) => n !== 'index.html')];
const worker = readFileSync(join(stage, 'sw.js'), 'utf8');
const stamped = worker.replace(/^const SITE = .*;$/m, `const SITE = ${JSON.stringify({ version, files: list })};`);
if (stamped === worker) fail('sw.js has no "const SITE = ...;" line to fill in');
output.set('sw.js', Buffer.from(stamped, 'utf8'));

rmSync(site, { recursive: true, force: true });
mkdirSync(site, { recursive: true });
let total = 0;
for (const [name, bytes] of output) {
  writeFileSync(join(site, name), bytes);
  total += bytes.length;
}
console.log(`web site: ${readdirSync(site).length} files, ${(total / 1e6).toFixed(2)} MB in ${site}`);
