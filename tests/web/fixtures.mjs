// Sound files for the page's tests, made in code: deterministic signals in
// RIFF WAVE files of several widths and channel counts, a damaged file, a
// file no decoder knows, and one too large for the page (sparse on disk).
import fs from 'node:fs';
import path from 'node:path';

// A small deterministic generator (xorshift32), so that every run makes the
// same files.
function generator(seed) {
  let x = seed >>> 0 || 1;
  return () => {
    x ^= x << 13; x >>>= 0;
    x ^= x >>> 17;
    x ^= x << 5; x >>>= 0;
    return x / 4294967296 - 0.5;
  };
}

// Speech-like test signal: a few harmonics with a moving pitch and a
// syllable envelope, a little noise; peak near 0.7 of full scale.
export function voiceLike(rate, seconds, seed = 1) {
  const noise = generator(seed);
  const n = Math.round(rate * seconds);
  const out = new Float64Array(n);
  let phase = 0;
  for (let i = 0; i < n; ++i) {
    const t = i / rate;
    const pitch = 140 + 40 * Math.sin(2 * Math.PI * 0.7 * t);
    phase += (2 * Math.PI * pitch) / rate;
    const envelope = 0.5 + 0.5 * Math.sin(2 * Math.PI * 3 * t) ** 2;
    let v = 0;
    for (let h = 1; h <= 12; ++h) v += Math.sin(h * phase) / (h * 1.3);
    out[i] = 0.33 * envelope * v + 0.02 * noise();
  }
  return out;
}

// A drum-like signal: decaying noise bursts and a low thump four times a
// second, near full scale.
export function drumLike(rate, seconds, seed = 7) {
  const noise = generator(seed);
  const n = Math.round(rate * seconds);
  const out = new Float64Array(n);
  for (let i = 0; i < n; ++i) {
    const t = (i / rate) % 0.25;
    const thump = Math.sin(2 * Math.PI * (60 + 80 * Math.exp(-t * 30)) * t) * Math.exp(-t * 12);
    const hiss = noise() * Math.exp(-t * 40);
    out[i] = Math.max(-1, Math.min(1, 0.75 * thump + 0.9 * hiss));
  }
  return out;
}

// channels: arrays of samples (-1..1); bits 8/16/24/32 integer, or float: true.
export function waveBytes(channels, rate, { bits = 16, float = false } = {}) {
  const frames = channels[0].length;
  const bytesPer = bits / 8;
  const dataBytes = frames * channels.length * bytesPer;
  const buffer = Buffer.alloc(44 + dataBytes);
  buffer.write('RIFF', 0, 'ascii');
  buffer.writeUInt32LE(36 + dataBytes, 4);
  buffer.write('WAVE', 8, 'ascii');
  buffer.write('fmt ', 12, 'ascii');
  buffer.writeUInt32LE(16, 16);
  buffer.writeUInt16LE(float ? 3 : 1, 20);
  buffer.writeUInt16LE(channels.length, 22);
  buffer.writeUInt32LE(rate, 24);
  buffer.writeUInt32LE(rate * channels.length * bytesPer, 28);
  buffer.writeUInt16LE(channels.length * bytesPer, 32);
  buffer.writeUInt16LE(bits, 34);
  buffer.write('data', 36, 'ascii');
  buffer.writeUInt32LE(dataBytes, 40);
  let o = 44;
  for (let i = 0; i < frames; ++i) {
    for (const ch of channels) {
      const v = Math.max(-1, Math.min(1, ch[i]));
      if (float) buffer.writeFloatLE(v, o);
      else if (bits === 8) buffer.writeUInt8(Math.round(v * 127) + 128, o);
      else if (bits === 16) buffer.writeInt16LE(Math.round(v * 32767), o);
      else if (bits === 24) buffer.writeIntLE(Math.round(v * 8388607), o, 3);
      else buffer.writeInt32LE(Math.round(v * 2147483647), o);
      o += bytesPer;
    }
  }
  return buffer;
}

// Writes the fixtures into dir and returns their paths by role.
export function makeFixtures(dir) {
  fs.mkdirSync(dir, { recursive: true });
  const file = (name, bytes) => {
    const p = path.join(dir, name);
    fs.writeFileSync(p, bytes);
    return p;
  };
  const voice = voiceLike(44100, 3);
  const drums = drumLike(22050, 2);
  const left = voiceLike(48000, 2, 3);
  const right = drumLike(48000, 2, 5).map((v) => 0.5 * v);
  const fixtures = {
    voice: file('voice.wav', waveBytes([voice], 44100)),
    drums: file('drums.wav', waveBytes([drums], 22050)),
    stereo24: file('stereo24.wav', waveBytes([left, right], 48000, { bits: 24 })),
    float32: file('float32.wav', waveBytes([voiceLike(32000, 1, 9)], 32000, { float: true, bits: 32 })),
    // A RIFF WAVE whose format chunk is cut off, and bytes no decoder knows.
    broken: file('broken.wav', Buffer.concat([waveBytes([voice.slice(0, 100)], 44100).subarray(0, 30)])),
    garbage: file('garbage.mp3', Buffer.from(Array.from({ length: 4000 }, (_, i) => (i * 73 + 11) & 0xff))),
    long: file('long.wav', waveBytes([voiceLike(44100, 40, 11)], 44100)),
    // 1000 samples that claim 1 Hz: 15625 Hz is far beyond 64 times that.
    oneHertz: file('one-hertz.wav', waveBytes([Array.from({ length: 1000 }, (_, i) => 0.5 * Math.sin(i))], 1)),
  };
  // Float samples that are not a number (at 0.25 s) and infinite (at 0.5 s)
  // in a second of voice.
  const spikes = waveBytes([voiceLike(32000, 1, 13)], 32000, { float: true, bits: 32 });
  spikes.writeFloatLE(NaN, 44 + 4 * 8000);
  spikes.writeFloatLE(Infinity, 44 + 4 * 16000);
  fixtures.spikes = file('spikes.wav', spikes);
  // 300 MB of WAVE, sparse: refused by size before anything is read.
  const huge = path.join(dir, 'huge.wav');
  const header = waveBytes([[0]], 44100);
  header.writeUInt32LE(300 * 1024 * 1024, 40);
  fs.writeFileSync(huge, header);
  fs.truncateSync(huge, 300 * 1024 * 1024 + 44);
  fixtures.huge = huge;
  return fixtures;
}
