/*
 * Turns the frame in an input's header into a pixel size by a scale at which 1 means 72 dpi. The
 * scale is the dpi over 72 or, when neither a size nor a dpi is given, is measured from the
 * drawing's images after a first query has reported a drawing. Both routes round in
 * ScaledFrameSize, but only the measured one is capped.
 */
#include "cli/render_size.h"

#include <algorithm>
#include <cmath>

namespace pict_cli {
namespace {

constexpr double kPointsPerInch = 72.0;
// Scales this close to 1 are rounding in the writer's rectangles.
constexpr double kLeastFinerScale = 1.01;

}  // namespace

double FinestBitMapScale(const std::vector<ObjectDescription>& objects, double extentWidth, double extentHeight,
                         const DrawingSize& frame) {
  // Starting at 1 means that images drawn larger than their pixels never shrink the result.
  double finest = 1.0;
  if (!frame.Given() || extentWidth <= 0 || extentHeight <= 0) return finest;
  // Rendering maps the extent onto the frame's size: one unit is this many
  // pixels at 72 dpi.
  const double across = frame.width / extentWidth;
  const double down = frame.height / extentHeight;
  for (const ObjectDescription& object : objects) {
    if (object.type != "image" || object.points.size() < 2) continue;
    // With a frame 300 wide and an extent of 400, an image spanning 200 units covers 150 pixels;
    // if it holds 600, the scale must be 4.
    const double width = std::fabs(object.points[1].first - object.points[0].first) * across;
    const double height = std::fabs(object.points[1].second - object.points[0].second) * down;
    // An image with no extent along an axis is passed over there, which avoids dividing by zero.
    if (width > 0) finest = std::max(finest, object.pixelWidth / width);
    if (height > 0) finest = std::max(finest, object.pixelHeight / height);
  }
  return finest;
}

DrawingSize ScaledFrameSize(const PictureInput& input, double scale, bool capped) {
  const DrawingSize frame = FrameSize(input.header());
  if (!frame.Given()) return DrawingSize{};
  const double longer = std::max(frame.width, frame.height) * scale;
  if (capped && longer > kLargestDefaultSide) scale *= kLargestDefaultSide / longer;
  // A thin side keeps at least one pixel: 3 by 200 at 0.1 gives 1 by 20.
  auto scaled = [&](int32_t side) { return std::max<int32_t>(1, static_cast<int32_t>(std::lround(side * scale))); };
  return DrawingSize{scaled(frame.width), scaled(frame.height)};
}

int32_t QueryPictureToRender(const FilterModule& filter, const PictureInput& input, int32_t page,
                             const DrawingSize& asked, int32_t dpi, PictureFacts* facts) {
  if (asked.Given() || dpi <= 0) {
    const int32_t result = QueryPicture(filter, input, page, asked, facts);
    if (result != SUCCESS || !facts->drawing || asked.Given()) return result;
    // A drawing at its frame's size: finer when its bit maps are.
    Drawing drawing;
    std::vector<ObjectDescription> objects;
    // Failure here is not reported: the first query succeeded, so its result and facts stand.
    if (LoadDrawing(filter, input.filterName(), &drawing) != SUCCESS || DescribeObjects(&drawing, &objects) != SUCCESS)
      return result;
    const VectorHandle* handle = drawing.get();
    const double scale =
        FinestBitMapScale(objects, std::fabs(handle->extentHigh.x - handle->extentLow.x),
                          std::fabs(handle->extentHigh.y - handle->extentLow.y), FrameSize(input.header()));
    if (scale < kLeastFinerScale) return result;
    const DrawingSize finer = ScaledFrameSize(input, scale, true);
    if (!finer.Given()) return result;
    return QueryPicture(filter, input, page, finer, facts);
  }
  // At 144 dpi the scale is 2, so a 300 by 200 frame becomes 600 by 400.
  const DrawingSize size = ScaledFrameSize(input, dpi / kPointsPerInch, false);
  return QueryPicture(filter, input, page, size, facts);
}

DrawingSize ExportSize(const PictureInput& input, const DrawingSize& asked, int32_t dpi) {
  if (asked.Given() || dpi <= 0) return RenderSize(input, asked);
  return ScaledFrameSize(input, dpi / kPointsPerInch, false);
}

}  // namespace pict_cli
