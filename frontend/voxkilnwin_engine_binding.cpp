/*
 * Binds the engine library at run time, keeping its handle and entry points as globals beside the
 * last load error. LoadEngine must succeed before the entry points are called through, and
 * FreeEngine makes them null again.
 */
#include "voxkilnwin_engine_binding.h"

namespace voxkilnwin {
namespace {

constexpr const char* kEngineLibraryName = "voxkiln.dll";

std::string engine_load_error;

// Looks up one export into entry; false (reason recorded) when it is missing.
template <class TEntry>
bool FindEntry(const char* name, TEntry& entry) {
  void* address = platform::FindExport(EngineHandle, name, engine_load_error);
  if (address == nullptr) return false;
  entry = reinterpret_cast<TEntry>(address);
  return true;
}

}  // namespace

platform::LibraryHandle EngineHandle = nullptr;
TSetVol set_vol = nullptr;
TSetFreq set_freq = nullptr;
TSetFilter set_filter = nullptr;
TInitM6258 initM6258 = nullptr;
TCvpcm cvpcm = nullptr;
TCvpcmFin cvpcmFin = nullptr;
TAdpcm2pcm adpcm2pcm = nullptr;

bool LoadEngine() {
  // Cleared first, so that the reason for an earlier failure does not outlive a later success.
  engine_load_error.clear();
  EngineHandle = platform::OpenLibrary(kEngineLibraryName, engine_load_error);
  if (EngineHandle == nullptr) return false;
  return FindEntry("set_vol", set_vol) && FindEntry("set_freq", set_freq) &&
         FindEntry("set_filter", set_filter) && FindEntry("initM6258", initM6258) &&
         FindEntry("cvpcm", cvpcm) && FindEntry("cvpcmFin", cvpcmFin) &&
         FindEntry("adpcm2pcm", adpcm2pcm);
}

void FreeEngine() {
  platform::CloseLibrary(EngineHandle);
  // The pointers lead into the released library, so they are cleared along with the handle instead
  // of being left to dangle.
  EngineHandle = nullptr;
  set_vol = nullptr;
  set_freq = nullptr;
  set_filter = nullptr;
  initM6258 = nullptr;
  cvpcm = nullptr;
  cvpcmFin = nullptr;
  adpcm2pcm = nullptr;
}

const std::string& EngineLoadError() { return engine_load_error; }

}  // namespace voxkilnwin
