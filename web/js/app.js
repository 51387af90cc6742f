// The page: files in, settings, conversions in the worker pool, one row per
// file with its progress and downloads, the player and pictures of the
// selected file, and the PDX bank.

import { WorkerPool } from './worker-pool.js';
import { ownFormat, chipKind, sizeProblem, decodeWithBrowser } from './input.js';
import { save, waveFile, zipFiles, outputName } from './downloads.js';
import { Player } from './player.js';
import { drawWaveforms, drawSpectrograms, MARGIN } from './draw.js';
import { readSettings, settingsSummary, watchSettings } from './settings.js';
import { Bank } from './bank.js';
import { clampLine, playersLine, figuresTable } from './figures.js';
import { openBank, openList, renderOpenedLists } from './opened.js';

const $ = (id) => document.getElementById(id);

// kind 'adpcm' for an opened ADPCM file (measured, not converted; source:
// the sound file it is measured against, or null), else a sound file.
const files = [];          // { id, file, name, pcmName, kind, source, state, progress, message, result, note, row }
let nextId = 1;
let selected = null;
const takenNames = new Set();

const cores = Math.max(1, Math.min(navigator.hardwareConcurrency || 2, 16));
// A file's conversion and measurement go through the pool as jobs; what they
// hand back is gathered in entry.work until the file is done.
const working = (id) => {
  const entry = byId(id);
  return entry && entry.state === 'working' ? entry : null;
};
const pool = new WorkerPool(cores, {
  progress(id, { value }) {
    const entry = working(id);
    if (!entry) return;
    entry.progress = value;
    renderProgress(entry);
  },
  bytes: bytesIn,
  reference(id, { original, reference, measured, models }) {
    const entry = working(id);
    if (!entry) return;
    Object.assign(entry.work, { original, reference, measured, models });
    measureSideBySide(entry);
  },
  figures(id, { model, figures }) {
    const entry = working(id);
    if (!entry) return;
    entry.work.figures[model] = figures;
    measured(entry);
  },
  view(id, view) {
    const entry = working(id);
    if (!entry) return;
    entry.work.view = view;
    measured(entry);
  },
  error(id, { message }) {
    const entry = working(id);
    if (!entry) return;
    pool.cancel(id);
    entry.state = 'failed';
    entry.message = message;
    renderRow(entry);
    updateButtons();
    announce();
  },
});

// The bytes come before the figures and pictures: the .pcm can be
// downloaded while the file is still being measured. An opened ADPCM file's
// bytes are its own.
function bytesIn(id, { info, adpcm }) {
  const entry = working(id);
  if (!entry) return;
  Object.assign(entry.work, { info, adpcm });
  entry.result = { info, adpcm, settings: entry.settings, opened: entry.work.opened, early: true };
  entry.message = `${describeResult(entry.result)}; measuring…`;
  renderRow(entry);
  measureSideBySide(entry);
}

// With both the bytes and the reference: every decoder model's figures and
// the view, each a job of its own, so that free workers make them side by
// side.
function measureSideBySide(entry) {
  const work = entry.work;
  if (!work.adpcm || !work.reference) return;
  const { id, settings } = entry;
  work.figures = {};
  work.parts = work.models.length + 1;
  work.models.forEach((_, model) => {
    const measured = model === work.models.length - 1 ? work.measured : work.measured.slice();
    const adpcm = work.adpcm.slice();
    pool.submit({ type: 'figures', id, settings, adpcm, measured, model }, [adpcm.buffer, measured.buffer],
                { measure: true });
  });
  const adpcm = work.adpcm.slice();
  pool.submit({ type: 'view', id, settings, adpcm, reference: work.reference }, [adpcm.buffer, work.reference.buffer],
              { measure: true });
  work.measured = work.reference = null;
}

// One more part of the measurement in; with the last the file is done.
function measured(entry) {
  const work = entry.work;
  entry.progress = 0.9 + 0.1 * (1 - --work.parts / (work.models.length + 1));
  if (work.parts > 0) {
    renderProgress(entry);
    return;
  }
  const { chip, preview, unclamped, players, picture } = work.view;
  const figures = Object.fromEntries(work.models.map((name, k) => [name, work.figures[k]]));
  const result = { info: work.info, adpcm: work.adpcm, original: work.original, chip, preview, figures, unclamped,
                   players, picture, settings: entry.settings, opened: work.opened };
  entry.work = null;
  entry.state = 'done';
  entry.result = result;
  entry.progress = 1;
  entry.message = describeResult(result);
  renderRow(entry);
  updateButtons();
  markStale();
  if (!selected || entry.openWhenDone) select(entry.id, entry.openWhenDone);
  entry.openWhenDone = false;
  announce();
}

// The workers' module is compiled as the page opens, ready for the first files.
pool.compile();

const player = new Player((position, duration, playing) => {
  $('play').textContent = playing ? 'Pause' : 'Play';
  $(player.which === 'chip' ? 'listen-chip' : 'listen-original').checked = true;
  $('time').textContent = `${clock(position)} / ${clock(duration)}`;
  const range = $('position');
  if (document.activeElement !== range) range.value = duration > 0 ? Math.round(1000 * position / duration) : 0;
  drawSelected(position);
});

const byId = (id) => files.find((f) => f.id === id);

function clock(seconds) {
  const m = Math.floor(seconds / 60);
  const s = seconds - 60 * m;
  return `${m}:${s.toFixed(1).padStart(4, '0')}`;
}

function describeResult(result) {
  const { info, adpcm } = result;
  const seconds = (2 * adpcm.length) / result.settings.rate;
  if (result.opened) {
    const source = result.opened.source ? `, measured against ${result.opened.source}` : ', no source';
    return `MSM6258 ADPCM, ${adpcm.length.toLocaleString('en')} bytes, ${seconds.toFixed(2)} s at ` +
           `${result.settings.rate} Hz (the rate assumed)${source}`;
  }
  return `${info.rate} Hz, ${info.channels} ch, ${info.encoding} → ${adpcm.length.toLocaleString('en')} bytes, ` +
         `${seconds.toFixed(2)} s at ${result.settings.rate} Hz`;
}

function announce() {
  const done = files.filter((f) => f.state === 'done').length;
  const failed = files.filter((f) => f.state === 'failed').length;
  const working = files.filter((f) => f.state === 'working').length;
  const parts = [`${done} converted`];
  if (failed) parts.push(`${failed} failed`);
  if (working) parts.push(`${working} in progress`);
  $('status').textContent = parts.join(', ') + '.';
}

// ---- Rows

// Banks and lists are opened in their own section; ADPCM files and sound
// files get a row each.
function addFiles(list) {
  const sounds = [];
  for (const file of list) {
    const kind = chipKind(file.name);
    if (kind === 'bank') openBank(file, openedNote);
    else if (kind === 'list') openList(file);
    else sounds.push(file);
  }
  for (const file of sounds) addRow(file, file.name, chipKind(file.name) === 'adpcm' ? 'adpcm' : 'sound');
  convertWaiting();
}

// A note of an opened bank as an ADPCM file of its own, to listen to and
// measure; the view shows it once it is measured.
function openedNote(name, bytes) {
  const entry = addRow(new File([bytes], name), name, 'adpcm');
  entry.openWhenDone = true;
  convertWaiting();
}

function addRow(file, name, kind) {
  const entry = {
    id: nextId++, file, name, pcmName: outputName(name, takenNames), kind, source: null,
    state: 'waiting', progress: 0, message: 'waiting', result: null, note: '',
  };
  files.push(entry);
  $('file-list').appendChild(makeRow(entry));
  renderRow(entry);
  $('empty').hidden = files.length > 0;
  renderOpenedLists(files.map((f) => f.name));
  return entry;
}

function makeRow(entry) {
  const row = document.createElement('li');
  row.className = 'file';
  row.dataset.id = entry.id;
  const label = `file-${entry.id}`;
  row.innerHTML = `
    <div class="file-head">
      <span class="file-name" id="${label}-name"></span>
      <progress max="1" value="0" aria-labelledby="${label}-name"></progress>
      <span class="file-state"></span>
    </div>
    <p class="file-message"></p>
    <div class="file-actions">
      <button type="button" data-act="view">Listen and look</button>
      <button type="button" data-act="pcm">Download .pcm</button>
      <button type="button" data-act="wav">Download .wav preview</button>
      <button type="button" data-act="source">Measure against a source…</button>
      <input type="file" class="source-file" hidden aria-label="The sound file to measure the ADPCM against">
      <button type="button" data-act="retry">Convert again</button>
      <button type="button" data-act="cancel">Cancel</button>
      <button type="button" data-act="remove">Remove</button>
      <label class="note-label" for="${label}-note">PDX note</label>
      <input id="${label}-note" class="note" type="number" min="0" max="8255" step="1" placeholder="none">
    </div>`;
  row.querySelector('.file-name').textContent = entry.name;
  row.querySelectorAll('button').forEach((b) => {
    b.setAttribute('aria-describedby', `${label}-name`);
    b.addEventListener('click', () => act(entry, b.dataset.act));
  });
  // An opened ADPCM file measured against a sound file the user picks.
  const source = row.querySelector('.source-file');
  source.addEventListener('change', () => {
    if (!source.files.length) return;
    entry.source = source.files[0];
    source.value = '';
    act(entry, 'retry');
  });
  const note = row.querySelector('.note');
  note.addEventListener('input', () => { entry.note = note.value; updateButtons(); });
  entry.row = row;
  return row;
}

function renderProgress(entry) {
  const bar = entry.row.querySelector('progress');
  bar.value = entry.progress;
  bar.setAttribute('aria-valuetext', `${Math.round(100 * entry.progress)} %`);
}

// Whether a converted file's settings are the form's; the form's settings
// as one comparable text.
// An opened ADPCM file depends on the rate and the model alone.
const settingsKey = (s, entry) => JSON.stringify(entry.kind === 'adpcm' ? { rate: s.rate, model: s.model } : s);
const isStale = (entry) => entry.state === 'done' &&
  settingsKey(entry.result.settings, entry) !== settingsKey(readSettings(), entry);

// Marks every converted file whose settings are not the form's, and offers
// to convert them again.
function markStale() {
  const stale = files.filter(isStale);
  for (const entry of files) if (entry.state === 'done') renderRow(entry);
  $('stale-notice').hidden = stale.length === 0;
  $('stale-text').textContent = stale.length === 0 ? '' :
    `${stale.length === 1 ? '1 file was' : `${stale.length} files were`} converted with other settings than the form's.`;
}

function renderRow(entry) {
  const row = entry.row;
  row.dataset.state = entry.state;
  const stale = isStale(entry);
  row.classList.toggle('stale', stale);
  renderProgress(entry);
  const states = { waiting: 'waiting', working: 'converting…', done: 'done', failed: 'failed', cancelled: 'cancelled' };
  row.querySelector('.file-state').textContent = states[entry.state];
  const message = row.querySelector('.file-message');
  message.textContent = entry.state === 'failed' ? `${entry.name}: ${entry.message}`
    : stale && entry.kind === 'adpcm'
      ? `${entry.message}; measured at another rate or model than the form's: Measure again to use them`
    : stale ? `${entry.message}; converted with other settings (${settingsSummary(entry.result.settings)}) than the ` +
              'form\'s: Convert again to use them'
      : entry.message;
  message.setAttribute('role', entry.state === 'failed' ? 'alert' : 'none');
  const done = entry.state === 'done';
  const busy = entry.state === 'working' || entry.state === 'waiting';
  const show = (act, visible) => { row.querySelector(`[data-act="${act}"]`).hidden = !visible; };
  show('view', done);
  show('pcm', done || (entry.state === 'working' && entry.result !== null));
  show('wav', done);
  show('retry', !busy);
  show('source', entry.kind === 'adpcm' && !busy);
  row.querySelector('[data-act="retry"]').textContent = entry.kind === 'adpcm' ? 'Measure again' : 'Convert again';
  show('cancel', busy);
  row.querySelector('.note').disabled = !done;
  row.querySelector('.note-label').hidden = !done;
  row.querySelector('.note').hidden = !done;
  row.classList.toggle('selected', selected === entry.id);
}

function act(entry, what) {
  if (what === 'view') select(entry.id, true);
  else if (what === 'source') entry.row.querySelector('.source-file').click();
  else if (what === 'pcm') save(entry.pcmName, entry.result.adpcm);
  else if (what === 'wav') {
    const r = entry.result;
    save(entry.pcmName.replace(/\.pcm$/, `.${r.settings.model}.wav`), waveFile(r.preview, r.settings.rate), 'audio/wav');
  } else if (what === 'retry') {
    entry.state = 'waiting';
    entry.message = 'waiting';
    entry.progress = 0;
    renderRow(entry);
    convertWaiting();
  } else if (what === 'cancel') cancel(entry);
  else if (what === 'remove') {
    cancel(entry);
    files.splice(files.indexOf(entry), 1);
    renderOpenedLists(files.map((f) => f.name));
    takenNames.delete(entry.pcmName.toLowerCase());
    entry.row.remove();
    if (selected === entry.id) unselect();
    $('empty').hidden = files.length > 0;
    updateButtons();
    announce();
  }
}

function cancel(entry) {
  if (entry.state !== 'working' && entry.state !== 'waiting') return;
  pool.cancel(entry.id);
  entry.state = 'cancelled';
  entry.message = 'cancelled';
  entry.progress = 0;
  renderRow(entry);
  announce();
}

// ---- Conversion

// The view shows a file's last result until it converts again; then the
// file that finishes first takes the view.
function unselect() {
  selected = null;
  player.stop();
  $('view').hidden = true;
}

async function start(entry) {
  const settings = readSettings();
  if (selected === entry.id) unselect();
  entry.settings = settings;
  entry.work = {};
  entry.state = 'working';
  entry.progress = 0;
  entry.message = settingsSummary(settings);
  entry.result = null;
  renderRow(entry);
  updateButtons();
  try {
    const { work } = entry;
    const format = await ownFormat(entry.file);
    // A sound file named as ADPCM is converted as what it is.
    if (entry.kind === 'adpcm' && !format) return await openAdpcm(entry, work, settings);
    const problem = sizeProblem(entry.file, format);
    if (problem) throw new Error(problem);
    // The conversion now; the reference of the measurement, which reads the
    // source again, is handed back to be submitted once every file of the
    // batch has its conversion waiting (before, a free worker would take it).
    const size = { size: entry.file.size };
    const job = { id: entry.id, settings };
    if (format) {
      pool.submit({ type: 'convert', ...job, kind: 'file', file: entry.file }, [], size);
      return later(entry, work, { type: 'reference', ...job, kind: 'file', file: entry.file });
    }
    const decoded = await decodeWithBrowser(entry.file);
    if (!current(entry, work)) return null;  // cancelled meanwhile
    const copies = decoded.channels.map((c) => c.slice());
    pool.submit({ type: 'convert', ...job, kind: 'decoded', channels: decoded.channels, rate: decoded.rate },
                decoded.channels.map((c) => c.buffer), size);
    return later(entry, work, { type: 'reference', ...job, kind: 'decoded', channels: copies, rate: decoded.rate },
                 copies.map((c) => c.buffer));
  } catch (error) {
    if (entry.state === 'working') {
      entry.state = 'failed';
      entry.message = error.message;
      renderRow(entry);
      updateButtons();
    }
    return null;
  } finally {
    announce();
  }
}

// A job of the measurement, submitted later (convertWaiting), and only while
// this conversion is still the file's.
function later(entry, work, msg, transfer = []) {
  return () => {
    if (current(entry, work)) pool.submit(msg, transfer, { measure: true });
  };
}
const current = (entry, work) => entry.work === work && entry.state === 'working';

// An ADPCM file is measured as it is, at the form's rate, under the form's
// model: its bytes are the conversion's. Its reference is its source's when
// the user gave one (read as a converted file's source is), else none.
async function openAdpcm(entry, work, settings) {
  const { file, source } = entry;
  const problem = sizeProblem(file, 'ADPCM');
  if (problem) throw new Error(problem);
  work.opened = { source: source ? source.name : null };
  const adpcm = new Uint8Array(await file.arrayBuffer());
  if (!current(entry, work)) return null;  // cancelled meanwhile
  bytesIn(entry.id, { info: { rate: settings.rate, channels: 1, encoding: 'MSM6258 ADPCM' }, adpcm });
  const job = { type: 'reference', id: entry.id, settings };
  if (!source) return later(entry, work, { ...job, kind: 'none' });
  const format = await ownFormat(source);
  const sourceProblem = sizeProblem(source, format);
  if (sourceProblem) throw new Error(`${source.name}: ${sourceProblem}`);
  if (format) return later(entry, work, { ...job, kind: 'file', file: source });
  const decoded = await decodeWithBrowser(source);
  return later(entry, work, { ...job, kind: 'decoded', channels: decoded.channels, rate: decoded.rate },
               decoded.channels.map((c) => c.buffer));
}

// Largest first: the pool takes the largest conversion waiting, and files
// handed over in this order reach it in this order. Then the references,
// of files still converting.
async function convertWaiting() {
  const waiting = files.filter((entry) => entry.state === 'waiting');
  waiting.sort((a, b) => b.file.size - a.file.size);
  const references = await Promise.all(waiting.map(start));
  for (const submit of references) if (submit) submit();
}

// ---- Viewing

function select(id, focus = false) {
  const entry = byId(id);
  if (!entry || !entry.result || entry.result.early) return;
  const previous = selected;
  selected = id;
  files.forEach((f) => f.row.classList.toggle('selected', f.id === id));
  $('view').hidden = false;
  $('view-name').textContent = entry.name;
  if (previous !== id || !player.sources) {
    const r = entry.result;
    // An ADPCM file without a source has only the chip's output to hear.
    const original = r.original.length > 0;
    $('listen-original').disabled = !original;
    player.load(r.original, original ? r.info.rate : r.settings.rate, r.chip, r.settings.rate);
    if (!original) player.listenTo('chip');
  }
  $('figures').replaceChildren(clampLine(entry.result), playersLine(entry.result), figuresTable(entry.result));
  drawSelected(player.position());
  if (focus) $('play').focus();
}

function drawSelected(position) {
  const entry = byId(selected);
  if (!entry || !entry.result) return;
  const picture = entry.result.picture;
  drawWaveforms($('waveform'), picture, picture.hits, position);
  drawSpectrograms($('spectra'), picture, position);
}

// ---- Buttons

function updateButtons() {
  const done = files.filter((f) => f.state === 'done');
  $('download-zip').disabled = done.length === 0;
  const noted = done.filter((f) => f.note !== '');
  $('download-pdx').disabled = noted.length === 0;
  $('download-pdl').disabled = noted.length === 0;
  renderBankTable(noted);
}

// The module's bank functions once loaded: the table's drivers column.
let bankModule = null;

// The notes given so far, in note order, as `voxkiln pdx list` shows a bank.
function renderBankTable(noted) {
  const table = $('bank-table');
  table.hidden = noted.length === 0;
  if (noted.length > 0 && !bankModule) {
    Bank.load().then((bank) => { bankModule = bank; updateButtons(); }, () => {});
  }
  const body = table.tBodies[0];
  body.replaceChildren();
  const sorted = [...noted].sort((a, b) => Number(a.note) - Number(b.note));
  for (const f of sorted) {
    const index = Number(f.note);
    const row = body.insertRow();
    const cells = [Math.floor(index / 96), index % 96, f.pcmName, f.result.adpcm.length.toLocaleString('en'),
                   ((2 * f.result.adpcm.length) / f.result.settings.rate).toFixed(2),
                   bankModule ? bankModule.drivers(index, f.result.adpcm.length) : '…'];
    if (!Number.isInteger(index) || index < 0 || index > 8255) cells[0] = cells[1] = cells[5] = `${f.note}?`;
    for (const text of cells) row.insertCell().textContent = text;
  }
}

function bankNotes() {
  return files.filter((f) => f.state === 'done' && f.note !== '')
      .map((f) => ({ index: Number(f.note), name: f.pcmName, bytes: f.result.adpcm, rate: f.result.settings.rate }));
}

async function makeBank() {
  const bank = await Bank.load();
  const name = ($('bank-name').value.trim() || 'bank').replace(/[\\/:*?"<>|]/g, '_');
  try {
    const made = bank.build(bankNotes(), `${name}.pdl: written by voxkiln's web page`);
    $('bank-status').textContent = `${name}.pdx: ${made.notes} notes, ${made.bytes.length.toLocaleString('en')} bytes.`;
    return { name, ...made };
  } catch (error) {
    $('bank-status').textContent = `The bank cannot be made: ${error.message}`;
    return null;
  }
}

function wire() {
  const input = $('files');
  input.addEventListener('change', () => {
    addFiles([...input.files]);
    input.value = '';
  });
  const drop = $('drop');
  drop.addEventListener('dragover', (e) => { e.preventDefault(); drop.classList.add('over'); });
  drop.addEventListener('dragleave', () => drop.classList.remove('over'));
  drop.addEventListener('drop', (e) => {
    e.preventDefault();
    drop.classList.remove('over');
    addFiles([...e.dataTransfer.files]);
  });
  watchSettings();
  for (const type of ['input', 'change']) $('settings-form').addEventListener(type, markStale);
  $('convert-stale').addEventListener('click', () => {
    for (const entry of files.filter(isStale)) {
      entry.state = 'waiting';
      renderRow(entry);
    }
    markStale();
    convertWaiting();
  });

  $('convert').addEventListener('click', () => {
    for (const entry of files) {
      if (entry.state === 'working') continue;
      entry.state = 'waiting';
      renderRow(entry);
    }
    convertWaiting();
  });
  $('cancel-all').addEventListener('click', () => files.forEach(cancel));
  $('clear').addEventListener('click', () => {
    [...files].forEach((f) => act(f, 'remove'));
    // The memory the workers grew to goes with them.
    pool.endIdle();
  });
  // Files converted with different settings go together only with a word
  // on the page and a list in the zip of which file has which.
  $('download-zip').addEventListener('click', () => {
    const out = {};
    const done = files.filter((f) => f.state === 'done');
    for (const f of done) out[f.pcmName] = f.result.adpcm;
    const kinds = new Set(done.map((f) => settingsSummary(f.result.settings)));
    if (kinds.size > 1) {
      const lines = done.map((f) => `${f.pcmName}: ${settingsSummary(f.result.settings)}`);
      out['settings.txt'] = new TextEncoder().encode(`The files of this zip and the settings each was converted with:\n${lines.join('\n')}\n`);
      $('status').textContent = `voxkiln.zip holds files converted with ${kinds.size} different settings; ` +
                                'its settings.txt says which file has which.';
    }
    save('voxkiln.zip', zipFiles(out), 'application/zip');
  });
  $('number-notes').addEventListener('click', () => {
    let n = 0;
    for (const f of files) {
      if (f.state !== 'done') continue;
      f.note = String(n++);
      f.row.querySelector('.note').value = f.note;
    }
    updateButtons();
  });
  $('download-pdx').addEventListener('click', async () => {
    const bank = await makeBank();
    if (bank) save(`${bank.name}.pdx`, bank.bytes);
  });
  $('download-pdl').addEventListener('click', async () => {
    const bank = await makeBank();
    if (bank) save(`${bank.name}.pdl`, new TextEncoder().encode(bank.list), 'text/plain');
  });

  $('play').addEventListener('click', () => (player.playing ? player.pause() : player.play()));
  for (const radio of document.querySelectorAll('input[name="listen"]')) {
    radio.addEventListener('change', () => { if (radio.checked) player.listenTo(radio.value); });
  }
  $('position').addEventListener('input', (e) => player.seek((e.target.value / 1000) * player.duration()));
  for (const canvas of [$('waveform'), $('spectra')]) {
    canvas.addEventListener('click', (e) => {
      const rect = canvas.getBoundingClientRect();
      const x = ((e.clientX - rect.left) / rect.width) * canvas.width;
      const fraction = (x - MARGIN.left) / (canvas.width - MARGIN.left - MARGIN.right);
      if (fraction >= 0 && fraction <= 1) player.seek(fraction * player.duration());
    });
  }
  // Space plays and pauses while the player has the focus.
  $('view').addEventListener('keydown', (e) => {
    if (e.key === ' ' && e.target.tagName !== 'BUTTON' && e.target.type !== 'range') {
      e.preventDefault();
      player.playing ? player.pause() : player.play();
    }
  });
  announce();
  $('status').textContent = `Ready: ${cores} conversion worker${cores === 1 ? '' : 's'}.`;
}

// The tests read the page's state through this.
window.voxkilnPage = { files, pool, player, select, makeBank, get selected() { return selected; } };

wire();
