// Not a test: times the page on a ten-minute file and watches that it stays
// responsive (the longest gap between animation frames of the page while
// the workers convert). Run by hand after scripts/test-web.sh has built
// everything:
//   VOXKILN_TEST_NPM=build-web/test-npm node bench/web/measure_long.mjs [minutes] [mode]
import { createRequire } from 'node:module';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { serve } from '../../tests/web/serve.mjs';
import { voiceLike, drumLike, waveBytes } from '../../tests/web/fixtures.mjs';

const minutes = Number(process.argv[2] || 10);
const mode = process.argv[3] || 'best';
const puppeteer = createRequire(path.resolve(process.env.VOXKILN_TEST_NPM || 'build-web/test-npm') + '/')('puppeteer-core');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'voxkiln-long-'));
const seconds = minutes * 60;
const voice = voiceLike(44100, seconds, 21);
const drums = drumLike(44100, seconds, 22);
const mix = voice.map((v, i) => 0.6 * v + 0.4 * drums[i]);
const file = path.join(work, 'long.wav');
fs.writeFileSync(file, waveBytes([mix, voice], 44100));

const server = await serve(path.resolve(process.env.VOXKILN_WEB || 'build/web'));
const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
              '--disable-component-update', '--disable-sync', `--user-data-dir=${path.join(work, 'profile')}`];
if (process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, args,
                                         ignoreDefaultArgs: ['--headless=new'] });
const page = await browser.newPage();
await page.goto(server.url);
await page.evaluate((m) => {
  document.getElementById('mode').value = m;
  document.getElementById('mode').dispatchEvent(new Event('change'));
  window.frameGap = 0;
  let last = performance.now();
  // Gaps over 50 ms, with where the file's conversion stood.
  window.longGaps = [];
  const tick = (now) => {
    const gap = now - last;
    window.frameGap = Math.max(window.frameGap, gap);
    const file = window.voxkilnPage.files[0];
    if (gap > 50) window.longGaps.push({ ms: Math.round(gap), at: file ? `${file.state} ${file.progress.toFixed(2)}` : 'idle' });
    last = now;
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
}, mode);
const started = Date.now();
const stages = {};
await (await page.$('#files')).uploadFile(file);
for (;;) {
  const s = await page.evaluate(() => { const f = window.voxkilnPage.files[0]; return { state: f.state, progress: f.progress }; });
  const stage = s.progress < 0.05 ? 'read' : s.progress < 0.35 ? 'resample' : s.progress < 0.9 ? 'encode' : 'measure';
  if (!stages[stage]) stages[stage] = (Date.now() - started) / 1000;
  if (s.state !== 'working' && s.state !== 'waiting') { stages.end = (Date.now() - started) / 1000; stages.state = s.state; break; }
  await new Promise((r) => setTimeout(r, 250));
}
const gap = await page.evaluate(() => window.frameGap);
const longGaps = await page.evaluate(() => window.longGaps);
console.log(JSON.stringify({ minutes, mode, stage_start_seconds: stages, longest_frame_gap_ms: Math.round(gap),
                             gaps_over_50_ms: longGaps }));
await browser.close();
await server.close();
fs.rmSync(work, { recursive: true, force: true });
