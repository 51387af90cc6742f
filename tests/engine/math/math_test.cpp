// The portable transcendental functions: equal to the bit to the correctly
// rounded values on the arguments the filter designs form and on general ones
// (the tables come from tools/math_reference.py), and C's results for
// zeros, infinities and NaN.
#include "math/portable_math.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <span>
#include <sstream>
#include <string>

#include "math_reference_values.h"

namespace voxkiln {
namespace {

using math_reference::Case;
using math_reference::PowCase;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Hexadecimal floating form shows the significand exactly, so two doubles that differ in the last
// place print differently in a failure message, where the stream's default six digits would often
// look equal.
std::string hex(double v) {
  std::ostringstream out;
  out << std::hexfloat << v;
  return out.str();
}

// Compared as bits, so that the last place and the sign of a zero count.
// Any NaN matches any NaN.
::testing::AssertionResult same_double(double actual, double expected) {
  // This has to come before the bit test, since NaNs have many bit patterns. A NaN against a
  // number fails here and then fails the bit test too, as their patterns differ.
  if (std::isnan(actual) && std::isnan(expected)) return ::testing::AssertionSuccess();
  // With == a result of 0.0 would pass for an expected -0.0; as integers the two differ in the top
  // bit.
  if (std::bit_cast<uint64_t>(actual) == std::bit_cast<uint64_t>(expected)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "got " << hex(actual) << ", expected " << hex(expected);
}

// One table is one test. The name becomes part of the test's name, so it must be unique among the
// rows and hold only letters, digits and underscores. The span owns nothing: the array it views
// must outlive the tests.
struct ReferenceTable {
  const char* name;
  double (*function)(double);
  std::span<const Case> cases;
};

// A function may stand in several rows, each with its own range of arguments. A new row becomes a
// new test without further code.
const ReferenceTable kReferenceTables[] = {
    {"TanOfPrewarpedCutoffs", portable_tan, math_reference::kTanPrewarp},
    {"TanGeneral", portable_tan, math_reference::kTanGeneral},
    {"SinOfPoleAngles", portable_sin, math_reference::kSinTheta},
    {"CosOfPoleAngles", portable_cos, math_reference::kCosTheta},
    {"SinOfShaperArguments", portable_sin, math_reference::kSinShaper},
    {"SinGeneral", portable_sin, math_reference::kSinGeneral},
    {"CosGeneral", portable_cos, math_reference::kCosGeneral},
    {"SinhOfChebyshevShifts", portable_sinh, math_reference::kSinhDesign},
    {"CoshOfChebyshevShifts", portable_cosh, math_reference::kCoshDesign},
    {"SinhGeneral", portable_sinh, math_reference::kSinhGeneral},
    {"CoshGeneral", portable_cosh, math_reference::kCoshGeneral},
    {"ExpOfStagePoles", portable_exp, math_reference::kExpStage},
    {"ExpOnMinusOneToOne", portable_exp, math_reference::kExpUnit},
    {"ExpGeneral", portable_exp, math_reference::kExpGeneral},
    {"LogOfChebyshevTerms", portable_log, math_reference::kLogDesign},
    {"LogGeneral", portable_log, math_reference::kLogGeneral},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// table type. Without it a parameter would be printed as raw bytes.
void PrintTo(const ReferenceTable& table, std::ostream* out) { *out << table.name; }

class CorrectlyRounded : public ::testing::TestWithParam<ReferenceTable> {};

TEST_P(CorrectlyRounded, EqualsTheReferenceToTheBit) {
  const ReferenceTable& table = GetParam();
  // EXPECT rather than ASSERT lets the loop go on after a mismatch, so one run lists each failing
  // argument of the table.
  for (const Case& c : table.cases) {
    EXPECT_TRUE(same_double(table.function(c.x), c.expected)) << "argument " << hex(c.x);
  }
}

INSTANTIATE_TEST_SUITE_P(Tables, CorrectlyRounded, ::testing::ValuesIn(kReferenceTables),
                         [](const ::testing::TestParamInfo<ReferenceTable>& test) {
                           // The suffix makes names such as
                           // Tables/CorrectlyRounded.EqualsTheReferenceToTheBit/TanGeneral, which
                           // a test filter can select; the default would be the row's index.
                           return std::string(test.param.name);
                         });

// Needs no function pointer, unlike the one-argument table: the test calls portable_pow itself.
struct PowTable {
  const char* name;
  std::span<const PowCase> cases;
};

// The design's 10^y and g^(1/k); general bases and exponents, results near
// overflow and in the subnormals; exact results and exact halfway cases
// (3^34, 5^23, 9^17 have 54 significant bits and round to even).
const PowTable kPowTables[] = {
    {"DesignPowers", math_reference::kPowDesign},
    {"General", math_reference::kPowGeneral},
    {"ExactAndHalfway", math_reference::kPowExact},
};

void PrintTo(const PowTable& table, std::ostream* out) { *out << table.name; }

class PowCorrectlyRounded : public ::testing::TestWithParam<PowTable> {};

TEST_P(PowCorrectlyRounded, EqualsTheReferenceToTheBit) {
  for (const PowCase& c : GetParam().cases) {
    EXPECT_TRUE(same_double(portable_pow(c.x, c.y), c.expected))
        << "pow(" << hex(c.x) << ", " << hex(c.y) << ")";
  }
}

INSTANTIATE_TEST_SUITE_P(Tables, PowCorrectlyRounded, ::testing::ValuesIn(kPowTables),
                         [](const ::testing::TestParamInfo<PowTable>& test) {
                           return std::string(test.param.name);
                         });

// The sign of a zero, infinities, NaN, the bounds of the domains and the
// overflow and underflow edges.
struct BoundaryCase {
  // Only a label for the failure message, so it may repeat from row to row.
  const char* name;
  double (*function)(double);
  double x;
  // kNaN here accepts a NaN of any sign or payload, but -0.0 demands the negative zero.
  double expected;
};

// The finite edges sit close to where the result changes. exp passes the largest double just above
// 709.78, while sinh and cosh, about half of exp, last until about 710.476, so 710.5 overflows.
// The two exp arguments near -745.13 lie on either side of the logarithm of 2^-1075, half the
// smallest subnormal: one result rounds to 0, the other up to 2^-1074.
const BoundaryCase kBoundaryCases[] = {
    {"sin", portable_sin, 0.0, 0.0},
    {"sin", portable_sin, -0.0, -0.0},
    {"sin", portable_sin, kInf, kNaN},
    {"sin", portable_sin, -kInf, kNaN},
    {"sin", portable_sin, kNaN, kNaN},
    {"sin", portable_sin, 0x1p-1074, 0x1p-1074},
    {"cos", portable_cos, -0.0, 1.0},
    {"cos", portable_cos, kInf, kNaN},
    {"cos", portable_cos, kNaN, kNaN},
    {"tan", portable_tan, -0.0, -0.0},
    {"tan", portable_tan, -kInf, kNaN},
    {"tan", portable_tan, kNaN, kNaN},
    {"sinh", portable_sinh, -0.0, -0.0},
    {"sinh", portable_sinh, kInf, kInf},
    {"sinh", portable_sinh, -kInf, -kInf},
    {"sinh", portable_sinh, 710.5, kInf},
    {"sinh", portable_sinh, -1e300, -kInf},
    {"sinh", portable_sinh, kNaN, kNaN},
    {"cosh", portable_cosh, -0.0, 1.0},
    {"cosh", portable_cosh, -kInf, kInf},
    {"cosh", portable_cosh, -710.5, kInf},
    {"cosh", portable_cosh, kNaN, kNaN},
    {"exp", portable_exp, 0.0, 1.0},
    {"exp", portable_exp, -0.0, 1.0},
    {"exp", portable_exp, kInf, kInf},
    {"exp", portable_exp, -kInf, 0.0},
    {"exp", portable_exp, 709.7827128933841, kInf},
    {"exp", portable_exp, 1e300, kInf},
    {"exp", portable_exp, -745.1332191019412, 0.0},
    {"exp", portable_exp, -745.1332191019411, 0x1p-1074},
    {"exp", portable_exp, -1e300, 0.0},
    {"exp", portable_exp, kNaN, kNaN},
    {"log", portable_log, 1.0, 0.0},
    {"log", portable_log, 0.0, -kInf},
    {"log", portable_log, -0.0, -kInf},
    {"log", portable_log, -1.0, kNaN},
    {"log", portable_log, -0x1p-1074, kNaN},
    {"log", portable_log, -kInf, kNaN},
    {"log", portable_log, kInf, kInf},
    {"log", portable_log, kNaN, kNaN},
};

TEST(PortableMath, ZerosInfinitiesAndNaNFollowTheCLibrary) {
  for (const BoundaryCase& c : kBoundaryCases) {
    EXPECT_TRUE(same_double(c.function(c.x), c.expected)) << c.name << "(" << hex(c.x) << ")";
  }
}

struct PowBoundaryCase {
  double x;
  double y;
  double expected;
};

// For a negative base the sign depends on whether y is an odd integer: -0.0 to the -3 is
// -infinity, to the -2 or -0.5 +infinity. 2^53 - 1 is the largest odd double, so -1 to that power
// is -1, but to 1e308 it is 1. A finite negative base with a fractional y gives NaN, even -8 to
// 1.0 / 3.0. 2^-1075 is halfway between 0 and 2^-1074 and rounds to the even one, 0.
const PowBoundaryCase kPowBoundaryCases[] = {
    {kNaN, 0.0, 1.0},    {kNaN, -0.0, 1.0},   {1.0, kNaN, 1.0},     {1.0, kInf, 1.0},
    {kNaN, 2.0, kNaN},   {2.0, kNaN, kNaN},   {-1.0, kInf, 1.0},    {-1.0, -kInf, 1.0},
    {0.5, kInf, 0.0},    {0.5, -kInf, kInf},  {2.0, kInf, kInf},    {-2.0, -kInf, 0.0},
    {0.0, -3.0, kInf},   {-0.0, -3.0, -kInf}, {-0.0, -2.0, kInf},   {-0.0, -0.5, kInf},
    {0.0, -kInf, kInf},  {-0.0, 3.0, -0.0},   {-0.0, 2.0, 0.0},     {-0.0, 0.5, 0.0},
    {0.0, kInf, 0.0},    {kInf, -1.0, 0.0},   {kInf, 0.5, kInf},    {-kInf, -3.0, -0.0},
    {-kInf, -2.0, 0.0},  {-kInf, 3.0, -kInf}, {-kInf, 2.5, kInf},   {-2.0, 0.5, kNaN},
    {-8.0, 1.0 / 3.0, kNaN}, {-2.0, 3.0, -8.0}, {-2.0, -2.0, 0.25}, {-10.0, 1e300, kInf},
    {-0.5, 0x1p53, 0.0}, {-1.0, 0x1p53 - 1.0, -1.0}, {-1.0, 1e308, 1.0}, {-1.0, -0x1p1000, 1.0}, {10.0, 309.0, kInf}, {10.0, -324.0, 0.0},
    {2.0, -1074.0, 0x1p-1074}, {2.0, -1075.0, 0.0}, {2.0, 1024.0, kInf}, {1e-300, 1e300, 0.0},
};

TEST(PortableMath, PowLimitsFollowTheCLibrary) {
  for (const PowBoundaryCase& c : kPowBoundaryCases) {
    EXPECT_TRUE(same_double(portable_pow(c.x, c.y), c.expected))
        << "pow(" << hex(c.x) << ", " << hex(c.y) << ")";
  }
}

}  // namespace
}  // namespace voxkiln
