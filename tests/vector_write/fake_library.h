// A recording stand-in for the vector library, so that writer tests can feed
// exact objects and extents in-process: a drawing of layers of objects whose
// descriptions the test lays out, and a binding whose entries serve them.
#ifndef PICT_TESTS_VECTOR_WRITE_FAKE_LIBRARY_H
#define PICT_TESTS_VECTOR_WRITE_FAKE_LIBRARY_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kernel_io/vector_binding.h"
#include "platform/vector/qxveclib.h"
#include "support/picture_builder.h"
#include "support/vector_records.h"

namespace pict_test {

// One object. Its first two fields are the head that the writer reads from
// an object reference (size, then the type at byte 4).
struct FakeObject {
  int32_t size = 0;
  int32_t type = 0;
  std::vector<uint8_t> description;   // what Qx_VecGetObject hands out
  std::vector<VectorPoint> points;    // patched into the description at pointsOffset
  std::vector<uint8_t> segmentTypes;  // at typesOffset
  std::string text;                   // at textOffset
  int32_t pointsOffset = -1;
  int32_t typesOffset = -1;
  int32_t textOffset = -1;
  VectorPoint low{}, high{};  // the object's extent
  // The point list of Qx_VecObjectGetPolyPoint and Qx_VecCreatePolyPoint.
  std::vector<VectorPoint> outlinePoints;
  std::vector<uint8_t> outlineTypes;
  VectorPolyPoint outline{};
  bool hasOutline = false;
  // When set, fetching the object moves the drawing's high corner here.
  std::optional<VectorPoint> growExtentTo;
};

struct FakeDrawing {
  VectorPoint low{}, high{};  // the drawing's extent
  std::vector<std::vector<std::unique_ptr<FakeObject>>> layers;
  int32_t getObjectResult = SUCCESS;  // what Qx_VecGetObject returns
  int32_t enumResult = SUCCESS;       // returned by Qx_VecEnumLayers when not SUCCESS
  int32_t gets = 0, frees = 0, polyPointsCreated = 0, polyPointsFreed = 0;
  // The object-level library calls in the order made: "extent", "get",
  // "outline", "create", "freeList", "free".
  std::vector<std::string> calls;
  VectorHandle handle{};

  FakeDrawing() = default;
  FakeDrawing(double lowX, double lowY, double highX, double highY);
  FakeObject& Add(int32_t type, const void* record, int32_t recordSize);
};

VectorPoint P(double x, double y);
using vector_test::Brush;
using vector_test::Pen;
inline VectorBrush Hollow() { return Brush(0, VECTOR_BRUSH_HOLLOW); }

// Object builders: each adds one object to the drawing's last layer (making
// the first layer when there is none).
FakeObject& AddLine(FakeDrawing& d, VectorPoint a, VectorPoint b, VectorPen pen);
FakeObject& AddRect(FakeDrawing& d, VectorPoint a, VectorPoint b, VectorPen pen, VectorBrush brush);
FakeObject& AddPolyline(FakeDrawing& d, int32_t type, const std::vector<VectorPoint>& points, VectorPen pen);
FakeObject& AddPolygon(FakeDrawing& d, const std::vector<VectorPoint>& points, VectorPen pen, VectorBrush brush);
FakeObject& AddEllipse(FakeDrawing& d, VectorPoint centre, double rx, double ry, VectorPen pen, VectorBrush brush);
FakeObject& AddArc(FakeDrawing& d, VectorPoint centre, double r, double start, double sweep, VectorPen pen);
FakeObject& AddPath(FakeDrawing& d, const std::vector<VectorPoint>& points, const std::vector<uint8_t>& types,
                    VectorPen pen, VectorBrush brush);
FakeObject& AddText(FakeDrawing& d, VectorPoint at, const std::string& text, double height, VectorPen pen,
                    int32_t flags = 4, VectorBrush brush = Brush(0));
// An object of a type that carries no fields the writer reads.
FakeObject& AddBare(FakeDrawing& d, int32_t type);
void SetOutline(FakeObject& object, const std::vector<VectorPoint>& points, const std::vector<uint8_t>& types);

// A binding whose entries serve `drawing` (one drawing at a time).
pict::VectorBinding FakeBinding(FakeDrawing& drawing);

// Writes the drawing through the fake binding; `status` receives the result.
Bytes SaveFake(FakeDrawing& drawing, int32_t* status = nullptr);
// The bytes after the header and clip (offset 564), without the end record.
Bytes RecordsOf(const Bytes& file);

// Big-endian byte helpers for expected records.
Bytes Be16(std::initializer_list<int32_t> values);
Bytes Cat(std::initializer_list<Bytes> parts);
std::string Hex(const Bytes& bytes);

// Opcode-level reading of written records: each record's opcode, offset and
// bytes, walking the layouts that the writer produces.
struct WrittenRecord {
  uint16_t opcode;
  size_t offset;
  Bytes bytes;
};
std::vector<WrittenRecord> ParseRecords(const Bytes& records);

}  // namespace pict_test

#endif
