// Not a test: where a conversion on the page spends its time. Converts one
// file of MINUTES minutes in MODE while the DevTools protocol's sampling
// profiler runs in every worker (a file's conversion and the jobs of its
// measurement run on several), then prints the functions with the most time
// of their own (JavaScript and WebAssembly) summed over the workers, in ms
// and per cent.
// WebAssembly functions carry names when the module is linked with
// --profiling-funcs:
//   emcmake cmake -S web -B build-web/wasm-prof -DVOXKILN_WEB_SOXR=$PWD/build-web/soxr-prefix \
//     -DCMAKE_EXE_LINKER_FLAGS=--profiling-funcs && cmake --build build-web/wasm-prof --target voxkiln_web
//   cp -r build/web build/web-prof && cp build-web/wasm-prof/voxkiln_web.* build/web-prof/wasm/
//   VOXKILN_WEB=build/web-prof node bench/web/profile_page.mjs [minutes] [mode] [top]
import { createRequire } from 'node:module';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { serve } from '../../tests/web/serve.mjs';
import { voiceLike, drumLike, waveBytes } from '../../tests/web/fixtures.mjs';

const minutes = Number(process.argv[2] || 10);
const mode = process.argv[3] || 'seed';
const top = Number(process.argv[4] || 25);
const puppeteer = createRequire(path.resolve(process.env.VOXKILN_TEST_NPM || 'build-web/test-npm') + '/')('puppeteer-core');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'voxkiln-profile-'));
const seconds = minutes * 60;
const voice = voiceLike(44100, seconds, 21);
const drums = drumLike(44100, seconds, 22);
const file = path.join(work, 'long.wav');
fs.writeFileSync(file, waveBytes([voice.map((v, i) => 0.6 * v + 0.4 * drums[i]), voice], 44100));

const server = await serve(path.resolve(process.env.VOXKILN_WEB || 'build/web'));
const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
              '--disable-component-update', '--disable-sync', `--user-data-dir=${path.join(work, 'profile')}`];
if (process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, args,
                                         ignoreDefaultArgs: ['--headless=new'] });
try {
  const page = await browser.newPage();
  const workers = [];
  page.on('workercreated', (worker) => {
    workers.push((async () => {
      await worker.client.send('Profiler.enable');
      await worker.client.send('Profiler.setSamplingInterval', { interval: 200 });
      await worker.client.send('Profiler.start');
      return worker;
    })());
  });
  await page.goto(server.url);
  await page.waitForFunction(() => window.voxkilnPage !== undefined);
  await page.evaluate((m) => {
    document.getElementById('mode').value = m;
    document.getElementById('mode').dispatchEvent(new Event('change'));
  }, mode);
  const t0 = Date.now();
  await (await page.$('#files')).uploadFile(file);
  await page.waitForFunction(() => window.voxkilnPage.files[0].state === 'done', { timeout: 600000, polling: 100 });
  const wall = (Date.now() - t0) / 1000;
  // Self time per function from the samples' time deltas, over the workers.
  const self = new Map();
  let total = 0;
  for (const worker of await Promise.all(workers)) {
    const { profile } = await worker.client.send('Profiler.stop');
    const byId = new Map(profile.nodes.map((n) => [n.id, n]));
    profile.samples.forEach((id, i) => {
      const dt = (profile.timeDeltas[i] || 0) / 1000;
      const frame = byId.get(id).callFrame;
      const name = `${frame.functionName || '(anonymous)'} ${path.basename(frame.url || '')}`.trim();
      self.set(name, (self.get(name) || 0) + dt);
      total += dt;
    });
  }
  const rows = [...self.entries()].sort((a, b) => b[1] - a[1]).slice(0, top);
  console.log(`${minutes} min, ${mode} mode: ${wall.toFixed(2)} s on the page, ${(total / 1000).toFixed(2)} s profiled ` +
              `in ${workers.length} workers`);
  for (const [name, ms] of rows) console.log(`${ms.toFixed(0).padStart(8)} ms ${(100 * ms / total).toFixed(1).padStart(5)} %  ${name}`);
} finally {
  await browser.close();
  await server.close();
  fs.rmSync(work, { recursive: true, force: true });
}
