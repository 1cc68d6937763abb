// What each drawing opcode becomes: coordinates, pens and brushes by verb,
// the last rectangle, the pen and text positions, colours and text records.
#include <gtest/gtest.h>

#include <algorithm>

#include "pict_vector_read/vector_handlers.h"
#include "support/test_host.h"
#include "vector_read/vector_read_helpers.h"

namespace pict_test {
namespace {

constexpr COLORREF kWhite = 0xFFFFFF;

std::vector<RecordedObject> Objects(const PictureBuilder& picture) {
  KernelLeakCheck leaks;
  Recorder recorder;
  EXPECT_EQ(ReadWithRecorder(picture.bytes(), recorder).code, SUCCESS);
  return recorder.objects;
}

PictureBuilder& Polygon(PictureBuilder& picture, uint32_t opcode, const std::vector<std::pair<int, int>>& points) {
  picture.Op(opcode).U16(10 + 4 * static_cast<int>(points.size())).Rect(0, 0, 100, 100);
  for (auto [v, h] : points) picture.Point(v, h);
  return picture;
}

PictureBuilder& Text(PictureBuilder& picture, uint32_t opcode, std::vector<uint32_t> header, const std::string& text) {
  picture.Op(opcode);
  for (uint32_t b : header) picture.U8(b);
  picture.U8(static_cast<uint32_t>(text.size()));
  for (char c : text) picture.U8(static_cast<uint8_t>(c));
  return picture;
}

// v, h as the four bytes of LongText's point.
std::vector<uint32_t> At(int v, int h) {
  return {static_cast<uint32_t>(v >> 8) & 0xFF, static_cast<uint32_t>(v) & 0xFF, static_cast<uint32_t>(h >> 8) & 0xFF,
          static_cast<uint32_t>(h) & 0xFF};
}

// --- Lines ------------------------------------------------------------------

// A point of the picture where the middle of a one-unit pen drawn at it
// lies: half a unit right and down.
Point2 PenAt(double x, double y) { return {x + 0.5, y - 0.5}; }

TEST(Lines, CoordinatesAndPenPosition) {
  PictureBuilder picture = VectorPicture(2);
  picture.Op(0x20).Point(10, 20).Point(-30, 40);       // Line (v, h) to (v, h)
  picture.Op(0x21).Point(50, 60);                      // LineFrom
  picture.Op(0x21).Point(50, 60);                      // LineFrom the pen position: a dot
  picture.Op(0x23).U8(0).U8(0);                        // ShortLineFrom 0, 0: a dot
  picture.Op(0x23).U8(5).U8(0xFE);                     // ShortLineFrom dh 5, dv -2
  picture.Op(0x22).Point(100, 200).U8(0xFF).U8(0x01);  // ShortLine: one left, one lower
  picture.Op(0x21).Point(0, 0);                        // from the ShortLine's end
  picture.EndPic();
  const auto objects = Objects(picture);
  ASSERT_EQ(objects.size(), 7u);
  std::vector<std::pair<Point2, Point2>> lines;
  for (const RecordedObject& object : objects) {
    ASSERT_EQ(object.type, VECTOR_LINE);
    ASSERT_EQ(object.record.size(), sizeof(VectorLineObject));
    const auto line = object.As<VectorLineObject>();
    EXPECT_EQ(line.start.z, 0.0);
    EXPECT_EQ(line.end.z, 0.0);
    lines.push_back({XY(line.start), XY(line.end)});
  }
  EXPECT_EQ(lines[0], (std::pair{PenAt(20, -10), PenAt(40, 30)}));
  EXPECT_EQ(lines[1], (std::pair{PenAt(40, 30), PenAt(60, -50)}));
  EXPECT_EQ(lines[2], (std::pair{PenAt(60, -50), PenAt(60, -50)}));
  EXPECT_EQ(lines[3], (std::pair{PenAt(60, -50), PenAt(60, -50)}));
  EXPECT_EQ(lines[4], (std::pair{PenAt(60, -50), PenAt(65, -48)}));
  EXPECT_EQ(lines[5], (std::pair{PenAt(200, -100), PenAt(199, -101)}));
  EXPECT_EQ(lines[6], (std::pair{PenAt(199, -101), PenAt(0, 0)}));
}

TEST(Lines, CarryTheQuickDrawPenWithItsSizeAndColour) {
  PictureBuilder picture = VectorPicture(2);
  picture.Op(0x20).Point(0, 0).Point(1, 1);
  picture.Op(0x07).U16(0xFFFF).U16(0xFFFF).Op(0x20).Point(0, 0).Point(1, 1);  // 0xFFFF: one unit
  picture.Op(0x07).U16(0).U16(9).Op(0x20).Point(0, 0).Point(1, 1);            // no height: nothing drawn
  picture.Op(0x07).U16(4).U16(4).Op(0x1A).U16(0x1234).U16(0x5678).U16(0x9ABC);
  picture.Op(0x20).Point(0, 0).Point(1, 1);
  picture.Op(0x07).U16(2).U16(6).Op(0x20).Point(0, 0).Point(0, 0);  // 6 wide, 2 high
  picture.EndPic();
  const auto objects = Objects(picture);
  ASSERT_EQ(objects.size(), 4u);
  std::vector<std::pair<int32_t, COLORREF>> pens;
  for (const RecordedObject& object : objects) {
    const VectorPen pen = object.As<VectorLineObject>().pen;
    EXPECT_EQ(pen.size, 64);
    EXPECT_EQ(pen.style, VECTOR_PEN_SOLID | VECTOR_PEN_ENDCAP_SQUARE);
    pens.push_back({pen.width, pen.colour});
  }
  const std::vector<std::pair<int32_t, COLORREF>> expected = {{1, 0}, {1, 0}, {4, 0x9A5612}, {4, 0x9A5612}};
  EXPECT_EQ(pens, expected) << "colours keep each component's high byte";
  const auto wide = objects[3].As<VectorLineObject>();
  EXPECT_EQ(XY(wide.start), (Point2{3, -1})) << "the middle of a 6 by 2 pen";
}

// --- Rectangles, ovals, arcs and the last rectangle ---------------------------

constexpr COLORREF kRed = 0x0000FF;
constexpr COLORREF kGreen = 0x00FF00;

struct VerbCase {
  uint32_t opcode;
  bool draws;
  int32_t penStyle;
  int32_t brushStyle;
  COLORREF colour;  // the brush's, or the pen's for a frame
  double inset;     // of a frame's corners: half the pen
};

class RectangleVerbTest : public testing::TestWithParam<VerbCase> {};

// Foreground red, background green, the default patterns: paint and fill
// (black patterns) cover in red, erase (white background pattern) in green,
// frame strokes in red inside the shape, invert inverts what lies below.
TEST_P(RectangleVerbTest, TakesPenAndBrushByVerb) {
  const VerbCase& c = GetParam();
  PictureBuilder picture = VectorPicture(2);
  picture.Op(0x1A).U16(0xFFFF).U16(0).U16(0).Op(0x1B).U16(0).U16(0xFFFF).U16(0);
  picture.Op(0x0B).U16(6).U16(8);  // OvSize: 8 wide, 6 high
  picture.Op(c.opcode).Rect(10, 20, 30, 40);
  picture.EndPic();
  const auto objects = Objects(picture);
  ASSERT_EQ(objects.size(), c.draws ? 1u : 0u);
  if (!c.draws) return;
  const bool rounded = c.opcode >= 0x40;
  ASSERT_EQ(objects[0].type, rounded ? VECTOR_ROUND_RECT : VECTOR_RECTANGLE);
  ASSERT_EQ(objects[0].record.size(), rounded ? sizeof(VectorRoundRectObject) : sizeof(VectorRectObject));
  const auto rect = objects[0].As<VectorRoundRectObject>();
  EXPECT_EQ(rect.header.flags, 0x5A) << "what the library's InitObject set stays";
  EXPECT_EQ(XY(rect.corner1), (Point2{20 + c.inset, -10 - c.inset}));
  EXPECT_EQ(XY(rect.corner2), (Point2{40 - c.inset, -30 + c.inset}));
  EXPECT_EQ(rect.pen.style, c.penStyle);
  EXPECT_EQ(rect.pen.width, 1);
  EXPECT_EQ(rect.brush.size, int32_t{sizeof(VectorBrush)});  // 172 on i386
  EXPECT_EQ(rect.brush.style, c.brushStyle);
  EXPECT_EQ(c.penStyle == VECTOR_PEN_NULL ? rect.brush.colour : rect.pen.colour, c.colour);
  if (rounded) {
    EXPECT_EQ(rect.ovalWidth, 8 - 2 * c.inset);
    EXPECT_EQ(rect.ovalHeight, 6 - 2 * c.inset);
  }
}

std::string VerbName(const testing::TestParamInfo<VerbCase>& info) {
  static const char* const kVerbs[] = {"frame", "paint", "erase", "invert", "fill"};
  return std::string(kVerbs[info.param.opcode & 7]) + (info.param.opcode >= 0x40 ? "RRect" : "Rect");
}

constexpr int32_t kQuickDrawPen = VECTOR_PEN_SOLID | VECTOR_PEN_ENDCAP_SQUARE;

INSTANTIATE_TEST_SUITE_P(Verbs, RectangleVerbTest,
                         testing::Values(VerbCase{0x30, true, kQuickDrawPen, VECTOR_BRUSH_HOLLOW, kRed, 0.5},
                                         VerbCase{0x31, true, VECTOR_PEN_NULL, VECTOR_BRUSH_SOLID, kRed, 0},
                                         VerbCase{0x32, true, VECTOR_PEN_NULL, VECTOR_BRUSH_SOLID, kGreen, 0},
                                         VerbCase{0x33, true, VECTOR_PEN_NULL, VECTOR_BRUSH_INVERT, 0, 0},
                                         VerbCase{0x34, true, VECTOR_PEN_NULL, VECTOR_BRUSH_SOLID, kRed, 0},
                                         VerbCase{0x40, true, kQuickDrawPen, VECTOR_BRUSH_HOLLOW, kRed, 0.5},
                                         VerbCase{0x41, true, VECTOR_PEN_NULL, VECTOR_BRUSH_SOLID, kRed, 0},
                                         VerbCase{0x42, true, VECTOR_PEN_NULL, VECTOR_BRUSH_SOLID, kGreen, 0},
                                         VerbCase{0x43, true, VECTOR_PEN_NULL, VECTOR_BRUSH_INVERT, 0, 0},
                                         VerbCase{0x44, true, VECTOR_PEN_NULL, VECTOR_BRUSH_SOLID, kRed, 0}),
                         VerbName);

TEST(Rectangles, SameFormsUseTheLastRectangleOfAnyVerb) {
  PictureBuilder picture = VectorPicture(2);
  picture.Op(0x40).Rect(1, 2, 3, 4).Op(0x48);  // frameRRect, frameSameRRect: the pen covers it all
  picture.Op(0x30).Rect(10, 20, 30, 40);       // frameRect
  picture.Op(0x32).Rect(99, 99, 199, 199);     // eraseRect
  picture.Op(0x39);                            // paintSameRect: the erased rectangle
  picture.Op(0x50).Rect(0, 0, 50, 100);        // frameOval sets it too
  picture.Op(0x3C);                            // fillSameRect
  picture.Op(0x30).Rect(5, 5, 5, 50);          // covers nothing: nothing drawn
  picture.EndPic();
  const auto objects = Objects(picture);
  ASSERT_EQ(objects.size(), 7u);
  auto corners = [&](size_t i) {
    const auto rect = objects[i].As<VectorRectObject>();
    return std::pair{XY(rect.corner1), XY(rect.corner2)};
  };
  EXPECT_EQ(objects[0].type, VECTOR_ROUND_RECT);
  EXPECT_EQ(corners(0), (std::pair{Point2{2, -1}, Point2{4, -3}}));
  EXPECT_EQ(objects[0].As<VectorRoundRectObject>().pen.style, VECTOR_PEN_NULL) << "painted in the pen";
  EXPECT_EQ(corners(1), corners(0));
  EXPECT_EQ(corners(2), (std::pair{PenAt(20, -10), Point2{39.5, -29.5}}));
  EXPECT_EQ(corners(3), (std::pair{Point2{99, -99}, Point2{199, -199}}));
  EXPECT_EQ(objects[3].As<VectorRectObject>().brush.colour, kWhite);
  EXPECT_EQ(corners(4), corners(3));
  EXPECT_EQ(objects[4].As<VectorRectObject>().brush.colour, 0u);
  EXPECT_EQ(objects[5].type, VECTOR_ELLIPSE);
  EXPECT_EQ(corners(6), (std::pair{Point2{0, 0}, Point2{100, -50}}));
  EXPECT_EQ(objects[6].As<VectorRectObject>().pen.style, VECTOR_PEN_NULL);
}

TEST(Ovals, CentreAndRadiiFromTheRectangle) {
  PictureBuilder picture = VectorPicture(2);
  picture.Op(0x50).Rect(0, 0, 50, 100);    // frameOval: inside, half a pen in
  picture.Op(0x5C);                        // fillSameOval
  picture.Op(0x51).Rect(-10, 10, 10, 20);  // paintOval
  picture.EndPic();
  const auto objects = Objects(picture);
  ASSERT_EQ(objects.size(), 3u);
  for (const RecordedObject& object : objects) {
    EXPECT_EQ(object.type, VECTOR_ELLIPSE);
    EXPECT_EQ(object.record.size(), sizeof(VectorEllipseObject));
  }
  const auto frame = objects[0].As<VectorEllipseObject>();
  EXPECT_EQ(XY(frame.centre), (Point2{50, -25}));
  EXPECT_EQ(frame.radiusX, 49.5);
  EXPECT_EQ(frame.radiusY, 24.5);
  EXPECT_EQ(frame.brush.style, VECTOR_BRUSH_HOLLOW);
  const auto fill = objects[1].As<VectorEllipseObject>();
  EXPECT_EQ(XY(fill.centre), (Point2{50, -25}));
  EXPECT_EQ(fill.radiusX, 50.0);
  EXPECT_EQ(fill.pen.style, VECTOR_PEN_NULL);
  EXPECT_EQ(fill.brush.colour, 0u) << "the fill pattern, black";
  const auto paint = objects[2].As<VectorEllipseObject>();
  EXPECT_EQ(XY(paint.centre), (Point2{15, 0}));
  EXPECT_EQ(paint.radiusX, 5.0);
  EXPECT_EQ(paint.radiusY, 10.0);
}

TEST(Arcs, OfTheOvalWithAnglesTurnedAndWedgesForTheAreaVerbs) {
  PictureBuilder picture = VectorPicture(2);
  picture.Op(0x60).Rect(0, 0, 50, 100).U16(0).U16(90);       // frameArc of an ellipse
  picture.Op(0x64).Rect(0, 0, 100, 40).U16(45).U16(0xFF4C);  // fillArc, arc angle -180
  picture.Op(0x69).U16(0xFFF6).U16(30);                      // paintSameArc, start -10
  picture.Op(0x62).Rect(0, 0, 10, 10).U16(0).U16(10);        // eraseArc
  picture.Op(0x68).U16(0).U16(1);                            // frameSameArc of a circle
  picture.Op(0x68).U16(0).U16(0);                            // no arc angle: nothing
  picture.EndPic();
  const auto objects = Objects(picture);
  ASSERT_EQ(objects.size(), 5u);
  struct Arc {
    int32_t type;
    Point2 centre;
    double rx, ry, start, sweep;
    bool operator==(const Arc&) const = default;
  };
  std::vector<Arc> arcs;
  for (const RecordedObject& object : objects) {
    if (object.type == VECTOR_ARC) {
      EXPECT_EQ(object.record.size(), sizeof(VectorArcObject));
      const auto arc = object.As<VectorArcObject>();
      EXPECT_EQ(arc.pen.style, kQuickDrawPen);
      arcs.push_back({object.type, XY(arc.centre), arc.radius, arc.radius, arc.startAngle, arc.sweep});
      continue;
    }
    EXPECT_EQ(object.record.size(), sizeof(VectorClosedArcObject));
    const auto arc = object.As<VectorClosedArcObject>();
    EXPECT_EQ(arc.pen.style, object.type == VECTOR_PIE ? VECTOR_PEN_NULL : kQuickDrawPen);
    arcs.push_back({object.type, XY(arc.centre), arc.radiusX, arc.radiusY, arc.startAngle, arc.sweep});
  }
  EXPECT_EQ(arcs[0], (Arc{VECTOR_ELLIPTIC_ARC, {50, -25}, 49.5, 24.5, 90, -90}));
  EXPECT_EQ(arcs[1], (Arc{VECTOR_PIE, {20, -50}, 20, 50, 45, 180}));
  EXPECT_EQ(arcs[2], (Arc{VECTOR_PIE, {20, -50}, 20, 50, 100, -30}));
  EXPECT_EQ(arcs[3], (Arc{VECTOR_PIE, {5, -5}, 5, 5, 90, -10}));
  EXPECT_EQ(objects[3].As<VectorClosedArcObject>().brush.colour, kWhite) << "erased in the background";
  EXPECT_EQ(arcs[4], (Arc{VECTOR_ARC, {5, -5}, 4.5, 4.5, 90, -1}));
}

// The stream holds the data of these records as the opcode table measures
// it; data shorter than a handler's fields (handed in here) ends the picture
// inside the record and draws nothing. A polygon whose own size leaves no
// room for its bounding box is a whole record that lies: passed over.
TEST(Shapes, RecordsCutShortAreReadErrorsAndDrawNothing) {
  KernelLeakCheck leaks;
  Recorder recorder;
  VectorHandle drawing{};
  pict::VectorReader reader;
  reader.binding = recorder.Binding();
  reader.drawing = &drawing;
  pict::ResetVectorReader(&reader);
  Bytes data(12, 0);
  struct Case {
    pict::OpcodeHandler handler;
    int32_t opcode;
    int32_t length;
    int32_t expected;
  };
  for (const Case& c :
       {Case{pict::HandleRect, 0x30, 4, ERROR_FILE_READ}, Case{pict::HandleOval, 0x50, 7, ERROR_FILE_READ},
        Case{pict::HandleRoundRect, 0x40, 0, ERROR_FILE_READ}, Case{pict::HandleArc, 0x60, 8, ERROR_FILE_READ},
        Case{pict::HandleArc, 0x68, 2, ERROR_FILE_READ}, Case{pict::HandleLine, 0x20, 6, ERROR_FILE_READ},
        Case{pict::HandleLine, 0x22, 5, ERROR_FILE_READ}, Case{pict::HandleLineFrom, 0x21, 2, ERROR_FILE_READ},
        Case{pict::HandleLineFrom, 0x23, 1, ERROR_FILE_READ}, Case{pict::HandleLongText, 0x28, 4, ERROR_FILE_READ},
        Case{pict::HandleOffsetText, 0x2B, 2, ERROR_FILE_READ}, Case{pict::HandlePoly, 0x70, 9, SUCCESS}}) {
    reader.stream.opcode = c.opcode;
    reader.stream.data = data.data();
    reader.stream.length = c.length;
    EXPECT_EQ(c.handler(&reader).code, c.expected) << std::hex << c.opcode;
  }
  reader.stream = pict::OpcodeStream{};
  EXPECT_TRUE(recorder.objects.empty());
  reader.drawing = nullptr;
  pict::ReleaseVectorReader(&reader);
}

// --- Polygons -----------------------------------------------------------------

TEST(Polygons, PointsInFileOrderWithPenAndBrushByVerb) {
  PictureBuilder picture = VectorPicture(2);
  Polygon(picture, 0x70, {{0, 0}, {0, 10}, {-10, 10}});
  Polygon(picture, 0x74, {{1, 2}, {3, 4}, {5, 6}, {7, 8}});
  Polygon(picture, 0x70, {{5, 5}, {6, 6}});          // two points framed: a line
  Polygon(picture, 0x74, {{9, 9}, {8, 8}});          // two points filled: no area
  Polygon(picture, 0x75, {{1, 2}, {3, 4}, {5, 6}});  // a reserved verb: nothing drawn
  Polygon(picture, 0x70, {{1, 1}});                  // one point: nothing
  picture.Op(0x70).U16(9).Zeros(7);                  // shorter than a polygon record: nothing
  picture.EndPic();
  const auto objects = Objects(picture);
  ASSERT_EQ(objects.size(), 3u);

  ASSERT_EQ(objects[0].type, VECTOR_POLYGON);
  ASSERT_EQ(objects[0].record.size(), sizeof(VectorPolygonObject));
  const auto frame = objects[0].As<VectorPolygonObject>();
  EXPECT_EQ(frame.count, 3);
  EXPECT_EQ(frame.closed, 0) << "framePoly joins the last point to the first only when it repeats it";
  EXPECT_EQ(frame.pen.style, kQuickDrawPen);
  EXPECT_EQ(frame.brush.style, VECTOR_BRUSH_HOLLOW);
  std::vector<Point2> points;
  for (const VectorPoint& p : objects[0].points) points.push_back(XY(p));
  EXPECT_EQ(points, (std::vector<Point2>{PenAt(0, 0), PenAt(10, 0), PenAt(10, 10)}));

  const auto fill = objects[1].As<VectorPolygonObject>();
  EXPECT_EQ(fill.count, 4);
  EXPECT_EQ(fill.closed, 1);
  EXPECT_EQ(fill.pen.style, VECTOR_PEN_NULL);
  EXPECT_EQ(fill.brush.style, VECTOR_BRUSH_SOLID);
  EXPECT_EQ(XY(objects[1].points[3]), (Point2{8, -7}));

  ASSERT_EQ(objects[2].type, VECTOR_LINE);
  EXPECT_EQ(objects[2].As<VectorLineObject>().pen.style, kQuickDrawPen);
  EXPECT_EQ(XY(objects[2].As<VectorLineObject>().start), PenAt(5, -5));
}

TEST(Polygons, BlockGrowsForALargePolygonAndIsReused) {
  KernelLeakCheck leaks;
  PictureBuilder picture = VectorPicture(2);
  std::vector<std::pair<int, int>> many;
  for (int i = 0; i < 500; ++i) many.push_back({i, -i});
  Polygon(picture, 0x74, {{0, 0}, {1, 1}, {2, 2}});
  Polygon(picture, 0x74, many);  // 2010 bytes: the stream buffer grows as well
  Polygon(picture, 0x74, {{3, 3}, {4, 4}, {5, 5}});
  picture.EndPic();
  const auto objects = Objects(picture);
  ASSERT_EQ(objects.size(), 3u);
  ASSERT_EQ(objects[1].points.size(), 500u);
  EXPECT_EQ(XY(objects[1].points[499]), (Point2{-499, -499}));
  EXPECT_EQ(objects[1].As<VectorPolygonObject>().points, objects[2].As<VectorPolygonObject>().points)
      << "the later, smaller polygon reuses the grown block";
  EXPECT_EQ(XY(objects[2].points[2]), (Point2{5, -5}));
}

// --- Regions ------------------------------------------------------------------

TEST(Regions, RectangularRegionIsItsBoxAndScanLinesTheUnionOfTheirSpans) {
  PictureBuilder picture = VectorPicture(2);
  picture.Op(0x81).U16(10).Rect(10, 20, 30, 40);  // paintRgn of a rectangle
  picture.Op(0x80).U16(10).Rect(10, 20, 30, 40);  // frameRgn of a rectangle: inside it
  // fillRgn of an L: rows 0-10 cover h 0-30, rows 10-20 h 0-10.
  picture.Op(0x84).U16(10 + 2 * 13).Rect(0, 0, 20, 30);
  picture.U16(0).U16(0).U16(30).U16(0x7FFF);
  picture.U16(10).U16(10).U16(30).U16(0x7FFF);
  picture.U16(20).U16(0).U16(10).U16(0x7FFF);
  picture.U16(0x7FFF);
  picture.Op(0x83).U16(10).Rect(10, 20, 30, 40);  // invertRgn
  picture.EndPic();
  const auto objects = Objects(picture);
  ASSERT_EQ(objects.size(), 4u);
  EXPECT_EQ(objects[3].As<VectorRectObject>().brush.style, VECTOR_BRUSH_INVERT);
  ASSERT_EQ(objects[0].type, VECTOR_RECTANGLE);
  EXPECT_EQ(XY(objects[0].As<VectorRectObject>().corner1), (Point2{20, -10}));
  EXPECT_EQ(objects[0].As<VectorRectObject>().pen.style, VECTOR_PEN_NULL);
  ASSERT_EQ(objects[1].type, VECTOR_RECTANGLE);
  EXPECT_EQ(XY(objects[1].As<VectorRectObject>().corner1), PenAt(20, -10));
  // The L is a region object of its own bytes: its bands are drawn from them.
  ASSERT_EQ(objects[2].type, VECTOR_REGION);
  const auto region = objects[2].As<VectorRegionObject>();
  EXPECT_EQ(region.bytes, 10 + 2 * 13);
  EXPECT_EQ(region.pen.style, VECTOR_PEN_NULL);
  EXPECT_EQ(region.brush.style, VECTOR_BRUSH_SOLID);
}

// --- Colours --------------------------------------------------------------

struct ColourCase {
  const char* name;
  Bytes records;  // attribute opcodes of a version-1 picture
  COLORREF paint;
  COLORREF erase;
};

class ColourTest : public testing::TestWithParam<ColourCase> {};

TEST_P(ColourTest, PaintInTheForegroundAndEraseInTheBackground) {
  PictureBuilder picture = VectorPicture(1);
  picture.Raw(GetParam().records).Op(0x31).Rect(0, 0, 5, 5).Op(0x32).Rect(0, 0, 5, 5).EndPic();
  const auto objects = Objects(picture);
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(objects[0].As<VectorRectObject>().brush.colour, GetParam().paint);
  EXPECT_EQ(objects[1].As<VectorRectObject>().brush.colour, GetParam().erase);
}

Bytes Classic(uint8_t opcode, uint32_t number) {
  return {opcode, static_cast<uint8_t>(number >> 24), static_cast<uint8_t>(number >> 16),
          static_cast<uint8_t>(number >> 8), static_cast<uint8_t>(number)};
}

Bytes Rgb(uint8_t opcode, uint16_t r, uint16_t g, uint16_t b) {
  return {opcode,
          static_cast<uint8_t>(r >> 8),
          static_cast<uint8_t>(r),
          static_cast<uint8_t>(g >> 8),
          static_cast<uint8_t>(g),
          static_cast<uint8_t>(b >> 8),
          static_cast<uint8_t>(b)};
}

Bytes Pattern(uint8_t opcode, std::initializer_list<uint8_t> rows) {
  Bytes out{opcode};
  for (uint8_t row : rows) out.push_back(row);
  return out;
}

Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

constexpr uint8_t kBkPat = 0x02, kPnPat = 0x09;

INSTANTIATE_TEST_SUITE_P(
    Colours, ColourTest,
    testing::Values(
        ColourCase{"Initial", {}, 0x000000, kWhite},
        ColourCase{"RgbForegroundKeepsHighBytes", Rgb(0x1A, 0x1234, 0x5678, 0x9ABC), 0x9A5612, kWhite},
        ColourCase{"RgbBackgroundKeepsHighBytes", Rgb(0x1B, 0x1000, 0x2000, 0x3000), 0, 0x302010},
        ColourCase{"ClassicRedForeground", Classic(0x0E, 205), 0x0000FF, kWhite},
        ColourCase{"ClassicGreenForeground", Classic(0x0E, 341), 0x00FF00, kWhite},
        ColourCase{"ClassicBlueForeground", Classic(0x0E, 409), 0xFF0000, kWhite},
        ColourCase{"ClassicCyanForeground", Classic(0x0E, 273), 0xFFFF00, kWhite},
        ColourCase{"ClassicMagentaForeground", Classic(0x0E, 137), 0xFF00FF, kWhite},
        ColourCase{"ClassicYellowForeground", Classic(0x0E, 69), 0x00FFFF, kWhite},
        ColourCase{"ClassicWhiteForeground", Classic(0x0E, 30), 0xFFFFFF, kWhite},
        ColourCase{"ClassicBlackAfterRed", Cat(Classic(0x0E, 205), Classic(0x0E, 33)), 0x000000, kWhite},
        ColourCase{"ClassicUnknownLeavesTheForeground", Cat(Classic(0x0E, 205), Classic(0x0E, 34)), 0x0000FF, kWhite},
        ColourCase{"ClassicBackgroundBlack", Classic(0x0F, 33), 0, 0x000000},
        ColourCase{"ClassicBackgroundYellow", Classic(0x0F, 69), 0, 0x00FFFF},
        ColourCase{"ClassicBackgroundUnknownLeavesIt",
                   Cat(Rgb(0x1B, 0x1000, 0x2000, 0x3000), Classic(0x0F, 0x10000 | 30)), 0, 0x302010},
        // Half the pen pattern's bits set: the middle of black and white.
        ColourCase{"HalfPenPattern", Pattern(kPnPat, {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}), 0x808080,
                   kWhite},
        // A quarter of red on blue.
        ColourCase{"QuarterPenPatternMixesTheColours",
                   Cat(Cat(Classic(0x0E, 205), Classic(0x0F, 409)),
                       Pattern(kPnPat, {0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22})),
                   0xBF0040, 0xFF0000},
        ColourCase{"SolidBackgroundPatternErasesInTheForeground",
                   Cat(Classic(0x0E, 205), Pattern(kBkPat, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})), 0x0000FF,
                   0x0000FF}),
    [](const testing::TestParamInfo<ColourCase>& info) { return info.param.name; });

TEST(Colours, ClassicBackgroundAgreesWithTheSameColourAsRgb) {
  struct Pair {
    uint32_t number;
    uint16_t r, g, b;
  };
  for (const Pair& p : {Pair{33, 0, 0, 0}, Pair{30, 0xFFFF, 0xFFFF, 0xFFFF}, Pair{205, 0xFFFF, 0, 0},
                        Pair{341, 0, 0xFFFF, 0}, Pair{409, 0, 0, 0xFFFF}, Pair{273, 0, 0xFFFF, 0xFFFF},
                        Pair{137, 0xFFFF, 0, 0xFFFF}, Pair{69, 0xFFFF, 0xFFFF, 0}}) {
    PictureBuilder classic = VectorPicture(1);
    classic.Raw(Classic(0x0F, p.number)).Raw(Classic(0x0E, p.number)).Op(0x31).Rect(0, 0, 5, 5).EndPic();
    PictureBuilder rgb = VectorPicture(1);
    rgb.Raw(Rgb(0x1B, p.r, p.g, p.b)).Raw(Rgb(0x1A, p.r, p.g, p.b)).Op(0x31).Rect(0, 0, 5, 5).EndPic();
    const auto a = Objects(classic)[0].As<VectorRectObject>();
    const auto b = Objects(rgb)[0].As<VectorRectObject>();
    EXPECT_EQ(a.brush.colour, b.brush.colour) << p.number;
  }
}

// --- Pixel patterns ---------------------------------------------------------

constexpr COLORREF kPatternRed = RGB(255, 0, 0), kPatternBlue = RGB(0, 0, 255);

// A full pixel pattern of 1-bit pixels, index 0 red and 1 blue, its row y
// holding the bytes byte(y, k): PixPatFull's data behind `opcode`.
void PixelPattern(PictureBuilder& picture, uint32_t opcode, int width, int height, uint8_t (*byte)(int y, int k)) {
  PictureBuilder::PixMap pm;
  pm.rowBytes = (width + 7) / 8;
  pm.bottom = height;
  pm.right = width;
  pm.pixelSize = 1;
  pm.cmpSize = 1;
  pm.palette = {0xFF0000, 0x0000FF};
  std::vector<Bytes> rows;
  for (int y = 0; y < height; ++y) {
    Bytes row;
    for (int k = 0; k < pm.rowBytes; ++k) row.push_back(byte(y, k));
    rows.push_back(row);
  }
  picture.Op(opcode).PixPatFull(Bytes(8, 0x55), pm, rows);
}

// The pattern's pixels as the reader should hand them over.
std::vector<COLORREF> PatternColours(int width, int height, uint8_t (*byte)(int y, int k)) {
  std::vector<COLORREF> colours;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) colours.push_back((byte(y, x / 8) >> (7 - x % 8)) & 1 ? kPatternBlue : kPatternRed);
  return colours;
}

uint8_t Varied(int y, int k) { return static_cast<uint8_t>(y * 7 + k * 13); }
uint8_t Halves(int y, int) { return y % 2 ? 0xF0 : 0x0F; }

// A pixel pattern is handed to the library as its pixels at any size up to
// the memory limit of one pattern; a row more and it is its mean colour.
TEST(PixelPatterns, FillsAreTheirPixelsUpToTheLimitOfOnePattern) {
  struct Case {
    int width, height;
    uint8_t (*byte)(int, int);
    bool kept;
  };
  const Case cases[] = {{128, 128, Varied, true},
                        {200, 3, Varied, true},
                        {1024, pict::kMaxPixelPatternPixels / 1024, Halves, true},
                        {1024, pict::kMaxPixelPatternPixels / 1024 + 1, Halves, false}};
  static_assert(pict::kMaxPixelPatternPixels % 1024 == 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    PictureBuilder picture = VectorPicture(2);
    PixelPattern(picture, 0x14, c.width, c.height, c.byte);  // FillPixPat
    picture.Op(0x34).Rect(0, 0, 10, 10);                     // fillRect
    picture.EndPic();
    const auto objects = Objects(picture);
    ASSERT_EQ(objects.size(), 1u);
    const auto rect = objects[0].As<VectorRectObject>();
    const std::vector<COLORREF> pixels = PatternColours(c.width, c.height, c.byte);
    const int64_t n = static_cast<int64_t>(pixels.size());
    const int64_t blues = std::count(pixels.begin(), pixels.end(), kPatternBlue);
    const auto share = [n](int64_t count) { return static_cast<uint8_t>((255 * count + n / 2) / n); };
    EXPECT_EQ(rect.brush.colour, RGB(share(n - blues), 0, share(blues))) << "the mean, for those who draw it solid";
    if (!c.kept) {
      EXPECT_EQ(rect.brush.style, VECTOR_BRUSH_SOLID);
      continue;
    }
    EXPECT_EQ(rect.brush.style, VECTOR_BRUSH_PIXEL_PATTERN);
    EXPECT_EQ(rect.brush.pixelWidth, c.width);
    EXPECT_EQ(rect.brush.pixelHeight, c.height);
    EXPECT_EQ(objects[0].brushPixels, pixels);
  }
}

// The pixels that a picture's patterns keep are bounded in all: past the
// budget of 64 patterns of the largest size, the next draws in its mean
// colour.
TEST(PixelPatterns, APicturesPatternsKeepABoundedNumberOfPixels) {
  PictureBuilder picture = VectorPicture(2);
  constexpr int kWidth = 1024, kHeight = pict::kMaxPixelPatternPixels / kWidth;
  constexpr int64_t kKept = pict::kMaxPixelPatternPixelsPerPicture / pict::kMaxPixelPatternPixels;
  static_assert(kKept == 64);
  for (int64_t i = 0; i <= kKept; ++i) {
    PixelPattern(picture, 0x14, kWidth, kHeight, Halves);
    picture.Op(0x34).Rect(0, 0, 10, 10);
  }
  picture.EndPic();
  const auto objects = Objects(picture);
  ASSERT_EQ(objects.size(), static_cast<size_t>(kKept + 1));
  for (size_t i = 0; i < objects.size(); ++i) {
    EXPECT_EQ(objects[i].As<VectorRectObject>().brush.style,
              i < kKept ? VECTOR_BRUSH_PIXEL_PATTERN : VECTOR_BRUSH_SOLID)
        << i;
  }
}

// After PnPixPat, frames and lines stroke in the pattern's pixels and paint
// fills in them; text keeps to the foreground colour; a PnPat after it makes
// the pen a bit pattern again.
TEST(PixelPatterns, PensCarryThePenPatternsPixels) {
  PictureBuilder picture = VectorPicture(2);
  PixelPattern(picture, 0x13, 100, 3, Varied);  // PnPixPat
  picture.Op(0x07).U16(4).U16(4);
  picture.Op(0x30).Rect(0, 0, 20, 20);         // frameRect
  picture.Op(0x20).Point(1, 1).Point(30, 40);  // Line
  picture.Op(0x31).Rect(0, 0, 20, 20);         // paintRect
  Text(picture, 0x28, At(5, 6), "A");
  picture.Op(0x09).Raw({0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55});  // PnPat
  picture.Op(0x30).Rect(0, 0, 20, 20);
  picture.EndPic();
  const auto objects = Objects(picture);
  ASSERT_EQ(objects.size(), 5u);
  const std::vector<COLORREF> pixels = PatternColours(100, 3, Varied);
  const auto frame = objects[0].As<VectorRectObject>();
  EXPECT_EQ(frame.pen.style, VECTOR_PEN_SOLID | VECTOR_PEN_ENDCAP_SQUARE | VECTOR_PEN_PIXEL_PATTERN);
  EXPECT_EQ(frame.pen.pixelWidth, 100);
  EXPECT_EQ(frame.pen.pixelHeight, 3);
  EXPECT_EQ(frame.pen.width, 4);
  EXPECT_EQ(Bytes(frame.pen.pattern, frame.pen.pattern + 8), Bytes(8, 0x55)) << "its one-bit pattern";
  EXPECT_EQ(objects[0].penPixels, pixels);
  EXPECT_EQ(objects[1].type, VECTOR_LINE);
  EXPECT_EQ(objects[1].penPixels, pixels);
  const auto paint = objects[2].As<VectorRectObject>();
  EXPECT_EQ(paint.brush.style, VECTOR_BRUSH_PIXEL_PATTERN);
  EXPECT_EQ(objects[2].brushPixels, pixels);
  EXPECT_EQ(paint.pen.style & VECTOR_PEN_PIXEL_PATTERN, 0) << "the paint verb has no outline";
  const auto text = objects[3].As<VectorTextObject>();
  EXPECT_EQ(text.pen.style, VECTOR_PEN_SOLID);
  EXPECT_EQ(text.pen.pixels, nullptr);
  const auto bits = objects[4].As<VectorRectObject>();
  EXPECT_EQ(bits.pen.style & (VECTOR_PEN_PIXEL_PATTERN | VECTOR_PEN_PATTERN), VECTOR_PEN_PATTERN);
  EXPECT_EQ(bits.pen.pixels, nullptr);
  EXPECT_TRUE(objects[4].penPixels.empty());
}

// --- Text -------------------------------------------------------------------

TEST(Text, PositionsChainFromThePreviousText) {
  PictureBuilder picture = VectorPicture(2);
  Text(picture, 0x29, {7}, "before");  // from (0, 0) before any LongText
  Text(picture, 0x28, At(100, 10), "AB");
  Text(picture, 0x29, {30}, "dh");
  Text(picture, 0x2A, {12}, "dv");
  Text(picture, 0x29, {0}, "none");  // no offset: nothing, the position stays
  Text(picture, 0x2B, {0, 0}, "none");
  Text(picture, 0x2B, {1, 2}, "both");
  picture.EndPic();
  const auto objects = Objects(picture);
  ASSERT_EQ(objects.size(), 5u);
  std::vector<std::pair<Point2, std::string>> texts;
  for (const RecordedObject& object : objects) {
    ASSERT_EQ(object.type, VECTOR_TEXT);
    ASSERT_EQ(object.record.size(), sizeof(VectorTextObject));
    const auto text = object.As<VectorTextObject>();
    EXPECT_EQ(text.position.z, 0.0);
    texts.push_back({XY(text.position), object.text});
  }
  const std::vector<std::pair<Point2, std::string>> expected = {
      {{7, 0}, "before"}, {{10, -100}, "AB"}, {{40, -100}, "dh"}, {{40, -112}, "dv"}, {{41, -114}, "both"}};
  EXPECT_EQ(texts, expected);
}

// Text turned by TextBegin goes on as QuickDraw's pen went on: a DHText
// after a turned LongText lands where the turned line goes on (along the
// turned baseline), a DVText on the turned next line, all about the centre
// that TextCenter gave from the first text's position. The text position
// stays QuickDraw's unturned pen location, so a DHText after TextEnd is drawn
// unturned at its unturned place.
TEST(Text, TurnedTextGoesOnAlongItsTurnedBaseline) {
  struct Expected {
    Point2 at;
    int32_t escapement;
    std::string text;
  };
  struct Case {
    const char* name;
    int angle, centreV, centreH;
    std::vector<Expected> expected;
  };
  const Case cases[] = {
      {"QuarterTurnAboutTheFirstTextsPosition",
       90,
       0,
       0,
       {{{10, -100}, -900, "AB"}, {{10, -130}, -900, "dh"}, {{-2, -130}, -900, "dv"}, {{45, -112}, 0, "after"}}},
      {"HalfTurnAboutAnOffsetCentre",
       180,
       4,
       6,
       {{{22, -108}, -1800, "AB"}, {{-8, -108}, -1800, "dh"}, {{-8, -96}, -1800, "dv"}, {{45, -112}, 0, "after"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PictureBuilder picture = VectorPicture(2);
    picture.Op(0xA1).U16(150).U16(6).U8(0).U8(0).U16(c.angle).U16(0);            // TextBegin
    picture.Op(0xA1).U16(154).U16(8).U32(c.centreV << 16).U32(c.centreH << 16);  // TextCenter
    Text(picture, 0x28, At(100, 10), "AB");
    Text(picture, 0x29, {30}, "dh");
    Text(picture, 0x2A, {12}, "dv");
    picture.Op(0xA0).U16(151);  // TextEnd
    Text(picture, 0x29, {5}, "after");
    picture.EndPic();
    const auto objects = Objects(picture);
    ASSERT_EQ(objects.size(), c.expected.size());
    for (size_t i = 0; i < objects.size(); ++i) {
      const auto text = objects[i].As<VectorTextObject>();
      EXPECT_EQ(objects[i].text, c.expected[i].text);
      EXPECT_NEAR(text.position.x, c.expected[i].at.x, 1e-9) << objects[i].text;
      EXPECT_NEAR(text.position.y, c.expected[i].at.y, 1e-9) << objects[i].text;
      EXPECT_EQ(text.font.font.lfEscapement, c.expected[i].escapement) << objects[i].text;
    }
  }
}

TEST(Text, CarriesTheForegroundColourAndTheFontInForce) {
  PictureBuilder picture = VectorPicture(2);
  picture.Op(0x0D).U16(18).Op(0x1A).U16(0xFFFF).U16(0).U16(0).Op(0x07).U16(3).U16(3);
  picture.Op(0x09).Raw({0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55});  // the pen's pattern: not for text
  Text(picture, 0x28, At(5, 6), "A");
  picture.Op(0x03).U16(22).Op(0x04).U8(0x07);  // TxFont Courier, TxFace bold, italic, underline
  Text(picture, 0x29, {4}, "B");
  picture.Op(0x2C).U16(11).U16(300).U8(8).Raw({'P', 'a', 'l', 'a', 't', 'i', 'n', 'o'}).Align();
  Text(picture, 0x29, {4}, "C");
  picture.Op(0x2C).U16(7).U16(301).U8(4).Raw({'Z', 'a', 'p', 'f'}).Align();
  Text(picture, 0x29, {4}, "D");
  picture.Op(0x03).U16(300);
  Text(picture, 0x29, {4}, "E");
  picture.EndPic();
  const auto objects = Objects(picture);
  ASSERT_EQ(objects.size(), 5u);
  const auto first = objects[0].As<VectorTextObject>();
  EXPECT_EQ(first.flags, 4);
  EXPECT_EQ(first.height, 18.0);
  EXPECT_EQ(first.pen.colour, 0x0000FFu);
  EXPECT_EQ(first.pen.style, VECTOR_PEN_SOLID);
  EXPECT_EQ(first.font.size, 64);
  EXPECT_EQ(first.font.font.lfCharSet, 1);
  EXPECT_STREQ(first.font.font.lfFaceName, "Liberation Sans") << "font 0, the system font";
  EXPECT_EQ(first.font.font.lfWeight, 400);
  EXPECT_EQ(first.font.font.lfItalic, 0);

  const auto second = objects[1].As<VectorTextObject>();
  EXPECT_EQ(second.height, 18.0);
  EXPECT_STREQ(second.font.font.lfFaceName, "Liberation Mono");
  EXPECT_EQ(second.font.font.lfWeight, 700);
  EXPECT_EQ(second.font.font.lfItalic, 1);
  EXPECT_EQ(second.font.font.lfUnderline, 1);
  VectorBrush noBrush{};
  EXPECT_EQ(std::memcmp(&second.brush, &noBrush, sizeof noBrush), 0);
  EXPECT_STREQ(objects[2].As<VectorTextObject>().font.font.lfFaceName, "Liberation Serif") << "FontName";
  EXPECT_STREQ(objects[3].As<VectorTextObject>().font.font.lfFaceName, "Zapf") << "a name of its own";
  EXPECT_STREQ(objects[4].As<VectorTextObject>().font.font.lfFaceName, "Liberation Serif") << "by its number";
}

TEST(Text, CountsAreTakenWholeAndANulEndsTheTextEarly) {
  PictureBuilder picture = VectorPicture(2);
  const std::string long200(200, 'x');
  Text(picture, 0x28, At(1, 1), long200);
  Text(picture, 0x28, At(1, 1), "");
  Text(picture, 0x28, At(1, 1), std::string("ab\0cd", 5));
  picture.EndPic();
  const auto objects = Objects(picture);
  ASSERT_EQ(objects.size(), 3u);
  EXPECT_EQ(objects[0].text, long200);
  EXPECT_EQ(objects[1].text, "");
  EXPECT_EQ(objects[2].text, "ab");
  EXPECT_EQ(objects[0].As<VectorTextObject>().height, 0.0) << "no TxSize: height 0";
}

}  // namespace
}  // namespace pict_test
