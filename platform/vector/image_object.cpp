// Image objects: pixels with their palette placed on a destination
// rectangle, drawn only within their clip (the union of rectangles) when
// they have one. Their pixel rows, palette and clip are deep-copied like the
// other objects' arrays; they are drawn by cairo as an image pattern scaled
// to the rectangle, pixel for pixel (no smoothing), in their transfer mode.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/vector/vector_internal.h"

namespace qxvec {
namespace {

const VectorImageObject& AsImage(const void* record) { return *static_cast<const VectorImageObject*>(record); }
VectorImageObject& AsImage(void* record) { return *static_cast<VectorImageObject*>(record); }

int64_t PixelBytes(const VectorImageObject& image) { return int64_t{image.rowBytes} * image.height; }

bool ClipIsFinite(const VectorImageObject& image) {
  for (int32_t i = 0; i < image.clipCount; ++i) {
    const VectorClipRect& r = image.clip[i];
    if (!std::isfinite(r.x1) || !std::isfinite(r.y1) || !std::isfinite(r.x2) || !std::isfinite(r.y2)) return false;
  }
  return true;
}

// A counted copy of `count` items, or null when refused (or nothing to copy).
template <typename T>
T* CopyItems(const T* from, int64_t count) {
  if (from == nullptr || count <= 0) return nullptr;
  const size_t bytes = static_cast<size_t>(count) * sizeof(T);
  T* to = static_cast<T*>(AllocateBlock(bytes));
  if (to != nullptr) std::memcpy(to, from, bytes);
  return to;
}

// A colour as cairo's 0x00RRGGBB.
uint32_t Cairo(COLORREF colour) {
  return (uint32_t{GetRValue(colour)} << 16) | (uint32_t{GetGValue(colour)} << 8) | GetBValue(colour);
}

// The colour of index `index` as cairo's 0x00RRGGBB.
uint32_t PaletteColour(const VectorImageObject& image, uint32_t index) {
  COLORREF colour = 0;
  if (image.paletteCount > 0) {
    colour = index < static_cast<uint32_t>(image.paletteCount) ? image.palette[index] : RGB(0, 0, 0);
  } else if (image.bitsPerPixel == 1) {
    colour = index ? RGB(0, 0, 0) : RGB(255, 255, 255);
  } else {
    colour = RGB(index, index, index);
  }
  return Cairo(colour);
}

// Pixel x of row `row` as cairo's 0x00RRGGBB, and whether the mode lets it
// show.
uint32_t PixelAt(const VectorImageObject& image, const uint8_t* row, int32_t x, bool* shown) {
  uint32_t colour = 0;
  if (image.bitsPerPixel == 32) {
    const uint8_t* p = row + 4 * static_cast<size_t>(x);
    colour = (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
    *shown = true;
  } else {
    const uint32_t index = image.bitsPerPixel == 8 ? row[x] : (row[x / 8] >> (7 - x % 8)) & 1;
    colour = PaletteColour(image, index);
    *shown = true;
    if (image.bitsPerPixel == 1 && image.mode > VECTOR_MODE_COPY && image.mode <= VECTOR_MODE_NOT_BIC) {
      // The boolean modes of a 1-bit bit map: its set pixels (the clear
      // ones in the not forms) in the foreground colour (or), inverting
      // (xor, drawn as white through a difference) or in the background
      // colour (bic); notSrcCopy swaps the two colours.
      const int32_t base = image.mode & 3;
      const bool set = (image.mode >= VECTOR_MODE_NOT_COPY) != (index != 0);
      *shown = base == VECTOR_MODE_COPY || set;
      colour = base == VECTOR_MODE_OR    ? Cairo(image.foreground)
               : base == VECTOR_MODE_XOR ? 0xFFFFFFu
               : base == VECTOR_MODE_BIC ? Cairo(image.background)
                                         : Cairo(set ? image.foreground : image.background);
    }
  }
  if (image.mode == VECTOR_IMAGE_TRANSPARENT && colour == Cairo(image.background)) *shown = false;
  return colour;
}

}  // namespace

int32_t ValidateImage(const void* record) {
  const VectorImageObject& image = AsImage(record);
  if (image.width <= 0 || image.height <= 0) return QX_ERROR_BAD_RECORD;
  if (image.width > VECTOR_IMAGE_MAX_SIDE || image.height > VECTOR_IMAGE_MAX_SIDE) return QX_ERROR_TOO_LARGE;
  if (image.bitsPerPixel != 1 && image.bitsPerPixel != 8 && image.bitsPerPixel != 32) return QX_ERROR_BAD_RECORD;
  if (int64_t{image.rowBytes} * 8 < int64_t{image.width} * image.bitsPerPixel) return QX_ERROR_BAD_RECORD;
  if (PixelBytes(image) > VECTOR_IMAGE_MAX_BYTES) return QX_ERROR_TOO_LARGE;
  if (image.pixels == nullptr) return QX_ERROR_BAD_RECORD;
  if (image.paletteCount < 0 || image.paletteCount > 256) return QX_ERROR_BAD_RECORD;
  if (image.paletteCount > 0 && image.palette == nullptr) return QX_ERROR_BAD_RECORD;
  if (!(image.mode >= VECTOR_MODE_COPY && image.mode <= VECTOR_MODE_NOT_BIC) &&
      !(image.mode >= VECTOR_MODE_BLEND && image.mode <= VECTOR_MODE_AD_MIN))
    return QX_ERROR_BAD_RECORD;
  if (image.clipCount < 0) return QX_ERROR_BAD_RECORD;
  if (image.clipCount > VECTOR_IMAGE_MAX_CLIP_RECTS) return QX_ERROR_TOO_LARGE;
  if (image.clipCount > 0 && (image.clip == nullptr || !ClipIsFinite(image))) return QX_ERROR_BAD_RECORD;
  return QX_SUCCESS;
}

int32_t CopyImageArrays(const void* source, void* destination) {
  const VectorImageObject& from = AsImage(source);
  VectorImageObject& to = AsImage(destination);
  to.pixels = nullptr;
  to.palette = nullptr;
  to.clip = nullptr;
  if (from.pixels == nullptr) {  // a record that was never valid has nothing to copy
    to.clipCount = 0;
    return QX_SUCCESS;
  }
  to.pixels = CopyItems(from.pixels, PixelBytes(from));
  if (from.paletteCount > 0) to.palette = CopyItems(from.palette, from.paletteCount);
  if (from.clipCount > 0) to.clip = CopyItems(from.clip, from.clipCount);
  if (to.pixels == nullptr || (from.paletteCount > 0 && from.palette != nullptr && to.palette == nullptr) ||
      (from.clipCount > 0 && from.clip != nullptr && to.clip == nullptr)) {
    ReleaseImageArrays(destination);
    return QX_ERROR_NO_MEMORY;
  }
  return QX_SUCCESS;
}

void ReleaseImageArrays(void* record) {
  VectorImageObject& image = AsImage(record);
  ReleaseBlock(image.pixels);
  ReleaseBlock(image.palette);
  ReleaseBlock(image.clip);
  image.pixels = nullptr;
  image.palette = nullptr;
  image.clip = nullptr;
}

namespace {

bool ArithmeticMode(int32_t mode) { return mode >= VECTOR_MODE_BLEND && mode <= VECTOR_MODE_AD_MIN; }

// The image drawn onto the context: in its mode through cairo's operators,
// or, with `plain`, simply over what is there (for the exact compositing).
void DrawImageOnto(cairo_t* cr, const VectorImageObject& image, const ViewMapping& view, bool plain);

}  // namespace

void DrawImage(void* cairoContext, const void* record, const ViewMapping& view, const void* clipRecord) {
  auto* cr = static_cast<cairo_t*>(cairoContext);
  const VectorImageObject& image = AsImage(record);
  cairo_surface_t* target = cairo_get_target(cr);
  cairo_matrix_t ctm;
  cairo_get_matrix(cr, &ctm);
  const bool exact = ArithmeticMode(image.mode) && cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE &&
                     (cairo_image_surface_get_format(target) == CAIRO_FORMAT_RGB24 ||
                      cairo_image_surface_get_format(target) == CAIRO_FORMAT_ARGB32) &&
                     ctm.xx == 1 && ctm.yy == 1 && ctm.xy == 0 && ctm.yx == 0;
  if (!exact) {
    DrawImageOnto(cr, image, view, false);
    return;
  }
  // The arithmetic modes exactly: the image drawn plainly into a surface of
  // the pixels it covers (within the clips), then each of them composited
  // in the mode with the pixel below.
  const double x1 = view.X(image.corner1.x), x2 = view.X(image.corner2.x);
  const double y1 = view.Y(image.corner1.y), y2 = view.Y(image.corner2.y);
  double cx1 = 0, cy1 = 0, cx2 = 0, cy2 = 0;
  cairo_clip_extents(cr, &cx1, &cy1, &cx2, &cy2);
  const int width = cairo_image_surface_get_width(target), height = cairo_image_surface_get_height(target);
  auto clampTo = [](double v, int high) { return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(high))); };
  const int left = clampTo(std::floor(std::max(std::min(x1, x2), cx1) + ctm.x0), width);
  const int top = clampTo(std::floor(std::max(std::min(y1, y2), cy1) + ctm.y0), height);
  const int right = clampTo(std::ceil(std::min(std::max(x1, x2), cx2) + ctm.x0), width);
  const int bottom = clampTo(std::ceil(std::min(std::max(y1, y2), cy2) + ctm.y0), height);
  if (right <= left || bottom <= top) return;
  cairo_surface_t* drawn = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, right - left, bottom - top);
  if (cairo_surface_status(drawn) == CAIRO_STATUS_SUCCESS) {
    cairo_t* tc = cairo_create(drawn);
    cairo_translate(tc, ctm.x0 - left, ctm.y0 - top);
    cairo_rectangle(tc, cx1, cy1, cx2 - cx1, cy2 - cy1);
    cairo_clip(tc);
    if (clipRecord != nullptr) {
      cairo_set_antialias(tc, CAIRO_ANTIALIAS_NONE);
      ApplyClip(tc, clipRecord, view);
    }
    DrawImageOnto(tc, image, view, true);
    cairo_destroy(tc);
    Paint paint;
    paint.mode = image.mode;
    paint.opColour = image.pen.colour;
    paint.back = image.background;
    CompositeSurfaceWithMode(cr, drawn, left, top, paint);
  }
  cairo_surface_destroy(drawn);
}

namespace {

void DrawImageOnto(cairo_t* cr, const VectorImageObject& image, const ViewMapping& view, bool plain) {
  const double x1 = view.X(image.corner1.x), x2 = view.X(image.corner2.x);
  const double y1 = view.Y(image.corner1.y), y2 = view.Y(image.corner2.y);
  const double left = std::min(x1, x2), top = std::min(y1, y2), right = std::max(x1, x2), bottom = std::max(y1, y2);
  if (image.pixels == nullptr || right <= left || bottom <= top) return;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return;
  }
  cairo_surface_flush(surface);
  uint8_t* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int32_t y = 0; y < image.height; ++y) {
    const uint8_t* row = image.pixels + static_cast<size_t>(y) * image.rowBytes;
    auto* out = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int32_t x = 0; x < image.width; ++x) {
      bool shown = true;
      const uint32_t colour = PixelAt(image, row, x, &shown);
      out[x] = shown ? 0xFF000000u | colour : 0;  // premultiplied: a hidden pixel is all 0
    }
  }
  cairo_surface_mark_dirty(surface);

  cairo_save(cr);
  if (image.clipCount > 0) {
    // The union of the rectangles: each is traced the same way round, so
    // that overlapping ones still cover their common part.
    cairo_new_path(cr);
    for (int32_t i = 0; i < image.clipCount; ++i) {
      const VectorClipRect& r = image.clip[i];
      const double cx1 = view.X(r.x1), cx2 = view.X(r.x2), cy1 = view.Y(r.y1), cy2 = view.Y(r.y2);
      cairo_rectangle(cr, std::min(cx1, cx2), std::min(cy1, cy2), std::fabs(cx2 - cx1), std::fabs(cy2 - cy1));
    }
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_clip(cr);
  }
  cairo_rectangle(cr, left, top, right - left, bottom - top);
  cairo_clip(cr);
  cairo_translate(cr, left, top);
  cairo_scale(cr, (right - left) / image.width, (bottom - top) / image.height);
  cairo_set_source_surface(cr, surface, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  // The arithmetic modes by cairo's operators: addMax and adMin exactly
  // (lighten, darken), addPin and addOver as a sum pinned at white, subPin
  // and subOver as a difference, blend at the mean share of its colour.
  const int32_t mode = plain ? VECTOR_MODE_COPY : image.mode;
  const bool xorMode = image.bitsPerPixel == 1 && (mode & 3) == VECTOR_MODE_XOR && mode <= VECTOR_MODE_NOT_BIC;
  if (xorMode || mode == VECTOR_MODE_SUB_PIN || mode == VECTOR_MODE_SUB_OVER)
    cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
  if (mode == VECTOR_MODE_ADD_MAX) cairo_set_operator(cr, CAIRO_OPERATOR_LIGHTEN);
  if (mode == VECTOR_MODE_AD_MIN) cairo_set_operator(cr, CAIRO_OPERATOR_DARKEN);
  if (mode == VECTOR_MODE_ADD_PIN || mode == VECTOR_MODE_ADD_OVER) cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
  if (mode == VECTOR_MODE_BLEND) {
    const COLORREF o = image.pen.colour;  // the blend weight (OpColor) rides on the pen
    cairo_paint_with_alpha(cr, (GetRValue(o) + GetGValue(o) + GetBValue(o)) / (3 * 255.0));
  } else {
    cairo_paint(cr);
  }
  cairo_restore(cr);
  cairo_surface_destroy(surface);
}

}  // namespace

}  // namespace qxvec
