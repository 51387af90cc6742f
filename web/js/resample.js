// High-quality rate conversion for best mode and the figures, in a worker:
// libsamplerate's best sinc converter (the npm package
// @alexanderolsen/libsamplerate-js, vendored into vendor/ at build time).
//
// The input goes through in pieces of a fixed size, so the result is the same
// on every run and the caller can show progress; zeros pushed after the end
// flush the converter's filter, and the output is cut to
// round(input length x out rate / in rate) samples. Output sample n lies at
// time n / outRate of the input's time axis (libsamplerate's sinc
// converters have no delay).
'use strict';

const RESAMPLE_PIECE = 65536;
const RESAMPLE_FLUSH_PIECE = 2048;

async function resampleBest(samples, inRate, outRate, onProgress) {
  if (inRate === outRate) return samples.slice();
  const expected = Math.round(samples.length * outRate / inRate);
  const src = await self.LibSampleRate.create(1, inRate, outRate, {
    converterType: self.LibSampleRate.ConverterType.SRC_SINC_BEST_QUALITY,
  });
  try {
    const out = new Float32Array(expected);
    let filled = 0;
    const take = (piece) => {
      const y = src.full(piece);
      const n = Math.min(y.length, expected - filled);
      if (n > 0) out.set(y.subarray(0, n), filled);
      filled += Math.max(0, n);
    };
    for (let start = 0; start < samples.length; start += RESAMPLE_PIECE) {
      take(samples.subarray(start, Math.min(samples.length, start + RESAMPLE_PIECE)));
      if (onProgress) onProgress(Math.min(1, (start + RESAMPLE_PIECE) / samples.length));
    }
    // The filter's tail: silence until the last output sample is out (the
    // best converter's filter spans a few thousand input samples).
    const silence = new Float32Array(RESAMPLE_FLUSH_PIECE);
    for (let i = 0; i < 256 && filled < expected; ++i) take(silence);
    return out;
  } finally {
    src.destroy();
  }
}
