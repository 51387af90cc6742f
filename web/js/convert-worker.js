// One conversion worker; the page gives it a file's jobs one at a time. A
// conversion reads a file (WAVE and AIFF through the module's own reader,
// anything else as channels the page decoded) and hands back the bytes of
// best or seed mode. The measurement's jobs, which the page gives to
// workers side by side: the reference (the same file read again, its
// cleaned samples for the player and at the destination rate, also without
// sub-audio), which can run beside the conversion; then with the bytes the
// figures of each decoder model, and the view (the chip's output under the
// chosen model, and the pictures). The page ends a job early by ending the
// worker.
'use strict';

importScripts('../wasm/voxkiln_web.js');

const STEP_SAMPLES = 32768;
const DRAW_COLUMNS = 960;
const SPECTRUM_ROWS = 160;

// The module compiled once by the page for all its workers (a 'wasm'
// message, before any job): each worker only instantiates it. Without one
// (null: the page could not compile it) the worker loads the module itself.
let compiled;
const compiledPromise = new Promise((resolve) => { compiled = resolve; });
let modulePromise = null;
function loadModule() {
  if (!modulePromise) {
    modulePromise = compiledPromise.then((wasm) => self.VoxkilnModule({
      locateFile: (name) => '../wasm/' + name,
      ...(wasm && {
        instantiateWasm(imports, receive) {
          WebAssembly.instantiate(wasm, imports).then((instance) => receive(instance, wasm));
          return {};
        },
      }),
    }));
  }
  return modulePromise;
}

// Progress of a conversion: stages with their share of the bar (the page
// moves it on to the end through the measurement's jobs).
const STAGES = { read: [0, 0.05], encode: [0.05, 0.9] };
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

// The file as the module reads it: the sound and its facts.
async function readSource(m, heap, msg) {
  const sound = msg.kind === 'file' ? await readFile(m, msg.file) : soundFromChannels(m, heap, msg.channels, msg.rate);
  try {
    const info = {
      rate: m._vkw_sound_rate(sound),
      channels: m._vkw_sound_channels(sound),
      encoding: m.UTF8ToString(m._vkw_sound_encoding(sound)),
      frames: m._vkw_sound_frames(sound),
    };
    return { sound, info };
  } catch (error) {
    m._vkw_sound_free(sound);
    throw error;
  }
}

// The source's samples cleaned, copied for the player, and at the
// destination rate as the report converts them: the figures' reference,
// { ptr, length } in the module's memory. The samples are cleaned by the
// module as best mode's pipeline cleans its input: one sample that is not a
// number, infinite or huge would otherwise spoil the converter's filter and
// so everything after it.
function originalAndReference(m, heap, source, rate) {
  const { sound, info } = source;
  const cleanedPtr = m._vkw_sound_cleaned(sound);
  if (!cleanedPtr) throw failure(m);
  const original = m.HEAPF32.slice(cleanedPtr >> 2, (cleanedPtr >> 2) + info.frames);
  const ptr = heap.alloc(4 * (Math.ceil(info.frames * rate / info.rate) + 16));
  const length = m._vkw_resample(cleanedPtr, info.frames, info.rate, rate, ptr);
  if (length < 0) throw failure(m);
  return { original, reference: { ptr, length } };
}

// The encoding job for the settings, from the sound itself: best mode's
// takes the sound's samples over. The settings go to the module as one
// record of voxkiln encode's option names (web_api.cpp's job_settings).
function startJob(m, heap, settings, source) {
  const flag = (on) => (on ? 1 : 0);
  const fields = {
    mode: settings.mode, rate: settings.rate, volume: settings.volume, gain: settings.gain,
    normalize: flag(settings.normalize), effort: settings.effort, model: settings.model, shape: settings.shape,
    headroom: settings.headroom, 'use-clamp': flag(settings.useClamp), bandwidth: settings.bandwidth,
    'dc-filter': flag(settings.dcFilter),
  };
  const record = Object.entries(fields).map(([name, value]) => `${name}=${value}`).join('\n');
  const job = m._vkw_job_new(source.sound, heap.str(record));
  if (!job) throw failure(m);
  return job;
}

// Steps the job to its end, posting its progress now and then.
function runJob(m, job, id) {
  let lastPost = 0;
  for (;;) {
    const state = m._vkw_job_step(job, STEP_SAMPLES);
    if (state < 0) throw failure(m);
    const now = Date.now();
    if (state === 1 || now - lastPost > 50) {
      progress(id, 'encode', m._vkw_job_done(job) / Math.max(1, m._vkw_job_total(job)));
      lastPost = now;
    }
    if (state === 1) return;
  }
}

function jobBytes(m, job) {
  const size = m._vkw_job_size(job);
  const bytesPtr = m._vkw_job_bytes(job);
  return m.HEAPU8.slice(bytesPtr, bytesPtr + size);
}

// The chip's output twice: as 16-bit samples on the engine decoder's scale
// (the .wav preview, as voxkiln decode writes it), and on the source's scale
// for listening and the pictures.
function decodeChip(m, heap, adpcmPtr, size, model) {
  const modelPtr = heap.str(model);
  const decodedPtr = heap.alloc(4 * size + 2);
  const decodedCount = m._vkw_decode(adpcmPtr, size, modelPtr, decodedPtr);
  if (decodedCount < 0) throw failure(m);
  const preview = m.HEAP16.slice(decodedPtr >> 1, (decodedPtr >> 1) + decodedCount);
  const levelsPtr = heap.alloc(8 * size + 4);
  if (m._vkw_decode_levels(adpcmPtr, size, modelPtr, levelsPtr) < 0) throw failure(m);
  const chip = m.HEAPF32.slice(levelsPtr >> 2, (levelsPtr >> 2) + decodedCount);
  return { preview, chip, chipSignal: { ptr: levelsPtr, length: decodedCount } };
}

// The report's figures of one decoder model (its place in the module's
// list) by the names the module gives them: { snr, snrKept, ... }.
function modelFigures(m, heap, measured, adpcmPtr, size, rate, model) {
  const names = m.UTF8ToString(m._vkw_figure_names()).split(',');
  const out = heap.alloc(8 * names.length);
  if (m._vkw_measure_model(measured.ptr, measured.length, adpcmPtr, size, rate, model, out) < 0) throw failure(m);
  const raw = m.HEAPF64.slice(out >> 3, (out >> 3) + names.length);
  return Object.fromEntries(names.map((name, j) => [name, raw[j]]));
}

// Where the clamp-free decoder plays the bytes differently from the model
// voxkiln report compares it with for a file judged by `model`:
// { against, count, first } (first a sample index, -1 for none).
function unclampedDifference(m, heap, adpcmPtr, size, model) {
  const out = heap.alloc(16);
  const against = m._vkw_unclamped_difference(adpcmPtr, size, heap.str(model), out);
  if (against < 0) throw failure(m);
  const [count, first] = m.HEAPF64.slice(out >> 3, (out >> 3) + 2);
  return { against: m.UTF8ToString(m._vkw_model_names()).split(',')[against], count, first };
}

// The report's "players" line: which players clip or drift on the bytes
// heard under `model`, and which --model would play right on them.
function playersLine(m, heap, adpcmPtr, size, model, rate) {
  const line = m._vkw_players_line(adpcmPtr, size, heap.str(model), rate);
  if (!line) throw failure(m);
  return m.UTF8ToString(line);
}

// Both signals on the destination's time and frequency axes (each
// { ptr, length } in the module's memory); an ADPCM file opened without a
// source has no reference (length 0) and no original to draw.
function pictures(m, heap, reference, chip, adpcmPtr, size, settings) {
  const length = Math.max(reference.length, chip.length);
  const none = reference.length === 0;
  return {
    length,
    rate: settings.rate,
    original: none ? new Float32Array(2 * DRAW_COLUMNS).fill(NaN) : envelope(m, heap, reference, length),
    chip: envelope(m, heap, chip, length),
    originalSpectrum: none ? null : spectrogram(m, heap, reference, settings.rate),
    chipSpectrum: spectrogram(m, heap, chip, settings.rate),
    hits: limitHits(m, heap, adpcmPtr, size, settings.model, length),
  };
}

// Reads and encodes: the bytes go to the page as soon as they are made (the
// file can be downloaded while its figures are still to come).
async function convert(msg) {
  const { id, settings } = msg;
  const m = await loadModule();
  const heap = new Heap(m);
  let source = null;
  let job = 0;
  try {
    progress(id, 'read', 0);
    source = await readSource(m, heap, msg);
    const { info } = source;
    progress(id, 'read', 1);

    job = startJob(m, heap, settings, source);
    // Best mode's job has taken the samples over.
    if (settings.mode === 'best') {
      m._vkw_sound_free(source.sound);
      source = null;
    }
    runJob(m, job, id);
    const adpcm = jobBytes(m, job);
    self.postMessage({ type: 'bytes', id, info, adpcm }, [adpcm.buffer]);
  } finally {
    if (job) m._vkw_job_free(job);
    if (source) m._vkw_sound_free(source.sound);
    heap.freeAll();
  }
}

// The source read again on its own: its cleaned samples (`original`, for
// the player) and the figures' reference made from them, `reference` at the
// destination rate and `measured`, the same without its sub-audio, which
// every model's figures are measured against; with the models' names, in
// the module's order. The page runs this beside the conversion.
// An ADPCM file opened without a source (kind 'none') has an empty
// reference: its figures are those that need none.
async function makeReference(msg) {
  const { id, settings } = msg;
  const m = await loadModule();
  if (msg.kind === 'none') {
    const none = () => new Float32Array(0);
    const models = m.UTF8ToString(m._vkw_model_names()).split(',');
    self.postMessage({ type: 'reference', id, original: none(), reference: none(), measured: none(), models });
    return;
  }
  const heap = new Heap(m);
  let source = null;
  try {
    source = await readSource(m, heap, msg);
    const { original, reference: ref } = originalAndReference(m, heap, source, settings.rate);
    m._vkw_sound_free(source.sound);
    source = null;
    const measuredPtr = heap.alloc(4 * ref.length);
    if (m._vkw_without_sub_audio(ref.ptr, ref.length, settings.rate, measuredPtr) < 0) throw failure(m);
    const resampled = m.HEAPF32.slice(ref.ptr >> 2, (ref.ptr >> 2) + ref.length);
    const measured = m.HEAPF32.slice(measuredPtr >> 2, (measuredPtr >> 2) + ref.length);
    const models = m.UTF8ToString(m._vkw_model_names()).split(',');
    self.postMessage({ type: 'reference', id, original, reference: resampled, measured, models },
                     [original.buffer, resampled.buffer, measured.buffer]);
  } finally {
    if (source) m._vkw_sound_free(source.sound);
    heap.freeAll();
  }
}

// One decoder model's figures: `model` its place in the module's list.
async function measureModel(msg) {
  const { id, settings, adpcm, measured, model } = msg;
  const m = await loadModule();
  const heap = new Heap(m);
  try {
    const signal = { ptr: heap.floats(measured), length: measured.length };
    const figures = modelFigures(m, heap, signal, heap.bytes(adpcm), adpcm.length, settings.rate, model);
    self.postMessage({ type: 'figures', id, model, figures });
  } finally {
    heap.freeAll();
  }
}

// The chip's output under the chosen model (to play, to download as .wav),
// where the clamp-free decoder differs from it, and the pictures of it and
// of the reference.
async function view(msg) {
  const { id, settings, adpcm, reference: ref } = msg;
  const m = await loadModule();
  const heap = new Heap(m);
  try {
    const signal = { ptr: heap.floats(ref), length: ref.length };
    const adpcmPtr = heap.bytes(adpcm);
    const { preview, chip, chipSignal } = decodeChip(m, heap, adpcmPtr, adpcm.length, settings.model);
    const unclamped = unclampedDifference(m, heap, adpcmPtr, adpcm.length, settings.model);
    const players = playersLine(m, heap, adpcmPtr, adpcm.length, settings.model, settings.rate);
    const picture = pictures(m, heap, signal, chipSignal, adpcmPtr, adpcm.length, settings);
    const spectra = [picture.originalSpectrum, picture.chipSpectrum].filter((s) => s).map((s) => s.dbfs.buffer);
    self.postMessage({ type: 'view', id, chip, preview, unclamped, players, picture },
                     [chip.buffer, preview.buffer, picture.original.buffer, picture.chip.buffer, ...spectra,
                      picture.hits.buffer]);
  } finally {
    heap.freeAll();
  }
}

const JOBS = { convert, reference: makeReference, figures: measureModel, view };

self.onmessage = async (event) => {
  const msg = event.data;
  if (msg.type === 'wasm') {
    compiled(msg.module);
    return;
  }
  const job = JOBS[msg.type];
  if (!job) {
    // Every job is answered, so that the pool never waits for one.
    self.postMessage({ type: 'error', id: msg.id, message: `no such job: ${msg.type}` });
    return;
  }
  try {
    await job(msg);
  } catch (error) {
    self.postMessage({ type: 'error', id: msg.id, message: error && error.message ? error.message : String(error) });
  }
};
