// Conversion workers, one per core, started as jobs arrive: jobs wait in a
// queue and go to the next free worker. A file's jobs are its conversion
// (the bytes) and then those of its measurement (the reference, then each
// decoder model's figures and the view side by side). A free worker takes
// the largest waiting conversion first (so that no worker is left idle at
// the end of a batch with one long file still to go) and a measurement's job
// only when no conversion waits, so that in a batch every file's bytes come
// before any file's figures. Every worker instantiates the one WebAssembly
// module the pool compiles. Cancelling a file ends the workers running its
// jobs and starts fresh ones in their place.

export class WorkerPool {
  constructor(size, handlers) {
    this.size = Math.max(1, size);
    // A handler per message type of the workers (convert-worker.js), each
    // called with the file's id and the message: progress as a job goes
    // on, the others when it ends; error with { message }.
    this.handlers = handlers;
    this.idle = [];
    this.busy = new Set();     // workers running a job, each with its file's id as currentId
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
        this.handlers.error(id, { message: event.message || 'the conversion stopped unexpectedly' });
      }
    };
    // The module reaches the worker before its first job whenever the
    // compilation is done; a job that arrives first waits for it there.
    this.compile().then((module) => worker.postMessage({ type: 'wasm', module }));
    return worker;
  }

  receive(worker, msg) {
    if (msg.type !== 'progress') this.release(worker, false);
    this.handlers[msg.type](msg.id, msg);
  }

  release(worker, replace) {
    this.busy.delete(worker);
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
  // with `measure` a job of a measurement.
  submit(msg, transfer = [], { size = 0, measure = false } = {}) {
    this.queue.push({ msg, transfer, size, measure });
    this.pump();
  }

  // The next job: the largest conversion (the first of equals), else the
  // first measurement's job.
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
      this.busy.add(worker);
      worker.postMessage(msg, transfer);
    }
  }

  // Ends the workers without a job: a WebAssembly memory never shrinks, so
  // a worker that grew to gigabytes for a long file holds them until it
  // ends. Fresh ones start as jobs come.
  endIdle() {
    for (const worker of this.idle) worker.terminate();
    this.count -= this.idle.length;
    this.idle = [];
  }

  // Drops the file's waiting jobs and ends the workers running its others.
  cancel(id) {
    this.queue = this.queue.filter((entry) => entry.msg.id !== id);
    for (const worker of [...this.busy]) if (worker.currentId === id) this.release(worker, true);
  }
}
