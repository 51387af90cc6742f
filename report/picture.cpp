#include "picture.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include <cairo.h>

#include "derived_figures.h"
#include "fonts.h"
#include "picture_parts.h"

namespace voxkiln::report {
namespace {

// The picture's layout, in units (1 unit = 1 pixel at 1600 x 1000).
constexpr double kTitleHeight = 46.0;
constexpr double kLeftMargin = 84.0;
constexpr double kColourBarArea = 104.0;
constexpr double kLegendWidth = 460.0;
// At most this share of the picture's width goes to the legend.
constexpr double kMaxLegendShare = 0.42;
constexpr double kRightMargin = 18.0;
constexpr double kPanelTitle = 22.0;
constexpr double kPanelGap = 12.0;
constexpr double kBottomMargin = 48.0;
// Shares of the plots' height: waveforms, each spectrogram, error strip.
constexpr double kWaveShare = 0.30;
// The waveform share, twice this one and the error share add up to 1 (0.30 + 0.46 + 0.24). Keep
// that sum when changing one, or the panels will overrun the bottom margin or leave a gap.
constexpr double kSpectrogramShare = 0.23;
constexpr double kErrorShare = 0.24;

// Appends what cairo writes to the vector at closure. Nothing may leave a
// cairo callback as an exception: a failure is cairo's status.
cairo_status_t append_png(void* closure, const unsigned char* data, unsigned int length) {
  try {
    auto* bytes = static_cast<std::vector<uint8_t>*>(closure);
    bytes->insert(bytes->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
  } catch (const std::bad_alloc&) {
    return CAIRO_STATUS_NO_MEMORY;
  }
}

// Cairo's objects, each destroyed with its owner whatever leaves the scope.
struct SurfaceDestroy {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDestroy {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
struct FontOptionsDestroy {
  void operator()(cairo_font_options_t* options) const { cairo_font_options_destroy(options); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDestroy>;
using Context = std::unique_ptr<cairo_t, ContextDestroy>;
using FontOptions = std::unique_ptr<cairo_font_options_t, FontOptionsDestroy>;

// "15625 Hz, chip model (encoded for it)", or without the parenthesis.
std::string rate_and_model(const Report& report, bool with_encoding) {
  std::string text = format_figure(report.adpcm_rate, 0) + " Hz, " +
                     std::string(models::model_name(report.shown_model())) + " model";
  if (with_encoding) text += report.encoded_for ? " (encoded for it)" : " (encoded for an unknown model)";
  return text;
}

std::string title_text(const Report& report) {
  return report.source_name + "  \xE2\x86\x92  " + report.adpcm_name;
}

// Whole-pixel rectangles let the panels cast width and height to int without loss and keep their
// half-pixel strokes sharp. The minimum of 1 avoids empty plots.
Rect snapped(double x, double y, double w, double h) {
  return {std::round(x), std::round(y), std::max(1.0, std::round(w)), std::max(1.0, std::round(h))};
}

void check_size(const PictureOptions& options) {
  if (options.width < kMinPictureWidth || options.height < kMinPictureHeight ||
      options.width > kMaxPictureSide || options.height > kMaxPictureSide) {
    throw ReportError("picture size must be from " + std::to_string(kMinPictureWidth) + "x" +
                      std::to_string(kMinPictureHeight) + " to " + std::to_string(kMaxPictureSide) +
                      "x" + std::to_string(kMaxPictureSide) + " pixels");
  }
}

// What the panels show: the report's shown model, its decoded signal and the
// source aligned to it.
PictureData picture_data(const Analysis& analysis) {
  const Report& report = analysis.report;
  PictureData data;
  data.report = &report;
  data.figures = &report.figures(report.shown_model());
  data.signals = &*analysis.picture;
  data.rate = report.adpcm_rate;
  data.length = analysis.picture->length;
  data.time = {0.0, data.length > 0 ? static_cast<double>(data.length) / data.rate : 1.0};
  return data;
}

// A drawing context on surface with grey-scale antialiasing and no hinting:
// the same pixels whatever the desktop's font settings say.
Context drawing_context(cairo_surface_t* surface) {
  Context cr(cairo_create(surface));
  const FontOptions font_options(cairo_font_options_create());
  cairo_font_options_set_antialias(font_options.get(), CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(font_options.get(), CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(font_options.get(), CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr.get(), font_options.get());
  return cr;
}

// Where everything goes: the plots' column with its four panels, the legend
// to the right.
struct Layout {
  double plot_x = 0;
  double legend_x = 0;
  double legend_w = 0;
  double plots_top = 0;
  Rect wave, source_spectrum, decoded_spectrum, error;
};

// The units of a picture of this size: pixels per unit.
double unit_of(const PictureOptions& options) {
  return std::min(options.width / static_cast<double>(kDefaultPictureWidth),
                  options.height / static_cast<double>(kDefaultPictureHeight));
}

Layout layout_of(double unit, double width, double height) {
  const auto u = [unit](double size) { return size * unit; };
  // The bands that hold text grow with the text, which a small picture
  // keeps readable; the plots take what is left.
  const auto t = [unit](double size) { return size * text_unit_of(unit); };
  Layout layout;
  layout.plot_x = t(kLeftMargin);
  layout.legend_w = std::min(t(kLegendWidth), kMaxLegendShare * width);
  layout.legend_x = width - u(kRightMargin) - layout.legend_w;
  const double plot_w = layout.legend_x - t(kColourBarArea) - layout.plot_x;
  layout.plots_top = t(kTitleHeight);
  const double plots_h = height - layout.plots_top - t(kBottomMargin) - 4 * t(kPanelTitle) -
                         3 * u(kPanelGap);
  double y = layout.plots_top;
  auto next_panel = [&](double share) {
    y += t(kPanelTitle);
    const Rect r = snapped(layout.plot_x, y, plot_w, plots_h * share);
    y = r.bottom() + u(kPanelGap);
    return r;
  };
  layout.wave = next_panel(kWaveShare);
  layout.source_spectrum = next_panel(kSpectrogramShare);
  layout.decoded_spectrum = next_panel(kSpectrogramShare);
  layout.error = next_panel(kErrorShare);
  return layout;
}

// The title: the files on the left, the rate and model on the right.
void draw_title(Canvas& canvas, const Report& report, const Layout& layout, double width) {
  canvas.font(17.0, true);
  const double left = layout.plot_x - canvas.t(60.0);
  // The rate and model without the words on the encoding when the files'
  // names would not fit beside them.
  std::string right_title = rate_and_model(report, true);
  const double room = width - canvas.u(kRightMargin) - canvas.t(24.0) - left;
  if (canvas.text_width(right_title) + canvas.text_width(title_text(report)) > room) {
    right_title = rate_and_model(report, false);
  }
  canvas.colour(palette::kInk);
  const double right_w = canvas.text_width(right_title);
  canvas.text(width - canvas.u(kRightMargin), canvas.t(22.0), right_title, Align::kEnd);
  canvas.text(left, canvas.t(22.0),
              canvas.fit(title_text(report), width - canvas.u(kRightMargin) - right_w - canvas.t(24.0) - left));
}

void draw_panels(Canvas& canvas, const Layout& layout, const PictureData& data) {
  const Report& report = *data.report;
  const std::string model(models::model_name(report.shown_model()));
  draw_panel_title(canvas, layout.wave,
                   "Waveforms: source (grey outline) and decoded under the " + model + " model (blue)",
                   "Waveforms, " + model + " model");
  draw_waveforms(canvas, layout.wave, data);
  draw_panel_title(canvas, layout.source_spectrum,
                   "Spectrogram of the source at " + format_figure(report.adpcm_rate, 0) + " Hz", "Source");
  draw_spectrogram(canvas, layout.source_spectrum, data.signals->source_spectrogram, data);
  draw_panel_title(canvas, layout.decoded_spectrum, "Spectrogram of the decoded ADPCM (" + model + " model)",
                   "Decoded, " + model + " model");
  draw_spectrogram(canvas, layout.decoded_spectrum, data.signals->decoded_spectrogram, data);
  draw_colour_bar(canvas, snapped(layout.source_spectrum.right() + canvas.u(14.0), layout.source_spectrum.y,
                                  canvas.u(16.0), layout.decoded_spectrum.bottom() - layout.source_spectrum.y));
  draw_panel_title(canvas, layout.error, "Error level over time: where the coding adds noise",
                   "Error level");
  draw_error_levels(canvas, layout.error, data);
}

// The finished surface as PNG bytes; a failure of any drawing step before
// shows in the context's status.
std::vector<uint8_t> png_of(cairo_surface_t* surface, cairo_t* cr) {
  cairo_surface_flush(surface);
  std::vector<uint8_t> png;
  cairo_status_t status = cairo_status(cr);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_write_to_png_stream(surface, append_png, &png);
  if (status != CAIRO_STATUS_SUCCESS) {
    throw ReportError(std::string("cannot draw the picture: ") + cairo_status_to_string(status));
  }
  return png;
}

}  // namespace

PictureShape picture_shape(const PictureOptions& options) {
  check_size(options);
  const Layout layout = layout_of(unit_of(options), options.width, options.height);
  return {static_cast<int>(layout.wave.w), static_cast<int>(layout.source_spectrum.h)};
}

std::vector<uint8_t> render_png(const Analysis& analysis, const PictureOptions& options) {
  check_size(options);
  if (!analysis.picture || !(analysis.picture->shape == picture_shape(options))) {
    throw ReportError("the report was not measured for a picture of " + std::to_string(options.width) + "x" +
                      std::to_string(options.height) + " pixels");
  }
  const PictureData data = picture_data(analysis);

  release_font_caches_at_exit();
  const Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, options.width, options.height));
  const Context cr = drawing_context(surface.get());
  const double unit = unit_of(options);
  Canvas canvas(cr.get(), unit);
  canvas.colour(palette::kWhite);
  cairo_paint(cr.get());

  const double width = options.width;
  const double height = options.height;
  const Layout layout = layout_of(unit, width, height);
  draw_title(canvas, analysis.report, layout, width);
  draw_panels(canvas, layout, data);
  draw_legend(canvas,
              {layout.legend_x, layout.plots_top, layout.legend_w, height - layout.plots_top - canvas.u(12.0)},
              data);
  return png_of(surface.get(), cr.get());
}

}  // namespace voxkiln::report
