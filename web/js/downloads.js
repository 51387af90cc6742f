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

// A zip of { name: Uint8Array }, stored without compression (ADPCM does not
// compress), with a fixed time stamp so that the same files give the same zip.
export function zipFiles(files) {
  const entries = {};
  for (const [name, bytes] of Object.entries(files)) entries[name] = [bytes, { level: 0, mtime: new Date(1980, 0, 1) }];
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
