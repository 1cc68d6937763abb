// Rendering into a drawing context's pixels, and vector output to files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "abi/pict_filter.h"
#include "platform/kernel/kernel.h"
#include "platform/vector/qxveclib.h"
#include "tests/vector_library/drawing_fixture.h"

namespace {

using namespace qxtest;

// Pixels as the surface stores them, 0x00RRGGBB; the records' colours are 0x00BBGGRR (RGB()).
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kBlack = 0;

// 200 x 200 drawing units, y upward from -200 to 0, framed by an invisible
// rectangle that only sets the extent.
void AddScene(Drawing& d) {
  ASSERT_EQ(d.Add(Rect(Pt(0, 0), Pt(200, -200), Pen(kBlack, 1, VECTOR_PEN_NULL), Brush(0, VECTOR_BRUSH_HOLLOW))),
            QX_SUCCESS);
  ASSERT_EQ(d.Add(Rect(Pt(20, -20), Pt(80, -80), Pen(0, 1, VECTOR_PEN_NULL), Brush(RGB(255, 0, 0)))), QX_SUCCESS);
  ASSERT_EQ(d.Add(Ellipse(Pt(150, -50), 30, 30, Pen(0, 1, VECTOR_PEN_NULL), Brush(RGB(0, 0, 255)))), QX_SUCCESS);
  ASSERT_EQ(d.Add(Line(Pt(0, -150), Pt(200, -150), Pen(RGB(0, 255, 0), 4))), QX_SUCCESS);
  ASSERT_EQ(d.Add(Rect(Pt(120, -120), Pt(180, -180), Pen(kBlack, 4), Brush(RGB(255, 0, 0), VECTOR_BRUSH_HOLLOW))),
            QX_SUCCESS);
}

TEST(VectorRender, PaperFillsStrokesAndTheFlippedAxis) {
  Drawing d;
  AddScene(d);
  Canvas canvas(100, 100);  // half a unit per pixel
  SetRect(&d.get()->viewport, 0, 0, 100, 100);
  ASSERT_EQ(Qx_VecRenderDC(&canvas.context, d.get(), QX_RENDER_PAPER), QX_SUCCESS);
  EXPECT_EQ(canvas.At(25, 25), kRed);    // inside the fill, near the top: y = -50 is high up
  EXPECT_EQ(canvas.At(75, 25), kBlue);   // inside the ellipse
  EXPECT_EQ(canvas.At(50, 75), kGreen);  // on the line
  EXPECT_EQ(canvas.At(40, 75), kGreen);
  EXPECT_EQ(canvas.At(60, 61), kBlack);  // on the frame's top edge
  EXPECT_EQ(canvas.At(75, 82), kWhite);  // the hollow frame's inside
  EXPECT_EQ(canvas.At(25, 90), kWhite);  // outside every shape: the paper
  EXPECT_EQ(canvas.At(0, 0), kWhite);    // the invisible frame draws nothing
  EXPECT_EQ(canvas.At(99, 99), kWhite);
  EXPECT_EQ(canvas.At(75, 5), kWhite);  // above the ellipse
}

TEST(VectorRender, AspectRatioIsKeptAndTheViewportBoundsThePaper) {
  Drawing d;
  AddScene(d);
  Canvas canvas(220, 120);
  // A 200 x 100 viewport at (10, 10): the square drawing takes 100 x 100 in its middle.
  SetRect(&d.get()->viewport, 10, 10, 210, 110);
  ASSERT_EQ(Qx_VecRenderDC(&canvas.context, d.get(), QX_RENDER_PAPER), QX_SUCCESS);
  EXPECT_EQ(canvas.At(5, 5), kBlack);  // outside the viewport: untouched
  EXPECT_EQ(canvas.At(215, 115), kBlack);
  EXPECT_EQ(canvas.At(20, 60), kWhite);  // inside the viewport, beside the drawing
  EXPECT_EQ(canvas.At(60 + 25, 10 + 25), kRed);
  EXPECT_EQ(canvas.At(60 + 75, 10 + 25), kBlue);
  EXPECT_EQ(canvas.At(60 + 5, 10 + 25), kWhite);  // not stretched: left of the red square
  // Without the paper flag only the objects are drawn.
  Canvas bare(100, 100);
  SetRect(&d.get()->viewport, 0, 0, 100, 100);
  ASSERT_EQ(Qx_VecRenderDC(&bare.context, d.get(), 0), QX_SUCCESS);
  EXPECT_EQ(bare.At(25, 90), kBlack);
  EXPECT_EQ(bare.At(25, 25), kRed);
}

TEST(VectorRender, ArcsRunCounterClockwiseFromThreeOClock) {
  Drawing d;
  ASSERT_EQ(d.Add(Rect(Pt(0, 0), Pt(200, -200), Pen(0, 1, VECTOR_PEN_NULL), Brush(0, VECTOR_BRUSH_HOLLOW))),
            QX_SUCCESS);
  ASSERT_EQ(d.Add(Arc(Pt(100, -100), 80, 0, 90, Pen(kBlack, 6))), QX_SUCCESS);
  Canvas canvas(200, 200);
  SetRect(&d.get()->viewport, 0, 0, 200, 200);
  ASSERT_EQ(Qx_VecRenderDC(&canvas.context, d.get(), QX_RENDER_PAPER), QX_SUCCESS);
  // 45 degrees: up and to the right of the centre; 225 degrees is not drawn.
  EXPECT_EQ(canvas.At(157, 43), kBlack);
  EXPECT_EQ(canvas.At(43, 157), kWhite);
  EXPECT_EQ(canvas.At(180, 98), kBlack);  // start, three o'clock
  EXPECT_EQ(canvas.At(101, 20), kBlack);  // end, twelve o'clock
  EXPECT_EQ(canvas.At(20, 100), kWhite);
}

int DistinctColours(Canvas& canvas, int width, int height) {
  std::set<uint32_t> colours;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) colours.insert(canvas.At(x, y));
  }
  return static_cast<int>(colours.size());
}

// Fills cover whole pixels whatever the render option (shapes that share an
// edge leave no seam); strokes are smooth unless the option asks for crisp
// edges.
TEST(VectorRender, RenderOptionOneGivesCrispEdges) {
  Drawing d;
  ASSERT_EQ(d.Add(Ellipse(Pt(0, 0), 50, 50, Pen(0, 1, VECTOR_PEN_NULL), Brush(RGB(0, 0, 255)))), QX_SUCCESS);
  Canvas smoothFill(64, 64), smooth(64, 64), crisp(64, 64);
  SetRect(&d.get()->viewport, 2, 2, 62, 62);
  ASSERT_EQ(Qx_VecRenderDC(&smoothFill.context, d.get(), QX_RENDER_PAPER), QX_SUCCESS);
  EXPECT_EQ(DistinctColours(smoothFill, 64, 64), 3) << "a fill alone has no edge colours";
  Drawing stroked;
  ASSERT_EQ(stroked.Add(Ellipse(Pt(0, 0), 50, 50, Pen(RGB(0, 0, 0), 3), Brush(RGB(0, 0, 255)))), QX_SUCCESS);
  SetRect(&stroked.get()->viewport, 2, 2, 62, 62);
  ASSERT_EQ(Qx_VecRenderDC(&smooth.context, stroked.get(), QX_RENDER_PAPER), QX_SUCCESS);
  EXPECT_GT(DistinctColours(smooth, 64, 64), 4) << "a stroke is smooth";
  d.get()->renderOption = QX_RENDER_CRISP;
  ASSERT_EQ(Qx_VecRenderDC(&crisp.context, d.get(), QX_RENDER_PAPER), QX_SUCCESS);
  EXPECT_EQ(DistinctColours(crisp, 64, 64), 3);  // the black margin, the paper, the fill
  EXPECT_EQ(crisp.At(32, 32), kBlue);
  EXPECT_EQ(crisp.At(4, 4), kWhite);
}

TEST(VectorRender, TextIsDrawnOnItsBaselineAtItsHeight) {
  Drawing d;
  ASSERT_EQ(d.Add(Rect(Pt(0, 0), Pt(200, -100), Pen(0, 1, VECTOR_PEN_NULL), Brush(0, VECTOR_BRUSH_HOLLOW))),
            QX_SUCCESS);
  auto text = Record<VectorTextObject>(VECTOR_TEXT);
  char words[] = "HHHH";
  text.text = words;
  text.height = 40;
  text.position = Pt(10, -60);  // baseline 60 units down
  text.flags = 4;
  text.pen = Pen(kBlack);
  text.font.size = sizeof(VectorFontRecord);
  text.font.font.lfCharSet = 1;
  std::strcpy(text.font.font.lfFaceName, "Arial");
  ASSERT_EQ(d.Add(text), QX_SUCCESS);
  text.font = VectorFontRecord{};  // the default face
  text.position = Pt(10, -95);
  text.height = 20;
  ASSERT_EQ(d.Add(text), QX_SUCCESS);
  Canvas canvas(200, 100);
  SetRect(&d.get()->viewport, 0, 0, 200, 100);
  d.get()->renderOption = QX_RENDER_CRISP;
  ASSERT_EQ(Qx_VecRenderDC(&canvas.context, d.get(), QX_RENDER_PAPER), QX_SUCCESS);
  auto inkInRows = [&](int top, int bottom, int left, int right) {
    int ink = 0;
    for (int y = top; y < bottom; ++y) {
      for (int x = left; x < right; ++x) ink += canvas.At(x, y) == kBlack;
    }
    return ink;
  };
  // Capital H of a 40-unit face stands about 29 units above the baseline at row 60.
  EXPECT_GT(inkInRows(35, 60, 10, 120), 200);
  EXPECT_EQ(inkInRows(0, 25, 0, 200), 0);
  EXPECT_EQ(inkInRows(61, 75, 0, 200), 0);   // no descenders in "HHHH"
  EXPECT_EQ(inkInRows(35, 60, 0, 9), 0);     // nothing left of the position
  EXPECT_GT(inkInRows(80, 95, 10, 80), 50);  // the second text in the default face
}

// The pixels of one text alone, at a fixed place, in the crisp mode.
std::vector<uint32_t> RenderedText(const char* bytes, int charset, bool filledRecord) {
  Drawing d;
  EXPECT_EQ(d.Add(Rect(Pt(0, 0), Pt(80, -40), Pen(0, 1, VECTOR_PEN_NULL), Brush(0, VECTOR_BRUSH_HOLLOW))), QX_SUCCESS);
  auto text = Record<VectorTextObject>(VECTOR_TEXT);
  std::vector<char> copy(bytes, bytes + std::strlen(bytes) + 1);
  text.text = copy.data();
  text.height = 30;
  text.position = Pt(5, -32);
  text.pen = Pen(kBlack);
  if (filledRecord) {
    text.font.size = sizeof(VectorFontRecord);
    text.font.font.lfCharSet = static_cast<uint8_t>(charset);
    std::strcpy(text.font.font.lfFaceName, "Arial");
  }
  EXPECT_EQ(d.Add(text), QX_SUCCESS);
  Canvas canvas(80, 40);
  SetRect(&d.get()->viewport, 0, 0, 80, 40);
  d.get()->renderOption = QX_RENDER_CRISP;
  EXPECT_EQ(Qx_VecRenderDC(&canvas.context, d.get(), QX_RENDER_PAPER), QX_SUCCESS);
  std::vector<uint32_t> pixels;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 80; ++x) pixels.push_back(canvas.At(x, y));
  return pixels;
}

TEST(VectorRender, TextBytesArePicturesMacRomanUnlessTheRecordNamesAnsi) {
  // 0x8A is a-diaeresis in Mac OS Roman, S-caron in Windows-1252, where
  // a-diaeresis is 0xE4.
  const auto macRoman = RenderedText("a\x8A", 1, true);
  EXPECT_EQ(RenderedText("a\xE4", 0, true), macRoman);  // ANSI: Windows-1252
  EXPECT_NE(RenderedText("a\x8A", 0, true), macRoman);
  // Control characters draw nothing.
  EXPECT_EQ(RenderedText("a\r\x8A", 1, true), macRoman);
}

TEST(VectorRender, PolygonsPathsAndCurves) {
  Drawing d;
  ASSERT_EQ(d.Add(Rect(Pt(0, 0), Pt(200, -200), Pen(0, 1, VECTOR_PEN_NULL), Brush(0, VECTOR_BRUSH_HOLLOW))),
            QX_SUCCESS);
  // A triangle in the top left quarter.
  VectorPoint triangle[] = {Pt(10, -10), Pt(90, -10), Pt(10, -90)};
  auto polygon = Record<VectorPolygonObject>(VECTOR_POLYGON);
  polygon.points = triangle;
  polygon.count = 3;
  polygon.pen = Pen(0, 1, VECTOR_PEN_NULL);
  polygon.brush = Brush(RGB(0, 255, 0));
  polygon.closed = 1;
  ASSERT_EQ(d.Add(polygon), QX_SUCCESS);
  // A path of two squares, one inside the other: the inner one is a hole.
  VectorPoint squares[] = {Pt(110, -10), Pt(190, -10), Pt(190, -90), Pt(110, -90),
                           Pt(130, -30), Pt(170, -30), Pt(170, -70), Pt(130, -70)};
  uint8_t types[] = {VECTOR_SEGMENT_MOVE, VECTOR_SEGMENT_LINE, VECTOR_SEGMENT_LINE, VECTOR_SEGMENT_LINE_CLOSE,
                     VECTOR_SEGMENT_MOVE, VECTOR_SEGMENT_LINE, VECTOR_SEGMENT_LINE, VECTOR_SEGMENT_LINE_CLOSE};
  auto path = Record<VectorPathObject>(VECTOR_PATH);
  path.points = squares;
  path.segmentTypes = types;
  path.count = 8;
  path.pen = Pen(0, 1, VECTOR_PEN_NULL);
  path.brush = Brush(RGB(0, 0, 255));
  ASSERT_EQ(d.Add(path), QX_SUCCESS);
  // A Bézier arch in the bottom half: from (20, -190) up to y -115 at its middle and down to (180, -190).
  VectorPoint chain[] = {Pt(20, -190), Pt(20, -90), Pt(180, -90), Pt(180, -190)};
  auto bezier = Record<VectorPolylineObject>(VECTOR_BEZIER);
  bezier.points = chain;
  bezier.count = 4;
  bezier.pen = Pen(RGB(255, 0, 0), 4);
  ASSERT_EQ(d.Add(bezier), QX_SUCCESS);
  Canvas canvas(200, 200);
  SetRect(&d.get()->viewport, 0, 0, 200, 200);
  d.get()->renderOption = QX_RENDER_CRISP;
  ASSERT_EQ(Qx_VecRenderDC(&canvas.context, d.get(), QX_RENDER_PAPER), QX_SUCCESS);
  EXPECT_EQ(canvas.At(30, 30), kGreen);
  EXPECT_EQ(canvas.At(80, 80), kWhite);  // beyond the hypotenuse
  EXPECT_EQ(canvas.At(120, 20), kBlue);
  EXPECT_EQ(canvas.At(150, 50), kWhite);   // the hole
  EXPECT_EQ(canvas.At(100, 115), kRed);    // the curve's top
  EXPECT_EQ(canvas.At(100, 150), kWhite);  // under the arch
  EXPECT_EQ(canvas.At(100, 100), kWhite);  // above it: the control points are not drawn
}

TEST(VectorRender, HiddenLayersAndPan) {
  Drawing d;
  ASSERT_EQ(d.Add(Rect(Pt(0, 0), Pt(100, -100), Pen(0, 1, VECTOR_PEN_NULL), Brush(RGB(255, 0, 0)))), QX_SUCCESS);
  VectorLayerDesc hidden{};
  hidden.size = sizeof hidden;
  hidden.visible = 0;
  VectorLayerRef layer = nullptr;
  ASSERT_EQ(Qx_VecAddLayer(d.get(), &hidden, &layer, 0), QX_SUCCESS);
  ASSERT_EQ(Qx_VecAddObject(
                d.get(), layer, VECTOR_RECTANGLE,
                [] {
                  static auto r = Rect(Pt(0, 0), Pt(100, -100), Pen(0, 1, VECTOR_PEN_NULL), Brush(RGB(0, 0, 255)));
                  return &r;
                }(),
                0),
            QX_SUCCESS);
  Canvas canvas(100, 100);
  SetRect(&d.get()->viewport, 0, 0, 100, 100);
  const VectorPoint pan = Pt(50, 0);  // pixels to the right
  ASSERT_EQ(Qx_VecSetPan(d.get(), &pan), QX_SUCCESS);
  ASSERT_EQ(Qx_VecRenderDC(&canvas.context, d.get(), QX_RENDER_PAPER), QX_SUCCESS);
  EXPECT_EQ(canvas.At(25, 50), kWhite);
  EXPECT_EQ(canvas.At(75, 50), kRed);  // not blue: the hidden layer is not drawn
}

TEST(VectorRender, BadContextsAndViewportsAreRefused) {
  Drawing d;
  ASSERT_EQ(d.Add(Line(Pt(0, 0), Pt(10, 10))), QX_SUCCESS);
  Canvas canvas(10, 10);
  EXPECT_EQ(Qx_VecRenderDC(nullptr, d.get(), 1), QX_ERROR_INVALID_ARGUMENT);
  DrawingContext dead = canvas.context;
  dead.magic = 0;
  EXPECT_EQ(Qx_VecRenderDC(&dead, d.get(), 1), QX_ERROR_INVALID_ARGUMENT);
  SetRect(&d.get()->viewport, 5, 5, 5, 9);
  EXPECT_EQ(Qx_VecRenderDC(&canvas.context, d.get(), 1), QX_ERROR_INVALID_ARGUMENT);
  // An empty drawing renders as paper.
  Drawing empty;
  SetRect(&empty.get()->viewport, 0, 0, 10, 10);
  EXPECT_EQ(Qx_VecRenderDC(&canvas.context, empty.get(), QX_RENDER_PAPER), QX_SUCCESS);
  EXPECT_EQ(canvas.At(5, 5), kWhite);
}

TEST(VectorRender, CameraShowsItsPartOfTheDrawing) {
  Drawing d;
  AddScene(d);
  // Only the red square's region, (20, -80) to (80, -20), fills the canvas.
  const VectorCamera camera = {Pt(20, -80), Pt(80, -20)};
  ASSERT_EQ(Qx_VecSetCamera(d.get(), &camera), QX_SUCCESS);
  Canvas canvas(60, 60);
  SetRect(&d.get()->viewport, 0, 0, 60, 60);
  ASSERT_EQ(Qx_VecRenderDC(&canvas.context, d.get(), QX_RENDER_PAPER), QX_SUCCESS);
  EXPECT_EQ(canvas.At(1, 1), kRed);
  EXPECT_EQ(canvas.At(58, 58), kRed);
  // Reset: the whole drawing again.
  ASSERT_EQ(Qx_VecSetCamera(d.get(), nullptr), QX_SUCCESS);
  ASSERT_EQ(Qx_VecRenderDC(&canvas.context, d.get(), QX_RENDER_PAPER), QX_SUCCESS);
  EXPECT_EQ(canvas.At(1, 1), kWhite);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// --- Pixel patterns -----------------------------------------------------------

// A pattern of width x height pixels, each its own colour, so that a pixel
// drawn from the wrong place of the pattern shows.
std::vector<COLORREF> PatternPixels(int width, int height) {
  std::vector<COLORREF> pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels.push_back(RGB(x % 256, y % 256, (7 * x + 3 * y) % 256));
  return pixels;
}

// The pattern's pixel under device pixel (x, y) of a 1:1 render whose
// drawing runs from (0, 0) rightward and downward: the pattern starts at
// the drawing's (0, 0), rows downward.
uint32_t PatternAt(const std::vector<COLORREF>& pixels, int width, int height, int x, int y) {
  const COLORREF c = pixels[static_cast<size_t>(y % height) * width + x % width];
  return (uint32_t{GetRValue(c)} << 16) | (uint32_t{GetGValue(c)} << 8) | GetBValue(c);
}

VectorPen PixelPen(std::vector<COLORREF>& pixels, int width, int height, int32_t lineWidth) {
  VectorPen pen = Pen(RGB(1, 2, 3), lineWidth, VECTOR_PEN_SOLID | VECTOR_PEN_PIXEL_PATTERN);
  pen.pixelWidth = static_cast<uint16_t>(width);
  pen.pixelHeight = static_cast<uint16_t>(height);
  pen.pixels = pixels.data();
  return pen;
}

VectorBrush PixelBrush(std::vector<COLORREF>& pixels, int width, int height) {
  VectorBrush brush = Brush(RGB(1, 2, 3), VECTOR_BRUSH_PIXEL_PATTERN);
  brush.pixelWidth = width;
  brush.pixelHeight = height;
  brush.pixels = pixels.data();
  return brush;
}

// A 400 x 200 drawing at one unit a pixel: a rectangle filled in the
// pattern over the top half, a line 20 units wide stroked in it across the
// bottom half (y = 150, so rows 140 to 159), crisp.
struct PatternScene {
  Drawing d;
  Canvas canvas{400, 200};

  PatternScene(const VectorBrush& brush, const VectorPen& pen) {
    EXPECT_EQ(d.Add(Rect(Pt(0, 0), Pt(400, -200), Pen(0, 1, VECTOR_PEN_NULL), Brush(0, VECTOR_BRUSH_HOLLOW))),
              QX_SUCCESS);
    EXPECT_EQ(d.Add(Rect(Pt(0, 0), Pt(400, -100), Pen(0, 1, VECTOR_PEN_NULL), brush)), QX_SUCCESS);
    EXPECT_EQ(d.Add(Line(Pt(0, -150), Pt(400, -150), pen)), QX_SUCCESS);
  }
  void Render() {
    d.get()->renderOption = QX_RENDER_CRISP;
    ASSERT_EQ(Qx_VecRenderDC(&canvas.context, d.get(), QX_RENDER_PAPER), QX_SUCCESS);
  }
  // Pixels of the fill and of the stroke's inside that differ from the pattern.
  int Misses(const std::vector<COLORREF>& pixels, int width, int height) {
    int misses = 0;
    for (int y = 0; y < 200; ++y) {
      if (y >= 100 && (y < 142 || y > 157)) continue;
      for (int x = 0; x < 400; ++x) misses += canvas.At(x, y) != PatternAt(pixels, width, height, x, y);
    }
    return misses;
  }
};

// Fills and strokes draw a pixel pattern's own pixels at any size, from the
// drawing's origin: far larger than 64 a side, and of sides that are not
// powers of two.
TEST(VectorPixelPatterns, FillsAndStrokesDrawThePatternsPixelsAtAnySize) {
  for (const auto& [width, height] : {std::pair{8, 8}, {64, 64}, {128, 128}, {100, 3}, {512, 256}, {1, 1000}}) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    std::vector<COLORREF> pixels = PatternPixels(width, height);
    PatternScene scene(PixelBrush(pixels, width, height), PixelPen(pixels, width, height, 20));
    scene.Render();
    EXPECT_EQ(scene.Misses(pixels, width, height), 0);
    EXPECT_EQ(scene.canvas.At(200, 120), kWhite) << "between the fill and the stroke";
  }
}

// A pen of a caller that never sets the style bit (the pen as it was, its
// bytes 12 to 15 and 56 to 63 reserved) strokes its colour, whatever those
// bytes hold.
TEST(VectorPixelPatterns, PensWithoutTheStyleBitStrokeTheirColour) {
  VectorPen pen = Pen(RGB(0, 0, 255), 20);
  std::memset(reinterpret_cast<uint8_t*>(&pen) + 12, 0xA5, 4);
  std::memset(reinterpret_cast<uint8_t*>(&pen) + 56, 0xA5, sizeof pen - 56);
  std::vector<COLORREF> pixels = PatternPixels(8, 8);
  PatternScene scene(PixelBrush(pixels, 8, 8), pen);
  scene.Render();
  EXPECT_EQ(scene.canvas.At(10, 150), kBlue);
  EXPECT_EQ(scene.canvas.At(390, 145), kBlue);
}

// The library keeps its own copy of a pattern's pixels: the caller may change
// or free its array after adding. Objects that draw in the same pixels share
// one copy (a drawing of thousands of shapes in one large pattern holds it
// once); a pattern that differs is a copy of its own. Qx_VecGetObject hands
// out a copy of the caller's own, which Qx_VecFreeObject releases.
TEST(VectorPixelPatterns, TheLibraryKeepsACopySharedByTheObjectsOfOnePattern) {
  const int32_t baseline = Qx_VecLiveAllocationCount();
  constexpr int kSide = 256;
  std::vector<COLORREF> pixels = PatternPixels(kSide, kSide);
  const std::vector<COLORREF> original = pixels;
  int32_t solid = 0, patterned = 0;
  for (const bool withPattern : {false, true}) {
    PatternScene scene(withPattern ? PixelBrush(pixels, kSide, kSide) : Brush(0),
                       withPattern ? PixelPen(pixels, kSide, kSide, 20) : Pen(0, 20));
    for (int i = 0; i < 100; ++i) {
      ASSERT_EQ(scene.d.Add(Rect(Pt(0, 0), Pt(400, -100), Pen(0, 1, VECTOR_PEN_NULL),
                                 withPattern ? PixelBrush(pixels, kSide, kSide) : Brush(0))),
                QX_SUCCESS);
    }
    (withPattern ? patterned : solid) = Qx_VecLiveAllocationCount() - baseline;
    if (!withPattern) continue;
    std::fill(pixels.begin(), pixels.end(), RGB(0, 0, 0));  // the caller's array, changed
    scene.Render();
    EXPECT_EQ(scene.Misses(original, kSide, kSide), 0);

    const VectorObjectRef line = scene.d.Objects()[2];
    VectorLineObject copy{};
    ASSERT_EQ(Qx_VecGetObject(scene.d.get(), line, VECTOR_LINE, &copy), QX_SUCCESS);
    ASSERT_NE(copy.pen.pixels, nullptr);
    EXPECT_NE(copy.pen.pixels, pixels.data());
    EXPECT_EQ(copy.pen.pixelWidth, kSide);
    EXPECT_TRUE(std::equal(original.begin(), original.end(), copy.pen.pixels));
    EXPECT_EQ(Qx_VecLiveAllocationCount() - baseline, patterned + 1);
    EXPECT_EQ(Qx_VecFreeObject(VECTOR_LINE, &copy), QX_SUCCESS);
    EXPECT_EQ(copy.pen.pixels, nullptr);
    EXPECT_EQ(Qx_VecLiveAllocationCount() - baseline, patterned);

    // A pattern of other pixels: a copy of its own, drawn in them.
    pixels = original;
    pixels[0] = RGB(9, 9, 9);
    ASSERT_EQ(scene.d.Add(Rect(Pt(0, 0), Pt(1, -1), Pen(0, 1, VECTOR_PEN_NULL), PixelBrush(pixels, kSide, kSide))),
              QX_SUCCESS);
    EXPECT_EQ(Qx_VecLiveAllocationCount() - baseline, patterned + 3) << "the object, its record and its pixels";
    scene.Render();
    EXPECT_EQ(scene.canvas.At(0, 0), 0x090909u);
    EXPECT_EQ(scene.canvas.At(kSide, 0), PatternAt(original, kSide, kSide, kSide, 0)) << "the shared copy as it was";
    EXPECT_EQ(scene.canvas.At(1, 0), PatternAt(original, kSide, kSide, 1, 0)) << "outside the small rectangle";
  }
  EXPECT_EQ(patterned, solid + 1) << "one copy of the pixels for 101 fills and a stroke";
  EXPECT_EQ(Qx_VecLiveAllocationCount(), baseline);
}

// SVG and PDF hold a pixel pattern as pattern paint of fills and strokes,
// its pixels as one image however many shapes draw in it; the same drawing
// exported again gives the same bytes.
TEST(VectorPixelPatterns, SvgHoldsThemAsPatternPaintOfOneImage) {
  std::vector<COLORREF> pixels = PatternPixels(128, 128);
  PatternScene scene(PixelBrush(pixels, 128, 128), PixelPen(pixels, 128, 128, 20));
  char folder[] = "/tmp/qxvec_export_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string first = std::string(folder) + "/first.svg", second = std::string(folder) + "/second.svg";
  const std::string pdf = std::string(folder) + "/patterns.pdf";
  ASSERT_EQ(Qx_VecExportFile(scene.d.get(), first.c_str(), QX_EXPORT_SVG, 0, 0), QX_SUCCESS);
  ASSERT_EQ(Qx_VecExportFile(scene.d.get(), pdf.c_str(), QX_EXPORT_PDF, 0, 0), QX_SUCCESS);
  ASSERT_EQ(Qx_VecExportFile(scene.d.get(), second.c_str(), QX_EXPORT_SVG, 0, 0), QX_SUCCESS);
  const std::string svg = ReadFile(first);
  EXPECT_NE(svg.find("fill:url(#pattern"), std::string::npos) << svg.substr(0, 800);
  EXPECT_NE(svg.find("stroke:url(#pattern"), std::string::npos) << svg.substr(0, 800);
  size_t images = 0;
  for (size_t at = svg.find("<image"); at != std::string::npos; at = svg.find("<image", at + 1)) ++images;
  EXPECT_EQ(images, 1u);
  EXPECT_NE(svg.find("width=\"128\" height=\"128\""), std::string::npos);
  EXPECT_EQ(svg, ReadFile(second));
  EXPECT_EQ(ReadFile(pdf).rfind("%PDF", 0), 0u);
  for (const std::string& path : {first, second, pdf}) std::remove(path.c_str());
  rmdir(folder);
}

TEST(VectorExport, SvgAndPdfHoldTheDrawingAsVectors) {
  Drawing d;
  AddScene(d);
  char folder[] = "/tmp/qxvec_export_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string svg = std::string(folder) + "/scene.svg";
  const std::string pdf = std::string(folder) + "/scene.pdf";
  ASSERT_EQ(Qx_VecExportFile(d.get(), svg.c_str(), QX_EXPORT_SVG, 0, 0), QX_SUCCESS);
  ASSERT_EQ(Qx_VecExportFile(d.get(), pdf.c_str(), QX_EXPORT_PDF, 300, 300), QX_SUCCESS);
  const std::string svgText = ReadFile(svg);
  EXPECT_NE(svgText.find("<svg"), std::string::npos);
  EXPECT_NE(svgText.find("width=\"200pt\""), std::string::npos);  // natural size
  EXPECT_NE(svgText.find("rgb(100%,0%,0%)"), std::string::npos);  // the red fill
  EXPECT_EQ(ReadFile(pdf).rfind("%PDF", 0), 0u);
  EXPECT_EQ(Qx_VecExportFile(d.get(), svg.c_str(), 99, 10, 10), QX_ERROR_INVALID_ARGUMENT);
  EXPECT_EQ(Qx_VecExportFile(d.get(), (std::string(folder) + "/missing/x.pdf").c_str(), QX_EXPORT_PDF, 10, 10),
            QX_ERROR_WRITE);
  Drawing empty;
  EXPECT_EQ(Qx_VecExportFile(empty.get(), svg.c_str(), QX_EXPORT_SVG, 0, 0), QX_ERROR_EMPTY_EXTENT);
  std::remove(svg.c_str());
  std::remove(pdf.c_str());
  rmdir(folder);
}

// Every write and the close are checked: a full device is a failure for
// every format, with the system's reason left in errno.
TEST(VectorExport, FullDeviceIsAWriteFailureForEveryFormat) {
  Drawing d;
  AddScene(d);
  for (const int32_t format : {QX_EXPORT_SVG, QX_EXPORT_PDF, QX_EXPORT_PNG}) {
    errno = 0;
    EXPECT_EQ(Qx_VecExportFile(d.get(), "/dev/full", format, 50, 50), QX_ERROR_WRITE) << format;
    EXPECT_EQ(errno, ENOSPC) << format;
  }
}

// cairo numbers surfaces by counters of the whole process; the export
// numbers them by the document, so one drawing gives one file.
TEST(VectorExport, SvgIsTheSameBytesWhateverWasExportedBefore) {
  Drawing d;
  AddScene(d);
  char folder[] = "/tmp/qxvec_export_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string first = std::string(folder) + "/first.svg";
  const std::string other = std::string(folder) + "/other.pdf";
  const std::string second = std::string(folder) + "/second.svg";
  ASSERT_EQ(Qx_VecExportFile(d.get(), first.c_str(), QX_EXPORT_SVG, 0, 0), QX_SUCCESS);
  ASSERT_EQ(Qx_VecExportFile(d.get(), other.c_str(), QX_EXPORT_PDF, 0, 0), QX_SUCCESS);
  ASSERT_EQ(Qx_VecExportFile(d.get(), second.c_str(), QX_EXPORT_SVG, 0, 0), QX_SUCCESS);
  const std::string text = ReadFile(first);
  EXPECT_NE(text.find("id=\"surface1\""), std::string::npos) << text.substr(0, 400);
  EXPECT_EQ(text, ReadFile(second));
  for (const std::string& path : {first, other, second}) std::remove(path.c_str());
  rmdir(folder);
}

}  // namespace

namespace {

using namespace qxtest;

// Through the kernel's bitmap context, as the filter renders a drawing: the
// drawing's top lands in the bitmap's top line, which is stored last.
TEST(VectorRenderKernel, TopOfTheDrawingIsTheBitmapsTopLine) {
  Drawing d;
  ASSERT_EQ(d.Add(Rect(Pt(0, 0), Pt(40, -10), Pen(0, 1, VECTOR_PEN_NULL), Brush(RGB(255, 0, 0)))), QX_SUCCESS);
  ASSERT_EQ(d.Add(Rect(Pt(0, -10), Pt(40, -20), Pen(0, 1, VECTOR_PEN_NULL), Brush(RGB(0, 0, 255)))), QX_SUCCESS);
  const int32_t blocks = KernelLiveBlockCount();
  BitmapHandle bitmap;
  std::memset(&bitmap, 0, sizeof bitmap);
  KernelInitBitmap(&bitmap, sizeof bitmap, 40, 20, 24);
  ASSERT_EQ(KernelAllocateBitmap(&bitmap, 1), SUCCESS);
  HDC context = KernelCreateBitmapDC(&bitmap);
  ASSERT_NE(context, nullptr);
  KernelFillBitmap(&bitmap, 0);
  SetRect(&d.get()->viewport, 0, 0, 40, 20);
  d.get()->renderOption = QX_RENDER_CRISP;
  EXPECT_EQ(Qx_VecRenderDC(context, d.get(), QX_RENDER_PAPER), QX_SUCCESS);
  KernelDeleteBitmapDC(context);
  KernelAccessBitmap(&bitmap);
  std::vector<uint8_t> row(bitmap.bytesPerLine);
  KernelGetBitmapRow(&bitmap, row.data(), 19, bitmap.bytesPerLine);  // the top line
  EXPECT_EQ(row[0], 0);                                              // blue, green, red
  EXPECT_EQ(row[2], 255);
  KernelGetBitmapRow(&bitmap, row.data(), 0, bitmap.bytesPerLine);  // the bottom line
  EXPECT_EQ(row[0], 255);
  EXPECT_EQ(row[2], 0);
  KernelReleaseBitmap(&bitmap);
  EXPECT_EQ(KernelLiveBlockCount(), blocks);
}

}  // namespace
