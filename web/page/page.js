// The page around the web build: loads the content, runs the intro with the
// switches from the address (?m=1, ?r), shows its console lines and its
// pictures (4:3, sharp at any size), full screen, screenshots, the start
// gesture the browser needs before sound, and the deterministic mode for
// tests (?capture&m=3&fps=70&seconds=20&start=6&frames=1,2,3: from the
// moment order 6 begins). ?simd=plain (or sse2, ssse3) forces the kernels'
// instruction-set level, as ZL_SIMD does.
// Every file is loaded and checked before the show starts: the missing or
// broken ones are named in one line instead. F2 moves the keyboard to the
// controls and back. A service worker (sw.js) keeps the site for offline visits.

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
// A line of the page's own among the program's (the music's lost and back lines).
page.noteLine = (text) => {
  for (const c of text) writeByte(c.charCodeAt(0));
  writeByte(10);
};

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

// What the page tells of its pace: the monitor's refreshes shown and the
// program's passes, counted from the first picture (or the last reset).
const counts = { passes: 0, refreshes: 0, first: null, last: null };
page.monitorRate = 70;   // refreshes a second of the stand-in monitor; the program sets it
page.pass = () => { counts.passes += 1; };
// The rates are taken between the first and the last refresh counted, so
// that the moment of asking does not count.
page.stats = () => {
  const seconds = counts.last === null || counts.last === counts.first ? 0 : (counts.last - counts.first) / 1000;
  const rate = (n) => (seconds > 0 ? (n - 1) / seconds : 0);
  return {
    passes: counts.passes,
    refreshes: counts.refreshes,
    seconds,
    passRate: rate(counts.passes),
    refreshRate: rate(counts.refreshes),
    monitorRate: page.monitorRate,
    refreshRatio: rate(counts.refreshes) / page.monitorRate,
  };
};
page.resetStats = () => {
  counts.passes = 0;
  counts.refreshes = 0;
  counts.first = counts.last = null;
};

page.show = (rgba, width, height) => {
  if (source.width !== width || source.height !== height) { source.width = width; source.height = height; }
  sourceContext.putImageData(new ImageData(new Uint8ClampedArray(rgba), width, height), 0, 0);
  if (screen.hidden && !page.waitingForStart) showScreen();
  draw();
  page.frames += 1;
  counts.refreshes += 1;
  counts.last = performance.now();
  counts.first ??= counts.last;
};


// The canvas reaches the screen with the page's next animation frame: the
// frames' times are followed (their interval smoothed) so that the program
// can tell when a picture it hands over will be seen.
let lastPaint = null;
let paintInterval = 1000 / 60;
function onPaint(t) {
  if (lastPaint !== null) {
    const d = t - lastPaint;
    if (d > 2 && d < 100) paintInterval += (d - paintInterval) / 16;
  }
  lastPaint = t;
  requestAnimationFrame(onPaint);
}
requestAnimationFrame(onPaint);
// The first animation frame at or after the given time (milliseconds of performance.now()).
page.nextPaint = (at) => {
  if (lastPaint === null) return at;
  return lastPaint + Math.max(0, Math.ceil((at - lastPaint) / paintInterval)) * paintInterval;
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

// The controls by keyboard: F2 (a key the show never reads) gives the focus
// to the first control, and F2 or Escape gives it back to the picture. While a
// control has the focus, keys are the page's (Tab moves on, Enter and Space
// press), not the show's: these listeners come before the show's own.
const tools = document.getElementById('tools');
const inTools = () => tools.contains(document.activeElement);
function leaveTools() {
  if (!screen.hidden) screen.focus();
  else document.activeElement?.blur();
}
for (const type of ['keydown', 'keyup']) {
  window.addEventListener(type, (e) => {
    // Pause is the host's wherever the focus is: it holds the show still.
    if (e.code === 'Pause') {
      e.stopImmediatePropagation();
      e.preventDefault();
      if (type === 'keydown' && !e.repeat) page.module?._web_host_pause();
      return;
    }
    const hostKey = e.code === 'F2' && !e.altKey && !e.ctrlKey && !e.metaKey && !e.shiftKey;
    if (!hostKey && !inTools()) return;
    e.stopImmediatePropagation();
    if (type !== 'keydown') return;
    if (hostKey) {
      e.preventDefault();
      if (inTools()) leaveTools();
      else tools.querySelector('button').focus();
    } else if (e.code === 'Escape') {
      e.preventDefault();
      leaveTools();
    }
  }, true);
}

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
// Pause: the button or the Pause key; picture, sound and clocks stand still together.
const pauseButton = document.getElementById('pause');
pauseButton.addEventListener('click', () => page.module?._web_host_pause());
page.paused = (paused) => {
  pauseButton.textContent = paused ? 'Go on' : 'Pause';
};

// Deterministic mode: frames handed over by number.
page.frame = (n, pixels, width, height) => { page.captured.set(n, { width, height, pixels }); };
page.captureDone = (error) => { page.captureError = error; page.captureFinished = true; };

// The program's end travels as an ExitStatus exception through the browser's
// event loop (the program was suspended and resumed there): an ending, not an error.
window.addEventListener('error', (e) => { if (e.error?.name === 'ExitStatus') e.preventDefault(); });
window.addEventListener('unhandledrejection', (e) => { if (e.reason?.name === 'ExitStatus') e.preventDefault(); });

// Loading: every file the show needs, all at once; the ones missing or broken
// are collected, so the page can name them all in one line.
// The progress bar follows the bytes as they come, against the sizes the
// responses announce.
const progress = document.getElementById('loading');
const arrival = { expected: 0, received: 0 };
function arrived(bytes) {
  arrival.received += bytes;
  progress.max = Math.max(1, arrival.expected, arrival.received);
  progress.value = arrival.received;
}
async function readCounted(response) {
  arrival.expected += Number(response.headers.get('Content-Length')) || 0;
  if (!response.body) {
    const whole = new Uint8Array(await response.arrayBuffer());
    arrived(whole.length);
    return whole;
  }
  const reader = response.body.getReader();
  const pieces = [];
  let length = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    pieces.push(value);
    length += value.length;
    arrived(value.length);
  }
  const bytes = new Uint8Array(length);
  let at = 0;
  for (const piece of pieces) { bytes.set(piece, at); at += piece.length; }
  return bytes;
}

async function load(name, check) {
  try {
    const response = await fetch(name);
    if (!response.ok) return { name, problem: `HTTP ${response.status}` };
    const bytes = await readCounted(response);
    if (bytes.length === 0) return { name, problem: 'empty' };
    return { name, value: check ? await check(bytes) : bytes };
  } catch (e) {
    return { name, problem: e.message ?? String(e) };
  }
}
const wasmCheck = (bytes) => WebAssembly.compile(bytes).catch(() => { throw new Error('not WebAssembly'); });
// A script: it must load and run (an offline audio context runs the worklets
// without the start gesture a real one needs).
const moduleCheck = (name) => import(name).catch(() => { throw new Error('does not load'); });
async function workletCheck(name) {
  try {
    await new OfflineAudioContext(2, 128, 44100).audioWorklet.addModule(name);
    return null;
  } catch {
    return { name, problem: 'does not load' };
  }
}

async function loadAll() {
  const leaf = (url) => url.slice(url.lastIndexOf('/') + 1);
  const css = document.querySelector('link[rel=stylesheet]')?.getAttribute('href');
  const loads = await Promise.all([
    load('zorbalux.xm'), load('zorbalux.rpk'), load('zorbalux.wasm', wasmCheck),
    load('music_worklet.js'), load('libopenmpt.worklet.js'),
    ...(css ? [load(css)] : []),
    ...['./zorbalux.js', './music.js'].map(async (name) => {
      try { return { name: leaf(name), value: await moduleCheck(name) }; } catch (e) { return { name: leaf(name), problem: e.message }; }
    }),
  ]);
  const named = Object.fromEntries(loads.map((l) => [l.name, l]));
  const problems = loads.filter((l) => l.problem);
  // The worklet runs once both its files came (the deterministic mode's
  // silent output runs libopenmpt on this thread instead).
  const worklets = loads.filter((l) => l.name === 'music_worklet.js' || l.name === 'libopenmpt.worklet.js');
  if (!worklets.some((w) => w.problem) && !params.has('capture') && typeof OfflineAudioContext === 'function') {
    const broken = await workletCheck('music_worklet.js');
    if (broken) problems.push(broken);
  }
  if (problems.length) {
    throw new Error(`cannot start; missing or broken: ${problems.map((p) => `${leaf(p.name)} (${p.problem})`).join(', ')}`);
  }
  return named;
}

// start=N: from the moment order N begins in the whole show, as
// zorbalux-render --start-order N (-1 or none: from the beginning).
async function commandLine(music, orderStartSeconds) {
  if (params.has('capture')) {
    const frames = (params.get('frames') ?? '').split(',').filter((f) => f !== '');
    const order = Number(params.get('start') ?? '-1');
    const start = order >= 0 ? await orderStartSeconds(music, order) : 0;
    return ['--capture', params.get('m') ?? '3', params.has('r') ? '1' : '0', params.get('fps') ?? '70',
      params.get('seconds') ?? '20', String(start), ...frames];
  }
  // The intro's own switches, checked by the intro's own rules.
  const args = [];
  if (params.has('m')) args.push(`-m${params.get('m')}`);
  if (params.has('r')) args.push('-r');
  return args;
}

async function run() {
  const files = await loadAll();
  progress.hidden = true;
  const { default: zorbaluxModule } = files['zorbalux.js'].value;
  const { createMusic, orderStartSeconds } = files['music.js'].value;
  const compiled = files['zorbalux.wasm'].value;
  const instance = await zorbaluxModule({
    zlPage: page,
    zlMusic: createMusic(page),
    noInitialRun: true,
    print: () => {},
    printErr: (text) => console.warn(text),
    // The program checked above, not fetched and compiled again.
    instantiateWasm: (imports, receive) => {
      WebAssembly.instantiate(compiled, imports).then((i) => receive(i));
      return {};
    },
    preRun: [(m) => {
      if (params.has('simd')) m.ENV.ZL_SIMD = params.get('simd');
      m.FS.init(() => null, writeByte, (c) => writeByte(c));
    }],
    onExit: (status) => page.ended(status),
  });
  page.module = instance;
  instance.FS.writeFile('/zorbalux.xm', files['zorbalux.xm'].value);
  instance.FS.writeFile('/zorbalux.rpk', files['zorbalux.rpk'].value);
  try {
    instance.callMain(await commandLine(files['zorbalux.xm'].value, orderStartSeconds));
  } catch (e) {
    if (!(e && e.name === 'ExitStatus')) throw e;
  }
}

// The site for offline visits, once the show has what it needs.
function keepOffline() {
  if (!('serviceWorker' in navigator) || params.has('capture')) return;
  navigator.serviceWorker.register('sw.js').catch((e) => console.warn('zorbalux: no offline copy:', e));
}

run().then(keepOffline, (e) => {
  progress.hidden = true;
  if (lines.length || line) writeByte(10);
  for (const c of `zorbalux: ${e.message ?? e}`) writeByte(c.charCodeAt(0));
  writeByte(10);
  page.loadError = e.message ?? String(e);
  console.warn(e);
});
