// The host API's plug-in loading: the real filter, a missing file, and a
// library that lacks the entry points.
#include "platform/kernel/kernel_host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/test_host.h"

namespace {

using pict_test::LibraryPath;

TEST(KernelOpenFilter, OpensTheBuiltFilterAndResolvesItsEntryPoints) {
  FilterModule filter{};
  char error[256] = "untouched";
  ASSERT_EQ(KernelOpenFilter(LibraryPath("libpictfilter.so").c_str(), &filter, error, sizeof error), SUCCESS) << error;
  EXPECT_STREQ(error, "");
  EXPECT_NE(filter.module, nullptr);
  EXPECT_NE(filter.info, nullptr);
  EXPECT_NE(filter.load, nullptr);
  EXPECT_NE(filter.save, nullptr);
  // A mode that no entry point knows: the call reaches the plug-in.
  InfoRequest request{};
  request.mode = 2;
  EXPECT_EQ(filter.info(&request), ERROR_INVALID_REQUEST);
  KernelCloseFilter(&filter);
  EXPECT_EQ(filter.module, nullptr);
  EXPECT_EQ(filter.info, nullptr);
  KernelCloseFilter(&filter);  // closing twice does nothing
  KernelCloseFilter(nullptr);
}

TEST(KernelOpenFilter, MissingFileIsAnOpenFailureWithItsReason) {
  FilterModule filter{};
  char error[256] = {};
  const std::string path = LibraryPath("libno-such-filter.so");
  EXPECT_EQ(KernelOpenFilter(path.c_str(), &filter, error, sizeof error), ERROR_FILE_OPEN);
  EXPECT_NE(std::strstr(error, "libno-such-filter.so"), nullptr) << error;
  EXPECT_EQ(filter.module, nullptr);
  EXPECT_EQ(KernelOpenFilter("", &filter, error, sizeof error), ERROR_FILE_OPEN);
  EXPECT_EQ(KernelOpenFilter(nullptr, &filter, nullptr, 0), ERROR_FILE_OPEN);
}

TEST(KernelOpenFilter, LibraryWithoutEntryPointsIsRefusedAndNotKept) {
  FilterModule filter{};
  char error[256] = {};
  EXPECT_EQ(KernelOpenFilter(LibraryPath("libwindowing.so").c_str(), &filter, error, sizeof error),
            ERROR_INVALID_REQUEST);
  EXPECT_NE(std::strstr(error, "fltInfo"), nullptr) << error;
  EXPECT_EQ(filter.module, nullptr);
  EXPECT_EQ(filter.info, nullptr);
  EXPECT_EQ(filter.load, nullptr);
  EXPECT_EQ(filter.save, nullptr);
}

TEST(KernelOpenFilter, ReasonIsCutToTheBufferAndEndsInNul) {
  FilterModule filter{};
  char error[8];
  std::memset(error, 'x', sizeof error);
  EXPECT_EQ(KernelOpenFilter("/no/such/plug-in.so", &filter, error, 5), ERROR_FILE_OPEN);
  EXPECT_EQ(std::strlen(error), 4u);
  EXPECT_EQ(error[5], 'x') << "nothing is written past the given size";
  EXPECT_EQ(KernelOpenFilter("/no/such/plug-in.so", nullptr, error, 5), ERROR_INVALID_REQUEST);
}

}  // namespace
