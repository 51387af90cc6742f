// The threaded pipeline: its stages, which thread runs which, and the run of
// one call.
#include "pipeline/threaded.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "pipeline/cascade_split.h"
#include "pipeline/pipeline.h"
#include "pipeline/stretch.h"
#include "pipeline/threaded_sync.h"
#include "support/fp_control.h"
#include "support/threads.h"

namespace voxkiln {
namespace {
// The stages of a stretch, in the order its data passes them.
enum Stage : int32_t {
  kFirstSection,  // the first section of a split cascade
  kFilter,        // the cascades (or the rest of them) and the volume
  kPlan,          // the converter's positions over the stretch
  kSolve,         // the windows of the runs that emit
  kPush,          // the pushes, their outputs into chunks
  kEncode,        // the chunks rounded to 16 bits and encoded
  kStageCount
};

// Thread t runs the stages first[t] .. first[t + 1] - 1; thread 0 is the
// caller's.
struct Layout {
  int32_t threads;
  int32_t first[kMaxPipelineThreads + 1];
};

// From the cost of each stage per input sample at 44100 -> 15625 Hz with the
// compatible program's filters, measured on its own thread with the others
// running (bench/pipeline_bench.cpp; more than each costs alone, as its input
// comes from another core): the first cascade section about 7.5 ns, the
// second with the volume 8.5 (with the plan along 14), both sections in
// lanes with the plan along 14, the plan 5 to 7, the solves 6, the pushes
// with rounding and encoding 5. The solves go with the pushes on four
// threads: with the plan they made that thread the slowest by a third. A
// split cascade pays only on four threads: on three, the second section with
// the plan along is as slow as both sections in lanes with it, and the
// hand-over between the sections costs more than the unsplit layout (about
// 68 M samples/s against 95); without a split a fourth thread has nothing to
// take.
Layout choose_layout(int32_t threads, bool split) {
  if (split && threads >= 4) return {4, {kFirstSection, kFilter, kPlan, kSolve, kStageCount}};
  if (threads >= 3) return {3, {kFilter, kSolve, kEncode, kStageCount}};
  return {2, {kFilter, kSolve, kStageCount}};
}

// The first enabled cascade, if it has the two sections a split takes.
PreFilterCascade* cascade_to_split(EngineState& engine) {
  PreFilterCascade* const first = engine.lowpass.enabled ? &engine.lowpass
                                  : engine.highpass.enabled ? &engine.highpass
                                                            : nullptr;
  return first != nullptr && cascade_splits(*first) ? first : nullptr;
}

// Set once every chunk has been handed on.
constexpr int32_t kAllChunksHandedOn = 1 << 30;

struct Run {
  Run(EngineState& engine_, const int16_t* src_, int32_t count_, int32_t threads, PreFilterCascade* split_)
      : engine(engine_),
        src(src_),
        count(count_),
        stretches((count_ + kStretchSamples - 1) / kStretchSamples),
        path(resolve_batch_path(engine_.batch_path)),
        layout(choose_layout(threads, split_ != nullptr)),
        split(runs(0, kFirstSection) ? split_ : nullptr),
        fp(fp_control_save()),
        processor(current_processor()),
        area_end(engine_.resampler.write_end) {}

  EngineState& engine;
  const int16_t* src;
  int32_t count;
  int32_t stretches;
  BatchPath path;
  Layout layout;
  PreFilterCascade* split;  // the cascade whose sections two threads share, or null
  FpControlSetting fp;      // the caller's floating-point setting, for every thread
  int32_t processor;        // the caller's processor, where the workers start counting theirs
  const void* area_end;     // the converter's write_end, put back at the end

  HandOvers hand_overs;
  HandOverCounter start;                          // 1: go, 2: give up
  HandOverCounter finished[kMaxPipelineThreads];  // stretches each thread is done with
  HandOverCounter chunks_handed_on;               // by the pushes, with kAllChunksHandedOn at the end
  HandOverCounter chunks_free;                    // chunks the encoder is done with

  // The encoder's side, touched by one thread at a time in hand-over order.
  uint8_t* out = nullptr;
  bool holding = false;  // whether an output waits for its partner
  float held = 0.0f;

  bool runs(int32_t thread, Stage stage) const {
    return layout.first[thread] <= stage && stage < layout.first[thread + 1];
  }
  int32_t thread_of(Stage stage) const {
    int32_t t = 0;
    while (!runs(t, stage)) ++t;
    return t;
  }
  int32_t stretch_size(int32_t k) const { return std::min(count - k * kStretchSamples, kStretchSamples); }
  PipelineSlot& slot(int32_t k) const { return engine.pipeline.slots[k % kPipelineSlots]; }
};

// Rounds and encodes a chunk after the output held from the one before.
void encode_chunk(Run& run, OutputChunk& chunk) {
  float* samples = chunk.samples + 1;
  int32_t count = chunk.count;
  if (run.holding) {
    *--samples = run.held;
    ++count;
  }
  run.out = encode_converted(run.engine.encoder, samples, count & ~1, run.out, run.path);
  run.holding = (count & 1) != 0;
  if (run.holding) run.held = samples[count - 1];
}

// The pushes of the stretches, in order, on the converter itself, writing
// into the chunks. The call's last push writes into the output area, behind
// a slot left for the output the encoder may hold, as on one thread.
class Pusher {
 public:
  Pusher(Run& run, int32_t thread) : run_(run), thread_(thread), encodes_(run.runs(thread, kEncode)) {}

  void push(int32_t k) {
    SplineStretch& stretch = run_.slot(k).stretch;
    ResamplerState& state = run_.engine.resampler;
    const int32_t n = run_.stretch_size(k);
    const bool last = k == run_.stretches - 1;
    const int32_t end = last ? n - 1 : n;
    for (int32_t i = 0; i < end;) {
      if (chunk_ == nullptr) take_chunk();
      i = spline_stretch_push(state, stretch, end, run_.path);
      if (i < end) hand_on();  // the chunk is short of room for the next run
    }
    if (!last) return;
    if (chunk_ != nullptr) hand_on();
    if (!encodes_) run_.hand_overs.publish(run_.chunks_handed_on, handed_on_ | kAllChunksHandedOn);
    state.write_pos = run_.engine.resample_out + 1;
    state.write_end = run_.area_end;
    spline_stretch_push(state, stretch, n, run_.path);
  }

 private:
  void take_chunk() {
    if (!encodes_ && handed_on_ >= kPipelineChunks) {
      const int32_t needed = handed_on_ - kPipelineChunks + 1;
      run_.hand_overs.wait(thread_, [&] { return run_.chunks_free.load() >= needed; });
    }
    chunk_ = &run_.engine.pipeline.chunks[handed_on_ % kPipelineChunks];
    run_.engine.resampler.write_pos = chunk_->samples + 1;
    run_.engine.resampler.write_end = chunk_->samples + 1 + kChunkSlots;
  }

  // Hands the current chunk to the encoder, or encodes it here.
  void hand_on() {
    chunk_->count = static_cast<int32_t>(static_cast<float*>(run_.engine.resampler.write_pos) - (chunk_->samples + 1));
    if (encodes_) {
      encode_chunk(run_, *chunk_);
    } else if (chunk_->count > 0) {
      ++handed_on_;
      run_.hand_overs.publish(run_.chunks_handed_on, handed_on_);
    } else {
      return;  // nothing in it: it stays the current chunk
    }
    chunk_ = nullptr;
  }

  Run& run_;
  const int32_t thread_;
  const bool encodes_;  // the encoder shares this thread
  OutputChunk* chunk_ = nullptr;
  int32_t handed_on_ = 0;
};

// The encoder on a thread of its own: the chunks in order as they come.
void encode_chunks(Run& run, int32_t thread) {
  for (int32_t j = 0;; ++j) {
    run.hand_overs.wait(thread, [&] {
      const int32_t v = run.chunks_handed_on.load();
      return (v & ~kAllChunksHandedOn) > j || (v & kAllChunksHandedOn) != 0;
    });
    if ((run.chunks_handed_on.load() & ~kAllChunksHandedOn) <= j) return;
    encode_chunk(run, run.engine.pipeline.chunks[j % kPipelineChunks]);
    run.hand_overs.publish(run.chunks_free, j + 1);
  }
}

void plan_stretch(Run& run, int32_t k) {
  SplineStretch& stretch = run.slot(k).stretch;
  ResamplerState& planned = run.engine.pipeline.planned;
  spline_stretch_begin(planned, stretch, run.stretch_size(k));
  SplinePlan plan(planned, stretch);
  plan.finish();
  advance_past_stretch(planned, stretch);
}

void filter_stretch_stage(Run& run, int32_t k, bool with_plan) {
  EngineState& engine = run.engine;
  PipelineSlot& slot = run.slot(k);
  const int32_t n = run.stretch_size(k);
  std::optional<SplinePlan> plan;
  if (with_plan) {
    spline_stretch_begin(engine.pipeline.planned, slot.stretch, n);
    plan.emplace(engine.pipeline.planned, slot.stretch);
  }
  SplinePlan* const companion = plan ? &*plan : nullptr;
  float* const input = spline_stretch_input(slot.stretch);
  const bool split_is_last = run.split == &engine.highpass || !engine.highpass.enabled;
  if (run.split != nullptr && split_is_last) {
    // The split cascade's second section writes the converter's input
    // itself; the plan still has to be finished.
    run_second_section(*run.split, slot.head, n, engine.volume, input, companion);
    if (companion != nullptr) companion->finish();
  } else {
    if (run.split != nullptr) {
      run_second_section(*run.split, slot.head, n, slot.filtered, companion);
    } else {
      const int16_t* const src = run.src + k * kStretchSamples;
      for (int32_t i = 0; i < n; ++i) slot.filtered[i] = src[i];
    }
    filter_stretch(engine, slot.filtered, n, run.split, run.path, engine.pipeline.cascade, companion);
    apply_volume_to_stretch(slot.filtered, n, engine.volume, input);
  }
  if (with_plan) advance_past_stretch(engine.pipeline.planned, slot.stretch);
}

// Thread `thread`'s share of every stretch, in order.
void run_stages(Run& run, int32_t thread) {
  if (run.layout.first[thread] == kEncode) return encode_chunks(run, thread);
  const int32_t push_thread = run.thread_of(kPush);
  std::optional<Pusher> pusher;
  if (thread == push_thread) pusher.emplace(run, thread);
  const bool plan_with_filter = run.runs(thread, kFilter) && run.runs(thread, kPlan);

  for (int32_t k = 0; k < run.stretches; ++k) {
    if (thread == 0) {
      // The slot is free once the pushes of the stretch before in it are done.
      const int32_t needed = k - kPipelineSlots + 1;
      if (needed > 0) run.hand_overs.wait(thread, [&] { return run.finished[push_thread].load() >= needed; });
    } else {
      run.hand_overs.wait(thread, [&] { return run.finished[thread - 1].load() > k; });
    }
    for (int32_t stage = run.layout.first[thread]; stage < run.layout.first[thread + 1]; ++stage) {
      switch (stage) {
        case kFirstSection:
          run_first_section(*run.split, run.src + k * kStretchSamples, run.stretch_size(k), run.slot(k).head);
          break;
        case kFilter: filter_stretch_stage(run, k, plan_with_filter); break;
        case kPlan:
          if (!plan_with_filter) plan_stretch(run, k);
          break;
        case kSolve: spline_stretch_solve(run.slot(k).stretch, run.path); break;
        case kPush: pusher->push(k); break;
        default: break;  // kEncode: the pusher encodes its chunks itself
      }
    }
    run.hand_overs.publish(run.finished[thread], k + 1);
  }
}

struct Worker {
  Run* run;
  int32_t thread;
  PlatformThread platform_thread;
};

void worker_body(void* argument) {
  Worker& worker = *static_cast<Worker*>(argument);
  Run& run = *worker.run;
  fp_control_restore(run.fp);
  place_thread(run.processor, worker.thread);
  run.hand_overs.wait(worker.thread, [&] { return run.start.load() != 0; });
  if (run.start.load() == 1) run_stages(run, worker.thread);
}

}  // namespace

int32_t pipeline_thread_count(const EngineState& engine, int32_t count) {
  if (count < engine.threaded_min_samples) return 1;
  const int32_t threads = engine.pipeline_threads > 0 ? engine.pipeline_threads : usable_processors();
  return std::clamp(threads, int32_t{1}, kMaxPipelineThreads);
}

bool convert_threaded(EngineState& engine, const int16_t* src, int32_t count, int32_t threads, uint8_t*& out) {
  Run run(engine, src, count, threads, cascade_to_split(engine));
  if (!run.hand_overs.open(run.layout.threads)) return false;

  Worker workers[kMaxPipelineThreads];
  int32_t started = 1;
  for (; started < run.layout.threads; ++started) {
    workers[started].run = &run;
    workers[started].thread = started;
    if (!workers[started].platform_thread.start(worker_body, &workers[started])) break;
  }
  const bool all_started = started == run.layout.threads;
  // The plan starts from the converter as the last call left it.
  if (all_started) engine.pipeline.planned = engine.resampler;
  run.hand_overs.publish(run.start, all_started ? 1 : 2);
  if (all_started) {
    // What is pending from the last call goes first, as the first push's
    // drain would encode it; an odd one out waits for its partner.
    const int32_t pending = static_cast<int32_t>(static_cast<const float*>(engine.resampler.write_pos) - engine.resample_out);
    run.out = encode_converted(engine.encoder, engine.resample_out, pending & ~1, out, run.path);
    run.holding = (pending & 1) != 0;
    if (run.holding) run.held = engine.resample_out[pending - 1];
    run_stages(run, 0);
  }
  for (int32_t t = 1; t < started; ++t) workers[t].platform_thread.join();
  run.hand_overs.close();
  if (!all_started) return false;

  // The last push's outputs sit behind the slot left for the held output;
  // without one they move down to the start of the area.
  ResamplerState& state = engine.resampler;
  float* const area = engine.resample_out;
  float* const last_outputs = area + 1;
  const auto last_count = static_cast<size_t>(static_cast<float*>(state.write_pos) - last_outputs);
  if (run.holding) {
    area[0] = run.held;
  } else {
    std::memmove(area, last_outputs, last_count * sizeof(float));
    state.write_pos = area + last_count;
  }
  state.write_end = run.area_end;
  out = run.out;
  return true;
}

}  // namespace voxkiln
