// Conversion workers, one per core, started as files arrive: files wait in
// a queue and go to the next free worker. Cancelling a file that a worker is converting ends that
// worker and starts a fresh one in its place.

export class WorkerPool {
  constructor(size, handlers) {
    this.size = Math.max(1, size);
    this.handlers = handlers;  // { progress(id, value, stage), bytes(id, { info, adpcm }), done(id, result), error(id, message) }
    this.idle = [];
    this.busy = new Map();     // id -> worker
    this.queue = [];           // messages waiting for a worker
    this.count = 0;            // workers started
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
    return worker;
  }

  receive(worker, msg) {
    if (msg.type === 'progress') {
      this.handlers.progress(msg.id, msg.value, msg.stage);
      return;
    }
    if (msg.type === 'bytes') {
      this.handlers.bytes(msg.id, msg);
      return;
    }
    this.release(worker, false);
    if (msg.type === 'done') this.handlers.done(msg.id, msg);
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

  submit(msg, transfer = []) {
    this.queue.push({ msg, transfer });
    this.pump();
  }

  pump() {
    while (this.queue.length > this.idle.length && this.count < this.size) this.idle.push(this.spawn());
    while (this.idle.length > 0 && this.queue.length > 0) {
      const { msg, transfer } = this.queue.shift();
      const worker = this.idle.pop();
      worker.currentId = msg.id;
      this.busy.set(msg.id, worker);
      worker.postMessage(msg, transfer);
    }
  }

  // Drops a waiting file, or ends the worker converting it. True when the
  // file was waiting or running.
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
