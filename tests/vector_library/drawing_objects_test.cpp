// Life cycle of drawings, deep copies of objects, enumeration and the
// library's refusals of bad input.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/vector/qxveclib.h"
#include "tests/vector_library/drawing_fixture.h"

namespace {

using namespace qxtest;

TEST(VectorDrawing, InitLaysOutTheHandle) {
  VectorHandle handle;
  std::memset(&handle, 0xAB, sizeof handle);
  ASSERT_EQ(Qx_VecInit(&handle), QX_SUCCESS);
  EXPECT_EQ(handle.size, int32_t{sizeof(VectorHandle)});         // 973 on i386
  EXPECT_EQ(int32_t{handle.renderOption}, QX_RENDER_ANTIALIAS);  // copies: packed fields
  EXPECT_EQ(handle.viewport.right, 0);
  EXPECT_EQ(double{handle.extentHigh.x}, 0.0);
  EXPECT_EQ(Qx_VecFree(&handle), QX_SUCCESS);
}

TEST(VectorDrawing, FreeReleasesEverythingAndMayBeRepeated) {
  const int32_t before = Qx_VecLiveAllocationCount();
  {
    Drawing d;
    std::vector<VectorPoint> points = {Pt(0, 0), Pt(10, 0), Pt(10, 10)};
    auto polygon = Record<VectorPolygonObject>(VECTOR_POLYGON);
    polygon.points = points.data();
    polygon.count = 3;
    polygon.closed = 1;
    ASSERT_EQ(d.Add(polygon), QX_SUCCESS);
    auto text = Record<VectorTextObject>(VECTOR_TEXT);
    char words[] = "Hello";
    text.text = words;
    text.height = 12;
    ASSERT_EQ(d.Add(text), QX_SUCCESS);
    ASSERT_EQ(d.Add(Ellipse(Pt(5, 5), 5, 3, Pen(0), Brush(0))), QX_SUCCESS);
    ASSERT_NE(Qx_VecObjectGetPolyPoint(d.get(), d.Objects()[2]), nullptr);
    EXPECT_GT(Qx_VecLiveAllocationCount(), before);
    ASSERT_EQ(Qx_VecFree(d.get()), QX_SUCCESS);
    EXPECT_EQ(Qx_VecLiveAllocationCount(), before);
    // A second free, and any call on the freed drawing, are harmless.
    EXPECT_EQ(Qx_VecFree(d.get()), QX_SUCCESS);
    EXPECT_EQ(Qx_VecEmpty(d.get()), QX_ERROR_NO_DRAWING);
    EXPECT_EQ(d.Add(polygon), QX_ERROR_NO_DRAWING);
    ASSERT_EQ(Qx_VecInit(d.get()), QX_SUCCESS);
    // Initialising a live drawing again releases what it held.
    const int32_t empty = Qx_VecLiveAllocationCount();
    VectorLayerDesc desc{};
    desc.size = sizeof desc;
    VectorLayerRef layer = nullptr;
    ASSERT_EQ(Qx_VecAddLayer(d.get(), &desc, &layer, 0), QX_SUCCESS);
    ASSERT_EQ(Qx_VecAddObject(d.get(), layer, VECTOR_POLYGON, &polygon, 0), QX_SUCCESS);
    ASSERT_EQ(Qx_VecInit(d.get()), QX_SUCCESS);
    EXPECT_EQ(Qx_VecLiveAllocationCount(), empty);
  }
  EXPECT_EQ(Qx_VecLiveAllocationCount(), before);
}

TEST(VectorDrawing, EmptyKeepsTheDrawingUsable) {
  const int32_t before = Qx_VecLiveAllocationCount();
  Drawing d;
  ASSERT_EQ(d.Add(Line(Pt(0, 0), Pt(5, 5))), QX_SUCCESS);
  ASSERT_EQ(Qx_VecEmpty(d.get()), QX_SUCCESS);
  EXPECT_EQ(d.Add(Line(Pt(0, 0), Pt(5, 5))), QX_ERROR_NO_LAYER);  // the layers went too
  int layers = 0;
  EXPECT_EQ(
      Qx_VecEnumLayers(
          d.get(), [](VectorHandle*, VectorLayerRef, void* n) { return ++*static_cast<int*>(n), QX_SUCCESS; }, &layers),
      QX_SUCCESS);
  EXPECT_EQ(layers, 0);
  ASSERT_EQ(Qx_VecFree(d.get()), QX_SUCCESS);
  EXPECT_EQ(Qx_VecLiveAllocationCount(), before);
  ASSERT_EQ(Qx_VecInit(d.get()), QX_SUCCESS);
}

TEST(VectorDrawing, NullAndForeignDrawingsAreRefused) {
  VectorPoint a{}, b{};
  int32_t w = 1, h = 1;
  EXPECT_LT(Qx_VecInit(nullptr), 0);
  EXPECT_LT(Qx_VecFree(nullptr), 0);
  EXPECT_LT(Qx_VecEmpty(nullptr), 0);
  EXPECT_LT(Qx_VecGetSize(nullptr, QX_SIZE_FIT, &w, &h), 0);
  EXPECT_LT(Qx_VecSetParallelogram(nullptr, nullptr, nullptr), 0);
  EXPECT_LT(Qx_VecGetParallelogram(nullptr, &a, &b), 0);
  EXPECT_LT(Qx_VecSetCamera(nullptr, nullptr), 0);
  EXPECT_LT(Qx_VecSetOrigin(nullptr, nullptr), 0);
  EXPECT_LT(Qx_VecSetPan(nullptr, &a), 0);
  EXPECT_LT(Qx_VecRenderDC(nullptr, nullptr, QX_RENDER_PAPER), 0);
  EXPECT_EQ(Qx_VecObjectGetPolyPoint(nullptr, nullptr), nullptr);

  // Bytes that Qx_VecInit never saw, and a copy of a live handle's bytes.
  VectorHandle zeroed;
  std::memset(&zeroed, 0, sizeof zeroed);
  EXPECT_EQ(Qx_VecEmpty(&zeroed), QX_ERROR_NO_DRAWING);
  Drawing d;
  VectorHandle copy;
  std::memcpy(&copy, d.get(), sizeof copy);
  EXPECT_EQ(Qx_VecEmpty(&copy), QX_ERROR_NO_DRAWING);
  EXPECT_EQ(Qx_VecFree(&copy), QX_SUCCESS);  // holds nothing: the store stays with `d`
  EXPECT_EQ(d.Add(Line(Pt(0, 0), Pt(1, 1))), QX_SUCCESS);
}

TEST(VectorObjects, InitObjectTouchesOnlyTheLibrarysHeaderFields) {
  uint8_t record[384];
  std::memset(record, 0x5A, sizeof record);
  ASSERT_EQ(Qx_VecInitObject(record), QX_SUCCESS);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(record[i], 0x5A) << i;
  for (int i = 8; i < 32; ++i) EXPECT_EQ(record[i], 0) << i;
  for (int i = 32; i < 384; ++i) ASSERT_EQ(record[i], 0x5A) << i;
}

TEST(VectorObjects, AddKeepsDeepCopiesOfPointsAndText) {
  Drawing d;
  std::vector<VectorPoint> points = {Pt(1, 2), Pt(3, 4), Pt(5, 6)};
  auto polygon = Record<VectorPolygonObject>(VECTOR_POLYGON);
  polygon.points = points.data();
  polygon.count = 3;
  polygon.pen = Pen(RGB(1, 2, 3), 4);
  polygon.brush = Brush(RGB(9, 8, 7));
  polygon.closed = 1;
  ASSERT_EQ(d.Add(polygon), QX_SUCCESS);
  std::vector<char> words = {'a', 'b', 'c', '\0'};
  auto text = Record<VectorTextObject>(VECTOR_TEXT);
  text.text = words.data();
  text.position = Pt(7, 8);
  ASSERT_EQ(d.Add(text), QX_SUCCESS);
  // The caller changes and frees its arrays afterwards.
  points[0] = Pt(100, 100);
  points.clear();
  points.shrink_to_fit();
  words[0] = 'X';

  const auto refs = d.Objects();
  ASSERT_EQ(refs.size(), 2u);
  int32_t type;
  std::memcpy(&type, static_cast<const uint8_t*>(refs[0]) + 4, 4);
  EXPECT_EQ(type, VECTOR_POLYGON);

  const int32_t before = Qx_VecLiveAllocationCount();
  alignas(8) uint8_t storage[sizeof(VectorAnyObject)];  // 384 bytes on i386
  std::memset(storage, 0, sizeof storage);
  ASSERT_EQ(Qx_VecGetObject(d.get(), refs[0], VECTOR_POLYGON, storage), QX_SUCCESS);
  auto* got = reinterpret_cast<VectorPolygonObject*>(storage);
  ASSERT_EQ(got->count, 3);
  EXPECT_EQ(got->points[0].x, 1.0);
  EXPECT_EQ(got->points[2].y, 6.0);
  EXPECT_EQ(got->pen.width, 4);
  EXPECT_EQ(got->brush.colour, RGB(9, 8, 7));
  EXPECT_EQ(got->closed, 1);
  // The copy is the caller's: changing it leaves the stored object alone.
  got->points[0].x = -50;
  EXPECT_GT(Qx_VecLiveAllocationCount(), before);
  ASSERT_EQ(Qx_VecFreeObject(VECTOR_POLYGON, storage), QX_SUCCESS);
  EXPECT_EQ(Qx_VecLiveAllocationCount(), before);
  ASSERT_EQ(Qx_VecGetObject(d.get(), refs[0], VECTOR_POLYGON, storage), QX_SUCCESS);
  EXPECT_EQ(got->points[0].x, 1.0);
  ASSERT_EQ(Qx_VecFreeObject(VECTOR_POLYGON, storage), QX_SUCCESS);

  ASSERT_EQ(Qx_VecGetObject(d.get(), refs[1], VECTOR_TEXT, storage), QX_SUCCESS);
  auto* gotText = reinterpret_cast<VectorTextObject*>(storage);
  EXPECT_STREQ(gotText->text, "abc");
  EXPECT_NE(gotText->text, words.data());
  EXPECT_EQ(gotText->position.y, 8.0);
  ASSERT_EQ(Qx_VecFreeObject(VECTOR_TEXT, storage), QX_SUCCESS);
  EXPECT_EQ(Qx_VecLiveAllocationCount(), before);
}

TEST(VectorObjects, ChordFetchedAndReleasedAsPie) {
  Drawing d;
  auto chord = Record<VectorClosedArcObject>(VECTOR_CHORD);
  chord.centre = Pt(10, 10);
  chord.radiusX = chord.radiusY = 5;
  chord.sweep = 180;
  chord.pen = Pen(RGB(0, 0, 255));
  ASSERT_EQ(d.Add(chord), QX_SUCCESS);
  VectorClosedArcObject got{};
  ASSERT_EQ(Qx_VecGetObject(d.get(), d.Objects()[0], VECTOR_PIE, &got), QX_SUCCESS);
  EXPECT_EQ(got.pen.colour, RGB(0, 0, 255));
  EXPECT_EQ(got.sweep, 180.0);
  EXPECT_EQ(Qx_VecFreeObject(VECTOR_PIE, &got), QX_SUCCESS);
  // A type of another layout is refused.
  EXPECT_EQ(Qx_VecGetObject(d.get(), d.Objects()[0], VECTOR_LINE, &got), QX_ERROR_BAD_RECORD);
}

TEST(VectorObjects, RecordSizesOfTheReaderAreAccepted) {
  Drawing d;
  // The reader's text record is zeroed over its full 384 bytes; larger records are fine.
  struct Big {
    VectorObjectHeader header;
    uint8_t rest[600];
  } big{};
  big.header.size = sizeof big;
  big.header.type = VECTOR_LINE;
  EXPECT_EQ(d.Add(big), QX_SUCCESS);
  auto line = Line(Pt(0, 0), Pt(1, 1));
  EXPECT_EQ(line.header.size, int32_t{sizeof(VectorLineObject)});  // 152 on i386
  EXPECT_EQ(d.Add(line), QX_SUCCESS);
}

struct Refusal {
  const char* name;
  int32_t type;
  int32_t size;
  int32_t recordType;
  int32_t count;
  bool nullPoints;
  int32_t expected;
};

class VectorObjectRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(VectorObjectRefusal, NothingIsAddedOrLeaked) {
  const Refusal& c = GetParam();
  Drawing d;
  const int32_t before = Qx_VecLiveAllocationCount();
  VectorPoint points[2] = {Pt(0, 0), Pt(1, 1)};
  alignas(8) uint8_t storage[400];
  std::memset(storage, 0, sizeof storage);
  auto* polygon = reinterpret_cast<VectorPolygonObject*>(storage);
  polygon->header.size = c.size;
  polygon->header.type = c.recordType;
  polygon->points = c.nullPoints ? nullptr : points;
  polygon->count = c.count;
  EXPECT_EQ(Qx_VecAddObject(d.get(), nullptr, c.type, storage, 0), c.expected);
  EXPECT_EQ(Qx_VecLiveAllocationCount(), before);
  EXPECT_TRUE(d.Objects().empty());
}

// 280 bytes on i386.
constexpr int32_t kPolygonSize = sizeof(VectorPolygonObject);

INSTANTIATE_TEST_SUITE_P(
    BadRecords, VectorObjectRefusal,
    ::testing::Values(
        Refusal{"UnknownType", 16, kPolygonSize, 16, 2, false, QX_ERROR_UNKNOWN_TYPE},
        Refusal{"TypeZero", 0, kPolygonSize, 0, 2, false, QX_ERROR_UNKNOWN_TYPE},
        Refusal{"TypeTwentyThree", 23, kPolygonSize, 23, 2, false, QX_ERROR_UNKNOWN_TYPE},
        Refusal{"ClipCountBelowNone", VECTOR_CLIP, static_cast<int32_t>(sizeof(VectorClipObject)), VECTOR_CLIP, -2,
                false, QX_ERROR_BAD_RECORD},
        Refusal{"ClipWithoutRectangles", VECTOR_CLIP, static_cast<int32_t>(sizeof(VectorClipObject)), VECTOR_CLIP, 2,
                true, QX_ERROR_BAD_RECORD},
        Refusal{"RecordTooSmall", VECTOR_POLYGON, kPolygonSize - 4, VECTOR_POLYGON, 2, false, QX_ERROR_BAD_RECORD},
        Refusal{"TypeDiffersFromRecord", VECTOR_POLYGON, kPolygonSize, VECTOR_LINE, 2, false, QX_ERROR_BAD_RECORD},
        Refusal{"NegativeCount", VECTOR_POLYGON, kPolygonSize, VECTOR_POLYGON, -1, false, QX_ERROR_BAD_RECORD},
        Refusal{"AbsurdCount", VECTOR_POLYGON, kPolygonSize, VECTOR_POLYGON, 0x7FFFFFFF, false, QX_ERROR_TOO_LARGE},
        Refusal{"CountWithoutPoints", VECTOR_POLYGON, kPolygonSize, VECTOR_POLYGON, 2, true, QX_ERROR_BAD_RECORD}),
    [](const auto& info) { return std::string(info.param.name); });

// Pixel patterns that cannot be drawn, of pens and brushes alike: nothing
// is added and nothing is left allocated.
TEST(VectorObjects, PixelPatternsThatCannotBeDrawnAreRefused) {
  struct Case {
    const char* name;
    bool pen;
    int32_t width, height;
    bool pixels;
    int32_t expected;
  };
  const Case cases[] = {
      {"BrushWithoutPixels", false, 8, 8, false, QX_ERROR_BAD_RECORD},
      {"BrushOfNoWidth", false, 0, 8, true, QX_ERROR_BAD_RECORD},
      {"BrushOfNegativeHeight", false, 8, -8, true, QX_ERROR_BAD_RECORD},
      {"BrushOfTooManyPixels", false, 4096, VECTOR_PIXEL_PATTERN_MAX_PIXELS / 4096 + 1, true, QX_ERROR_TOO_LARGE},
      {"PenWithoutPixels", true, 8, 8, false, QX_ERROR_BAD_RECORD},
      {"PenOfNoHeight", true, 8, 0, true, QX_ERROR_BAD_RECORD},
      {"PenOfTooManyPixels", true, 65535, 65535, true, QX_ERROR_TOO_LARGE},
  };
  COLORREF pixels[64] = {};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Drawing d;
    const int32_t before = Qx_VecLiveAllocationCount();
    auto rect = Rect(Pt(0, 0), Pt(10, -10), Pen(0), Brush(0));
    if (c.pen) {
      rect.pen.style |= VECTOR_PEN_PIXEL_PATTERN;
      rect.pen.pixelWidth = static_cast<uint16_t>(c.width);
      rect.pen.pixelHeight = static_cast<uint16_t>(c.height);
      rect.pen.pixels = c.pixels ? pixels : nullptr;
    } else {
      rect.brush.style = VECTOR_BRUSH_PIXEL_PATTERN;
      rect.brush.pixelWidth = c.width;
      rect.brush.pixelHeight = c.height;
      rect.brush.pixels = c.pixels ? pixels : nullptr;
    }
    EXPECT_EQ(d.Add(rect), c.expected);
    EXPECT_EQ(Qx_VecLiveAllocationCount(), before);
    EXPECT_TRUE(d.Objects().empty());
  }
}

TEST(VectorObjects, AddNeedsALayer) {
  VectorHandle handle{};
  ASSERT_EQ(Qx_VecInit(&handle), QX_SUCCESS);
  const auto line = Line(Pt(0, 0), Pt(1, 1));
  EXPECT_EQ(Qx_VecAddObject(&handle, nullptr, VECTOR_LINE, &line, 0), QX_ERROR_NO_LAYER);
  int other;
  EXPECT_EQ(Qx_VecSetActiveLayer(&handle, &other), QX_ERROR_NO_LAYER);
  EXPECT_EQ(Qx_VecAddObject(&handle, &other, VECTOR_LINE, &line, 0), QX_ERROR_NO_LAYER);
  EXPECT_EQ(Qx_VecFree(&handle), QX_SUCCESS);
}

TEST(VectorObjects, ForeignObjectReferencesAreRefused) {
  Drawing d, other;
  ASSERT_EQ(other.Add(Line(Pt(0, 0), Pt(1, 1))), QX_SUCCESS);
  VectorLineObject got{};
  VectorPoint low, high;
  const VectorObjectRef foreign = other.Objects()[0];
  EXPECT_EQ(Qx_VecGetObject(d.get(), foreign, VECTOR_LINE, &got), QX_ERROR_UNKNOWN_OBJECT);
  EXPECT_EQ(Qx_VecGetObjectParallelogram(d.get(), foreign, &low, &high, 1), QX_ERROR_UNKNOWN_OBJECT);
  EXPECT_EQ(Qx_VecObjectGetPolyPoint(d.get(), foreign), nullptr);
}

struct EnumLog {
  std::vector<int32_t> types;
  size_t stopAt = 99;
};

TEST(VectorEnumeration, ObjectsComeInInsertionOrderAndTheFirstRefusalStops) {
  Drawing d;
  ASSERT_EQ(d.Add(Rect(Pt(0, 0), Pt(1, 1), Pen(0), Brush(0))), QX_SUCCESS);
  ASSERT_EQ(d.Add(Line(Pt(0, 0), Pt(1, 1))), QX_SUCCESS);
  ASSERT_EQ(d.Add(Arc(Pt(0, 0), 1, 0, 90)), QX_SUCCESS);
  ASSERT_EQ(d.Add(Ellipse(Pt(0, 0), 1, 1, Pen(0), Brush(0))), QX_SUCCESS);
  auto walk = [](VectorHandle*, VectorObjectRef object, void* user) -> int32_t {
    auto* log = static_cast<EnumLog*>(user);
    int32_t type;
    std::memcpy(&type, static_cast<const uint8_t*>(object) + 4, 4);
    log->types.push_back(type);
    return log->types.size() == log->stopAt ? -7 : QX_SUCCESS;
  };
  EnumLog all;
  ASSERT_EQ(Qx_VecEnumObjectsInLayer(d.get(), d.layer, walk, &all, 0), QX_SUCCESS);
  EXPECT_EQ(all.types, (std::vector<int32_t>{3, 2, 9, 7}));
  EnumLog stopped;
  stopped.stopAt = 2;
  EXPECT_EQ(Qx_VecEnumObjectsInLayer(d.get(), d.layer, walk, &stopped, 0), -7);
  EXPECT_EQ(stopped.types, (std::vector<int32_t>{3, 2}));
}

TEST(VectorEnumeration, LayersComeInInsertionOrderAndTheFirstRefusalStops) {
  Drawing d;
  VectorLayerDesc desc{};
  desc.size = sizeof desc;
  desc.visible = 1;
  std::vector<VectorLayerRef> added = {d.layer};
  for (const char* name : {"one", "two"}) {
    std::strcpy(desc.name, name);
    VectorLayerRef layer = nullptr;
    ASSERT_EQ(Qx_VecAddLayer(d.get(), &desc, &layer, 0), QX_SUCCESS);
    added.push_back(layer);
  }
  // Objects go to the active layer.
  ASSERT_EQ(Qx_VecSetActiveLayer(d.get(), added[2]), QX_SUCCESS);
  ASSERT_EQ(d.Add(Line(Pt(0, 0), Pt(1, 1))), QX_SUCCESS);
  struct Seen {
    std::vector<VectorLayerRef> layers;
    int32_t result = QX_SUCCESS;
  };
  auto walk = [](VectorHandle*, VectorLayerRef layer, void* user) -> int32_t {
    auto* seen = static_cast<Seen*>(user);
    seen->layers.push_back(layer);
    return seen->layers.size() == 2 ? seen->result : QX_SUCCESS;
  };
  Seen all;
  ASSERT_EQ(Qx_VecEnumLayers(d.get(), walk, &all), QX_SUCCESS);
  EXPECT_EQ(all.layers, added);
  Seen stopped;
  stopped.result = 0;  // anything but SUCCESS stops, 0 included
  EXPECT_EQ(Qx_VecEnumLayers(d.get(), walk, &stopped), 0);
  EXPECT_EQ(stopped.layers.size(), 2u);

  int count = 0;
  auto counter = [](VectorHandle*, VectorObjectRef, void* n) -> int32_t { return ++*static_cast<int*>(n), QX_SUCCESS; };
  ASSERT_EQ(Qx_VecEnumObjectsInLayer(d.get(), added[0], counter, &count, 0), QX_SUCCESS);
  EXPECT_EQ(count, 0);
  ASSERT_EQ(Qx_VecEnumObjectsInLayer(d.get(), added[2], counter, &count, 0), QX_SUCCESS);
  EXPECT_EQ(count, 1);
}

TEST(VectorPens, LogicalPenAndBrush) {
  const VectorPen pen = Pen(RGB(0x99, 0x66, 0x33), 3, VECTOR_PEN_NULL);
  LOGPEN logical{};
  ASSERT_EQ(Qx_VecGetLogPen(&pen, &logical), QX_SUCCESS);
  EXPECT_EQ(logical.lopnStyle, 5u);
  EXPECT_EQ(logical.lopnWidth.x, 3);
  EXPECT_EQ(logical.lopnColor, 0x336699u);
  const VectorBrush brush = Brush(RGB(1, 2, 3), VECTOR_BRUSH_HOLLOW);
  LOGBRUSH logicalBrush{};
  ASSERT_EQ(Qx_VecGetLogBrush(&brush, &logicalBrush), QX_SUCCESS);
  EXPECT_EQ(logicalBrush.lbStyle, 1u);
  EXPECT_EQ(logicalBrush.lbColor, 0x030201u);
  EXPECT_LT(Qx_VecGetLogPen(nullptr, &logical), 0);
  EXPECT_LT(Qx_VecGetLogBrush(&brush, nullptr), 0);
}

TEST(VectorPoints, PointCopyCopiesAllFields) {
  VectorPoint source = Pt(1.5, -2.5);
  source.z = 3;
  VectorPoint destination{};
  ASSERT_EQ(Qx_VecPointCopy(&destination, &source), QX_SUCCESS);
  EXPECT_EQ(destination.x, 1.5);
  EXPECT_EQ(destination.y, -2.5);
  EXPECT_EQ(destination.z, 3.0);
  EXPECT_LT(Qx_VecPointCopy(nullptr, &source), 0);
}

}  // namespace
