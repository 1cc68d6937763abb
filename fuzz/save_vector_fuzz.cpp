// fltSave in vector mode over a drawing built from the input through the
// vector library's own functions: every object type, fuzzed points (small
// whole numbers mostly, any double now and then: huge, infinite, NaN), point
// counts, segment types, pens, brushes and texts. A save that succeeds
// without faults must give a picture that the vector reader reads back.
//
// Control bytes, then the drawing program:
//   0  fail the nth allocation (0: none)
//   1  make the nth write short (0: none)
//   2  bit 0: the disk fills up after 64 x byte 3 bytes
//   3  disk space
// The program is a list of objects, each a type byte followed by the fields
// that the type takes (see AddObject); 0xFE opens a new layer.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/kernel/kernel.h"
#include "platform/vector/qxveclib.h"

using namespace pict_fuzz;

namespace {

constexpr size_t kControlSize = 4;
constexpr int32_t kMaxObjects = 64;
constexpr uint8_t kNewLayer = 0xFE;
// The object types of the library, and two that it does not know.
constexpr int32_t kTypes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 18, 19, 16, 20};

// Reads the program; an exhausted program reads as zeros.
class Program {
 public:
  explicit Program(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  bool done() const { return position_ >= bytes_.size(); }
  uint8_t U8() { return position_ < bytes_.size() ? bytes_[position_++] : 0; }
  int32_t S16() { return static_cast<int16_t>(U8() << 8 | U8()); }
  double Number() {
    const uint8_t selector = U8();
    if (selector < 0xF0) return S16() + (selector & 0x0F) / 16.0;
    uint8_t raw[8];
    for (uint8_t& b : raw) b = U8();
    double value;
    std::memcpy(&value, raw, sizeof value);
    return value;
  }
  VectorPoint Point() {
    VectorPoint p{};
    p.x = Number();
    p.y = Number();
    return p;
  }
  VectorPen Pen() {
    VectorPen pen{};
    pen.size = sizeof pen;
    const uint8_t style = U8();
    // Now and then QuickDraw's square pen, which the writer places by its corner.
    pen.style = style < 0xA0   ? VECTOR_PEN_SOLID
                : style < 0xC0 ? VECTOR_PEN_SOLID | VECTOR_PEN_ENDCAP_SQUARE
                : style < 0xF0 ? VECTOR_PEN_NULL
                               : style;
    pen.width = S16();
    pen.colour = RGB(U8(), U8(), U8());
    return pen;
  }
  VectorBrush Brush() {
    VectorBrush brush{};
    brush.size = sizeof brush;
    const uint8_t style = U8();
    brush.style = style < 0x80   ? VECTOR_BRUSH_SOLID
                  : style < 0xE0 ? VECTOR_BRUSH_HOLLOW
                  : style < 0xF0 ? VECTOR_BRUSH_INVERT
                                 : style;
    brush.colour = RGB(U8(), U8(), U8());
    return brush;
  }
  // Mostly a few points; now and then more than one picture record holds.
  int32_t Count() {
    const uint8_t selector = U8();
    if (selector < 0xF8) return selector % 24;
    return (selector - 0xF7) * 2000 + U8();
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t position_ = 0;
};

template <typename Record>
Record Prepared(int32_t type) {
  Record record;
  std::memset(&record, 0, sizeof record);
  Qx_VecInitObject(&record);
  record.header.size = sizeof record;
  record.header.type = type;
  return record;
}

// Points repeat the program's few numbers over long lists, so that a short
// input can ask for thousands of points.
std::vector<VectorPoint> Points(Program& program, int32_t count) {
  std::vector<VectorPoint> points(static_cast<size_t>(count));
  const int32_t distinct = count < 8 ? count : 8;
  for (int32_t i = 0; i < distinct; ++i) points[static_cast<size_t>(i)] = program.Point();
  for (int32_t i = distinct; i < count; ++i) {
    points[static_cast<size_t>(i)] = points[static_cast<size_t>(i % distinct)];
    points[static_cast<size_t>(i)].x += i;
  }
  return points;
}

void AddObject(VectorHandle* drawing, Program& program, int32_t type) {
  switch (type) {
    case 1: {
      auto r = Prepared<VectorPointObject>(type);
      r.point = program.Point();
      r.pen = program.Pen();
      (void)Qx_VecAddObject(drawing, nullptr, type, &r, 0);
      break;
    }
    case 2: {
      auto r = Prepared<VectorLineObject>(type);
      r.start = program.Point();
      r.end = program.Point();
      r.pen = program.Pen();
      (void)Qx_VecAddObject(drawing, nullptr, type, &r, 0);
      break;
    }
    case 3: {
      auto r = Prepared<VectorRectObject>(type);
      r.corner1 = program.Point();
      r.corner2 = program.Point();
      r.pen = program.Pen();
      r.brush = program.Brush();
      (void)Qx_VecAddObject(drawing, nullptr, type, &r, 0);
      break;
    }
    case 4:
    case 5: {
      auto r = Prepared<VectorPolylineObject>(type);
      std::vector<VectorPoint> points = Points(program, program.Count());
      r.points = points.data();
      r.count = static_cast<int32_t>(points.size());
      r.pen = program.Pen();
      (void)Qx_VecAddObject(drawing, nullptr, type, &r, 0);
      break;
    }
    case 6: {
      auto r = Prepared<VectorPolygonObject>(type);
      std::vector<VectorPoint> points = Points(program, program.Count());
      r.points = points.data();
      r.count = static_cast<int32_t>(points.size());
      r.pen = program.Pen();
      r.brush = program.Brush();
      r.closed = 1;
      (void)Qx_VecAddObject(drawing, nullptr, type, &r, 0);
      break;
    }
    case 7:
    case 8: {
      auto r = Prepared<VectorEllipseObject>(type);
      r.centre = program.Point();
      r.pen = program.Pen();
      r.brush = program.Brush();
      r.radiusX = program.Number();
      r.radiusY = program.Number();
      (void)Qx_VecAddObject(drawing, nullptr, type, &r, 0);
      break;
    }
    case 9: {
      auto r = Prepared<VectorArcObject>(type);
      r.centre = program.Point();
      r.pen = program.Pen();
      r.radius = program.Number();
      r.startAngle = program.Number();
      r.sweep = program.Number();
      (void)Qx_VecAddObject(drawing, nullptr, type, &r, 0);
      break;
    }
    case 10:
    case 11:
    case 12: {
      auto r = Prepared<VectorClosedArcObject>(type);
      r.centre = program.Point();
      r.pen = program.Pen();
      r.brush = program.Brush();
      r.radiusX = program.Number();
      r.radiusY = program.Number();
      r.startAngle = program.Number();
      r.sweep = program.Number();
      (void)Qx_VecAddObject(drawing, nullptr, type, &r, 0);
      break;
    }
    case 15: {
      auto r = Prepared<VectorRoundRectObject>(type);
      r.corner1 = program.Point();
      r.corner2 = program.Point();
      r.pen = program.Pen();
      r.brush = program.Brush();
      r.ovalWidth = program.Number();
      r.ovalHeight = program.Number();
      (void)Qx_VecAddObject(drawing, nullptr, type, &r, 0);
      break;
    }
    case 13: {
      auto r = Prepared<VectorPathObject>(type);
      std::vector<VectorPoint> points = Points(program, program.Count());
      std::vector<uint8_t> segments(points.size());
      for (uint8_t& s : segments) s = program.U8() % 9;  // 0 to 8: the known types and a few others
      r.points = points.data();
      r.count = static_cast<int32_t>(points.size());
      r.segmentTypes = segments.data();
      r.pen = program.Pen();
      r.brush = program.Brush();
      (void)Qx_VecAddObject(drawing, nullptr, type, &r, 0);
      break;
    }
    case 14: {
      auto r = Prepared<VectorTextObject>(type);
      r.position = program.Point();
      const uint8_t lengthSelector = program.U8();
      const size_t length = lengthSelector < 0xF0 ? lengthSelector % 40 : (lengthSelector - 0xEF) * 300u;
      std::string text(length, 'x');
      for (size_t i = 0; i < length && i < 64; ++i) text[i] = static_cast<char>(program.U8() | 1);
      r.text = text.data();
      r.flags = program.U8();
      r.height = program.Number();
      r.pen = program.Pen();
      r.brush = program.Brush();
      (void)Qx_VecAddObject(drawing, nullptr, type, &r, 0);
      break;
    }
    case 18:
    case 19: {
      auto r = Prepared<VectorSplineObject>(type);
      std::vector<VectorPoint> points = Points(program, program.Count());
      r.points = points.data();
      r.count = static_cast<int32_t>(points.size());
      r.pen = program.Pen();
      r.brush = program.Brush();
      r.tension = program.Number();
      (void)Qx_VecAddObject(drawing, nullptr, type, &r, 0);
      break;
    }
    default:
      // Types that the library does not know: it refuses them, the writer
      // never sees them.
      (void)Qx_VecAddObject(drawing, nullptr, type, nullptr, 0);
      break;
  }
}

void AddLayer(VectorHandle* drawing, int32_t number) {
  VectorLayerDesc description;
  std::memset(&description, 0, sizeof description);
  description.size = sizeof description;
  std::snprintf(description.name, sizeof description.name, "%d", number);
  description.visible = 1;
  VectorLayerRef layer = nullptr;
  if (Qx_VecAddLayer(drawing, &description, &layer, 0) == QX_SUCCESS) (void)Qx_VecSetActiveLayer(drawing, layer);
}

// The saved picture must read back as a drawing.
void VerifyReadBack(const char* path) {
  const int32_t handle = KernelFileOpen(path, KERNEL_OPEN_READ_BINARY, KERNEL_PERMISSION_READ);
  Require(handle >= 0, "the saved picture opens");
  FileInfo info;
  std::memset(&info, 0, sizeof info);
  InfoRequest request;
  std::memset(&request, 0, sizeof request);
  request.fileHandle = handle;
  request.fileInfo = &info;
  request.mode = PICT_MODE_VECTOR;
  request.sizeMode = 1;
  const int32_t result = fltInfo(&request);
  KernelFileClose(handle);
  RequireResult(result == SUCCESS, result, "a saved drawing reads back");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  BindVectorLibraryOfThisBuild();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const FuzzInput input(data, size, kControlSize);
  const LeakGuard leaks("fuzz_save_vector");
  const std::string path = ScratchFolder() + "/save_vector.pict";
  {
    VectorHandle drawing;
    std::memset(&drawing, 0, sizeof drawing);
    Qx_VecInit(&drawing);
    Program program(input.Payload());
    int32_t layers = 0;
    AddLayer(&drawing, layers++);
    for (int32_t objects = 0; objects < kMaxObjects && !program.done(); ++objects) {
      const uint8_t selector = program.U8();
      if (selector == kNewLayer) {
        AddLayer(&drawing, layers++);
        continue;
      }
      AddObject(&drawing, program, kTypes[selector % (sizeof kTypes / sizeof kTypes[0])]);
    }

    SaveRequest request;
    std::memset(&request, 0, sizeof request);
    request.fileName = path.c_str();
    request.mode = PICT_MODE_VECTOR;
    request.vector = &drawing;
    const uint8_t flags = input.Control(2);
    const bool faults = input.Control(0) != 0 || input.Control(1) != 0 || (flags & 1) != 0;
    int32_t result;
    {
      const ArmedFaults armed(input.Control(0), input.Control(1), true);
      if (flags & 1) KernelSetDiskSpace(64 * input.Control(3));
      result = fltSave(&request);
      KernelSetDiskSpace(-1);
    }
    RequireResult(result == SUCCESS || result < 0, result, "fltSave returns SUCCESS or a failure code");
    if (result == SUCCESS && !faults) VerifyReadBack(path.c_str());
    Qx_VecFree(&drawing);
  }
  leaks.Verify();
  return 0;
}
