// What the writer writes, the plug-in's raster load gives back: the same
// lines at every depth, with the palette, at widths where the count width
// and the row length change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel/kernel_host.h"
#include "raster_write/save_host.h"
#include "support/picture_builder.h"
#include "support/test_host.h"

namespace pict_test {
namespace {

struct RoundTripCase {
  int32_t depth;
  int32_t width;
};

class RoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTrip, LoadsBackTheSameLines) {
  KernelLeakCheck leaks;
  const RoundTripCase& c = GetParam();
  SaveHost host = PatternHost(c.depth, c.width, 5, static_cast<uint32_t>(c.width));
  // At 16 bits the host hands over 5-5-5 pixels, whose top bit is clear.
  if (c.depth == 16)
    for (Bytes& row : host.rows)
      for (size_t i = 1; i < row.size(); i += 2) row[i] &= 0x7F;
  const std::string path = TempDir() + "/round.pict";
  ASSERT_EQ(host.Save(path, c.depth), SUCCESS);

  const LoadedPicture loaded = LoadThroughThePlugin(path);
  ASSERT_EQ(loaded.infoResult, SUCCESS);
  EXPECT_EQ(loaded.info.format, PICT_FORMAT_ID);
  EXPECT_EQ(loaded.info.width, c.width);
  EXPECT_EQ(loaded.info.height, 5);
  // Four planes (24-bit rows of 2 and 63 to 66 pixels) load as 32 bits, the
  // first plane zero.
  const bool fourPlanes = c.depth == 24 && StoredPlanes(c.width) == 4;
  EXPECT_EQ(loaded.info.bitsPerPixel, fourPlanes ? 32 : c.depth);
  EXPECT_STREQ(loaded.info.compression, NarrowRows(c.depth, c.width) ? "" : "Run Length");
  EXPECT_EQ(loaded.info.xResolution, 72);
  EXPECT_EQ(loaded.info.yResolution, 72);
  ASSERT_EQ(loaded.loadResult, SUCCESS);
  std::vector<Bytes> expected = host.rows;
  if (fourPlanes)
    for (Bytes& row : expected)
      for (size_t i = 3; i <= row.size(); i += 4) row.insert(row.begin() + static_cast<std::ptrdiff_t>(i), 0);
  EXPECT_EQ(loaded.lines, expected);
  EXPECT_EQ(loaded.flags, (std::vector<int32_t>{7, 3, 3, 3, 11}));
  if (c.depth <= 8) {
    EXPECT_EQ(loaded.colorCount, 1 << c.depth);
    EXPECT_EQ(loaded.palette, host.palette);
  } else {
    EXPECT_EQ(loaded.colorCount, 0);
  }
}

std::vector<RoundTripCase> RoundTripCases() {
  std::vector<RoundTripCase> cases;
  for (int32_t depth : {1, 4, 8, 16, 24})
    for (int32_t width : {1, 2, 7, 62, 63, 101, 125, 126, 201, 250, 251, 4097}) cases.push_back({depth, width});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(DepthsAndWidths, RoundTrip, testing::ValuesIn(RoundTripCases()),
                         [](const testing::TestParamInfo<RoundTripCase>& info) {
                           return std::to_string(info.param.depth) + "Bits" + std::to_string(info.param.width) + "Wide";
                         });

TEST(RoundTrip, BottomUpSourceLoadsTopLineFirst) {
  KernelLeakCheck leaks;
  SaveHost host = PatternHost(24, 33, 4);
  host.sourceRowOrder = 4;
  const std::string path = TempDir() + "/bottom_up.pict";
  ASSERT_EQ(host.Save(path, 24), SUCCESS);
  const LoadedPicture loaded = LoadThroughThePlugin(path);
  ASSERT_EQ(loaded.loadResult, SUCCESS);
  const std::vector<Bytes> topDown(host.rows.rbegin(), host.rows.rend());
  EXPECT_EQ(loaded.lines, topDown);
}

TEST(RoundTrip, DefaultPaletteLoadsAsTheGreyRamp) {
  KernelLeakCheck leaks;
  SaveHost host = PatternHost(1, 20, 2);
  host.palette.clear();
  const std::string path = TempDir() + "/ramp.pict";
  ASSERT_EQ(host.Save(path, 1), SUCCESS);
  const LoadedPicture loaded = LoadThroughThePlugin(path);
  ASSERT_EQ(loaded.loadResult, SUCCESS);
  EXPECT_EQ(loaded.palette, (std::vector<uint32_t>{0xFFFFFF, 0x000000}));
  EXPECT_EQ(loaded.lines, host.rows);
}

}  // namespace
}  // namespace pict_test
