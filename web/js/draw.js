// The pictures of one file: the two waveforms overlaid on one time axis,
// with the chip's limit hits marked, and the two spectrograms one above the
// other on the same scale, with axes in seconds and hertz and a colour
// scale in dBFS. The worker has already reduced every signal to the
// canvas's columns.

// The play position is dark on the waveforms and white on the
// spectrograms, apart from the red of the limit marks.
const COLOURS = { original: '#63b3ed', chip: '#dd6b20', axis: '#4a5568', grid: '#e2e8f0', text: '#1a202c',
                  limit: '#e53e3e', cursor: '#1a202c', spectrumCursor: '#fff' };
export const MARGIN = { left: 56, right: 78, top: 14, bottom: 30 };
const FLOOR_DB = -100;

function clear(ctx, canvas) {
  ctx.fillStyle = '#fff';
  ctx.fillRect(0, 0, canvas.width, canvas.height);
  ctx.font = '12px system-ui, sans-serif';
}

function timeAxis(ctx, x0, width, y, seconds) {
  ctx.strokeStyle = COLOURS.axis;
  ctx.fillStyle = COLOURS.text;
  ctx.textAlign = 'center';
  ctx.textBaseline = 'top';
  const steps = [0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 15, 30, 60, 120, 300, 600];
  const step = steps.find((s) => seconds / s <= 10) || 600;
  for (let t = 0; t <= seconds + 1e-9; t += step) {
    const x = x0 + (t / Math.max(seconds, 1e-9)) * width;
    ctx.beginPath();
    ctx.moveTo(x, y);
    ctx.lineTo(x, y + 4);
    ctx.stroke();
    ctx.fillText(`${+t.toFixed(2)} s`, x, y + 6);
  }
}

// Colour of a point t from 0 to 1 of the level scale: dark blue through
// purple and orange to pale yellow.
function scaleColour(t) {
  const stops = [[0, [12, 7, 60]], [0.35, [120, 28, 109]], [0.65, [230, 90, 40]], [1, [252, 245, 170]]];
  let i = 0;
  while (i < stops.length - 2 && t > stops[i + 1][0]) ++i;
  const [a, ca] = stops[i];
  const [b, cb] = stops[i + 1];
  const u = (t - a) / (b - a);
  return ca.map((c, k) => Math.round(c + (cb[k] - c) * u));
}

// The scale in 256 steps (0.4 dB each), looked up per spectrogram cell.
const PALETTE = Array.from({ length: 256 }, (_, i) => scaleColour(i / 255));

// Colour of a level between FLOOR_DB and 0 dBFS.
function levelColour(db) {
  const t = Math.max(0, Math.min(1, (db - FLOOR_DB) / -FLOOR_DB));
  return PALETTE[Math.round(t * 255)] || PALETTE[0];
}

export function drawWaveforms(canvas, picture, hits, cursorSeconds) {
  const ctx = canvas.getContext('2d');
  clear(ctx, canvas);
  const width = canvas.width - MARGIN.left - MARGIN.right;
  const height = canvas.height - MARGIN.top - MARGIN.bottom;
  const columns = picture.original.length / 2;
  const mid = MARGIN.top + height / 2;
  const yOf = (v) => mid - Math.max(-1, Math.min(1, v)) * (height / 2);

  ctx.strokeStyle = COLOURS.grid;
  ctx.beginPath();
  for (const v of [-1, -0.5, 0, 0.5, 1]) {
    ctx.moveTo(MARGIN.left, yOf(v));
    ctx.lineTo(MARGIN.left + width, yOf(v));
  }
  ctx.stroke();

  const band = (envelope, colour, alpha) => {
    ctx.globalAlpha = alpha;
    ctx.fillStyle = colour;
    for (let c = 0; c < columns; ++c) {
      const low = envelope[2 * c];
      const high = envelope[2 * c + 1];
      if (Number.isNaN(low)) continue;
      const x = MARGIN.left + (c / columns) * width;
      const top = yOf(high);
      ctx.fillRect(x, top, Math.max(1, width / columns), Math.max(1, yOf(low) - top));
    }
    ctx.globalAlpha = 1;
  };
  band(picture.original, COLOURS.original, 0.8);
  band(picture.chip, COLOURS.chip, 0.6);

  // Columns where the decoder sat at its limits.
  if (hits) {
    ctx.fillStyle = COLOURS.limit;
    for (let c = 0; c < columns; ++c) {
      if (!hits[c]) continue;
      ctx.fillRect(MARGIN.left + (c / columns) * width, MARGIN.top, Math.max(1, width / columns), 4);
    }
  }

  ctx.fillStyle = COLOURS.text;
  ctx.textAlign = 'right';
  ctx.textBaseline = 'middle';
  for (const v of [-1, 0, 1]) ctx.fillText(v.toFixed(0), MARGIN.left - 6, yOf(v));
  ctx.save();
  ctx.translate(14, mid);
  ctx.rotate(-Math.PI / 2);
  ctx.textAlign = 'center';
  ctx.fillText('level (full scale)', 0, 0);
  ctx.restore();
  const seconds = picture.length / picture.rate;
  timeAxis(ctx, MARGIN.left, width, MARGIN.top + height, seconds);

  // Legend.
  ctx.textAlign = 'left';
  ctx.textBaseline = 'middle';
  // An ADPCM file opened without a source has no original to show.
  const legend = [['original', COLOURS.original], ['chip', COLOURS.chip]]
    .filter(([name]) => name !== 'original' || picture.originalSpectrum);
  legend.forEach(([name, colour], i) => {
    const y = MARGIN.top + 10 + 16 * i;
    ctx.fillStyle = colour;
    ctx.fillRect(MARGIN.left + width + 6, y - 5, 10, 10);
    ctx.fillStyle = COLOURS.text;
    ctx.fillText(name, MARGIN.left + width + 20, y);
  });
  if (hits && hits.some((h) => h)) {
    const y = MARGIN.top + 42;
    ctx.fillStyle = COLOURS.limit;
    ctx.fillRect(MARGIN.left + width + 6, y - 2, 10, 4);
    ctx.fillStyle = COLOURS.text;
    ctx.fillText('limit', MARGIN.left + width + 20, y);
  }
  cursor(ctx, cursorSeconds / seconds, MARGIN.left, width, MARGIN.top, height, COLOURS.cursor);
}

function cursor(ctx, fraction, x0, width, y0, height, colour) {
  if (!(fraction > 0 && fraction <= 1)) return;
  ctx.strokeStyle = colour;
  ctx.lineWidth = 1.5;
  ctx.beginPath();
  ctx.moveTo(x0 + fraction * width, y0);
  ctx.lineTo(x0 + fraction * width, y0 + height);
  ctx.stroke();
  ctx.lineWidth = 1;
}

// Each spectrogram's picture, one pixel per cell, made once: the player
// redraws the canvases ten times a second while it plays.
const tiles = new WeakMap();

function spectrumTile(s) {
  let tile = tiles.get(s);
  if (tile) return tile;
  const image = new ImageData(s.columns, s.rows);
  for (let r = 0; r < s.rows; ++r) {
    for (let c = 0; c < s.columns; ++c) {
      const [red, green, blue] = levelColour(s.dbfs[r * s.columns + c]);
      const k = 4 * (r * s.columns + c);
      image.data[k] = red;
      image.data[k + 1] = green;
      image.data[k + 2] = blue;
      image.data[k + 3] = 255;
    }
  }
  tile = document.createElement('canvas');
  tile.width = s.columns;
  tile.height = s.rows;
  tile.getContext('2d').putImageData(image, 0, 0);
  tiles.set(s, tile);
  return tile;
}

export function drawSpectrograms(canvas, picture, cursorSeconds) {
  const ctx = canvas.getContext('2d');
  clear(ctx, canvas);
  const width = canvas.width - MARGIN.left - MARGIN.right;
  const gap = 18;
  const each = (canvas.height - MARGIN.top - MARGIN.bottom - gap) / 2;
  const panels = [['original', picture.originalSpectrum], ['chip output', picture.chipSpectrum]];
  const seconds = picture.length / picture.rate;
  panels.forEach(([title, s], p) => {
    const y0 = MARGIN.top + p * (each + gap);
    if (!s) {
      // No source: the panel says so.
      ctx.fillStyle = COLOURS.text;
      ctx.textAlign = 'left';
      ctx.textBaseline = 'top';
      ctx.fillText(`${title}: no source given`, MARGIN.left + 6, y0 + 4);
      return;
    }
    ctx.imageSmoothingEnabled = false;
    ctx.drawImage(spectrumTile(s), MARGIN.left, y0, width, each);
    // Frequency axis in kHz.
    ctx.fillStyle = COLOURS.text;
    ctx.textAlign = 'right';
    ctx.textBaseline = 'middle';
    const topKhz = s.topHz / 1000;
    const step = topKhz > 10 ? 5 : topKhz > 4 ? 2 : 1;
    for (let f = 0; f <= topKhz + 1e-9; f += step) {
      ctx.fillText(`${f} kHz`, MARGIN.left - 6, y0 + each - (f / topKhz) * each);
    }
    ctx.textAlign = 'left';
    ctx.textBaseline = 'top';
    ctx.fillStyle = '#fff';
    ctx.fillText(title, MARGIN.left + 6, y0 + 4);
    cursor(ctx, cursorSeconds / seconds, MARGIN.left, width, y0, each, COLOURS.spectrumCursor);
  });
  timeAxis(ctx, MARGIN.left, width, canvas.height - MARGIN.bottom, seconds);

  // Colour scale.
  const x = MARGIN.left + width + 10;
  const h = canvas.height - MARGIN.top - MARGIN.bottom;
  for (let i = 0; i < h; ++i) {
    const [r, g, b] = levelColour(FLOOR_DB * (i / h));
    ctx.fillStyle = `rgb(${r},${g},${b})`;
    ctx.fillRect(x, MARGIN.top + i, 12, 1);
  }
  ctx.fillStyle = COLOURS.text;
  ctx.textAlign = 'left';
  ctx.textBaseline = 'middle';
  for (const db of [0, -50, -100]) ctx.fillText(`${db}`, x + 15, MARGIN.top + (db / FLOOR_DB) * h);
  ctx.fillText('dBFS', x + 15, MARGIN.top + h + 10);
}
