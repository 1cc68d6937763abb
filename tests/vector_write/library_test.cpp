// Vector saves through the real vector library and the plug-in's fltSave:
// drawings made in the library, pictures read, written back and read again,
// and written-back pictures rendered beside their originals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>

#include "pict_vector_write/vector_write.h"
#include "platform/vector/qxveclib.h"
#include "support/picture_builder.h"
#include "support/test_host.h"
#include "vector_write/fake_library.h"

namespace pict_test {
namespace {

class NothingLeftBehind {
 public:
  NothingLeftBehind() : modules_(WindowingLoadedModuleCount()), library_(Qx_VecLiveAllocationCount()) {}
  ~NothingLeftBehind() {
    EXPECT_EQ(WindowingLoadedModuleCount(), modules_) << "the vector library stays loaded";
    EXPECT_EQ(Qx_VecLiveAllocationCount(), library_) << "the library holds allocations";
  }

 private:
  KernelLeakCheck kernel_;
  int32_t modules_;
  int32_t library_;
};

// A drawing of the real library, freed when it goes.
struct Drawing {
  VectorHandle handle{};
  Drawing() { EXPECT_EQ(Qx_VecInit(&handle), SUCCESS); }
  ~Drawing() { Qx_VecFree(&handle); }
  Drawing(const Drawing&) = delete;
  Drawing& operator=(const Drawing&) = delete;
};

int32_t SaveThroughFilter(VectorHandle* drawing, const std::string& path) {
  SaveRequest request;
  std::memset(&request, 0, sizeof request);
  request.fileName = path.c_str();
  request.mode = PICT_MODE_VECTOR;
  request.vector = drawing;
  return Filter().save(&request);
}

int32_t LoadThroughFilter(const std::string& path, VectorHandle* drawing) {
  LoadRequest request;
  std::memset(&request, 0, sizeof request);
  request.fileName = path.c_str();
  request.mode = PICT_MODE_VECTOR;
  request.vector = drawing;
  return Filter().load(&request);
}

// Every object of a drawing, one line each, with y moved by `dy` and
// coordinates rounded to whole units.
std::vector<std::string> Describe(VectorHandle* drawing, double dy) {
  struct Walk {
    VectorHandle* drawing;
    double dy;
    std::vector<std::string> lines;
  } walk{drawing, dy, {}};
  auto objects = [](VectorHandle* d, VectorObjectRef object, void* user) -> int32_t {
    auto& w = *static_cast<Walk*>(user);
    int32_t type = 0;
    std::memcpy(&type, static_cast<uint8_t*>(object) + 4, sizeof type);
    union {
      VectorLineObject line;
      VectorRectObject rect;
      VectorPolygonObject polygon;
      VectorEllipseObject ellipse;
      VectorArcObject arc;
      VectorTextObject text;
      uint8_t bytes[384];
    } o;
    std::memset(&o, 0, sizeof o);
    if (Qx_VecGetObject(d, object, type, &o) != SUCCESS) return -1;
    std::ostringstream s;
    auto pt = [&](const VectorPoint& p) { s << "(" << std::lround(p.x) << "," << std::lround(p.y - w.dy) << ")"; };
    switch (type) {
      case VECTOR_LINE:
        s << "line ";
        pt(o.line.start);
        pt(o.line.end);
        s << " pen " << o.line.pen.colour << "/" << o.line.pen.width;
        break;
      case VECTOR_RECTANGLE:
        s << "rect ";
        pt(o.rect.corner1);
        pt(o.rect.corner2);
        s << " brush " << o.rect.brush.style << "/" << o.rect.brush.colour << " pen " << o.rect.pen.style << "/"
          << o.rect.pen.colour;
        break;
      case VECTOR_POLYGON:
        s << "polygon";
        for (int i = 0; i < o.polygon.count; ++i) pt(o.polygon.points[i]);
        s << " brush " << o.polygon.brush.style << "/" << o.polygon.brush.colour;
        break;
      case VECTOR_ELLIPSE:
        s << "ellipse ";
        pt(o.ellipse.centre);
        s << " " << o.ellipse.radiusX << " " << o.ellipse.radiusY << " brush " << o.ellipse.brush.style << "/"
          << o.ellipse.brush.colour;
        break;
      case VECTOR_ARC:
        s << "arc ";
        pt(o.arc.centre);
        s << " " << o.arc.radius << " " << o.arc.startAngle << " " << o.arc.sweep << " pen " << o.arc.pen.colour;
        break;
      case VECTOR_TEXT:
        s << "text ";
        pt(o.text.position);
        s << " '" << (o.text.text ? o.text.text : "") << "' " << o.text.height << " " << o.text.font.font.lfFaceName
          << " weight " << o.text.font.font.lfWeight << " italic " << int{o.text.font.font.lfItalic} << " colour "
          << o.text.pen.colour;
        break;
      default:
        s << "type " << type;
    }
    Qx_VecFreeObject(type, &o);
    w.lines.push_back(s.str());
    return SUCCESS;
  };
  // Layers hold the objects; the enumeration of objects runs per layer.
  struct LayerWalk {
    Walk* walk;
    VectorObjectCallback objects;
  } layerWalk{&walk, objects};
  Qx_VecEnumLayers(
      drawing,
      [](VectorHandle* d, VectorLayerRef layer, void* user) -> int32_t {
        auto* lw = static_cast<LayerWalk*>(user);
        return Qx_VecEnumObjectsInLayer(d, layer, lw->objects, lw->walk, 0);
      },
      &layerWalk);
  return walk.lines;
}

// A picture of the shapes that survive a round trip: a line, a framed and a
// painted rectangle, an oval, an arc, a polygon and text. The top and bottom
// of the drawing are rectangles, so that its extent is whole units.
Bytes ShapesPicture() {
  PictureBuilder p;
  p.Preamble().HeaderV2(0, 0, 300, 300);
  p.Op(0x1A).U16(0xFFFF).U16(0).U16(0);  // red
  p.Op(0x07).U16(2).U16(2);
  p.Op(0x20).Point(60, 20).Point(80, 140);
  p.Op(0x1A).U16(0).U16(0).U16(0);
  p.Op(0x07).U16(1).U16(1);
  p.Op(0x30).Rect(10, 10, 50, 100);
  p.Op(0x31).Rect(250, 10, 290, 50);
  p.Op(0x50).Rect(100, 10, 150, 110);
  p.Op(0x1A).U16(0).U16(0xFFFF).U16(0);  // green
  p.Op(0x60).Rect(100, 120, 150, 170).U16(0).U16(90);
  p.Op(0x1A).U16(0).U16(0).U16(0);
  p.Op(0x70).U16(22).Rect(160, 10, 200, 90).Point(200, 10).Point(160, 50).Point(200, 90);
  p.Op(0x0D).U16(12);
  p.Op(0x03).U16(20).Op(0x04).U8(3);  // Times, bold and italic
  p.Op(0x28).Point(230, 20).U8(5).Raw({'H', 'e', 'l', 'l', 'o'});
  p.EndPic();
  return p.bytes();
}

TEST(VectorWriteLibrary, RoundTripGivesTheSameObjects) {
  NothingLeftBehind leaks;
  const std::string original = WriteTempFile("shapes.pict", ShapesPicture());
  const std::string written = TempDir() + "/shapes-written.pict";
  Drawing first;
  ASSERT_EQ(LoadThroughFilter(original, &first.handle), SUCCESS);
  ASSERT_EQ(SaveThroughFilter(&first.handle, written), SUCCESS);
  Drawing second;
  ASSERT_EQ(LoadThroughFilter(written, &second.handle), SUCCESS);

  // The drawing's extent is the picture frame. The writer maps y to
  // v = B.y - y, a drawing below the x axis too: read back, every object is
  // where it was.
  VectorPoint low{}, high{};
  ASSERT_EQ(Qx_VecGetParallelogram(&first.handle, &low, &high), SUCCESS);
  ASSERT_EQ(low.y, -300.0);
  ASSERT_EQ(high.y, 0.0);
  const std::vector<std::string> before = Describe(&first.handle, 0);
  const std::vector<std::string> after = Describe(&second.handle, 0);
  ASSERT_EQ(before.size(), 7u);
  // Every object comes back in order; outlines drawn in the shape's pen come
  // back as extra lines after their shape.
  size_t at = 0;
  for (const std::string& object : before) {
    while (at < after.size() && after[at] != object) {
      EXPECT_EQ(after[at].rfind("line ", 0), 0u) << "only outline lines are added: " << after[at];
      ++at;
    }
    ASSERT_LT(at, after.size()) << "missing after the round trip: " << object;
    ++at;
  }
}

// Renders a picture through fltLoad's raster fall-back into a w x h image of
// blue-green-red rows, top line first.
Bytes Render(const std::string& path, int width, int height) {
  FileInfo info{};
  info.format = PICT_FORMAT_ID;
  BitmapHandle* bitmap = KernelCreateBitmap(width, height, 24);
  EXPECT_NE(bitmap, nullptr);
  LoadRequest request;
  std::memset(&request, 0, sizeof request);
  request.fileName = path.c_str();
  request.bitmap = bitmap;
  request.fileInfo = &info;
  request.renderWidth = width;
  request.renderHeight = height;
  request.renderOption = 1;
  request.mode = PICT_MODE_RASTER;
  Bytes pixels;
  request.userData = &pixels;
  request.lineCallback = [](FileInfo*, BitmapHandle*, const uint8_t* line, int32_t, int32_t, int32_t,
                            void* user) -> int32_t {
    auto* out = static_cast<Bytes*>(user);
    out->insert(out->end(), line, line + 3 * 200);
    return SUCCESS;
  };
  EXPECT_EQ(Filter().load(&request), SUCCESS);
  KernelDestroyBitmap(bitmap);
  return pixels;
}

TEST(VectorWriteLibrary, WrittenPictureRendersLikeTheOriginal) {
  NothingLeftBehind leaks;
  const std::string original = WriteTempFile("shapes.pict", ShapesPicture());
  const std::string written = TempDir() + "/render-written.pict";
  {
    Drawing drawing;
    ASSERT_EQ(LoadThroughFilter(original, &drawing.handle), SUCCESS);
    ASSERT_EQ(SaveThroughFilter(&drawing.handle, written), SUCCESS);
  }
  const Bytes a = Render(original, 200, 200);
  const Bytes b = Render(written, 200, 200);
  ASSERT_EQ(a.size(), 200u * 200 * 3);
  ASSERT_EQ(b.size(), a.size());
  int inked = 0, differing = 0;
  for (size_t i = 0; i < a.size(); i += 3) {
    const bool inkA = a[i] < 128 || a[i + 1] < 128 || a[i + 2] < 128;
    const bool inkB = b[i] < 128 || b[i + 1] < 128 || b[i + 2] < 128;
    inked += inkA;
    differing += inkA != inkB;
  }
  ASSERT_GT(inked, 500);
  // The outlines of ovals, drawn again as lines over the oval, thicken it a
  // little; everything else lands on the same pixels.
  EXPECT_LT(differing, inked / 10) << "of " << inked << " inked pixels";
}

TEST(VectorWriteLibrary, DrawingMadeInTheLibrary) {
  NothingLeftBehind leaks;
  Drawing drawing;
  VectorLayerDesc layerDesc{};
  layerDesc.size = sizeof layerDesc;
  std::strcpy(layerDesc.name, "0");
  layerDesc.visible = 1;
  VectorLayerRef layer = nullptr;
  ASSERT_EQ(Qx_VecAddLayer(&drawing.handle, &layerDesc, &layer, 0), SUCCESS);
  ASSERT_EQ(Qx_VecSetActiveLayer(&drawing.handle, layer), SUCCESS);
  VectorLineObject line{};
  Qx_VecInitObject(&line);
  line.header.size = sizeof line;
  line.header.type = VECTOR_LINE;
  line.start = P(0, 0);
  line.end = P(200, 100);
  line.pen = Pen(RGB(0x99, 0x66, 0x33), 3);
  ASSERT_EQ(Qx_VecAddObject(&drawing.handle, nullptr, VECTOR_LINE, &line, 0), SUCCESS);
  VectorEllipseObject ellipse{};
  Qx_VecInitObject(&ellipse);
  ellipse.header.size = sizeof ellipse;
  ellipse.header.type = VECTOR_ELLIPSE;
  ellipse.centre = P(100, 50);
  ellipse.pen = Pen(0);
  ellipse.brush = Brush(0xFF);
  ellipse.radiusX = 50;
  ellipse.radiusY = 25;
  ASSERT_EQ(Qx_VecAddObject(&drawing.handle, nullptr, VECTOR_ELLIPSE, &ellipse, 0), SUCCESS);

  const std::string path = TempDir() + "/library.pict";
  ASSERT_EQ(pict::WriteVectorPicture(&drawing.handle, path.c_str()).code, SUCCESS);
  const Bytes file = ReadFileBytes(path);
  // Stored size 200 x 100; extent (0, 0)-(200, 100).
  ASSERT_GT(file.size(), 566u);
  EXPECT_EQ(Hex(Bytes(file.begin() + 514, file.begin() + 522)), Hex(Be16({0, 0, 100, 200})));
  EXPECT_EQ(Hex(Bytes(file.begin() + 540, file.begin() + 548)), Hex(Be16({0x4378, 0, 0x21BC, 0})));
  const auto records = ParseRecords(RecordsOf(file));
  ASSERT_GE(records.size(), 6u);
  EXPECT_EQ(Hex(records[0].bytes), Hex(Be16({0x1A, 0x9999, 0x6666, 0x3333})));
  EXPECT_EQ(Hex(records[1].bytes), Hex(Be16({0x07, 3, 3})));
  EXPECT_EQ(Hex(records[2].bytes), Hex(Be16({0x20, 100, 0, 0, 200})));
  EXPECT_EQ(Hex(records[3].bytes), Hex(Be16({0x1A, 0xFFFF, 0, 0})));
  EXPECT_EQ(Hex(records[4].bytes), Hex(Be16({0x51, 25, 50, 75, 150})));
  size_t outlineLines = 0;
  for (size_t i = 5; i < records.size(); ++i) outlineLines += records[i].opcode == 0x20;
  EXPECT_GT(outlineLines, 8u) << "the ellipse's outline in its pen";
  // The same drawing through the plug-in gives the same file.
  const std::string again = TempDir() + "/library-filter.pict";
  ASSERT_EQ(SaveThroughFilter(&drawing.handle, again), SUCCESS);
  EXPECT_EQ(ReadFileBytes(again), file);
}

TEST(VectorWriteLibrary, FilterRefusals) {
  NothingLeftBehind leaks;
  EXPECT_EQ(SaveThroughFilter(nullptr, TempDir() + "/none.pict"), ERROR_NO_VECTOR_HANDLE);
  Drawing drawing;
  EXPECT_EQ(SaveThroughFilter(&drawing.handle, TempDir() + "/missing/dir/x.pict"), ERROR_FILE_ACCESS);
  // An empty drawing (no layer) is an empty picture.
  const std::string empty = TempDir() + "/empty.pict";
  ASSERT_EQ(SaveThroughFilter(&drawing.handle, empty), SUCCESS);
  EXPECT_EQ(ReadFileBytes(empty).size(), 566u);
  SaveRequest request;
  std::memset(&request, 0, sizeof request);
  request.fileName = empty.c_str();
  request.vector = &drawing.handle;
  request.mode = 2;
  EXPECT_EQ(Filter().save(&request), ERROR_INVALID_REQUEST);
}

TEST(VectorWriteLibrary, ShortWritesThroughTheFilter) {
  const std::string original = WriteTempFile("shapes.pict", ShapesPicture());
  Drawing drawing;
  ASSERT_EQ(LoadThroughFilter(original, &drawing.handle), SUCCESS);
  const std::string path = TempDir() + "/short-filter.pict";
  // The library keeps the outlines that it hands out with its objects: the
  // first save makes them.
  const int32_t before = KernelWriteCount();
  ASSERT_EQ(SaveThroughFilter(&drawing.handle, path), SUCCESS);
  const int32_t writes = KernelWriteCount() - before;
  ASSERT_GE(writes, 2);  // the header, the records
  for (int n = 1; n <= writes; ++n) {
    NothingLeftBehind leaks;
    KernelArmShortWrite(n);
    EXPECT_EQ(SaveThroughFilter(&drawing.handle, path), ERROR_FILE_WRITE) << n;
  }
  for (int n = 1; n <= 3; ++n) {
    NothingLeftBehind leaks;
    KernelArmAllocFailure(n);
    const int32_t status = SaveThroughFilter(&drawing.handle, path);
    EXPECT_TRUE(status == ERROR_NO_MEMORY || status == SUCCESS) << n << ": " << status;
  }
}

}  // namespace
}  // namespace pict_test
