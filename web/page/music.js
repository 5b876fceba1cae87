// The music kit's page side. Heard output: an AudioWorklet running libopenmpt
// (music_worklet.js); the position reported is that of the block the audio
// context is outputting now (its output timestamp, moved on with the clock
// since). Silent output (the deterministic mode): libopenmpt on this thread,
// mixed as far as the program asks.
// Where a pattern order begins in the module (seconds from its start), as the
// replay engine times it; the page's capture mode starts there.
export async function orderStartSeconds(bytes, order) {
  const { default: factory } = await import('./libopenmpt.worklet.js');
  const lib = await factory();
  const data = lib._malloc(bytes.length);
  lib.HEAPU8.set(bytes, data);
  const module = lib._openmpt_module_create_from_memory2(data, bytes.length, 0, 0, 0, 0, 0, 0, 0);
  lib._free(data);
  if (!module) throw new Error('zorbalux.xm is not a music module the player accepts');
  const orders = lib._openmpt_module_get_num_orders(module);
  const seconds = order < orders ? lib._openmpt_module_set_position_order_row(module, order, 0) : -1;
  lib._openmpt_module_destroy(module);
  if (seconds < 0) throw new Error(`start order ${order} is past the music's last order (${orders - 1})`);
  return seconds;
}

export function createMusic(page) {
  let context = null;
  let node = null;
  let rate = 44100;
  let heardOutput = false;
  let stamps = [];          // {frame, position} in context frames, oldest first
  let requests = 0;
  const waiting = new Map();
  // Main-thread replay for the silent output.
  let lib = null;
  let module = 0;
  let left = 0;
  let right = 0;

  async function openWorklet() {
    context = new AudioContext({ sampleRate: rate, latencyHint: 'interactive' });
    await context.audioWorklet.addModule('music_worklet.js');
    node = new AudioWorkletNode(context, 'zorbalux-replay', { numberOfInputs: 0, outputChannelCount: [2] });
    node.connect(context.destination);
    node.port.onmessage = (e) => {
      const m = e.data;
      if (m.cmd === 'stamp') {
        stamps.push({ frame: m.frame, position: m.order * 65536 + m.row });
        if (stamps.length > 4096) stamps.splice(0, stamps.length - 2048);
      } else if (m.cmd === 'loaded') {
        waiting.get(m.id)?.(m.ok);
        waiting.delete(m.id);
      }
    };
    page.music = { context, heard: () => api.heard() };
    return context.sampleRate;
  }

  async function openSilent() {
    const { default: factory } = await import('./libopenmpt.worklet.js');
    lib = await factory();
    return rate;
  }

  function releaseSilent() {
    if (!lib) return;
    if (module) lib._openmpt_module_destroy(module);
    if (left) lib._free(left);
    if (right) lib._free(right);
    module = left = right = 0;
  }

  function metadata(key) {
    const k = lib._malloc(key.length + 1);
    for (let i = 0; i < key.length; ++i) lib.HEAPU8[k + i] = key.charCodeAt(i);
    lib.HEAPU8[k + key.length] = 0;
    const v = lib._openmpt_module_get_metadata(module, k);
    lib._free(k);
    let s = '';
    for (let p = v; v && lib.HEAPU8[p]; ++p) s += String.fromCharCode(lib.HEAPU8[p]);
    if (v) lib._openmpt_free_string(v);
    return s;
  }

  const api = {
    async open(heard, wantedRate) {
      rate = wantedRate;
      heardOutput = heard;
      try {
        return heard ? await openWorklet() : await openSilent();
      } catch (e) {
        console.warn('zorbalux: no audio output:', e);
        return 0;
      }
    },
    async load(bytes) {
      if (heardOutput) {
        const id = ++requests;
        const result = new Promise((resolve) => waiting.set(id, resolve));
        node.port.postMessage({ cmd: 'load', id, bytes: bytes.buffer }, [bytes.buffer]);
        return (await result) ? 1 : 0;
      }
      releaseSilent();
      const data = lib._malloc(bytes.length);
      lib.HEAPU8.set(bytes, data);
      module = lib._openmpt_module_create_from_memory2(data, bytes.length, 0, 0, 0, 0, 0, 0, 0);
      lib._free(data);
      if (!module) return 0;
      if (metadata('type') !== 'xm' || lib._openmpt_module_get_num_orders(module) <= 0) {
        releaseSilent();
        return 0;
      }
      lib._openmpt_module_set_repeat_count(module, -1);
      left = lib._malloc(4 * 64);
      right = lib._malloc(4 * 64);
      return 1;
    },
    release() {
      if (heardOutput) node?.port.postMessage({ cmd: 'release' });
      else releaseSilent();
    },
    // The browser lets sound start only after a click or key press.
    async play() {
      stamps = [];
      await page.startGesture();
      await context.resume();
      node.port.postMessage({ cmd: 'play' });
    },
    stop() { node?.port.postMessage({ cmd: 'stop' }); },
    // Paused: the context stands still with what it holds, its clock too, so
    // the heard position stays where it was and goes on from there.
    freeze(frozen) {
      if (!context) return;
      if (frozen) context.suspend(); else context.resume();
    },
    restart() { stamps = []; },
    jump(order) {
      if (heardOutput) node.port.postMessage({ cmd: 'jump', order });
      else if (module) lib._openmpt_module_set_position_order_row(module, order, 0);
    },
    heard() {
      if (!context || stamps.length === 0) return -1;
      const t = context.getOutputTimestamp();
      let seconds = t.contextTime ?? context.currentTime;
      // Moved on with the clock since the timestamp, unless the context stands (paused).
      if (t.performanceTime && context.state === 'running') {
        seconds += Math.max(0, performance.now() - t.performanceTime) / 1000;
      }
      const frame = seconds * context.sampleRate;
      // The newest stamp at or before the frame being output.
      let lo = 0;
      let hi = stamps.length;
      if (stamps[0].frame > frame) return -1;
      while (hi - lo > 1) {
        const mid = (lo + hi) >> 1;
        if (stamps[mid].frame <= frame) lo = mid; else hi = mid;
      }
      return stamps[lo].position;
    },
    mix(frames) {
      lib._openmpt_module_read_float_stereo(module, rate, frames, left, right);
      return lib._openmpt_module_get_current_order(module) * 65536 + lib._openmpt_module_get_current_row(module);
    },
  };
  return api;
}
