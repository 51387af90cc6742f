// The report's figures of one file as a table: one column per decoder
// model, the model the file was encoded for (or, for an opened ADPCM file,
// heard under) first and marked; above it the report's clamp and players
// lines. An ADPCM file opened without a source shows the figures that need
// none.

const MODELS = ['chip', 'clamp10', 'leaky', 'unclamped', 'mdx', 'x68sound'];
// Each model's full scale in accumulator units: the magnitude of its lower
// limit (2048 for the 12-bit models, 512 for clamp10, 1024 for mdx).
const fullScale = (f) => -f.lowerLimit;

const fmt = (v, digits = 1) => (Number.isNaN(v) ? 'n/a' : !Number.isFinite(v) ? (v > 0 ? '∞' : '−∞') : v.toFixed(digits));
const minus = (v) => String(v).replace('-', '−');
const dbfs = (magnitude) => (magnitude > 0 ? 20 * Math.log10(magnitude) : -Infinity);

const samples = (n) => `${n.toLocaleString('en')} sample${n === 1 ? '' : 's'}`;

// [name, shown, needs a source]
const ROWS = [
  ['SNR, whole band', (f) => `${fmt(f.snr)} dB`, true],
  ['SNR, kept band', (f) => `${fmt(f.snrKept)} dB`, true],
  ['Segmental SNR', (f) => `${fmt(f.snrSegmental)} dB`, true],
  ['Best gain', (f) => `${fmt(dbfs(Math.abs(f.gain)), 2)} dB`, true],
  ['Best delay', (f, rate) => `${f.delay} sample${Math.abs(f.delay) === 1 ? '' : 's'} (${fmt((1000 * f.delay) / rate, 2)} ms)`, true],
  ['Peak', (f) => `${fmt(dbfs(f.peak / fullScale(f)))} dBFS`],
  ['Samples at the limits', (f) => `${(f.atMin + f.atMax).toLocaleString('en')} (${minus(f.lowerLimit)}, +${f.limit})`],
  ['Clamp acts', (f) => samples(f.clampActs)],
  // Where the clamp acts from each start players use, as voxkiln report's table.
  ['Clamp from 0', (f) => samples(f.clampFrom0)],
  ['Clamp from −2', (f) => samples(f.clampFromMinus2)],
  ['DC, whole', (f) => `${fmt((100 * f.dcWhole) / fullScale(f), 3)} %`],
  ['DC, worst second', (f) => `${fmt((100 * f.dcWorst) / fullScale(f), 3)} %`],
];

// Whether the figures were measured against a source: every converted file,
// an opened one only when given one.
const hasSource = (result) => !result.opened || result.opened.source !== null;

// The report's "players" line: which players clip or drift on the file and
// which --model would play right on them (made by the module, as voxkiln
// report's table says it).
export function playersLine(result) {
  const p = document.createElement('p');
  p.className = 'players-line';
  p.textContent = result.players.replace(/^players /, 'Players: ');
  return p;
}

// Whether the file leans on the heard model's clamp, and where the
// clamp-free decoder plays it differently, as voxkiln report says it.
export function clampLine(result) {
  const { figures, settings, unclamped } = result;
  const model = settings.model;
  const f = figures[model];
  const at = (sample) => `${fmt(sample / settings.rate, 2)} s`;
  const clamp = f.clampActs === 0
    ? `Clamp: none acts under ${model}`
    : `Clamp: leans on the ${model}'s clamp: it acts at ${f.clampActs} samples, first at ${at(f.clampFirst)}`;
  const difference = unclamped.count === 0
    ? `the unclamped decoder plays the same samples as ${unclamped.against}`
    : `the unclamped decoder differs from ${unclamped.against} at ${unclamped.count} samples, first at ${at(unclamped.first)}`;
  const p = document.createElement('p');
  p.className = 'clamp-line';
  p.textContent = `${clamp}; ${difference}.`;
  return p;
}

export function figuresTable(result) {
  const { figures, settings } = result;
  const shown = settings.model;
  const order = [shown, ...MODELS.filter((m) => m !== shown)];
  const table = document.createElement('table');
  const caption = document.createElement('caption');
  const measured = hasSource(result);
  caption.textContent = measured
    ? `Measured against ${result.opened ? result.opened.source : 'the source'} at ${settings.rate} Hz (best gain and delay; sub-audio below 20 Hz left out of the SNRs), per decoder model`
    : `Measured without a source at ${settings.rate} Hz (the rate assumed: the page's rate setting), per decoder model`;
  table.appendChild(caption);
  const head = table.createTHead().insertRow();
  const corner = document.createElement('th');
  corner.scope = 'col';
  corner.textContent = 'Figure';
  head.appendChild(corner);
  for (const model of order) {
    const th = document.createElement('th');
    th.scope = 'col';
    const encodedFor = !result.opened && settings.mode === 'best';
    th.textContent = model === shown ? `${model} (${encodedFor ? 'encoded for, ' : ''}heard)` : model;
    head.appendChild(th);
  }
  const body = table.createTBody();
  for (const [name, show, needsSource] of ROWS) {
    if (needsSource && !measured) continue;
    const row = body.insertRow();
    const th = document.createElement('th');
    th.scope = 'row';
    th.textContent = name;
    row.appendChild(th);
    for (const model of order) row.insertCell().textContent = show(figures[model], settings.rate);
  }
  return table;
}
