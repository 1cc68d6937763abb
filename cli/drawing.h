// Pictures read as drawings into the vector library: listing their objects,
// exporting them as SVG or PDF, and writing them back out as pictures.
#ifndef PICT_CLI_DRAWING_H
#define PICT_CLI_DRAWING_H

#include <cstdint>
#include <string>
#include <vector>

#include "host/picture_input.h"
#include "platform/kernel/kernel_host.h"
#include "platform/vector/qxveclib.h"

namespace pict_cli {

// A drawing of the vector library in storage of our own; freed when it goes.
class Drawing {
 public:
  Drawing();
  Drawing(const Drawing&) = delete;
  Drawing& operator=(const Drawing&) = delete;
  ~Drawing();
  VectorHandle* get() { return &handle_; }

 private:
  VectorHandle handle_;
};

// fltLoad in vector mode: the picture `filterName` into `drawing`.
int32_t LoadDrawing(const FilterModule& filter, const std::string& filterName, Drawing* drawing);

// fltSave in vector mode: `drawing` written as a picture to `outPath`.
int32_t SaveDrawing(const FilterModule& filter, Drawing* drawing, const std::string& outPath);

// The drawing rendered at width x height into an SVG or PDF file
// (QX_EXPORT_SVG, QX_EXPORT_PDF).
int32_t ExportDrawing(Drawing* drawing, const std::string& outPath, int32_t format, int32_t width, int32_t height);
// The same at a resolution: an SVG or PDF page in physical units (width *
// 72 / xDpi points wide).
int32_t ExportDrawingAt(Drawing* drawing, const std::string& outPath, int32_t format, int32_t width, int32_t height,
                        double xDpi, double yDpi);

// One object of a drawing, for people who debug pictures.
struct ObjectDescription {
  std::string type;                               // "rectangle", "polygon", ...
  std::vector<std::pair<double, double>> points;  // the points that place it
  std::string geometry;                           // radii, angles, text height
  std::string penStyle;                           // "solid", "null", or the number
  int32_t penWidth = 0;
  uint32_t penColour = 0;  // 0x00BBGGRR
  bool hasBrush = false;
  std::string brushStyle;  // "solid", "hollow", or the number
  uint32_t brushColour = 0;
  bool hasText = false;
  std::string text;
  std::string clip;        // the clip it is drawn in; empty when unclipped
  std::string mode;        // its transfer mode; empty for copy
  int32_t pixelWidth = 0;  // an image's pixels
  int32_t pixelHeight = 0;
};

// The drawing's objects, layer by layer. SUCCESS or the library's code.
int32_t DescribeObjects(Drawing* drawing, std::vector<ObjectDescription>* objects);

// True when the picture reads as a drawing that asks more of a render than
// the vector library allows (QX_ERROR_TOO_MUCH_WORK).
bool DrawingIsTooMuchWork(const FilterModule& filter, const PictureInput& input);
// "too much work: ..." with the render's limits.
std::string TooMuchWorkMessage();

// The drawing's images and its other objects but clips, by their types
// alone (nothing copied). SUCCESS or the library's code.
int32_t CountObjects(Drawing* drawing, int32_t* objects, int32_t* images);

// "#RRGGBB" of a 0x00BBGGRR colour.
std::string ColourText(uint32_t colour);

}  // namespace pict_cli

#endif
