// Not a test: the page and the command line side by side, in one run, on the
// same files and the same machine.
//
//   one file  ten minutes of 44.1 kHz stereo (voice and drums), best and
//             seed mode: the page (one worker converts it) against
//             `voxkiln encode -j 1` pinned to one core with taskset;
//   batch     twenty one-minute files, best mode: the page with four workers
//             (the browser pinned to four cores and told it has four)
//             against `voxkiln encode -j 4` pinned to the same four cores.
//
// The page's time runs from handing it the files until every row has its
// bytes (the .pcm can be downloaded: what the command line makes), and,
// separately, until every row is "done" (figures and pictures too, which
// the command line does not make); the ratios are given for both. The
// command line's time is its wall time. Each page row also gives the time at
// which each stage of its first file began (read, encode, measure, from
// the page's progress) and the longest gap between the
// page's animation frames (whether it stayed responsive).
//
// Run after scripts/test-web.sh has built everything:
//   node bench/web/page_vs_cli.mjs [--minutes 10] [--batch 20] [--only one|batch]
//                                    [--core 13] [--cores 8-11]
// Environment: VOXKILN_WEB (build/web), VOXKILN_BIN (build/bin),
// VOXKILN_TEST_NPM (build-web/test-npm).
import { createRequire } from 'node:module';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { serve } from '../../tests/web/serve.mjs';
import { voiceLike, drumLike, waveBytes } from '../../tests/web/fixtures.mjs';

const option = (name, fallback) => {
  const i = process.argv.indexOf(`--${name}`);
  return i > 0 ? process.argv[i + 1] : fallback;
};
const minutes = Number(option('minutes', 10));
const batchCount = Number(option('batch', 20));
const only = option('only', 'all');
const oneCore = option('core', '13');
const batchCores = option('cores', '8-11');
const BIN = path.resolve(process.env.VOXKILN_BIN || 'build/bin');
const WEB = path.resolve(process.env.VOXKILN_WEB || 'build/web');
const puppeteer = createRequire(path.resolve(process.env.VOXKILN_TEST_NPM || 'build-web/test-npm') + '/')('puppeteer-core');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'voxkiln-web-bench-'));

function soundFile(name, seconds, seed) {
  const voice = voiceLike(44100, seconds, seed);
  const drums = drumLike(44100, seconds, seed + 1);
  const mix = voice.map((v, i) => 0.6 * v + 0.4 * drums[i]);
  const file = path.join(work, name);
  fs.writeFileSync(file, waveBytes([mix, voice], 44100));
  return file;
}

// Wall seconds of `voxkiln encode ARGS` pinned to `cores`.
function cli(cores, args) {
  const started = process.hrtime.bigint();
  const run = spawnSync('taskset', ['-c', cores, path.join(BIN, 'voxkiln'), 'encode', '-q', '-f', ...args],
                        { encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`voxkiln encode ${args.join(' ')}: ${run.stderr}`);
  return Number(process.hrtime.bigint() - started) / 1e9;
}

async function launch(cores, workers) {
  const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', `--user-data-dir=${fs.mkdtempSync(path.join(work, 'profile-'))}`];
  if (process.getuid() === 0) args.push('--no-sandbox');
  // taskset pins the browser and every process it starts.
  const executablePath = path.join(work, 'chromium-pinned');
  fs.writeFileSync(executablePath, cores ? `#!/bin/sh\nexec taskset -c ${cores} /usr/bin/chromium "$@"\n`
                                         : '#!/bin/sh\nexec /usr/bin/chromium "$@"\n', { mode: 0o755 });
  const browser = await puppeteer.launch({ executablePath, headless: true, args, ignoreDefaultArgs: ['--headless=new'] });
  return { browser, workers };
}

// Converts `files` on a fresh page in `mode`; when every row had its bytes
// and when every row was done, with what the first row's progress showed.
async function pageRun({ browser, workers }, server, mode, files) {
  const page = await browser.newPage();
  if (workers) {
    const session = await page.createCDPSession();
    await session.send('Emulation.setHardwareConcurrencyOverride', { hardwareConcurrency: workers });
  }
  await page.goto(server.url);
  await page.waitForFunction(() => window.voxkilnPage !== undefined);
  await page.evaluate((m) => {
    document.getElementById('mode').value = m;
    document.getElementById('mode').dispatchEvent(new Event('change'));
    window.frameGap = 0;
    let last = performance.now();
    const tick = (now) => {
      window.frameGap = Math.max(window.frameGap, now - last);
      last = now;
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
    // When each row first had its bytes and when it was done, in ms from
    // the files' hand-over.
    window.benchStart = performance.now();
    window.benchTimes = {};
    window.benchWatch = setInterval(() => {
      for (const f of window.voxkilnPage.files) {
        const t = (window.benchTimes[f.id] ||= {});
        if (t.bytes === undefined && f.result) t.bytes = performance.now() - window.benchStart;
        if (t.done === undefined && f.state === 'done') t.done = performance.now() - window.benchStart;
      }
    }, 5);
  }, mode);
  const started = Date.now();
  const stages = {};
  await (await page.$('#files')).uploadFile(...files);
  for (;;) {
    const s = await page.evaluate(() => window.voxkilnPage.files.map((f) => ({ state: f.state, progress: f.progress })));
    const first = s[0];
    const stage = first.progress < 0.05 ? 'read' : first.progress < 0.9 ? 'encode' : 'measure';
    if (!stages[stage] && first.state === 'working') stages[stage] = (Date.now() - started) / 1000;
    if (s.every((f) => f.state !== 'working' && f.state !== 'waiting')) {
      const failed = s.filter((f) => f.state !== 'done').length;
      if (failed) throw new Error(`${failed} of ${s.length} files did not convert on the page`);
      break;
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  await new Promise((r) => setTimeout(r, 20));
  const { gap, times } = await page.evaluate(() => ({ gap: window.frameGap, times: Object.values(window.benchTimes) }));
  await page.close();
  const last = (key) => +(Math.max(...times.map((t) => t[key])) / 1000).toFixed(2);
  const first = +(Math.min(...times.map((t) => t.bytes)) / 1000).toFixed(2);
  return { bytes_seconds: last('bytes'), done_seconds: last('done'), first_bytes_seconds: first,
           first_file_stage_start_seconds: stages,
           longest_frame_gap_ms: Math.round(gap) };
}

const ratios = (onPage, line) => ({ ratio_bytes: +(onPage.bytes_seconds / line).toFixed(2),
                                    ratio_done: +(onPage.done_seconds / line).toFixed(2) });

const server = await serve(WEB);
const results = { machine: { cpus: os.cpus().length, model: os.cpus()[0].model } };
try {
  if (only === 'all' || only === 'one') {
    const file = soundFile('long.wav', minutes * 60, 21);
    const out = path.join(work, 'long.pcm');
    const browser = await launch(null, null);
    try {
      for (const mode of ['best', 'seed']) {
        const line = cli(oneCore, ['--mode', mode, '-j', '1', '-o', out, file]);
        const onPage = await pageRun(browser, server, mode, [file]);
        results[`${minutes}_min_${mode}`] = { cli_one_core_seconds: +line.toFixed(2), page: onPage,
                                               ...ratios(onPage, line) };
        console.error(JSON.stringify({ [mode]: results[`${minutes}_min_${mode}`] }));
      }
    } finally {
      await browser.browser.close();
    }
  }
  if (only === 'all' || only === 'batch') {
    const files = Array.from({ length: batchCount }, (_, i) => soundFile(`part${String(i).padStart(2, '0')}.wav`, 60, 100 + 2 * i));
    const dir = path.join(work, 'out');
    fs.mkdirSync(dir, { recursive: true });
    const workers = batchCores.split(',').reduce((n, part) => {
      const [a, b] = part.split('-').map(Number);
      return n + (b === undefined ? 1 : b - a + 1);
    }, 0);
    const line = cli(batchCores, ['--mode', 'best', '-j', String(workers), '-d', dir, ...files]);
    const browser = await launch(batchCores, workers);
    try {
      const onPage = await pageRun(browser, server, 'best', files);
      results[`batch_${batchCount}x1_min_best_${workers}_cores`] = { cli_seconds: +line.toFixed(2), page: onPage,
                                                                     ...ratios(onPage, line) };
    } finally {
      await browser.browser.close();
    }
  }
} finally {
  await server.close();
  fs.rmSync(work, { recursive: true, force: true });
}
console.log(JSON.stringify(results, null, 2));
