// Conversion workers, one per core, started as jobs arrive: jobs wait in a
// queue and go to the next free worker. A file has two jobs, one after the
// other: its conversion (the bytes) and its measurement (figures and
// pictures). A free worker takes the largest waiting conversion first (so
// that no worker is left idle at the end of a batch with one long file still
// to go) and a measurement only when no conversion waits, so that in a batch
// every file's bytes come before any file's figures. Every worker
// instantiates the one WebAssembly module the pool compiles. Cancelling a
// file whose job a worker is running ends that worker and starts a fresh one
// in its place.

export class WorkerPool {
  constructor(size, handlers) {
    this.size = Math.max(1, size);
    this.handlers = handlers;  // { progress(id, value, stage), bytes(id, { info, adpcm, original }), done(id, result), error(id, message) }
    this.idle = [];
    this.busy = new Map();     // id -> worker
    this.queue = [];           // jobs waiting for a worker: { msg, transfer, size, measure }
    this.count = 0;            // workers started
    this.compiled = null;      // the module compiled for the workers, or null where it could not be
  }

  // The module, fetched and compiled once for every worker.
  compile() {
    this.compiled ||= fetch('wasm/voxkiln_web.wasm')
      .then((response) => (response.ok ? response.arrayBuffer() : Promise.reject(new Error(response.statusText))))
      .then((bytes) => WebAssembly.compile(bytes))
      .catch(() => null);
    return this.compiled;
  }

  spawn() {
    ++this.count;
    const worker = new Worker('js/convert-worker.js');
    worker.onmessage = (event) => this.receive(worker, event.data);
    worker.onerror = (event) => {
      event.preventDefault();
      const id = worker.currentId;
      if (id !== undefined) {
        this.release(worker, true);
        this.handlers.error(id, event.message || 'the conversion stopped unexpectedly');
      }
    };
    // The module reaches the worker before its first job whenever the
    // compilation is done; a job that arrives first waits for it there.
    this.compile().then((module) => worker.postMessage({ type: 'wasm', module }));
    return worker;
  }

  receive(worker, msg) {
    if (msg.type === 'progress') {
      this.handlers.progress(msg.id, msg.value, msg.stage);
      return;
    }
    this.release(worker, false);
    if (msg.type === 'bytes') this.handlers.bytes(msg.id, msg);
    else if (msg.type === 'done') this.handlers.done(msg.id, msg);
    else this.handlers.error(msg.id, msg.message);
  }

  release(worker, replace) {
    this.busy.delete(worker.currentId);
    worker.currentId = undefined;
    if (replace) {
      worker.terminate();
      --this.count;
    } else {
      this.idle.push(worker);
    }
    this.pump();
  }

  // A conversion of `size` bytes of input (the order among conversions), or
  // with `measure` a measurement.
  submit(msg, transfer = [], { size = 0, measure = false } = {}) {
    this.queue.push({ msg, transfer, size, measure });
    this.pump();
  }

  // The next job: the largest conversion (the first of equals), else the
  // first measurement.
  next() {
    const before = (a, b) => (a.measure !== b.measure ? !a.measure : a.size > b.size);
    let best = 0;
    for (let i = 1; i < this.queue.length; ++i) if (before(this.queue[i], this.queue[best])) best = i;
    return this.queue.splice(best, 1)[0];
  }

  pump() {
    while (this.queue.length > this.idle.length && this.count < this.size) this.idle.push(this.spawn());
    while (this.idle.length > 0 && this.queue.length > 0) {
      const { msg, transfer } = this.next();
      const worker = this.idle.pop();
      worker.currentId = msg.id;
      this.busy.set(msg.id, worker);
      worker.postMessage(msg, transfer);
    }
  }

  // Drops a waiting job of the file, or ends the worker running one. True
  // when the file had one waiting or running.
  cancel(id) {
    const waiting = this.queue.findIndex((entry) => entry.msg.id === id);
    if (waiting >= 0) {
      this.queue.splice(waiting, 1);
      return true;
    }
    const worker = this.busy.get(id);
    if (!worker) return false;
    this.release(worker, true);
    return true;
  }

  active(id) {
    return this.busy.has(id) || this.queue.some((entry) => entry.msg.id === id);
  }
}
