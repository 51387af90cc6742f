/* Encodes the same samples with the compatible library's eight functions and
 * with libvoxkiln-codec in seed mode: the installed pair must agree byte for
 * byte. Exits 0 when they do. */
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <voxkiln.h>
#include <voxkiln_codec.h>

/* One second of input at the 22050 source rate. It is also the byte capacity of both output
   buffers. */
#define COUNT 22050

int main(void) {
  static int16_t samples[COUNT];
  static uint8_t engine[COUNT], codec[COUNT];
  int32_t n;
  size_t i, used, written, length;
  voxkiln_encoder_options options;
  voxkiln_encoder *encoder;

  for (i = 0; i < COUNT; ++i) samples[i] = (int16_t)(12000.0 * sin(0.07 * (double)i) + 3000.0 * sin(0.9 * (double)i));

  DLLStartUp();
  set_freq(22050, 15625);
  set_vol(1.0f);
  set_filter(0, 0.0625f, 2, 0.48f);
  initM6258();
  n = cvpcm(samples, engine, COUNT);
  n += cvpcmFin(engine + n);

  voxkiln_encoder_options_init(&options);
  options.mode = VOXKILN_MODE_SEED;  /* libvoxkiln's bytes: best mode is the default */
  options.src_rate = 22050;
  options.dst_rate = 15625;
  if (voxkiln_encoder_create(&options, &encoder) != VOXKILN_OK) return 1;
  if (voxkiln_encoder_write_s16(encoder, samples, COUNT, &used, codec, sizeof codec, &written) != VOXKILN_OK ||
      used != COUNT) {
    return 1;
  }
  length = written;
  if (voxkiln_encoder_finish(encoder, codec + length, sizeof codec - length, &written) != VOXKILN_OK) return 1;
  length += written;
  voxkiln_encoder_destroy(encoder);

  if (n <= 0 || (size_t)n != length || memcmp(engine, codec, length) != 0) {
    fprintf(stderr, "both_libraries: libvoxkiln wrote %d bytes, libvoxkiln-codec %zu, and they differ\n", (int)n, length);
    return 1;
  }
  printf("both libraries wrote the same %zu bytes\n", length);
  return 0;
}
