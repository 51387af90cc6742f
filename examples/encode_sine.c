/* Encodes one second of a 440 Hz sine at 44100 Hz into MSM6258 ADPCM at
 * 15625 Hz with libvoxkiln-codec, writes the bytes to the file named on the
 * command line, then decodes them again and reports how close the chip's
 * output comes to the sine.
 *
 *   cc -std=c99 encode_sine.c $(pkg-config --cflags --libs voxkiln-codec) -lm
 *   ./a.out sine.pcm    (then: voxkiln info sine.pcm) */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <voxkiln_codec.h>

#define SOURCE_RATE 44100
#define CHIP_RATE 15625
#define PI 3.14159265358979323846

static int fail(const char *what, voxkiln_status status) {
  fprintf(stderr, "encode_sine: %s: %s\n", what, voxkiln_status_name(status));
  return 1;
}

int main(int argc, char **argv) {
  static int16_t sine[SOURCE_RATE];
  static uint8_t adpcm[CHIP_RATE];  /* one second holds CHIP_RATE / 2 bytes; room to spare */
  static int16_t decoded[2 * CHIP_RATE];
  voxkiln_encoder_options options;
  voxkiln_encoder *encoder;
  voxkiln_decoder *decoder;
  voxkiln_status status;
  size_t i, at = 0, length = 0, used, written, count;
  double error = 0, power = 0;
  FILE *file;

  if (argc != 2) {
    fprintf(stderr, "usage: encode_sine OUTPUT\n");
    return 2;
  }
  for (i = 0; i < SOURCE_RATE; ++i) sine[i] = (int16_t)lround(16000.0 * sin(2 * PI * 440.0 * (double)i / SOURCE_RATE));

  voxkiln_encoder_options_init(&options);
  options.src_rate = SOURCE_RATE;
  options.dst_rate = CHIP_RATE;
  options.mode = VOXKILN_MODE_BEST;
  status = voxkiln_encoder_create(&options, &encoder);
  if (status != VOXKILN_OK) return fail("create", status);

  /* Pieces of 1000 samples, as a program reading a file would give them. */
  while (at < SOURCE_RATE) {
    count = SOURCE_RATE - at < 1000 ? SOURCE_RATE - at : 1000;
    status = voxkiln_encoder_write_s16(encoder, sine + at, count, &used, adpcm + length, sizeof adpcm - length,
                                       &written);
    if (status != VOXKILN_OK) return fail("write", status);
    /* With room for the whole output every call takes samples; one that
     * takes none and writes nothing would never end. */
    if (used == 0 && written == 0) {
      fprintf(stderr, "encode_sine: the encoder took no samples\n");
      return 1;
    }
    at += used;
    length += written;
  }
  status = voxkiln_encoder_finish(encoder, adpcm + length, sizeof adpcm - length, &written);
  if (status != VOXKILN_OK) return fail("finish", status);
  length += written;
  voxkiln_encoder_destroy(encoder);

  file = fopen(argv[1], "wb");
  if (!file || fwrite(adpcm, 1, length, file) != length || fclose(file) != 0) {
    fprintf(stderr, "encode_sine: cannot write %s\n", argv[1]);
    return 1;
  }

  status = voxkiln_decoder_create(VOXKILN_MODEL_CHIP, &decoder);
  if (status != VOXKILN_OK) return fail("decoder", status);
  status = voxkiln_decoder_decode(decoder, adpcm, length, decoded, sizeof decoded / sizeof decoded[0], &written);
  if (status != VOXKILN_OK) return fail("decode", status);
  voxkiln_decoder_destroy(decoder);
  /* The decoder's output is at full level: 16000 on the 16-bit scale is
   * 1000 in the accumulator, 1000 * 16 at the output. Skip the first 10 ms. */
  for (i = 156; i < written; ++i) {
    const double wanted = 16000.0 * sin(2 * PI * 440.0 * (double)i / CHIP_RATE);
    error += (decoded[i] - wanted) * (decoded[i] - wanted);
    power += wanted * wanted;
  }
  printf("libvoxkiln-codec %s: wrote %zu bytes to %s, signal to error %.1f dB\n", voxkiln_codec_version(), length,
         argv[1], 10 * log10(power / error));
  return 0;
}
