// Plays the original and the chip's output of one file and switches between
// them at the same position, so that the two can be compared sound for
// sound. Positions are in seconds on the source's time axis, which both
// share.

// Rates every browser's Web Audio takes for a buffer (the standard asks for
// at least 8000 to 96000 Hz; Chromium refuses anything below 3000).
const MIN_BUFFER_RATE = 8000;
const MAX_BUFFER_RATE = 96000;

// `samples` at `rate` as a buffer can hold them, for listening: a lower rate
// holds each sample for a whole number of periods, as the chip's output
// holds each level; a higher one averages whole groups of samples.
export function playable(samples, rate) {
  if (rate < MIN_BUFFER_RATE) {
    const k = Math.ceil(MIN_BUFFER_RATE / rate);
    const out = new Float32Array(samples.length * k);
    for (let i = 0; i < samples.length; ++i) out.fill(samples[i], i * k, (i + 1) * k);
    return [out, rate * k];
  }
  if (rate > MAX_BUFFER_RATE) {
    const k = Math.ceil(rate / MAX_BUFFER_RATE);
    const out = new Float32Array(Math.floor(samples.length / k));
    for (let i = 0; i < out.length; ++i) {
      let sum = 0;
      for (let j = 0; j < k; ++j) sum += samples[i * k + j];
      out[i] = sum / k;
    }
    return [out, rate / k];
  }
  return [samples, rate];
}

export class Player {
  constructor(onTick) {
    this.onTick = onTick;
    this.context = null;
    this.buffers = null;
    this.which = 'original';
    this.node = null;
    this.startedAt = 0;   // context time at which offset 0 would have played
    this.offset = 0;      // position when paused
    this.timer = null;
  }

  load(original, originalRate, chip, chipRate) {
    this.stop();
    this.offset = 0;
    this.sources = { original: [original, originalRate], chip: [chip, chipRate] };
    this.buffers = null;
    this.tick();
  }

  ensureBuffers() {
    if (!this.context) this.context = new AudioContext();
    if (!this.buffers) {
      this.buffers = {};
      for (const [name, source] of Object.entries(this.sources)) {
        const [samples, rate] = playable(...source);
        const buffer = this.context.createBuffer(1, Math.max(1, samples.length), rate);
        buffer.copyToChannel(samples, 0);
        this.buffers[name] = buffer;
      }
    }
  }

  get playing() { return this.node !== null; }

  duration() {
    if (!this.sources) return 0;
    const [samples, rate] = this.sources[this.which];
    return samples.length / rate;
  }

  position() {
    if (this.playing) return Math.min(this.duration(), this.context.currentTime - this.startedAt);
    return this.offset;
  }

  play() {
    if (!this.sources || this.playing) return;
    this.ensureBuffers();
    this.context.resume();
    if (this.offset >= this.duration()) this.offset = 0;
    const node = this.context.createBufferSource();
    node.buffer = this.buffers[this.which];
    node.connect(this.context.destination);
    node.onended = () => {
      if (this.node === node) {
        this.offset = this.position();
        this.node = null;
        this.tick();
      }
    };
    this.startedAt = this.context.currentTime - this.offset;
    node.start(0, this.offset);
    this.node = node;
    this.timer = setInterval(() => this.tick(), 100);
    this.tick();
  }

  pause() {
    if (!this.playing) return;
    this.offset = this.position();
    this.stop();
    this.tick();
  }

  stop() {
    if (this.node) {
      const node = this.node;
      this.node = null;
      node.onended = null;
      node.stop();
      node.disconnect();
    }
    clearInterval(this.timer);
    this.timer = null;
  }

  // Switches what is heard without moving in time.
  listenTo(which) {
    if (which === this.which) return;
    const wasPlaying = this.playing;
    this.offset = this.position();
    this.stop();
    this.which = which;
    if (wasPlaying) this.play();
    this.tick();
  }

  seek(seconds) {
    const wasPlaying = this.playing;
    this.stop();
    this.offset = Math.max(0, Math.min(seconds, this.duration()));
    if (wasPlaying) this.play();
    this.tick();
  }

  tick() { this.onTick(this.position(), this.duration(), this.playing); }
}
