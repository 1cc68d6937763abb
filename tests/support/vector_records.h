// Points, pens and brushes of the vector library, filled as the PICT reader
// fills them, for tests that build drawings or object records.
#ifndef PICT_TESTS_SUPPORT_VECTOR_RECORDS_H
#define PICT_TESTS_SUPPORT_VECTOR_RECORDS_H

#include <cstdint>

#include "platform/vector/qxveclib.h"

namespace vector_test {

inline VectorPoint Pt(double x, double y) {
  VectorPoint point{};
  point.x = x;
  point.y = y;
  return point;
}

inline VectorPen Pen(COLORREF colour, int32_t width = 1, int32_t style = VECTOR_PEN_SOLID) {
  VectorPen pen{};
  pen.size = sizeof pen;
  pen.style = style;
  pen.width = width;
  pen.colour = colour;
  return pen;
}

inline VectorBrush Brush(COLORREF colour, int32_t style = VECTOR_BRUSH_SOLID) {
  VectorBrush brush{};
  brush.size = sizeof brush;
  brush.style = style;
  brush.colour = colour;
  return brush;
}

}  // namespace vector_test

#endif
