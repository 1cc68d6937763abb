// Object dispatch, coordinate mapping, pens and the shape records, checked
// byte for byte. Unless said otherwise A = (0, 0) and B = (200, 100), so a
// point (x, y) maps to v = 100 - y, h = x.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "format/pixel_pattern.h"
#include "pict_vector_write/vector_writer.h"
#include "support/test_host.h"
#include "vector_write/fake_library.h"

namespace pict_test {
namespace {

// Both pen records go ahead of a single line: 0x1A carries three 16-bit colour components and 0x07
// the pen size. Outlines repeat the pair before each side, which is why the constant recurs
// between the Line() parts below.
const Bytes kBlackPen = Be16({0x1A, 0, 0, 0, 0x07, 1, 1});
// A COLORREF keeps red in its low byte, so the brush colour 0xFF is red, and each 8-bit component
// is doubled into 16 bits: 0xFF becomes 0xFFFF as 0x99 becomes 0x9999.
const Bytes kRed = Be16({0x1A, 0xFFFF, 0, 0});

// Takes picture coordinates, vertical first: the drawing point (10, 20) is passed as 80, 10.
Bytes Line(int v1, int h1, int v2, int h2) { return Be16({0x20, v1, h1, v2, h2}); }

Bytes RecordsOfDrawing(FakeDrawing& drawing) { return RecordsOf(SaveFake(drawing)); }

struct MapCase {
  double lowX, lowY, highX, highY;
  double x, y;
  // The vertical word comes first, then the horizontal one, both big-endian.
  Bytes mapped;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MapCase; without it a failing case is printed as raw bytes.
void PrintTo(const MapCase& c, std::ostream* os) { *os << "(" << c.x << ", " << c.y << ")"; }

class MapPointCases : public ::testing::TestWithParam<MapCase> {};

TEST_P(MapPointCases, TranslatesFlipsAndTruncates) {
  const MapCase& c = GetParam();
  // The mapping is tested on a writer without drawing or file; the two extent corners are the only
  // fields the test sets.
  pict::VectorWriter writer;
  writer.extentLow = P(c.lowX, c.lowY);
  writer.extentHigh = P(c.highX, c.highY);
  const pict::PicturePoint p = pict::MapPoint(writer, P(c.x, c.y));
  EXPECT_EQ(Hex(Be16({p.v, p.h})), Hex(c.mapped));
}

INSTANTIATE_TEST_SUITE_P(Cases, MapPointCases,
                         ::testing::Values(MapCase{0, 0, 640, 480, 10.7, 20.2, Be16({0x01CC, 0x000A})},
                                           MapCase{0, -480, 640, 0, 100, -100, Be16({0x0064, 0x0064})},
                                           MapCase{0, 0, 0, 0, -2.7, 0, Be16({0, -2})},
                                           MapCase{0, 0, 0, 0, 40000, 0, Be16({0, 0x9C40})}));

// Drawings of one shape and the records they are written as, byte for byte.
struct OneShapeCase {
  const char* name;
  // A plain function pointer, so the lambdas in the case list must not capture anything.
  void (*add)(FakeDrawing&);
  Bytes records;
};

void PrintTo(const OneShapeCase& c, std::ostream* os) { *os << c.name; }

class OneShape : public ::testing::TestWithParam<OneShapeCase> {};

TEST_P(OneShape, IsWrittenAsItsRecords) {
  FakeDrawing drawing(0, 0, 200, 100);
  GetParam().add(drawing);
  EXPECT_EQ(Hex(RecordsOfDrawing(drawing)), Hex(GetParam().records));
}

// The rectangle (10, 10)-(110, 60) spans v 40 to 90 and h 10 to 110. Its outline starts at the top
// left and runs down the left side, along the bottom, up the right side and back along the top,
// each side with its own pen records.
const Bytes kRectOutline = Cat({kBlackPen, Line(40, 10, 90, 10), kBlackPen, Line(90, 10, 90, 110), kBlackPen,
                                Line(90, 110, 40, 110), kBlackPen, Line(40, 110, 40, 10)});
// The drawing points (10, 10), (50, 90), (90, 10) become (v, h) = (90, 10), (10, 50), (90, 90);
// the third line returns to the first point.
const Bytes kTriangleOutline =
    Cat({kBlackPen, Line(90, 10, 10, 50), kBlackPen, Line(10, 50, 90, 90), kBlackPen, Line(90, 90, 90, 10)});
// The size word counts itself, the bounding box and the points: 2 + 8 + 3 * 4 = 22. The opcode is
// left out so that the same body can follow 0x70 or 0x71.
const Bytes kTrianglePoly = Be16({22, 10, 10, 90, 90, 90, 10, 10, 50, 90, 90});

// The case name becomes the suffix of the test name, so it must be unique and hold just letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Shapes, OneShape,
    ::testing::Values(
        OneShapeCase{"PenColourAndSize",
                     [](FakeDrawing& d) { AddLine(d, P(0, 0), P(0, 0), Pen(RGB(0x99, 0x66, 0x33), 3)); },
                     Cat({Be16({0x1A, 0x9999, 0x6666, 0x3333, 0x07, 3, 3}), Line(100, 0, 100, 0)})},
        OneShapeCase{"LineWithPenWidthZeroWritesSizeOne",
                     [](FakeDrawing& d) { AddLine(d, P(10, 20), P(30, 40), Pen(0, 0)); },
                     Cat({kBlackPen, Line(80, 10, 60, 30)})},
        OneShapeCase{"PointIsALineOfLengthZero",
                     [](FakeDrawing& d) {
                       // Zeroed first, so that the fields not set below have a fixed value when
                       // the writer reads the object.
                       VectorPointObject point{};
                       point.header.size = sizeof point;
                       point.header.type = VECTOR_POINT;
                       point.point = P(5, 6);
                       point.pen = Pen(0);
                       d.Add(VECTOR_POINT, &point, sizeof point);
                     },
                     Cat({kBlackPen, Line(94, 5, 94, 5)})},
        OneShapeCase{"PolylineOfOnePointWritesNothingAndOfTwoOneLine",
                     [](FakeDrawing& d) {
                       // A single point has no segment, and the expected bytes show that not even
                       // its pen is written; they begin with the pen of the second polyline.
                       AddPolyline(d, VECTOR_POLYLINE, {P(1, 1)}, Pen(0));
                       AddPolyline(d, VECTOR_POLYLINE, {P(1, 1), P(2, 2)}, Pen(0));
                     },
                     Cat({kBlackPen, Line(99, 1, 98, 2)})},
        OneShapeCase{"PaintedRectangleWithOutline",
                     [](FakeDrawing& d) { AddRect(d, P(10, 10), P(110, 60), Pen(0), Brush(0xFF)); },
                     Cat({kRed, Be16({0x31, 40, 10, 90, 110}), kRectOutline})},
        // A rectangle as pictures read into drawings hold it: the first
        // corner is the top-left one, at the larger y.
        OneShapeCase{"RectangleStoredTopDownIsOrdered",
                     [](FakeDrawing& d) { AddRect(d, P(10, 60), P(110, 10), Pen(0), Brush(0xFF)); },
                     Cat({kRed, Be16({0x31, 40, 10, 90, 110}), kRectOutline})},
        OneShapeCase{"PolygonRecordAndOutline",
                     [](FakeDrawing& d) { AddPolygon(d, {P(10, 10), P(50, 90), P(90, 10)}, Pen(0), Brush(0xFF)); },
                     Cat({kBlackPen, kRed, Be16({0x71}), kTrianglePoly, kTriangleOutline})},
        // framePoly leaves the last side open; the outline closes it even
        // when the pen has the colour of the hollow brush.
        OneShapeCase{
            "FramedPolygonIsClosedByItsOutline",
            [](FakeDrawing&
                   d) { AddPolygon(d, {P(10, 10), P(50, 90), P(90, 10)}, Pen(0), Brush(0, VECTOR_BRUSH_HOLLOW)); },
            Cat({kBlackPen, Be16({0x70}), kTrianglePoly, kTriangleOutline})},
        OneShapeCase{"ArcAngles", [](FakeDrawing& d) { AddArc(d, P(50, 50), 25, 0, 90, Pen(0)); },
                     Cat({kBlackPen, Be16({0x60, 25, 25, 75, 75, 90, -90})})}),
    [](const testing::TestParamInfo<OneShapeCase>& info) { return std::string(info.param.name); });

// Pen and brush together choose the verb: 0x31 for a painted brush with a visible pen, 0x34 when
// the pen is null, 0x30 for a hollow brush. Whether outline lines follow is a separate decision,
// which depends on the null style and on the two colours.
TEST(VectorShapes, RectangleVerbs) {
  {
    FakeDrawing drawing(0, 0, 200, 100);
    AddRect(drawing, P(10, 10), P(110, 60), Pen(0xFF), Brush(0xFF));
    EXPECT_EQ(Hex(RecordsOfDrawing(drawing)), Hex(Cat({kRed, Be16({0x31, 40, 10, 90, 110})})))
        << "pen colour equal to brush colour: no outline";
  }
  {
    FakeDrawing drawing(0, 0, 200, 100);
    AddRect(drawing, P(10, 10), P(110, 60), Pen(0, 1, VECTOR_PEN_NULL), Brush(0xFF));
    // The colours differ here, 0 against 0xFF, so it is the null pen style alone that suppresses
    // the outline.
    EXPECT_EQ(Hex(RecordsOfDrawing(drawing)), Hex(Cat({kRed, Be16({0x34, 40, 10, 90, 110})})));
  }
  {
    // Framed in its own pen, which the frame verb draws with; the outline
    // lines follow since the pen's colour differs from the brush's.
    FakeDrawing drawing(0, 0, 200, 100);
    AddRect(drawing, P(10, 10), P(110, 60), Pen(0xFF0000, 2), Brush(0x00FF00, VECTOR_BRUSH_HOLLOW));
    // As a COLORREF, 0xFF0000 is blue, so the third component is the one that is set.
    const Bytes bluePen = Be16({0x1A, 0, 0, 0xFFFF, 0x07, 2, 2});
    const Bytes records = RecordsOfDrawing(drawing);
    const Bytes head = Cat({bluePen, Be16({0x30, 40, 10, 90, 110})});
    ASSERT_GE(records.size(), head.size());
    EXPECT_EQ(Hex(Bytes(records.begin(), records.begin() + head.size())), Hex(head));
    EXPECT_EQ(records.size(), head.size() + 4 * (bluePen.size() + 10));
  }
  {
    // A black frame after a red shape is still black.
    FakeDrawing drawing(0, 0, 200, 100);
    // Leaves red as the last colour written, so the frame comes out black only if its own colour
    // is written again.
    AddLine(drawing, P(0, 0), P(1, 1), Pen(0xFF));
    AddRect(drawing, P(10, 10), P(110, 60), Pen(0), Hollow());
    const Bytes records = RecordsOfDrawing(drawing);
    // The comparison is made against the end of the records, so it also proves that no outline
    // lines follow this frame.
    const Bytes tail = Cat({kBlackPen, Be16({0x30, 40, 10, 90, 110})});
    ASSERT_GE(records.size(), tail.size());
    EXPECT_EQ(Hex(Bytes(records.end() - tail.size(), records.end())), Hex(tail));
  }
}

TEST(VectorShapes, PolygonVerbs) {
  struct Case {
    VectorPen pen;
    VectorBrush brush;
    uint16_t verb;
  };
  // Polygons differ from rectangles in one combination: a painted brush with a null pen gives the
  // paint verb 0x71 here, while a rectangle takes its fill verb 0x34. The fill verb 0x74 is left
  // for the hollow brush with a null pen.
  const Case cases[] = {{Pen(0, 1, VECTOR_PEN_NULL), Hollow(), 0x74},
                        {Pen(0, 1, VECTOR_PEN_NULL), Brush(0xFF), 0x71},
                        {Pen(0), Hollow(), 0x70},
                        {Pen(0), Brush(0xFF), 0x71}};
  for (const Case& c : cases) {
    FakeDrawing drawing(0, 0, 200, 100);
    AddPolygon(drawing, {P(10, 10), P(50, 90), P(90, 10)}, c.pen, c.brush);
    const auto records = ParseRecords(RecordsOfDrawing(drawing));
    bool found = false;
    for (const WrittenRecord& r : records) found = found || (r.opcode >= 0x70 && r.opcode <= 0x74);
    // Without this check a missing polygon record would pass unnoticed, since the loop below would
    // have nothing to compare.
    ASSERT_TRUE(found);
    for (const WrittenRecord& r : records) {
      if (r.opcode >= 0x70 && r.opcode <= 0x74) {
        EXPECT_EQ(r.opcode, c.verb);
      }
    }
  }
}

TEST(VectorShapes, EllipseWithOutlineFromTheLibrary) {
  FakeDrawing drawing(0, 0, 200, 100);
  FakeObject& ellipse = AddEllipse(drawing, P(50, 50), 40, 20, Pen(0), Brush(0xFF));
  // The type bytes are path codes as in PolyDraw: 6 starts a figure and 2 draws a line to the
  // point. The box follows from centre and radii, v 50 - 20 to 50 + 20 and h 50 - 40 to 50 + 40.
  // The expected lines include one of length zero at (30, 50), where the two segments meet.
  SetOutline(ellipse, {P(90, 50), P(50, 70), P(10, 50)}, {6, 2, 2});
  // Brush colour, paintOval of the box, then the outline as lines.
  const Bytes expected = Cat({kRed, Be16({0x51, 30, 10, 70, 90}), kBlackPen, Line(50, 90, 30, 50), kBlackPen,
                              Line(30, 50, 30, 50), kBlackPen, Line(30, 50, 50, 10)});
  EXPECT_EQ(Hex(RecordsOfDrawing(drawing)), Hex(expected));
}

TEST(VectorShapes, CircleUsesOneRadiusAndNullPenHasNoOutline) {
  FakeDrawing drawing(0, 0, 200, 100);
  VectorEllipseObject circle{};
  circle.header.size = sizeof circle;
  circle.header.type = VECTOR_CIRCLE;
  circle.centre = P(50, 50);
  circle.pen = Pen(0, 1, VECTOR_PEN_NULL);
  circle.brush = Brush(0xFF);
  circle.radiusX = 10;
  circle.radiusY = 99;  // not used by a circle
  FakeObject& object = drawing.Add(VECTOR_CIRCLE, &circle, sizeof circle);
  // The object does have an outline to offer, so the absence of line records below comes from the
  // null pen and not from missing points.
  SetOutline(object, {P(60, 50), P(40, 50)}, {6, 2});
  EXPECT_EQ(Hex(RecordsOfDrawing(drawing)), Hex(Cat({kRed, Be16({0x54, 40, 40, 60, 60})})));
}

TEST(VectorShapes, UnknownTypesWriteNothing) {
  // Types without a record of their own are skipped and the save still succeeds; 566 bytes is the
  // size of a picture that holds no shape records.
  for (int32_t type : {0, 16, 17, 20, 99}) {
    FakeDrawing drawing(0, 0, 200, 100);
    AddBare(drawing, type);
    int32_t status = 0;
    EXPECT_EQ(SaveFake(drawing, &status).size(), 566u) << type;
    EXPECT_EQ(status, SUCCESS);
  }
}

TEST(VectorShapes, PieIsAFilledPathOfItsOutline) {
  FakeDrawing drawing(0, 0, 200, 100);
  VectorClosedArcObject chord{};
  chord.header.size = sizeof chord;
  chord.header.type = VECTOR_CHORD;
  chord.pen = Pen(0);
  chord.brush = Brush(0xFF);
  FakeObject& object = drawing.Add(VECTOR_CHORD, &chord, sizeof chord);
  // The arc's centre, radius and angles stay zero, so the shape can only come from this outline.
  SetOutline(object, {P(10, 10), P(20, 10), P(20, 20)}, {6, 2, 2});
  // The extent that the library reports for the object; it supplies the bounding box 80, 10, 90,
  // 20 of the record.
  object.low = P(10, 10);
  object.high = P(20, 20);
  const auto records = ParseRecords(RecordsOfDrawing(drawing));
  ASSERT_GE(records.size(), 4u);
  // Three outline points give four polygon points, because the joint (90, 20) ends one segment and
  // starts the next. The size is therefore 2 + 8 + 4 * 4 = 26.
  EXPECT_EQ(Hex(records[3].bytes), Hex(Be16({0x71, 26, 80, 10, 90, 20, 90, 10, 90, 20, 90, 20, 80, 20})));
  // Each description fetched from the library must be handed back, or the library keeps what it
  // allocated for it.
  EXPECT_EQ(drawing.gets, drawing.frees);

  // Without the library's object extent the outline's box stands in.
  pict::VectorBinding binding = FakeBinding(drawing);
  binding.getObjectParallelogram = nullptr;
  const std::string path = TempDir() + "/pie.pict";
  ASSERT_EQ(pict::WriteVectorPictureWith(binding, &drawing.handle, path.c_str()).code, SUCCESS);
  const auto fallback = ParseRecords(RecordsOf(ReadFileBytes(path)));
  ASSERT_GE(fallback.size(), 4u);
  // The box of the points themselves is v 80 to 90 and h 10 to 20, the same as the reported
  // extent, so both ways must give identical bytes.
  EXPECT_EQ(Hex(fallback[3].bytes), Hex(records[3].bytes));
}

TEST(VectorShapes, SplinePointListIsCreatedAndFreed) {
  FakeDrawing drawing(0, 0, 200, 100);
  VectorSplineObject spline{};
  spline.header.size = sizeof spline;
  spline.header.type = VECTOR_SPLINE;
  spline.pen = Pen(0);
  FakeObject& object = drawing.Add(VECTOR_SPLINE, &spline, sizeof spline);
  SetOutline(object, {P(0, 0), P(10, 10)}, {6, 2});
  EXPECT_EQ(Hex(RecordsOfDrawing(drawing)), Hex(Cat({kBlackPen, Line(100, 0, 90, 10)})));
  // The point list made for a spline belongs to the writer, which has to free it once; a count
  // above one on either side would mean a repeated create or a double free.
  EXPECT_EQ(drawing.polyPointsCreated, 1);
  EXPECT_EQ(drawing.polyPointsFreed, 1);
}

// Each type's library calls in their order: the extent of a pie or chord is
// asked before its description, and a spline's own point list outlives the
// description that it was made from.
TEST(VectorShapes, LibraryCallsComeInEachTypesOrder) {
  using Calls = std::vector<std::string>;
  const auto callsOf = [](FakeDrawing& drawing) {
    // Clearing first leaves just the calls of this save in the list, whatever was recorded while
    // the drawing was built.
    drawing.calls.clear();
    (void)SaveFake(drawing);
    return drawing.calls;
  };
  {
    FakeDrawing drawing(0, 0, 200, 100);
    VectorClosedArcObject pie{};
    pie.header.size = sizeof pie;
    pie.header.type = VECTOR_PIE;
    pie.pen = Pen(0);
    pie.brush = Brush(0xFF);
    SetOutline(drawing.Add(VECTOR_PIE, &pie, sizeof pie), {P(10, 10), P(20, 10), P(20, 20)}, {6, 2, 2});
    EXPECT_EQ(callsOf(drawing), (Calls{"extent", "get", "outline", "free"})) << "pie";
  }
  {
    FakeDrawing drawing(0, 0, 200, 100);
    VectorSplineObject spline{};
    spline.header.size = sizeof spline;
    spline.header.type = VECTOR_SPLINE;
    spline.pen = Pen(0);
    SetOutline(drawing.Add(VECTOR_SPLINE, &spline, sizeof spline), {P(0, 0), P(10, 10)}, {6, 2});
    // "free" before "freeList" pins the lifetimes: the description is given back while the point
    // list is still in use.
    EXPECT_EQ(callsOf(drawing), (Calls{"get", "create", "free", "freeList"})) << "spline";
  }
  {
    FakeDrawing drawing(0, 0, 200, 100);
    AddPolygon(drawing, {P(10, 10), P(50, 90), P(90, 10)}, Pen(0), Brush(0xFF));
    AddPath(drawing, {P(0, 0), P(1, 1)}, {6, 2}, Pen(0), Brush(0xFF));
    SetOutline(AddEllipse(drawing, P(50, 50), 10, 5, Pen(0), Brush(0xFF)), {P(60, 50), P(40, 50)}, {6, 2});
    // Polygons and paths ask for the extent after the description and before freeing it, the
    // reverse of a pie; an ellipse asks for its outline and never for an extent.
    EXPECT_EQ(callsOf(drawing), (Calls{"get", "extent", "free", "get", "extent", "free", "get", "outline", "free"}))
        << "polygon, path, ellipse";
  }
}

TEST(VectorShapes, MissingOptionalEntriesFallBackToTheRecords) {
  FakeDrawing drawing(0, 0, 200, 100);
  AddPolygon(drawing, {P(10, 10), P(50, 90), P(90, 10)}, Pen(0), Brush(0xFF));
  pict::VectorBinding binding = FakeBinding(drawing);
  // With these four entries null the writer has to find the drawing's extent, the object's box and
  // the colours by other means. The expected bytes equal those of PolygonRecordAndOutline, so a
  // fallback may not change the output: v is still 100 - y, the box is that of the points, and the
  // colours are those given to AddPolygon.
  binding.getParallelogram = nullptr;
  binding.getObjectParallelogram = nullptr;
  binding.getLogPen = nullptr;
  binding.getLogBrush = nullptr;
  const std::string path = TempDir() + "/fallback.pict";
  ASSERT_EQ(pict::WriteVectorPictureWith(binding, &drawing.handle, path.c_str()).code, SUCCESS);
  const Bytes expected = Cat({kBlackPen, kRed, Be16({0x71, 22, 10, 10, 90, 90, 90, 10, 10, 50, 90, 90}), kBlackPen,
                              Line(90, 10, 10, 50), kBlackPen, Line(10, 50, 90, 90), kBlackPen, Line(90, 90, 90, 10)});
  EXPECT_EQ(Hex(RecordsOf(ReadFileBytes(path))), Hex(expected));
}

// Even-odd coverage of a polygon on the pixel grid, sampled at pixel centres.
int64_t Covered(const std::vector<std::vector<std::pair<int, int>>>& polygons, int width, int height,
                std::vector<uint8_t>* mask) {
  mask->assign(static_cast<size_t>(width) * height, 0);
  for (const auto& polygon : polygons) {
    // Each polygon gets its own mask, so the even-odd rule works within one polygon and the masks
    // are then joined by OR. Toggling into a shared mask would make overlapping pieces cancel out.
    std::vector<uint8_t> inside(static_cast<size_t>(width) * height, 0);
    for (int row = 0; row < height; ++row) {
      // Vertices lie on whole rows, so a line through the pixel centres never meets one and no
      // crossing is counted twice.
      const double y = row + 0.5;
      for (size_t i = 0; i < polygon.size(); ++i) {
        auto [v1, h1] = polygon[i];
        auto [v2, h2] = polygon[(i + 1) % polygon.size()];
        // Skips edges that do not cross this row. Horizontal edges are among them, which keeps the
        // divisor v2 - v1 below from being zero.
        if ((v1 <= y) == (v2 <= y)) continue;
        const double x = h1 + (y - v1) / (v2 - v1) * (h2 - h1);
        // Toggles the pixels left of the crossing, so a pixel ends up set when an odd number of
        // crossings lie to its right. With crossings at 2 and 5, columns 0 and 1 are toggled twice
        // and columns 2 to 4 once.
        for (int col = 0; col < width && col + 0.5 < x; ++col) inside[row * width + col] ^= 1;
      }
    }
    for (size_t i = 0; i < inside.size(); ++i) (*mask)[i] |= inside[i];
  }
  int64_t total = 0;
  for (uint8_t m : *mask) total += m;
  return total;
}

// Writes a painted polygon too big for one record and compares the pixels
// that its records cover with the pixels of the polygon itself.
void ExpectRecordsCoverThePolygon(const std::vector<VectorPoint>& points, int width, int height,
                                  size_t minimumRecords) {
  std::vector<std::pair<int, int>> mapped;
  // Repeats the writer's mapping for an extent that starts at (0, 0). The callers pass whole
  // coordinates, so truncation changes nothing.
  for (const VectorPoint& p : points) mapped.push_back({height - static_cast<int>(p.y), static_cast<int>(p.x)});
  FakeDrawing drawing(0, 0, width, height);
  // The null pen keeps outline lines out, so the painted pieces alone have to cover the area.
  AddPolygon(drawing, points, Pen(0, 1, VECTOR_PEN_NULL), Brush(0xFF));
  std::vector<std::vector<std::pair<int, int>>> pieces;
  for (const WrittenRecord& r : ParseRecords(RecordsOfDrawing(drawing))) {
    if (r.opcode != 0x71) continue;
    const Bytes& b = r.bytes;
    const int polySize = b[2] << 8 | b[3];
    // The size is a 16-bit word; up to 32767 it stays positive for a reader that takes it as
    // signed. That leaves room for (32767 - 10) / 4 = 8189 points in one record.
    ASSERT_LE(polySize, 32767);
    // The size word does not count the two bytes of the opcode.
    ASSERT_EQ(static_cast<size_t>(polySize) + 2, b.size());
    std::vector<std::pair<int, int>> piece;
    // The points start after the opcode (2), the size (2) and the bounding box (8).
    for (size_t at = 12; at + 4 <= b.size(); at += 4) {
      piece.push_back({static_cast<int16_t>(b[at] << 8 | b[at + 1]), static_cast<int16_t>(b[at + 2] << 8 | b[at + 3])});
    }
    pieces.push_back(piece);
  }
  ASSERT_GE(pieces.size(), minimumRecords);
  std::vector<uint8_t> original, split;
  const int64_t area = Covered({mapped}, width, height, &original);
  // Two empty masks would agree everywhere, so an uncovered polygon must stop the test here.
  ASSERT_GT(area, 0);
  Covered(pieces, width, height, &split);
  // Where an edge crosses a band line its point is rounded to a whole unit,
  // which may move the edge by less than a pixel: only pixels on the
  // polygon's border may differ, and few of them.
  int64_t differing = 0;
  for (int row = 0; row < height; ++row) {
    // The first and last columns are left out because the check below reads the pixel on either
    // side.
    for (int col = 1; col + 1 < width; ++col) {
      const size_t at = static_cast<size_t>(row) * width + col;
      if (original[at] == split[at]) continue;
      ++differing;
      EXPECT_TRUE(original[at - 1] != original[at] || original[at + 1] != original[at]) << row << "," << col;
    }
  }
  // Allows two differing pixels for each piece, so the tolerance grows with the number of cuts and
  // not with the area.
  EXPECT_LE(differing, 2 * static_cast<int64_t>(pieces.size()));
}

TEST(VectorShapes, HugePolygonIsWrittenWholeAsBandsThatCoverItsArea) {
  std::vector<VectorPoint> ring;
  for (int i = 0; i < 20000; ++i) {
    const double angle = i * 2 * 3.14159265358979 / 20000;
    const double radius = 300 + 40 * std::sin(7 * angle);
    // The radius runs from 260 to 340 around (400, 400), which keeps the ring inside the 800 x 800
    // grid. The seven waves make it concave, so a band can cut it into several separate parts.
    ring.push_back(P(std::floor(400 + radius * std::cos(angle)), std::floor(400 + radius * std::sin(angle))));
  }
  // 20000 points at no more than 8189 to a record need at least three records.
  ExpectRecordsCoverThePolygon(ring, 800, 800, 3);
}

TEST(VectorShapes, HugeRowOfTeethIsCutIntoColumns) {
  // 9000 points within two rows: no row band holds them, columns do.
  std::vector<VectorPoint> comb;
  for (int i = 0; i < 9000; ++i) comb.push_back(P(i, i % 2 ? 50 : 48));
  // These two points close the comb along y = 40 and give the teeth a body. With them the polygon
  // has 9002 points and would need 36018 bytes, more than one record may hold.
  comb.push_back(P(8999, 40));
  comb.push_back(P(0, 40));
  ExpectRecordsCoverThePolygon(comb, 9100, 100, 2);
}

TEST(VectorShapes, PolygonAboveTheBufferButWithinOneRecordStaysOneRecord) {
  std::vector<VectorPoint> points;
  for (int i = 0; i < 8100; ++i) points.push_back(P(i % 90, i / 90));
  FakeDrawing drawing(0, 0, 200, 100);
  AddPolygon(drawing, points, Pen(0, 1, VECTOR_PEN_NULL), Brush(0xFF));
  const auto records = ParseRecords(RecordsOfDrawing(drawing));
  ASSERT_EQ(records.size(), 4u);
  // 8100 points take 4 * 8100 + 10 = 32410 bytes, still under 32767, so the polygon must not be
  // split. The opcode adds the last two bytes.
  EXPECT_EQ(records[3].bytes.size(), 4u * 8100 + 12);
  // Spot check of the first two points, (0, 0) and (1, 0), which map to (100, 0) and (100, 1).
  EXPECT_EQ(Hex(Bytes(records[3].bytes.begin() + 12, records[3].bytes.begin() + 20)), Hex(Be16({100, 0, 100, 1})));
}

TEST(VectorShapes, HugeFramedPolygonIsDrawnByItsOutline) {
  std::vector<VectorPoint> points;
  // 9000 points would need 36010 bytes in one record. A painted polygon of that size can be cut
  // into bands, but a frame cannot, since the cut edges would be drawn as lines of their own.
  for (int i = 0; i < 9000; ++i) points.push_back(P(i % 100, (i / 100) % 100));
  FakeDrawing drawing(0, 0, 200, 100);
  AddPolygon(drawing, points, Pen(0), Hollow());
  const auto records = ParseRecords(RecordsOfDrawing(drawing));
  int lines = 0;
  for (const WrittenRecord& r : records) {
    EXPECT_NE(r.opcode, 0x70) << "no banded frames";
    lines += r.opcode == 0x20;
  }
  // One line for each side, the closing one from the last point to the first included.
  EXPECT_EQ(lines, 9000);
}

// --- Pixel patterns ---------------------------------------------------------

std::vector<COLORREF> Pixels(int width, int height, int colours) {
  std::vector<COLORREF> pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int k = (x + 7 * y) % colours;  // `colours` colours when a row holds them
      // The green component keeps colours past 255 distinct: k = 0 gives (0, 0, 255) and k = 256
      // gives (0, 40, 255).
      pixels.push_back(RGB(k % 256, k / 256 * 40, 255 - k % 256));
    }
  return pixels;
}

// The pixels of a written PnPixPat or FillPixPat record, as 0x00BBGGRR.
std::vector<COLORREF> ReadBack(const WrittenRecord& record, int width, int height) {
  // The caller provides the space for the pixels, so it must be sized for the whole pattern before
  // the parse.
  std::vector<uint32_t> rgb(static_cast<size_t>(width) * height);
  pict::PixelPattern pattern;
  uint32_t needed = 0;
  // The parser starts behind the opcode, hence the two bytes skipped.
  EXPECT_TRUE(pict::ParsePixelPattern(std::span<const uint8_t>(record.bytes).subspan(2), pattern, needed, rgb).ok());
  EXPECT_EQ(pattern.width, width);
  EXPECT_EQ(pattern.height, height);
  EXPECT_TRUE(pattern.hasPixels);
  std::vector<COLORREF> pixels;
  // The parser delivers red in the high byte and a COLORREF holds it in the low one, so the
  // components are taken apart and put together again.
  for (uint32_t p : rgb) pixels.push_back(RGB(p >> 16, (p >> 8) & 0xFF, p & 0xFF));
  return pixels;
}

// A brush's pixel pattern reads back as its pixels at any size: rows under
// 8 bytes plain, rows of odd widths padded even, of 201 to 250 pixels padded
// to 252 bytes (two-byte counts by every reader's rule), wider ones behind
// two-byte counts.
TEST(VectorShapes, PixelPatternsOfEverySizeReadBackAsTheirPixels) {
  for (const auto& [width, height] : {std::pair{1, 1}, {7, 5}, {8, 8}, {129, 3}, {201, 2}, {251, 2}, {640, 1}}) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    // At most 256 colours, the limit up to which a pattern is written as pixels and not as its
    // mean colour.
    std::vector<COLORREF> pixels = Pixels(width, height, 256);
    VectorBrush brush = Brush(0, VECTOR_BRUSH_PIXEL_PATTERN);
    brush.pixelWidth = width;
    brush.pixelHeight = height;
    brush.pixels = pixels.data();
    FakeDrawing drawing(0, 0, 200, 100);
    AddRect(drawing, P(10, 10), P(20, 20), Pen(0, 1, VECTOR_PEN_NULL), brush);
    const auto records = ParseRecords(RecordsOfDrawing(drawing));
    // The brush's pattern is written for the pen (0x13) and for the fill (0x14), followed by the
    // rectangle; no solid colour record is expected.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[2].opcode, 0x34);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(records[i].opcode, i == 0 ? 0x13 : 0x14);
      EXPECT_EQ(records[i].bytes.size() % 2, 0u) << "the next opcode starts even";
      EXPECT_EQ(ReadBack(records[i], width, height), pixels);
      // The row length follows the opcode (2), the pattern type (2) and the one-bit pattern (8),
      // so it sits at byte 12. The mask removes the two top bits, which are not part of the
      // length.
      const int rowBytes = (records[i].bytes[12] << 8 | records[i].bytes[13]) & 0x3FFF;
      EXPECT_EQ(rowBytes % 2, 0);
      // Row lengths of 201 to 250 must not occur: 201 pixels are padded to 252 bytes, so that both
      // ways of choosing the count size agree.
      EXPECT_TRUE(rowBytes <= 200 || rowBytes > 250) << rowBytes;
    }
  }
}

// A pen's pixel pattern is PnPixPat, a brush's PnPixPat and FillPixPat, each
// written when the pattern in force changes, not for every line and shape
// drawn in it; a pattern larger than the work buffer (300 x 200 pixels of
// 8 bits) is one record written in pieces; a pattern of more than 256
// colours is its mean colour.
TEST(VectorShapes, PixelPatternsAreWrittenOnceForTheShapesDrawnInThem) {
  std::vector<COLORREF> penPixels = Pixels(100, 70, 200), brushPixels = Pixels(300, 200, 256);
  // Each row of 300 pixels holds 300 different colours, past the 256 that a pattern can keep.
  std::vector<COLORREF> manyColours = Pixels(300, 3, 300);
  VectorPen pen = Pen(RGB(1, 2, 3), 3, VECTOR_PEN_SOLID | VECTOR_PEN_PIXEL_PATTERN);
  pen.pixelWidth = 100;
  pen.pixelHeight = 70;
  pen.pixels = penPixels.data();
  // A value that is easy to recognise, to show below that the pen's own one-bit pattern is carried
  // into the record.
  std::memset(pen.pattern, 0x81, sizeof pen.pattern);
  VectorBrush brush = Brush(RGB(4, 5, 6), VECTOR_BRUSH_PIXEL_PATTERN);
  brush.pixelWidth = 300;
  brush.pixelHeight = 200;
  brush.pixels = brushPixels.data();
  VectorBrush mean = brush;
  mean.pixelHeight = 3;
  mean.pixels = manyColours.data();
  const VectorPen none = Pen(0, 1, VECTOR_PEN_NULL);

  FakeDrawing drawing(0, 0, 200, 100);
  AddPolyline(drawing, VECTOR_POLYLINE, {P(0, 0), P(10, 10), P(20, 0), P(30, 10), P(40, 0)}, pen);
  for (int i = 0; i < 3; ++i) AddRect(drawing, P(10 * i, 10), P(10 * i + 5, 20), none, brush);
  AddRect(drawing, P(50, 50), P(60, 60), pen, Hollow());
  // Comes last, after both patterns have been in force, so the save has to switch back to a solid
  // fill.
  AddRect(drawing, P(70, 50), P(80, 60), none, mean);
  std::vector<uint16_t> opcodes;
  std::vector<WrittenRecord> patterns;
  for (const WrittenRecord& r : ParseRecords(RecordsOfDrawing(drawing))) {
    opcodes.push_back(r.opcode);
    if (r.opcode >= 0x12 && r.opcode <= 0x14) patterns.push_back(r);
  }
  // The polyline: PnPixPat once, four lines; three fills in the brush's
  // pattern; the frame in the pen's pattern again, and its outline; solid
  // again, in the mean colour.
  const std::vector<uint16_t> expected = {0x13, 0x07, 0x20, 0x07, 0x20, 0x07, 0x20, 0x07, 0x20, 0x13,
                                          0x14, 0x34, 0x34, 0x34, 0x13, 0x07, 0x30, 0x07, 0x20, 0x07,
                                          0x20, 0x07, 0x20, 0x07, 0x20, 0x09, 0x0A, 0x1A, 0x34};
  // The brush's 0x13 replaces the pen's pattern, which is why the frame needs 0x13 again. Before
  // the last fill 0x09 and 0x0A set plain patterns for pen and fill; without them the rectangle
  // would be filled with the old pixels and not with the mean colour.
  EXPECT_EQ(opcodes, expected);
  // The pen's pattern, the brush's as 0x13 and as 0x14, and the pen's again; the brush with too
  // many colours adds none.
  ASSERT_EQ(patterns.size(), 4u);
  EXPECT_EQ(ReadBack(patterns[0], 100, 70), penPixels);
  EXPECT_EQ(Hex(Bytes(patterns[0].bytes.begin() + 4, patterns[0].bytes.begin() + 12)), Hex(Bytes(8, 0x81)))
      << "the pen's one-bit pattern";
  // Makes sure that the record really exceeds the buffer, so that the comparison below covers one
  // written in pieces.
  EXPECT_GT(patterns[1].bytes.size(), size_t{pict::kWorkBufferSize});
  EXPECT_EQ(ReadBack(patterns[1], 300, 200), brushPixels);
  EXPECT_EQ(ReadBack(patterns[2], 300, 200), brushPixels);
  EXPECT_EQ(ReadBack(patterns[3], 100, 70), penPixels);
}

}  // namespace
}  // namespace pict_test
