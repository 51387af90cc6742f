// One conversion worker: reads a file (WAVE and AIFF through the module's own reader,
// anything else as channels the page decoded), encodes it in best or seed
// mode, decodes the result under the chosen decoder model, measures it and
// prepares what the page draws. The page ends a conversion early by ending
// the worker.
'use strict';

importScripts('../wasm/voxkiln_web.js');

const STEP_SAMPLES = 32768;
const DRAW_COLUMNS = 960;
const SPECTRUM_ROWS = 160;

let modulePromise = null;
function loadModule() {
  if (!modulePromise) {
    modulePromise = self.VoxkilnModule({
      locateFile: (name) => '../wasm/' + name,
    });
  }
  return modulePromise;
}

// Progress of a conversion: stages with their share of the bar.
const STAGES = { read: [0, 0.05], resample: [0.05, 0.15], encode: [0.15, 0.9], measure: [0.9, 1] };
function progress(id, stage, fraction) {
  const [from, to] = STAGES[stage];
  self.postMessage({ type: 'progress', id, stage, value: from + (to - from) * fraction });
}

class Heap {
  constructor(m) { this.m = m; this.blocks = []; }
  alloc(bytes) {
    const p = this.m._malloc(Math.max(1, bytes));
    if (!p) throw new Error('out of memory: the file is too large for the page');
    this.blocks.push(p);
    return p;
  }
  floats(array) {
    const p = this.alloc(array.length * 4);
    this.m.HEAPF32.set(array, p >> 2);
    return p;
  }
  bytes(array) {
    const p = this.alloc(array.length);
    this.m.HEAPU8.set(array, p);
    return p;
  }
  str(text) {
    const n = this.m.lengthBytesUTF8(text) + 1;
    const p = this.alloc(n);
    this.m.stringToUTF8(text, p, n);
    return p;
  }
  freeAll() { for (const p of this.blocks) this.m._free(p); this.blocks = []; }
}

function failure(m, what) {
  const reason = m.UTF8ToString(m._vkw_error());
  return new Error(what ? `${what}: ${reason}` : reason);
}

// The file's bytes in one read (a browser reads a File far faster whole than
// in the pieces a file system would ask for), handed to the module's memory
// file system without a copy, read there and dropped.
let fileCount = 0;
async function readFile(m, file) {
  const data = new Uint8Array(await file.arrayBuffer());
  const dir = `/in${++fileCount}`;
  m.FS.mkdir(dir);
  const path = `${dir}/${file.name}`;
  m.FS.writeFile(path, data, { canOwn: true });
  try {
    const heap = new Heap(m);
    try {
      const sound = m._vkw_sound_read_file(heap.str(path));
      if (!sound) throw failure(m);
      return sound;
    } finally {
      heap.freeAll();
    }
  } finally {
    m.FS.unlink(path);
    m.FS.rmdir(dir);
  }
}

function soundFromChannels(m, heap, channels, rate) {
  const frames = channels[0].length;
  const interleaved = new Float32Array(frames * channels.length);
  for (let c = 0; c < channels.length; ++c) {
    const ch = channels[c];
    for (let i = 0; i < frames; ++i) interleaved[i * channels.length + c] = ch[i];
  }
  const sound = m._vkw_sound_from_channels(heap.floats(interleaved), frames, channels.length, rate);
  if (!sound) throw failure(m);
  return sound;
}

// `signal`: { ptr, length } in the module's memory.
function envelope(m, heap, signal, length) {
  const out = heap.alloc(DRAW_COLUMNS * 8);
  const n = m._vkw_envelope(signal.ptr, signal.length, length, DRAW_COLUMNS, out);
  if (n < 0) throw failure(m);
  return m.HEAPF32.slice(out >> 2, (out >> 2) + 2 * DRAW_COLUMNS);
}

function spectrogram(m, heap, signal, rate) {
  const out = heap.alloc(DRAW_COLUMNS * SPECTRUM_ROWS * 4);
  const n = m._vkw_spectrogram(signal.ptr, signal.length, rate, DRAW_COLUMNS, SPECTRUM_ROWS, out);
  if (n < 0) throw failure(m);
  return { columns: DRAW_COLUMNS, rows: SPECTRUM_ROWS, topHz: rate / 2,
           dbfs: m.HEAPF32.slice(out >> 2, (out >> 2) + n) };
}

function limitHits(m, heap, adpcmPtr, size, model, length) {
  const out = heap.alloc(DRAW_COLUMNS);
  const n = m._vkw_limit_hits(adpcmPtr, size, heap.str(model), length, DRAW_COLUMNS, out);
  if (n < 0) throw failure(m);
  return m.HEAPU8.slice(out, out + n);
}

// Samples as best mode and the player take them: not a number counts as
// silence (as it rounds to 0 in seed mode), infinities and huge values are
// held to +-2^20 full scale, as best mode's own pipeline holds them. One such
// sample would otherwise spoil the converter's filter and the DC filter's
// state, and so everything after it. The array itself when it is clean.
const SAMPLE_BOUND = 1048576;
function cleanSamples(samples) {
  let i = samples.findIndex((v) => !(Math.abs(v) <= SAMPLE_BOUND));
  if (i < 0) return samples;
  const out = samples.slice();
  for (; i < out.length; ++i) {
    const v = out[i];
    if (Number.isNaN(v)) out[i] = 0;
    else if (v > SAMPLE_BOUND) out[i] = SAMPLE_BOUND;
    else if (v < -SAMPLE_BOUND) out[i] = -SAMPLE_BOUND;
  }
  return out;
}

const MODEL_NAMES = ['chip', 'clamp10', 'leaky'];
const FIGURE_NAMES = ['snr', 'snrKept', 'snrSegmental', 'gain', 'delay', 'peak', 'atMin', 'atMax',
                      'dcWhole', 'dcWorst', 'limit', 'lowerLimit'];

async function convert(msg) {
  const { id, settings } = msg;
  const m = await loadModule();
  const heap = new Heap(m);
  let sound = 0;
  let job = 0;
  try {
    progress(id, 'read', 0);
    sound = msg.kind === 'file' ? await readFile(m, msg.file) : soundFromChannels(m, heap, msg.channels, msg.rate);
    const rate = m._vkw_sound_rate(sound);
    const info = {
      rate,
      channels: m._vkw_sound_channels(sound),
      encoding: m.UTF8ToString(m._vkw_sound_encoding(sound)),
      frames: m._vkw_sound_frames(sound),
    };
    const frames = info.frames;
    const samplesPtr = m._vkw_sound_samples(sound);
    const original = cleanSamples(m.HEAPF32.slice(samplesPtr >> 2, (samplesPtr >> 2) + frames));
    progress(id, 'read', 1);

    // The source at the destination rate, as the report converts it: the
    // figures' reference.
    if (settings.mode === 'best' && (rate < 1 || rate > 192000)) {
      throw new Error(`best mode's resampler takes rates up to 192000 Hz, not ${rate} Hz`);
    }
    progress(id, 'resample', 0);
    const referencePtr = heap.alloc(4 * (Math.ceil(frames * settings.rate / rate) + 16));
    const referenceLength = m._vkw_resample(samplesPtr, frames, rate, settings.rate, referencePtr);
    if (referenceLength < 0) throw failure(m);
    const reference = { ptr: referencePtr, length: referenceLength };
    progress(id, 'resample', 1);

    const normalize = settings.normalize ? 1 : 0;
    if (settings.mode === 'seed') {
      job = m._vkw_seed_new(sound, settings.rate, settings.volume, settings.gain, normalize);
    } else {
      // The job takes the sound's samples over.
      job = m._vkw_best_new(sound, settings.rate, settings.volume, settings.gain, normalize, settings.effort,
                            heap.str(settings.model), settings.shape, settings.headroom);
    }
    if (!job) throw failure(m);
    m._vkw_sound_free(sound);
    sound = 0;
    let lastPost = 0;
    for (;;) {
      const state = m._vkw_job_step(job, STEP_SAMPLES);
      if (state < 0) throw failure(m);
      const now = Date.now();
      if (state === 1 || now - lastPost > 50) {
        progress(id, 'encode', m._vkw_job_done(job) / Math.max(1, m._vkw_job_total(job)));
        lastPost = now;
      }
      if (state === 1) break;
    }
    const size = m._vkw_job_size(job);
    const bytesPtr = m._vkw_job_bytes(job);
    const adpcm = m.HEAPU8.slice(bytesPtr, bytesPtr + size);
    m._vkw_job_free(job);
    job = 0;

    const adpcmPtr = heap.bytes(adpcm);
    // The chip's output twice: as 16-bit samples on the engine decoder's
    // scale (the .wav preview, as voxkiln decode writes it), and on the
    // source's scale for listening and the pictures.
    const modelPtr = heap.str(settings.model);
    const decodedPtr = heap.alloc(4 * size + 2);
    const decodedCount = m._vkw_decode(adpcmPtr, size, modelPtr, decodedPtr);
    if (decodedCount < 0) throw failure(m);
    const preview = m.HEAP16.slice(decodedPtr >> 1, (decodedPtr >> 1) + decodedCount);
    const levelsPtr = heap.alloc(8 * size + 4);
    if (m._vkw_decode_levels(adpcmPtr, size, modelPtr, levelsPtr) < 0) throw failure(m);
    const chip = m.HEAPF32.slice(levelsPtr >> 2, (levelsPtr >> 2) + decodedCount);
    progress(id, 'measure', 0.1);

    const per = m._vkw_figures_per_model();
    const figuresPtr = heap.alloc(8 * per * MODEL_NAMES.length);
    if (m._vkw_measure(reference.ptr, reference.length, adpcmPtr, size, settings.rate, figuresPtr) < 0) {
      throw failure(m);
    }
    const raw = m.HEAPF64.slice(figuresPtr >> 3, (figuresPtr >> 3) + per * MODEL_NAMES.length);
    const figures = {};
    MODEL_NAMES.forEach((name, k) => {
      const f = {};
      FIGURE_NAMES.forEach((field, j) => { f[field] = raw[k * per + j]; });
      figures[name] = f;
    });
    progress(id, 'measure', 0.5);

    // Pictures: both signals on the destination's time and frequency axes.
    const length = Math.max(reference.length, chip.length);
    const picture = {
      length,
      rate: settings.rate,
      original: envelope(m, heap, reference, length),
      chip: envelope(m, heap, { ptr: levelsPtr, length: decodedCount }, length),
      originalSpectrum: spectrogram(m, heap, reference, settings.rate),
      chipSpectrum: spectrogram(m, heap, { ptr: levelsPtr, length: decodedCount }, settings.rate),
      hits: limitHits(m, heap, adpcmPtr, size, settings.model, length),
    };
    progress(id, 'measure', 1);
    const result = { type: 'done', id, info, adpcm, original, chip, preview, figures, picture };
    self.postMessage(result, [adpcm.buffer, original.buffer, chip.buffer, preview.buffer, picture.original.buffer,
                              picture.chip.buffer, picture.originalSpectrum.dbfs.buffer,
                              picture.chipSpectrum.dbfs.buffer, picture.hits.buffer]);
  } finally {
    if (job) m._vkw_job_free(job);
    if (sound) m._vkw_sound_free(sound);
    heap.freeAll();
  }
}

self.onmessage = async (event) => {
  const msg = event.data;
  if (msg.type !== 'convert') return;
  try {
    await convert(msg);
  } catch (error) {
    self.postMessage({ type: 'error', id: msg.id, message: error && error.message ? error.message : String(error) });
  }
};
