// In-process stand-ins for the engine's entry points, for testing TWaveFile
// without a library: each call is recorded as text, and the encode calls do
// what the test sets.
#ifndef VOXKILNWIN_TESTS_FAKE_ENGINE_H
#define VOXKILNWIN_TESTS_FAKE_ENGINE_H

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "voxkilnwin_engine_binding.h"

class FakeEngine {
 public:
  std::vector<std::string> calls;
  // What cvpcm, cvpcmFin and adpcm2pcm do; unset, they write nothing and
  // return 0.
  std::function<int32_t(const int16_t*, uint8_t*, int32_t)> on_cvpcm;
  std::function<int32_t(uint8_t*)> on_cvpcmFin;
  std::function<int32_t(const uint8_t*, int16_t*, int32_t)> on_adpcm2pcm;

  FakeEngine() {
    current_ = this;
    voxkilnwin::set_vol = [](float factor) { current_->Record("set_vol %.9g", factor); };
    voxkilnwin::set_freq = [](int32_t src, int32_t dst) { current_->Record("set_freq %d %d", src, dst); };
    voxkilnwin::set_filter = [](int32_t hp, float hp_cut, int32_t lp, float lp_cut) {
      current_->Record("set_filter %d %.9g %d %.9g", hp, hp_cut, lp, lp_cut);
    };
    voxkilnwin::initM6258 = [] { current_->Record("initM6258"); };
    voxkilnwin::cvpcm = [](const int16_t* src, uint8_t* out, int32_t count) {
      current_->Record("cvpcm %d", count);
      return current_->on_cvpcm ? current_->on_cvpcm(src, out, count) : 0;
    };
    voxkilnwin::cvpcmFin = [](uint8_t* out) {
      current_->Record("cvpcmFin");
      return current_->on_cvpcmFin ? current_->on_cvpcmFin(out) : 0;
    };
    voxkilnwin::adpcm2pcm = [](const uint8_t* src, int16_t* dst, int32_t count) {
      current_->Record("adpcm2pcm %d", count);
      return current_->on_adpcm2pcm ? current_->on_adpcm2pcm(src, dst, count) : 0;
    };
  }

  ~FakeEngine() {
    voxkilnwin::FreeEngine();
    current_ = nullptr;
  }

  FakeEngine(const FakeEngine&) = delete;
  FakeEngine& operator=(const FakeEngine&) = delete;

 private:
  template <class... Arguments>
  void Record(const char* format, Arguments... arguments) {
    char line[128];
    std::snprintf(line, sizeof line, format, arguments...);
    calls.emplace_back(line);
  }

  static inline FakeEngine* current_ = nullptr;
};

#endif  // VOXKILNWIN_TESTS_FAKE_ENGINE_H
