#!/usr/bin/env python3
"""Reference values for the engine's portable transcendental functions.

Writes tests/engine/math/math_reference_values.h: tables of arguments with the
correctly rounded double result of each function, computed with mpmath at
high precision and rounded to nearest (ties to even), subnormals included.
The arguments include the ones the engine's filter designs form, computed
here with the same double arithmetic the engine uses, and, where one design
value feeds the next, from the correctly rounded results.

On standard error it reports, per table, how many of the C library's results
(Python's math module calls it) differ from the correctly rounded ones.

Usage: python3 tools/math_reference.py [output path]
Needs python3-mpmath (Debian: apt-get install python3-mpmath).
"""
import math
import random
import struct
import sys
from pathlib import Path

import mpmath
from mpmath import mp, mpf

# Working precision of the reference evaluation; arguments beyond 2^60 get
# enough extra bits for the reduction modulo pi/2 (mpmath adds its own too).
BASE_PRECISION = 320
HUGE_PRECISION = 1400
# A reference closer than this (relative) to a halfway point between two
# doubles is reported: its rounding would need more than BASE_PRECISION bits.
HARD_CASE_MARGIN = mpf(2) ** -200


def f32(value):
    """The nearest single-precision float, as a double."""
    return struct.unpack("f", struct.pack("f", value))[0]


def round_to_double(v):
    """The double nearest the mpf v, ties to even, with IEEE subnormals.

    Call it at the working precision of v: every step here is exact then."""
    if v == 0:
        return 0.0
    sign = -1.0 if v < 0 else 1.0
    a = abs(v)
    mantissa, exponent = mpmath.frexp(a)  # a = mantissa * 2^exponent, mantissa in [1/2, 1)
    ulp_exponent = max(exponent - 53, -1074)
    scaled = a * mpf(2) ** (-ulp_exponent)
    lower = int(mpmath.floor(scaled))
    rest = scaled - lower
    if abs(rest - mpf(0.5)) < HARD_CASE_MARGIN * scaled and rest != mpf(0.5):
        raise ValueError("hard case: %s" % mpmath.nstr(v, 40))
    if rest > 0.5 or (rest == 0.5 and lower % 2 == 1):
        lower += 1
    if lower * mpf(2) ** ulp_exponent >= mpf(2) ** 1024:
        return sign * math.inf
    result = math.ldexp(lower, ulp_exponent)
    assert mpf(result) == lower * mpf(2) ** ulp_exponent
    return sign * result


def reference(function, *args):
    precision = HUGE_PRECISION if any(abs(a) > 2.0**60 for a in args) else BASE_PRECISION
    # Evaluated and rounded at the working precision; the same value at a
    # higher precision must round alike.
    with mp.workprec(precision):
        result = round_to_double(function(*[mpf(a) for a in args]))
    with mp.workprec(precision + 128):
        check = round_to_double(function(*[mpf(a) for a in args]))
    assert result == check, args
    return result


FUNCTIONS = {
    "sin": (mpmath.sin, math.sin),
    "cos": (mpmath.cos, math.cos),
    "tan": (mpmath.tan, math.tan),
    "sinh": (mpmath.sinh, math.sinh),
    "cosh": (mpmath.cosh, math.cosh),
    "exp": (mpmath.exp, math.exp),
    "log": (mpmath.log, math.log),
    "pow": (mpmath.power, math.pow),
}


def cr(name, *args):
    return reference(FUNCTIONS[name][0], *args)


def literal(v):
    """A C++ literal for the double v: exact hexadecimal, or the infinity constant."""
    if math.isinf(v):
        return "kInfinity" if v > 0 else "-kInfinity"
    return v.hex()


def unique(values):
    seen = set()
    out = []
    for v in values:
        key = struct.pack("d", v) if not isinstance(v, tuple) else b"".join(struct.pack("d", x) for x in v)
        if key not in seen:
            seen.add(key)
            out.append(v)
    return out


rng = random.Random(20240610)


def log_uniform(lo, hi, count):
    with mp.workprec(80):
        return [float(mpmath.exp(mpf(rng.uniform(math.log(lo), math.log(hi))))) for _ in range(count)]


# --- Arguments the filter designs form --------------------------------------

DST_RATES = [3900, 3906, 5200, 5208, 7800, 7812, 8000, 10400, 10416, 11025, 15600, 15625,
             16000, 20833, 22050, 24000, 31250, 32000, 44100, 48000]
SRC_RATES = [8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 88200, 96000]
# The filter bank's entries: (minimum rate, edge rate); an entry is designed
# at edge / 2 Hz for destination rates above its minimum.
BANK_ENTRIES = [(48000, 48000), (44100, 44100), (32000, 31200), (24000, 23400), (22050, 21498),
                (16000, 15600), (15600, 6800), (10400, 6800), (7800, 6800), (5200, 6800),
                (3900, 6800)]
PI = 3.141592653589793
HALF_PI = 1.5707963267948966


def prewarp_arguments():
    """pi * design_cutoff / sample_rate for the pre-filters and the filter bank."""
    args = []
    cut = f32(0.48)
    for dst in DST_RATES:
        reference_hz = float(dst // 2)
        for fs in SRC_RATES:
            fs = float(fs)
            cutoffs = [cut * reference_hz, 0.3 * reference_hz]  # Chebyshev, Butterworth
            highpass = f32(0.0625) * reference_hz
            if highpass < fs * 0.5:
                cutoffs.append(fs * 0.5 - highpass)
            for c in cutoffs:
                if c > 0 and c < fs * 0.5:
                    args.append(PI * c / fs)
    for dst in DST_RATES:
        rate = f32(float(dst))
        for min_rate, edge in BANK_ENTRIES:
            c = float(edge) * 0.5
            if min_rate < rate and c < rate * 0.5:
                args.append(PI * c / rate)
    return unique(args)


def theta_arguments():
    """m * (pi / 2) / N for every section of every order 2..40."""
    args = []
    for n in range(2, 41):
        m = 2 if n % 2 else 1
        for _ in range(n // 2):
            args.append(m * (PI / 2.0) / n)
            m += 2
    return unique(args)


def chebyshev_chain():
    """The design constants of the Chebyshev family, one feeding the next."""
    pow_cases, log_cases, hyperbolic = [], [], []
    for ripple in [0.005, 0.05, 0.01, 0.1, 0.5, 1.0]:
        p = cr("pow", 10.0, ripple * 0.1)
        pow_cases.append((10.0, ripple * 0.1))
        epsilon = math.sqrt(p - 1.0)
        q = 1.0 / epsilon
        a = q + math.sqrt(q * q + 1.0)
        log_cases.append(a)
        ln = cr("log", a)
        for n in range(2, 41):
            hyperbolic.append(ln / n)
        gain = cr("pow", 10.0, ripple * 0.05)
        pow_cases.append((10.0, ripple * 0.05))
        inverse = 1.0 / gain
        for n in range(2, 41, 2):
            pow_cases.append((inverse, 1.0 / (n // 2)))
    return unique(pow_cases), unique(log_cases), unique(hyperbolic)


def shaper_arguments():
    """The sine shaper's x / S * pi/2 (float samples) and x / S (integer samples)."""
    scale = f32(25361.658)
    args = []
    for sample in list(range(-32768, 32768, 1024)) + [32767, 25361, 1, -1, 12345]:
        x = f32(float(sample))
        args.append(x / scale * HALF_PI)
        args.append(sample / scale)
    return unique(args)


def stage_exp_arguments():
    return [-0.0013652429012182207, -0.031415926535897934, -0.0014726215563702154]


# --- General arguments -------------------------------------------------------

def huge_angles():
    return [1e6, 1e9, 1e15, 2.0**52, 1e22, 2.0**100, 1e100, 1e200, 1e300, 2.0**1023,
            1.7976931348623157e308, 6381956970095103 * 2.0**797, 5.319372648326541e255,
            -1e22, -2.0**70, 355.0, 103993.0, 1.5707963267948966, 3.141592653589793,
            6.283185307179586, 4.71238898038469, 0.7853981633974483, 0.7853981633974484,
            2.0**-26, 2.0**-27, 1e-8]


def general_angles(count, lo, hi):
    return [rng.uniform(lo, hi) for _ in range(count)]


def main():
    out_path = Path(sys.argv[1]) if len(sys.argv) > 1 else (
        Path(__file__).resolve().parent.parent / "tests/engine/math/math_reference_values.h")

    pow_design, log_design, hyperbolic_design = chebyshev_chain()
    theta = theta_arguments()
    prewarp = prewarp_arguments()

    tables = []  # (table name, function name, arguments, is_two_argument)

    def add(table, name, args):
        tables.append((table, name, unique(args)))

    add("kTanPrewarp", "tan", prewarp)
    add("kTanGeneral", "tan", general_angles(120, 0.0, HALF_PI) + general_angles(60, -20.0, 20.0)
        + huge_angles())
    add("kSinTheta", "sin", theta)
    add("kCosTheta", "cos", theta)
    add("kSinShaper", "sin", shaper_arguments())
    add("kSinGeneral", "sin", general_angles(120, 0.0, PI) + general_angles(60, -20.0, 20.0)
        + huge_angles())
    add("kCosGeneral", "cos", general_angles(120, 0.0, PI) + general_angles(60, -20.0, 20.0)
        + huge_angles())
    add("kSinhDesign", "sinh", hyperbolic_design)
    add("kCoshDesign", "cosh", hyperbolic_design)
    hyperbolic_general = (general_angles(80, 0.0, 10.0) + general_angles(40, -0.35, 0.35)
                          + general_angles(30, 10.0, 45.0)
                          + general_angles(40, -710.0, 710.0)
                          + [0.3465735902799726, 0.34657359027997264, 1e-8, 2.0**-27, 40.0,
                             39.99999999999999, 710.4758600739439, -710.4758600739439, 700.0])
    add("kSinhGeneral", "sinh", hyperbolic_general)
    add("kCoshGeneral", "cosh", hyperbolic_general)
    add("kExpStage", "exp", stage_exp_arguments())
    add("kExpUnit", "exp", general_angles(200, -1.0, 1.0))
    add("kExpGeneral", "exp", general_angles(100, -745.0, 709.7) + general_angles(30, -40.0, 40.0)
        + general_angles(30, -745.1, -708.4)
        + [709.782712893384, -708.3964185322641, -708.4, -720.0, -740.0, -745.1332191019411,
           -745.13321910194122, 1e-10, -1e-10, 2.0**-30, 2.0**-54, -2.0**-54, 2.0**-60,
           0.6931471805599453, -0.6931471805599453, 0.34657359027997264, 1.0, -1.0])
    add("kLogDesign", "log", log_design)
    add("kLogGeneral", "log", log_uniform(1e-6, 1e6, 180) + general_angles(40, 0.7, 1.5)
        + [1.0 + 2.0**-52, 1.0 - 2.0**-53, 1.0 + 1e-10, 1.0 - 1e-10, 2.0, 10.0, 0.5,
           2.718281828459045, 1e6, 5e-324, 2.2250738585072014e-308, 1e-300, 1e300,
           1.7976931348623157e308, 0.7071067811865476, 1.4142135623730951])
    tables.append(("kPowDesign", "pow", pow_design))
    pow_general = ([(10.0, rng.uniform(-5.0, 5.0)) for _ in range(60)]
                   + [(x, rng.uniform(-10.0, 10.0)) for x in log_uniform(1e-3, 1e6, 80)]
                   + [(x, 1.0 / k) for x in log_uniform(1e-3, 1e3, 10) for k in (2, 3, 4, 5)]
                   + [(x, rng.uniform(-0.01, 0.01)) for x in log_uniform(0.1, 10.0, 20)]
                   + [(1.0 + 2.0**-40, 1e12), (0.5, 1074.0), (0.5, 1075.0), (2.0, -1074.5),
                      (10.0, 308.25), (10.0, -320.0), (7.0, 364.0), (1e-5, 0.5), (2.0, 0.5),
                      (2.5, 800.0), (0.3, -580.0)]
                   + [(x, rng.uniform(-1074.0, -1023.0) / math.log2(x)) for x in
                      log_uniform(2.0, 1e6, 20)])
    tables.append(("kPowGeneral", "pow", unique(pow_general)))
    # Exact results and exact halfway cases: 3^34, 5^23 and 9^17 have 54 bits.
    pow_exact = [(10.0, 2.0), (10.0, 22.0), (2.0, 10.0), (3.0, 33.0), (3.0, 34.0), (5.0, 23.0),
                 (9.0, 17.0), (1.5, 40.0), (0.1, 2.0), (16.0, 0.5), (9.0, 0.5), (8.0, 1.0 / 3.0),
                 (4.0, -1.0), (0.5, -2.0), (10.0, -1.0), (1e-300, 2.0), (3.0, 35.0),
                 (134217727.0, 2.0), (67108863.0, 2.0), (2.0**-537, 2.0), (3.0 * 2.0**-360, 3.0)]
    tables.append(("kPowExact", "pow", pow_exact))

    lines = [
        "// Generated by tools/math_reference.py: arguments with the correctly rounded",
        "// double result (mpmath at %d bits and more, rounded to nearest, ties to even)." % BASE_PRECISION,
        "// Regenerate rather than edit.",
        "#pragma once",
        "",
        "#include <limits>",
        "",
        "namespace math_reference {",
        "",
        "inline constexpr double kInfinity = std::numeric_limits<double>::infinity();",
        "",
        "struct Case {",
        "  double x;",
        "  double expected;",
        "};",
        "",
        "struct PowCase {",
        "  double x;",
        "  double y;",
        "  double expected;",
        "};",
    ]
    report = []
    for table, name, args in tables:
        two = name == "pow"
        rows = []
        differing = 0
        for a in args:
            a_tuple = a if two else (a,)
            expected = cr(name, *a_tuple)
            try:
                libm = FUNCTIONS[name][1](*a_tuple)
            except (OverflowError, ValueError):
                libm = None
            if libm != expected:
                differing += 1
            rows.append("    {%s, %s}," % (", ".join(literal(v) for v in a_tuple), literal(expected)))
        report.append("%-13s %-5s %4d arguments, C library differs on %3d (%.1f%%)"
                      % (table, name, len(args), differing, 100.0 * differing / len(args)))
        lines.append("")
        lines.append("inline constexpr %s %s[] = {" % ("PowCase" if two else "Case", table))
        lines.extend(rows)
        lines.append("};")
    lines.append("")
    lines.append("}  // namespace math_reference")
    out_path.write_text("\n".join(lines) + "\n")
    for line in report:
        print(line, file=sys.stderr)


if __name__ == "__main__":
    main()
