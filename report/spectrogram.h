// A spectrogram decimated to a picture's size: one column of levels per
// pixel column, one level per pixel row, whatever the signal's length.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace voxkiln::report {

struct Spectrogram {
  int columns = 0;
  int rows = 0;             // row 0 is the highest frequency
  double top_hz = 0.0;      // the frequency of the top edge: half the rate
  std::vector<float> dbfs;  // rows x columns, row by row; a full-scale sine's peak is 0
};

// Frames analysed per column at most: a long file's column is the mean power
// of this many frames spread over its stretch, so the work is bounded by the
// picture's size, not the file's length.
inline constexpr int kFramesPerColumn = 8;

// The levels of `signal` over `columns` x `rows` cells, from windowed frames
// of about 32 ms (a power of two of samples at `rate`), the signal
// taken as 0 outside its length.
Spectrogram compute_spectrogram(std::span<const float> signal, double rate, int columns, int rows);

// The same from a signal `length` samples long given a block at a time, in
// order: the frames are taken as their samples go by, and only the samples
// of frames still to come are held (at most a block and a frame).
class SpectrogramMeter {
 public:
  SpectrogramMeter(int64_t length, double rate, int columns, int rows);
  SpectrogramMeter(const SpectrogramMeter&) = delete;
  SpectrogramMeter& operator=(const SpectrogramMeter&) = delete;
  ~SpectrogramMeter();
  void add(std::span<const float> block);
  // After the last block; the samples not given count as 0.
  Spectrogram finish();

 private:
  struct Frames;
  std::unique_ptr<Frames> frames_;
};

// The frame length used at `rate`.
int spectrogram_frame_size(double rate);

}  // namespace voxkiln::report
