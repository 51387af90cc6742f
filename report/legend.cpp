// The picture's legend: a key to the plots' colours, the figures of the
// table for every decoder model, the files, and the notes.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "derived_figures.h"
#include "picture_parts.h"
#include "sub_audio.h"

namespace voxkiln::report {
namespace {

// The figures table's columns and the least room its labels keep, in text
// units.
constexpr double kCellWidth = 80.0;
// The floor used only when columns_that_fit() picks a column count; row() gives the labels
// whatever width the cells leave, so fewer columns mean more room for text.
constexpr double kLabelRoom = 132.0;

// Each value has its own branch in draw_swatch(), whose switch has no default: a value added here
// draws nothing until it gets a case there.
enum class Swatch { kSourceLine, kDecodedFill, kClipTick, kLimitLine, kSignalArea, kErrorArea, kBandEdge };

// Lays the legend out from the top, line by line. A first pass with
// `drawing` off only measures, so that the fonts can shrink until it fits.
class LegendWriter {
 public:
  // The position starts at the area's top, so each pass needs a fresh writer. The canvas is held
  // by reference, and its font is changed even when drawing is off.
  LegendWriter(Canvas& canvas, const Rect& area, double scale, bool drawing)
      : canvas_(canvas), area_(area), scale_(scale), drawing_(drawing), y_(area.y) {}

  // The height laid out so far, not limited to the area's own: a result above area.h is how
  // draw_legend() learns that a scale is too large.
  double used() const { return y_ - area_.y; }

  // How many of `count` model columns the figures table has room for
  // beside its labels (one at least).
  size_t columns_that_fit(size_t count) const {
    // Where s() returns its argument unchanged, an area 460 wide gives (460 - 132) / 80 = 4.1, so
    // four columns.
    const double room = (area_.w - s(kLabelRoom)) / s(kCellWidth);
    // An area narrower than the labels makes the room negative, which must not be cast to an
    // unsigned type, hence the test before the cast. The count must be at least 1, because
    // std::clamp needs its bounds in order.
    return std::clamp<size_t>(room > 0.0 ? static_cast<size_t>(room) : 0, 1, count);
  }

  void heading(std::string_view text) {
    // The gap separates a heading from what stands above it; the first heading, still exactly at
    // the area's top, gets none.
    if (y_ > area_.y) y_ += s(10.0);
    canvas_.font(13.0 * scale_, true);
    const double h = s(20.0);
    if (drawing_) {
      canvas_.colour(palette::kInk);
      canvas_.text(area_.x, y_ + h / 2.0, canvas_.fit(text, area_.w));
      canvas_.colour(palette::kGrid);
      canvas_.line_width(1.0);
      // Rounding and adding a half centres a line of width 1 between two whole coordinates: 120.3
      // becomes 120.5, so the line covers 120 to 121 instead of straddling two rows.
      canvas_.line(area_.x, std::round(y_ + h) + 0.5, area_.right(), std::round(y_ + h) + 0.5);
    }
    // The advance stands outside the drawing test, here and in the methods below, so that the
    // measuring pass ends at the same height as the drawing one.
    y_ += h + s(5.0);
  }

  void key(Swatch swatch, std::string_view text) {
    const double h = s(19.0);
    const double box_w = s(30.0);
    // wrap() is given no font size, so the font is set before it in both passes; otherwise the
    // line count, and with it the height, could differ between them.
    canvas_.font(11.5 * scale_);
    const std::vector<std::string> lines = canvas_.wrap(text, area_.w - box_w - s(8.0));
    if (drawing_) {
      // The box is 11 units high with 4 above and below it, which centres it in the 19-unit first
      // line.
      draw_swatch(swatch, {area_.x, y_ + s(4.0), box_w, h - s(8.0)});
      canvas_.colour(palette::kInk);
      for (size_t i = 0; i < lines.size(); ++i) {
        canvas_.text(area_.x + box_w + s(8.0), y_ + h / 2.0 + static_cast<double>(i) * s(15.0), lines[i]);
      }
    }
    // The first line is covered by h and each further one adds 15 units: three lines take 19 + 30
    // = 49. The test for an empty list keeps the unsigned subtraction from wrapping round.
    y_ += h + static_cast<double>(lines.size() > 0 ? lines.size() - 1 : 0) * s(15.0);
  }

  // A row of the figures table: a label and one cell per model, each cell
  // the longest of its forms (figure_forms()) that fits its column.
  void row(std::string_view label, const std::vector<std::vector<std::string>>& cells, bool header,
           int bold_cell) {
    // A row has one fixed height, since its texts are cut or swapped for shorter forms and never
    // wrapped; the measuring pass can therefore skip the cells altogether.
    const double h = s(17.0);
    const double cell_w = s(kCellWidth);
    const double label_w = area_.w - cell_w * static_cast<double>(cells.size());
    if (drawing_) {
      canvas_.font(11.5 * scale_, header);
      canvas_.colour(header ? palette::kInk : palette::kMuted);
      canvas_.text(area_.x, y_ + h / 2.0, canvas_.fit(label, label_w - s(4.0)));
      for (size_t i = 0; i < cells.size(); ++i) {
        // A bold_cell of -1 matches no column, because the indices start at 0.
        canvas_.font(11.5 * scale_, header || static_cast<int>(i) == bold_cell);
        // A model's name too long for its column ("unclamped") is set smaller.
        const std::vector<std::string>& forms = cells[i];
        // A model's name too wide for its column ("unclamped*") is set in
        // the smallest font.
        const double room = cell_w - s(6.0);
        // Every cell must hold at least one form, as front() here and back() below are taken
        // without a test. The font has to be settled before the search for a form, which measures
        // with it.
        if (header && canvas_.text_width(forms.front()) > room) canvas_.font(kSmallestFontUnits * scale_, true);
        const auto fits = [&](const std::string& form) { return canvas_.text_width(form) <= room; };
        // The first form that fits wins, so the forms must come longest first. If none fits, the
        // last one is taken and cut by fit().
        const auto form = std::find_if(forms.begin(), forms.end(), fits);
        canvas_.colour(palette::kInk);
        // Cells are aligned on their right edges. With an area 300 wide and two cells of 80, the
        // labels get 140 and the cells end at 220 and 300, the last one at the area's right edge.
        const double right = area_.x + label_w + cell_w * static_cast<double>(i + 1);
        canvas_.text(right, y_ + h / 2.0, canvas_.fit(form != forms.end() ? *form : forms.back(), room), Align::kEnd);
      }
    }
    y_ += h;
  }

  // The line step stays at 16 units whatever the size passed, so the smaller footnotes take as
  // much height per line as the normal text.
  void paragraph(std::string_view text, const Rgb& colour, double size = 11.5) {
    canvas_.font(size * scale_);
    const std::vector<std::string> lines = canvas_.wrap(text, area_.w);
    for (const std::string& line : lines) {
      if (drawing_) {
        canvas_.colour(colour);
        canvas_.text(area_.x, y_ + s(8.0), line);
      }
      y_ += s(16.0);
    }
  }

 private:
  // Lengths take both the legend's scale and the canvas's t(); the font() calls pass their size
  // with the legend's scale alone.
  double s(double size) const { return canvas_.t(size * scale_); }

  void draw_swatch(Swatch swatch, const Rect& r) {
    // Clears a dash pattern that earlier drawing may have left set; the source lines and clip
    // ticks set none themselves and must come out solid.
    canvas_.dash(0.0);
    switch (swatch) {
      case Swatch::kSourceLine:
        canvas_.colour(palette::kSource, 0.95);
        canvas_.line_width(1.0);
        canvas_.line(r.x, std::round(r.y) + 0.5, r.right(), std::round(r.y) + 0.5);
        canvas_.line(r.x, std::round(r.bottom()) - 0.5, r.right(), std::round(r.bottom()) - 0.5);
        break;
      case Swatch::kDecodedFill:
        canvas_.colour(palette::kDecoded, 0.6);
        canvas_.fill_rect(r);
        break;
      case Swatch::kClipTick:
        canvas_.colour(palette::kClip);
        canvas_.line_width(2.0);
        for (int i = 0; i < 4; ++i) {
          // The ticks stand in the middle of four equal parts: in a box 30 wide at 3.75, 11.25,
          // 18.75 and 26.25, before rounding.
          const double x = std::round(r.x + r.w * (i + 0.5) / 4.0) + 0.5;
          canvas_.line(x, r.y, x, r.bottom());
        }
        break;
      case Swatch::kLimitLine:
        canvas_.colour(palette::kClip, 0.7);
        canvas_.line_width(1.0);
        canvas_.dash(4.0);
        canvas_.line(r.x, std::round(r.y + r.h / 2.0) + 0.5, r.right(), std::round(r.y + r.h / 2.0) + 0.5);
        // The pattern is switched off again so that lines drawn later with this canvas are not
        // dashed.
        canvas_.dash(0.0);
        break;
      case Swatch::kSignalArea:
        canvas_.colour(palette::kSignalLevel, 0.55);
        canvas_.fill_rect(r);
        break;
      case Swatch::kErrorArea:
        canvas_.colour(palette::kErrorLevel, 0.6);
        canvas_.fill_rect(r);
        break;
      case Swatch::kBandEdge:
        // The dark end of the colour map is filled first, as the ground on which the white dashed
        // line shows up.
        canvas_.colour(inferno(0.15));
        canvas_.fill_rect(r);
        canvas_.colour(palette::kWhite, 0.85);
        canvas_.line_width(1.0);
        canvas_.dash(5.0);
        canvas_.line(r.x, std::round(r.y + r.h / 2.0) + 0.5, r.right(), std::round(r.y + r.h / 2.0) + 0.5);
        canvas_.dash(0.0);
        break;
    }
  }

  Canvas& canvas_;
  Rect area_;
  double scale_;
  bool drawing_;
  double y_;
};

std::string seconds_text(double seconds) { return format_figure(seconds, 2) + " s"; }

// What the legend holds, from all of it to the least a small picture shows.
enum class LegendParts { kAll, kWithoutReading, kKeyAndFigures };

// Runs once for each measuring try and once more to draw, so what it writes may depend only on its
// arguments and the writer's area and scale. Were it to branch on anything that changes between
// the passes, the measured height would no longer hold. Both pointers in `data` must be set, as
// they are followed without a test.
void write_legend(LegendWriter& out, const PictureData& data, LegendParts parts) {
  const Report& report = *data.report;
  const ModelFigures& shown = *data.figures;
  const std::string shown_name(models::model_name(shown.model));

  out.heading("Key");
  out.key(Swatch::kSourceLine, "source at " + format_figure(report.adpcm_rate, 0) +
                                   " Hz, aligned with the best delay and gain");
  out.key(Swatch::kDecodedFill, "ADPCM decoded under the " + shown_name + " model");
  out.key(Swatch::kClipTick, "samples at the decoder's limits (" +
                                 std::to_string(limit_hits(shown)) + ")");
  out.key(Swatch::kLimitLine, "the decoder's limits, " + std::to_string(shown.limits.min) + " and " +
                                  std::to_string(shown.limits.max));
  out.key(Swatch::kBandEdge, "end of the kept band, " + format_figure(report.kept_band_hz, 0) + " Hz");
  out.key(Swatch::kSignalArea, "source level per 20 ms");
  out.key(Swatch::kErrorArea, "error level per 20 ms (decoded minus source)");

  out.heading("Figures");
  // As many models as fit, in the report's order: the shown one and the
  // one the file was encoded for first, then the others as they come.
  const size_t fit = out.columns_that_fit(report.models.size());
  // An unset encoded_for equals no model, so then only the shown model is a first choice.
  const auto first_choice = [&](const ModelFigures& f) { return f.model == shown.model || report.encoded_for == f.model; };
  // The columns left for the other models; taking the smaller of the two numbers keeps the
  // subtraction from wrapping below zero.
  size_t others = fit - std::min<size_t>(fit, std::count_if(report.models.begin(), report.models.end(), first_choice));
  std::vector<const ModelFigures*> columns;
  // First choices have first claim on the room, not the first place: the columns keep the report's
  // order. With models A to E, room for three, D shown and E encoded for, one other is left and
  // the columns are A, D, E.
  for (const ModelFigures& f : report.models) {
    if (first_choice(f)) {
      // The address of the report's own element is kept, so the loop must go by reference; the
      // search for left-out models below compares these addresses.
      columns.push_back(&f);
    } else if (others > 0) {
      columns.push_back(&f);
      --others;
    }
  }
  std::vector<std::vector<std::string>> names;
  int bold = -1;
  for (size_t i = 0; i < columns.size(); ++i) {
    std::string name(models::model_name(columns[i]->model));
    if (report.encoded_for == columns[i]->model) name += "*";
    if (columns[i]->model == shown.model) bold = static_cast<int>(i);
    // A name has a single form, so one that is too wide can only be set smaller or cut, never
    // swapped for a shorter one.
    names.push_back({name});
  }
  out.row("decoder model", names, true, bold);
  using Cell = std::function<std::vector<std::string>(const ModelFigures&)>;
  // Calls `cell` once per chosen model in the order of `columns`, the same order as the names in
  // the header, which keeps figures under their model and the bold index valid for every row.
  const auto row = [&](std::string_view label, const Cell& cell) {
    std::vector<std::vector<std::string>> cells;
    for (const ModelFigures* f : columns) cells.push_back(cell(*f));
    out.row(label, cells, false, bold);
  };
  const double rate = report.adpcm_rate;
  row("SNR, whole band (dB)", [](const ModelFigures& f) { return figure_forms(f.error.snr_db, 2); });
  row("SNR, kept band (dB)", [](const ModelFigures& f) { return figure_forms(f.error.snr_kept_band_db, 2); });
  row("segmental SNR (dB)", [](const ModelFigures& f) { return figure_forms(f.error.segmental_snr_db, 2); });
  row("noise-to-mask (dB)", [](const ModelFigures& f) { return figure_forms(f.error.noise_to_mask.nmr_db, 2); });
  row("disturbed frames (%)", [](const ModelFigures& f) { return figure_forms(disturbed_percent(f), 1); });
  row("delay (samples)", [](const ModelFigures& f) { return figure_forms(static_cast<double>(f.alignment.delay), 0); });
  row("delay (ms)", [rate](const ModelFigures& f) { return figure_forms(delay_ms(f, rate), 2); });
  row("gain (dB)", [](const ModelFigures& f) { return figure_forms(gain_db(f), 2); });
  row("peak (dBFS)", [](const ModelFigures& f) { return figure_forms(peak_dbfs(f), 2); });
  row("at limits (samples)", [](const ModelFigures& f) { return figure_forms(static_cast<double>(limit_hits(f)), 0); });
  row("clamp acts (samples)", [](const ModelFigures& f) { return figure_forms(static_cast<double>(f.clamp.count), 0); });
  row("DC, whole (% FS)", [](const ModelFigures& f) { return figure_forms(dc_whole_percent(f), 3); });
  row("DC, worst 1 s (% FS)", [](const ModelFigures& f) { return figure_forms(dc_worst_percent(f), 3); });
  if (report.encoded_for) out.paragraph("* the model the file was encoded for", palette::kMuted, 11.0);
  // This note takes height too, and whether it appears depends on the scale: smaller text makes
  // narrower columns, so a later try may fit every model and drop the note.
  if (columns.size() < report.models.size()) {
    std::string left_out;
    for (const ModelFigures& f : report.models) {
      if (std::find(columns.begin(), columns.end(), &f) == columns.end()) {
        left_out += (left_out.empty() ? "" : ", ") + std::string(models::model_name(f.model));
      }
    }
    out.paragraph("Not shown for want of room: " + left_out + " (the table and the JSON have every model)",
                  palette::kMuted, 11.0);
  }
  // The parts are cut from the end: this return, the one after the notes, or none. Each smaller
  // choice is thus the beginning of the fuller one, and a new section's place decides when it is
  // dropped.
  if (parts == LegendParts::kKeyAndFigures) return;

  out.heading("Files");
  out.paragraph("source: " + report.source_name, palette::kInk);
  out.paragraph(seconds_text(report.source_seconds()) + ", " + std::to_string(report.source_samples) +
                    " samples at " + format_figure(report.source_rate, 0) + " Hz, peak " +
                    format_figure(to_dbfs(report.source_peak), 2) + " dBFS",
                palette::kMuted);
  out.paragraph("ADPCM: " + report.adpcm_name, palette::kInk);
  out.paragraph(seconds_text(report.adpcm_seconds()) + ", " + std::to_string(report.adpcm_bytes) +
                    " bytes at " + format_figure(report.adpcm_rate, 0) + " Hz",
                palette::kMuted);

  if (!report.notes.empty()) {
    out.heading("Notes");
    for (const std::string& note : report.notes) out.paragraph(note, palette::kClip);
  }

  if (parts == LegendParts::kWithoutReading) return;
  out.heading("Reading it");
  out.paragraph("Red marks on the waveforms: the decoder sat at its limits, so the sound is clipped "
                "there.",
                palette::kMuted);
  out.paragraph("Error strip: where the red comes close to the grey, the coding noise is nearly as "
                "loud as the sound itself; listen there first.",
                palette::kMuted);
  // The frequency is printed from the constant, so this sentence follows a change to it.
  out.paragraph("SNR figures compare the decoded ADPCM with the source resampled to the ADPCM's rate, "
                "after the best delay and gain, both without their sub-audio below " +
                    format_figure(kSubAudioHz, 0) +
                    " Hz, as the waveforms show them (the DC offset has rows of its own); segments "
                    "quieter than -50 dBFS are left out of the segmental SNR.",
                palette::kMuted);
  out.paragraph("Noise-to-mask: how far the same error lies above what the sound masks, in 1-Bark bands "
                "of 32 ms frames (below 0 dB it is masked); disturbed frames are those where some band "
                "of it is heard.",
                palette::kMuted);
}

}  // namespace

// Two nested searches: text shrinks in steps of 7% for one choice of parts, and only when no step
// fits is the next smaller choice tried, again from full size. Small text with everything is
// therefore preferred to large text with less.
void draw_legend(Canvas& canvas, const Rect& area, const PictureData& data) {
  // Shrink the text until the whole legend fits the height it has, but
  // never below the smallest readable size (kMinTextPixels); where even that
  // does not fit, leave out the prose, then the files.
  const double least_scale = kMinTextPixels / canvas.t(kSmallestFontUnits);
  LegendParts parts = LegendParts::kAll;
  double scale = 1.0;
  for (const LegendParts tried : {LegendParts::kAll, LegendParts::kWithoutReading, LegendParts::kKeyAndFigures}) {
    parts = tried;
    bool fits = false;
    // With a least scale of 0.8 the tries are 1, 0.93, 0.865 and 0.804; the next, 0.748, ends the
    // loop. The small tolerance keeps a rounding error from skipping a scale equal to the least.
    for (scale = 1.0; scale >= least_scale - 1e-9; scale *= 0.93) {
      LegendWriter measure(canvas, area, scale, false);
      write_legend(measure, data, parts);
      if (measure.used() <= area.h) {
        fits = true;
        // Leaving here skips the loop's multiplication, so `scale` keeps the value that fitted.
        break;
      }
    }
    if (fits) break;
  }
  // Matters when nothing fitted: the loop has then stepped below the least scale, 0.748 in the
  // example, and this brings it back to 0.8. The key and figures are drawn at that size even if
  // they run past the area's height.
  scale = std::max(scale, least_scale);
  LegendWriter out(canvas, area, scale, true);
  write_legend(out, data, parts);
}

}  // namespace voxkiln::report
