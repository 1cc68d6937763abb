// The filter's boundary: requests with an unknown mode or without a drawing
// are refused before anything is touched or loaded.
#include <gtest/gtest.h>

#include <cstring>

#include "abi/pict_filter.h"
#include "platform/windowing/windowing.h"
#include "support/picture_builder.h"
#include "support/test_host.h"

namespace {

using pict_test::FillPattern;
using pict_test::Filter;
using pict_test::KernelLeakCheck;
using pict_test::RecordBytes;

TEST(Boundary, UnknownModeIsRefusedByEveryEntryPointWithRecordsUntouched) {
  KernelLeakCheck leaks;
  for (int32_t mode : {2, -1, 0x7FFFFFFF}) {
    SCOPED_TRACE(mode);
    FileInfo info;
    FillPattern(info, 0x11);
    InfoRequest infoRequest;
    FillPattern(infoRequest, 0x22);
    infoRequest.mode = mode;
    infoRequest.fileInfo = &info;
    const auto infoRequestBefore = RecordBytes(infoRequest);
    const auto infoBefore = RecordBytes(info);
    EXPECT_EQ(Filter().info(&infoRequest), ERROR_INVALID_REQUEST);
    EXPECT_EQ(RecordBytes(infoRequest), infoRequestBefore);
    EXPECT_EQ(RecordBytes(info), infoBefore);

    BitmapHandle bitmap;
    FillPattern(bitmap, 0x33);
    LoadRequest loadRequest;
    FillPattern(loadRequest, 0x44);
    loadRequest.mode = mode;
    loadRequest.bitmap = &bitmap;
    loadRequest.fileInfo = &info;
    const auto loadBefore = RecordBytes(loadRequest);
    const auto bitmapBefore = RecordBytes(bitmap);
    EXPECT_EQ(Filter().load(&loadRequest), ERROR_INVALID_REQUEST);
    EXPECT_EQ(RecordBytes(loadRequest), loadBefore);
    EXPECT_EQ(RecordBytes(bitmap), bitmapBefore);
    EXPECT_EQ(RecordBytes(info), infoBefore);

    SaveRequest saveRequest;
    FillPattern(saveRequest, 0x55);
    saveRequest.mode = mode;
    saveRequest.bitmap = &bitmap;
    const auto saveBefore = RecordBytes(saveRequest);
    EXPECT_EQ(Filter().save(&saveRequest), ERROR_INVALID_REQUEST);
    EXPECT_EQ(RecordBytes(saveRequest), saveBefore);
    EXPECT_EQ(RecordBytes(bitmap), bitmapBefore);
  }
}

TEST(Boundary, VectorRequestsWithoutDrawingAreRefusedWithoutLoadingTheLibrary) {
  KernelLeakCheck leaks;
  const int32_t modulesBefore = WindowingLoadedModuleCount();

  LoadRequest loadRequest;
  FillPattern(loadRequest);
  loadRequest.mode = PICT_MODE_VECTOR;
  loadRequest.vector = nullptr;
  const auto loadBefore = RecordBytes(loadRequest);
  EXPECT_EQ(Filter().load(&loadRequest), ERROR_NO_VECTOR_HANDLE);
  EXPECT_EQ(RecordBytes(loadRequest), loadBefore);

  SaveRequest saveRequest;
  FillPattern(saveRequest);
  saveRequest.mode = PICT_MODE_VECTOR;
  saveRequest.vector = nullptr;
  const auto saveBefore = RecordBytes(saveRequest);
  EXPECT_EQ(Filter().save(&saveRequest), ERROR_NO_VECTOR_HANDLE);
  EXPECT_EQ(RecordBytes(saveRequest), saveBefore);

  EXPECT_EQ(WindowingLoadedModuleCount(), modulesBefore);
}

TEST(Boundary, NullRequestsAreRefused) {
  EXPECT_EQ(Filter().info(nullptr), ERROR_INVALID_REQUEST);
  EXPECT_EQ(Filter().load(nullptr), ERROR_INVALID_REQUEST);
  EXPECT_EQ(Filter().save(nullptr), ERROR_INVALID_REQUEST);
}

}  // namespace
