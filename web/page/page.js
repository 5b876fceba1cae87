// The page around the web build: loads the content, runs the intro with the
// switches from the address (?m=1, ?r), shows its console lines and its
// pictures (4:3, sharp at any size), full screen, screenshots, the start
// gesture the browser needs before sound, and the deterministic mode for
// tests (?capture&m=3&fps=70&seconds=20&start=6&frames=1,2,3). ?simd=plain (or
// sse2, ssse3) forces the kernels' instruction-set level, as ZL_SIMD does.
import { createMusic } from './music.js';

// The PC's characters 128 to 255 (code page 437).
const HIGH = 'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐' +
  '└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0';

const params = new URLSearchParams(location.search);
const consoleBox = document.getElementById('console');
const screen = document.getElementById('screen');
const startPrompt = document.getElementById('start');
const page = { status: null, frames: 0, captured: new Map(), captureError: null };
window.zorbalux = page;

// Console output, byte by byte: line feeds end lines, carriage returns are
// dropped, and bytes above 127 are the PC's characters.
let line = '';
const lines = [];
function flushConsole() { consoleBox.textContent = lines.join('') + line; }
function writeByte(byte) {
  const c = byte & 255;   // the device hands over signed bytes
  if (c === 10) { lines.push(line + '\n'); line = ''; }
  else if (c >= 32 || c === 9) line += c < 128 ? String.fromCharCode(c) : HIGH[c - 128];
  flushConsole();
}
page.consoleText = () => consoleBox.textContent;

// Pictures: the scan-out goes to a canvas of its own size, is enlarged by
// whole factors without smoothing and then fitted to the 4:3 screen with
// smoothing, so edges stay crisp at any size.
const source = document.createElement('canvas');
const sourceContext = source.getContext('2d');
const scaled = document.createElement('canvas');
const scaledContext = scaled.getContext('2d');
const screenContext = screen.getContext('2d');
function fitScreen() {
  const ratio = window.devicePixelRatio || 1;
  const w = Math.max(1, Math.round(screen.clientWidth * ratio));
  const h = Math.max(1, Math.round(screen.clientHeight * ratio));
  if (screen.width !== w || screen.height !== h) { screen.width = w; screen.height = h; }
}
function draw() {
  if (!source.width) return;
  fitScreen();
  const fx = Math.min(8, Math.max(1, Math.ceil(screen.width / source.width)));
  const fy = Math.min(8, Math.max(1, Math.ceil(screen.height / source.height)));
  if (scaled.width !== source.width * fx || scaled.height !== source.height * fy) {
    scaled.width = source.width * fx;
    scaled.height = source.height * fy;
  }
  scaledContext.imageSmoothingEnabled = false;
  scaledContext.drawImage(source, 0, 0, scaled.width, scaled.height);
  screenContext.imageSmoothingEnabled = true;
  screenContext.imageSmoothingQuality = 'high';
  screenContext.drawImage(scaled, 0, 0, screen.width, screen.height);
}
window.addEventListener('resize', draw);

page.show = (rgba, width, height) => {
  if (source.width !== width || source.height !== height) { source.width = width; source.height = height; }
  sourceContext.putImageData(new ImageData(new Uint8ClampedArray(rgba), width, height), 0, 0);
  if (screen.hidden && !page.waitingForStart) showScreen();
  draw();
  page.frames += 1;
};
page.hostClosed = showConsole;
page.ended = (status) => {
  if (page.status === null) page.status = status;
  showConsole();
};
function showConsole() { screen.hidden = true; consoleBox.hidden = false; }
function showScreen() { screen.hidden = false; consoleBox.hidden = true; draw(); }

// The browser allows sound only after a click or a key press on the page.
// Until then the console stays in view with the prompt below it.
page.startGesture = () => new Promise((resolve) => {
  page.waitingForStart = true;
  showConsole();
  startPrompt.hidden = false;
  const go = (e) => {
    e.preventDefault();
    e.stopImmediatePropagation();
    window.removeEventListener('keydown', go, true);
    window.removeEventListener('pointerdown', go, true);
    // The release of the start key is not the show's either.
    if (e.type === 'keydown') {
      const swallow = (u) => { if (u.code === e.code) { u.stopImmediatePropagation(); window.removeEventListener('keyup', swallow, true); } };
      window.addEventListener('keyup', swallow, true);
    }
    startPrompt.hidden = true;
    page.waitingForStart = false;
    if (source.width) showScreen();
    resolve();
  };
  window.addEventListener('keydown', go, true);
  window.addEventListener('pointerdown', go, true);
});

// Full screen: the button, a double click or Alt+Enter.
function toggleFullscreen() {
  if (document.fullscreenElement) document.exitFullscreen();
  else document.getElementById('stage').requestFullscreen?.().catch(() => {});
}
document.getElementById('fullscreen').addEventListener('click', toggleFullscreen);
screen.addEventListener('dblclick', toggleFullscreen);
window.addEventListener('keydown', (e) => {
  if (e.altKey && (e.code === 'Enter' || e.code === 'NumpadEnter')) { e.preventDefault(); toggleFullscreen(); }
}, true);

// Screenshot: the picture at 4:3, 1600 x 1200, every pixel a sharp block.
page.screenshot = () => new Promise((resolve) => {
  const shot = document.createElement('canvas');
  shot.width = 1600;
  shot.height = 1200;
  const c = shot.getContext('2d');
  c.imageSmoothingEnabled = false;
  c.drawImage(source, 0, 0, shot.width, shot.height);
  shot.toBlob(resolve, 'image/png');
});
document.getElementById('shot').addEventListener('click', async () => {
  const blob = await page.screenshot();
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = 'zorbalux.png';
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
});
document.getElementById('escape').addEventListener('click', () => page.module?._web_host_escape());

// Deterministic mode: frames handed over by number.
page.frame = (n, pixels, width, height) => { page.captured.set(n, { width, height, pixels }); };
page.captureDone = (error) => { page.captureError = error; page.captureFinished = true; };

// The program's end travels as an ExitStatus exception through the browser's
// event loop (the program was suspended and resumed there): an ending, not an error.
window.addEventListener('error', (e) => { if (e.error?.name === 'ExitStatus') e.preventDefault(); });
window.addEventListener('unhandledrejection', (e) => { if (e.reason?.name === 'ExitStatus') e.preventDefault(); });

async function fetchBytes(name) {
  const response = await fetch(name);
  if (!response.ok) throw new Error(`${name}: ${response.status}`);
  return new Uint8Array(await response.arrayBuffer());
}

function commandLine() {
  if (params.has('capture')) {
    const frames = (params.get('frames') ?? '').split(',').filter((f) => f !== '');
    return ['--capture', params.get('m') ?? '3', params.has('r') ? '1' : '0', params.get('fps') ?? '70',
      params.get('seconds') ?? '20', params.get('start') ?? '-1', ...frames];
  }
  // The intro's own switches, checked by the intro's own rules.
  const args = [];
  if (params.has('m')) args.push(`-m${params.get('m')}`);
  if (params.has('r')) args.push('-r');
  return args;
}

async function run() {
  const [module, archive] = await Promise.all([fetchBytes('zorbalux.xm'), fetchBytes('zorbalux.rpk')]);
  const { default: zorbaluxModule } = await import('./zorbalux.js');
  const instance = await zorbaluxModule({
    zlPage: page,
    zlMusic: createMusic(page),
    noInitialRun: true,
    print: () => {},
    printErr: (text) => console.warn(text),
    preRun: [(m) => {
      if (params.has('simd')) m.ENV.ZL_SIMD = params.get('simd');
      m.FS.init(() => null, writeByte, (c) => writeByte(c));
    }],
    onExit: (status) => page.ended(status),
  });
  page.module = instance;
  instance.FS.writeFile('/zorbalux.xm', module);
  instance.FS.writeFile('/zorbalux.rpk', archive);
  try {
    instance.callMain(commandLine());
  } catch (e) {
    if (!(e && e.name === 'ExitStatus')) throw e;
  }
}

run().catch((e) => {
  writeByte(10);
  for (const c of `zorbalux: ${e.message ?? e}`) writeByte(c.charCodeAt(0));
  writeByte(10);
  console.warn(e);
});
