#include "fonts.h"

#include <cstdlib>
#include <mutex>

#include <fontconfig/fontconfig.h>

namespace voxkiln::report {

void select_dejavu_sans(cairo_t* cr, bool bold) {
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
}

// Cairo and fontconfig keep the fonts they have looked up in caches of their
// own for the life of the process, out of reach of a leak checker. They are
// released at exit, cairo's first (it holds fontconfig's patterns).
void release_font_caches_at_exit() {
  static std::once_flag registered;
  std::call_once(registered, [] {
    std::atexit([] {
      cairo_debug_reset_static_data();
      FcFini();
    });
  });
}

}  // namespace voxkiln::report
