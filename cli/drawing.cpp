#include "cli/drawing.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <type_traits>

#include "host/messages.h"
#include "platform/windowing/windowing.h"

namespace pict_cli {
namespace {

// The vector library's functions that pict calls itself. pict does not link
// the library: it is loaded as the filter loads it (LoadLibraryA, by its
// platform name), on the first drawing, and kept for the process, so that a
// run that converts bit maps never loads it nor cairo behind it.
struct VectorCalls {
  decltype(&Qx_VecInit) init;
  decltype(&Qx_VecFree) free;
  decltype(&Qx_VecEnumLayers) enumLayers;
  decltype(&Qx_VecEnumObjectsInLayer) enumObjectsInLayer;
  decltype(&Qx_VecGetObject) getObject;
  decltype(&Qx_VecFreeObject) freeObject;
  decltype(&Qx_VecExportFile) exportFile;
  decltype(&Qx_VecExportFileAt) exportFileAt;
  decltype(&Qx_VecCheckRenderWork) checkRenderWork;
};

// The library's functions, or null when it cannot be loaded or lacks one.
const VectorCalls* Vector() {
  static VectorCalls calls;
  static bool bound = false;
  static std::once_flag once;
  std::call_once(once, [] {
    HMODULE module = LoadLibraryA("QXVECLIB.DLL");
    if (!module) return;
    const auto find = [module](auto& function, const char* name) {
      function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(GetProcAddress(module, name));
      return function != nullptr;
    };
    bound = find(calls.init, "Qx_VecInit") && find(calls.free, "Qx_VecFree") &&
            find(calls.enumLayers, "Qx_VecEnumLayers") && find(calls.enumObjectsInLayer, "Qx_VecEnumObjectsInLayer") &&
            find(calls.getObject, "Qx_VecGetObject") && find(calls.freeObject, "Qx_VecFreeObject") &&
            find(calls.exportFile, "Qx_VecExportFile") && find(calls.exportFileAt, "Qx_VecExportFileAt") &&
            find(calls.checkRenderWork, "Qx_VecCheckRenderWork");
    if (!bound) FreeLibrary(module);
  });
  return bound ? &calls : nullptr;
}

// The names that `info --objects` gives the library's object types. The
// layouts are the library's: a record is asked for in VectorAnyObject, which
// holds any of them.
struct ObjectKind {
  int32_t type;
  const char* name;
};

constexpr ObjectKind kObjectKinds[] = {
    {VECTOR_POINT, "point"},
    {VECTOR_LINE, "line"},
    {VECTOR_RECTANGLE, "rectangle"},
    {VECTOR_POLYLINE, "polyline"},
    {VECTOR_BEZIER, "bezier"},
    {VECTOR_POLYGON, "polygon"},
    {VECTOR_ELLIPSE, "ellipse"},
    {VECTOR_CIRCLE, "circle"},
    {VECTOR_ARC, "arc"},
    {VECTOR_ELLIPTIC_ARC, "elliptic arc"},
    {VECTOR_PIE, "pie"},
    {VECTOR_CHORD, "chord"},
    {VECTOR_PATH, "path"},
    {VECTOR_TEXT, "text"},
    {VECTOR_ROUND_RECT, "rounded rectangle"},
    {VECTOR_SPLINE, "spline"},
    {VECTOR_CLOSED_SPLINE, "closed spline"},
    {VECTOR_IMAGE, "image"},
    {VECTOR_CLIP, "clip"},
    {VECTOR_REGION, "region"},
};

const ObjectKind* FindKind(int32_t type) {
  for (const ObjectKind& kind : kObjectKinds)
    if (kind.type == type) return &kind;
  return nullptr;
}

std::string PatternText(const uint8_t* bits) {
  char text[24];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X%02X%02X%02X%02X", bits[0], bits[1], bits[2], bits[3], bits[4],
                bits[5], bits[6], bits[7]);
  return text;
}

std::string PenStyleText(int32_t style) {
  const int32_t kind = style & VECTOR_PEN_STYLE_MASK;
  const std::string ends = std::string((style & VECTOR_PEN_ENDCAP_SQUARE) ? " square" : "") +
                           ((style & VECTOR_PEN_PATTERN) ? " patterned" : "") +
                           ((style & VECTOR_PEN_PIXEL_PATTERN) ? " pixel-patterned" : "");
  if ((style & ~(VECTOR_PEN_STYLE_MASK | VECTOR_PEN_ENDCAP_SQUARE | VECTOR_PEN_PATTERN | VECTOR_PEN_PIXEL_PATTERN)) !=
      0)
    return std::to_string(style);
  if (kind == VECTOR_PEN_SOLID) return "solid" + ends;
  if (kind == VECTOR_PEN_NULL) return "null" + ends;
  return std::to_string(style);
}

std::string BrushStyleText(int32_t style) {
  if (style == VECTOR_BRUSH_SOLID) return "solid";
  if (style == VECTOR_BRUSH_HOLLOW) return "hollow";
  if (style == VECTOR_BRUSH_PATTERN) return "pattern";
  if (style == VECTOR_BRUSH_PIXEL_PATTERN) return "pixel pattern";
  if (style == VECTOR_BRUSH_INVERT) return "invert";
  return std::to_string(style);
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

void AddPoints(ObjectDescription* out, const VectorPoint* points, int32_t count) {
  for (int32_t i = 0; points && i < count; ++i) out->points.emplace_back(points[i].x, points[i].y);
}

// QuickDraw's names of the transfer modes; empty for copy.
std::string ModeText(int32_t mode) {
  static const char* const kBoolean[] = {"copy", "or", "xor", "bic", "notCopy", "notOr", "notXor", "notBic"};
  static const char* const kArithmetic[] = {"blend",       "addPin", "addOver", "subPin",
                                            "transparent", "addMax", "subOver", "adMin"};
  if (mode == VECTOR_MODE_COPY) return "";
  if (mode > 0 && mode < 8) return std::string("src") + kBoolean[mode];
  if (mode >= 8 && mode < 16) {
    std::string name = kBoolean[mode - 8];
    name[0] = static_cast<char>(name[0] - 'a' + 'A');
    return name.rfind("Not", 0) == 0 ? "notPat" + name.substr(3) : "pat" + name;
  }
  if (mode >= VECTOR_MODE_BLEND && mode <= VECTOR_MODE_AD_MIN) return kArithmetic[mode - VECTOR_MODE_BLEND];
  if (mode == VECTOR_MODE_HILITE) return "hilite";
  return std::to_string(mode);
}

std::string PaintText(const uint8_t* bits, COLORREF fore, COLORREF back) {
  return " " + PatternText(bits) + " " + ColourText(fore) + " on " + ColourText(back);
}

// A pixel pattern by its size: its pixels are too many to list.
std::string PixelPatternText(int32_t width, int32_t height) {
  return " " + std::to_string(width) + "x" + std::to_string(height);
}

void SetPen(ObjectDescription* out, const VectorPen& pen) {
  out->penStyle = PenStyleText(pen.style);
  if (pen.style & VECTOR_PEN_PATTERN) out->penStyle += PaintText(pen.pattern, pen.patternFore, pen.patternBack);
  if (pen.style & VECTOR_PEN_PIXEL_PATTERN) out->penStyle += PixelPatternText(pen.pixelWidth, pen.pixelHeight);
  out->penWidth = pen.width;
  out->penColour = pen.colour;
  if ((pen.style & VECTOR_PEN_STYLE_MASK) != VECTOR_PEN_NULL) out->mode = ModeText(pen.mode);
}

void SetBrush(ObjectDescription* out, const VectorBrush& brush) {
  out->hasBrush = true;
  out->brushStyle = BrushStyleText(brush.style);
  if (brush.style == VECTOR_BRUSH_PATTERN)
    out->brushStyle += PaintText(brush.pattern, brush.patternFore, brush.patternBack);
  if (brush.style == VECTOR_BRUSH_PIXEL_PATTERN)
    out->brushStyle += PixelPatternText(brush.pixelWidth, brush.pixelHeight);
  out->brushColour = brush.colour;
  if (brush.style != VECTOR_BRUSH_HOLLOW && out->mode.empty()) out->mode = ModeText(brush.mode);
}

// What a clip shows: its rectangles' count and bounding box.
std::string ClipText(const VectorClipObject& clip) {
  if (clip.count == VECTOR_CLIP_NONE) return "none";
  if (clip.count <= 0 || !clip.rects) return "empty";
  double x1 = clip.rects[0].x1, y1 = clip.rects[0].y1, x2 = clip.rects[0].x2, y2 = clip.rects[0].y2;
  for (int32_t i = 0; i < clip.count; ++i) {
    const VectorClipRect& r = clip.rects[i];
    x1 = std::min({x1, r.x1, r.x2});
    x2 = std::max({x2, r.x1, r.x2});
    y1 = std::max({y1, r.y1, r.y2});
    y2 = std::min({y2, r.y1, r.y2});
  }
  const std::string box = "(" + Number(x1) + ", " + Number(y1) + ") (" + Number(x2) + ", " + Number(y2) + ")";
  if (clip.count == 1) return "rectangle " + box;
  return std::to_string(clip.count) + " rectangles in " + box;
}

// Reads the fields of one record into its description.
void Describe(int32_t type, const VectorAnyObject& object, ObjectDescription* out) {
  switch (type) {
    case VECTOR_POINT:
      AddPoints(out, &object.point.point, 1);
      SetPen(out, object.point.pen);
      return;
    case VECTOR_LINE:
      AddPoints(out, &object.line.start, 1);
      AddPoints(out, &object.line.end, 1);
      SetPen(out, object.line.pen);
      return;
    case VECTOR_RECTANGLE:
      AddPoints(out, &object.rectangle.corner1, 1);
      AddPoints(out, &object.rectangle.corner2, 1);
      SetPen(out, object.rectangle.pen);
      SetBrush(out, object.rectangle.brush);
      return;
    case VECTOR_POLYLINE:
    case VECTOR_BEZIER:
      AddPoints(out, object.polyline.points, object.polyline.count);
      SetPen(out, object.polyline.pen);
      return;
    case VECTOR_POLYGON:
      AddPoints(out, object.polygon.points, object.polygon.count);
      SetPen(out, object.polygon.pen);
      SetBrush(out, object.polygon.brush);
      return;
    case VECTOR_ELLIPSE:
    case VECTOR_CIRCLE:
      AddPoints(out, &object.ellipse.centre, 1);
      out->geometry = type == VECTOR_CIRCLE
                          ? "radius " + Number(object.ellipse.radiusX)
                          : "radii " + Number(object.ellipse.radiusX) + " " + Number(object.ellipse.radiusY);
      SetPen(out, object.ellipse.pen);
      SetBrush(out, object.ellipse.brush);
      return;
    case VECTOR_ARC:
      AddPoints(out, &object.arc.centre, 1);
      out->geometry = "radius " + Number(object.arc.radius) + " start " + Number(object.arc.startAngle) + " sweep " +
                      Number(object.arc.sweep);
      SetPen(out, object.arc.pen);
      return;
    case VECTOR_ROUND_RECT:
      AddPoints(out, &object.roundRect.corner1, 1);
      AddPoints(out, &object.roundRect.corner2, 1);
      out->geometry = "corners " + Number(object.roundRect.ovalWidth) + " " + Number(object.roundRect.ovalHeight);
      SetPen(out, object.roundRect.pen);
      SetBrush(out, object.roundRect.brush);
      return;
    case VECTOR_ELLIPTIC_ARC:
    case VECTOR_PIE:
    case VECTOR_CHORD:
      AddPoints(out, &object.closedArc.centre, 1);
      out->geometry = "radii " + Number(object.closedArc.radiusX) + " " + Number(object.closedArc.radiusY) + " start " +
                      Number(object.closedArc.startAngle) + " sweep " + Number(object.closedArc.sweep);
      SetPen(out, object.closedArc.pen);
      if (type != VECTOR_ELLIPTIC_ARC) SetBrush(out, object.closedArc.brush);  // an open arc has none
      return;
    case VECTOR_PATH:
      AddPoints(out, object.path.points, object.path.count);
      SetPen(out, object.path.pen);
      SetBrush(out, object.path.brush);
      return;
    case VECTOR_TEXT:
      AddPoints(out, &object.text.position, 1);
      out->geometry = "height " + Number(object.text.height);
      SetPen(out, object.text.pen);
      SetBrush(out, object.text.brush);
      out->mode = ModeText(object.text.pen.mode);
      if (out->mode == "srcOr") out->mode.clear();  // text's own default
      out->hasText = true;
      out->text = object.text.text ? object.text.text : "";
      return;
    case VECTOR_IMAGE:
      AddPoints(out, &object.image.corner1, 1);
      AddPoints(out, &object.image.corner2, 1);
      out->pixelWidth = object.image.width;
      out->pixelHeight = object.image.height;
      out->geometry = std::to_string(object.image.width) + " x " + std::to_string(object.image.height) + " pixels, " +
                      std::to_string(object.image.bitsPerPixel) + " bits";
      // A mask region, as the rectangles of its bands.
      if (object.image.clipCount > 0)
        out->geometry += ", clipped to " + std::to_string(object.image.clipCount) +
                         (object.image.clipCount == 1 ? " rectangle" : " rectangles");
      return;
    case VECTOR_CLIP:
      out->geometry = ClipText(object.clip);
      return;
    case VECTOR_REGION:
      out->geometry = std::to_string(object.region.bytes) + " bytes, " + Number(object.region.spans) + " spans";
      SetPen(out, object.region.pen);
      SetBrush(out, object.region.brush);
      return;
    default:  // splines
      AddPoints(out, object.spline.points, object.spline.count);
      SetPen(out, object.spline.pen);
      SetBrush(out, object.spline.brush);
      return;
  }
}

struct Enumeration {
  std::vector<ObjectDescription>* objects;
  int32_t failure = SUCCESS;
  std::string clip;  // the clip of the objects that follow, within the layer
};

int32_t OnObject(VectorHandle* drawing, VectorObjectRef object, void* userData) {
  auto* enumeration = static_cast<Enumeration*>(userData);
  int32_t type = 0;
  std::memcpy(&type, static_cast<const uint8_t*>(object) + 4, sizeof type);
  ObjectDescription description;
  const ObjectKind* kind = FindKind(type);
  if (!kind) {
    description.type = "type " + std::to_string(type);
    enumeration->objects->push_back(description);
    return SUCCESS;
  }
  description.type = kind->name;
  VectorAnyObject record;
  std::memset(&record, 0, sizeof record);
  record.header.size = sizeof record;
  record.header.type = type;
  const int32_t result = Vector()->getObject(drawing, object, type, &record);
  if (result != SUCCESS) {
    enumeration->failure = result;
    return result;
  }
  Describe(type, record, &description);
  if (type == VECTOR_CLIP) {
    enumeration->clip = description.geometry == "none" ? "" : description.geometry;
  } else {
    description.clip = enumeration->clip;
  }
  Vector()->freeObject(type, &record);
  enumeration->objects->push_back(std::move(description));
  return SUCCESS;
}

int32_t OnLayer(VectorHandle* drawing, VectorLayerRef layer, void* userData) {
  static_cast<Enumeration*>(userData)->clip.clear();
  return Vector()->enumObjectsInLayer(drawing, layer, OnObject, userData, 0);
}

}  // namespace

// Without the library the handle stays zeroed, which no call takes for a
// drawing: the filter's load fails with ERROR_VECTOR_LIBRARY.
Drawing::Drawing() {
  std::memset(&handle_, 0, sizeof handle_);
  if (const VectorCalls* vector = Vector()) vector->init(&handle_);
}

Drawing::~Drawing() {
  if (const VectorCalls* vector = Vector()) vector->free(&handle_);
}

int32_t LoadDrawing(const FilterModule& filter, const std::string& filterName, Drawing* drawing) {
  LoadRequest request{};
  request.fileName = filterName.c_str();
  request.vector = drawing->get();
  request.mode = PICT_MODE_VECTOR;
  return filter.load(&request);
}

int32_t SaveDrawing(const FilterModule& filter, Drawing* drawing, const std::string& outPath) {
  SaveRequest request{};
  request.fileName = outPath.c_str();
  request.vector = drawing->get();
  request.mode = PICT_MODE_VECTOR;
  return filter.save(&request);
}

int32_t ExportDrawing(Drawing* drawing, const std::string& outPath, int32_t format, int32_t width, int32_t height) {
  const VectorCalls* vector = Vector();
  if (!vector) return ERROR_VECTOR_LIBRARY;
  return vector->exportFile(drawing->get(), outPath.c_str(), format, width, height);
}

int32_t ExportDrawingAt(Drawing* drawing, const std::string& outPath, int32_t format, int32_t width, int32_t height,
                        double xDpi, double yDpi) {
  const VectorCalls* vector = Vector();
  if (!vector) return ERROR_VECTOR_LIBRARY;
  return vector->exportFileAt(drawing->get(), outPath.c_str(), format, width, height, xDpi, yDpi);
}

int32_t DescribeObjects(Drawing* drawing, std::vector<ObjectDescription>* objects) {
  const VectorCalls* vector = Vector();
  if (!vector) return ERROR_VECTOR_LIBRARY;
  Enumeration enumeration{objects, SUCCESS, {}};
  const int32_t result = vector->enumLayers(drawing->get(), OnLayer, &enumeration);
  if (enumeration.failure != SUCCESS) return enumeration.failure;
  return result;
}

namespace {

struct Counts {
  int32_t objects = 0, images = 0;
};

int32_t CountObject(VectorHandle*, VectorObjectRef object, void* userData) {
  auto* counts = static_cast<Counts*>(userData);
  int32_t type = 0;
  std::memcpy(&type, static_cast<const uint8_t*>(object) + 4, sizeof type);
  if (type == VECTOR_IMAGE) ++counts->images;
  if (type != VECTOR_IMAGE && type != VECTOR_CLIP) ++counts->objects;
  return SUCCESS;
}

int32_t CountLayer(VectorHandle* drawing, VectorLayerRef layer, void* userData) {
  return Vector()->enumObjectsInLayer(drawing, layer, CountObject, userData, 0);
}

}  // namespace

int32_t CountObjects(Drawing* drawing, int32_t* objects, int32_t* images) {
  const VectorCalls* vector = Vector();
  if (!vector) return ERROR_VECTOR_LIBRARY;
  Counts counts;
  const int32_t result = vector->enumLayers(drawing->get(), CountLayer, &counts);
  if (result != SUCCESS) return result;
  *objects = counts.objects;
  *images = counts.images;
  return SUCCESS;
}

bool DrawingIsTooMuchWork(const FilterModule& filter, const PictureInput& input) {
  Drawing drawing;
  if (LoadDrawing(filter, input.filterName(), &drawing) != SUCCESS) return false;
  const VectorCalls* vector = Vector();
  return vector && vector->checkRenderWork(drawing.get()) == QX_ERROR_TOO_MUCH_WORK;
}

std::string TooMuchWorkMessage() {
  return Message(MessageCode::kTooMuchWork, {std::to_string(QX_MAX_RENDER_OBJECTS),
                                             std::to_string(QX_MAX_RENDER_POINTS), std::to_string(QX_MAX_RENDER_TEXT)});
}

std::string ColourText(uint32_t colour) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
  return text;
}

}  // namespace pict_cli
