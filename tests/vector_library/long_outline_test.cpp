// Outlines of more than 4096 points, which the library rasterises itself on
// image surfaces: the even-odd rule of paths with holes, the inverting
// brush, crisp rendering, and points far outside the surface or not numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/vector/qxveclib.h"
#include "tests/vector_library/drawing_fixture.h"

namespace {

using namespace qxtest;

constexpr uint32_t kRed = 0xFF0000;
constexpr int kPointsPerSide = 1500;  // four sides: 6000 points, a long outline

// The square (left, top) to (right, bottom), y upward, walked clockwise in
// many points; `reverse` walks it the other way.
void AppendSquare(std::vector<VectorPoint>* points, double left, double top, double right, double bottom,
                  bool reverse = false) {
  std::vector<VectorPoint> side;
  for (int i = 0; i < kPointsPerSide; ++i) side.push_back(Pt(left + (right - left) * i / kPointsPerSide, top));
  for (int i = 0; i < kPointsPerSide; ++i) side.push_back(Pt(right, top + (bottom - top) * i / kPointsPerSide));
  for (int i = 0; i < kPointsPerSide; ++i) side.push_back(Pt(right - (right - left) * i / kPointsPerSide, bottom));
  for (int i = 0; i < kPointsPerSide; ++i) side.push_back(Pt(left, bottom - (bottom - top) * i / kPointsPerSide));
  if (reverse) std::reverse(side.begin(), side.end());
  points->insert(points->end(), side.begin(), side.end());
}

// A drawing of 200 x 200 units (y from -200 to 0) on a 200 x 200 canvas.
void AddExtent(Drawing& d) {
  ASSERT_EQ(d.Add(Rect(Pt(0, 0), Pt(200, -200), Pen(0, 1, VECTOR_PEN_NULL), Brush(0, VECTOR_BRUSH_HOLLOW))),
            QX_SUCCESS);
}

TEST(LongOutlineRender, PathWithAHoleFillsByTheEvenOddRuleCrispOrNot) {
  for (const int32_t option : {0, QX_RENDER_CRISP}) {
    for (const bool reversed : {false, true}) {
      SCOPED_TRACE(std::string(option ? "crisp" : "antialiased") + (reversed ? ", hole reversed" : ""));
      Drawing d;
      AddExtent(d);
      std::vector<VectorPoint> points;
      AppendSquare(&points, 20, -20, 180, -180);
      AppendSquare(&points, 60, -60, 140, -140, reversed);  // the hole, either way round
      std::vector<uint8_t> types(points.size(), VECTOR_SEGMENT_LINE);
      types[0] = types[4 * kPointsPerSide] = VECTOR_SEGMENT_MOVE;
      types[4 * kPointsPerSide - 1] = types.back() = VECTOR_SEGMENT_LINE_CLOSE;
      auto path = Record<VectorPathObject>(VECTOR_PATH);
      path.points = points.data();
      path.segmentTypes = types.data();
      path.count = static_cast<int32_t>(points.size());
      path.pen = Pen(0, 1, VECTOR_PEN_NULL);
      path.brush = Brush(RGB(255, 0, 0));
      ASSERT_EQ(d.Add(path), QX_SUCCESS);
      Canvas canvas(200, 200);
      SetRect(&d.get()->viewport, 0, 0, 200, 200);
      d.get()->renderOption = option;
      ASSERT_EQ(Qx_VecRenderDC(&canvas.context, d.get(), QX_RENDER_PAPER), QX_SUCCESS);
      EXPECT_EQ(canvas.At(40, 40), kRed);
      EXPECT_EQ(canvas.At(170, 100), kRed);
      EXPECT_EQ(canvas.At(100, 100), kWhite) << "the hole";
      EXPECT_EQ(canvas.At(10, 100), kWhite);
      EXPECT_EQ(canvas.At(190, 190), kWhite);
      // Crisp edges have no shade between the colours.
      if (option == QX_RENDER_CRISP) {
        for (int x = 15; x < 25; ++x) EXPECT_TRUE(canvas.At(x, 100) == kRed || canvas.At(x, 100) == kWhite) << x;
      }
    }
  }
}

TEST(LongOutlineRender, InvertingBrushTurnsWhatLiesBelow) {
  Drawing d;
  AddExtent(d);
  ASSERT_EQ(d.Add(Rect(Pt(0, 0), Pt(100, -200), Pen(0, 1, VECTOR_PEN_NULL), Brush(RGB(255, 0, 0)))), QX_SUCCESS);
  std::vector<VectorPoint> points;
  AppendSquare(&points, 50, -50, 150, -150);
  auto polygon = Record<VectorPolygonObject>(VECTOR_POLYGON);
  polygon.points = points.data();
  polygon.count = static_cast<int32_t>(points.size());
  polygon.closed = 1;
  polygon.pen = Pen(0, 1, VECTOR_PEN_NULL);
  polygon.brush = Brush(0, VECTOR_BRUSH_INVERT);
  ASSERT_EQ(d.Add(polygon), QX_SUCCESS);
  Canvas canvas(200, 200);
  SetRect(&d.get()->viewport, 0, 0, 200, 200);
  ASSERT_EQ(Qx_VecRenderDC(&canvas.context, d.get(), QX_RENDER_PAPER), QX_SUCCESS);
  EXPECT_EQ(canvas.At(75, 100), 0x00FFFFu) << "red inverted";
  EXPECT_EQ(canvas.At(125, 100), 0u) << "white inverted";
  EXPECT_EQ(canvas.At(25, 100), kRed);
  EXPECT_EQ(canvas.At(175, 100), kWhite);
}

// Points a billion units away, and points that are no numbers, leave the
// render successful and the polygon drawn around them (the camera shows the
// square, not the far extent).
TEST(LongOutlineRender, FarAndNotANumberPointsAreDrawnAround) {
  std::vector<VectorPoint> points;
  AppendSquare(&points, 20, -20, 180, -180);
  points.insert(points.begin() + 10, Pt(1e9, -1e9));
  points.insert(points.begin() + 20, Pt(std::numeric_limits<double>::quiet_NaN(), -100));
  points.insert(points.begin() + 30, Pt(-1e300, 1e300));
  for (const bool framed : {false, true}) {
    SCOPED_TRACE(framed ? "framed" : "filled");
    Drawing d;
    AddExtent(d);
    auto polygon = Record<VectorPolygonObject>(VECTOR_POLYGON);
    polygon.points = points.data();
    polygon.count = static_cast<int32_t>(points.size());
    polygon.closed = 1;
    polygon.pen = framed ? Pen(RGB(255, 0, 0), 3) : Pen(0, 1, VECTOR_PEN_NULL);
    polygon.brush = framed ? Brush(0, VECTOR_BRUSH_HOLLOW) : Brush(RGB(255, 0, 0));
    ASSERT_EQ(d.Add(polygon), QX_SUCCESS);
    const VectorCamera camera = {Pt(0, -200), Pt(200, 0)};
    ASSERT_EQ(Qx_VecSetCamera(d.get(), &camera), QX_SUCCESS);
    Canvas canvas(200, 200);
    SetRect(&d.get()->viewport, 0, 0, 200, 200);
    ASSERT_EQ(Qx_VecRenderDC(&canvas.context, d.get(), QX_RENDER_PAPER), QX_SUCCESS);
    int red = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 200; ++x) red += canvas.At(x, y) == kRed;
    EXPECT_GT(red, framed ? 1000 : 10000);
    EXPECT_EQ(canvas.At(5, 195), kWhite);
  }
}

}  // namespace
