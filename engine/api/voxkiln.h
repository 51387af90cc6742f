/*
 * voxkiln: sound to OKI MSM6258 ADPCM, the sample format of the Sharp X68000.
 *
 * The engine keeps one process-wide stream state; it is not re-entrant and
 * serves one caller on one thread at a time. It allocates nothing: every
 * buffer belongs to the caller.
 *
 * A long cvpcm call (65536 samples or more) on a machine with more than one
 * processor runs its stages on up to four threads, the caller's included:
 * the call starts the others and joins them before it returns, so no thread
 * outlives a call and nothing is left to end when the library unloads. Their
 * buffers are part of the stream state; the system provides each thread's
 * stack while it runs. The bytes written and the state left behind are the
 * same as on one thread, for every split of the input into calls. If the
 * system cannot start a thread, the call runs on the caller's thread alone.
 *
 * Encoding one stream:
 *   set_freq(src, dst);            new converter stream
 *   set_vol(factor);               any time before cvpcm
 *   set_filter(0, 0.0625f, 2, 0.48f);  after set_freq: designs the pre-filters
 *   initM6258();                   new codec streams
 *   n  = cvpcm(samples, out, count);    any number of consecutive stretches,
 *                                       each writing at the end of the last
 *   n += cvpcmFin(out + n);        once: encodes what is still pending
 *
 * Decoding: initM6258(), then adpcm2pcm() over consecutive stretches.
 *
 * Samples are signed 16-bit, native byte order (little-endian on every
 * supported platform), mono. ADPCM bytes hold two 4-bit codes, the earlier
 * sample in bits 0-3.
 */
#ifndef VOXKILN_H
#define VOXKILN_H

#include <stdint.h>

#if defined(_WIN32)
#define VOXKILN_CALL __stdcall
#else
#define VOXKILN_CALL
#endif

#if defined(_WIN32)
#define VOXKILN_API
#elif defined(VOXKILN_BUILDING)
#define VOXKILN_API __attribute__((visibility("default")))
#else
#define VOXKILN_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* 1 once the library has recorded its own module handle at load, else 0. */
VOXKILN_API int32_t VOXKILN_CALL DLLStartUp(void);

/*
 * Pre-filter cascades, run on the input before volume and rate conversion.
 * hp_sections / lp_sections: second-order sections of the high-pass and the
 * low-pass; 0 turns a cascade off, counts above 5 act as 5, a negative count
 * enables a cascade that passes its input through. hp_cut / lp_cut: cut-off
 * as a fraction of half the destination rate, clamped to 0.0001..0.9999 (NaN
 * gives 0.0001). One section designs a Butterworth at 0.3 x (dst/2) whatever
 * the cut; more sections a 0.005 dB Chebyshev at cut x (dst/2).
 * Designs only when both rates are set (call set_freq first); a design that
 * cannot be made (cut-off at or above half the source rate) passes samples
 * through.
 */
VOXKILN_API void VOXKILN_CALL set_filter(int32_t hp_sections, float hp_cut,
                                         int32_t lp_sections, float lp_cut);

/* Volume factor, 1.0 = 100 %. Full-scale 16-bit input at 1.0 reaches the
 * chip's 12-bit range. Converted samples beyond 16 bits saturate. */
VOXKILN_API void VOXKILN_CALL set_vol(float factor);

/*
 * Starts a new converter stream from src_rate to dst_rate (Hz). Clears the
 * low-pass flag when src_rate <= dst_rate (set_filter sets it anew). Rates
 * of 0 or below, or a dst_rate above 64 x src_rate, set up a converter that
 * produces nothing.
 */
VOXKILN_API void VOXKILN_CALL set_freq(int32_t src_rate, int32_t dst_rate);

/* Resets the encoder and the decoder. */
VOXKILN_API void VOXKILN_CALL initM6258(void);

/*
 * Encodes count samples from src. Writes ADPCM bytes at out and returns how
 * many: about count x dst_rate / src_rate / 2. The caller provides room for
 * count x dst_rate / src_rate / 2 + 66 bytes. The outputs of the last sample
 * stay pending for the next call or for cvpcmFin. count <= 0 writes nothing
 * and returns 0; so does a call before any set_freq.
 */
VOXKILN_API int32_t VOXKILN_CALL cvpcm(const int16_t* src, uint8_t* out, int32_t count);

/* Encodes the converted samples still pending at out (at most 65 bytes; an
 * odd last sample is paired with half of itself) and returns the byte count.
 * Input still in the converter's window produces nothing. Nothing pending: 0. */
VOXKILN_API int32_t VOXKILN_CALL cvpcmFin(uint8_t* out);

/* Decodes count ADPCM bytes into 2 x count samples at dst, continuing the
 * decoder's stream. Returns count x 4 (bytes of samples). count <= 0, or a
 * count above 536870911 whose result would not fit, decodes nothing: 0. */
VOXKILN_API int32_t VOXKILN_CALL adpcm2pcm(const uint8_t* src, int16_t* dst, int32_t count);

#ifdef __cplusplus
}
#endif

#endif /* VOXKILN_H */
