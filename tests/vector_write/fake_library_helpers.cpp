#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <span>

#include "format/pixel_pattern.h"
#include "pict_vector_write/vector_writer.h"
#include "vector_write/fake_library.h"

namespace pict_test {
namespace {

FakeDrawing* g_drawing = nullptr;
FakeObject* g_lastFetched = nullptr;

using Layer = std::vector<std::unique_ptr<FakeObject>>;

void PatchPointer(std::vector<uint8_t>& bytes, int32_t offset, const void* pointer) {
  if (offset >= 0) std::memcpy(bytes.data() + offset, &pointer, sizeof pointer);
}

int32_t FakeSetParallelogram(VectorHandle* drawing, const VectorPoint*, const VectorPoint*) {
  drawing->extentLow = g_drawing->low;
  drawing->extentHigh = g_drawing->high;
  return SUCCESS;
}

int32_t FakeGetParallelogram(VectorHandle*, VectorPoint* low, VectorPoint* high) {
  *low = g_drawing->low;
  *high = g_drawing->high;
  return SUCCESS;
}

int32_t FakeGetObjectParallelogram(VectorHandle*, VectorObjectRef object, VectorPoint* low, VectorPoint* high,
                                   int32_t) {
  g_drawing->calls.push_back("extent");
  *low = static_cast<FakeObject*>(object)->low;
  *high = static_cast<FakeObject*>(object)->high;
  return SUCCESS;
}

int32_t FakeEnumLayers(VectorHandle* drawing, VectorLayerCallback callback, void* userData) {
  for (Layer& layer : g_drawing->layers) {
    const int32_t result = callback(drawing, &layer, userData);
    if (result != SUCCESS) return result;
  }
  return g_drawing->enumResult;
}

int32_t FakeEnumObjects(VectorHandle* drawing, VectorLayerRef layer, VectorObjectCallback callback, void* userData,
                        int32_t) {
  for (auto& object : *static_cast<Layer*>(layer)) {
    const int32_t result = callback(drawing, object.get(), userData);
    if (result != SUCCESS) return result;
  }
  return SUCCESS;
}

int32_t FakeGetObject(VectorHandle*, VectorObjectRef object, int32_t type, void* record) {
  auto* fake = static_cast<FakeObject*>(object);
  if (g_drawing->getObjectResult != SUCCESS) return g_drawing->getObjectResult;
  const int32_t expected = fake->type == VECTOR_CHORD ? VECTOR_PIE : fake->type;
  EXPECT_EQ(type, expected) << "object fetched with the wrong type";
  ++g_drawing->gets;
  g_drawing->calls.push_back("get");
  std::vector<uint8_t> bytes = fake->description;
  PatchPointer(bytes, fake->pointsOffset, fake->points.data());
  PatchPointer(bytes, fake->typesOffset, fake->segmentTypes.data());
  PatchPointer(bytes, fake->textOffset, fake->text.c_str());
  std::memcpy(record, bytes.data(), bytes.size());
  g_lastFetched = fake;
  if (fake->growExtentTo) g_drawing->high = *fake->growExtentTo;
  return SUCCESS;
}

int32_t FakeFreeObject(int32_t, void*) {
  ++g_drawing->frees;
  g_drawing->calls.push_back("free");
  return SUCCESS;
}

VectorPolyPoint* FakeObjectGetPolyPoint(VectorHandle*, VectorObjectRef object) {
  auto* fake = static_cast<FakeObject*>(object);
  g_drawing->calls.push_back("outline");
  if (!fake->hasOutline) return nullptr;
  fake->outline = {static_cast<int32_t>(fake->outlinePoints.size()), fake->outlinePoints.data(),
                   fake->outlineTypes.data()};
  return &fake->outline;
}

int32_t FakeCreatePolyPoint(const void*, VectorPolyPoint* list) {
  if (!g_lastFetched || !g_lastFetched->hasOutline) return ERROR_INVALID_REQUEST;
  ++g_drawing->polyPointsCreated;
  g_drawing->calls.push_back("create");
  *list = {static_cast<int32_t>(g_lastFetched->outlinePoints.size()), g_lastFetched->outlinePoints.data(),
           g_lastFetched->outlineTypes.data()};
  return SUCCESS;
}

int32_t FakeFreePolyPoint(VectorPolyPoint*) {
  ++g_drawing->polyPointsFreed;
  g_drawing->calls.push_back("freeList");
  return SUCCESS;
}

int32_t FakeGetLogPen(const VectorPen* pen, LOGPEN* logical) {
  *logical = LOGPEN{static_cast<uint32_t>(pen->style), {pen->width, 0}, pen->colour};
  return SUCCESS;
}

int32_t FakeGetLogBrush(const VectorBrush* brush, LOGBRUSH* logical) {
  *logical = LOGBRUSH{static_cast<uint32_t>(brush->style), brush->colour, 0};
  return SUCCESS;
}

int32_t FakePointCopy(VectorPoint* destination, const VectorPoint* source) {
  *destination = *source;
  return SUCCESS;
}

template <typename Record>
Record Zeroed(int32_t type) {
  Record record;
  std::memset(&record, 0, sizeof record);
  record.header.size = sizeof record;
  record.header.type = type;
  return record;
}

}  // namespace

FakeDrawing::FakeDrawing(double lowX, double lowY, double highX, double highY)
    : low(P(lowX, lowY)), high(P(highX, highY)) {}

FakeObject& FakeDrawing::Add(int32_t type, const void* record, int32_t recordSize) {
  if (layers.empty()) layers.emplace_back();
  auto object = std::make_unique<FakeObject>();
  object->size = recordSize;
  object->type = type;
  const auto* bytes = static_cast<const uint8_t*>(record);
  object->description.assign(bytes, bytes + recordSize);
  layers.back().push_back(std::move(object));
  return *layers.back().back();
}

VectorPoint P(double x, double y) { return VectorPoint{x, y, 0.0, {}}; }

FakeObject& AddLine(FakeDrawing& d, VectorPoint a, VectorPoint b, VectorPen pen) {
  auto r = Zeroed<VectorLineObject>(VECTOR_LINE);
  r.start = a;
  r.end = b;
  r.pen = pen;
  return d.Add(VECTOR_LINE, &r, sizeof r);
}

FakeObject& AddRect(FakeDrawing& d, VectorPoint a, VectorPoint b, VectorPen pen, VectorBrush brush) {
  auto r = Zeroed<VectorRectObject>(VECTOR_RECTANGLE);
  r.corner1 = a;
  r.corner2 = b;
  r.pen = pen;
  r.brush = brush;
  return d.Add(VECTOR_RECTANGLE, &r, sizeof r);
}

FakeObject& AddPolyline(FakeDrawing& d, int32_t type, const std::vector<VectorPoint>& points, VectorPen pen) {
  auto r = Zeroed<VectorPolylineObject>(type);
  r.count = static_cast<int32_t>(points.size());
  r.pen = pen;
  FakeObject& object = d.Add(type, &r, sizeof r);
  object.points = points;
  object.pointsOffset = offsetof(VectorPolylineObject, points);
  return object;
}

FakeObject& AddPolygon(FakeDrawing& d, const std::vector<VectorPoint>& points, VectorPen pen, VectorBrush brush) {
  auto r = Zeroed<VectorPolygonObject>(VECTOR_POLYGON);
  r.count = static_cast<int32_t>(points.size());
  r.pen = pen;
  r.brush = brush;
  r.closed = 1;
  FakeObject& object = d.Add(VECTOR_POLYGON, &r, sizeof r);
  object.points = points;
  object.pointsOffset = offsetof(VectorPolygonObject, points);
  if (!points.empty()) {
    object.low = object.high = points[0];
    for (const VectorPoint& p : points) {
      object.low.x = std::min(object.low.x, p.x);
      object.low.y = std::min(object.low.y, p.y);
      object.high.x = std::max(object.high.x, p.x);
      object.high.y = std::max(object.high.y, p.y);
    }
  }
  return object;
}

FakeObject& AddEllipse(FakeDrawing& d, VectorPoint centre, double rx, double ry, VectorPen pen, VectorBrush brush) {
  auto r = Zeroed<VectorEllipseObject>(VECTOR_ELLIPSE);
  r.centre = centre;
  r.pen = pen;
  r.brush = brush;
  r.radiusX = rx;
  r.radiusY = ry;
  return d.Add(VECTOR_ELLIPSE, &r, sizeof r);
}

FakeObject& AddArc(FakeDrawing& d, VectorPoint centre, double radius, double start, double sweep, VectorPen pen) {
  auto r = Zeroed<VectorArcObject>(VECTOR_ARC);
  r.centre = centre;
  r.pen = pen;
  r.radius = radius;
  r.startAngle = start;
  r.sweep = sweep;
  return d.Add(VECTOR_ARC, &r, sizeof r);
}

FakeObject& AddPath(FakeDrawing& d, const std::vector<VectorPoint>& points, const std::vector<uint8_t>& types,
                    VectorPen pen, VectorBrush brush) {
  auto r = Zeroed<VectorPathObject>(VECTOR_PATH);
  r.count = static_cast<int32_t>(points.size());
  r.pen = pen;
  r.brush = brush;
  FakeObject& object = d.Add(VECTOR_PATH, &r, sizeof r);
  object.points = points;
  object.segmentTypes = types;
  object.pointsOffset = offsetof(VectorPathObject, points);
  object.typesOffset = offsetof(VectorPathObject, segmentTypes);
  return object;
}

FakeObject& AddText(FakeDrawing& d, VectorPoint at, const std::string& text, double height, VectorPen pen,
                    int32_t flags, VectorBrush brush) {
  auto r = Zeroed<VectorTextObject>(VECTOR_TEXT);
  r.position = at;
  r.flags = flags;
  r.height = height;
  r.pen = pen;
  r.brush = brush;
  FakeObject& object = d.Add(VECTOR_TEXT, &r, sizeof r);
  object.text = text;
  object.textOffset = offsetof(VectorTextObject, text);
  return object;
}

FakeObject& AddBare(FakeDrawing& d, int32_t type) {
  VectorObjectHeader header{};
  header.size = sizeof header;
  header.type = type;
  return d.Add(type, &header, sizeof header);
}

void SetOutline(FakeObject& object, const std::vector<VectorPoint>& points, const std::vector<uint8_t>& types) {
  object.outlinePoints = points;
  object.outlineTypes = types;
  object.hasOutline = true;
}

pict::VectorBinding FakeBinding(FakeDrawing& drawing) {
  g_drawing = &drawing;
  g_lastFetched = nullptr;
  pict::VectorBinding binding;
  binding.setParallelogram = FakeSetParallelogram;
  binding.getParallelogram = FakeGetParallelogram;
  binding.getObjectParallelogram = FakeGetObjectParallelogram;
  binding.enumLayers = FakeEnumLayers;
  binding.enumObjectsInLayer = FakeEnumObjects;
  binding.getObject = FakeGetObject;
  binding.freeObject = FakeFreeObject;
  binding.objectGetPolyPoint = FakeObjectGetPolyPoint;
  binding.createPolyPoint = FakeCreatePolyPoint;
  binding.freePolyPoint = FakeFreePolyPoint;
  binding.getLogPen = FakeGetLogPen;
  binding.getLogBrush = FakeGetLogBrush;
  binding.pointCopy = FakePointCopy;
  return binding;
}

Bytes SaveFake(FakeDrawing& drawing, int32_t* status) {
  static const std::string dir = TempDir();
  const std::string path = dir + "/fake.pict";
  std::remove(path.c_str());
  const pict::Status result = pict::WriteVectorPictureWith(FakeBinding(drawing), &drawing.handle, path.c_str());
  if (status) {
    *status = result.code;
  } else {
    EXPECT_EQ(result.code, SUCCESS);
  }
  return ReadFileBytes(path);
}

Bytes RecordsOf(const Bytes& file) {
  if (file.size() < 566) return {};
  return Bytes(file.begin() + 564, file.end() - 2);
}

Bytes Be16(std::initializer_list<int32_t> values) {
  Bytes bytes;
  for (int32_t v : values) {
    bytes.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    bytes.push_back(static_cast<uint8_t>(v & 0xFF));
  }
  return bytes;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes bytes;
  for (const Bytes& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
  return bytes;
}

std::string Hex(const Bytes& bytes) {
  std::string text;
  char digits[4];
  for (uint8_t b : bytes) {
    std::snprintf(digits, sizeof digits, "%02X ", b);
    text += digits;
  }
  return text;
}

std::vector<WrittenRecord> ParseRecords(const Bytes& records) {
  std::vector<WrittenRecord> parsed;
  size_t at = 0;
  auto u16 = [&](size_t offset) { return static_cast<uint16_t>(records[offset] << 8 | records[offset + 1]); };
  while (at + 2 <= records.size()) {
    const uint16_t opcode = u16(at);
    size_t length = 0;
    switch (opcode) {
      case 0x0007:
        length = 6;
        break;
      case 0x000D:
        length = 4;
        break;
      case 0x001A:
        length = 8;
        break;
      case 0x0020:
        length = 10;
        break;
      case 0x0030:
      case 0x0031:
      case 0x0034:
      case 0x0050:
      case 0x0051:
      case 0x0054:
        length = 10;
        break;
      case 0x0060:
        length = 14;
        break;
      case 0x0070:
      case 0x0071:
      case 0x0074:
        length = 2 + u16(at + 2);
        break;
      case 0x0028:
        length = 7 + records[at + 6];
        break;
      case 0x0029:
        length = 4 + records[at + 3];
        break;
      case 0x00FF:
        length = 2;
        break;
      case 0x0008:
        length = 4;
        break;
      case 0x0009:
      case 0x000A:
      case 0x001B:
        length = 10 - (opcode == 0x001B ? 2 : 0);
        break;
      case 0x0012:
      case 0x0013:
      case 0x0014: {
        // A pixel pattern, measured by walking its structure.
        pict::PixelPattern pattern;
        uint32_t needed = 0;
        if (!pict::ParsePixelPattern(std::span<const uint8_t>(records.data() + at + 2, records.size() - at - 2),
                                     pattern, needed)
                 .ok()) {
          ADD_FAILURE() << "pixel pattern at " << at << " does not parse";
          return parsed;
        }
        length = 2 + pattern.size;
        break;
      }
      default:
        ADD_FAILURE() << "unexpected opcode " << opcode << " at " << at;
        return parsed;
    }
    length += length & 1;
    if (at + length > records.size()) {
      ADD_FAILURE() << "record at " << at << " runs past the end";
      return parsed;
    }
    parsed.push_back({opcode, at, Bytes(records.begin() + at, records.begin() + at + length)});
    at += length;
  }
  return parsed;
}

}  // namespace pict_test
