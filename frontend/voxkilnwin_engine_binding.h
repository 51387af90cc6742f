// The engine binding: the run-time binding of the engine library
// "voxkiln.dll" and the seven entry points of it that the program uses.
#ifndef VOXKILNWIN_ENGINE_BINDING_H
#define VOXKILNWIN_ENGINE_BINDING_H

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace voxkilnwin {

// The engine's exports, as the program calls them. Rates in Hz; samples are
// signed 16-bit little-endian mono; ADPCM bytes hold two 4-bit codes.
using TSetVol = void(VOXKILNWIN_STDCALL*)(float factor);
using TSetFreq = void(VOXKILNWIN_STDCALL*)(int32_t src_rate, int32_t dst_rate);
using TSetFilter = void(VOXKILNWIN_STDCALL*)(int32_t hp_sections, float hp_cut,
                                             int32_t lp_sections, float lp_cut);
using TInitM6258 = void(VOXKILNWIN_STDCALL*)();
// Encodes count samples at src into out; returns the bytes written.
using TCvpcm = int32_t(VOXKILNWIN_STDCALL*)(const int16_t* src, uint8_t* out, int32_t count);
// Encodes what is still pending at out; returns the bytes written.
using TCvpcmFin = int32_t(VOXKILNWIN_STDCALL*)(uint8_t* out);
// Decodes count ADPCM bytes at src into 2 x count samples at dst; returns the
// bytes of samples written (4 x count).
using TAdpcm2pcm = int32_t(VOXKILNWIN_STDCALL*)(const uint8_t* src, int16_t* dst, int32_t count);

// The loaded library; nullptr while none is.
extern platform::LibraryHandle EngineHandle;

// The entry points; nullptr until LoadEngine has found them. Any of them may
// be pointed elsewhere (a test's stand-in) without a library.
extern TSetVol set_vol;
extern TSetFreq set_freq;
extern TSetFilter set_filter;
extern TInitM6258 initM6258;
extern TCvpcm cvpcm;
extern TCvpcmFin cvpcmFin;
extern TAdpcm2pcm adpcm2pcm;

// Loads "voxkiln.dll" from the program's own folder (platform::OpenLibrary
// says where exactly) and looks up the seven exports in the order set_vol, set_freq,
// set_filter, initM6258, cvpcm, cvpcmFin, adpcm2pcm. True only when the
// library loaded and all seven were found. When a look-up fails the library
// stays loaded and the entry points from that one on are left as they were.
bool LoadEngine();

// Releases the library and clears EngineHandle and the entry points.
void FreeEngine();

// The loader's reason for the last failure of LoadEngine ("libvoxkiln.so is
// neither in FOLDER nor in ...", "undefined symbol: cvpcmFin"); empty after
// a success.
const std::string& EngineLoadError();

}  // namespace voxkilnwin

#endif  // VOXKILNWIN_ENGINE_BINDING_H
