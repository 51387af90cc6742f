/* libvoxkiln-codec: MSM6258 ADPCM encoding and decoding for other programs.
 *
 * An encoder turns 16-bit or float samples, given in pieces of any size, into
 * ADPCM bytes (two 4-bit codes a byte, the earlier code in the low half); a
 * decoder turns bytes back into 16-bit samples under a chosen decoder model.
 *
 *   voxkiln_encoder_options options;
 *   voxkiln_encoder_options_init(&options);   (best mode, 15625 Hz)
 *   options.src_rate = 44100;
 *   voxkiln_encoder *encoder;
 *   if (voxkiln_encoder_create(&options, &encoder) != VOXKILN_OK) ...
 *   while (samples remain) {
 *     size_t used, written;
 *     voxkiln_encoder_write_s16(encoder, samples, count, &used, out, sizeof out, &written);
 *     (store written bytes of out; samples += used; count -= used)
 *   }
 *   while ((status = voxkiln_encoder_finish(encoder, out, sizeof out, &written)) == VOXKILN_MORE_OUTPUT)
 *     (store written bytes of out)
 *   (store written bytes of out, the last ones)
 *   voxkiln_encoder_destroy(encoder);
 *
 * Objects are independent: there is no global state, and different objects
 * may be used from different threads at the same time. One object must not be
 * used from two threads at once. No function throws; each returns a status,
 * checks every argument and changes nothing when it reports an error (except
 * VOXKILN_ERROR_OUT_OF_MEMORY and VOXKILN_ERROR_BROKEN, after which the
 * object can only be destroyed).
 *
 * Memory: a seed-mode encoder and a decoder allocate everything when they are
 * created (a seed-mode encoder also in voxkiln_encoder_set_threads, the room
 * for its longer pieces). A best-mode encoder also allocates inside write and
 * finish calls
 * (the rate converter's and the search's working memory, bounded whatever the
 * stream's length).
 *
 * The header compiles as C99 and as C++. */
#ifndef VOXKILN_CODEC_H
#define VOXKILN_CODEC_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#  if defined(VOXKILN_CODEC_BUILDING)
#    define VOXKILN_CODEC_API __declspec(dllexport)
#  else
#    define VOXKILN_CODEC_API __declspec(dllimport)
#  endif
#elif defined(__GNUC__)
#  define VOXKILN_CODEC_API __attribute__((visibility("default")))
#else
#  define VOXKILN_CODEC_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The library's version; voxkiln_codec_version() gives the same as text. */
#define VOXKILN_CODEC_VERSION_MAJOR 0
#define VOXKILN_CODEC_VERSION_MINOR 2
#define VOXKILN_CODEC_VERSION_PATCH 0
#define VOXKILN_CODEC_VERSION "0.2.0"

/* What a call did. 0 and above: success; below 0: an error. */
typedef enum voxkiln_status {
  VOXKILN_OK = 0,
  /* finish: more bytes are waiting; call it again with room for them. */
  VOXKILN_MORE_OUTPUT = 1,
  VOXKILN_ERROR_NULL_POINTER = -1,     /* a required pointer is NULL */
  VOXKILN_ERROR_OPTIONS_SIZE = -2,     /* options' size (and version) are neither this header's layout nor an earlier one's */
  VOXKILN_ERROR_BAD_RATE = -3,         /* a rate outside VOXKILN_MIN_RATE..VOXKILN_MAX_RATE, or beyond VOXKILN_MAX_RATIO */
  VOXKILN_ERROR_BAD_MODE = -4,         /* not a voxkiln_mode */
  VOXKILN_ERROR_BAD_GAIN = -5,         /* gain not finite or outside 0..VOXKILN_MAX_GAIN */
  VOXKILN_ERROR_BAD_MODEL = -6,        /* not a voxkiln_model or a set of them, or not the chip in seed mode */
  VOXKILN_ERROR_BAD_EFFORT = -7,       /* effort outside VOXKILN_MIN_EFFORT..VOXKILN_MAX_EFFORT */
  VOXKILN_ERROR_BAD_OPTION = -8,       /* another best-mode setting out of range */
  VOXKILN_ERROR_COUNT_OVERFLOW = -9,   /* a count whose byte size does not fit in memory */
  VOXKILN_ERROR_FINISHED = -10,        /* samples written after finish */
  VOXKILN_ERROR_OUTPUT_TOO_SMALL = -11,/* decode: fewer than 2 samples of room per byte */
  VOXKILN_ERROR_OUT_OF_MEMORY = -12,   /* an allocation failed */
  VOXKILN_ERROR_BROKEN = -13           /* an earlier call failed mid-way: destroy the object */
} voxkiln_status;

/* A short description of a status, in English ("a rate is out of range");
 * never NULL, also for values that are no status. */
VOXKILN_CODEC_API const char *voxkiln_status_name(int status);

/* The library's version, "MAJOR.MINOR.PATCH". */
VOXKILN_CODEC_API const char *voxkiln_codec_version(void);

/* How an encoder chooses its codes. */
typedef enum voxkiln_mode {
  /* The engine's own pipeline: a 4th-order low-pass, cubic-spline rate
   * conversion and the greedy encoder; for 16-bit input byte for byte what
   * voxkilnwin and `voxkiln encode --mode seed` write. Asked for by name:
   * best mode is the default. */
  VOXKILN_MODE_SEED = 0,
  /* DC high-pass, high-quality rate conversion and a search against the
   * decoder model: the best output this project knows how to make, and the
   * default, as for `voxkiln encode`. */
  VOXKILN_MODE_BEST = 1
} voxkiln_mode;

/* What a player does with the codes. Each model has a full scale: the
 * chip's 12 bits (clamp10: 10 bits, mdx: 11 bits), onto which best mode maps
 * full-scale input and from which the decoder's samples span 16 bits; and a
 * start value, where its players' accumulator starts (0, or -2 for clamp10
 * and unclamped, as the emulator and pdx2wav start). Best mode's files keep
 * the accumulator 2 inside each limit, so that either start plays them alike. */
typedef enum voxkiln_model {
  VOXKILN_MODEL_CHIP = 0,      /* the chip: 12-bit accumulator, saturated */
  VOXKILN_MODEL_CLAMP10 = 1,   /* accumulator saturated at 10 bits (the emulator's X68000) */
  VOXKILN_MODEL_LEAKY = 2,     /* accumulator times 245/256 before each code */
  VOXKILN_MODEL_UNCLAMPED = 3, /* the chip's deltas with no limit (simple extractors); full scale 12 bits */
  VOXKILN_MODEL_MDX = 4,       /* the MDX players: deltas ((2n+1)*step)>>3, saturated at 11 bits */
  VOXKILN_MODEL_X68SOUND = 5,  /* the sound-emulation library: saturated at +-2047, the 2 low bits
                                * dropped, then a DC-blocking high-pass */
  VOXKILN_MODEL_ADPCMA = 6     /* another chip: the YM2610's ADPCM-A, deltas ((2n+1)*step)>>3, its own
                                * step-index changes, a 12-bit accumulator that wraps (best mode never
                                * lets it). The library's bytes hold the earlier code in the low half
                                * for it too; that chip reads the high half first */
} voxkiln_model;

/* Best mode, in voxkiln_encoder_options.model: several models at once, one
 * file that plays right on each. VOXKILN_MODEL_SET(bits), bits the sum of
 * (1 << model) for each model (two or more), plus VOXKILN_FIT_WORST to
 * minimise the worst model's error instead of the sum of their errors. A
 * full-scale input then reaches the narrowest listed range, and no listed
 * model's clamp acts (use_clamp and shaping must be 0). */
#define VOXKILN_MODEL_SET(bits) (0x10000 | (bits))
#define VOXKILN_FIT_WORST 0x20000

/* Rates in Hz, of the samples and of the ADPCM: every rate a sound file the
 * voxkiln program reads may have. */
#define VOXKILN_MIN_RATE 1
#define VOXKILN_MAX_RATE 1536000
/* Both modes convert up to this many times the source's rate. */
#define VOXKILN_MAX_RATIO 64
/* The largest gain: room for a normalised near-silent source at the highest
 * volume, while every scaled sample stays a finite float. */
#define VOXKILN_MAX_GAIN 1e15
#define VOXKILN_MIN_EFFORT 0
#define VOXKILN_MAX_EFFORT 9

typedef struct voxkiln_encoder_options {
  /* The caller's sizeof(voxkiln_encoder_options), set by
   * voxkiln_encoder_options_init. */
  size_t size;
  int32_t src_rate;      /* Hz, of the samples written; no default */
  int32_t dst_rate;      /* Hz, of the ADPCM; default 15625 */
  /* voxkiln_mode; default VOXKILN_MODE_BEST (since 0.2.0; before, and for
   * programs built before, VOXKILN_MODE_SEED): ask for VOXKILN_MODE_SEED
   * for voxkilnwin's bytes. */
  int32_t mode;
  /* Best mode: the model the search encodes for, or several
   * (VOXKILN_MODEL_SET). Seed mode encodes for the chip only
   * (VOXKILN_MODEL_CHIP). Default VOXKILN_MODEL_CHIP. */
  int32_t model;
  /* Best mode: 0 chooses each code alone, higher values search further
   * ahead (look-ahead, then a trellis of growing width). Default 5; seed
   * mode ignores it but it must be in range. */
  int32_t effort;
  /* Linear gain, 1.0 = 100 % (voxkilnwin's volume 256): full-scale input
   * reaches the model's full range (the chip's 12 bits; in best mode for
   * clamp10 its 10 bits). Default 1.0. */
  double gain;
  /* Best mode only (seed mode ignores them; they must still be in range). */
  /* dB below the model's full range the output stays within; default 0.
   * Best mode takes 0 up to what still leaves 195 (the largest step's
   * smallest move) either side of 0: 20.42 dB for the chip and leaky
   * models (12 bits), 8.36 dB for clamp10 (10 bits); more gives
   * VOXKILN_ERROR_BAD_OPTION. Seed mode ignores it and takes 0..40. */
  double headroom_db;
  double bandwidth;      /* pass band end, fraction of the lower Nyquist frequency, 0.5..0.99; default 0.95 */
  double shape_strength; /* noise shaping of the search's error, 0 (off)..1; default 0 */
  int32_t dc_filter;     /* nonzero: remove DC first (a linear-phase high-pass, flat from 4 Hz); default 1 */
  /* Best mode: nonzero lets the search lean on the model's clamp (hold the
   * accumulator at its limit), which only decoders that clamp as the model
   * does play right. 0 (the default): no clamp ever acts, so the bytes
   * decode alike on the model, on the chip and on a decoder with no clamp.
   * A program built before it existed gets 0. */
  int32_t use_clamp;
  /* VOXKILN_ENCODER_OPTIONS_VERSION, set by voxkiln_encoder_options_init.
   * With it the struct is larger than the layout before use_clamp on every
   * platform (on x86-64 that one and the layout with use_clamp but no
   * version are both 72 bytes), so the size alone tells them apart. */
  int32_t version;
} voxkiln_encoder_options;

/* The layout of voxkiln_encoder_options this header declares. */
#define VOXKILN_ENCODER_OPTIONS_VERSION 2

/* Fills `options`, `size` bytes of it (the caller's
 * sizeof(voxkiln_encoder_options)), with the defaults above and sets its
 * size and version. A size that is neither this header's layout nor an
 * earlier one's gives VOXKILN_ERROR_OPTIONS_SIZE and writes nothing. */
VOXKILN_CODEC_API voxkiln_status voxkiln_encoder_options_init_sized(voxkiln_encoder_options *options, size_t size);
/* The first interface's entry, which programs built before
 * voxkiln_encoder_options_init_sized call: it fills the layout before
 * use_clamp (its size and fields; use_clamp is 0 for them). Programs built
 * with this header reach voxkiln_encoder_options_init_sized through the
 * macro below, which passes their struct's size. */
VOXKILN_CODEC_API voxkiln_status voxkiln_encoder_options_init(voxkiln_encoder_options *options);
#define voxkiln_encoder_options_init(options) voxkiln_encoder_options_init_sized((options), sizeof *(options))

typedef struct voxkiln_encoder voxkiln_encoder;

/* A new encoder in *encoder (NULL on error). */
VOXKILN_CODEC_API voxkiln_status voxkiln_encoder_create(const voxkiln_encoder_options *options,
                                                         voxkiln_encoder **encoder);
/* Releases an encoder; NULL is allowed. */
VOXKILN_CODEC_API void voxkiln_encoder_destroy(voxkiln_encoder *encoder);

/* Seed mode: lets each write call run the engine's pipeline on up to
 * `threads` threads, the caller's included (the threads are started and
 * joined inside the call): 1, the default, for the caller's thread alone; 0
 * for as many as the processors this process may use allow. At most 4 are
 * used, and only for long writes (tens of thousands of samples at once). The
 * bytes do not depend on it. Best mode ignores it. VOXKILN_ERROR_BAD_OPTION
 * for a negative count; allowed until finish is called. */
VOXKILN_CODEC_API voxkiln_status voxkiln_encoder_set_threads(voxkiln_encoder *encoder, int32_t threads);

/* Takes up to `count` samples (mono, at src_rate) and writes up to
 * `capacity` bytes to `out`: *used tells how many samples were taken,
 * *written how many bytes were written. Returns when every sample is taken
 * or `out` is full; give the rest in the next call. The bytes do not depend
 * on how the samples are divided into calls. `samples` may be NULL when
 * count is 0, `out` when capacity is 0. */
VOXKILN_CODEC_API voxkiln_status voxkiln_encoder_write_s16(voxkiln_encoder *encoder, const int16_t *samples,
                                                            size_t count, size_t *used, uint8_t *out,
                                                            size_t capacity, size_t *written);
/* As voxkiln_encoder_write_s16 for float samples, +-1.0 full scale (32768 on
 * the 16-bit scale). Seed mode rounds them to 16 bits first (to nearest, ties
 * to even, saturated; not-a-number gives 0). */
VOXKILN_CODEC_API voxkiln_status voxkiln_encoder_write_float(voxkiln_encoder *encoder, const float *samples,
                                                              size_t count, size_t *used, uint8_t *out,
                                                              size_t capacity, size_t *written);
/* Ends the stream and writes the remaining bytes, up to `capacity` of them.
 * VOXKILN_MORE_OUTPUT: more are waiting, call again; VOXKILN_OK: *written
 * were the last. After the first call no more samples may be written. */
VOXKILN_CODEC_API voxkiln_status voxkiln_encoder_finish(voxkiln_encoder *encoder, uint8_t *out, size_t capacity,
                                                         size_t *written);

typedef struct voxkiln_decoder voxkiln_decoder;

/* A new decoder for a voxkiln_model in *decoder (NULL on error), at the
 * state every stream starts in. */
VOXKILN_CODEC_API voxkiln_status voxkiln_decoder_create(int32_t model, voxkiln_decoder **decoder);
/* Releases a decoder; NULL is allowed. */
VOXKILN_CODEC_API void voxkiln_decoder_destroy(voxkiln_decoder *decoder);
/* Back to the state every stream starts in. */
VOXKILN_CODEC_API voxkiln_status voxkiln_decoder_reset(voxkiln_decoder *decoder);
/* Decodes `count` bytes into 2 * count 16-bit samples at the model's full
 * level and sets *written to their number: the accumulator times 16 (the
 * chip's 12 bits as the top 12 of 16; clamp10 times 64, mdx times 32;
 * x68sound through its low bits dropped and its DC blocker), so a full-scale
 * source decodes to full scale; the unclamped model's values beyond 12 bits
 * clip at 16 bits. (Earlier versions decoded every model at the compatible
 * decoder's scale, the accumulator times 64/9, which voxkilnwin keeps.) The
 * decoder's state carries over to the next call. `capacity` (in samples)
 * must be at least 2 * count. `bytes` may be NULL when count is 0, and
 * `samples` when capacity is 0. */
VOXKILN_CODEC_API voxkiln_status voxkiln_decoder_decode(voxkiln_decoder *decoder, const uint8_t *bytes,
                                                         size_t count, int16_t *samples, size_t capacity,
                                                         size_t *written);

#ifdef __cplusplus
}
#endif

#endif /* VOXKILN_CODEC_H */
