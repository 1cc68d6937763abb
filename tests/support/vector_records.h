// Points, pens and brushes of the vector library, filled as the PICT reader
// fills them, for tests that build drawings or object records.
#ifndef PICT_TESTS_SUPPORT_VECTOR_RECORDS_H
#define PICT_TESTS_SUPPORT_VECTOR_RECORDS_H

#include <cstdint>
#include <cstring>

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

// Zeroes and initialises a drawing and gives it an active layer "0", as the
// PICT reader does with its first object. The layer, or null on failure.
inline VectorLayerRef SetUpDrawing(VectorHandle* drawing) {
  std::memset(drawing, 0, sizeof *drawing);
  if (Qx_VecInit(drawing) != QX_SUCCESS) return nullptr;
  VectorLayerDesc description;
  std::memset(&description, 0, sizeof description);
  description.size = sizeof description;
  description.name[0] = '0';
  description.visible = 1;
  VectorLayerRef layer = nullptr;
  if (Qx_VecAddLayer(drawing, &description, &layer, 0) != QX_SUCCESS) return nullptr;
  if (Qx_VecSetActiveLayer(drawing, layer) != QX_SUCCESS) return nullptr;
  return layer;
}

}  // namespace vector_test

#endif
