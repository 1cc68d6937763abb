// What each drawing opcode becomes: coordinates, pens and brushes by verb,
// the last rectangle, the pen and text positions, colours and text records.
#include <gtest/gtest.h>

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

TEST(Lines, CoordinatesAndPenPosition) {
  PictureBuilder picture = VectorPicture(2);
  picture.Op(0x20).Point(10, 20).Point(-30, 40);       // Line (v, h) to (v, h)
  picture.Op(0x21).Point(50, 60);                      // LineFrom
  picture.Op(0x21).Point(50, 60);                      // LineFrom the pen position: nothing
  picture.Op(0x23).U8(0).U8(0);                        // ShortLineFrom 0, 0: nothing
  picture.Op(0x23).U8(5).U8(0xFE);                     // ShortLineFrom dh 5, dv -2
  picture.Op(0x22).Point(100, 200).U8(0xFF).U8(0x01);  // ShortLine: one left, one lower
  picture.Op(0x21).Point(0, 0);                        // from the ShortLine's end
  picture.EndPic();
  const auto objects = Objects(picture);
  ASSERT_EQ(objects.size(), 5u);
  std::vector<std::pair<Point2, Point2>> lines;
  for (const RecordedObject& object : objects) {
    ASSERT_EQ(object.type, VECTOR_LINE);
    ASSERT_EQ(object.record.size(), 152u);
    const auto line = object.As<VectorLineObject>();
    EXPECT_EQ(line.start.z, 0.0);
    EXPECT_EQ(line.end.z, 0.0);
    lines.push_back({XY(line.start), XY(line.end)});
  }
  EXPECT_EQ(lines[0], (std::pair{Point2{20, -10}, Point2{40, 30}}));
  EXPECT_EQ(lines[1], (std::pair{Point2{40, 30}, Point2{60, -50}}));
  EXPECT_EQ(lines[2], (std::pair{Point2{60, -50}, Point2{65, -48}}));
  EXPECT_EQ(lines[3], (std::pair{Point2{200, -100}, Point2{199, -101}}));
  EXPECT_EQ(lines[4], (std::pair{Point2{199, -101}, Point2{0, 0}}));
}

TEST(Lines, CarryTheOutlinePenWithItsSizeAndColour) {
  PictureBuilder picture = VectorPicture(2);
  picture.Op(0x20).Point(0, 0).Point(1, 1);
  picture.Op(0x07).U16(0xFFFF).U16(9).Op(0x20).Point(0, 0).Point(1, 1);  // 0xFFFF: one unit
  picture.Op(0x07).U16(0).U16(9).Op(0x20).Point(0, 0).Point(1, 1);       // 0: none
  picture.Op(0x07).U16(7).U16(2).Op(0x1A).U16(0x1234).U16(0x5678).U16(0x9ABC);
  picture.Op(0x20).Point(0, 0).Point(1, 1);
  picture.EndPic();
  const auto objects = Objects(picture);
  ASSERT_EQ(objects.size(), 4u);
  std::vector<std::pair<int32_t, COLORREF>> pens;
  for (const RecordedObject& object : objects) {
    const VectorPen pen = object.As<VectorLineObject>().pen;
    EXPECT_EQ(pen.size, 64);
    EXPECT_EQ(pen.style, VECTOR_PEN_SOLID);
    pens.push_back({pen.width, pen.colour});
  }
  const std::vector<std::pair<int32_t, COLORREF>> expected = {{1, 0}, {1, 0}, {0, 0}, {7, 0xBC7834}};
  EXPECT_EQ(pens, expected) << "the vertical size is the width; colours keep each component's low byte";
}

// --- Rectangles, ovals, arcs and the last rectangle ---------------------------

struct VerbCase {
  uint32_t opcode;
  int32_t penStyle;
  int32_t brushStyle;
  COLORREF brushColour;
};

class RectangleVerbTest : public testing::TestWithParam<VerbCase> {};

TEST_P(RectangleVerbTest, TakesPenAndBrushByVerb) {
  const VerbCase& c = GetParam();
  PictureBuilder picture = VectorPicture(2);
  picture.Op(0x1B).U16(0x0000).U16(0x00FF).U16(0x0000);  // background green: fill brush magenta
  picture.Op(c.opcode).Rect(10, 20, 30, 40);
  picture.EndPic();
  const auto objects = Objects(picture);
  ASSERT_EQ(objects.size(), 1u);
  ASSERT_EQ(objects[0].type, VECTOR_RECTANGLE);
  ASSERT_EQ(objects[0].record.size(), 324u);
  const auto rect = objects[0].As<VectorRectObject>();
  EXPECT_EQ(rect.header.flags, 0x5A) << "what the library's InitObject set stays";
  EXPECT_EQ(XY(rect.corner1), (Point2{20, -10}));
  EXPECT_EQ(XY(rect.corner2), (Point2{40, -30}));
  EXPECT_EQ(rect.pen.style, c.penStyle);
  EXPECT_EQ(rect.pen.width, 1);
  EXPECT_EQ(rect.brush.size, 172);
  EXPECT_EQ(rect.brush.style, c.brushStyle);
  EXPECT_EQ(rect.brush.colour, c.brushColour);
}

constexpr COLORREF kMagenta = 0xFF00FF;

std::string VerbName(const testing::TestParamInfo<VerbCase>& info) {
  static const char* const kVerbs[] = {"frame", "paint", "", "", "fill"};
  return std::string(kVerbs[info.param.opcode & 7]) + (info.param.opcode >= 0x40 ? "RRect" : "Rect");
}

INSTANTIATE_TEST_SUITE_P(Verbs, RectangleVerbTest,
                         testing::Values(VerbCase{0x30, VECTOR_PEN_SOLID, VECTOR_BRUSH_HOLLOW, 0},  // frameRect
                                         VerbCase{0x31, VECTOR_PEN_SOLID, VECTOR_BRUSH_SOLID, kMagenta},
                                         VerbCase{0x34, VECTOR_PEN_NULL, VECTOR_BRUSH_SOLID, kMagenta},
                                         VerbCase{0x40, VECTOR_PEN_SOLID, VECTOR_BRUSH_HOLLOW, 0},  // frameRRect
                                         VerbCase{0x41, VECTOR_PEN_SOLID, VECTOR_BRUSH_SOLID, kMagenta},
                                         VerbCase{0x44, VECTOR_PEN_NULL, VECTOR_BRUSH_SOLID, kMagenta}),
                         VerbName);

TEST(Rectangles, SameFormsUseTheLastRectangleThatAReadFormSet) {
  PictureBuilder picture = VectorPicture(2);
  picture.Op(0x40).Rect(1, 2, 3, 4).Op(0x48);  // frameRRect, frameSameRRect
  picture.Op(0x30).Rect(10, 20, 30, 40);       // frameRect
  picture.Op(0x32).Rect(99, 99, 199, 199);     // eraseRect: nothing, last rectangle kept
  picture.Op(0x3B);                            // invertSameRect: nothing
  picture.Op(0x39);                            // paintSameRect
  picture.Op(0x50).Rect(0, 0, 50, 100);        // frameOval sets it too
  picture.Op(0x3C);                            // fillSameRect
  picture.EndPic();
  const auto objects = Objects(picture);
  ASSERT_EQ(objects.size(), 6u);
  auto corners = [&](size_t i) {
    const auto rect = objects[i].As<VectorRectObject>();
    return std::pair{XY(rect.corner1), XY(rect.corner2)};
  };
  EXPECT_EQ(corners(0), (std::pair{Point2{2, -1}, Point2{4, -3}}));
  EXPECT_EQ(corners(1), corners(0));
  EXPECT_EQ(corners(3), (std::pair{Point2{20, -10}, Point2{40, -30}}));
  EXPECT_EQ(objects[3].As<VectorRectObject>().brush.style, VECTOR_BRUSH_SOLID);
  EXPECT_EQ(objects[4].type, VECTOR_ELLIPSE);
  EXPECT_EQ(corners(5), (std::pair{Point2{0, 0}, Point2{100, -50}}));
  EXPECT_EQ(objects[5].As<VectorRectObject>().pen.style, VECTOR_PEN_NULL);
}

TEST(Ovals, CentreAndRadiiFromTheRectangle) {
  PictureBuilder picture = VectorPicture(2);
  picture.Op(0x50).Rect(0, 0, 50, 100);    // frameOval
  picture.Op(0x5C);                        // fillSameOval
  picture.Op(0x51).Rect(-10, 10, 10, 20);  // paintOval
  picture.EndPic();
  const auto objects = Objects(picture);
  ASSERT_EQ(objects.size(), 3u);
  for (const RecordedObject& object : objects) {
    EXPECT_EQ(object.type, VECTOR_ELLIPSE);
    EXPECT_EQ(object.record.size(), 312u);
  }
  const auto frame = objects[0].As<VectorEllipseObject>();
  EXPECT_EQ(XY(frame.centre), (Point2{50, -25}));
  EXPECT_EQ(frame.radiusX, 50.0);
  EXPECT_EQ(frame.radiusY, 25.0);
  EXPECT_EQ(frame.brush.style, VECTOR_BRUSH_HOLLOW);
  const auto fill = objects[1].As<VectorEllipseObject>();
  EXPECT_EQ(XY(fill.centre), (Point2{50, -25}));
  EXPECT_EQ(fill.pen.style, VECTOR_PEN_NULL);
  EXPECT_EQ(fill.brush.colour, kWhite);
  const auto paint = objects[2].As<VectorEllipseObject>();
  EXPECT_EQ(XY(paint.centre), (Point2{15, 0}));
  EXPECT_EQ(paint.radiusX, 5.0);
  EXPECT_EQ(paint.radiusY, 10.0);
}

TEST(Arcs, CircleInTheTopLeftCornerWithAnglesTurnedAndAlwaysAnOutline) {
  PictureBuilder picture = VectorPicture(2);
  picture.Op(0x60).Rect(0, 0, 50, 100).U16(0).U16(90);       // frameArc
  picture.Op(0x64).Rect(0, 0, 100, 40).U16(45).U16(0xFF4C);  // fillArc, arc angle -180
  picture.Op(0x69).U16(0xFFF6).U16(30);                      // paintSameArc, start -10
  picture.Op(0x62).Rect(0, 0, 10, 10).U16(0).U16(10);        // eraseArc: nothing, rectangle kept
  picture.Op(0x68).U16(0).U16(1);                            // frameSameArc
  picture.EndPic();
  const auto objects = Objects(picture);
  ASSERT_EQ(objects.size(), 4u);
  struct Arc {
    Point2 centre;
    double radius, start, sweep;
    bool operator==(const Arc&) const = default;
  };
  std::vector<Arc> arcs;
  for (const RecordedObject& object : objects) {
    ASSERT_EQ(object.type, VECTOR_ARC);
    EXPECT_EQ(object.record.size(), 148u);
    const auto arc = object.As<VectorArcObject>();
    EXPECT_EQ(arc.pen.style, VECTOR_PEN_SOLID);
    arcs.push_back({XY(arc.centre), arc.radius, arc.startAngle, arc.sweep});
  }
  EXPECT_EQ(arcs[0], (Arc{{25, -25}, 25, 90, -90}));
  EXPECT_EQ(arcs[1], (Arc{{20, -20}, 20, 45, 180}));
  EXPECT_EQ(arcs[2], (Arc{{20, -20}, 20, 100, -30}));
  EXPECT_EQ(arcs[3], (Arc{{20, -20}, 20, 90, -1}));
}

TEST(Shapes, RecordsOfAnotherLengthArePassedOver) {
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
  };
  for (const Case& c :
       {Case{pict::HandleRect, 0x30, 4}, Case{pict::HandleRect, 0x38, 2}, Case{pict::HandleOval, 0x50, 12},
        Case{pict::HandleOval, 0x58, 8}, Case{pict::HandleArc, 0x60, 8}, Case{pict::HandleArc, 0x68, 0},
        Case{pict::HandlePoly, 0x70, 9}, Case{pict::HandleLine, 0x20, 6}, Case{pict::HandleLine, 0x22, 8},
        Case{pict::HandleLineFrom, 0x21, 2}, Case{pict::HandleLongText, 0x28, 4},
        Case{pict::HandleOffsetText, 0x2B, 2}}) {
    reader.stream.opcode = c.opcode;
    reader.stream.data = data.data();
    reader.stream.length = c.length;
    EXPECT_EQ(c.handler(&reader).code, SUCCESS) << std::hex << c.opcode;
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
  Polygon(picture, 0x71, {{5, 5}, {6, 6}});  // two points: a line with the outline pen
  Polygon(picture, 0x74, {{9, 9}, {8, 8}});  // whatever the verb
  Polygon(picture, 0x70, {{1, 1}});          // one point: nothing
  picture.Op(0x70).U16(9).Zeros(7);          // shorter than a polygon record: nothing
  picture.EndPic();
  const auto objects = Objects(picture);
  ASSERT_EQ(objects.size(), 4u);

  ASSERT_EQ(objects[0].type, VECTOR_POLYGON);
  ASSERT_EQ(objects[0].record.size(), 280u);
  const auto frame = objects[0].As<VectorPolygonObject>();
  EXPECT_EQ(frame.count, 3);
  EXPECT_EQ(frame.closed, 1);
  EXPECT_EQ(frame.pen.style, VECTOR_PEN_SOLID);
  EXPECT_EQ(frame.brush.style, VECTOR_BRUSH_HOLLOW);
  std::vector<Point2> points;
  for (const VectorPoint& p : objects[0].points) points.push_back(XY(p));
  EXPECT_EQ(points, (std::vector<Point2>{{0, 0}, {10, 0}, {10, 10}}));

  const auto fill = objects[1].As<VectorPolygonObject>();
  EXPECT_EQ(fill.count, 4);
  EXPECT_EQ(fill.pen.style, VECTOR_PEN_NULL);
  EXPECT_EQ(fill.brush.style, VECTOR_BRUSH_SOLID);
  EXPECT_EQ(XY(objects[1].points[3]), (Point2{8, -7}));

  for (size_t i : {2u, 3u}) {
    ASSERT_EQ(objects[i].type, VECTOR_LINE);
    EXPECT_EQ(objects[i].As<VectorLineObject>().pen.style, VECTOR_PEN_SOLID);
  }
  EXPECT_EQ(XY(objects[2].As<VectorLineObject>().start), (Point2{5, -5}));
  EXPECT_EQ(XY(objects[3].As<VectorLineObject>().end), (Point2{8, -8}));
}

TEST(Polygons, BlockGrowsForALargePolygonAndIsReused) {
  KernelLeakCheck leaks;
  PictureBuilder picture = VectorPicture(2);
  std::vector<std::pair<int, int>> many;
  for (int i = 0; i < 500; ++i) many.push_back({i, -i});
  Polygon(picture, 0x70, {{0, 0}, {1, 1}, {2, 2}});
  Polygon(picture, 0x70, many);  // 2010 bytes: the stream buffer grows as well
  Polygon(picture, 0x70, {{3, 3}, {4, 4}, {5, 5}});
  picture.EndPic();
  const auto objects = Objects(picture);
  ASSERT_EQ(objects.size(), 3u);
  ASSERT_EQ(objects[1].points.size(), 500u);
  EXPECT_EQ(XY(objects[1].points[499]), (Point2{-499, -499}));
  EXPECT_EQ(objects[1].As<VectorPolygonObject>().points, objects[2].As<VectorPolygonObject>().points)
      << "the later, smaller polygon reuses the grown block";
  EXPECT_EQ(XY(objects[2].points[2]), (Point2{5, -5}));
}

// --- Colours --------------------------------------------------------------

struct ColourCase {
  const char* name;
  Bytes records;  // attribute opcodes of a version-1 picture
  COLORREF pen;
  COLORREF fill;
};

class ColourTest : public testing::TestWithParam<ColourCase> {};

TEST_P(ColourTest, SetsPenAndFillColours) {
  PictureBuilder picture = VectorPicture(1);
  picture.Raw(GetParam().records).Op(0x31).Rect(0, 0, 5, 5).EndPic();
  const auto objects = Objects(picture);
  ASSERT_EQ(objects.size(), 1u);
  const auto rect = objects[0].As<VectorRectObject>();
  EXPECT_EQ(rect.pen.colour, GetParam().pen);
  EXPECT_EQ(rect.brush.colour, GetParam().fill);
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

Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

INSTANTIATE_TEST_SUITE_P(
    Colours, ColourTest,
    testing::Values(ColourCase{"Initial", {}, 0x000000, kWhite},
                    ColourCase{"RgbForegroundKeepsLowBytes", Rgb(0x1A, 0x1234, 0x5678, 0x9ABC), 0xBC7834, kWhite},
                    ColourCase{"RgbBackgroundWhiteFillsBlack", Rgb(0x1B, 0xFFFF, 0xFFFF, 0xFFFF), 0, 0x000000},
                    ColourCase{"RgbBackgroundIsComplemented", Rgb(0x1B, 0x0010, 0x0020, 0x0030), 0, 0xCFDFEF},
                    ColourCase{"ClassicRedForeground", Classic(0x0E, 205), 0x0000FF, kWhite},
                    ColourCase{"ClassicGreenForeground", Classic(0x0E, 341), 0x00FF00, kWhite},
                    ColourCase{"ClassicBlueForeground", Classic(0x0E, 409), 0xFF0000, kWhite},
                    ColourCase{"ClassicCyanForeground", Classic(0x0E, 273), 0xFFFF00, kWhite},
                    ColourCase{"ClassicMagentaForeground", Classic(0x0E, 137), 0xFF00FF, kWhite},
                    ColourCase{"ClassicYellowForeground", Classic(0x0E, 69), 0x00FFFF, kWhite},
                    ColourCase{"ClassicWhiteForeground", Classic(0x0E, 30), 0xFFFFFF, kWhite},
                    ColourCase{"ClassicBlackAfterRed", Cat(Classic(0x0E, 205), Classic(0x0E, 33)), 0x000000, kWhite},
                    ColourCase{"ClassicUnknownLeavesThePen", Cat(Classic(0x0E, 205), Classic(0x0E, 34)), 0x0000FF,
                               kWhite},
                    ColourCase{"ClassicBackgroundStoredLikeRgb", Classic(0x0F, 30), 0, 0x000000},
                    ColourCase{"ClassicBackgroundYellow", Classic(0x0F, 69), 0, 0xFF0000},
                    ColourCase{"ClassicBackgroundUnknownLeavesTheFill",
                               Cat(Rgb(0x1B, 0x0010, 0x0020, 0x0030), Classic(0x0F, 0x10000 | 30)), 0, 0xCFDFEF}),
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
    EXPECT_EQ(a.pen.colour, b.pen.colour) << p.number;
  }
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
    ASSERT_EQ(object.record.size(), 384u);
    const auto text = object.As<VectorTextObject>();
    EXPECT_EQ(text.position.z, 0.0);
    texts.push_back({XY(text.position), object.text});
  }
  const std::vector<std::pair<Point2, std::string>> expected = {
      {{7, 0}, "before"}, {{10, -100}, "AB"}, {{40, -100}, "dh"}, {{40, -112}, "dv"}, {{41, -114}, "both"}};
  EXPECT_EQ(texts, expected);
}

TEST(Text, LongTextCarriesTheFontRecordAndOffsetTextAnEmptyOne) {
  PictureBuilder picture = VectorPicture(2);
  picture.Op(0x0D).U16(18).Op(0x1A).U16(0x00FF).U16(0).U16(0).Op(0x07).U16(3).U16(3);
  Text(picture, 0x28, At(5, 6), "A");
  Text(picture, 0x29, {4}, "B");
  picture.EndPic();
  const auto objects = Objects(picture);
  ASSERT_EQ(objects.size(), 2u);
  const auto longText = objects[0].As<VectorTextObject>();
  EXPECT_EQ(longText.flags, 4);
  EXPECT_EQ(longText.height, 18.0);
  EXPECT_EQ(longText.pen.colour, 0x0000FFu);
  EXPECT_EQ(longText.pen.width, 3);
  EXPECT_EQ(longText.font.size, 64);
  EXPECT_EQ(longText.font.font.lfCharSet, 1);
  EXPECT_STREQ(longText.font.font.lfFaceName, "Arial");
  LOGFONTA expectedFont{};
  expectedFont.lfCharSet = 1;
  std::memcpy(expectedFont.lfFaceName, "Arial", 6);
  EXPECT_EQ(std::memcmp(&longText.font.font, &expectedFont, sizeof expectedFont), 0) << "nothing else is set";

  const auto offsetText = objects[1].As<VectorTextObject>();
  EXPECT_EQ(offsetText.flags, 4);
  EXPECT_EQ(offsetText.height, 18.0);
  const VectorFontRecord empty{};
  EXPECT_EQ(std::memcmp(&offsetText.font, &empty, sizeof empty), 0);
  VectorBrush noBrush{};
  EXPECT_EQ(std::memcmp(&offsetText.brush, &noBrush, sizeof noBrush), 0);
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
