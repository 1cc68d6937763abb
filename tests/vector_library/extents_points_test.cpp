// Extents of objects and drawings, sizes, and point lists.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/vector/qxveclib.h"
#include "tests/vector_library/drawing_fixture.h"

namespace {

using namespace qxtest;

struct ExtentCase {
  const char* name;
  std::function<int32_t(Drawing&)> add;
  double lowX, lowY, highX, highY;
};

VectorPoint kTriangle[] = {{0, 0, 0, {}}, {10, -5, 0, {}}, {4, 8, 0, {}}};
VectorPoint kChain[] = {{0, 0, 0, {}}, {0, 10, 0, {}}, {10, 10, 0, {}}, {10, 0, 0, {}}, {99, 99, 0, {}}};
VectorPoint kSquareSpline[] = {{0, 0, 0, {}}, {10, 0, 0, {}}, {10, 10, 0, {}}};
uint8_t kPathTypes[] = {VECTOR_SEGMENT_MOVE, VECTOR_SEGMENT_LINE, VECTOR_SEGMENT_MOVE};

class VectorObjectExtent : public ::testing::TestWithParam<ExtentCase> {};

TEST_P(VectorObjectExtent, IsTheShapesBoundingBox) {
  const ExtentCase& c = GetParam();
  Drawing d;
  ASSERT_EQ(c.add(d), QX_SUCCESS);
  VectorPoint low, high;
  ASSERT_EQ(Qx_VecGetObjectParallelogram(d.get(), d.Objects()[0], &low, &high, QX_EXTENT_GEOMETRY), QX_SUCCESS);
  EXPECT_NEAR(low.x, c.lowX, 1e-9);
  EXPECT_NEAR(low.y, c.lowY, 1e-9);
  EXPECT_NEAR(high.x, c.highX, 1e-9);
  EXPECT_NEAR(high.y, c.highY, 1e-9);
  // The drawing of one object has the object's extent, at its extent fields
  // (bytes 565 and 593 on i386).
  ASSERT_EQ(Qx_VecSetParallelogram(d.get(), nullptr, nullptr), QX_SUCCESS);
  constexpr size_t kLow = offsetof(VectorHandle, extentLow), kHigh = offsetof(VectorHandle, extentHigh);
  double bytes[4];
  std::memcpy(&bytes[0], reinterpret_cast<const uint8_t*>(d.get()) + kLow, 8);
  std::memcpy(&bytes[1], reinterpret_cast<const uint8_t*>(d.get()) + kLow + 8, 8);
  std::memcpy(&bytes[2], reinterpret_cast<const uint8_t*>(d.get()) + kHigh, 8);
  std::memcpy(&bytes[3], reinterpret_cast<const uint8_t*>(d.get()) + kHigh + 8, 8);
  EXPECT_NEAR(bytes[0], c.lowX, 1e-9);
  EXPECT_NEAR(bytes[1], c.lowY, 1e-9);
  EXPECT_NEAR(bytes[2], c.highX, 1e-9);
  EXPECT_NEAR(bytes[3], c.highY, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    EveryType, VectorObjectExtent,
    ::testing::Values(
        ExtentCase{"Point",
                   [](Drawing& d) {
                     auto r = Record<VectorPointObject>(VECTOR_POINT);
                     r.point = Pt(3, -4);
                     return d.Add(r);
                   },
                   3, -4, 3, -4},
        ExtentCase{"Line", [](Drawing& d) { return d.Add(Line(Pt(5, -2), Pt(-1, 7))); }, -1, -2, 5, 7},
        ExtentCase{"Rectangle", [](Drawing& d) { return d.Add(Rect(Pt(10, -20), Pt(0, 0), Pen(0), Brush(0))); }, 0, -20,
                   10, 0},
        ExtentCase{"Polyline",
                   [](Drawing& d) {
                     auto r = Record<VectorPolylineObject>(VECTOR_POLYLINE);
                     r.points = kTriangle;
                     r.count = 3;
                     return d.Add(r);
                   },
                   0, -5, 10, 8},
        // The chain's control points lie outside; the fifth point is no full segment.
        ExtentCase{"Bezier",
                   [](Drawing& d) {
                     auto r = Record<VectorPolylineObject>(VECTOR_BEZIER);
                     r.points = kChain;
                     r.count = 5;
                     return d.Add(r);
                   },
                   0, 0, 10, 7.5},
        ExtentCase{"Polygon",
                   [](Drawing& d) {
                     auto r = Record<VectorPolygonObject>(VECTOR_POLYGON);
                     r.points = kTriangle;
                     r.count = 3;
                     r.closed = 1;
                     return d.Add(r);
                   },
                   0, -5, 10, 8},
        ExtentCase{"Ellipse", [](Drawing& d) { return d.Add(Ellipse(Pt(50, -25), 50, 25, Pen(0), Brush(0))); }, 0, -50,
                   100, 0},
        ExtentCase{"Circle",
                   [](Drawing& d) { return d.Add(Ellipse(Pt(0, 0), 4, 99, Pen(0), Brush(0), VECTOR_CIRCLE)); }, -4, -4,
                   4, 4},
        // A quarter from twelve o'clock to nine o'clock, and one across three o'clock.
        ExtentCase{"ArcQuarter", [](Drawing& d) { return d.Add(Arc(Pt(0, 0), 10, 90, 90)); }, -10, 0, 0, 10},
        ExtentCase{"ArcAcrossThree", [](Drawing& d) { return d.Add(Arc(Pt(0, 0), 10, -45, 90)); },
                   10 * std::cos(M_PI / 4), -10 * std::sin(M_PI / 4), 10, 10 * std::sin(M_PI / 4)},
        ExtentCase{"Pie",
                   [](Drawing& d) {
                     auto r = Record<VectorClosedArcObject>(VECTOR_PIE);
                     r.centre = Pt(0, 0);
                     r.radiusX = 20;
                     r.radiusY = 10;
                     r.startAngle = 0;
                     r.sweep = 90;
                     return d.Add(r);
                   },
                   0, 0, 20, 10},
        ExtentCase{"Chord",
                   [](Drawing& d) {
                     auto r = Record<VectorClosedArcObject>(VECTOR_CHORD);
                     r.centre = Pt(0, 0);
                     r.radiusX = r.radiusY = 10;
                     r.startAngle = 0;
                     r.sweep = -180;
                     return d.Add(r);
                   },
                   -10, -10, 10, 0},
        ExtentCase{"Path",
                   [](Drawing& d) {
                     auto r = Record<VectorPathObject>(VECTOR_PATH);
                     r.points = kTriangle;
                     r.segmentTypes = kPathTypes;
                     r.count = 3;
                     return d.Add(r);
                   },
                   0, -5, 10, 8},
        // A Catmull-Rom curve through (0,0), (10,0), (10,10) with doubled ends: its first
        // segment's controls are (10/6, 0) and (10 - 10/6, -10/6), so it dips to y = -20/27.
        ExtentCase{"Spline",
                   [](Drawing& d) {
                     auto r = Record<VectorSplineObject>(VECTOR_SPLINE);
                     r.points = kSquareSpline;
                     r.count = 3;
                     return d.Add(r);
                   },
                   0, -20.0 / 27, 10 + 20.0 / 27, 10}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VectorExtent, DrawingExtentCoversAllObjectsAndEmptyIsZero) {
  Drawing d;
  ASSERT_EQ(Qx_VecSetParallelogram(d.get(), nullptr, nullptr), QX_SUCCESS);
  VectorPoint low, high;
  ASSERT_EQ(Qx_VecGetParallelogram(d.get(), &low, &high), QX_SUCCESS);
  EXPECT_EQ(low.x, 0.0);
  EXPECT_EQ(high.y, 0.0);
  ASSERT_EQ(d.Add(Line(Pt(0, -480), Pt(100, -100))), QX_SUCCESS);
  ASSERT_EQ(d.Add(Ellipse(Pt(600, -20), 40, 20, Pen(0), Brush(0))), QX_SUCCESS);
  ASSERT_EQ(Qx_VecSetParallelogram(d.get(), nullptr, nullptr), QX_SUCCESS);
  ASSERT_EQ(Qx_VecGetParallelogram(d.get(), &low, &high), QX_SUCCESS);
  EXPECT_EQ(low.x, 0.0);
  EXPECT_EQ(low.y, -480.0);
  EXPECT_EQ(high.x, 640.0);
  EXPECT_EQ(high.y, 0.0);
  // Pens are left out of the extent; the object's extent may include them.
  VectorPoint objectLow, objectHigh;
  auto wide = Line(Pt(0, 0), Pt(10, 0), Pen(0, 4));
  ASSERT_EQ(d.Add(wide), QX_SUCCESS);
  ASSERT_EQ(Qx_VecGetObjectParallelogram(d.get(), d.Objects()[2], &objectLow, &objectHigh, QX_EXTENT_WITH_PEN),
            QX_SUCCESS);
  EXPECT_EQ(objectLow.y, -2.0);
  EXPECT_EQ(objectHigh.x, 12.0);
  // Emptied, the drawing's extent is zero again.
  ASSERT_EQ(Qx_VecEmpty(d.get()), QX_SUCCESS);
  ASSERT_EQ(Qx_VecSetParallelogram(d.get(), nullptr, nullptr), QX_SUCCESS);
  ASSERT_EQ(Qx_VecGetParallelogram(d.get(), &low, &high), QX_SUCCESS);
  EXPECT_EQ(low.y, 0.0);
  EXPECT_EQ(high.x, 0.0);
}

TEST(VectorExtent, TwoPointsFixTheExtentUntilTheNextRecomputation) {
  Drawing d;
  ASSERT_EQ(d.Add(Rect(Pt(0, 0), Pt(200, -100), Pen(0), Brush(0))), QX_SUCCESS);
  const VectorPoint a = Pt(50, 10), b = Pt(-50, -40);  // any two corners
  ASSERT_EQ(Qx_VecSetParallelogram(d.get(), &a, &b), QX_SUCCESS);
  VectorPoint low, high;
  ASSERT_EQ(Qx_VecGetParallelogram(d.get(), &low, &high), QX_SUCCESS);
  EXPECT_EQ(low.x, -50.0);
  EXPECT_EQ(low.y, -40.0);
  EXPECT_EQ(high.x, 50.0);
  int32_t w = 0, h = 0;
  ASSERT_EQ(Qx_VecGetSize(d.get(), QX_SIZE_NATURAL, &w, &h), QX_SUCCESS);
  EXPECT_EQ(w, 100);
  EXPECT_EQ(h, 50);
  ASSERT_EQ(Qx_VecSetParallelogram(d.get(), nullptr, nullptr), QX_SUCCESS);
  ASSERT_EQ(Qx_VecGetSize(d.get(), QX_SIZE_NATURAL, &w, &h), QX_SUCCESS);
  EXPECT_EQ(w, 200);
  EXPECT_EQ(Qx_VecSetParallelogram(d.get(), &a, nullptr), QX_ERROR_INVALID_ARGUMENT);
}

TEST(VectorExtent, CraftedArcAnglesEndAndStayInsideTheCircle) {
  // A start of 3e18 degrees once made the quarter-point walk stand still: 90 is below its precision.
  struct Angles {
    double start, sweep;
  };
  for (const Angles& a : {Angles{3e18, 360}, Angles{-1e300, 1e300}, Angles{NAN, 90}, Angles{0, INFINITY}}) {
    Drawing d;
    ASSERT_EQ(d.Add(Arc(Pt(0, 0), 10, a.start, a.sweep)), QX_SUCCESS);
    VectorPoint low, high;
    ASSERT_EQ(Qx_VecGetObjectParallelogram(d.get(), d.Objects()[0], &low, &high, 1), QX_SUCCESS);
    EXPECT_GE(low.x, -10.0);
    EXPECT_LE(high.y, 10.0);
    VectorPolyPoint* list = Qx_VecObjectGetPolyPoint(d.get(), d.Objects()[0]);
    ASSERT_NE(list, nullptr);
    EXPECT_LE(list->count, 13);
  }
}

TEST(VectorExtent, TextExtentFollowsItsHeightAndLength) {
  Drawing d;
  auto text = Record<VectorTextObject>(VECTOR_TEXT);
  char words[] = "Wide words";
  text.text = words;
  text.height = 20;
  text.position = Pt(10, -100);
  text.font.size = sizeof(VectorFontRecord);
  std::strcpy(text.font.font.lfFaceName, "Arial");
  ASSERT_EQ(d.Add(text), QX_SUCCESS);
  char shortWords[] = "W";
  text.text = shortWords;
  ASSERT_EQ(d.Add(text), QX_SUCCESS);
  VectorPoint low, high, shortLow, shortHigh;
  ASSERT_EQ(Qx_VecGetObjectParallelogram(d.get(), d.Objects()[0], &low, &high, 1), QX_SUCCESS);
  ASSERT_EQ(Qx_VecGetObjectParallelogram(d.get(), d.Objects()[1], &shortLow, &shortHigh, 1), QX_SUCCESS);
  EXPECT_EQ(low.x, 10.0);
  EXPECT_GT(high.x - low.x, 60.0);  // ten characters of a 20-unit face
  EXPECT_LT(high.x - low.x, 200.0);
  EXPECT_LT(shortHigh.x - shortLow.x, 25.0);
  EXPECT_GT(high.y, -100.0 + 10.0);  // ascent above the baseline
  EXPECT_LT(low.y, -100.0);          // descent below it
  EXPECT_LT(high.y - low.y, 30.0);
}

TEST(VectorSize, ModesKeepFitOrTakeTheExtent) {
  Drawing d;
  int32_t w = 400, h = 400;
  EXPECT_EQ(Qx_VecGetSize(d.get(), QX_SIZE_FIT, &w, &h), QX_ERROR_EMPTY_EXTENT);
  EXPECT_EQ(Qx_VecGetSize(d.get(), QX_SIZE_KEEP, &w, &h), QX_SUCCESS);
  EXPECT_EQ(w, 400);
  ASSERT_EQ(d.Add(Rect(Pt(0, 0), Pt(200, -100), Pen(0), Brush(0))), QX_SUCCESS);
  ASSERT_EQ(Qx_VecSetParallelogram(d.get(), nullptr, nullptr), QX_SUCCESS);
  EXPECT_EQ(Qx_VecGetSize(d.get(), QX_SIZE_KEEP, &w, &h), QX_SUCCESS);
  EXPECT_EQ(w, 400);
  EXPECT_EQ(h, 400);
  ASSERT_EQ(Qx_VecGetSize(d.get(), QX_SIZE_FIT, &w, &h), QX_SUCCESS);
  EXPECT_EQ(w, 400);
  EXPECT_EQ(h, 200);
  w = 50;
  h = 400;
  ASSERT_EQ(Qx_VecGetSize(d.get(), QX_SIZE_FIT, &w, &h), QX_SUCCESS);
  EXPECT_EQ(w, 50);
  EXPECT_EQ(h, 25);
  ASSERT_EQ(Qx_VecGetSize(d.get(), QX_SIZE_NATURAL, &w, &h), QX_SUCCESS);
  EXPECT_EQ(w, 200);
  EXPECT_EQ(h, 100);
  EXPECT_EQ(Qx_VecGetSize(d.get(), 7, &w, &h), QX_ERROR_INVALID_ARGUMENT);
  w = 0;
  EXPECT_EQ(Qx_VecGetSize(d.get(), QX_SIZE_FIT, &w, &h), QX_ERROR_INVALID_ARGUMENT);
}

TEST(VectorSize, AFlatDrawingFitsAlongItsLength) {
  Drawing d;
  ASSERT_EQ(d.Add(Line(Pt(0, 5), Pt(100, 5))), QX_SUCCESS);
  int32_t w = 300, h = 300;
  ASSERT_EQ(Qx_VecGetSize(d.get(), QX_SIZE_FIT, &w, &h), QX_SUCCESS);
  EXPECT_EQ(w, 300);
  EXPECT_EQ(h, 1);
}

bool OnEllipse(const VectorPoint& p, double cx, double cy, double rx, double ry) {
  const double value = std::pow((p.x - cx) / rx, 2) + std::pow((p.y - cy) / ry, 2);
  return std::fabs(value - 1) < 1e-9;
}

TEST(VectorPolyPoints, EllipseOutlineIsFourClosedCubicQuarters) {
  Drawing d;
  ASSERT_EQ(d.Add(Ellipse(Pt(50, -25), 50, 25, Pen(0), Brush(0))), QX_SUCCESS);
  const int32_t before = Qx_VecLiveAllocationCount();
  VectorPolyPoint* list = Qx_VecObjectGetPolyPoint(d.get(), d.Objects()[0]);
  ASSERT_NE(list, nullptr);
  EXPECT_GT(Qx_VecLiveAllocationCount(), before);                      // kept with the object
  EXPECT_EQ(Qx_VecObjectGetPolyPoint(d.get(), d.Objects()[0]), list);  // made once
  ASSERT_EQ(list->count, 13);
  EXPECT_EQ(list->segmentTypes[0], VECTOR_SEGMENT_MOVE);
  for (int i = 1; i < 10; ++i) EXPECT_EQ(list->segmentTypes[i], VECTOR_SEGMENT_BEZIER) << i;
  for (int i = 10; i < 13; ++i) EXPECT_EQ(list->segmentTypes[i], VECTOR_SEGMENT_BEZIER_CLOSE) << i;
  // Segment ends at three, twelve, nine and six o'clock, back to the start.
  const double ends[5][2] = {{100, -25}, {50, 0}, {0, -25}, {50, -50}, {100, -25}};
  for (int k = 0; k < 5; ++k) {
    EXPECT_NEAR(list->points[3 * k].x, ends[k][0], 1e-9) << k;
    EXPECT_NEAR(list->points[3 * k].y, ends[k][1], 1e-9) << k;
  }
  // The first control point leaves three o'clock straight up, by the usual 0.5523 of the radius.
  EXPECT_NEAR(list->points[1].x, 100, 1e-9);
  EXPECT_NEAR(list->points[1].y, -25 + 25 * 0.5522847498, 1e-6);
}

TEST(VectorPolyPoints, ArcOutlineFollowsStartAndSweep) {
  Drawing d;
  // Start 90 (twelve o'clock), sweep -180: clockwise over three o'clock to six.
  ASSERT_EQ(d.Add(Arc(Pt(25, -25), 25, 90, -180)), QX_SUCCESS);
  VectorPolyPoint* list = Qx_VecObjectGetPolyPoint(d.get(), d.Objects()[0]);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count, 7);
  EXPECT_EQ(list->segmentTypes[0], VECTOR_SEGMENT_MOVE);
  for (int i = 1; i < 7; ++i) EXPECT_EQ(list->segmentTypes[i], VECTOR_SEGMENT_BEZIER) << i;  // open
  EXPECT_NEAR(list->points[0].x, 25, 1e-9);
  EXPECT_NEAR(list->points[0].y, 0, 1e-9);
  EXPECT_NEAR(list->points[3].x, 50, 1e-9);
  EXPECT_NEAR(list->points[3].y, -25, 1e-9);
  EXPECT_NEAR(list->points[6].x, 25, 1e-9);
  EXPECT_NEAR(list->points[6].y, -50, 1e-9);
  for (int i : {0, 3, 6}) EXPECT_TRUE(OnEllipse(list->points[i], 25, -25, 25, 25)) << i;
}

TEST(VectorPolyPoints, CreatedListsBelongToTheCaller) {
  auto spline = Record<VectorSplineObject>(VECTOR_CLOSED_SPLINE);
  VectorPoint points[] = {Pt(0, 0), Pt(10, 0), Pt(10, 10), Pt(0, 10)};
  spline.points = points;
  spline.count = 4;
  const int32_t before = Qx_VecLiveAllocationCount();
  VectorPolyPoint list{};
  ASSERT_EQ(Qx_VecCreatePolyPoint(&spline, &list), QX_SUCCESS);
  EXPECT_GT(Qx_VecLiveAllocationCount(), before);
  // Through every point, a cubic segment per point, closed.
  ASSERT_EQ(list.count, 1 + 3 * 4);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(list.points[3 * k].x, points[k].x);
    EXPECT_EQ(list.points[3 * k].y, points[k].y);
  }
  EXPECT_EQ(list.points[12].x, 0.0);
  EXPECT_EQ(list.segmentTypes[12], VECTOR_SEGMENT_BEZIER_CLOSE);
  ASSERT_EQ(Qx_VecFreePolyPoint(&list), QX_SUCCESS);
  EXPECT_EQ(list.points, nullptr);
  EXPECT_EQ(Qx_VecLiveAllocationCount(), before);

  spline.count = 0x7FFFFFFF;
  EXPECT_EQ(Qx_VecCreatePolyPoint(&spline, &list), QX_ERROR_TOO_LARGE);
  EXPECT_EQ(list.points, nullptr);
  auto text = Record<VectorTextObject>(VECTOR_TEXT);
  EXPECT_EQ(Qx_VecCreatePolyPoint(&text, &list), QX_ERROR_UNKNOWN_TYPE);
  EXPECT_EQ(Qx_VecLiveAllocationCount(), before);
}

TEST(VectorPolyPoints, BrokenPathsAreMadeWellFormed) {
  // Starts with a line, has an unknown type and ends with a short cubic segment.
  VectorPoint points[] = {Pt(0, 0), Pt(1, 0), Pt(2, 0), Pt(3, 0), Pt(4, 0)};
  uint8_t types[] = {VECTOR_SEGMENT_LINE, 9, VECTOR_SEGMENT_LINE, VECTOR_SEGMENT_BEZIER, VECTOR_SEGMENT_BEZIER};
  auto path = Record<VectorPathObject>(VECTOR_PATH);
  path.points = points;
  path.segmentTypes = types;
  path.count = 5;
  VectorPolyPoint list{};
  ASSERT_EQ(Qx_VecCreatePolyPoint(&path, &list), QX_SUCCESS);
  ASSERT_EQ(list.count, 4);
  EXPECT_EQ(list.segmentTypes[0], VECTOR_SEGMENT_MOVE);
  EXPECT_EQ(list.points[1].x, 2.0);
  EXPECT_EQ(list.segmentTypes[2], VECTOR_SEGMENT_LINE);
  EXPECT_EQ(list.segmentTypes[3], VECTOR_SEGMENT_LINE);
  ASSERT_EQ(Qx_VecFreePolyPoint(&list), QX_SUCCESS);
}

TEST(VectorTransform, ApplyMovesObjectsAndTheirExtent) {
  Drawing d;
  ASSERT_EQ(d.Add(Ellipse(Pt(10, 10), 4, 2, Pen(0), Brush(0))), QX_SUCCESS);
  ASSERT_EQ(d.Add(Arc(Pt(0, 0), 1, 0, 90)), QX_SUCCESS);
  const VectorTransform mirror = {2, 0, 0, -2, 5, 0};  // scale by 2, flip y, move right by 5
  ASSERT_EQ(Qx_VecApplyTransformation(d.get(), &mirror), QX_SUCCESS);
  VectorEllipseObject ellipse{};
  ASSERT_EQ(Qx_VecGetObject(d.get(), d.Objects()[0], VECTOR_ELLIPSE, &ellipse), QX_SUCCESS);
  EXPECT_EQ(ellipse.centre.x, 25.0);
  EXPECT_EQ(ellipse.centre.y, -20.0);
  EXPECT_EQ(ellipse.radiusX, 8.0);
  EXPECT_EQ(ellipse.radiusY, 4.0);
  VectorArcObject arc{};
  ASSERT_EQ(Qx_VecGetObject(d.get(), d.Objects()[1], VECTOR_ARC, &arc), QX_SUCCESS);
  EXPECT_EQ(arc.radius, 2.0);
  EXPECT_NEAR(arc.startAngle, 0, 1e-12);
  EXPECT_EQ(arc.sweep, -90.0);  // mirrored: now clockwise
  ASSERT_EQ(Qx_VecSetParallelogram(d.get(), nullptr, nullptr), QX_SUCCESS);
  EXPECT_EQ(double{d.get()->extentLow.y}, -24.0);  // copies: packed fields
  EXPECT_EQ(double{d.get()->extentHigh.x}, 33.0);
}

}  // namespace
