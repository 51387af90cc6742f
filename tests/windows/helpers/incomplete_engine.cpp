// A voxkiln.dll that lacks cvpcmFin: the program must refuse it before it
// looks at the source file. The other exports do nothing.
#include <cstdint>

extern "C" {
int32_t __stdcall DLLStartUp() { return 1; }
void __stdcall set_filter(int32_t, float, int32_t, float) {}
void __stdcall set_vol(float) {}
void __stdcall set_freq(int32_t, int32_t) {}
void __stdcall initM6258() {}
int32_t __stdcall cvpcm(const int16_t*, uint8_t*, int32_t) { return 0; }
int32_t __stdcall adpcm2pcm(const uint8_t*, int16_t*, int32_t) { return 0; }
}
