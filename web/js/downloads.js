// Files the page hands out: blobs saved through a temporary link, a 16-bit
// mono WAVE of the chip's output, a zip of several files (fflate).

export function save(name, bytes, type = 'application/octet-stream') {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

// A RIFF WAVE file of 16-bit mono samples.
export function waveFile(samples, rate) {
  const dataBytes = samples.length * 2;
  const bytes = new Uint8Array(44 + dataBytes);
  const view = new DataView(bytes.buffer);
  const text = (offset, s) => { for (let i = 0; i < s.length; ++i) bytes[offset + i] = s.charCodeAt(i); };
  text(0, 'RIFF');
  view.setUint32(4, 36 + dataBytes, true);
  text(8, 'WAVE');
  text(12, 'fmt ');
  view.setUint32(16, 16, true);
  view.setUint16(20, 1, true);        // PCM
  view.setUint16(22, 1, true);        // mono
  view.setUint32(24, rate, true);
  view.setUint32(28, rate * 2, true);
  view.setUint16(32, 2, true);
  view.setUint16(34, 16, true);
  text(36, 'data');
  view.setUint32(40, dataBytes, true);
  for (let i = 0; i < samples.length; ++i) view.setInt16(44 + 2 * i, samples[i], true);
  return bytes;
}

// CRC-32 (the zip format's) of bytes.
function crc32(bytes) {
  let crc = ~0;
  for (const byte of bytes) {
    crc ^= byte;
    for (let k = 0; k < 8; ++k) crc = (crc >>> 1) ^ (0xedb88320 & -(crc & 1));
  }
  return ~crc >>> 0;
}

// Info-ZIP's Unicode Path field (0x7075) for a name beyond ASCII: version
// 1, the CRC-32 of the name the header holds, the name in UTF-8. Tools that
// ignore the header's UTF-8 flag read the name from here.
function unicodePath(name) {
  const utf8 = new TextEncoder().encode(name);
  if (utf8.every((b) => b < 0x80)) return undefined;
  const field = new Uint8Array(5 + utf8.length);
  field[0] = 1;
  new DataView(field.buffer).setUint32(1, crc32(utf8), true);
  field.set(utf8, 5);
  return { 0x7075: field };
}

// A zip of { name: Uint8Array }, stored without compression (ADPCM does not
// compress), with a fixed time stamp so that the same files give the same
// zip. Entries say they come from Unix, with ordinary file permissions: an
// entry "made by" MS-DOS has its UTF-8 name read as an old DOS code page by
// Info-ZIP's unzip, whatever the UTF-8 flag says.
export function zipFiles(files) {
  const entries = {};
  for (const [name, bytes] of Object.entries(files)) {
    const extra = unicodePath(name);
    entries[name] = [bytes, { level: 0, mtime: new Date(1980, 0, 1), os: 3, attrs: 0o100644 << 16,
                              ...(extra ? { extra } : {}) }];
  }
  return self.fflate.zipSync(entries);
}

// "voice.flac" -> "voice.pcm"; names already taken get _2, _3, ...
export function outputName(sourceName, taken, extension = '.pcm') {
  const base = sourceName.replace(/\.[^./\\]*$/, '') || 'sound';
  let name = base + extension;
  for (let n = 2; taken.has(name.toLowerCase()); ++n) name = `${base}_${n}${extension}`;
  taken.add(name.toLowerCase());
  return name;
}
