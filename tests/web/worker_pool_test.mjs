// The page's worker pool on stand-in workers: which job a free worker takes
// (the largest conversion, a measurement's job only when no conversion
// waits), which messages end a job, cancelling a file, and a worker's answer
// to a job it does not know.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { WorkerPool } from '../../web/js/worker-pool.js';

// A worker that keeps what it is sent; `answer` replies as the worker would.
class StandInWorker {
  static all = [];
  constructor() {
    this.jobs = [];
    this.ended = false;
    StandInWorker.all.push(this);
  }
  postMessage(msg) { if (msg.type !== 'wasm') this.jobs.push(msg); }
  terminate() { this.ended = true; }
  answer(msg) { this.onmessage({ data: { id: this.jobs.at(-1).id, ...msg } }); }
}
globalThis.Worker = StandInWorker;
globalThis.fetch = async () => ({ ok: false, statusText: 'no module here' });

function pool(size) {
  StandInWorker.all = [];
  const heard = [];
  const handlers = new Proxy({}, { get: (_, type) => (id, msg) => heard.push([type, id, msg.value]) });
  return { pool: new WorkerPool(size, handlers), heard };
}
const running = () => StandInWorker.all.filter((w) => !w.ended).map((w) => w.jobs.map((j) => `${j.type} ${j.id}`));

test('a free worker takes the largest conversion, and a measurement\'s job only when no conversion waits', () => {
  const { pool: p } = pool(1);
  p.submit({ type: 'convert', id: 1 }, [], { size: 10 });
  p.submit({ type: 'reference', id: 1 }, [], { measure: true });
  p.submit({ type: 'convert', id: 2 }, [], { size: 5 });
  p.submit({ type: 'convert', id: 3 }, [], { size: 30 });
  p.submit({ type: 'convert', id: 4 }, [], { size: 30 });
  p.submit({ type: 'reference', id: 3 }, [], { measure: true });
  const [worker] = StandInWorker.all;
  for (let i = 0; i < 6; ++i) worker.answer({ type: i < 4 ? 'bytes' : 'reference' });
  assert.deepEqual(running(), [['convert 1', 'convert 3', 'convert 4', 'convert 2', 'reference 1', 'reference 3']]);
});

test('progress leaves the worker on its job; every other answer frees it', () => {
  const { pool: p, heard } = pool(1);
  p.submit({ type: 'convert', id: 1 }, [], { size: 1 });
  p.submit({ type: 'figures', id: 2 }, [], { measure: true });
  const [worker] = StandInWorker.all;
  worker.answer({ type: 'progress', value: 0.5 });
  assert.deepEqual(running(), [['convert 1']]);
  worker.answer({ type: 'bytes' });
  assert.deepEqual(running(), [['convert 1', 'figures 2']]);
  worker.answer({ type: 'error', message: 'bad' });
  assert.deepEqual(heard, [['progress', 1, 0.5], ['bytes', 1, undefined], ['error', 2, undefined]]);
});

test('cancelling a file drops its waiting jobs and ends only the workers running its others', () => {
  const { pool: p } = pool(3);
  p.submit({ type: 'convert', id: 1 }, [], { size: 1 });
  p.submit({ type: 'figures', id: 1 }, [], { measure: true });
  p.submit({ type: 'convert', id: 2 }, [], { size: 1 });
  p.submit({ type: 'figures', id: 1 }, [], { measure: true });
  p.submit({ type: 'view', id: 1 }, [], { measure: true });
  p.cancel(1);
  assert.deepEqual(StandInWorker.all.map((w) => w.ended), [true, true, false]);
  // Fresh workers take the places of the ended ones as jobs come.
  p.submit({ type: 'convert', id: 3 }, [], { size: 1 });
  p.submit({ type: 'convert', id: 4 }, [], { size: 1 });
  assert.deepEqual(running(), [['convert 2'], ['convert 3'], ['convert 4']]);
});

test('a worker answers a job it does not know with an error, so that the pool never waits for it', async () => {
  const { readFile } = await import('node:fs/promises');
  const vm = await import('node:vm');
  const posted = [];
  const self = { postMessage: (msg) => posted.push(msg) };
  const source = await readFile(new URL('../../web/js/convert-worker.js', import.meta.url), 'utf8');
  vm.runInNewContext(source, { self, importScripts: () => {} });
  await self.onmessage({ data: { type: 'sorce', id: 7 } });
  assert.equal(posted.length, 1);
  assert.equal(posted[0].type, 'error');
  assert.equal(posted[0].id, 7);
  assert.match(posted[0].message, /sorce/);
});

test('ending the idle workers frees them and leaves the busy ones; fresh ones start for new jobs', () => {
  const { pool: p } = pool(2);
  p.submit({ type: 'convert', id: 1 }, [], { size: 1 });
  p.submit({ type: 'convert', id: 2 }, [], { size: 1 });
  const [first] = StandInWorker.all;
  first.answer({ type: 'bytes' });
  p.endIdle();
  assert.deepEqual(running(), [['convert 2']]);
  p.submit({ type: 'convert', id: 3 }, [], { size: 1 });
  p.submit({ type: 'convert', id: 4 }, [], { size: 1 });
  assert.deepEqual(running(), [['convert 2'], ['convert 3']]);
});
