// pict loads the vector library, and cairo behind it, on the first drawing:
// a conversion of a bit map never loads them, a render of a drawing does.
// The dynamic loader says which files it opens (LD_DEBUG=files) on
// standard error.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "cli/cli_helpers.h"
#include "support/picture_builder.h"

namespace pict_test {
namespace {

// LD_DEBUG for the programs that the test runs, removed after.
class LoaderTrace {
 public:
  LoaderTrace() { setenv("LD_DEBUG", "files", 1); }
  LoaderTrace(const LoaderTrace&) = delete;
  LoaderTrace& operator=(const LoaderTrace&) = delete;
  ~LoaderTrace() { unsetenv("LD_DEBUG"); }
};

bool Opened(const RunResult& run, const std::string& library) {
  return run.err.find("file=" + library) != std::string::npos || run.err.find("/" + library) != std::string::npos;
}

TEST(LibrariesOnDemand, BitMapsNeverLoadTheVectorLibraryNorCairo) {
  PictureBuilder raster;
  PictureBuilder::PixMap pm;
  pm.rowBytes = 4, pm.bottom = 2, pm.right = 4, pm.palette = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
  raster.Preamble().HeaderV2(0, 0, 2, 4).PixMapRecord(0x90, pm).PlainRows({{0, 1, 2, 3}, {3, 2, 1, 0}}).EndPic();
  const std::string bitMap = WriteTempFile("bit-map.pict", raster.bytes());
  PictureBuilder drawing;
  drawing.Preamble().HeaderV2(0, 0, 20, 30);
  drawing.Op(0x31).Rect(2, 2, 18, 28);  // paintRect
  const std::string shapes = WriteTempFile("shapes.pict", drawing.EndPic().bytes());

  LoaderTrace trace;
  for (const char* out : {"/bit-map.ppm", "/bit-map.png"}) {
    const RunResult run = RunPict({"convert", bitMap, TempDir() + out});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(Opened(run, "libpictfilter.so")) << "the trace shows no filter: " << run.err.substr(0, 2000);
    EXPECT_FALSE(Opened(run, "libqxveclib.so")) << out;
    EXPECT_FALSE(Opened(run, "libcairo.so.2")) << out;
  }
  const RunResult info = RunPict({"info", bitMap});
  ASSERT_EQ(info.exitCode, 0) << info.err;
  EXPECT_FALSE(Opened(info, "libcairo.so.2"));

  for (const char* out : {"/shapes.png", "/shapes.svg"}) {
    const RunResult run = RunPict({"convert", shapes, TempDir() + out});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(Opened(run, "libqxveclib.so")) << out;
    EXPECT_TRUE(Opened(run, "libcairo.so.2")) << out;
  }
}

}  // namespace
}  // namespace pict_test
