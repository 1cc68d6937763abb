// Rendering with cairo: into a drawing context's surface (Qx_VecRenderDC) or
// into an SVG, PDF or PNG file (Qx_VecExportFile). The view (the camera, or
// the drawing's extent) is fitted into the viewport with its aspect ratio
// kept and centred; y grows upward in the drawing and downward on the surface.
#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/vector/vector_internal.h"

namespace qxvec {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Restores the context's state on every exit, exceptions included.
struct SavedState {
  cairo_t* cr;
  explicit SavedState(cairo_t* context) : cr(context) { cairo_save(cr); }
  SavedState(const SavedState&) = delete;
  ~SavedState() { cairo_restore(cr); }
};

void SetColour(cairo_t* cr, COLORREF colour) {
  cairo_set_source_rgb(cr, GetRValue(colour) / 255.0, GetGValue(colour) / 255.0, GetBValue(colour) / 255.0);
}

// Outlines of more points than this are drawn with cairo's fast
// antialiasing, and stroked (with a solid pen) in pieces of
// kStrokePieceSegments segments: cairo's scan converter works per crossing
// of the edges that one path holds, and a long zig-zag crosses itself at
// nearly every pair of its edges (a polygon of 16381 points took seconds).
constexpr size_t kLongOutlinePoints = 4096;
constexpr size_t kStrokePieceSegments = 256;

// Traces the outline into the path. With `strokeEvery`, the path is stroked
// (with the pen already set) and started again at its current point after
// that many segments; a figure broken so is closed by a line to its start.
void TraceOutline(cairo_t* cr, const Outline& outline, const ViewMapping& view, size_t strokeEvery = 0) {
  const size_t n = outline.points.size();
  size_t segments = 0;
  bool figureBroken = false;
  double startX = 0, startY = 0;
  auto closeFigure = [&] {
    if (figureBroken) {
      cairo_line_to(cr, startX, startY);
    } else {
      cairo_close_path(cr);
    }
  };
  auto maybeBreak = [&] {
    if (strokeEvery == 0 || ++segments < strokeEvery) return;
    double x = 0, y = 0;
    cairo_get_current_point(cr, &x, &y);
    cairo_stroke(cr);
    cairo_move_to(cr, x, y);
    segments = 0;
    figureBroken = true;
  };
  for (size_t i = 0; i < n;) {
    const VectorPoint& p = outline.points[i];
    const uint8_t type = outline.types[i];
    if (type == VECTOR_SEGMENT_MOVE || type == VECTOR_SEGMENT_MOVE_CLOSE || !cairo_has_current_point(cr)) {
      startX = view.X(p.x);
      startY = view.Y(p.y);
      cairo_move_to(cr, startX, startY);
      figureBroken = false;
      ++i;
    } else if ((type == VECTOR_SEGMENT_BEZIER || type == VECTOR_SEGMENT_BEZIER_CLOSE) && i + 2 < n) {
      const VectorPoint& c2 = outline.points[i + 1];
      const VectorPoint& end = outline.points[i + 2];
      cairo_curve_to(cr, view.X(p.x), view.Y(p.y), view.X(c2.x), view.Y(c2.y), view.X(end.x), view.Y(end.y));
      if (outline.types[i + 2] == VECTOR_SEGMENT_BEZIER_CLOSE) closeFigure();
      maybeBreak();
      i += 3;
    } else {
      cairo_line_to(cr, view.X(p.x), view.Y(p.y));
      if (type == VECTOR_SEGMENT_LINE_CLOSE) closeFigure();
      maybeBreak();
      ++i;
    }
  }
}

// Pens wider than nothing keep at least one pixel, so that hairlines and
// strongly reduced drawings stay visible. Styles 1 to 4 are dashed.
bool ApplyPen(cairo_t* cr, const VectorPen& pen, double scale) {
  const int32_t style = pen.style & VECTOR_PEN_STYLE_MASK;
  if (style == VECTOR_PEN_NULL) return false;
  const double width = std::max(1.0, std::max(pen.width, 0) * scale);
  cairo_set_line_width(cr, width);
  SetColour(cr, pen.colour);
  static const double kDash[] = {3, 1}, kDot[] = {1, 1}, kDashDot[] = {3, 1, 1, 1}, kDashDotDot[] = {3, 1, 1, 1, 1, 1};
  struct Pattern {
    const double* steps;
    int count;
  };
  const Pattern patterns[] = {{nullptr, 0}, {kDash, 2}, {kDot, 2}, {kDashDot, 4}, {kDashDotDot, 6}};
  if (style > 0 && style < 5) {
    double scaled[6];
    const Pattern& pattern = patterns[style];
    for (int i = 0; i < pattern.count; ++i) scaled[i] = pattern.steps[i] * width;
    cairo_set_dash(cr, scaled, pattern.count, 0);
  } else {
    cairo_set_dash(cr, nullptr, 0, 0);
  }
  return true;
}

void DrawText(cairo_t* cr, Store* store, const VectorTextObject& text, const ViewMapping& view, bool crisp) {
  const bool brushColour = (text.flags & 0x20) != 0;
  if (!brushColour && text.pen.style == VECTOR_PEN_NULL) return;
  const double size = TextHeightOf(text) * view.scale;
  if (size < 0.5) return;
  auto* face = static_cast<cairo_font_face_t*>(FontFaceFor(&store->fonts, text.font));
  if (face == nullptr) return;
  SavedState saved(cr);
  cairo_set_font_face(cr, face);
  cairo_set_font_size(cr, size);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, crisp ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_GRAY);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
  SetColour(cr, brushColour ? text.brush.colour : text.pen.colour);
  cairo_move_to(cr, view.X(text.position.x), view.Y(text.position.y));
  if (text.font.size != 0 && text.font.font.lfEscapement != 0) {
    cairo_rotate(cr, -text.font.font.lfEscapement / 10.0 * kPi / 180.0);
  }
  const std::string utf8 = TextAsUtf8(text);
  if (ExportsTextAsSvg(cr)) return WriteSvgText(cr, text, size, utf8);  // searchable <text>, not glyphs
  double startX = 0, startY = 0, endX = 0, endY = 0;
  cairo_get_current_point(cr, &startX, &startY);
  cairo_show_text(cr, utf8.c_str());
  if (text.font.size != 0 && text.font.font.lfUnderline != 0) {
    // Along the baseline from its start to where the text ended, a little below it.
    cairo_get_current_point(cr, &endX, &endY);
    const double below = std::max(1.0, size / 12);
    cairo_move_to(cr, startX, startY + below);
    cairo_line_to(cr, endX, endY + below);
    cairo_set_line_width(cr, std::max(1.0, size / 16));
    cairo_stroke(cr);
  }
}

void DrawObject(cairo_t* cr, Store* store, const StoredObject& object, const ViewMapping& view, bool crisp) {
  const ObjectLayout& layout = *object.layout;
  if (layout.type == VECTOR_TEXT) {
    DrawText(cr, store, *reinterpret_cast<const VectorTextObject*>(object.record), view, crisp);
    return;
  }
  if (layout.image) {
    DrawImage(cr, object.record, view);
    return;
  }
  Outline outline;
  if (!BuildOutline(layout, object.record, &outline) || outline.points.empty()) return;
  const bool longOutline = outline.points.size() > kLongOutlinePoints;
  if (longOutline && !crisp) cairo_set_antialias(cr, CAIRO_ANTIALIAS_FAST);
  cairo_new_path(cr);
  TraceOutline(cr, outline, view);
  const VectorBrush* brush = BrushOf(object.record, layout);
  if (brush != nullptr && layout.filled && brush->style == VECTOR_BRUSH_INVERT) {
    // White differenced with what lies below is its complement.
    SavedState inverting(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill_preserve(cr);
  } else if (brush != nullptr && layout.filled && brush->style != VECTOR_BRUSH_HOLLOW) {
    SetColour(cr, brush->colour);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill_preserve(cr);
  }
  const VectorPen& pen = *PenOf(object.record, layout);
  if (ApplyPen(cr, pen, view.scale)) {
    const bool square = layout.type == VECTOR_POINT || (pen.style & VECTOR_PEN_ENDCAP_SQUARE);
    cairo_set_line_cap(cr, square ? CAIRO_LINE_CAP_SQUARE : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    const int32_t style = pen.style & VECTOR_PEN_STYLE_MASK;
    const bool dashed = style > 0 && style < 5;  // pieces would start the dashes again
    if (longOutline && !dashed) {
      cairo_new_path(cr);
      TraceOutline(cr, outline, view, kStrokePieceSegments);
    }
    cairo_stroke(cr);
  }
  cairo_new_path(cr);
  if (longOutline) cairo_set_antialias(cr, crisp ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_DEFAULT);
}

// The view in drawing units: the camera, or the drawing's extent.
Box ViewBox(Store* store) {
  if (store->hasCamera) {
    Box box;
    box.Add(store->camera.low.x, store->camera.low.y);
    box.Add(store->camera.high.x, store->camera.high.y);
    return box;
  }
  Box box = ViewExtent(store);
  if (box.empty) return box;
  // Without a camera the whole drawing is shown wherever origin and translation put it.
  const double dx = store->translation.x - store->origin.x, dy = store->translation.y - store->origin.y;
  box.lowX += dx;
  box.highX += dx;
  box.lowY += dy;
  box.highY += dy;
  return box;
}

// Paper and objects within the viewport, the context's state restored after.
int32_t DrawView(cairo_t* cr, Store* store, bool crisp, const RECT& viewport, double width, double height,
                 int32_t flags) {
  SavedState saved(cr);
  cairo_rectangle(cr, viewport.left, viewport.top, width, height);
  cairo_clip(cr);
  cairo_set_antialias(cr, crisp ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_DEFAULT);
  if ((flags & QX_RENDER_PAPER) != 0) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
  }

  int32_t result = QX_SUCCESS;
  const Box view = ViewBox(store);
  const double viewWidth = view.highX - view.lowX, viewHeight = view.highY - view.lowY;
  if (!view.empty && std::isfinite(viewWidth) && std::isfinite(viewHeight)) {
    ViewMapping mapping;
    // A view without width or height (a point, a straight line) keeps the
    // other side's scale; a single point is drawn at one unit a pixel.
    const double scaleX = viewWidth > 0 ? width / viewWidth : HUGE_VAL;
    const double scaleY = viewHeight > 0 ? height / viewHeight : HUGE_VAL;
    mapping.scale = std::min(scaleX, scaleY);
    if (!std::isfinite(mapping.scale)) mapping.scale = 1;
    mapping.viewLowX = view.lowX;
    mapping.viewHighY = view.highY;
    mapping.offsetX = viewport.left + (width - mapping.scale * viewWidth) / 2 + store->pan.x;
    mapping.offsetY = viewport.top + (height - mapping.scale * viewHeight) / 2 + store->pan.y;
    mapping.shiftX = store->translation.x - store->origin.x;
    mapping.shiftY = store->translation.y - store->origin.y;
    for (const auto& layer : store->layers) {
      if (layer->description.visible == 0) continue;
      for (const auto& object : layer->objects) DrawObject(cr, store, *object, mapping, crisp);
    }
  } else if (!view.empty) {
    result = QX_ERROR_EMPTY_EXTENT;
  }
  return result;
}

}  // namespace

int32_t RenderToCairo(void* cairoContext, VectorHandle* drawing, const RECT& viewport, int32_t flags) {
  Store* store = StoreOf(drawing);
  if (store == nullptr) return QX_ERROR_NO_DRAWING;
  auto* cr = static_cast<cairo_t*>(cairoContext);
  if (cr == nullptr || cairo_status(cr) != CAIRO_STATUS_SUCCESS) return QX_ERROR_RENDER;
  const double width = static_cast<double>(viewport.right) - viewport.left;
  const double height = static_cast<double>(viewport.bottom) - viewport.top;
  if (width <= 0 || height <= 0) return QX_ERROR_INVALID_ARGUMENT;
  if (const int32_t work = CheckRenderWork(store); work != QX_SUCCESS) return work;

  int32_t result = DrawView(cr, store, drawing->renderOption == QX_RENDER_CRISP, viewport, width, height, flags);
  if (result == QX_SUCCESS && cairo_status(cr) != CAIRO_STATUS_SUCCESS) result = QX_ERROR_RENDER;
  return result;
}

}  // namespace qxvec

using namespace qxvec;

extern "C" {

QXVEC_API int32_t Qx_VecRenderDC(HDC context, VectorHandle* drawing, int32_t flags) {
  if (StoreOf(drawing) == nullptr) return QX_ERROR_NO_DRAWING;
  if (context == nullptr || context->magic != DRAWING_CONTEXT_MAGIC || context->cairoContext == nullptr)
    return QX_ERROR_INVALID_ARGUMENT;
  RECT viewport = drawing->viewport;
  // An unset viewport means the whole context.
  if (viewport.left == 0 && viewport.top == 0 && viewport.right == 0 && viewport.bottom == 0) {
    viewport.right = context->width;
    viewport.bottom = context->height;
  }
  try {
    return RenderToCairo(context->cairoContext, drawing, viewport, flags);
  } catch (...) {
    return QX_ERROR_NO_MEMORY;
  }
}

QXVEC_API int32_t Qx_VecExportFile(VectorHandle* drawing, const char* path, int32_t format, int32_t width,
                                   int32_t height) {
  if (StoreOf(drawing) == nullptr) return QX_ERROR_NO_DRAWING;
  if (path == nullptr) return QX_ERROR_INVALID_ARGUMENT;
  if (width <= 0 || height <= 0) {
    width = 0;
    height = 0;
    const int32_t sized = Qx_VecGetSize(drawing, QX_SIZE_NATURAL, &width, &height);
    if (sized != QX_SUCCESS) return sized;
  }
  constexpr int32_t kLargestSide = 32768;
  if (width > kLargestSide || height > kLargestSide) return QX_ERROR_TOO_LARGE;
  // Refused before the file is created.
  if (const int32_t work = CheckRenderWork(StoreOf(drawing)); work != QX_SUCCESS) return work;

  if (format != QX_EXPORT_SVG && format != QX_EXPORT_PDF && format != QX_EXPORT_PNG) return QX_ERROR_INVALID_ARGUMENT;
  ExportSink sink;
  sink.holdDocument = format == QX_EXPORT_SVG;
  sink.file = std::fopen(path, "wb");
  if (sink.file == nullptr) return QX_ERROR_WRITE;
  struct SinkGuard {
    ExportSink* sink;
    ~SinkGuard() {
      if (sink->file) std::fclose(sink->file);
    }
  } sinkGuard{&sink};

  cairo_surface_t* surface = CreateExportSurface(format, &sink, width, height);
  struct SurfaceGuard {
    cairo_surface_t* surface;
    ~SurfaceGuard() { cairo_surface_destroy(surface); }
  } surfaceGuard{surface};
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return QX_ERROR_RENDER;

  int32_t result = QX_SUCCESS;
  {
    cairo_t* cr = cairo_create(surface);
    struct ContextGuard {
      cairo_t* cr;
      ~ContextGuard() { cairo_destroy(cr); }
    } contextGuard{cr};
    RECT viewport{0, 0, width, height};
    try {
      result = RenderToCairo(cr, drawing, viewport, QX_RENDER_PAPER);
    } catch (...) {
      result = QX_ERROR_NO_MEMORY;
    }
  }
  if (result != QX_SUCCESS) return result;
  if (format == QX_EXPORT_PNG) {
    if (cairo_surface_write_to_png_stream(surface, WriteToExportSink, &sink) != CAIRO_STATUS_SUCCESS && !sink.failed)
      return QX_ERROR_RENDER;
  } else {
    cairo_surface_finish(surface);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS && !sink.failed) return QX_ERROR_RENDER;
  }
  return FinishExportSink(&sink);
}

}  // extern "C"
