#!/usr/bin/env bash
# Writes the seed corpus of the fuzz targets into fuzz/corpus/. The seeds are
# kept in the repository; run this again only to change them.
set -euo pipefail
cd "$(dirname "$0")"

# Bytes from hex pairs ("0a ff 00") to standard output.
hex() { for b in "$@"; do printf "\\x$b"; done; }
# A 32-bit little-endian value as hex pairs.
le32() { printf '%02x %02x %02x %02x' $(($1 & 255)) $((($1 >> 8) & 255)) $((($1 >> 16) & 255)) $((($1 >> 24) & 255)); }
le16() { printf '%02x %02x' $(($1 & 255)) $((($1 >> 8) & 255)); }

# --- engine_calls: scripts of engine calls (fuzz/call_script.h) -------------
# Operation bytes: 0 set_freq, 1 set_vol, 2 set_filter, 3 initM6258, 4 cvpcm,
# 5 cvpcmFin, 6 adpcm2pcm. Selectors index the tables of call_script.h;
# ff is followed by a raw 32-bit value.
dir=corpus/engine_calls
rm -rf "$dir" && mkdir -p "$dir"
# The program's own encode: 44100 -> 15625 Hz, volume 1.0, the default
# filters, 4096 samples of a triangle, then the flush.
hex 00 09 06  01 05  02 00 08 02 07  03  04 0f 04 $(le32 200)  05 > "$dir/encode_44100_to_15625"
# Up-sampling at the ratio limit, 8000 -> 512000 Hz, a square wave, split in
# an odd and an even stretch.
hex 00 ff $(le32 8000) ff $(le32 512000)  01 05  02 00 08 02 07  03 \
    04 0a 01 $(le32 10)  04 0e 01 $(le32 10)  05 > "$dir/encode_ratio_64"
# Stretches of 9, 1, 2, 3 and 1 samples at the ratio limit: the first fills
# the converter's window, the next ones drain its largest bursts.
hex 00 ff $(le32 7) ff $(le32 448)  01 05  02 00 08 02 07  03 \
    04 07 04 $(le32 40)  04 01 04 $(le32 40)  04 02 04 $(le32 40)  04 03 04 $(le32 40) \
    04 01 04 $(le32 40)  05 > "$dir/encode_short_stretches"
# Down-sampling by a large factor with both cascades and full-scale noise.
hex 00 0d 04  01 05  02 02 0a 05 07  03  04 ff $(le16 3000) 03 $(le32 7) 05 > "$dir/encode_downsample"
# Silence at NaN volume, then at infinite volume after a new stream.
hex 00 09 06  01 00  02 00 08 02 07  03  04 0e 02 $(le32 0)  05 \
    00 09 06  01 01  03  04 0e 03 $(le32 1)  05 > "$dir/volume_not_finite"
# Rates of 0 and below, then a ratio beyond the limit; every cvpcm must
# write nothing.
hex 00 00 06  02 00 08 02 07  04 08 03 $(le32 3)  05 \
    00 02 0c  04 08 03 $(le32 3)  05 \
    00 01 0c  04 08 03 $(le32 3)  05 > "$dir/rates_out_of_range"
# Filter arguments out of range: section counts beyond five and negative,
# NaN and infinite cut-offs.
hex 00 0a 08  02 06 00 08 01  03  04 0c 04 $(le32 90)  02 0c 0e 0d 02  04 0c 01 $(le32 9)  05 > "$dir/filter_arguments"
# Decoding: codes that drive the accumulator to both clamps, then noise.
hex 03  06 0f 01 $(le32 0)  06 0f 02 $(le32 0)  06 0e 03 $(le32 5) > "$dir/decode"
# Calls before any set_freq, and negative counts.
hex 04 0c 03 $(le32 1)  05  04 0b 00 00  06 0c 00 00  04 0d 00 00  06 0d 00 00 > "$dir/before_set_freq"

# --- source_file: files as the program reads them ---------------------------
dir=corpus/source_file
rm -rf "$dir" && mkdir -p "$dir"
# A chunk: four-character code, 32-bit size, then the data as hex pairs; an
# odd size gets its pad byte. chunk_declaring writes a size of its own.
chunk() { local id=$1; shift; chunk_declaring "$id" $# "$@"; [ $(($# % 2)) -eq 1 ] && printf '\x00'; return 0; }
chunk_declaring() { local id=$1 size=$2; shift 2; printf '%s' "$id"; hex $(le32 "$size") "$@"; }
# A RIFF WAVE form around the chunks read from standard input.
riff() { local body; body=$(cat | od -An -v -tx1); printf 'RIFF'; hex $(le32 $(($(wc -w <<<"$body") + 4))); printf 'WAVE'; hex $body; }
# "fmt " data: tag, channels, rate, bits, then extra hex pairs.
fmt() { local tag=$1 ch=$2 rate=$3 bits=$4; shift 4
  echo $(le16 "$tag") $(le16 "$ch") $(le32 "$rate") $(le32 $((rate * ch * bits / 8))) \
       $(le16 $((ch * bits / 8))) $(le16 "$bits") "$@"; }
# n 16-bit samples of a ramp with wrap-around, as hex pairs.
samples() { local i; for ((i = 0; i < $1; i++)); do le16 $(((i * 2311 - 30000) & 0xFFFF)); echo; done; }

{ chunk 'fmt ' $(fmt 1 1 44100 16); chunk data $(samples 300); } | riff > "$dir/mono16_44100.wav"
{ chunk 'fmt ' $(fmt 1 1 22050 16 00 00); chunk data $(samples 100); } | riff > "$dir/fmt18_22050.wav"
{ chunk 'fmt ' $(fmt 65534 1 48000 16 16 00 10 00 04 00 00 00 01 00 00 00 00 00 10 00 80 00 00 aa 00 38 9b 71);
  chunk data $(samples 64); } | riff > "$dir/fmt40_extensible.wav"
{ chunk 'fmt ' $(fmt 1 1 8000 16); chunk LIST 49 4e 46 4f 61; chunk data $(samples 33) 7f; } | riff > "$dir/odd_chunks.wav"
{ chunk 'fmt ' $(fmt 1 1 11025 16); chunk 'fmt ' $(fmt 1 2 44100 8); chunk data $(samples 20); chunk data $(samples 40); } \
  | riff > "$dir/several_fmt_and_data.wav"
{ chunk 'fmt ' $(fmt 1 2 44100 16); chunk data $(samples 40); } | riff > "$dir/stereo.wav"
{ chunk 'fmt ' $(fmt 1 1 8000 8); chunk data $(samples 40); } | riff > "$dir/mono8.wav"
# Companded 8-bit codes: refused with the pointer to voxkiln encode.
{ chunk 'fmt ' $(fmt 7 1 8000 8); chunk data $(samples 20); } | riff > "$dir/mulaw8.wav"
{ chunk 'fmt ' $(fmt 6 1 8000 8); chunk data $(samples 20); } | riff > "$dir/alaw8.wav"
# A streaming writer's placeholder size, 0xFFFFFFFF, over 40 samples.
{ chunk 'fmt ' $(fmt 1 1 22050 16); chunk_declaring data 4294967295 $(samples 40); } | riff > "$dir/data_placeholder.wav"
# A 44-byte WAVE whose data chunk declares a second of samples: all silence.
{ chunk 'fmt ' $(fmt 1 1 22050 16); chunk_declaring data 44100; } | riff > "$dir/data_declared_none_held.wav"
{ chunk 'fmt ' $(fmt 3 1 96000 16); chunk_declaring data 100000 $(samples 10); } | riff > "$dir/data_beyond_file.wav"
# The largest "data" size the loader accepts, in a file of 48 bytes: 2 GiB of
# zero samples.
{ chunk 'fmt ' $(fmt 1 1 44100 16); chunk_declaring data 2147483647 01 02 03 04; } | riff > "$dir/data_2gib_in_48_bytes.wav"
{ chunk data $(samples 10); chunk 'fmt ' $(fmt 1 1 44100 16); } | riff > "$dir/data_before_fmt.wav"
{ chunk 'fmt ' $(fmt 1 1 44100 16); printf 'dat'; } | riff > "$dir/truncated_header.wav"
# Headerless MSM6258 ADPCM: codes that climb to the accumulator's clamps.
hex $(for ((i = 0; i < 96; i++)); do printf '%02x ' $(((i * 37 + 0x77) & 255)); done) > "$dir/adpcm_bytes.pcm"

# --- codec_calls: scripts of libvoxkiln-codec calls (codec_calls_fuzzer.cpp) -
# Operation bytes: 0 encoder_create, 1 encoder_destroy, 2 write_s16,
# 3 write_float, 4 finish, 5 decoder_create, 6 decode, 7 decoder_reset,
# 8 decoder_destroy, 9 status_name; each is followed by a slot byte (0 or 1;
# 2 or 3 pass a null object). Rate, real and count selectors index the
# tables of call_script.h.
dir=corpus/codec_calls
rm -rf "$dir" && mkdir -p "$dir"
# Seed mode, 44100 -> 15625 Hz: noise in 4096 samples into 1024 bytes of
# room, a square wave, then finish until done.
hex 00 00 00 00 09 06 00  02 00 00 0f 0e 03 $(le32 7)  02 00 00 0f 0f 01 $(le32 200) \
    04 00 00 0e  04 00 00 0e  04 00 00 0e > "$dir/seed_encode"
# Best mode at effort 3, 22050 -> 15625 Hz, a float square wave at full scale.
hex 00 00 04 01 07 06 03 00  03 00 00 0f 0e 00 01 $(le32 100) 05  04 00 00 0e  04 00 00 0e > "$dir/best_encode"
# Best mode for clamp10, 48000 -> 7812 Hz, gain 16, headroom 1 dB, effort 0:
# loud noise out through one byte of room at a time.
hex 00 00 1e 01 0a 03 01 00 0b 05 00  02 00 00 0e 01 03 $(le32 9) \
    04 00 00 01  04 00 00 01  04 00 00 01  04 00 00 01  04 00 00 01 > "$dir/best_one_byte_room"
# Options refused: mode 2, no source rate, a seed ratio beyond 64, gain NaN,
# a wrong size, effort 10, and no options at all.
hex 00 00 00 02 09 06 00  00 00 00 00 00 06 00  00 00 00 00 ff $(le32 1000) ff $(le32 64001) 00 \
    00 00 08 00 09 06 00 00  00 00 01 $(le32 3) 00 09 06 00  00 00 04 01 09 06 0a 00 \
    00 00 00 00 09 06 01 > "$dir/options_refused"
# Float samples out of range: NaN, infinities and the largest floats in seed
# mode, then finish, a write after it, and null pointers and counts beyond
# memory in every position.
hex 00 00 00 00 04 06 00  03 00 00 04 0e 01 00 01 02 0e  04 00 00 0e  02 00 00 04 0e 02 $(le32 0) \
    02 00 0f 04 0e 02 $(le32 0)  02 00 00 0b 0e 02 $(le32 0)  02 00 00 04 0c 02 $(le32 0) \
    04 00 02 0e  04 00 00 0d > "$dir/floats_finish_and_nulls"
# Decoding under the leaky model, a reset, noise, then clamp10 with too
# little room, and a model that does not exist.
hex 05 00 02 00  06 00 00 0f ff $(le16 8192) 01 $(le32 0)  07 00  06 00 00 0e ff $(le16 2048) 02 $(le32 5) \
    05 01 01 00  06 01 00 0e 0e 02 $(le32 5)  05 01 0c 00  06 01 00 0b 0e 02 $(le32 0) > "$dir/decode"
# Two encoders at once (seed and best), interleaved, one destroyed midway,
# null objects for every call, and status names.
hex 00 00 00 00 0a 06 00  00 01 04 01 09 04 02 00  02 00 00 0e 0e 03 $(le32 1)  02 01 00 0e 0e 03 $(le32 2) \
    01 00  02 00 00 0e 0e 03 $(le32 1)  04 01 00 0f  02 02 00 01 0e 02 $(le32 0)  04 03 00 0e \
    06 02 00 01 02 02 $(le32 0)  07 03  09 00 $(le32 4294967283)  09 00 $(le32 1) > "$dir/two_encoders_and_null_objects"

# --- pdx: banks whose tables name more than they hold -----------------------
dir=corpus/pdx
mkdir -p "$dir"
be32() { printf '%02x %02x %02x %02x' $((($1 >> 24) & 255)) $((($1 >> 16) & 255)) $((($1 >> 8) & 255)) $(($1 & 255)); }
# One bank's table naming data up to the 32-bit offsets' end, 16 bytes held.
{ hex $(be32 768) $(be32 4294966527) $(be32 4294967040) $(be32 255); head -c 752 /dev/zero;
  hex $(for ((i = 0; i < 16; i++)); do printf '%02x ' $((i * 17)); done); } > "$dir/names_4gib.pdx"
# A table of zeros and nothing else, as a device of zeros begins.
head -c 768 /dev/zero > "$dir/zeros.pdx"

# --- wave_reader: files as the page's WAVE reader takes them ----------------
# The widths and encodings it reads, plain and extensible headers, chunks in
# either order, a data chunk declared beyond the file.
dir=corpus/wave_reader
rm -rf "$dir" && mkdir -p "$dir"
{ chunk 'fmt ' $(fmt 1 1 44100 16); chunk data $(samples 300); } | riff > "$dir/mono16_44100.wav"
{ chunk 'fmt ' $(fmt 1 1 8000 8); chunk data $(samples 40); } | riff > "$dir/mono8.wav"
{ chunk 'fmt ' $(fmt 1 2 48000 24); chunk data $(samples 60); } | riff > "$dir/stereo24.wav"
{ chunk 'fmt ' $(fmt 1 3 22050 32); chunk data $(samples 60); } | riff > "$dir/three_channels32.wav"
{ chunk 'fmt ' $(fmt 3 1 96000 32); chunk data $(samples 40); } | riff > "$dir/float32.wav"
{ chunk 'fmt ' $(fmt 3 2 44100 64); chunk data $(samples 64); } | riff > "$dir/float64_stereo.wav"
{ chunk 'fmt ' $(fmt 65534 1 48000 16 16 00 10 00 04 00 00 00 01 00 00 00 00 00 10 00 80 00 00 aa 00 38 9b 71);
  chunk data $(samples 64); } | riff > "$dir/fmt40_extensible.wav"
{ chunk data $(samples 10); chunk 'fmt ' $(fmt 1 1 44100 16); } | riff > "$dir/data_before_fmt.wav"
{ chunk 'fmt ' $(fmt 1 1 16000 16); chunk_declaring data 100000 $(samples 10); } | riff > "$dir/data_beyond_file.wav"
