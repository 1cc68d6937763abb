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

#include "platform/vector/long_outline.h"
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

// A pen's width on the surface: its fine width when it has one.
double StrokeWidth(const VectorPen& pen, const ViewMapping& view) {
  const double units = pen.fineWidth > 0 && std::isfinite(pen.fineWidth) ? pen.fineWidth : std::max(pen.width, 0);
  return std::max(1.0, units * view.scale);
}

// Pens wider than nothing keep at least one pixel, so that hairlines and
// strongly reduced drawings stay visible. Styles 1 to 4 are dashed.
bool ApplyPen(cairo_t* cr, const VectorPen& pen, const ViewMapping& view) {
  const int32_t style = pen.style & VECTOR_PEN_STYLE_MASK;
  if (style == VECTOR_PEN_NULL) return false;
  const double width = StrokeWidth(pen, view);
  cairo_set_line_width(cr, width);
  const Paint paint = PaintOfPen(pen);
  if (PaintIsCopy(paint)) {
    SetPaintSource(cr, paint, view);
  } else {
    ApproximateMode(cr, paint, view);
  }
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

// What is drawn under a clip object, and the clip object itself (null when
// none holds).
struct DrawState {
  const void* clip = nullptr;
};

// The paint in its mode: exact on an image surface, else cairo's nearest
// operator. `trace` sets the shape's path on a context for a view, `cover`
// fills or strokes it; `extents` gives its device box from the path on `cr`.
template <typename Trace, typename Cover, typename Extents>
void DrawInMode(cairo_t* cr, const Paint& paint, const ViewMapping& view, const DrawState& state, Trace&& trace,
                Cover&& cover, Extents&& extents) {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  extents(&x1, &y1, &x2, &y2);
  const bool done =
      CompositeWithMode(cr, paint, view, state.clip, x1, y1, x2, y2, [&](cairo_t* mask, const ViewMapping& shifted) {
        trace(mask, shifted);
        cover(mask);
      });
  if (done) return;
  SavedState saved(cr);
  ApproximateMode(cr, paint, view);
  trace(cr, view);
  cover(cr);
}

void DrawText(cairo_t* cr, Store* store, const VectorTextObject& text, const ViewMapping& view, bool crisp,
              const DrawState& state) {
  const bool brushColour = (text.flags & 0x20) != 0;
  if (!brushColour && text.pen.style == VECTOR_PEN_NULL) return;
  const double size = TextHeightOf(text) * view.scale;
  if (size < 0.5) return;
  auto* face = static_cast<cairo_font_face_t*>(FontFaceFor(&store->fonts, text.font));
  if (face == nullptr) return;
  Paint paint = PaintOfPen(text.pen);
  if (brushColour) paint.fore = text.brush.colour;
  paint.patterned = false;
  // Text is its glyphs' shapes: a pattern mode is its source mode, and
  // srcOr and srcCopy draw them in the colour.
  if (paint.mode >= VECTOR_MODE_PATTERN && paint.mode < 16) paint.mode -= VECTOR_MODE_PATTERN;
  if (paint.mode == VECTOR_MODE_COPY || paint.mode == VECTOR_MODE_OR) paint.mode = VECTOR_MODE_COPY;
  if (paint.mode != VECTOR_MODE_COPY) {
    const std::string utf8 = TextAsUtf8(text);
    const auto trace = [&](cairo_t* c, const ViewMapping& v) {
      cairo_set_font_face(c, face);
      cairo_set_font_size(c, size);
      cairo_font_options_t* options = cairo_font_options_create();
      cairo_font_options_set_antialias(options, crisp ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_GRAY);
      cairo_set_font_options(c, options);
      cairo_font_options_destroy(options);
      cairo_new_path(c);
      cairo_move_to(c, v.X(text.position.x), v.Y(text.position.y));
      if (text.font.size != 0 && text.font.font.lfEscapement != 0) {
        cairo_rotate(c, -text.font.font.lfEscapement / 10.0 * kPi / 180.0);
      }
      cairo_text_path(c, utf8.c_str());
      cairo_identity_matrix(c);
    };
    const auto cover = [](cairo_t* c) { cairo_fill(c); };
    const auto extents = [&](double* x1, double* y1, double* x2, double* y2) {
      SavedState measuring(cr);
      trace(cr, view);
      cairo_fill_extents(cr, x1, y1, x2, y2);
      cairo_new_path(cr);
    };
    DrawInMode(cr, paint, view, state, trace, cover, extents);
    return;
  }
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
  if (text.flags & (VECTOR_TEXT_OUTLINE | VECTOR_TEXT_SHADOW)) {
    // The glyphs' outlines a pixel wide; the shadow the same outline again,
    // thicker, a pixel and a half below and to the right.
    double px = 1, py = 0;
    cairo_device_to_user_distance(cr, &px, &py);
    const double pixel = std::hypot(px, py);
    if (text.flags & VECTOR_TEXT_SHADOW) {
      cairo_save(cr);
      cairo_move_to(cr, startX + 1.5 * pixel, startY + 1.5 * pixel);
      cairo_text_path(cr, utf8.c_str());
      cairo_set_line_width(cr, 2 * pixel);
      cairo_stroke(cr);
      cairo_restore(cr);
    }
    cairo_move_to(cr, startX, startY);
    cairo_text_path(cr, utf8.c_str());
    cairo_get_current_point(cr, &endX, &endY);
    cairo_set_line_width(cr, pixel);
    cairo_stroke(cr);
    cairo_move_to(cr, endX, endY);
  } else {
    cairo_show_text(cr, utf8.c_str());
  }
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

// A region's bands as rectangles, covered by its brush in whole pixels.
void DrawRegion(cairo_t* cr, const void* record, const ViewMapping& view, const DrawState& state) {
  const auto& region = *static_cast<const VectorRegionObject*>(record);
  if (region.brush.style == VECTOR_BRUSH_HOLLOW) return;
  const Paint fill = PaintOfBrush(region.brush);
  const auto trace = [&](cairo_t* c, const ViewMapping& v) {
    cairo_new_path(c);
    TraceRegion(c, record, v);
  };
  const auto cover = [](cairo_t* c) {
    cairo_set_antialias(c, CAIRO_ANTIALIAS_NONE);
    cairo_set_fill_rule(c, CAIRO_FILL_RULE_WINDING);
    cairo_fill(c);
  };
  if (PaintIsCopy(fill)) {
    SavedState filling(cr);
    SetPaintSource(cr, fill, view);
    trace(cr, view);
    cover(cr);
    return;
  }
  const Box box = RegionBounds(record);
  if (box.empty) return;
  DrawInMode(cr, fill, view, state, trace, cover, [&](double* x1, double* y1, double* x2, double* y2) {
    *x1 = std::min(view.X(box.lowX), view.X(box.highX));
    *x2 = std::max(view.X(box.lowX), view.X(box.highX));
    *y1 = std::min(view.Y(box.lowY), view.Y(box.highY));
    *y2 = std::max(view.Y(box.lowY), view.Y(box.highY));
  });
}

void DrawObject(cairo_t* cr, Store* store, const StoredObject& object, const ViewMapping& view, bool crisp,
                const DrawState& state) {
  const ObjectLayout& layout = *object.layout;
  if (layout.type == VECTOR_TEXT) {
    DrawText(cr, store, *reinterpret_cast<const VectorTextObject*>(object.record), view, crisp, state);
    return;
  }
  if (layout.image) {
    DrawImage(cr, object.record, view, state.clip);
    return;
  }
  if (layout.region) {
    DrawRegion(cr, object.record, view, state);
    return;
  }
  Outline outline;
  if (!BuildOutline(layout, object.record, &outline) || outline.points.empty()) return;
  const bool longOutline = outline.points.size() > kLongOutlinePoints;
  const bool rasterized = longOutline && CanRasterizeLongOutline(cr, outline);
  if (longOutline && !crisp) cairo_set_antialias(cr, CAIRO_ANTIALIAS_FAST);
  cairo_new_path(cr);
  TraceOutline(cr, outline, view);
  const VectorBrush* brush = BrushOf(object.record, layout);
  const auto traceOutline = [&](cairo_t* c, const ViewMapping& v) {
    cairo_new_path(c);
    TraceOutline(c, outline, v);
  };
  const Paint fill = brush != nullptr ? PaintOfBrush(*brush) : Paint{};
  // Fills cover whole pixels, as QuickDraw's do: a pixel whose centre lies
  // in the shape is the shape's, so that shapes that share an edge leave no
  // seam between them at any scale. Strokes and text stay smooth.
  if (brush != nullptr && layout.filled && brush->style == VECTOR_BRUSH_INVERT && fill.mode != VECTOR_MODE_HILITE) {
    // White differenced with what lies below is its complement.
    SavedState inverting(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    rasterized ? FillLongOutline(cr, outline, view, true) : cairo_fill_preserve(cr);
  } else if (brush != nullptr && layout.filled && brush->style != VECTOR_BRUSH_HOLLOW) {
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    if (PaintIsCopy(fill)) {
      SavedState filling(cr);
      cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
      SetPaintSource(cr, fill, view);
      // Whole pixels, as every fill: one sample at each pixel's centre.
      rasterized ? FillLongOutline(cr, outline, view, true) : cairo_fill_preserve(cr);
    } else {
      DrawInMode(
          cr, fill, view, state, traceOutline,
          [](cairo_t* c) {
            cairo_set_antialias(c, CAIRO_ANTIALIAS_NONE);
            cairo_set_fill_rule(c, CAIRO_FILL_RULE_EVEN_ODD);
            cairo_fill(c);
          },
          [&](double* x1, double* y1, double* x2, double* y2) { cairo_fill_extents(cr, x1, y1, x2, y2); });
      cairo_new_path(cr);
      TraceOutline(cr, outline, view);
    }
  }
  const VectorPen& pen = *PenOf(object.record, layout);
  const Paint stroke = PaintOfPen(pen);
  if (!PaintIsCopy(stroke) && (pen.style & VECTOR_PEN_STYLE_MASK) != VECTOR_PEN_NULL) {
    // The stroke's coverage in the pen's mode: the pen's width, ends and
    // joins as below, then the mode applied once over the whole stroke.
    const double width = StrokeWidth(pen, view);
    const bool square = layout.type == VECTOR_POINT || (pen.style & VECTOR_PEN_ENDCAP_SQUARE);
    const auto setStroke = [&](cairo_t* c) {
      cairo_set_line_width(c, width);
      cairo_set_line_cap(c, square ? CAIRO_LINE_CAP_SQUARE : CAIRO_LINE_CAP_BUTT);
      cairo_set_line_join(c, CAIRO_LINE_JOIN_MITER);
    };
    DrawInMode(
        cr, stroke, view, state, traceOutline,
        [&](cairo_t* c) {
          setStroke(c);
          cairo_stroke(c);
        },
        [&](double* x1, double* y1, double* x2, double* y2) {
          SavedState measuring(cr);
          setStroke(cr);
          cairo_stroke_extents(cr, x1, y1, x2, y2);
        });
  } else if (ApplyPen(cr, pen, view)) {
    const bool square = layout.type == VECTOR_POINT || (pen.style & VECTOR_PEN_ENDCAP_SQUARE);
    cairo_set_line_cap(cr, square ? CAIRO_LINE_CAP_SQUARE : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    const int32_t style = pen.style & VECTOR_PEN_STYLE_MASK;
    const bool dashed = style > 0 && style < 5;  // pieces would start the dashes again
    if (rasterized && !dashed) {
      StrokeLongOutline(cr, outline, view, square, crisp);
    } else {
      if (longOutline && !dashed) {
        cairo_new_path(cr);
        TraceOutline(cr, outline, view, kStrokePieceSegments);
      }
      cairo_stroke(cr);
    }
  }
  cairo_new_path(cr);
  if (longOutline) cairo_set_antialias(cr, crisp ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_DEFAULT);
}

// A fill that inverts what lies below, without a stroke.
bool IsPlainInvert(const StoredObject& object) {
  const ObjectLayout& layout = *object.layout;
  if (!layout.filled || layout.image || layout.clip) return false;
  const VectorBrush* brush = BrushOf(object.record, layout);
  if (brush == nullptr || brush->style != VECTOR_BRUSH_INVERT || brush->mode == VECTOR_MODE_HILITE) return false;
  return (PenOf(object.record, layout)->style & VECTOR_PEN_STYLE_MASK) == VECTOR_PEN_NULL;
}

// Over the white paper alone, inverting is painting black: SVG then needs
// no image of the page.
void DrawInverts(cairo_t* cr, const std::vector<std::unique_ptr<StoredObject>>& objects, size_t begin, size_t end,
                 const ViewMapping& view, bool overPaperAlone) {
  cairo_new_path(cr);
  Outline outline;
  for (size_t i = begin; i < end; ++i) {
    if (BuildOutline(*objects[i]->layout, objects[i]->record, &outline)) TraceOutline(cr, outline, view);
  }
  SavedState inverting(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  if (overPaperAlone) {
    cairo_set_source_rgb(cr, 0, 0, 0);
  } else {
    cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
    cairo_set_source_rgb(cr, 1, 1, 1);
  }
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_fill(cr);
}

// True when `next` covers every pixel that `object` draws with an opaque
// copy: the same closed outline, `object` without a stroke. Such an object
// is not drawn at all (a run of paintSameRect costs one fill).
bool HiddenByNext(const StoredObject& object, const StoredObject& next) {
  const ObjectLayout& layout = *object.layout;
  if (next.layout != object.layout || !layout.filled || layout.image || layout.clip) return false;
  if ((PenOf(object.record, layout)->style & VECTOR_PEN_STYLE_MASK) != VECTOR_PEN_NULL) return false;
  const VectorBrush* brush = BrushOf(next.record, layout);
  if (brush == nullptr || brush->style == VECTOR_BRUSH_HOLLOW || brush->style == VECTOR_BRUSH_INVERT) return false;
  const Paint paint = PaintOfBrush(*brush);
  if (!PaintIsCopy(paint) || (paint.patterned && paint.mode != VECTOR_MODE_COPY)) return false;
  Outline first, second;
  if (!BuildOutline(layout, object.record, &first) || !BuildOutline(layout, next.record, &second)) return false;
  if (first.types != second.types || first.points.size() != second.points.size()) return false;
  for (size_t i = 0; i < first.points.size(); ++i) {
    if (first.points[i].x != second.points[i].x || first.points[i].y != second.points[i].y) return false;
  }
  return true;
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
    // Nothing but the white paper drawn yet (a clip object draws nothing).
    bool paperAlone = (flags & QX_RENDER_PAPER) != 0;
    for (const auto& layer : store->layers) {
      if (layer->description.visible == 0) continue;
      // A clip object holds until the next one or the end of its layer.
      bool clipped = false;
      DrawState state;
      const auto& objects = layer->objects;
      for (size_t i = 0; i < objects.size(); ++i) {
        const auto& object = objects[i];
        if (IsPlainInvert(*object)) {
          // A run of inverting fills is one even-odd fill: a pixel inverted
          // an even number of times is as it was.
          size_t end = i;
          while (end < objects.size() && IsPlainInvert(*objects[end])) ++end;
          DrawInverts(cr, objects, i, end, mapping, paperAlone);
          paperAlone = false;
          i = end - 1;
          continue;
        }
        if (i + 1 < objects.size() && HiddenByNext(*object, *objects[i + 1])) continue;
        if (object->layout->clip) {
          if (clipped) cairo_restore(cr);
          cairo_save(cr);
          clipped = true;
          // Clips cover whole pixels too.
          cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
          ApplyClip(cr, object->record, mapping);
          cairo_set_antialias(cr, crisp ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_DEFAULT);
          const auto& clip = *reinterpret_cast<const VectorClipObject*>(object->record);
          state.clip = clip.count == VECTOR_CLIP_NONE ? nullptr : object->record;
          continue;
        }
        DrawObject(cr, store, *object, mapping, crisp, state);
        paperAlone = false;
      }
      if (clipped) cairo_restore(cr);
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

QXVEC_API int32_t Qx_VecCheckRenderWork(VectorHandle* drawing) {
  Store* store = StoreOf(drawing);
  if (store == nullptr) return QX_ERROR_NO_DRAWING;
  return CheckRenderWork(store);
}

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
  // What SVG and PDF cannot say (inverting, the pixel modes) falls back to
  // pixels: at cairo's 300 dpi for pages of up to 16 million pixels there,
  // at less for larger pages (a 4096-point page at one pixel a point), so
  // that a full-page invert stays an image of bounded size.
  if (format != QX_EXPORT_PNG) {
    constexpr double kFallbackPixels = 16.0 * 1024 * 1024;
    const double atFull = (300.0 / 72) * (300.0 / 72) * static_cast<double>(width) * height;
    const double dpi = atFull <= kFallbackPixels ? 300.0 : std::max(72.0, 300.0 * std::sqrt(kFallbackPixels / atFull));
    cairo_surface_set_fallback_resolution(surface, dpi, dpi);
  }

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
