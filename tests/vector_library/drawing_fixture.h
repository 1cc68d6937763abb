// Small builders for the vector library's tests: a drawing with one layer,
// object records filled the way the PICT reader fills them, and a pixel
// surface with a drawing context over it.
#ifndef PICT_TESTS_VECTOR_LIBRARY_DRAWING_FIXTURE_H
#define PICT_TESTS_VECTOR_LIBRARY_DRAWING_FIXTURE_H

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/vector/qxveclib.h"
#include "support/vector_records.h"

namespace qxtest {

using vector_test::Brush;
using vector_test::Pen;
using vector_test::Pt;

// A record of type T prepared as the reader prepares one: zeroed, Qx_VecInitObject, size and type.
template <typename T>
T Record(int32_t type) {
  T record;
  std::memset(&record, 0, sizeof record);
  EXPECT_EQ(Qx_VecInitObject(&record), QX_SUCCESS);
  record.header.size = sizeof record;
  record.header.type = type;
  return record;
}

inline VectorLineObject Line(VectorPoint a, VectorPoint b, VectorPen pen = Pen(0)) {
  auto r = Record<VectorLineObject>(VECTOR_LINE);
  r.start = a;
  r.end = b;
  r.pen = pen;
  return r;
}

inline VectorRectObject Rect(VectorPoint a, VectorPoint b, VectorPen pen, VectorBrush brush) {
  auto r = Record<VectorRectObject>(VECTOR_RECTANGLE);
  r.corner1 = a;
  r.corner2 = b;
  r.pen = pen;
  r.brush = brush;
  return r;
}

inline VectorEllipseObject Ellipse(VectorPoint centre, double rx, double ry, VectorPen pen, VectorBrush brush,
                                   int32_t type = VECTOR_ELLIPSE) {
  auto r = Record<VectorEllipseObject>(type);
  r.centre = centre;
  r.radiusX = rx;
  r.radiusY = ry;
  r.pen = pen;
  r.brush = brush;
  return r;
}

inline VectorArcObject Arc(VectorPoint centre, double radius, double start, double sweep, VectorPen pen = Pen(0)) {
  auto r = Record<VectorArcObject>(VECTOR_ARC);
  r.centre = centre;
  r.radius = radius;
  r.startAngle = start;
  r.sweep = sweep;
  r.pen = pen;
  return r;
}

// A drawing set up as the filter sets one up: zeroed storage, Qx_VecInit,
// one layer "0" made active. Freed on destruction.
struct Drawing {
  VectorHandle handle;
  VectorLayerRef layer = nullptr;

  Drawing() {
    layer = vector_test::SetUpDrawing(&handle);
    EXPECT_NE(layer, nullptr);
  }
  Drawing(const Drawing&) = delete;
  ~Drawing() { EXPECT_EQ(Qx_VecFree(&handle), QX_SUCCESS); }

  VectorHandle* get() { return &handle; }

  template <typename T>
  int32_t Add(const T& record) {
    return Qx_VecAddObject(&handle, nullptr, record.header.type, &record, 0);
  }

  // Object references of the active layer in enumeration order.
  std::vector<VectorObjectRef> Objects() {
    std::vector<VectorObjectRef> refs;
    EXPECT_EQ(Qx_VecEnumObjectsInLayer(
                  &handle, layer,
                  [](VectorHandle*, VectorObjectRef object, void* user) -> int32_t {
                    static_cast<std::vector<VectorObjectRef>*>(user)->push_back(object);
                    return QX_SUCCESS;
                  },
                  &refs, 0),
              QX_SUCCESS);
    return refs;
  }
};

// An RGB24 image surface with a drawing context over it; pixel (x, y) with
// row 0 the top line.
struct Canvas {
  cairo_surface_t* surface;
  cairo_t* cr;
  DrawingContext context{};

  Canvas(int width, int height) {
    surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0, 0, 0);  // the kernel's bitmap starts black
    cairo_paint(cr);
    context.magic = DRAWING_CONTEXT_MAGIC;
    context.cairoContext = cr;
    context.width = width;
    context.height = height;
  }
  Canvas(const Canvas&) = delete;
  ~Canvas() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }

  // 0x00RRGGBB as cairo stores it.
  uint32_t At(int x, int y) {
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    uint32_t pixel;
    std::memcpy(&pixel, data + y * stride + x * 4, 4);
    return pixel & 0x00FFFFFFu;
  }
};

inline constexpr uint32_t kWhite = 0xFFFFFF;

}  // namespace qxtest

#endif
