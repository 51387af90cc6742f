// What the page takes in: WAVE and AIFF files go to the module's own reader
// at their own rate; the chip's own files (ADPCM, PDX banks, bank lists)
// are opened as they are; anything else is decoded here by the browser (at
// 48 kHz) and handed over as channels. Files too large for a browser tab are refused
// before anything is read.

export const MAX_WAVE_BYTES = 256 * 1024 * 1024;
export const MAX_OTHER_BYTES = 64 * 1024 * 1024;
export const DECODE_RATE = 48000;
const MAX_DECODED_FRAMES = 2 ** 26;

const MB = (bytes) => `${Math.round(bytes / (1024 * 1024))} MB`;

// The first bytes say whether a file is a RIFF WAVE or an AIFF (or AIFF-C),
// whatever its name: 'WAVE', 'AIFF' or null.
export async function ownFormat(file) {
  if (file.size < 12) return null;
  const head = new Uint8Array(await file.slice(0, 12).arrayBuffer());
  const text = String.fromCharCode(...head);
  if (text.startsWith('RIFF') && text.slice(8, 12) === 'WAVE') return 'WAVE';
  if (text.startsWith('FORM') && ['AIFF', 'AIFC'].includes(text.slice(8, 12))) return 'AIFF';
  return null;
}

// What the page opens as the chip's own files rather than converting, by
// the name's extension: 'adpcm' (.pcm, .adp, .adpcm: listened to and
// measured), 'bank' (.pdx) or 'list' (.pdl); null for any other name.
// Asked only of files whose first bytes are no WAVE or AIFF.
export function chipKind(name) {
  const extension = (/\.([^./\\]+)$/.exec(name) || [])[1]?.toLowerCase();
  if (['pcm', 'adp', 'adpcm'].includes(extension)) return 'adpcm';
  if (extension === 'pdx') return 'bank';
  if (extension === 'pdl') return 'list';
  return null;
}

// Why a file is refused before reading, or null. `format`: what ownFormat
// said of it.
export function sizeProblem(file, format) {
  if (file.size === 0) return 'the file is empty';
  const limit = format ? MAX_WAVE_BYTES : MAX_OTHER_BYTES;
  if (file.size > limit) {
    return `the file is ${MB(file.size)}, more than the page takes (${MB(limit)} for ${format || 'this format'}); ` +
           'cut it into parts or use the voxkiln command line';
  }
  return null;
}

// How long the browser says a file plays, from its headers alone (an audio
// element set to load metadata reads no more), or null when it cannot tell.
async function playingSeconds(file) {
  const url = URL.createObjectURL(file);
  const audio = document.createElement('audio');
  audio.preload = 'metadata';
  try {
    return await new Promise((resolve) => {
      const timer = setTimeout(() => resolve(null), 10000);
      audio.onloadedmetadata = () => {
        clearTimeout(timer);
        resolve(Number.isFinite(audio.duration) ? audio.duration : null);
      };
      audio.onerror = () => {
        clearTimeout(timer);
        resolve(null);
      };
      audio.src = url;
    });
  } finally {
    audio.removeAttribute('src');
    audio.load();
    URL.revokeObjectURL(url);
  }
}

const tooLong = (what) => `the sound ${what}, more than the page takes (about 23 minutes); cut it into parts ` +
                          'or use the voxkiln command line';

// The file decoded by the browser: { rate, channels: [Float32Array...] }.
// A small file may hold hours of sound: its length is checked before the
// browser decodes all of it into memory.
export async function decodeWithBrowser(file) {
  const seconds = await playingSeconds(file);
  if (seconds !== null && seconds * DECODE_RATE > MAX_DECODED_FRAMES) {
    throw new Error(tooLong(`plays for ${Math.round(seconds / 60)} minutes`));
  }
  const data = await file.arrayBuffer();
  const context = new OfflineAudioContext(1, 1, DECODE_RATE);
  let buffer;
  try {
    buffer = await context.decodeAudioData(data);
  } catch (error) {
    throw new Error('this browser cannot decode the file (not a sound file, or a format it does not know)');
  }
  if (buffer.length > MAX_DECODED_FRAMES) {
    throw new Error(tooLong('is too long'));
  }
  const channels = [];
  for (let c = 0; c < buffer.numberOfChannels; ++c) channels.push(buffer.getChannelData(c).slice());
  return { rate: buffer.sampleRate, channels };
}
