// Not a test: where the workers' time goes in a batch on the page. Converts
// COUNT files of SECONDS seconds (44.1 kHz stereo, voice and drums) in MODE
// with the browser pinned to CORES and told it has WORKERS cores, and prints
// every job the pool handed a worker (worker, job, file, start and end in
// seconds from the hand-over), then per worker its busy time, and when the
// last file had its bytes and when the last was done:
//   node bench/web/batch_timeline.mjs [--count 20] [--seconds 60] [--mode best]
//                                     [--cores 8-11] [--workers 4]
// Environment: VOXKILN_WEB (build/web), VOXKILN_TEST_NPM (build-web/test-npm).
import { createRequire } from 'node:module';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { serve } from '../../tests/web/serve.mjs';
import { voiceLike, drumLike, waveBytes } from '../../tests/web/fixtures.mjs';

const option = (name, fallback) => {
  const i = process.argv.indexOf(`--${name}`);
  return i > 0 ? process.argv[i + 1] : fallback;
};
const count = Number(option('count', 20));
const seconds = Number(option('seconds', 60));
const mode = option('mode', 'best');
const cores = option('cores', '8-11');
const workers = Number(option('workers', 4));
const puppeteer = createRequire(path.resolve(process.env.VOXKILN_TEST_NPM || 'build-web/test-npm') + '/')('puppeteer-core');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'voxkiln-timeline-'));

const files = Array.from({ length: count }, (_, i) => {
  const voice = voiceLike(44100, seconds, 100 + 2 * i);
  const drums = drumLike(44100, seconds, 101 + 2 * i);
  const file = path.join(work, `part${String(i).padStart(2, '0')}.wav`);
  fs.writeFileSync(file, waveBytes([voice.map((v, k) => 0.6 * v + 0.4 * drums[k]), voice], 44100));
  return file;
});
const server = await serve(path.resolve(process.env.VOXKILN_WEB || 'build/web'));
const executablePath = path.join(work, 'chromium-pinned');
fs.writeFileSync(executablePath, `#!/bin/sh\nexec taskset -c ${cores} /usr/bin/chromium "$@"\n`, { mode: 0o755 });
const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
              '--disable-component-update', '--disable-sync', `--user-data-dir=${path.join(work, 'profile')}`];
if (process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath, headless: true, args, ignoreDefaultArgs: ['--headless=new'] });
try {
  const page = await browser.newPage();
  const session = await page.createCDPSession();
  await session.send('Emulation.setHardwareConcurrencyOverride', { hardwareConcurrency: workers });
  // Every job a worker is sent and the answer that ends it, timed.
  await page.evaluateOnNewDocument(() => {
    window.benchJobs = [];
    const Base = window.Worker;
    let made = 0;
    window.Worker = class extends Base {
      constructor(...rest) {
        super(...rest);
        this.number = made++;
        this.addEventListener('message', ({ data }) => {
          if (data.type === 'progress' || !this.job) return;
          this.job.end = performance.now();
          this.job = null;
        });
      }
      postMessage(msg, transfer) {
        if (msg.type !== 'wasm') {
          this.job = { worker: this.number, type: msg.type, id: msg.id, start: performance.now() };
          window.benchJobs.push(this.job);
        }
        return super.postMessage(msg, transfer);
      }
    };
  });
  await page.goto(server.url);
  await page.waitForFunction(() => window.voxkilnPage !== undefined);
  await page.evaluate((m) => {
    document.getElementById('mode').value = m;
    document.getElementById('mode').dispatchEvent(new Event('change'));
    window.benchStart = performance.now();
  }, mode);
  await (await page.$('#files')).uploadFile(...files);
  await page.waitForFunction(() => window.voxkilnPage.files.every((f) => f.state !== 'working' && f.state !== 'waiting'),
                             { timeout: 600000, polling: 50 });
  const jobs = await page.evaluate(() => window.benchJobs.map((j) => ({
    ...j, start: (j.start - window.benchStart) / 1000, end: ((j.end ?? NaN) - window.benchStart) / 1000 })));
  const busy = new Map();
  for (const j of jobs) {
    console.log(`worker ${j.worker}  ${j.type.padEnd(9)} file ${String(j.id).padStart(3)}  ` +
                `${j.start.toFixed(3)} to ${j.end.toFixed(3)} s`);
    busy.set(j.worker, (busy.get(j.worker) || 0) + j.end - j.start);
  }
  for (const [worker, time] of [...busy].sort((a, b) => a[0] - b[0])) {
    console.log(`worker ${worker}: busy ${time.toFixed(2)} s`);
  }
  const last = (type) => Math.max(...jobs.filter((j) => j.type === type).map((j) => j.end));
  console.log(`last bytes ${last('convert').toFixed(2)} s, last done ${Math.max(...jobs.map((j) => j.end)).toFixed(2)} s`);
} finally {
  await browser.close();
  await server.close();
  fs.rmSync(work, { recursive: true, force: true });
}
