// MDX songs written in the tests: a title, a bank's name and tracks of
// commands, with repeats whose jumps are worked out from their bodies.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mdx_test {

using Bytes = std::vector<uint8_t>;

inline Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

inline Bytes Word(int value) { return {static_cast<uint8_t>((value >> 8) & 0xFF), static_cast<uint8_t>(value & 0xFF)}; }

// Note n of the current bank, one tick long.
inline Bytes Note(int n) { return {static_cast<uint8_t>(0x80 + n), 0}; }
inline Bytes Rate(int f) { return {0xED, static_cast<uint8_t>(f)}; }
inline Bytes Pan(int p) { return {0xFC, static_cast<uint8_t>(p)}; }
inline Bytes Bank(int b) { return {0xFD, static_cast<uint8_t>(b)}; }
inline Bytes End() { return {0xF1, 0x00}; }

// The body `count` times: 0xF6 n 0, the body, 0xF5 back to the body's start.
inline Bytes Repeat(int count, const Bytes& body) {
  return Bytes{0xF6, static_cast<uint8_t>(count), 0} + body + Bytes{0xF5} + Word(-static_cast<int>(body.size()) - 3);
}

// A repeat whose last pass leaves after `before`: before, 0xF4 over `after`
// and the repeat's end, after.
inline Bytes RepeatWithEscape(int count, const Bytes& before, const Bytes& after) {
  const Bytes body = before + Bytes{0xF4} + Word(static_cast<int>(after.size()) + 3) + after;
  return Repeat(count, body);
}

// The track from its start again, after `body`: 0xF1 and the way back.
inline Bytes LoopForever(const Bytes& body) { return body + Bytes{0xF1} + Word(-static_cast<int>(body.size()) - 3); }

// A song of 9 or 16 tracks: the first 8 FM tracks only end; `adpcm` holds
// the ADPCM tracks (1 or 8 of them).
inline Bytes Song(const std::string& title, const std::string& bank, const std::vector<Bytes>& adpcm) {
  const int tracks = adpcm.size() > 1 ? 16 : 9;
  std::vector<Bytes> bodies(8, End());
  bodies.insert(bodies.end(), adpcm.begin(), adpcm.end());
  while (static_cast<int>(bodies.size()) < tracks) bodies.push_back(End());
  Bytes song(title.begin(), title.end());
  song = song + Bytes{'\r', '\n', 0x1A} + Bytes(bank.begin(), bank.end()) + Bytes{0};
  int at = 2 * (1 + tracks);
  Bytes header;
  for (const Bytes& body : bodies) {
    header = header + Word(at);
    at += static_cast<int>(body.size());
  }
  song = song + Word(at) + header;  // the voices after the tracks
  for (const Bytes& body : bodies) song = song + body;
  return song + Bytes(27, 0);
}

}  // namespace mdx_test
