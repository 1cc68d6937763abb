// The vector library's private view of a drawing: the store that a
// VectorHandle reaches through its `store` pointer, the layers and objects in
// it, the per-type record layouts and the geometry helpers shared by the
// extents, the point lists and the renderer.
#ifndef PICT_PLATFORM_VECTOR_INTERNAL_H
#define PICT_PLATFORM_VECTOR_INTERNAL_H

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/vector/qxveclib.h"

namespace qxvec {

// Counted raw blocks: every array that the library owns or hands out.
void* AllocateBlock(size_t bytes);
void ReleaseBlock(void* block);

// Counts the library's own records (stores, layers, objects) in the same
// counter as the raw blocks.
void CountRecord(int delta);

struct Counted {
  Counted() { CountRecord(1); }
  Counted(const Counted&) { CountRecord(1); }
  ~Counted() { CountRecord(-1); }
};

// A rectangle in drawing units, y growing upward. Empty until a point is added.
struct Box {
  double lowX = 0, lowY = 0, highX = 0, highY = 0;
  bool empty = true;

  void Add(double x, double y);
  void Add(const Box& other);
  void Inflate(double by);
};

// Where a record type keeps its arrays; -1 for "none".
struct ObjectLayout {
  int32_t type;
  int32_t size;
  int32_t pointsOffset;
  int32_t countOffset;
  int32_t segmentsOffset;
  int32_t textOffset;
  int32_t penOffset;
  int32_t brushOffset;  // -1 when the type has no brush
  bool filled;          // a closed shape that its brush fills
  bool image = false;   // an image object: pixels and palette (image_object.cpp)
  bool clip = false;    // a clip object: its rectangles (clip_object.cpp)
  bool region = false;  // a region object: its bytes (region_object.cpp)
};

// Null for a type that the library does not know.
const ObjectLayout* FindLayout(int32_t type);
// True when records of the two types share one layout (4/5, 7/8, 11/12, 18/19).
bool SameLayout(int32_t a, int32_t b);

// Most points that one object may hold, and the longest text it may carry.
inline constexpr int32_t kMaxPoints = 1 << 24;
inline constexpr size_t kMaxTextBytes = 1 << 20;

// Accessors into a record of a known layout.
VectorPoint* PointsOf(void* record, const ObjectLayout& layout);
int32_t CountOf(const void* record, const ObjectLayout& layout);
const VectorPen* PenOf(const void* record, const ObjectLayout& layout);
const VectorBrush* BrushOf(const void* record, const ObjectLayout& layout);

// The pixels of pixel patterns (pattern_pixels.cpp). A drawing's shelf holds
// its latest patterns, so that an object whose pixels equal one of them
// shares its block instead of a copy of its own.
struct PatternShelf {
  static constexpr size_t kRecent = 4;
  COLORREF* recent[kRecent] = {};
  size_t next = 0;
  PatternShelf() = default;
  PatternShelf(const PatternShelf&) = delete;
  PatternShelf& operator=(const PatternShelf&) = delete;
  ~PatternShelf();
};
// The pixels (width x height of them) in a block of the library's: one that
// the shelf holds with the same pixels, or a new copy (always without a
// shelf). Null when refused memory. Each call holds one reference.
COLORREF* KeepPatternPixels(PatternShelf* shelf, const COLORREF* from, int32_t width, int32_t height);
// Drops one reference; the last frees the block and its tile. Pointers that
// KeepPatternPixels did not hand out are left alone.
void ReleasePatternPixels(const COLORREF* pixels);
void EmptyShelf(PatternShelf* shelf);
// The pattern as an image surface that the block keeps (drawn from by every
// object that shares it); null for pixels that are not a block's.
cairo_surface_t* PatternTile(const COLORREF* pixels, int32_t width, int32_t height);

// Copies `source` into `destination` (layout.size bytes) with fresh copies of
// its arrays (pattern pixels shared through `shelf` when one is given); on
// failure nothing stays allocated and `destination`'s array pointers are
// null.
int32_t DeepCopyRecord(const ObjectLayout& layout, const void* source, void* destination,
                       PatternShelf* shelf = nullptr);
// Releases the arrays of a record made by DeepCopyRecord and clears them.
void ReleaseRecordArrays(const ObjectLayout& layout, void* record);
// Checks counts and arrays of a caller's record before it is copied.
int32_t ValidateRecord(const ObjectLayout& layout, const void* record);

// Where drawing units land on the surface: the view fitted into the viewport.
struct ViewMapping {
  double scale = 1;
  double offsetX = 0, offsetY = 0;  // surface position of the view's (low x, high y) corner
  double viewLowX = 0, viewHighY = 0;
  double shiftX = 0, shiftY = 0;  // translation minus origin, in drawing units

  double X(double x) const { return offsetX + scale * (x + shiftX - viewLowX); }
  double Y(double y) const { return offsetY + scale * (viewHighY - (y + shiftY)); }
};

// The arrays of image objects (pixels, palette, clip): checked, copied and
// released as the other types' arrays are, and drawn scaled to their
// destination rectangle within their clip.
int32_t ValidateImage(const void* record);
int32_t CopyImageArrays(const void* source, void* destination);
void ReleaseImageArrays(void* record);
// `clipRecord`: the clip object it is drawn under (null: none), which the
// exact compositing of the arithmetic modes applies itself.
void DrawImage(void* cairoContext, const void* record, const ViewMapping& view, const void* clipRecord);

// The rectangles of clip objects: checked, copied and released as the other
// types' arrays are. ApplyClip makes the clip of a clip object the context's
// clip (within the view's own); the caller saves the context's state before
// and restores it when the clip ends.
int32_t ValidateClip(const void* record);
int32_t CopyClipArrays(const void* source, void* destination);
void ReleaseClipArrays(void* record);
void ApplyClip(void* cairoContext, const void* record, const ViewMapping& view);

// Region objects: their bytes checked (and their spans counted), copied
// and released; their bounding box; their bands' rectangles traced into a
// cairo path (TraceRegion) or called out one by one.
int32_t ValidateRegion(void* record);
int32_t CopyRegionArrays(const void* source, void* destination);
void ReleaseRegionArrays(void* record);
Box RegionBounds(const void* record);
void TraceRegion(void* cairoContext, const void* record, const ViewMapping& view);
// The rectangles of the region's bands in drawing units (x1 < x2, y1 > y2),
// at most `limit` of them; their number.
int64_t RegionRectangles(const void* record, int64_t limit, const std::function<void(const VectorClipRect&)>& emit);

// A pen's or brush's paint: its colour or bit pattern and its transfer mode
// (transfer_modes.cpp).
struct Paint {
  bool patterned = false;
  uint8_t bits[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  COLORREF fore = 0;  // the solid colour, or the set bits'
  COLORREF back = 0;  // the clear bits', and the back colour of the modes
  int32_t mode = VECTOR_MODE_COPY;
  COLORREF opColour = 0;
  COLORREF hilite = 0;
  bool invert = false;  // VECTOR_BRUSH_INVERT: xor (or hilite) with every bit set
  // A pixel pattern: its pixels (0x00BBGGRR) repeat in place of the bits.
  const COLORREF* pixels = nullptr;
  int32_t pixelWidth = 0, pixelHeight = 0;
};
Paint PaintOfBrush(const VectorBrush& brush);
Paint PaintOfPen(const VectorPen& pen);
// True when cairo draws the paint as it is: copy, or or without a pattern.
bool PaintIsCopy(const Paint& paint);
// The paint as the cairo source: its colour, or its pattern repeating from
// the drawing's (0, 0); the clear bits transparent unless `clearBitsShow`.
void SetPaintSource(cairo_t* cr, const Paint& paint, const ViewMapping& view, bool clearBitsShow = true);
// Operator and source nearest to the paint's mode, for vector surfaces.
void ApproximateMode(cairo_t* cr, const Paint& paint, const ViewMapping& view);
// Draws the shape's coverage (opaque) into a context whose pixel (0, 0) is
// where the shifted view puts it.
using MaskPainter = std::function<void(cairo_t*, const ViewMapping&)>;
// The paint in its mode on an image surface, exact: the pixels that the
// shape covers within the device box (x1, y1)-(x2, y2), the context's clip
// and the clip object (null: none), each become what the mode makes of the
// source and the pixel below. False when the target is no image surface.
bool CompositeWithMode(cairo_t* cr, const Paint& paint, const ViewMapping& view, const void* clipRecord, double x1,
                       double y1, double x2, double y2, const MaskPainter& painter);

// `source` (ARGB32, premultiplied) composited in the paint's mode onto the
// image surface of `cr` at (left, top), pixel by pixel: each pixel of the
// source is the mode's source colour, its alpha how much of the result shows.
void CompositeSurfaceWithMode(cairo_t* cr, cairo_surface_t* source, int left, int top, const Paint& paint);

// A figure list: moves, lines and cubic segments (VectorPolyPoint's types).
struct Outline {
  std::vector<VectorPoint> points;
  std::vector<uint8_t> types;
};

// The outline of a record; false for a type without one (text).
bool BuildOutline(const ObjectLayout& layout, const void* record, Outline* outline);
// Fills a VectorPolyPoint with counted arrays; the caller releases them with
// ReleasePolyPoint.
int32_t ExportOutline(const Outline& outline, VectorPolyPoint* list);
void ReleasePolyPoint(VectorPolyPoint* list);

// Geometric bounds of an outline: lines by their points, cubic segments by
// their exact extremes.
Box OutlineBounds(const Outline& outline);

// Text measurement, shared with the renderer.
struct FontCache;
struct TextMetrics {
  double ascent = 0, descent = 0, advance = 0;  // in drawing units
};
void DestroyFontCache(FontCache* cache);
// Resolves the face named by a font record (the default face when empty).
void* FontFaceFor(FontCache** cache, const VectorFontRecord& font);  // cairo_font_face_t*
TextMetrics MeasureText(FontCache** cache, const VectorTextObject& text);
double TextHeightOf(const VectorTextObject& text);
// The object's text as UTF-8: Windows-1252 when its font record names the
// ANSI character set, Mac OS Roman otherwise; control characters dropped.
std::string TextAsUtf8(const VectorTextObject& text);

struct Layer;

struct StoredObject : Counted {
  Layer* layer = nullptr;
  const ObjectLayout* layout = nullptr;
  uint8_t* record = nullptr;                   // layout->size bytes: the object reference
  Box bounds;                                  // geometric bounds, pens not included
  std::unique_ptr<VectorPolyPoint> polyPoint;  // made on first request

  StoredObject() = default;
  StoredObject(const StoredObject&) = delete;
  ~StoredObject();
};

struct Layer : Counted {
  VectorLayerDesc description{};
  std::vector<std::unique_ptr<StoredObject>> objects;
};

inline constexpr uint32_t kStoreMagic = 0x51585354u;   // "QXST"
inline constexpr uint32_t kHandleMagic = 0x51585643u;  // "QXVC"

struct Store : Counted {
  uint32_t magic = kStoreMagic;
  VectorHandle* owner = nullptr;
  std::vector<std::unique_ptr<Layer>> layers;
  Layer* activeLayer = nullptr;
  std::unordered_map<const void*, StoredObject*> objectsByRecord;
  uint32_t nextId = 1;

  Box extent;                   // union of the objects' bounds
  bool explicitExtent = false;  // set by Qx_VecSetParallelogram with two points
  Box fixedExtent;

  bool hasCamera = false;
  VectorCamera camera{};
  VectorPoint origin{};
  VectorPoint pan{};
  VectorPoint translation{};

  FontCache* fonts = nullptr;
  PatternShelf patterns;

  Store() = default;
  Store(const Store&) = delete;
  ~Store();
};

// The store of an initialised drawing, or null.
Store* StoreOf(VectorHandle* drawing);
StoredObject* FindObject(Store* store, const void* objectRef);
Box ObjectBounds(Store* store, const ObjectLayout& layout, const void* record);
// The extent rendering shows when no camera is set.
Box ViewExtent(Store* store);

// Where an export's bytes go: the file, through a cairo write function; an
// SVG document is held whole first (`holdDocument`) so that its ids can be
// numbered by the document. The close reports QX_SUCCESS, QX_ERROR_WRITE
// (errno left as the system gave it) or QX_ERROR_NO_MEMORY.
struct ExportSink {
  FILE* file = nullptr;
  bool holdDocument = false;
  std::string held;
  std::vector<std::string> svgTexts;  // <text> elements of an SVG export, placed when it finishes
  ExportSink() = default;
  ExportSink(const ExportSink&) = delete;
  ExportSink& operator=(const ExportSink&) = delete;
  // An export that ends early leaves no text hook behind on its thread.
  ~ExportSink();
  bool failed = false;
  int error = 0;
};
cairo_status_t WriteToExportSink(void* closure, const unsigned char* data, unsigned int length);
int32_t FinishExportSink(ExportSink* sink);
// The surface of an export into `sink`: an image of width x height pixels
// for PNG; for SVG and PDF a page in points at the export's resolution, onto
// which the drawing's pixels are scaled, with reproducible PDF dates.
cairo_surface_t* CreateExportSurface(int32_t format, ExportSink* sink, int32_t width, int32_t height);

// Text of an SVG export as <text> elements (export_text.cpp): between Begin
// and End, DrawText of a context on `surface` hands its text to WriteSvgText
// instead of drawing glyphs.
void BeginSvgTextExport(cairo_surface_t* surface, std::vector<std::string>* elements);
void EndSvgTextExport();
bool ExportsTextAsSvg(cairo_t* cr);
// At the context's current point (the text's start), `size` in user units.
void WriteSvgText(cairo_t* cr, const VectorTextObject& text, double size, const std::string& utf8);
// cairo's document with each text in its marker's place.
std::string PlaceSvgTexts(const std::string& document, const std::vector<std::string>& texts);

// QX_SUCCESS, or QX_ERROR_TOO_MUCH_WORK when rendering the drawing would pass
// one of the QX_MAX_RENDER_ limits.
int32_t CheckRenderWork(Store* store);

// Renders the drawing into a cairo context (cairo_t*) over the pixel box.
int32_t RenderToCairo(void* cairoContext, VectorHandle* drawing, const RECT& viewport, int32_t flags);

}  // namespace qxvec

#endif
