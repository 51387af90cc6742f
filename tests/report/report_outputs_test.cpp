// The report's outputs: the picture (a PNG of the size asked for, with real
// content), the JSON (valid, and holding the table's numbers), and the
// inputs that must give a report rather than a crash.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include <ostream>

#include <cairo.h>
#include <gtest/gtest.h>

#include "codec/adpcm.h"
#include "json_reader.h"
#include "report/analysis.h"
#include "report/derived_figures.h"
#include "report/json.h"
#include "report/picture.h"
#include "report/table.h"

namespace voxkiln::report {
namespace {

// Builds a synthetic tone, encodes it to ADPCM, analyses the pair once and checks what the report
// makes of it. make_fixture runs that chain, and the picture, JSON and most bad-input tests start
// from its Fixture; the last two tests fill a ReportInput by hand because they need damaged
// samples or rates. Outputs are checked by reading them back: PNG bytes are decoded with cairo,
// and the printed table is parsed into cells and compared with the JSON. The two rates differ, so
// the analysis has to bring both signals to a common one.
constexpr double kSourceRate = 22050.0;
constexpr double kAdpcmRate = 15625.0;

// A tone with a decaying burst, at the source rate.
std::vector<float> make_source(double seconds) {
  std::vector<float> out(static_cast<size_t>(seconds * kSourceRate));
  for (size_t n = 0; n < out.size(); ++n) {
    const double t = static_cast<double>(n) / kSourceRate;
    out[n] = static_cast<float>(0.6 * std::sin(2 * std::numbers::pi * 330 * t) * std::exp(-2.0 * std::fmod(t, 0.5)));
  }
  return out;
}

// The source encoded by the codec's greedy encoder at the ADPCM rate, after a
// plain linear resampling (the report must not care how it was made), made
// loud enough that the 10-bit model clips.
std::vector<uint8_t> make_adpcm(const std::vector<float>& source) {
  const size_t count = static_cast<size_t>(static_cast<double>(source.size()) * kAdpcmRate / kSourceRate) & ~size_t{1};
  std::vector<int16_t> samples(count);
  for (size_t n = 0; n < count; ++n) {
    const double position = static_cast<double>(n) * kSourceRate / kAdpcmRate;
    const size_t i = static_cast<size_t>(position);
    const double f = position - static_cast<double>(i);
    const double next = i + 1 < source.size() ? source[i + 1] : 0.0;
    samples[n] = static_cast<int16_t>(std::lround(2048.0 * ((1 - f) * source[i] + f * next)));
  }
  std::vector<uint8_t> bytes(count / 2);
  AdpcmEncoderState state{};
  encoder_reset(state);
  encode_block(bytes.data(), samples.data(), static_cast<int32_t>(count), state);
  return bytes;
}

// Keeps the input samples and bytes together with the analysis made from them, so they live as
// long as it does.
struct Fixture {
  std::vector<float> source;
  std::vector<uint8_t> adpcm;
  Analysis analysis;
};

// The analysis is made for a picture of `size`.
Fixture make_fixture(double source_seconds, double adpcm_seconds, std::string source_name = "tone.wav",
                     std::string adpcm_name = "tone.pcm", const PictureOptions& size = {}) {
  Fixture f;
  f.source = make_source(source_seconds);
  f.adpcm = make_adpcm(make_source(adpcm_seconds));
  ReportInput input;
  input.source = f.source;
  input.source_rate = kSourceRate;
  input.adpcm = f.adpcm;
  input.adpcm_rate = kAdpcmRate;
  input.encoded_for = models::DecoderModel::kChip;
  input.source_name = std::move(source_name);
  input.adpcm_name = std::move(adpcm_name);
  input.picture = picture_shape(size);
  f.analysis = analyse(input);
  return f;
}

// Stays at zero size with no colours when decoding fails, so a broken PNG fails the callers'
// expectations without a separate error path.
struct DecodedPng {
  int width = 0;
  int height = 0;
  std::set<uint32_t> colours;
};

// Cairo pulls the bytes through a callback. The lambda captures nothing, so it converts to a C
// function pointer, and the read position travels in the closure argument.
DecodedPng decode_png(const std::vector<uint8_t>& png) {
  struct Reader {
    const std::vector<uint8_t>* bytes;
    size_t offset = 0;
  } reader{&png};
  cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(
      [](void* closure, unsigned char* data, unsigned int length) {
        auto* r = static_cast<Reader*>(closure);
        // A truncated PNG asks for more than is left; the error status ends up in the surface,
        // which is checked below.
        if (r->offset + length > r->bytes->size()) return CAIRO_STATUS_READ_ERROR;
        std::memcpy(data, r->bytes->data() + r->offset, length);
        r->offset += length;
        return CAIRO_STATUS_SUCCESS;
      },
      &reader);
  DecodedPng decoded;
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
    decoded.width = cairo_image_surface_get_width(surface);
    decoded.height = cairo_image_surface_get_height(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < decoded.height; ++y) {
      // Rows are stride bytes apart, which may exceed width * 4, so each row is addressed from the
      // stride.
      const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
      // The mask drops the top byte, which is alpha or unused depending on the surface format, so
      // that colours alone are counted.
      for (int x = 0; x < decoded.width; ++x) decoded.colours.insert(row[x] & 0xFFFFFF);
    }
  }
  // Cairo returns a surface object even on failure, so it is destroyed on both paths.
  cairo_surface_destroy(surface);
  return decoded;
}

TEST(Picture, PngOfTheRequestedSizeWithRealContent) {
  for (const PictureOptions size : {PictureOptions{1600, 1000}, PictureOptions{900, 700}}) {
    const Fixture f = make_fixture(3.0, 3.0, "tone.wav", "tone.pcm", size);
    const DecodedPng png = decode_png(render_png(f.analysis, size));
    EXPECT_EQ(png.width, size.width);
    EXPECT_EQ(png.height, size.height);
    // Spectrogram ramps, antialiased text and curves: hundreds of colours.
    EXPECT_GT(png.colours.size(), 200u);
  }
}

// Both renders share one analysis, so a difference could come only from the drawing or the PNG
// writing, such as a time stamp or leftover state.
TEST(Picture, SameInputSameBytes) {
  const Fixture f = make_fixture(1.0, 1.0);
  EXPECT_EQ(render_png(f.analysis), render_png(f.analysis));
}

// Sizes outside the limits, and an analysis made for another size (its
// columns and rows would not fit the plots), are refused.
TEST(Picture, SizeOutsideTheLimitsOrNotMeasuredForIsRefused) {
  const Fixture f = make_fixture(0.5, 0.5);
  EXPECT_THROW(picture_shape({kMinPictureWidth - 1, 800}), ReportError);
  EXPECT_THROW(render_png(f.analysis, {kMinPictureWidth - 1, 800}), ReportError);
  EXPECT_THROW(render_png(f.analysis, {1000, kMaxPictureSide + 1}), ReportError);
  EXPECT_THROW(render_png(f.analysis, {1200, 800}), ReportError);
}

// The table's cells by (label, unit) row and model column.
using TableCells = std::map<std::pair<std::string, std::string>, std::vector<std::string>>;

TableCells parse_table(const std::string& text) {
  TableCells cells;
  std::istringstream lines(text);
  std::string line;
  bool in_rows = false;
  while (std::getline(lines, line)) {
    // The header: the models' names after an empty label and unit.
    if (line.starts_with(std::string(25, ' ')) && line.find("chip") != std::string::npos &&
        line.find("clamp10") != std::string::npos) {
      in_rows = true;
      continue;
    }
    if (!in_rows || line.size() < 25) continue;
    // Label in columns 0..15, unit in 16..24, then the model columns.
    auto trim = [](std::string s) {
      s.erase(0, s.find_first_not_of(' '));
      s.erase(s.find_last_not_of(' ') + 1);
      return s;
    };
    std::istringstream values(line.substr(25));
    std::vector<std::string> row;
    for (std::string v; values >> v;) row.push_back(v);
    cells[{trim(line.substr(0, 16)), trim(line.substr(16, 9))}] = row;
  }
  return cells;
}

TEST(Json, ParsesAndHoldsTheTablesNumbers) {
  // Names with a quote, a backslash, a newline and a byte that is no UTF-8.
  const Fixture f = make_fixture(2.0, 2.0, "say \"hi\"\\\n.wav", "bad\xff.pcm");
  const std::string json_text = format_json(f.analysis.report);
  ASSERT_TRUE(json_reader::is_utf8(json_text));
  const json_reader::Value json = json_reader::parse(json_text);
  EXPECT_EQ(json["source"]["name"].string(), "say \"hi\"\\\n.wav");
  EXPECT_EQ(json["adpcm"]["name"].string(), "bad\xEF\xBF\xBD.pcm");
  EXPECT_EQ(json["adpcm"]["encoded_for"].string(), "chip");

  const TableCells table = parse_table(format_table(f.analysis.report));
  struct Column {
    std::string label, unit, key;
    int decimals;
  };
  const std::vector<Column> columns = {
      {"SNR, whole band", "dB", "snr_db", 2},        {"SNR, kept band", "dB", "snr_kept_band_db", 2},
      {"segmental SNR", "dB", "segmental_snr_db", 2}, {"delay", "samples", "delay_samples", 0},
      {"noise-to-mask", "dB", "noise_to_mask_db", 2}, {"disturbed", "% frames", "disturbed_frames_percent", 1},
      {"delay", "ms", "delay_ms", 2},                {"gain", "x", "gain", 4},
      {"gain", "dB", "gain_db", 2},                  {"peak", "dBFS", "peak_dbfs", 2},
      {"at lower limit", "samples", "at_lower_limit", 0},
      {"at upper limit", "samples", "at_upper_limit", 0},
      {"DC, whole", "% FS", "dc_whole_percent_fs", 3},
      {"DC, worst 1 s", "% FS", "dc_worst_second_percent_fs", 3},
      {"clamp acts", "samples", "clamp_acts", 0},
  };
  const json_reader::Array& models = json["models"].array();
  const size_t model_count = models::kAllModels.size();
  ASSERT_EQ(models.size(), model_count);
  bool some_clipping = false;
  for (const Column& column : columns) {
    const auto row = table.find({column.label, column.unit});
    ASSERT_NE(row, table.end()) << column.label << " " << column.unit;
    ASSERT_EQ(row->second.size(), model_count) << column.label;
    for (size_t m = 0; m < model_count; ++m) {
      const double value = models[m][column.key].number();
      const double printed = std::stod(row->second[m]);
      EXPECT_NEAR(printed, value, 0.5 * std::pow(10.0, -column.decimals) + 1e-12)
          << column.key << " of " << models[m]["model"].string();
      if (column.key == "at_upper_limit" && value > 0) some_clipping = true;
    }
  }
  EXPECT_EQ(models[0]["model"].string(), "chip");
  EXPECT_TRUE(some_clipping) << "the fixture should make the 10-bit model clip";
}

TEST(Figures, ATooWideFigureIsWrittenInAShorterForm) {
  const struct {
    double value;
    int decimals;
    size_t width;
    const char* expected;
  } kCases[] = {
      {-33.193, 3, 11, "-33.193"},           {-1094142.757, 3, 11, "-1094142.76"}, {-1094142.757, 3, 8, "-1094143"},
      {-1094142.757, 3, 7, "-1.09M"},        {123456789012.0, 0, 11, "123G"},    {999999.0, 0, 5, "1.00M"},
      {-4.2e15, 2, 8, "-4200T"},             {-4.2e15, 2, 5, "-4e+15"},            {4.2e18, 0, 7, "4.2e+18"},
      {std::nan(""), 2, 2, "n/a"},           {-INFINITY, 2, 3, "-inf"},            {0.5, 2, 1, "0"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(fitted_figure(c.value, c.decimals, c.width), c.expected) << c.value << " in " << c.width;
  }
}

// A model whose accumulator runs away has figures far wider than a column:
// each is written shorter, and every row still has one figure per model.
TEST(Table, FiguresThatRunAwayKeepTheirColumnsApart) {
  Fixture f = make_fixture(2.0, 2.0);
  Report report = f.analysis.report;
  for (ModelFigures& m : report.models) {
    if (m.model != models::DecoderModel::kUnclamped) continue;
    m.levels.dc_whole = -1.0e7 * m.full_scale();
    m.levels.dc_worst_window = -2.6e9 * m.full_scale();
    m.levels.at_min = 123456789012;
    m.alignment.gain = 32768.5;
  }
  const std::string text = format_table(report);
  const TableCells table = parse_table(text);
  ASSERT_FALSE(table.empty()) << text;
  for (const auto& [row, cells] : table) {
    // The row naming each model's players holds words, not figures.
    if (row.first.starts_with("*") || row.first.starts_with("note") || row.first == "plays as") continue;
    EXPECT_EQ(cells.size(), models::kAllModels.size()) << row.first << " " << row.second << "\n" << text;
    for (const std::string& cell : cells) EXPECT_LE(cell.size(), 11u) << cell;
  }
  const size_t unclamped = static_cast<size_t>(models::DecoderModel::kUnclamped);  // its column
  EXPECT_EQ(table.at({"DC, whole", "% FS"}).at(unclamped), "-1000000000");
  EXPECT_EQ(table.at({"DC, worst 1 s", "% FS"}).at(unclamped), "-260G");
  EXPECT_EQ(table.at({"at lower limit", "samples"}).at(unclamped), "123G");
  EXPECT_EQ(table.at({"gain", "x"}).at(unclamped), "32768.5000");
}

// Whether a file leans on the chip's clamp, and where the clamp-free decoder
// plays it differently: the fixture stays inside the chip's range; the same
// bytes with a run of the largest rising code in the middle hold the chip at
// its limit from there, while a clamp-free decoder runs on.
TEST(Clamp, IsReportedWhereItActsAndWhereTheUnclampedDecoderDiffers) {
  Fixture f = make_fixture(2.0, 2.0);
  const Report& inside = f.analysis.report;
  EXPECT_EQ(inside.figures(models::DecoderModel::kChip).clamp.count, 0);
  EXPECT_EQ(inside.unclamped.count, 0);
  EXPECT_NE(format_table(inside).find("none acts under chip; the unclamped decoder plays the same samples"),
            std::string::npos);

  std::vector<uint8_t> loud = f.adpcm;
  const size_t middle = loud.size() / 2;
  for (size_t i = middle; i < middle + 20; ++i) loud[i] = 0x77;
  ReportInput input;
  input.source = f.source;
  input.source_rate = kSourceRate;
  input.adpcm = loud;
  input.adpcm_rate = kAdpcmRate;
  input.encoded_for = models::DecoderModel::kChip;
  const Report report = analyse(input).report;
  const models::ClampUse clamp = report.figures(models::DecoderModel::kChip).clamp;
  EXPECT_GT(clamp.count, 0);
  EXPECT_GE(clamp.first, static_cast<int64_t>(2 * middle));
  EXPECT_LT(clamp.first, static_cast<int64_t>(2 * middle + 12));
  EXPECT_EQ(report.unclamped.against, models::DecoderModel::kChip);
  EXPECT_EQ(report.unclamped.first, clamp.first);  // the clamped value itself is the first to differ
  EXPECT_GT(report.unclamped.count, 0);
  EXPECT_EQ(report.figures(models::DecoderModel::kUnclamped).clamp.count, 0);
  const std::string table = format_table(report);
  EXPECT_NE(table.find("leans on the chip's clamp: it acts at " + std::to_string(clamp.count) + " samples"),
            std::string::npos)
      << table;
  EXPECT_NE(table.find("the unclamped decoder differs from chip at " + std::to_string(report.unclamped.count)),
            std::string::npos)
      << table;
  const json_reader::Value json = json_reader::parse(format_json(report));
  EXPECT_EQ(json["unclamped"]["differing_samples"].number(), static_cast<double>(report.unclamped.count));
}

// A file made for the 10-bit clamp is compared with the clamp10 decoder, not
// the chip's: the fixture stays inside the chip's range but clips at 10
// bits, so only against clamp10 does the clamp-free decoder differ.
TEST(Clamp, ClampTenFileIsComparedWithTheClampTenDecoder) {
  Fixture f = make_fixture(2.0, 2.0);
  ReportInput input;
  input.source = f.source;
  input.source_rate = kSourceRate;
  input.adpcm = f.adpcm;
  input.adpcm_rate = kAdpcmRate;
  input.encoded_for = models::DecoderModel::kClamp10;
  const Report report = analyse(input).report;
  const models::ClampUse clamp = report.figures(models::DecoderModel::kClamp10).clamp;
  ASSERT_GT(clamp.count, 0);
  EXPECT_EQ(report.unclamped.against, models::DecoderModel::kClamp10);
  EXPECT_GT(report.unclamped.count, 0);
  EXPECT_EQ(report.unclamped.first, clamp.first);
  EXPECT_NE(format_table(report).find("the unclamped decoder differs from clamp10 at"), std::string::npos);
}

// ADPCM as far behind its source as the alignment looks (a sweep, which
// lines up at one lag only) is noted; a file that lines up within the
// search's reach is not.
TEST(Delay, AtTheSearchsLimitIsNoted) {
  const auto sweep = [](double rate, double seconds, double late) {
    std::vector<float> out(static_cast<size_t>(seconds * rate));
    for (size_t n = 0; n < out.size(); ++n) {
      const double t = static_cast<double>(n) / rate - late;
      out[n] = t < 0 ? 0.0f : static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * (100 * t + 150 * t * t)));
    }
    return out;
  };
  const std::string note = "the best delay is at the search's limit";
  const auto notes_delay = [&](double late) {
    const std::vector<float> source = sweep(kSourceRate, 3.0, 0.0);
    ReportInput input;
    input.source = source;
    input.source_rate = kSourceRate;
    const std::vector<uint8_t> adpcm = make_adpcm(sweep(kSourceRate, 3.0, late));
    input.adpcm = adpcm;
    input.adpcm_rate = kAdpcmRate;
    const Report report = analyse(input).report;
    const bool noted = std::any_of(report.notes.begin(), report.notes.end(),
                                   [&](const std::string& n) { return n.find(note) != std::string::npos; });
    EXPECT_EQ(noted, format_table(report).find(note) != std::string::npos) << "late " << late;
    return noted;
  };
  EXPECT_TRUE(notes_delay(kMaxDelaySeconds));
  EXPECT_FALSE(notes_delay(0.8 * kMaxDelaySeconds));
  EXPECT_FALSE(notes_delay(0.0));
}

// Inputs that are wrong for a comparison still give a report that says so.
struct BadInputCase {
  const char* name;
  double source_seconds;
  double adpcm_seconds;
  const char* note;  // part of the note the report must carry
};

// Printed as its name in test lists and failures.
inline void PrintTo(const BadInputCase& c, std::ostream* os) { *os << c.name; }

class BadInput : public ::testing::TestWithParam<BadInputCase> {};

TEST_P(BadInput, ReportedNotCrashed) {
  const BadInputCase c = GetParam();
  const PictureOptions smallest{kMinPictureWidth, kMinPictureHeight};
  const Fixture f = make_fixture(c.source_seconds, c.adpcm_seconds, "tone.wav", "tone.pcm", smallest);
  const Report& report = f.analysis.report;
  bool noted = false;
  for (const std::string& note : report.notes) noted |= note.find(c.note) != std::string::npos;
  EXPECT_TRUE(noted) << "no note containing \"" << c.note << "\"";
  const std::string table = format_table(report);
  EXPECT_NE(table.find(c.note), std::string::npos);
  EXPECT_NO_THROW(json_reader::parse(format_json(report)));
  EXPECT_GT(decode_png(render_png(f.analysis, smallest)).colours.size(), 20u);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadInput,
                         ::testing::Values(BadInputCase{"EmptyAdpcm", 1.0, 0.0, "ADPCM file is empty"},
                                           BadInputCase{"EmptySource", 0.0, 1.0, "source is empty"},
                                           BadInputCase{"SourceMuchShorter", 0.3, 6.0, "the source lasts 0.30 s"},
                                           BadInputCase{"AdpcmMuchShorter", 5.0, 0.5, "the ADPCM lasts 0.50 s"}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(BadInput, SourceWithNonFiniteSamplesCountsThemAsSilence) {
  std::vector<float> source = make_source(1.0);
  // Encoded before the samples are spoiled, because make_adpcm rounds to integers and a NaN or
  // infinity has no integer value.
  const std::vector<uint8_t> adpcm = make_adpcm(source);
  source[100] = std::numeric_limits<float>::quiet_NaN();
  source[200] = std::numeric_limits<float>::infinity();
  ReportInput input;
  input.source = source;
  input.source_rate = kSourceRate;
  input.adpcm = adpcm;
  input.adpcm_rate = kAdpcmRate;
  const Analysis analysis = analyse(input);
  // A single NaN or infinity left in the signal would spread through the energy sums and make the
  // SNR non-finite.
  EXPECT_TRUE(std::isfinite(analysis.report.figures(models::DecoderModel::kChip).error.snr_db));
  ASSERT_FALSE(analysis.report.notes.empty());
  // The count covers both kinds, one NaN and one infinity, and the note must come first in the
  // list.
  EXPECT_NE(analysis.report.notes[0].find("2 source samples"), std::string::npos);
}

TEST(BadInput, RatesThatAreNotPositiveAreRefused) {
  const std::vector<float> source(100, 0.0f);
  const std::vector<uint8_t> adpcm(50, 0x08);
  // NaN compares false with everything, so a plain "rate <= 0" check would let it through.
  for (const double rate : {0.0, -1.0, std::nan("")}) {
    ReportInput input;
    input.source = source;
    input.source_rate = rate;
    input.adpcm = adpcm;
    input.adpcm_rate = kAdpcmRate;
    EXPECT_THROW(analyse(input), ReportError);
    // Restores the good source rate, so the second throw can come from the ADPCM rate alone.
    input.source_rate = kSourceRate;
    input.adpcm_rate = rate;
    EXPECT_THROW(analyse(input), ReportError);
  }
}

}  // namespace
}  // namespace voxkiln::report
