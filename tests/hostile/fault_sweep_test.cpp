// Fault sweeps over pictures of every record kind and over saves of every
// depth and object type: each allocation, each read and each write of a
// clean run fails once in turn. Every run returns SUCCESS or a failure code
// and releases everything (the sweep checks the kernel's live blocks and
// open handles and the vector library's allocations after each run).
#include <gtest/gtest.h>

#include "hostile/hostile_helpers.h"
#include "support/hostile_pictures.h"
#include "support/picture_builder.h"

namespace hostile {
namespace {

using pict_test::NamedPicture;

class PictureSweep : public testing::TestWithParam<NamedPicture> {
 protected:
  void SetUp() override { picture_ = std::make_unique<MemoryPicture>(GetParam().name, GetParam().bytes); }
  const char* name() const { return picture_->name(); }

  std::unique_ptr<MemoryPicture> picture_;
};

// What a faulted run may report as SUCCESS: the same image as the clean run
// (faults that only cost a page count or a palette leave the image alone).
void SameImageOnSuccess(const Outcome& clean, const Outcome& faulted) {
  if (faulted.result != SUCCESS) return;
  EXPECT_EQ(faulted.width, clean.width);
  EXPECT_EQ(faulted.height, clean.height);
  EXPECT_EQ(faulted.bitsPerPixel, clean.bitsPerPixel);
  EXPECT_EQ(faulted.lines, clean.lines) << "a load that succeeds under a fault delivers every line";
}

TEST_P(PictureSweep, InformationInRasterMode) {
  const SweepReport report = Sweep(
      GetParam().name, [&](const Arm& arm) { return InfoOf(name(), PICT_MODE_RASTER, arm); },
      Faults::kAllocations | Faults::kReads, SameImageOnSuccess);
  // The fixture itself must be right: raster pictures are reported as raster
  // images, drawings as 24-bit images of 400 by 400, drawings of bit maps at
  // their frame's size.
  if (GetParam().name == "v2_quicktime") {
    // A QuickTime image whose four bytes hold no description, nothing behind it.
    EXPECT_EQ(report.clean.result, ERROR_INVALID_REQUEST);
  } else {
    ASSERT_EQ(report.clean.result, SUCCESS);
    if (!GetParam().raster) {
      EXPECT_EQ(report.clean.bitsPerPixel, 24);
      const Bytes& bytes = GetParam().bytes;
      const int frameWidth = ((bytes[520] << 8) | bytes[521]) - ((bytes[516] << 8) | bytes[517]);
      EXPECT_EQ(report.clean.width, GetParam().drawsBitMaps ? frameWidth : 400);
    }
  }
  EXPECT_GT(report.reads, 0);
}

TEST_P(PictureSweep, InformationInVectorMode) {
  const SweepReport report = Sweep(
      GetParam().name, [&](const Arm& arm) { return InfoOf(name(), PICT_MODE_VECTOR, arm); },
      Faults::kAllocations | Faults::kReads, SameImageOnSuccess);
  if (!GetParam().raster && GetParam().name != "v2_quicktime") {
    EXPECT_EQ(report.clean.result, SUCCESS);
    EXPECT_GT(report.allocations, 0);
  }
}

TEST_P(PictureSweep, LoadInRasterMode) {
  const SweepReport report = Sweep(
      GetParam().name, [&](const Arm& arm) { return LoadOf(name(), PICT_MODE_RASTER, arm); },
      Faults::kAllocations | Faults::kReads, SameImageOnSuccess);
  if (GetParam().name == "v2_quicktime") return;
  ASSERT_EQ(report.clean.result, SUCCESS);
  // Raster pictures deliver their own rows; drawings the render bitmap's.
  if (GetParam().raster) {
    EXPECT_NE(report.clean.lines, kRenderHeight);
  } else {
    EXPECT_EQ(report.clean.lines, kRenderHeight);
  }
  EXPECT_GE(report.allocations, 3);
}

TEST_P(PictureSweep, LoadInVectorMode) {
  const SweepReport report = Sweep(
      GetParam().name, [&](const Arm& arm) { return LoadOf(name(), PICT_MODE_VECTOR, arm); },
      Faults::kAllocations | Faults::kReads, SameImageOnSuccess);
  if (!GetParam().raster && GetParam().name != "v2_quicktime") {
    EXPECT_EQ(report.clean.result, SUCCESS);
  }
  EXPECT_EQ(report.clean.lines, 0) << "a vector load delivers no lines";
}

INSTANTIATE_TEST_SUITE_P(RecordKinds, PictureSweep, testing::ValuesIn(pict_test::RecordKindPictures()),
                         [](const testing::TestParamInfo<NamedPicture>& info) { return info.param.name; });

// The mask region of a bit map in a drawing: its block, the rectangles
// decoded from it and the image's clip are released on every failure.
TEST(MaskedBitMapSweep, VectorModeInformationAndLoad) {
  const MemoryPicture picture("v2_masked_bit_map_drawing", pict_test::MaskedBitMapDrawing());
  const SweepReport info = Sweep(
      picture.name(), [&](const Arm& arm) { return InfoOf(picture.name(), PICT_MODE_VECTOR, arm); },
      Faults::kAllocations | Faults::kReads, SameImageOnSuccess);
  EXPECT_EQ(info.clean.result, SUCCESS);
  const SweepReport load = Sweep(
      picture.name(), [&](const Arm& arm) { return LoadOf(picture.name(), PICT_MODE_VECTOR, arm); },
      Faults::kAllocations | Faults::kReads, SameImageOnSuccess);
  EXPECT_EQ(load.clean.result, SUCCESS);
  EXPECT_GT(load.allocations, 3);
}

// A bit map in a drawing whose rows are chosen among layouts: the read
// buffer and the decode buffer are released on every failure, and a fault
// met while the layouts are tried either fails the load or leaves its image.
TEST(OtherWritersBitMapSweep, VectorModeLoad) {
  const MemoryPicture picture("v2_other_writers_bit_map_drawing", pict_test::OtherWritersBitMapDrawing());
  const SweepReport load = Sweep(
      picture.name(), [&](const Arm& arm) { return LoadOf(picture.name(), PICT_MODE_VECTOR, arm); },
      Faults::kAllocations | Faults::kReads, SameImageOnSuccess);
  EXPECT_EQ(load.clean.result, SUCCESS);
  EXPECT_GT(load.reads, 3);
}

class RasterSaveSweep : public testing::TestWithParam<int32_t> {};

// A save has no fall-back: every allocation it makes is needed and every
// short write is a failed save.
TEST_P(RasterSaveSweep, EveryAllocationAndWrite) {
  const std::string path = pict_test::TempDir() + "/saved.pict";
  const SweepReport report = Sweep(
      "raster save at " + std::to_string(GetParam()) + " bits",
      [&](const Arm& arm) { return SaveRasterImage(path, GetParam(), arm); }, Faults::kAllocations | Faults::kWrites,
      [](const Outcome&, const Outcome& faulted) {
        EXPECT_TRUE(faulted.result == ERROR_NO_MEMORY || faulted.result == ERROR_FILE_WRITE)
            << "result " << faulted.result;
      });
  ASSERT_EQ(report.clean.result, SUCCESS);
  EXPECT_EQ(report.allocations, 2);  // row buffer and file buffer
  EXPECT_GT(report.writes, 0);
}

INSTANTIATE_TEST_SUITE_P(Depths, RasterSaveSweep, testing::Values(1, 4, 8, 16, 24));

// The outlines of ellipses and circles are written by a path walk whose
// result the writer does not examine, so a refused path buffer there costs
// the outline and nothing else; every other refusal fails the save, and
// every short write does.
TEST(VectorSaveSweep, EveryAllocationAndWriteOfADrawingOfEveryObject) {
  const std::string path = pict_test::TempDir() + "/drawing.pict";
  const SweepReport allocations = Sweep(
      "vector save", [&](const Arm& arm) { return SaveEveryObjectDrawing(path, arm); },
      static_cast<int>(Faults::kAllocations));
  ASSERT_EQ(allocations.clean.result, SUCCESS);
  EXPECT_GT(allocations.allocations, 1);  // the work buffer and the path buffers

  const SweepReport writes = Sweep(
      "vector save", [&](const Arm& arm) { return SaveEveryObjectDrawing(path, arm); },
      static_cast<int>(Faults::kWrites),
      [](const Outcome&, const Outcome& faulted) { EXPECT_EQ(faulted.result, ERROR_FILE_WRITE); });
  EXPECT_GE(writes.writes, 2);  // the header, the records (the frame is right from the start)
}

}  // namespace
}  // namespace hostile
