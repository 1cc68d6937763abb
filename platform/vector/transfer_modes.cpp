// Pens and brushes as QuickDraw puts them on the pixels below: solid or an
// 8 x 8 bit pattern, in a transfer mode. Copy is drawn by cairo itself (a
// bit pattern as a repeating surface pattern, so that SVG and PDF files hold
// it as a pattern fill). The other modes are computed pixel by pixel where
// the drawing goes to an image surface: the shape's coverage is drawn into a
// mask over the pixels it touches, and each covered pixel becomes what the
// mode makes of the source and the pixel below. Other surfaces get cairo's
// nearest operator (what each one stands for is said at ApproximateMode).
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/vector/vector_internal.h"

namespace qxvec {
namespace {

// A colour as cairo's 0x00RRGGBB.
uint32_t Cairo(COLORREF colour) {
  return (uint32_t{GetRValue(colour)} << 16) | (uint32_t{GetGValue(colour)} << 8) | GetBValue(colour);
}

bool Uniform(const uint8_t bits[8], uint8_t value) {
  for (int i = 0; i < 8; ++i)
    if (bits[i] != value) return false;
  return true;
}

// The bit of the pattern under device pixel (x, y): the pattern's (0, 0) is
// the drawing's point (0, 0), one bit a drawing unit.
struct PatternGrid {
  double originX = 0, originY = 0, scale = 1;
  int Row(int y, int side = 8) const { return Wrap(std::floor((y + 0.5 - originY) / scale), side); }
  int Column(int x, int side = 8) const { return Wrap(std::floor((x + 0.5 - originX) / scale), side); }
  static int Wrap(double unit, int side) {
    if (!std::isfinite(unit)) return 0;
    const double m = std::fmod(unit, static_cast<double>(side));
    return static_cast<int>(m < 0 ? m + side : m);
  }
};

PatternGrid GridOf(const ViewMapping& view) {
  PatternGrid grid;
  grid.originX = view.X(0);
  grid.originY = view.Y(0);
  grid.scale = view.scale > 0 ? view.scale : 1;
  return grid;
}

uint8_t Pin(int value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

uint8_t Channel(uint32_t pixel, int shift) { return static_cast<uint8_t>(pixel >> shift); }

// One channel of an arithmetic mode: source s over destination d, with the
// mode's colour o.
uint8_t Arithmetic(int32_t mode, int s, int d, int o) {
  switch (mode) {
    case VECTOR_MODE_BLEND:
      return static_cast<uint8_t>((s * o + d * (255 - o) + 127) / 255);
    case VECTOR_MODE_ADD_PIN:
      return static_cast<uint8_t>(std::min(s + d, o));
    case VECTOR_MODE_ADD_OVER:
      return static_cast<uint8_t>((s + d) & 0xFF);
    case VECTOR_MODE_SUB_PIN:
      return static_cast<uint8_t>(std::max(d - s, o));
    case VECTOR_MODE_ADD_MAX:
      return static_cast<uint8_t>(std::max(s, d));
    case VECTOR_MODE_SUB_OVER:
      return static_cast<uint8_t>((d - s) & 0xFF);
    case VECTOR_MODE_AD_MIN:
      return static_cast<uint8_t>(std::min(s, d));
    default:
      return static_cast<uint8_t>(s);
  }
}

bool IsArithmetic(int32_t mode) { return mode >= VECTOR_MODE_BLEND && mode <= VECTOR_MODE_AD_MIN; }

// What the paint makes of pixel `below` (0x00RRGGBB) where the pattern's bit
// is `set` (always set for a solid paint).
uint32_t Transfer(const Paint& paint, bool set, uint32_t below, uint32_t fore) {
  const uint32_t back = Cairo(paint.back);
  const int32_t mode = paint.mode;
  if (mode == VECTOR_MODE_HILITE) {
    const uint32_t hilite = Cairo(paint.hilite);
    if (!set) return below;
    if (below == back) return hilite;
    if (below == hilite) return back;
    return below;
  }
  if (IsArithmetic(mode)) {
    const uint32_t source = set ? fore : back;
    if (mode == VECTOR_MODE_TRANSPARENT) return source == back ? below : source;
    const uint32_t op = Cairo(paint.opColour);
    uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
      out |= uint32_t{Arithmetic(mode, Channel(source, shift), Channel(below, shift), Channel(op, shift))} << shift;
    }
    return out;
  }
  if (mode == VECTOR_MODE_TRANSPARENT) return below;
  int32_t base = mode & 7;
  if (base >= VECTOR_MODE_NOT_COPY) {
    set = !set;
    base -= VECTOR_MODE_NOT_COPY;
  }
  switch (base) {
    case VECTOR_MODE_OR:
      return set ? fore : below;
    case VECTOR_MODE_XOR:
      return set ? (~below & 0xFFFFFFu) : below;
    case VECTOR_MODE_BIC:
      return set ? back : below;
    default:
      return set ? fore : back;
  }
}

uint32_t Mix(uint32_t below, uint32_t over, int coverage) {
  if (coverage >= 255) return over;
  uint32_t out = 0;
  for (int shift : {16, 8, 0}) {
    const int d = Channel(below, shift), s = Channel(over, shift);
    out |= uint32_t{Pin(d + ((s - d) * coverage + 127) / 255)} << shift;
  }
  return out;
}

}  // namespace

static Paint PaintOf(COLORREF colour, bool patterned, const uint8_t* pattern, COLORREF fore, COLORREF back,
                     int32_t mode, COLORREF opColour, COLORREF hilite) {
  Paint paint;
  paint.fore = colour;
  paint.back = back;
  paint.mode = mode;
  paint.opColour = opColour;
  paint.hilite = hilite;
  if (patterned) {
    std::memcpy(paint.bits, pattern, 8);
    paint.fore = fore;
    // A pattern of one kind of bit is its colour alone.
    paint.patterned = !Uniform(paint.bits, 0xFF) && !(Uniform(paint.bits, 0) && mode == VECTOR_MODE_COPY);
    if (!paint.patterned) {
      std::memset(paint.bits, 0xFF, 8);
      if (Uniform(pattern, 0)) paint.fore = back;
    }
  }
  return paint;
}

Paint PaintOfBrush(const VectorBrush& brush) {
  Paint paint = PaintOf(brush.colour, brush.style == VECTOR_BRUSH_PATTERN, brush.pattern, brush.patternFore,
                        brush.patternBack, brush.mode, brush.opColour, brush.hiliteColour);
  if (brush.style == VECTOR_BRUSH_PIXEL_PATTERN && brush.pixels != nullptr) {
    paint.patterned = true;
    paint.pixels = brush.pixels;
    paint.pixelWidth = brush.pixelWidth;
    paint.pixelHeight = brush.pixelHeight;
  }
  if (brush.style == VECTOR_BRUSH_INVERT) {
    paint.invert = true;
    if (paint.mode != VECTOR_MODE_HILITE) paint.mode = VECTOR_MODE_XOR;
  }
  return paint;
}

Paint PaintOfPen(const VectorPen& pen) {
  Paint paint = PaintOf(pen.colour, (pen.style & VECTOR_PEN_PATTERN) != 0, pen.pattern, pen.patternFore,
                        pen.patternBack, pen.mode, pen.opColour, pen.hiliteColour);
  if ((pen.style & VECTOR_PEN_PIXEL_PATTERN) != 0 && pen.pixels != nullptr) {
    paint.patterned = true;
    paint.pixels = pen.pixels;
    paint.pixelWidth = pen.pixelWidth;
    paint.pixelHeight = pen.pixelHeight;
  }
  return paint;
}

bool PaintIsCopy(const Paint& paint) {
  if (paint.invert) return false;
  const int32_t mode = paint.mode;
  return mode == VECTOR_MODE_COPY || mode == VECTOR_MODE_PATTERN ||
         // or with every bit set is a copy too
         ((mode == VECTOR_MODE_OR || mode == VECTOR_MODE_PATTERN + VECTOR_MODE_OR) && !paint.patterned);
}

void SetPaintSource(cairo_t* cr, const Paint& paint, const ViewMapping& view, bool clearBitsShow) {
  if (!paint.patterned) {
    const COLORREF c = paint.fore;
    cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
    return;
  }
  // A pixel pattern's tile is made once and kept with its pixels, whatever
  // its size; an 8 x 8 bit pattern's is made for the paint's colours.
  cairo_surface_t* tile = nullptr;
  if (paint.pixels) {
    tile = PatternTile(paint.pixels, paint.pixelWidth, paint.pixelHeight);
    if (tile != nullptr) cairo_surface_reference(tile);
  } else {
    tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
    if (cairo_surface_status(tile) == CAIRO_STATUS_SUCCESS) {
      cairo_surface_flush(tile);
      uint8_t* data = cairo_image_surface_get_data(tile);
      const int stride = cairo_image_surface_get_stride(tile);
      for (int y = 0; y < 8; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
        for (int x = 0; x < 8; ++x) {
          const bool set = (paint.bits[y] >> (7 - x)) & 1;
          row[x] = set ? 0xFF000000u | Cairo(paint.fore) : clearBitsShow ? 0xFF000000u | Cairo(paint.back) : 0;
        }
      }
      cairo_surface_mark_dirty(tile);
    }
  }
  if (tile == nullptr || cairo_surface_status(tile) != CAIRO_STATUS_SUCCESS) {
    if (tile != nullptr) cairo_surface_destroy(tile);
    const COLORREF c = paint.fore;
    cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
    return;
  }
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile);
  cairo_surface_destroy(tile);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
  const PatternGrid grid = GridOf(view);
  cairo_matrix_t matrix;
  cairo_matrix_init(&matrix, 1 / grid.scale, 0, 0, 1 / grid.scale, -grid.originX / grid.scale,
                    -grid.originY / grid.scale);
  cairo_pattern_set_matrix(pattern, &matrix);
  cairo_set_source(cr, pattern);
  cairo_pattern_destroy(pattern);
}

// SVG and PDF: the operator nearest to each mode. Or and bic draw the set
// bits alone; xor and the inverting verbs are a difference with white;
// blend is the source at the mean of opColour's share; addPin and addOver
// are an addition (pinned at white, not at opColour, and never wrapping);
// subPin and subOver a difference; addMax lighten; adMin darken; hilite
// multiplies by the highlight colour (white becomes it, black stays);
// transparent draws the source.
void ApproximateMode(cairo_t* cr, const Paint& paint, const ViewMapping& view) {
  Paint shown = paint;
  const int32_t mode = paint.mode;
  int32_t base = mode < 16 ? (mode & 7) : -1;
  if (base >= VECTOR_MODE_NOT_COPY) {
    for (uint8_t& row : shown.bits) row = static_cast<uint8_t>(~row);
    base -= VECTOR_MODE_NOT_COPY;
    if (!paint.patterned) shown.fore = paint.back;
  }
  if (paint.invert || base == VECTOR_MODE_XOR || mode == VECTOR_MODE_SUB_PIN || mode == VECTOR_MODE_SUB_OVER) {
    cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
    if (paint.invert || base == VECTOR_MODE_XOR) {
      shown.fore = RGB(255, 255, 255);
      shown.back = RGB(0, 0, 0);
    }
  }
  if (mode == VECTOR_MODE_HILITE) {
    cairo_set_operator(cr, CAIRO_OPERATOR_MULTIPLY);
    shown.fore = paint.hilite;
    shown.patterned = false;
  }
  if (base == VECTOR_MODE_BIC) {
    std::swap(shown.fore, shown.back);
    if (!paint.patterned) shown.fore = paint.back;
  }
  if (mode == VECTOR_MODE_ADD_PIN || mode == VECTOR_MODE_ADD_OVER) cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
  if (mode == VECTOR_MODE_ADD_MAX) cairo_set_operator(cr, CAIRO_OPERATOR_LIGHTEN);
  if (mode == VECTOR_MODE_AD_MIN) cairo_set_operator(cr, CAIRO_OPERATOR_DARKEN);
  const bool clearBitsShow = base == VECTOR_MODE_COPY || IsArithmetic(mode);
  SetPaintSource(cr, shown, view, clearBitsShow || base == VECTOR_MODE_XOR);
  if (mode == VECTOR_MODE_BLEND && !paint.patterned) {
    const COLORREF o = paint.opColour, c = paint.fore;
    const double share = (GetRValue(o) + GetGValue(o) + GetBValue(o)) / (3 * 255.0);
    cairo_set_source_rgba(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0, share);
  }
}

bool CompositeWithMode(cairo_t* cr, const Paint& paint, const ViewMapping& view, const void* clipRecord, double x1,
                       double y1, double x2, double y2, const MaskPainter& painter) {
  cairo_surface_t* target = cairo_get_target(cr);
  if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return false;
  const cairo_format_t format = cairo_image_surface_get_format(target);
  if (format != CAIRO_FORMAT_RGB24 && format != CAIRO_FORMAT_ARGB32) return false;
  cairo_matrix_t ctm;
  cairo_get_matrix(cr, &ctm);
  if (ctm.xx != 1 || ctm.yy != 1 || ctm.xy != 0 || ctm.yx != 0) return false;
  const double tx = ctm.x0, ty = ctm.y0;

  // The pixels the shape may touch: its extents within the clip's.
  double cx1 = 0, cy1 = 0, cx2 = 0, cy2 = 0;
  cairo_clip_extents(cr, &cx1, &cy1, &cx2, &cy2);
  const int width = cairo_image_surface_get_width(target), height = cairo_image_surface_get_height(target);
  auto clampTo = [](double v, int high) { return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(high))); };
  const int left = clampTo(std::floor(std::max(x1, cx1) + tx), width);
  const int top = clampTo(std::floor(std::max(y1, cy1) + ty), height);
  const int right = clampTo(std::ceil(std::min(x2, cx2) + tx), width);
  const int bottom = clampTo(std::ceil(std::min(y2, cy2) + ty), height);
  if (right <= left || bottom <= top) return true;

  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, right - left, bottom - top);
  if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(mask);
    return true;
  }
  {
    cairo_t* m = cairo_create(mask);
    cairo_set_antialias(m, cairo_get_antialias(cr));
    // The mask's pixel (0, 0) is the target's (left, top).
    ViewMapping shifted = view;
    shifted.offsetX -= left - tx;
    shifted.offsetY -= top - ty;
    cairo_rectangle(m, cx1 + tx - left, cy1 + ty - top, cx2 - cx1, cy2 - cy1);
    cairo_clip(m);
    if (clipRecord != nullptr) {
      cairo_set_antialias(m, CAIRO_ANTIALIAS_NONE);
      ApplyClip(m, clipRecord, shifted);
      cairo_set_antialias(m, cairo_get_antialias(cr));
    }
    cairo_set_source_rgba(m, 0, 0, 0, 1);
    painter(m, shifted);
    cairo_destroy(m);
  }
  cairo_surface_flush(mask);
  cairo_surface_flush(target);
  const uint8_t* maskData = cairo_image_surface_get_data(mask);
  const int maskStride = cairo_image_surface_get_stride(mask);
  uint8_t* data = cairo_image_surface_get_data(target);
  const int stride = cairo_image_surface_get_stride(target);
  const PatternGrid grid = GridOf(view);
  for (int y = top; y < bottom; ++y) {
    const uint8_t* coverage = maskData + static_cast<size_t>(y - top) * maskStride;
    auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
    const bool bitPattern = paint.patterned && paint.pixels == nullptr;
    const uint8_t bits = bitPattern ? paint.bits[grid.Row(y - static_cast<int>(ty))] : 0xFF;
    const COLORREF* pixelRow =
        paint.pixels ? paint.pixels + grid.Row(y - static_cast<int>(ty), paint.pixelHeight) * paint.pixelWidth
                     : nullptr;
    const uint32_t fore = Cairo(paint.fore);
    for (int x = left; x < right; ++x) {
      const int c = coverage[x - left];
      if (c == 0) continue;
      const bool set = bitPattern ? ((bits >> (7 - grid.Column(x - static_cast<int>(tx)))) & 1) != 0 : true;
      // A pixel pattern's pixel is the source, every bit of it set.
      const uint32_t source =
          pixelRow ? Cairo(pixelRow[grid.Column(x - static_cast<int>(tx), paint.pixelWidth)]) : fore;
      const uint32_t below = row[x] & 0xFFFFFFu;
      row[x] = (row[x] & 0xFF000000u) | Mix(below, Transfer(paint, set, below, source), c);
    }
  }
  cairo_surface_mark_dirty(target);
  cairo_surface_destroy(mask);
  return true;
}

void CompositeSurfaceWithMode(cairo_t* cr, cairo_surface_t* source, int left, int top, const Paint& paint) {
  cairo_surface_t* target = cairo_get_target(cr);
  cairo_surface_flush(source);
  cairo_surface_flush(target);
  const int width = cairo_image_surface_get_width(source), height = cairo_image_surface_get_height(source);
  const int targetWidth = cairo_image_surface_get_width(target), targetHeight = cairo_image_surface_get_height(target);
  const uint8_t* from = cairo_image_surface_get_data(source);
  const int fromStride = cairo_image_surface_get_stride(source);
  uint8_t* data = cairo_image_surface_get_data(target);
  const int stride = cairo_image_surface_get_stride(target);
  for (int y = 0; y < height && top + y < targetHeight; ++y) {
    const auto* in = reinterpret_cast<const uint32_t*>(from + static_cast<size_t>(y) * fromStride);
    auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(top + y) * stride);
    for (int x = 0; x < width && left + x < targetWidth; ++x) {
      const uint32_t pixel = in[x];
      const int alpha = static_cast<int>(pixel >> 24);
      if (alpha == 0) continue;
      // Un-premultiplied: the source colour itself.
      uint32_t colour = 0;
      for (int shift : {16, 8, 0}) {
        colour |= uint32_t{Pin((static_cast<int>(Channel(pixel, shift)) * 255 + alpha / 2) / alpha)} << shift;
      }
      const uint32_t below = row[left + x] & 0xFFFFFFu;
      row[left + x] = (row[left + x] & 0xFF000000u) | Mix(below, Transfer(paint, true, below, colour), alpha);
    }
  }
  cairo_surface_mark_dirty(target);
}

}  // namespace qxvec
