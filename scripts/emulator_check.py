#!/usr/bin/env python3
"""Plays voxkiln's files through MAME's MSM6258 emulation and compares them
sample for sample with voxkiln's own decoder models.

MAME's VGM player drives its okim6258 core at the X68000's clocks and
dividers, at 10 or 12 output bits, from a VGM file (version 1.61: the chip's
clock at header offset 0x90, its flags at 0x94 with the divider in bits 0-1
and bit 3 set for 12-bit output; register writes as command 0xB7, register 0
control, 1 data). A data write restarts the chip at the byte's low nibble, so
each byte is written half a chip sample before the first of its two samples,
on MAME's chip clock (the whole part of clock / divider: 7812 Hz for 8 MHz /
1024).
Written to a WAV file at the chip's own rate, MAME's output is
8 * acc - sign(acc) per sample at either width (the 10-bit accumulator is
not scaled up), so the accumulator is recovered exactly.

The emulator starts its accumulator at -2. A file made without leaning on a
clamp must play there as the model started at 0, less 2, from the first
sample to the last; any file must play there as the model started at -2.

Usage: emulator_check.py BUILD_BIN MAME FIXTURE_DIR WORK_DIR
"""
import os
import struct
import subprocess
import sys
import wave

VGM_RATE = 44100
DIVIDERS = (1024, 768, 512, 512)

# (clock, divider code, voxkiln's rate for it): the X68000's settings.
SETTINGS = {
    15625: (8000000, 2),
    10417: (8000000, 1),
    7813: (8000000, 0),
    5208: (4000000, 1),
    3906: (4000000, 0),
}

# name, encode arguments, model decoded, output bits, whether a clamp may act
KINDS = [
    ("default", [], "chip", 12, False),
    ("--use-clamp", ["--use-clamp"], "chip", 12, True),
    ("clamp10", ["--model", "clamp10"], "clamp10", 10, False),
]
MODEL_SHIFT = {"chip": 16, "clamp10": 64}


def make_vgm(adpcm, clock, divider_code, bits):
    # MAME runs the chip at the whole part of clock / divider.
    rate = clock // DIVIDERS[divider_code]
    # Byte i is written at chip time lead + 2 i, each half a sample before
    # the first of its two samples.
    lead = rate // 10 + 0.5

    def vgm_time(chip_time):
        return round(chip_time * VGM_RATE / rate)

    commands = bytearray()
    now = 0

    def wait_until(t):
        nonlocal now
        n = t - now
        while n > 0:
            k = min(n, 65535)
            commands.extend(b"\x61" + struct.pack("<H", k))
            n -= k
        now = t

    wait_until(vgm_time(lead))
    commands.extend(b"\xb7\x01" + bytes([adpcm[0]]))
    commands.extend(b"\xb7\x00\x02")  # play: the accumulator to -2, the step to 0
    for i in range(1, len(adpcm)):
        wait_until(vgm_time(lead + 2 * i))
        commands.extend(b"\xb7\x01" + bytes([adpcm[i]]))
    wait_until(now + VGM_RATE // 10)
    commands.extend(b"\xb7\x00\x01")  # stop
    wait_until(now + VGM_RATE // 100)
    commands.append(0x66)
    header = bytearray(0x100)
    header[0:4] = b"Vgm "
    struct.pack_into("<I", header, 0x08, 0x161)
    struct.pack_into("<I", header, 0x18, now)
    struct.pack_into("<I", header, 0x34, 0x100 - 0x34)
    struct.pack_into("<I", header, 0x90, clock)
    header[0x94] = divider_code | (8 if bits == 12 else 0)
    data = header + commands
    struct.pack_into("<I", data, 0x04, len(data) - 4)
    return bytes(data), now / VGM_RATE


def first_channel(path):
    with wave.open(path, "rb") as w:
        n, channels = w.getnframes(), w.getnchannels()
        values = struct.unpack("<%dh" % (n * channels), w.readframes(n))
    return list(values[0::channels])


def emulator_accumulators(samples):
    k = 8
    out = []
    for v in samples:
        s = (v > 0) - (v < 0)
        if (v + s) % k:
            raise ValueError("MAME's sample %d is no %d * acc - sign(acc)" % (v, k))
        out.append((v + s) // k)
    return out


def first_match(played, wanted, near):
    """The offset in `played` from which `wanted` follows, searched around
    `near`; else (None, the fewest samples that differ, where first)."""
    best = (len(wanted) + 1, -1)
    for start in range(max(0, near - 8), min(len(played) - len(wanted), near + 8) + 1):
        differ = [n for n, (a, b) in enumerate(zip(played[start:], wanted)) if a != b]
        if not differ:
            return start, 0, -1
        best = min(best, (len(differ), differ[0]))
    return None, best[0], best[1]


def run(command):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def check(build_bin, mame, roms, fixture, rate, kind, work):
    name, encode_args, model, bits, leans = kind
    voxkiln = os.path.join(build_bin, "voxkiln")
    stem = os.path.join(work, "%s.%d.%s" % (os.path.basename(fixture).rsplit(".", 1)[0], rate, name.strip("-")))
    run([voxkiln, "encode", "-q", "-f", fixture, "-r", str(rate), *encode_args, "-o", stem + ".pcm"])
    adpcm = open(stem + ".pcm", "rb").read()
    clock, divider = SETTINGS[rate]
    vgm, seconds = make_vgm(adpcm, clock, divider, bits)
    open(stem + ".vgm", "wb").write(vgm)
    chip_rate = clock // DIVIDERS[divider]
    run([mame, "vgmplay", "-rompath", roms, "-quik", stem + ".vgm", "-wavwrite", stem + ".mame.wav",
         "-samplerate", str(chip_rate), "-seconds_to_run", str(int(seconds) + 2), "-video", "none",
         "-sound", "none", "-nothrottle", "-skip_gameinfo", "-nomouse"])
    played = emulator_accumulators(first_channel(stem + ".mame.wav"))
    near = chip_rate // 10
    problems = []
    # Every file: the model from the emulator's start.
    expected = []
    for start, less in ([("-2", 0)] + ([] if leans else [("0", 2)])):
        run([voxkiln, "decode", "-q", "-f", stem + ".pcm", "--model", model, "--start", start, "-o",
             stem + ".%s.wav" % start])
        wanted = [v // MODEL_SHIFT[model] - less for v in first_channel(stem + ".%s.wav" % start)]
        at, differ, first = first_match(played, wanted, near)
        if at is None:
            problems.append("%s from %s%s: %d of %d samples differ, first at %d" %
                            (model, start, " less 2" if less else "", differ, len(wanted), first))
    label = "%-22s %5d Hz %-12s %2d bits" % (os.path.basename(fixture), rate, name, bits)
    return label, problems


def main():
    build_bin, mame, fixtures, work = sys.argv[1:5]
    roms = os.path.join(work, "roms")
    os.makedirs(os.path.join(roms, "vgmplay"), exist_ok=True)
    # The VGM player asks for ROM images of chips these files do not use;
    # zero-filled files of the right sizes let it start.
    for rom, size in (("ym2413_instruments.bin", 144), ("ym2608_adpcm_rom.bin", 8192), ("dl-1425.bin", 24576)):
        with open(os.path.join(roms, "vgmplay", rom), "wb") as f:
            f.write(bytes(size))
    names = sorted(os.listdir(fixtures))
    cases = [(os.path.join(fixtures, n), 15625, kind) for n in names for kind in KINDS]
    # The other clocks and dividers, on the first fixture.
    cases += [(os.path.join(fixtures, names[0]), rate, kind) for rate in SETTINGS if rate != 15625 for kind in KINDS]
    failed = 0
    for fixture, rate, kind in cases:
        label, problems = check(build_bin, mame, roms, fixture, rate, kind, work)
        print("%s  %s" % (label, "same samples" if not problems else "DIFFERS: " + "; ".join(problems)))
        failed += bool(problems)
    print("%d passed, %d failed" % (len(cases) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
