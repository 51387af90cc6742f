// The web page in a real browser: Debian's Chromium, headless, driven by
// puppeteer-core over the DevTools protocol. The page is served from
// 127.0.0.1 by serve.mjs; fixture files made in code go into its file input;
// downloads are captured into a folder and compared with what the voxkiln
// command line writes for the same input.
//
// Environment (scripts/test-web.sh sets them):
//   VOXKILN_WEB      the built page (build/web)
//   VOXKILN_BIN      the native programs (voxkiln, voxkilnwin)
//   VOXKILN_TEST_NPM the folder where puppeteer-core is installed
//   VOXKILN_SHOTS    where screenshots go (build/web-screenshots)
//   VOXKILN_WORK     a scratch folder
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { serve } from './serve.mjs';
import { makeFixtures } from './fixtures.mjs';

const env = (name) => {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set: run the tests through scripts/test-web.sh`);
  return path.resolve(value);
};
const WEB = env('VOXKILN_WEB');
const BIN = env('VOXKILN_BIN');
const SHOTS = env('VOXKILN_SHOTS');
const WORK = env('VOXKILN_WORK');
const puppeteer = createRequire(env('VOXKILN_TEST_NPM') + '/')('puppeteer-core');

const voxkiln = (...args) => execFileSync(path.join(BIN, 'voxkiln'), args, { encoding: 'utf8' });

let server;
let browser;
let fixtures;
const outsideRequests = [];

before(async () => {
  fs.rmSync(WORK, { recursive: true, force: true });
  fs.mkdirSync(SHOTS, { recursive: true });
  fixtures = makeFixtures(path.join(WORK, 'fixtures'));
  server = await serve(WEB);
  const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', `--user-data-dir=${path.join(WORK, 'profile')}`,
                '--autoplay-policy=no-user-gesture-required'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, args,
                                     ignoreDefaultArgs: ['--headless=new'] });
});

after(async () => {
  if (browser) await browser.close();
  if (server) await server.close();
});

// A fresh page with its own download folder; every request it makes is
// checked against the page's own server.
async function openPage(name) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1100, height: 900 });
  page.on('request', (request) => {
    const url = request.url();
    if (!url.startsWith(server.url) && !url.startsWith('data:') && !url.startsWith('blob:' + server.url.slice(0, -1))) {
      outsideRequests.push(url);
    }
  });
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  page.errors = errors;
  const downloads = path.join(WORK, 'downloads', name);
  fs.mkdirSync(downloads, { recursive: true });
  const session = await page.createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  page.downloads = downloads;
  await page.goto(server.url, { waitUntil: 'load' });
  await page.waitForFunction(() => window.voxkilnPage !== undefined);
  return page;
}

// Sets the settings form as a user would, then tells the page.
async function setSettings(page, settings) {
  await page.evaluate((s) => {
    const set = (id, value) => {
      const el = document.getElementById(id);
      if (el.type === 'checkbox') el.checked = value;
      else el.value = String(value);
      el.dispatchEvent(new Event('change', { bubbles: true }));
      el.dispatchEvent(new Event('input', { bubbles: true }));
    };
    if (s.rate !== undefined) {
      const chip = [...document.getElementById('rate').options].some((o) => o.value === String(s.rate));
      set('rate', chip ? s.rate : 'other');
      if (!chip) set('rate-other', s.rate);
    }
    for (const key of ['mode', 'effort', 'model', 'gain', 'volume', 'normalize', 'shape', 'headroom']) {
      if (s[key] !== undefined) set(key, s[key]);
    }
    if (s.useClamp !== undefined) set('use-clamp', s.useClamp);
    if (s.bandwidth !== undefined) set('bandwidth', s.bandwidth);
    if (s.dcFilter !== undefined) set('dc-filter', s.dcFilter);
  }, settings);
}

async function addFiles(page, paths) {
  const input = await page.$('#files');
  await input.uploadFile(...paths);
}

async function waitSettled(page, timeout = 240000) {
  await page.waitForFunction(
      () => window.voxkilnPage.files.length > 0 &&
            window.voxkilnPage.files.every((f) => ['done', 'failed', 'cancelled'].includes(f.state)),
      { timeout, polling: 200 });
  return page.evaluate(() => window.voxkilnPage.files.map((f) => ({ name: f.name, state: f.state,
                                                                     message: f.message })));
}

// Clicks a button and waits for the file it downloads.
async function download(page, handle, name) {
  const target = path.join(page.downloads, name);
  fs.rmSync(target, { force: true });
  await handle.click();
  const deadline = Date.now() + 30000;
  while (Date.now() < deadline) {
    if (fs.existsSync(target) && !fs.existsSync(target + '.crdownload')) {
      await new Promise((r) => setTimeout(r, 100));
      return fs.readFileSync(target);
    }
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error(`no download of ${name}`);
}

async function rowButton(page, fileName, act) {
  const rows = await page.$$('#file-list > li');
  for (const row of rows) {
    const name = await row.$eval('.file-name', (el) => el.textContent);
    if (name === fileName) return row.$(`[data-act="${act}"]`);
  }
  throw new Error(`no row for ${fileName}`);
}

// The bytes of a RIFF WAVE's data chunk.
function waveData(bytes) {
  let offset = 12;
  while (offset + 8 <= bytes.length) {
    const id = bytes.toString('ascii', offset, offset + 4);
    const size = bytes.readUInt32LE(offset + 4);
    if (id === 'data') return bytes.subarray(offset + 8, offset + 8 + size);
    offset += 8 + size + (size & 1);
  }
  throw new Error('no data chunk');
}

const cliHelp = () => voxkiln('encode', '--help');
// Best mode's defaults as voxkiln encode --help states them.
let defaults = null;
function bestDefaults() {
  if (defaults) return defaults;
  const help = cliHelp();
  const value = (option) => {
    const match = help.match(new RegExp(`${option} [^\\n]*?=([^\\s]+)`));
    assert.ok(match, `voxkiln encode --help gives the default of ${option}`);
    return match[1];
  };
  const shape = help.match(/--shape\{([^}]+)\}/);
  assert.ok(shape, 'voxkiln encode --help gives the strength --shape stands for');
  defaults = { effort: Number(value('--effort')), model: value('--model'), headroom: Number(value('--headroom')),
               shape: Number(shape[1]) };
  return defaults;
}

// voxkiln report's JSON, with its table's clamp and players lines (without
// their labels) as `clampLine` and `playersLine`; `model` the model the file
// was encoded for.
function reportJson(source, adpcm, rate, model = 'chip') {
  const args = ['report', source, adpcm, '--rate', String(rate), '--model', model];
  const report = JSON.parse(voxkiln(...args, '--json'));
  const table = voxkiln(...args).split('\n');
  const line = (label) => {
    const found = table.find((l) => l.startsWith(`${label} `));
    assert.ok(found, `voxkiln report has a ${label} line`);
    return found.replace(new RegExp(`^${label} +`), '');
  };
  report.clampLine = line('clamp');
  report.playersLine = line('players');
  return report;
}

// The figures of a model that need no source (levels and clamps), as the
// page and voxkiln report give them: [what, page's, report's].
const sourceFreeFigures = (f, r) => [['peak', f.peak, r.peak_accumulator], ['clamp_acts', f.clampActs, r.clamp_acts],
  ['clamp from 0', f.clampFrom0, r.clamp_acts_from_0], ['clamp from -2', f.clampFromMinus2, r.clamp_acts_from_minus_2]];

// The page's figures of a file: every model's, where the clamp-free decoder
// differs, and the table's lines, columns and row names.
function pageFigures(page, fileName) {
  return page.evaluate((n) => {
    const page = window.voxkilnPage;
    const file = page.files.find((f) => f.name === n);
    page.select(file.id);
    const figures = document.getElementById('figures');
    return { result: { figures: file.result.figures, unclamped: file.result.unclamped, rate: file.result.settings.rate },
             table: { line: figures.querySelector('.clamp-line').textContent,
                      players: figures.querySelector('.players-line').textContent,
                      columns: [...figures.querySelectorAll('thead th')].map((th) => th.textContent.split(' ')[0]),
                      rows: [...figures.querySelectorAll('tbody th')].map((th) => th.textContent) } };
  }, fileName);
}
// The report's figures under one decoder model.
function modelFigures(report, model) {
  const figures = (report.models || []).find((m) => m.model === model);
  assert.ok(figures, `the report's JSON has the ${model} model: ${JSON.stringify(report).slice(0, 300)}`);
  assert.equal(typeof figures.snr_db, 'number', `a whole-band SNR in ${JSON.stringify(figures).slice(0, 300)}`);
  return figures;
}

// The figures the page has for a file, under every decoder model, are those
// of voxkiln report on the same source and bytes (to 1e-6, far inside a
// tenth of a dB), and its figures table shows every model's column, the
// clamp row and the report's clamp line.
async function assertReportFigures(page, fileName, report, key) {
  const { result, table } = await pageFigures(page, fileName);
  const models = report.models.map((m) => m.model);
  assert.deepEqual(models, ['chip', 'clamp10', 'leaky', 'unclamped', 'mdx', 'x68sound']);
  assert.deepEqual(table.columns.slice(1).sort(), [...models].sort(), `${key}: the page's columns`);
  for (const row of ['SNR, whole band', 'Clamp acts', 'Clamp from 0', 'Clamp from −2']) {
    assert.ok(table.rows.includes(row), `${key}: the page's rows ${table.rows}`);
  }
  assert.equal(table.line, `Clamp: ${report.clampLine}.`, `${key}: the page's clamp line`);
  assert.equal(table.players, `Players: ${report.playersLine}`, `${key}: the page's players line`);
  const atSecond = (sample) => (sample < 0 ? null : sample / result.rate);
  for (const m of models) {
    const r = modelFigures(report, m);
    const f = result.figures[m];
    const pairs = { snr: [f.snr, r.snr_db], snr_kept: [f.snrKept, r.snr_kept_band_db], gain: [f.gain, r.gain],
                    segmental: [f.snrSegmental, r.segmental_snr_db], delay: [f.delay, r.delay_samples],
                    peak: [f.peak, r.peak_accumulator], clamp_acts: [f.clampActs, r.clamp_acts] };
    for (const [what, [pageValue, reportValue]] of Object.entries(pairs)) {
      assert.ok(Math.abs(pageValue - reportValue) < 1e-6,
                `${key}, ${m}: the page shows ${what} ${pageValue}, voxkiln report ${reportValue}`);
    }
    for (const [what, pageValue, reportValue] of sourceFreeFigures(f, r)) {
      assert.equal(pageValue, reportValue, `${key}, ${m}: the page shows ${what} ${pageValue}, voxkiln report ${reportValue}`);
    }
    assert.equal(atSecond(f.clampFirst), r.first_clamp_s, `${key}, ${m}: the first clamp`);
  }
  assert.deepEqual({ against: result.unclamped.against, count: result.unclamped.count,
                     first: atSecond(result.unclamped.first) },
                   { against: report.unclamped.against, count: report.unclamped.differing_samples,
                     first: report.unclamped.first_difference_s }, `${key}: where the unclamped decoder differs`);
}

test('seed mode writes the bytes of voxkiln encode --mode seed and of voxkilnwin, with voxkiln report\'s figures', async () => {
  const page = await openPage('seed');
  for (const rate of [15625, 7813]) {
    await page.evaluate(() => document.getElementById('clear').click());
    await setSettings(page, { mode: 'seed', rate });
    await addFiles(page, [fixtures.voice, fixtures.drums, fixtures.stereo24]);
    const rows = await waitSettled(page);
    assert.deepEqual(rows.map((r) => r.state), ['done', 'done', 'done'], JSON.stringify(rows));
    for (const source of [fixtures.voice, fixtures.drums, fixtures.stereo24]) {
      const name = path.basename(source).replace(/\.wav$/, '.pcm');
      const bytes = await download(page, await rowButton(page, path.basename(source), 'pcm'), name);
      const expected = path.join(WORK, `cli-seed-${rate}-${name}`);
      voxkiln('encode', '--mode', 'seed', '-r', String(rate), '-q', '-f', '-o', expected, source);
      assert.ok(bytes.equals(fs.readFileSync(expected)), `${name} at ${rate} Hz: page and command line differ`);
      await assertReportFigures(page, path.basename(source), reportJson(source, expected, rate), `${name} at ${rate} Hz`);
      if (rate === 15625) {
        // The .wav preview holds what voxkiln decode makes of the bytes.
        const wav = await download(page, await rowButton(page, path.basename(source), 'wav'), name.replace(/\.pcm$/, '.chip.wav'));
        const decoded = path.join(WORK, `cli-decoded-${name}.wav`);
        voxkiln('decode', '-q', '-f', '-o', decoded, expected);
        assert.ok(waveData(wav).equals(waveData(fs.readFileSync(decoded))), `${name}: preview and voxkiln decode differ`);
        assert.equal(wav.readUInt32LE(24), rate);
      }
      if (source !== fixtures.stereo24) {
        // voxkilnwin takes 16-bit mono WAVE only.
        const compatible = path.join(WORK, `win-${rate}-${name}`);
        execFileSync(path.join(BIN, 'voxkilnwin'), [source, compatible, String(rate), '256']);
        assert.ok(bytes.equals(fs.readFileSync(compatible)), `${name} at ${rate} Hz: page and voxkilnwin differ`);
      }
    }
  }
  // The zip holds every .pcm as downloaded.
  const zip = await download(page, await page.$('#download-zip'), 'voxkiln.zip');
  const unzipped = path.join(WORK, 'unzipped');
  fs.rmSync(unzipped, { recursive: true, force: true });
  fs.writeFileSync(path.join(WORK, 'all.zip'), zip);
  execFileSync('unzip', ['-q', path.join(WORK, 'all.zip'), '-d', unzipped]);
  assert.deepEqual(fs.readdirSync(unzipped).sort(), ['drums.pcm', 'stereo24.pcm', 'voice.pcm']);
  for (const name of fs.readdirSync(unzipped)) {
    assert.ok(fs.readFileSync(path.join(unzipped, name)).equals(fs.readFileSync(path.join(page.downloads, name))), name);
  }
  if (page.errors.length) assert.fail(page.errors.join('\n'));
  await page.close();
});

// The command line's best mode on `source` with the page's settings `s`.
function nativeBest(source, out, s) {
  const options = [];
  if (s.effort !== undefined) options.push('--effort', String(s.effort));
  if (s.model !== undefined) options.push('--model', s.model);
  // The page's shaping is --shape alone, at its default strength.
  if (s.shape) options.push('--shape');
  if (s.headroom !== undefined) options.push('--headroom', String(s.headroom));
  if (s.useClamp) options.push('--use-clamp');
  if (s.bandwidth !== undefined) options.push('--bandwidth', String(s.bandwidth));
  if (s.dcFilter === false) options.push('--no-dc-filter');
  voxkiln('encode', '--mode', 'best', '-r', '15625', ...options, '-q', '-f', '-o', out, source);
}

// Best mode's settings that change what the search does, each against the
// same settings run natively: the page runs the command line's own pipeline
// (its converter is libsoxr too), so the bytes are the same; the figures the
// page shows are voxkiln report's, and the accumulator stays inside the
// headroom's range. The drum loop peaks at 0 dBFS: with --use-clamp the
// search holds it at the clamp, which changes its bytes under both clamps.
const BEST_CASES = [
  { name: 'headroom', settings: { headroom: 12, effort: 3 }, sources: ['drums'] },
  { name: 'use-clamp', settings: { useClamp: true }, sources: ['drums'] },
  { name: 'clamp10-use-clamp', settings: { model: 'clamp10', useClamp: true, effort: 3 }, sources: ['drums'] },
  { name: 'clamp10-shaped', settings: { model: 'clamp10', shape: true, effort: 3 }, sources: ['voice'] },
  { name: 'narrow-band-dc-kept', settings: { bandwidth: 0.8, dcFilter: false, effort: 3 }, sources: ['voice'] },
  { name: 'defaults', settings: {}, sources: ['voice', 'drums'] },
];

test('best mode writes the bytes of voxkiln encode and shows the figures of voxkiln report', async (t) => {
  const page = await openPage('best');
  const measured = {};
  // A headroom that leaves the model too little range fails the file with
  // best mode's reason.
  await setSettings(page, { mode: 'best', model: 'clamp10', headroom: 12 });
  await addFiles(page, [fixtures.voice]);
  const [refused] = await waitSettled(page);
  assert.equal(refused.state, 'failed');
  assert.match(refused.message, /headroom of 12\.0 dB leaves the clamp10 model too little range/);
  for (const { name, settings, sources } of BEST_CASES) {
    await page.evaluate(() => document.getElementById('clear').click());
    await setSettings(page, { mode: 'best', rate: 15625, effort: bestDefaults().effort, model: 'chip', shape: false,
                              headroom: 0, useClamp: false, bandwidth: 0.95, dcFilter: true, ...settings });
    await addFiles(page, sources.map((s) => fixtures[s]));
    const rows = await waitSettled(page);
    assert.deepEqual(rows.map((r) => r.state), sources.map(() => 'done'), `${name}: ${JSON.stringify(rows)}`);
    if (name === 'defaults') {
      await page.evaluate(() => window.voxkilnPage.select(window.voxkilnPage.files[0].id));
      await page.screenshot({ path: path.join(SHOTS, 'best-mode-done.png'), fullPage: true });
    }
    const model = settings.model || 'chip';
    for (const source of sources.map((s) => fixtures[s])) {
      const base = path.basename(source, '.wav');
      const key = `${name}/${base}`;
      const bytes = await download(page, await rowButton(page, `${base}.wav`, 'pcm'), `${base}.pcm`);
      const nativePcm = path.join(WORK, `native-best-${name}-${base}.pcm`);
      nativeBest(source, nativePcm, settings);
      assert.ok(bytes.equals(fs.readFileSync(nativePcm)), `${key}: page and command line differ`);
      const report = reportJson(source, nativePcm, 15625, model);
      await assertReportFigures(page, `${base}.wav`, report, key);
      const figures = modelFigures(report, model);
      if (settings.useClamp) assert.ok(figures.clamp_acts > 0, `${key}: the file leans on the ${model}'s clamp`);
      else assert.equal(figures.clamp_acts, 0, `${key}: no clamp acts`);
      // The .wav preview and the player are at the model's full level: the
      // accumulator's peak over the model's full scale, on 16 bits and as
      // the player's samples, so the drum loop peaks near 0 dBFS when no
      // headroom is asked for.
      const fullScale = -figures.lower_limit;
      const peak = figures.peak_accumulator / fullScale;
      const wav = waveData(await download(page, await rowButton(page, `${base}.wav`, 'wav'), `${base}.${model}.wav`));
      let wavPeak = 0;
      for (let i = 0; i + 1 < wav.length; i += 2) wavPeak = Math.max(wavPeak, Math.abs(wav.readInt16LE(i)));
      assert.ok(Math.abs(wavPeak - Math.min(32767, peak * 32768)) <= 1, `${key}: the preview peaks at ${wavPeak}, ${peak}`);
      const playerPeak = await page.evaluate((n) => window.voxkilnPage.files.find((f) => f.name === n).result.chip
                                                 .reduce((a, v) => Math.max(a, Math.abs(v)), 0), `${base}.wav`);
      assert.ok(Math.abs(playerPeak - peak) < 1e-6, `${key}: the player peaks at ${playerPeak}, ${peak}`);
      if (base === 'drums' && !settings.headroom) assert.ok(peak > 0.89, `${key}: the drum loop decodes to a peak of ${peak}`);
      measured[key] = { snr: figures.snr_db, kept: figures.snr_kept_band_db };
      const room = 10 ** (-(settings.headroom || 0) / 20);
      const range = [Math.ceil(figures.lower_limit * room), Math.floor(figures.upper_limit * room)];
      assert.ok(figures.peak_accumulator <= Math.max(-range[0], range[1]),
                `${key}: the accumulator reaches ${figures.peak_accumulator}, outside ${range}`);
    }
  }
  // The page at work, for the README: the drum loop of the last case in
  // view, the player part-way through.
  await page.evaluate(() => {
    const page = window.voxkilnPage;
    page.select(page.files.find((f) => f.name === 'drums.wav').id);
    page.player.seek(0.9);
  });
  const top = await page.$eval('#settings', (el) => el.getBoundingClientRect().top + window.scrollY);
  const bottom = await page.$eval('#figures', (el) => el.getBoundingClientRect().bottom + window.scrollY);
  await page.screenshot({ path: path.join(SHOTS, 'overview.png'),
                          clip: { x: 0, y: top - 8, width: 1100, height: bottom - top + 24 }, captureBeyondViewport: true });
  t.diagnostic(`SNR (dB, voxkiln report, under the model encoded for): ${JSON.stringify(measured)}`);
  fs.writeFileSync(path.join(WORK, 'best-mode-snr.json'), JSON.stringify(measured, null, 2));
  if (page.errors.length) assert.fail(page.errors.join('\n'));
  await page.close();
});

test('the PDX download equals voxkiln pdx build of the downloaded list and files', async () => {
  const page = await openPage('pdx');
  await setSettings(page, { mode: 'seed' });
  await addFiles(page, [fixtures.voice, fixtures.drums, fixtures.float32]);
  const rows = await waitSettled(page);
  assert.deepEqual(rows.map((r) => r.state), ['done', 'done', 'done']);
  // Notes 0, 1, 2 from the button, then drums moved to note 100 (bank 1).
  await page.click('#number-notes');
  const note = await page.$$('#file-list .note');
  await note[1].click({ clickCount: 3 });
  await note[1].type('100');
  await page.$eval('#bank-name', (el) => { el.value = 'kit'; });
  const table = await page.$$eval('#bank-table tbody tr', (rows) => rows.map((r) => [...r.cells].slice(0, 3).map((c) => c.textContent)));
  assert.deepEqual(table, [['0', '0', 'voice.pcm'], ['0', '2', 'float32.pcm'], ['1', '4', 'drums.pcm']]);
  // Which drivers play each note whole, from the module's drivers table: a
  // note in bank 1 is beyond the standard driver alone and simple readers.
  await page.waitForFunction(() => [...document.querySelectorAll('#bank-table tbody tr')]
    .every((r) => r.cells[5].textContent !== '…'));
  const drivers = await page.$$eval('#bank-table tbody tr', (rows) => rows.map((r) => r.cells[5].textContent));
  assert.deepEqual(drivers, ['mxdrv,pcm8,mdxplay,basic', 'mxdrv,pcm8,mdxplay,basic', 'pcm8,mdxplay']);
  const pdx = await download(page, await page.$('#download-pdx'), 'kit.pdx');
  const pdl = await download(page, await page.$('#download-pdl'), 'kit.pdl');
  for (const source of [fixtures.voice, fixtures.drums, fixtures.float32]) {
    const name = path.basename(source, '.wav') + '.pcm';
    await download(page, await rowButton(page, path.basename(source), 'pcm'), name);
  }
  await page.screenshot({ path: path.join(SHOTS, 'pdx-bank.png'), fullPage: true });
  const list = path.join(page.downloads, 'kit.pdl');
  assert.equal(fs.readFileSync(list, 'utf8'), pdl.toString('utf8'));
  // Every note's line records the rate it was converted at.
  const rate = await page.$eval('#rate', (el) => el.value);
  const lines = pdl.toString('utf8').split('\n').filter((l) => /^\d+=/.test(l));
  assert.equal(lines.length, 3);
  for (const line of lines) assert.match(line, /^\d+$/.test(rate) ? new RegExp(` rate=${rate}$`) : / rate=\d+$/, line);
  const reference = path.join(WORK, 'cli-kit.pdx');
  voxkiln('pdx', 'build', list, '-o', reference, '-f');
  assert.ok(pdx.equals(fs.readFileSync(reference)), 'page bank and voxkiln pdx build differ');
  if (page.errors.length) assert.fail(page.errors.join('\n'));
  await page.close();
});

// The rows of one of the opened section's tables, as text.
const openedRows = (page, caption) => page.$$eval('#opened table', (tables, c) => {
  const table = tables.find((t) => t.caption.textContent === c);
  return table ? [...table.tBodies[0].rows].map((r) => [...r.cells].map((cell) => cell.textContent)) : null;
}, caption);

test('an ADPCM file opens: heard under the chosen model, measured without a source, then against one', async () => {
  const page = await openPage('open-pcm');
  const adpcm = path.join(WORK, 'opened', 'drums.pcm');
  fs.mkdirSync(path.dirname(adpcm), { recursive: true });
  voxkiln('encode', fixtures.drums, '-o', adpcm, '-f', '-q');
  await setSettings(page, { model: 'clamp10' });
  await addFiles(page, [adpcm]);
  const [row] = await waitSettled(page);
  assert.equal(row.state, 'done', row.message);
  const bytes = fs.readFileSync(adpcm);
  assert.equal(row.message, `MSM6258 ADPCM, ${bytes.length.toLocaleString('en')} bytes, ` +
               `${(2 * bytes.length / 15625).toFixed(2)} s at 15625 Hz (the rate assumed), no source`);
  // What is heard is the file under the chosen model, as voxkiln decode plays it.
  const preview = await download(page, await rowButton(page, 'drums.pcm', 'wav'), 'drums.clamp10.wav');
  const decoded = path.join(WORK, 'opened', 'drums.clamp10.wav');
  voxkiln('decode', adpcm, '--model', 'clamp10', '-o', decoded, '-f', '-q');
  assert.ok(waveData(preview).equals(waveData(fs.readFileSync(decoded))), 'the page hears what voxkiln decode plays');
  // Without a source: the levels and clamps of every model, no SNR, and the
  // players line, each as voxkiln report gives them of the same bytes.
  const report = reportJson(fixtures.drums, adpcm, 15625, 'clamp10');
  const { result, table } = await pageFigures(page, 'drums.pcm');
  assert.ok(!table.rows.includes('SNR, whole band') && !table.rows.includes('Best delay'), `${table.rows}`);
  for (const r of ['Peak', 'Clamp acts', 'Clamp from 0', 'Clamp from −2']) assert.ok(table.rows.includes(r), r);
  assert.equal(table.players, `Players: ${report.playersLine}`);
  for (const m of report.models) {
    for (const [what, pageValue, reportValue] of sourceFreeFigures(result.figures[m.model], m)) {
      assert.equal(pageValue, reportValue, `${m.model}: ${what}`);
    }
  }
  assert.ok(await page.$eval('#listen-original', (el) => el.disabled), 'no original to hear');
  await page.screenshot({ path: path.join(SHOTS, 'opened-pcm.png'), fullPage: true });
  // With its source the file is measured as voxkiln report measures it.
  const input = await (await rowButton(page, 'drums.pcm', 'source')).evaluateHandle((b) => b.nextElementSibling);
  await input.uploadFile(fixtures.drums);
  await page.waitForFunction(() => window.voxkilnPage.files[0].state === 'done' &&
                                   window.voxkilnPage.files[0].result.opened.source === 'drums.wav', { timeout: 60000 });
  await assertReportFigures(page, 'drums.pcm', report, 'opened with its source');
  assert.ok(!(await page.$eval('#listen-original', (el) => el.disabled)), 'the source can be heard');
  if (page.errors.length) assert.fail(page.errors.join('\n'));
  await page.close();
});

test('a PDX bank opens as pdx list shows it, and a note of it is heard and measured', async () => {
  const page = await openPage('open-pdx');
  const dir = path.join(WORK, 'opened-bank');
  fs.mkdirSync(dir, { recursive: true });
  for (const name of ['voice', 'drums']) voxkiln('encode', fixtures[name], '-o', path.join(dir, `${name}.pcm`), '-f', '-q');
  fs.writeFileSync(path.join(dir, 'kit.pdl'), '0=voice.pcm\n100=drums.pcm\n101=drums.pcm\n');
  voxkiln('pdx', 'build', path.join(dir, 'kit.pdl'), '-o', path.join(dir, 'kit.pdx'), '-f');
  // voxkiln pdx list's rows: bank, note, length and the drivers column.
  const listed = voxkiln('pdx', 'list', path.join(dir, 'kit.pdx')).split('\n').filter((l) => /^ +\d+ +\d+ /.test(l))
    .map((l) => l.trim().split(/ +/)).map((f) => [f[0], f[1], Number(f[3]).toLocaleString('en'), f[14]]);
  assert.equal(listed.length, 3);
  await addFiles(page, [path.join(dir, 'kit.pdx')]);
  await page.waitForFunction(() => document.querySelectorAll('#opened table tbody tr').length === 3);
  const rows = await openedRows(page, 'The notes of kit.pdx');
  assert.deepEqual(rows.map((r) => [r[0], r[1], r[2], r[4]]), listed);
  // Seconds at the form's rate; note 101 shares note 100's data.
  assert.equal(rows[1][3], (2 * fs.statSync(path.join(dir, 'drums.pcm')).size / 15625).toFixed(2));
  assert.deepEqual(rows.map((r) => r[5]), ['', '', '100']);
  const buttons = await page.$$('#opened table tbody button');
  await buttons[1].click();
  await page.waitForFunction(() => window.voxkilnPage.files.length === 1 && window.voxkilnPage.files[0].state === 'done' &&
                                   window.voxkilnPage.selected === window.voxkilnPage.files[0].id, { timeout: 60000 });
  const note = await page.evaluate(() => {
    const f = window.voxkilnPage.files[0];
    return { name: f.name, bytes: [...f.result.adpcm], view: document.getElementById('view-name').textContent };
  });
  assert.equal(note.name, 'kit-0100.pcm');
  assert.equal(note.view, 'kit-0100.pcm');
  assert.ok(Buffer.from(note.bytes).equals(fs.readFileSync(path.join(dir, 'drums.pcm'))), 'the note is the file it was built from');
  await page.screenshot({ path: path.join(SHOTS, 'opened-pdx.png'), fullPage: true });
  if (page.errors.length) assert.fail(page.errors.join('\n'));
  await page.close();
});

test('a bank list opens with its lines and rates, and names the files it lacks until they are dropped', async () => {
  const page = await openPage('open-pdl');
  const dir = path.join(WORK, 'opened-list');
  fs.mkdirSync(dir, { recursive: true });
  const list = path.join(dir, 'kit.pdl');
  // A list from an X68000 disk: names in another case, one without its
  // extension, a rate, a line pdx build refuses.
  fs.writeFileSync(list, '* kit\n0=KICK.PCM rate=7813\n1=snare\n100=hat.wav\n9999=big.pcm\n');
  const kick = path.join(dir, 'kick.pcm');
  fs.writeFileSync(kick, Buffer.alloc(200, 0x17));
  await addFiles(page, [list, kick]);
  await page.waitForSelector('#opened .opened-missing');
  const missing = () => page.$eval('#opened .opened-missing', (el) => el.textContent);
  assert.deepEqual(await openedRows(page, 'The lines of kit.pdl'), [
    ['2', '0', '0', 'KICK.PCM', 'rate=7813', 'yes (KICK.PCM)'],
    ['3', '0', '1', 'snare', '', 'missing'],
    ['4', '1', '4', 'hat.wav', '', 'missing'],
  ]);
  assert.match(await missing(), /^Missing for building its bank: snare, hat\.wav;/);
  const problems = await page.$$eval('#opened .opened-problems li', (items) => items.map((li) => li.textContent));
  assert.equal(problems.length, 1, problems.join(' | '));
  assert.match(problems[0], /^kit\.pdl:5: /);
  const snare = path.join(dir, 'snare.pcm');
  fs.writeFileSync(snare, Buffer.alloc(100, 0x17));
  fs.copyFileSync(fixtures.drums, path.join(dir, 'hat.wav'));
  await addFiles(page, [snare, path.join(dir, 'hat.wav')]);
  await page.waitForFunction(() => document.querySelector('#opened .opened-missing').textContent.startsWith('Every file'));
  assert.deepEqual((await openedRows(page, 'The lines of kit.pdl')).map((r) => r[5]),
                   ['yes (KICK.PCM)', 'yes (snare.pcm)', 'yes (hat.wav)']);
  await waitSettled(page);
  if (page.errors.length) assert.fail(page.errors.join('\n'));
  await page.close();
});

test('bad files fail alone, each with a message on its row; FLAC goes through the browser\'s decoder', async () => {
  const page = await openPage('bad');
  await setSettings(page, { mode: 'best', effort: 2 });
  const flac = path.join(WORK, 'fixtures', 'stereo24.flac');
  execFileSync('sox', [fixtures.stereo24, flac]);
  // Half an hour of silence in 2.5 MB: refused from its header,
  // before the browser decodes it into memory.
  const silence = path.join(WORK, 'fixtures', 'silence.flac');
  execFileSync('sox', ['-n', '-r', '8000', '-c', '1', '-b', '16', silence, 'trim', '0', '1800']);
  // Files of the chip's own kinds: 64 bytes of ADPCM open as such; the same
  // bytes as a bank are no bank's table, and the page says so.
  const chipFiles = ['kick.pcm', 'drums.pdx'].map((name) => {
    const made = path.join(WORK, 'fixtures', name);
    fs.writeFileSync(made, Buffer.alloc(64, 0x17));
    return made;
  });
  await addFiles(page, [fixtures.voice, fixtures.broken, fixtures.garbage, fixtures.huge, fixtures.stereo24,
                        fixtures.float32, flac, silence, fixtures.spikes, fixtures.oneHertz, ...chipFiles]);
  const rows = await waitSettled(page);
  const state = Object.fromEntries(rows.map((r) => [r.name, r]));
  for (const good of ['voice.wav', 'stereo24.wav', 'float32.wav', 'stereo24.flac', 'spikes.wav']) {
    assert.equal(state[good].state, 'done', good);
  }
  // Samples that are not a number or infinite spoil nothing after them: the
  // chip still follows the voice in the last quarter second.
  const tail = await page.evaluate(() => {
    const chip = window.voxkilnPage.files.find((f) => f.name === 'spikes.wav').result.chip;
    const last = chip.subarray(chip.length - Math.round(chip.length / 4));
    return { finite: last.every(Number.isFinite), rms: Math.sqrt(last.reduce((a, v) => a + v * v, 0) / last.length) };
  });
  assert.ok(tail.finite && tail.rms > 0.05, JSON.stringify(tail));
  // Two seconds of stereo, decoded by the browser at 48 kHz and mixed to
  // mono, give two seconds at 15625 Hz, as the WAVE of the same sound does.
  const info = await page.evaluate(() => Object.fromEntries(window.voxkilnPage.files.filter((f) => f.result)
      .map((f) => [f.name, { rate: f.result.info.rate, channels: f.result.info.channels, bytes: f.result.adpcm.length }])));
  assert.deepEqual(info['stereo24.flac'], { rate: 48000, channels: 2, bytes: info['stereo24.wav'].bytes });
  assert.equal(state['broken.wav'].state, 'failed');
  assert.match(state['broken.wav'].message, /damaged WAVE/);
  assert.equal(state['garbage.mp3'].state, 'failed');
  assert.match(state['garbage.mp3'].message, /cannot decode/);
  assert.equal(state['huge.wav'].state, 'failed');
  assert.match(state['huge.wav'].message, /300 MB, more than the page takes/);
  assert.equal(state['silence.flac'].state, 'failed');
  assert.match(state['silence.flac'].message, /plays for 30 minutes, more than the page takes/);
  assert.equal(state['kick.pcm'].state, 'done');
  assert.match(state['kick.pcm'].message, /^MSM6258 ADPCM, 64 bytes, 0\.01 s at 15625 Hz \(the rate assumed\), no source$/);
  assert.equal(state['drums.pdx'], undefined, 'a bank gets no file row');
  await page.waitForSelector('#opened .opened-error');
  assert.match(await page.$eval('#opened .opened-error', (el) => el.textContent), /^drums\.pdx: is .+, not a PDX bank$/);
  // Best mode keeps the rate ratio seed mode and the command line keep.
  assert.equal(state['one-hertz.wav'].state, 'failed');
  assert.match(state['one-hertz.wav'].message, /cannot convert 1 Hz to 15625 Hz: at most 64 times the source's rate/);
  // The row names the file in its message.
  const shown = await page.$$eval('#file-list [data-state="failed"] .file-message', (els) => els.map((e) => e.textContent));
  assert.ok(shown.some((text) => text.startsWith('huge.wav: ')), shown.join(' | '));
  await page.screenshot({ path: path.join(SHOTS, 'failures.png'), fullPage: true });
  if (page.errors.length) assert.fail(page.errors.join('\n'));
  await page.close();
});

// AIFF and AIFF-C as sox writes them, read by the page's own reader: the
// bytes of voxkiln encode --mode seed on the same file.
const AIFF_CASES = [
  { name: 'voice.aiff', source: 'voice', sox: [], encoding: '16-bit integer (AIFF)' },
  { name: 'stereo24.aif', source: 'stereo24', sox: [], encoding: '24-bit integer (AIFF)' },
  { name: 'float32.aifc', source: 'float32', sox: ['-e', 'floating-point', '-b', '32'], encoding: '32-bit float (AIFF-C)' },
];

test('AIFF and AIFF-C are read at their own rate and give the command line\'s bytes', async () => {
  const page = await openPage('aiff');
  await setSettings(page, { mode: 'seed' });
  const made = AIFF_CASES.map((c) => {
    const file = path.join(WORK, 'fixtures', c.name);
    execFileSync('sox', [fixtures[c.source], ...c.sox, file]);
    return file;
  });
  // Damaged ones fail with the reader's reason: cut inside the common chunk,
  // and a sound data chunk that is not there.
  const aiff = fs.readFileSync(made[0]);
  const comm = aiff.indexOf('COMM');
  const cut = path.join(WORK, 'fixtures', 'cut.aiff');
  fs.writeFileSync(cut, aiff.subarray(0, comm + 14));
  const noData = path.join(WORK, 'fixtures', 'nodata.aiff');
  const header = Buffer.from(aiff.subarray(0, comm + 8 + aiff.readUInt32BE(comm + 4)));
  header.writeUInt32BE(header.length - 8, 4);
  fs.writeFileSync(noData, header);
  await addFiles(page, [...made, cut, noData]);
  const rows = await waitSettled(page);
  assert.deepEqual(rows.map((r) => r.state), [...AIFF_CASES.map(() => 'done'), 'failed', 'failed'], JSON.stringify(rows));
  assert.match(rows[AIFF_CASES.length].message, /damaged AIFF file: the common chunk is cut short/);
  assert.match(rows[AIFF_CASES.length + 1].message, /damaged AIFF file: no sound data chunk/);
  for (const [i, c] of AIFF_CASES.entries()) {
    const info = await page.evaluate((n) => window.voxkilnPage.files.find((f) => f.name === n).result.info, c.name);
    assert.equal(info.encoding, c.encoding, c.name);
    const pcm = c.name.replace(/\.\w+$/, '.pcm');
    const bytes = await download(page, await rowButton(page, c.name, 'pcm'), pcm);
    const expected = path.join(WORK, `cli-aiff-${pcm}`);
    voxkiln('encode', '--mode', 'seed', '-q', '-f', '-o', expected, made[i]);
    assert.ok(bytes.equals(fs.readFileSync(expected)), `${c.name}: page and command line differ`);
  }
  if (page.errors.length) assert.fail(page.errors.join('\n'));
  await page.close();
});

test('the view shows the file that finishes first, also when the files convert again', async () => {
  const page = await openPage('first-done');
  await setSettings(page, { mode: 'best' });
  await addFiles(page, [fixtures.long, fixtures.voice]);
  const voiceFirst = () => page.evaluate(() => {
    const p = window.voxkilnPage;
    return { selected: p.files.find((f) => f.id === p.selected)?.name, long: p.files[0].state };
  });
  await page.waitForFunction(() => window.voxkilnPage.files[1].state === 'done', { timeout: 120000, polling: 50 });
  assert.deepEqual(await voiceFirst(), { selected: 'voice.wav', long: 'working' });
  // The long file in view, then both again: the view goes to the file that
  // finishes first, not to the one it showed.
  await waitSettled(page);
  await (await rowButton(page, 'long.wav', 'view')).click();
  await page.click('#convert');
  await page.waitForFunction(() => window.voxkilnPage.files[1].state === 'done', { timeout: 120000, polling: 50 });
  assert.deepEqual(await voiceFirst(), { selected: 'voice.wav', long: 'working' });
  await waitSettled(page);
  if (page.errors.length) assert.fail(page.errors.join('\n'));
  await page.close();
});

test('a setting changed after converting marks the files as stale, and a zip of mixed settings says so', async () => {
  const page = await openPage('stale');
  await setSettings(page, { mode: 'seed', rate: 15625 });
  await addFiles(page, [fixtures.voice, fixtures.drums]);
  await waitSettled(page);
  const staleState = () => page.evaluate(() => ({
    rows: [...document.querySelectorAll('#file-list > li')].map((li) => li.classList.contains('stale')),
    notice: document.getElementById('stale-notice').hidden ? '' : document.getElementById('stale-notice').textContent,
    messages: [...document.querySelectorAll('#file-list .file-message')].map((m) => m.textContent),
  }));
  assert.deepEqual((await staleState()).rows, [false, false]);
  await setSettings(page, { rate: 7813 });
  let state = await staleState();
  assert.deepEqual(state.rows, [true, true]);
  assert.match(state.notice, /2 files were converted with other settings/);
  assert.match(state.messages[0], /converted with other settings \(--mode seed --rate 15625\)/);
  // Back to the settings they were made with: nothing is stale.
  await setSettings(page, { rate: 15625 });
  assert.deepEqual((await staleState()).rows, [false, false]);
  // One file again at 7813 Hz: the other stays marked, and the zip of both
  // carries the list of which has which.
  await setSettings(page, { rate: 7813 });
  await (await rowButton(page, 'voice.wav', 'retry')).click();
  await waitSettled(page);
  state = await staleState();
  assert.deepEqual(state.rows, [false, true]);
  assert.match(state.notice, /1 file was converted/);
  const zip = await download(page, await page.$('#download-zip'), 'voxkiln.zip');
  const zipPath = path.join(WORK, 'mixed.zip');
  fs.writeFileSync(zipPath, zip);
  const listed = execFileSync('unzip', ['-Z1', zipPath], { encoding: 'utf8' }).trim().split('\n').sort();
  assert.deepEqual(listed, ['drums.pcm', 'settings.txt', 'voice.pcm']);
  const list = execFileSync('unzip', ['-p', zipPath, 'settings.txt'], { encoding: 'utf8' });
  assert.match(list, /voice\.pcm: --mode seed --rate 7813/);
  assert.match(list, /drums\.pcm: --mode seed --rate 15625/);
  assert.match(await page.$eval('#status', (el) => el.textContent), /2 different settings/);
  // Convert them again: every file at the form's settings.
  await page.click('#convert-stale');
  await waitSettled(page);
  assert.deepEqual((await staleState()).rows, [false, false]);
  assert.equal(await page.$eval('#stale-notice', (el) => el.hidden), true);
  if (page.errors.length) assert.fail(page.errors.join('\n'));
  await page.close();
});

test('opened from disk, the page says it cannot start and how to serve it', async () => {
  const page = await browser.newPage();
  await page.goto('file://' + path.resolve(WEB, 'index.html'), { waitUntil: 'load' });
  const shown = await page.$eval('#start-problem', (el) => (el.hidden ? '' : el.textContent));
  assert.match(shown, /cannot run opened from a file/);
  assert.match(shown, /python3 -m http\.server/);
  await page.close();
  // Served, it starts and says nothing of the kind.
  const served = await openPage('served');
  assert.equal(await served.$eval('#start-problem', (el) => el.hidden), true);
  await served.close();
});

test('cancel ends one conversion and leaves the others', async () => {
  const page = await openPage('cancel');
  await setSettings(page, { mode: 'best', effort: 9 });
  await addFiles(page, [fixtures.long, fixtures.voice]);
  await page.waitForFunction(() => {
    const long = window.voxkilnPage.files[0];
    return long.state === 'working' && long.progress > 0.36;
  }, { timeout: 120000, polling: 100 });
  await page.screenshot({ path: path.join(SHOTS, 'converting.png'), fullPage: false });
  await (await rowButton(page, 'long.wav', 'cancel')).click();
  const rows = await waitSettled(page);
  assert.deepEqual(rows.map((r) => r.state), ['cancelled', 'done']);
  // The pool still works after its worker was ended.
  await (await rowButton(page, 'voice.wav', 'retry')).click();
  const again = await waitSettled(page);
  assert.deepEqual(again.map((r) => r.state), ['cancelled', 'done']);
  if (page.errors.length) assert.fail(page.errors.join('\n'));
  await page.close();
});

test('the player switches between original and chip output at the same position', async () => {
  const page = await openPage('player');
  await setSettings(page, { mode: 'best', effort: 3 });
  await addFiles(page, [fixtures.long]);
  await waitSettled(page);
  await (await rowButton(page, 'long.wav', 'view')).click();
  await page.evaluate(() => window.voxkilnPage.player.seek(12.5));
  await page.click('#listen-chip');
  const before = await page.evaluate(() => {
    const p = window.voxkilnPage.player;
    return { position: p.position(), which: p.which, duration: p.duration() };
  });
  assert.equal(before.which, 'chip');
  assert.ok(Math.abs(before.position - 12.5) < 1e-6, JSON.stringify(before));
  assert.ok(Math.abs(before.duration - 40) < 0.01, JSON.stringify(before));
  await page.click('#play');
  await page.waitForFunction(() => window.voxkilnPage.player.playing);
  await page.click('#listen-original');
  const switched = await page.evaluate(() => ({ which: window.voxkilnPage.player.which,
                                                position: window.voxkilnPage.player.position(),
                                                playing: window.voxkilnPage.player.playing }));
  assert.equal(switched.which, 'original');
  assert.ok(switched.playing);
  assert.ok(switched.position >= 12.5 && switched.position < 16, JSON.stringify(switched));
  await page.screenshot({ path: path.join(SHOTS, 'listen-and-look.png'), fullPage: true });
  await page.click('#play');
  // A rate below what the browser's audio buffers take plays too.
  await page.evaluate(() => document.getElementById('clear').click());
  await setSettings(page, { mode: 'seed', rate: 2000 });
  await addFiles(page, [fixtures.voice]);
  assert.deepEqual((await waitSettled(page)).map((r) => r.state), ['done']);
  await (await rowButton(page, 'voice.wav', 'view')).click();
  await page.click('#listen-chip');
  await page.click('#play');
  assert.deepEqual(page.errors, []);
  await page.waitForFunction(() => window.voxkilnPage.player.playing, { timeout: 5000 });
  await page.click('#play');
  if (page.errors.length) assert.fail(page.errors.join('\n'));
  await page.close();
});

test('the settings carry voxkiln encode\'s names and defaults', async () => {
  const page = await openPage('settings');
  const help = cliHelp();
  const form = await page.evaluate(() => {
    const out = {};
    for (const el of document.querySelectorAll('#settings-form input, #settings-form select')) {
      out[el.id] = el.type === 'checkbox' ? el.checked : el.value;
    }
    out.labels = [...document.querySelectorAll('#settings-form label code')].map((c) => c.textContent);
    return out;
  });
  const cliDefault = (option) => {
    const match = help.match(new RegExp(`${option} [^\\n]*?=([^\\s]+)`));
    return match ? match[1] : null;
  };
  assert.equal(form.rate, cliDefault('--rate'));
  assert.equal(Number(form.gain), Number(cliDefault('--gain')));
  assert.equal(form.volume, cliDefault('--volume'));
  assert.equal(form.normalize, false);
  for (const option of ['--rate', '--gain', '--volume', '--normalize', '--mode']) {
    assert.ok(help.includes(option), `voxkiln encode has ${option}`);
    assert.ok(form.labels.includes(option), `the page names ${option}`);
  }
  // Best mode's options: both have them, with the same default.
  for (const option of ['--effort', '--model', '--shape', '--headroom', '--use-clamp', '--bandwidth', '--no-dc-filter']) {
    assert.ok(help.includes(option), `voxkiln encode has ${option}`);
    assert.ok(form.labels.includes(option), `the page names ${option}`);
    const value = cliDefault(option);
    if (value !== null && option !== '--shape') assert.equal(form[option.slice(2)], value, option);
  }
  // Flags, off unless given, as on the command line: --no-dc-filter's box
  // says the opposite (the filter is on).
  assert.equal(form['use-clamp'], false);
  assert.equal(form['dc-filter'], true);
  const modeDefault = cliDefault('--mode');
  assert.equal(form.mode, modeDefault);
  // Best mode's defaults as the command line has them.
  const engine = bestDefaults();
  assert.deepEqual({ effort: Number(form.effort), model: form.model, headroom: Number(form.headroom), shape: form.shape },
                   { effort: engine.effort, model: engine.model, headroom: engine.headroom, shape: false });
  const strength = await page.evaluate(async () => (await import('./js/settings.js')).DEFAULT_SHAPE_STRENGTH);
  assert.equal(strength, engine.shape, 'the strength --shape stands for');
  await page.close();
});

test('a rate the chip cannot play is warned about beside the form, as voxkiln encode warns', async () => {
  const page = await openPage('rate-warning');
  const warning = () => page.$eval('#rate-warning', (el) => (el.hidden ? '' : el.textContent));
  for (const [rate, expected] of [[8000, '8000 Hz is not a rate the chip plays (15625, 10417, 7813, 5208 or 3906 Hz); the nearest is 7813 Hz'],
                                  [44100, 'the nearest is 15625 Hz'], [7812.5, ''], [5208, ''], [10417, '']]) {
    await setSettings(page, { rate });
    const shown = await warning();
    if (expected === '') assert.equal(shown, '', `${rate} Hz`);
    else assert.ok(shown.includes(expected), `${rate} Hz: ${shown}`);
    if (expected !== '') {
      const cli = spawnSync(path.join(BIN, 'voxkiln'), ['encode', 'absent.wav', '-r', String(rate), '--strict'],
                            { encoding: 'utf8' });
      assert.ok(cli.stderr.includes(shown.slice(0, shown.indexOf('. '))), `the command line's words: ${cli.stderr}`);
    }
  }
  await page.close();
});

test('the form takes its ranges and defaults from the module the build writes, and they are voxkiln encode\'s', async () => {
  const page = await openPage('settings-source');
  const help = cliHelp();
  // "--rate HZ:INT in [1000 - 192000]=15625", "--gain DB:NUMBER between -60 and 60=0".
  const cli = (option) => {
    const line = help.split('\n').find((l) => new RegExp(`(^|[ ,])${option}[ {]`).test(l));
    assert.ok(line, `voxkiln encode --help has ${option}`);
    const range = line.match(/in \[(-?[\d.]+) - (-?[\d.]+)\]|between (-?[\d.]+) and (-?[\d.]+)/);
    assert.ok(range, `voxkiln encode --help gives the range of ${option}`);
    const fallback = line.slice(range.index + range[0].length).match(/^=(\S+)/);
    return { min: Number(range[1] ?? range[3]), max: Number(range[2] ?? range[4]),
             default: fallback ? Number(fallback[1]) : undefined };
  };
  const generated = await page.evaluate(async () => (await import('./js/encode-settings.js')).ENCODE_SETTINGS);
  for (const [name, option] of [['rate', '--rate'], ['gain', '--gain'], ['volume', '--volume'],
                                ['effort', '--effort'], ['headroom', '--headroom'], ['bandwidth', '--bandwidth']]) {
    const { min, max, default: fallback } = generated[name];
    assert.deepEqual({ min, max, default: fallback }, cli(option), option);
  }
  assert.equal(generated.shape.max, cli('--shape').max, '--shape=S');
  assert.equal(generated.model.default, help.match(/--model [^\n]*=(\S+)/)[1]);
  // The help names the models as "--model chip|clamp10|...[,...]|all=chip".
  assert.deepEqual(generated.model.names, help.match(/--model ([a-z0-9|]+)\[,\.\.\.\]/)[1].split('|'));
  assert.deepEqual(generated.rate.chipRates.map(String), help.match(/The chip's rates: ([\d, ]+\d)/)[1].split(', '));
  // The form as the page shows it carries those values.
  const form = await page.evaluate(() => {
    const out = {};
    for (const id of ['rate-other', 'effort', 'headroom', 'gain', 'volume', 'bandwidth']) {
      const el = document.getElementById(id);
      out[id] = { min: Number(el.min), max: Number(el.max), default: Number(el.value) };
    }
    out.rates = [...document.querySelectorAll('#rate option')].map((o) => o.value).filter((v) => v !== 'other');
    out.rate = document.getElementById('rate').value;
    out.model = document.getElementById('model').value;
    return out;
  });
  for (const [id, name] of [['rate-other', 'rate'], ['effort', 'effort'], ['headroom', 'headroom'],
                            ['gain', 'gain'], ['volume', 'volume'], ['bandwidth', 'bandwidth']]) {
    const { min, max, default: fallback } = generated[name];
    assert.deepEqual(form[id], { min, max, default: fallback }, id);
  }
  assert.deepEqual(form.rates, generated.rate.chipRates.map(String));
  assert.equal(form.rate, String(generated.rate.default));
  assert.equal(form.model, generated.model.default);
  await page.close();
});

test('keyboard alone: every control is reached and labelled, and a file goes from choosing to listening', async () => {
  const page = await openPage('keyboard');
  await page.bringToFront();
  await page.screenshot({ path: path.join(SHOTS, 'start.png'), fullPage: false });
  // Seed mode chosen from the keyboard, then the file input opened with
  // Space. Headless Chromium sometimes drops the key that should open the
  // chooser (on Enter often, on Space after other pages were open), so the
  // key is pressed again, a few times at most, until the chooser opens.
  await page.focus('#mode');
  await page.keyboard.press('ArrowDown');
  assert.equal(await page.$eval('#mode', (el) => el.value), 'seed');
  let chooser = null;
  for (let attempt = 0; attempt < 5 && !chooser; ++attempt) {
    await page.focus('#files');
    [chooser] = await Promise.all([
      page.waitForFileChooser({ timeout: 5000 }).catch(() => null),
      page.keyboard.press(' '),
    ]);
  }
  assert.ok(chooser, 'Space on the focused file input opens the file chooser');
  await chooser.accept([fixtures.voice]);
  await waitSettled(page);
  // To the row's "Listen and look" with Tab, then Enter: the player has the focus.
  for (let i = 0; i < 40; ++i) {
    await page.keyboard.press('Tab');
    const act = await page.evaluate(() => document.activeElement.dataset && document.activeElement.dataset.act);
    if (act === 'view') break;
  }
  assert.equal(await page.evaluate(() => document.activeElement.dataset.act), 'view');
  await page.keyboard.press('Enter');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'play');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.voxkilnPage.player.playing);
  await page.keyboard.press('Enter');
  assert.equal(await page.evaluate(() => window.voxkilnPage.player.playing), false);
  // Then Tab through the whole page once, from the top (a long Tab walk
  // first leaves headless Chromium refusing to open the file chooser), with
  // best mode chosen again so that its settings are enabled.
  await page.focus('#mode');
  await page.keyboard.press('ArrowUp');
  assert.equal(await page.$eval('#mode', (el) => el.value), 'best');
  await page.evaluate(() => document.activeElement.blur());
  const reached = new Set();
  for (let i = 0; i < 120; ++i) {
    await page.keyboard.press('Tab');
    const id = await page.evaluate(() => document.activeElement && (document.activeElement.id || document.activeElement.tagName));
    if (reached.has(id) && id !== 'BUTTON' && id !== 'SUMMARY') break;
    reached.add(id);
  }
  for (const id of ['files', 'rate', 'mode', 'effort', 'model', 'gain', 'volume', 'normalize', 'headroom', 'shape',
                    'use-clamp', 'convert',
                    'cancel-all', 'clear', 'number-notes', 'bank-name', 'play', 'position']) {
    assert.ok(reached.has(id), `Tab reaches #${id} (reached: ${[...reached].join(', ')})`);
  }
  // Every focusable control has an accessible name.
  const snapshot = await page.accessibility.snapshot({ interestingOnly: true });
  const unnamed = [];
  const walk = (node) => {
    if (['button', 'textbox', 'spinbutton', 'combobox', 'checkbox', 'radio', 'slider'].includes(node.role) && !node.name) {
      unnamed.push(node.role);
    }
    (node.children || []).forEach(walk);
  };
  walk(snapshot);
  assert.deepEqual(unnamed, []);

  if (page.errors.length) assert.fail(page.errors.join('\n'));
  await page.close();
});

test('once opened, the page reloads and converts with the network gone, and a browser can install it', async () => {
  const page = await openPage('offline');
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 30000 });
  const session = await page.createCDPSession();
  const { installabilityErrors } = await session.send('Page.getInstallabilityErrors');
  assert.deepEqual(installabilityErrors, []);
  // Offline for the page and for its service worker.
  const offline = { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 };
  const worker = await browser.waitForTarget((t) => t.type() === 'service_worker' && t.url().startsWith(server.url));
  for (const target of [session, await worker.createCDPSession()]) {
    await target.send('Network.enable');
    await target.send('Network.emulateNetworkConditions', offline);
  }
  const served = server.requests.length;
  await page.reload({ waitUntil: 'load' });
  await page.waitForFunction(() => window.voxkilnPage !== undefined);
  // What the cache does not hold cannot be fetched.
  const fetched = await page.evaluate(() => fetch('not-a-page-file.txt').then(() => 'fetched', () => 'failed'));
  assert.equal(fetched, 'failed');
  await setSettings(page, { mode: 'seed' });
  await addFiles(page, [fixtures.voice]);
  assert.deepEqual((await waitSettled(page)).map((r) => r.state), ['done']);
  const bytes = await download(page, await rowButton(page, 'voice.wav', 'pcm'), 'voice.pcm');
  const expected = path.join(WORK, 'cli-offline-voice.pcm');
  voxkiln('encode', '--mode', 'seed', '-q', '-f', '-o', expected, fixtures.voice);
  assert.ok(bytes.equals(fs.readFileSync(expected)), 'offline: page and command line differ');
  // The browser itself may look for a new version of the service worker on
  // the reload (a request for /sw.js that the emulated conditions of the page
  // and of the worker do not always cover); anything else reaching the
  // server would be the page fetching past its cache.
  const whileOffline = server.requests.slice(served).filter((r) => !/(^|\/)sw\.js$/.test(r));
  assert.deepEqual(whileOffline, [], 'requests while offline');
  if (page.errors.length) assert.fail(page.errors.join('\n'));
  await page.close();
});

test('the page makes no request beyond its own files', () => {
  assert.ok(server.requests.length > 0);
  assert.deepEqual(outsideRequests, []);
  const unknown = server.requests.filter((p) => !/^\/(index\.html)?$|^\/(style\.css|sw\.js|manifest\.webmanifest|icon\.svg|js\/[\w-]+\.js|wasm\/voxkiln_web\.(js|wasm)|vendor\/([\w.]+\.js|LICENSES\.txt))$/.test(p));
  assert.deepEqual(unknown, []);
});
