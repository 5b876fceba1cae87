// The music kit's page side. Heard output: an AudioWorklet running libopenmpt
// (music_worklet.js); the position reported is that of the block the audio
// context is outputting now (its output timestamp, moved on with the clock
// since). Silent output (the deterministic mode): libopenmpt on this thread,
// mixed as far as the program asks.
//
// When the browser suspends or closes the audio context during the show, the
// position goes on at once on a silent copy of the replay on this thread,
// from where the sound stopped, stepped by the page's clock; every second the
// context is resumed (or a new one made), and once it runs the worklet is
// moved to where the silent copy is and the position is heard from it again.
// One console line says the sound is lost, one that it is back.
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
  let stamps = [];          // {frame, position, seconds} in context frames, oldest first
  let requests = 0;
  const waiting = new Map();
  let moduleBytes = null;   // the module, kept for a new context
  let playing = false;
  // Main-thread replay: the silent output, and the heard output's silent
  // copy while the context does not run.
  let lib = null;
  let module = 0;
  let left = 0;
  let right = 0;
  // Where the heard output was last heard: module seconds, and when.
  let heardSeconds = 0;
  let heardAt = 0;
  let lost = null;          // {since, mixed, newest}: the silent copy keeps time
  let retry = 0;            // the timer that tries to bring the context back
  let resyncing = 0;        // when the worklet was last moved to the silent copy's time
  let generation = 0;       // stamps of older generations were mixed before the last move
  let nodeLoaded = false;   // the current worklet holds the module
  let paused = null;        // {at}: the Pause key holds the context still
  let floor = null;         // {position, until}: not reported below what the silent copy last said
  let handover = -1;        // the silent copy's last position when the worklet took over again

  const blockFrames = 128;  // the worklet's render quantum
  const chunkFrames = 64;   // main-thread mixing granularity, as natively

  function note(text) { page.noteLine?.(text); }

  function onStamp(m) {
    if (m.generation !== generation) return;
    stamps.push({ frame: m.frame, position: m.order * 65536 + m.row, seconds: m.seconds });
    if (stamps.length > 4096) stamps.splice(0, stamps.length - 2048);
  }

  async function openWorklet() {
    nodeLoaded = false;
    context = new AudioContext({ sampleRate: rate, latencyHint: 'interactive' });
    await context.audioWorklet.addModule('music_worklet.js');
    node = new AudioWorkletNode(context, 'zorbalux-replay', { numberOfInputs: 0, outputChannelCount: [2] });
    node.connect(context.destination);
    node.port.onmessage = (e) => {
      const m = e.data;
      if (m.cmd === 'stamp') onStamp(m);
      else if (m.cmd === 'loaded') {
        waiting.get(m.id)?.(m.ok);
        waiting.delete(m.id);
      }
    };
    node.onprocessorerror = () => soundLost('the audio renderer failed');
    page.music = { get context() { return context; }, heard: (ahead) => api.heard(ahead), lost: () => lost !== null };
    const opened = context;
    context.onstatechange = () => {
      if (opened !== context) return;
      if (context.state === 'running') resync();
      else if (!paused || context.state === 'closed') soundLost(lostReason());
    };
    return context.sampleRate;
  }

  async function loadLib() {
    if (lib) return;
    const { default: factory } = await import('./libopenmpt.worklet.js');
    lib = await factory();
  }

  function releaseLocal() {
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

  // The module on this thread; false when it is not an XM module libopenmpt plays.
  function loadLocal(bytes) {
    releaseLocal();
    const data = lib._malloc(bytes.length);
    lib.HEAPU8.set(bytes, data);
    module = lib._openmpt_module_create_from_memory2(data, bytes.length, 0, 0, 0, 0, 0, 0, 0);
    lib._free(data);
    if (!module) return false;
    if (metadata('type') !== 'xm' || lib._openmpt_module_get_num_orders(module) <= 0) {
      releaseLocal();
      return false;
    }
    lib._openmpt_module_set_repeat_count(module, -1);
    left = lib._malloc(4 * chunkFrames);
    right = lib._malloc(4 * chunkFrames);
    return true;
  }

  function mixLocal(frames) {
    for (let done = 0; done < frames; done += chunkFrames)
      lib._openmpt_module_read_float_stereo(module, rate, Math.min(chunkFrames, frames - done), left, right);
    return lib._openmpt_module_get_current_order(module) * 65536 + lib._openmpt_module_get_current_row(module);
  }

  async function loadWorklet(bytes) {
    const id = ++requests;
    const result = new Promise((resolve) => waiting.set(id, resolve));
    const copy = bytes.slice();
    const target = node;
    target.port.postMessage({ cmd: 'load', id, bytes: copy.buffer }, [copy.buffer]);
    const ok = await result;
    if (target === node) nodeLoaded = ok;
    return ok;
  }

  // The stamp of the frame the context outputs ahead seconds from now (null
  // before the first).
  function stampNow(ahead = 0) {
    if (!context || stamps.length === 0) return null;
    const t = context.getOutputTimestamp();
    let seconds = (t.contextTime ?? context.currentTime) + Math.max(0, ahead);
    // Moved on with the clock since the timestamp, unless the context stands (paused).
    if (t.performanceTime && context.state === 'running') {
      seconds += Math.max(0, performance.now() - t.performanceTime) / 1000;
    }
    const frame = seconds * context.sampleRate;
    if (stamps[0].frame > frame) return null;
    // The newest stamp at or before the frame being output.
    let lo = 0;
    let hi = stamps.length;
    while (hi - lo > 1) {
      const mid = (lo + hi) >> 1;
      if (stamps[mid].frame <= frame) lo = mid; else hi = mid;
    }
    return { stamp: stamps[lo], frame };
  }

  function lostReason() {
    return context.state === 'closed' ? 'the browser closed the audio' : 'the browser suspended the audio';
  }

  // The sound stopped: the silent copy takes over from the module time last heard.
  function soundLost(reason) {
    if (!heardOutput || !playing || lost || !module) return;
    const at = heardSeconds + (heardAt ? (performance.now() - heardAt) / 1000 : 0);
    lib._openmpt_module_set_position_seconds(module, at);
    startSilent();
    note(`Sound device lost (${reason}); playing on the silent device while it is reopened.`);
    clearInterval(retry);
    retry = setInterval(reopen, 1000);
    reopen();
  }

  // The silent copy's clock starts now, from the module's position.
  function startSilent() {
    lost = { since: performance.now(), mixed: 0, newest: mixLocal(0) };
  }

  // The loss is over (the sound is back, or the show has stopped).
  function endLoss() {
    lost = null;
    resyncing = 0;
    clearInterval(retry);
    retry = 0;
  }

  // Brings the silent copy up to the page's clock ahead seconds from now;
  // returns its position.
  function silentPosition(ahead = 0) {
    const target = Math.floor(((performance.now() - lost.since) / 1000 + Math.max(0, ahead)) * rate);
    if (target > lost.mixed) {
      lost.newest = mixLocal(target - lost.mixed);
      lost.mixed = target;
    }
    return lost.newest;
  }

  async function reopen() {
    if (!lost || paused) return;
    if (resyncing && performance.now() - resyncing < 1500) return;
    resyncing = 0;   // a move that was never heard: try again
    try {
      if (!context || context.state === 'closed') {
        context = null;
        node = null;
        await openWorklet();
        if (!(await loadWorklet(moduleBytes))) return;
      }
      if (context.state !== 'running') await context.resume();
      if (context.state === 'running') resync();
    } catch (e) {
      console.warn('zorbalux: the audio context did not come back yet:', e);
    }
  }

  // The context runs again: the worklet jumps to where the silent copy will
  // be when its next block is heard, and takes over once that block is.
  function resync() {
    if (!lost || resyncing || !nodeLoaded || context.state !== 'running') return;
    silentPosition();
    const lead = (context.baseLatency ?? 0) + (context.outputLatency ?? 0);
    const seconds = lib._openmpt_module_get_position_seconds(module) + lead;
    stamps = [];
    ++generation;
    node.port.postMessage({ cmd: 'seek', seconds, generation });
    node.port.postMessage({ cmd: 'play' });
    resyncing = performance.now();
  }

  function back() {
    floor = { position: lost.newest, until: performance.now() + 1000 };
    handover = lost.newest;
    endLoss();
    note('Sound device reopened; the music plays on it again.');
  }

  const api = {
    async open(heard, wantedRate) {
      rate = wantedRate;
      heardOutput = heard;
      try {
        await loadLib();
        return heard ? await openWorklet() : rate;
      } catch (e) {
        console.warn('zorbalux: no audio output:', e);
        return 0;
      }
    },
    async load(bytes) {
      if (!loadLocal(bytes)) return 0;
      if (!heardOutput) return 1;
      moduleBytes = bytes.slice();
      return (await loadWorklet(bytes)) ? 1 : 0;
    },
    release() {
      if (heardOutput) node?.port.postMessage({ cmd: 'release' });
      releaseLocal();
      moduleBytes = null;
    },
    // The browser lets sound start only after a click or key press.
    async play() {
      stamps = [];
      floor = null;
      handover = -1;
      playing = true;
      heardSeconds = 0;
      heardAt = 0;
      await page.startGesture();
      await context.resume();
      node.port.postMessage({ cmd: 'play' });
    },
    stop() {
      playing = false;
      endLoss();
      node?.port.postMessage({ cmd: 'stop' });
    },
    // Paused: the context stands still with what it holds, its clock too, so
    // the heard position stays where it was and goes on from there (the
    // silent copy of a lost context likewise leaves the pause out).
    freeze(frozen) {
      if (frozen && !paused) {
        paused = { at: performance.now() };
        if (context && !lost) context.suspend();
      } else if (!frozen && paused) {
        if (lost) lost.since += performance.now() - paused.at;
        paused = null;
        if (context && !lost) context.resume();
        else if (lost) reopen();
      }
    },
    restart() { stamps = []; handover = -1; },
    jump(order) {
      handover = -1;
      if (heardOutput) node?.port.postMessage({ cmd: 'jump', order });
      if (module) lib._openmpt_module_set_position_order_row(module, order, 0);
      if (lost) startSilent();
    },
    // The position heard ahead seconds from now.
    heard(ahead = 0) {
      if (lost) {
        const silent = silentPosition(ahead);
        const now = resyncing ? stampNow(ahead) : null;
        if (!now) return silent;
        back();
      }
      const now = stampNow(ahead);
      // Just back, a poll for a moment before the moved worklet's first block
      // (a poll looking less far ahead than the one that found it) still has
      // the silent copy's word.
      if (!now) return handover;
      const { stamp, frame } = now;
      // The module time heard now: the frame was looked up for ahead seconds on.
      heardSeconds = stamp.seconds - (stamp.frame + blockFrames - frame) / context.sampleRate - Math.max(0, ahead);
      heardAt = performance.now();
      // Just back: a block heard a little later than foreseen holds the
      // position where the silent copy left it instead of stepping back.
      if (floor && (stamp.position >= floor.position || performance.now() > floor.until)) floor = null;
      return floor ? floor.position : stamp.position;
    },
    mix(frames) { return mixLocal(frames); },
  };
  return api;
}
