// The replay in the audio rendering thread: libopenmpt (from the chiptune3
// package) mixes the module block by block. Every block is stamped with the
// context frame it starts at and the order and row the replay is at when it
// ends (and the module time there), so that the page can tell which position
// is being heard. A seek moves the replay to a module time and starts a new
// generation of stamps, so that the page can tell the blocks after it.
import libopenmptPromise from './libopenmpt.worklet.js';

let openmpt = null;
const ready = libopenmptPromise().then((lib) => { openmpt = lib; });

class ZorbaluxReplay extends AudioWorkletProcessor {
  constructor() {
    super();
    this.module = 0;
    this.left = 0;
    this.right = 0;
    this.playing = false;
    this.generation = 0;
    this.port.onmessage = (e) => this.message(e.data);
  }

  async message(m) {
    await ready;
    switch (m.cmd) {
      case 'load': {
        this.release();
        const bytes = new Uint8Array(m.bytes);
        const data = openmpt._malloc(bytes.length);
        openmpt.HEAPU8.set(bytes, data);
        this.module = openmpt._openmpt_module_create_from_memory2(data, bytes.length, 0, 0, 0, 0, 0, 0, 0);
        openmpt._free(data);
        let ok = false;
        if (this.module) {
          ok = moduleType(this.module) === 'xm' && openmpt._openmpt_module_get_num_orders(this.module) > 0;
          if (ok) {
            openmpt._openmpt_module_set_repeat_count(this.module, -1);
            this.left = openmpt._malloc(4 * 128);
            this.right = openmpt._malloc(4 * 128);
          } else {
            this.release();
          }
        }
        this.port.postMessage({ cmd: 'loaded', id: m.id, ok });
        break;
      }
      case 'release': this.release(); break;
      case 'play': this.playing = true; break;
      case 'stop': this.playing = false; break;
      case 'seek':
        if (this.module) openmpt._openmpt_module_set_position_seconds(this.module, m.seconds);
        this.generation = m.generation;
        break;
      case 'jump':
        if (this.module) openmpt._openmpt_module_set_position_order_row(this.module, m.order, 0);
        break;
      default: break;
    }
  }

  release() {
    if (this.module) openmpt._openmpt_module_destroy(this.module);
    if (this.left) openmpt._free(this.left);
    if (this.right) openmpt._free(this.right);
    this.module = this.left = this.right = 0;
    this.playing = false;
  }

  process(inputs, outputs) {
    if (!this.playing || !this.module) return true;
    const out = outputs[0];
    const frames = out[0].length;
    const got = openmpt._openmpt_module_read_float_stereo(this.module, sampleRate, frames, this.left, this.right);
    out[0].set(openmpt.HEAPF32.subarray(this.left >> 2, (this.left >> 2) + got));
    if (out[1]) out[1].set(openmpt.HEAPF32.subarray(this.right >> 2, (this.right >> 2) + got));
    this.port.postMessage({
      cmd: 'stamp',
      frame: currentFrame,
      order: openmpt._openmpt_module_get_current_order(this.module),
      row: openmpt._openmpt_module_get_current_row(this.module),
      seconds: openmpt._openmpt_module_get_position_seconds(this.module),
      generation: this.generation,
    });
    return true;
  }
}

function moduleType(module) {
  const key = openmpt._malloc(8);
  const text = 'type';
  for (let i = 0; i < text.length; ++i) openmpt.HEAPU8[key + i] = text.charCodeAt(i);
  openmpt.HEAPU8[key + text.length] = 0;
  const value = openmpt._openmpt_module_get_metadata(module, key);
  openmpt._free(key);
  if (!value) return '';
  let s = '';
  for (let p = value; openmpt.HEAPU8[p]; ++p) s += String.fromCharCode(openmpt.HEAPU8[p]);
  openmpt._openmpt_free_string(value);
  return s;
}

registerProcessor('zorbalux-replay', ZorbaluxReplay);
