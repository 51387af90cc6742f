// The picture's two typefaces, DejaVu Sans and DejaVu Sans Bold. On Linux
// fontconfig finds them among the system's fonts; on Windows, where there is
// no fontconfig, they are read from the files shipped beside the program
// (DejaVuSans.ttf, DejaVuSans-Bold.ttf) through FreeType, so that the same
// glyphs give the same pixels on both.
#pragma once

#include <cairo.h>

namespace voxkiln::report {

// Makes DejaVu Sans, bold or not, the current face of cr. Throws ReportError
// when the font cannot be loaded.
void select_dejavu_sans(cairo_t* cr, bool bold);

// Releases at exit the font caches that the picture filled, so that a leak
// checker sees none of them.
void release_font_caches_at_exit();

}  // namespace voxkiln::report
