// Binding the vector library by name: the complete library binds, one that
// lacks a required function or cannot be found is refused with nothing left
// loaded, and optional functions may be missing.
#include <gtest/gtest.h>

#include <string>

#include "kernel_io/vector_binding.h"
#include "platform/windowing/windowing.h"

namespace {

std::string TestLibrary(const char* variant) {
  return std::string(PICT_BUILD_DIR) + "/test-libs/libqxvec_" + variant + ".so";
}

class BindingTest : public testing::Test {
 protected:
  void TearDown() override { WindowingRedirectLibrary(pict::kVectorLibraryName, nullptr); }
  void Redirect(const std::string& path) { WindowingRedirectLibrary(pict::kVectorLibraryName, path.c_str()); }
};

TEST_F(BindingTest, CompleteLibraryResolvesAllEntriesAndUnbindsCleanly) {
  Redirect(TestLibrary("complete"));
  const int32_t before = WindowingLoadedModuleCount();
  pict::VectorBinding binding;
  ASSERT_EQ(pict::BindVectorLibrary(&binding).code, SUCCESS);
  EXPECT_NE(binding.module, nullptr);
  EXPECT_NE(binding.getSize, nullptr);
  EXPECT_NE(binding.renderDC, nullptr);
  EXPECT_NE(binding.getLogBrush, nullptr);
  EXPECT_NE(binding.getParallelogram, nullptr);
  EXPECT_EQ(WindowingLoadedModuleCount(), before + 1);
  pict::UnbindVectorLibrary(&binding);
  EXPECT_EQ(binding.module, nullptr);
  EXPECT_EQ(binding.getSize, nullptr);
  EXPECT_EQ(WindowingLoadedModuleCount(), before);
}

TEST_F(BindingTest, RequiredOnlyLibraryBindsWithOptionalEntriesEmpty) {
  Redirect(TestLibrary("required_only"));
  pict::VectorBinding binding;
  pict::VectorBindingGuard guard(&binding);
  ASSERT_EQ(pict::BindVectorLibrary(&binding).code, SUCCESS);
  EXPECT_NE(binding.setPan, nullptr);
  EXPECT_EQ(binding.getParallelogram, nullptr);
  EXPECT_EQ(binding.objectGetPolyPoint, nullptr);
  EXPECT_EQ(binding.getLogPen, nullptr);
}

TEST_F(BindingTest, RefusalsLeaveNothingLoadedAndTheBindingClear) {
  const char* cases[] = {"missing_required", "does_not_exist"};
  for (const char* variant : cases) {
    SCOPED_TRACE(variant);
    Redirect(TestLibrary(variant));
    const int32_t before = WindowingLoadedModuleCount();
    pict::VectorBinding binding;
    binding.module = reinterpret_cast<HMODULE>(0x1234);  // stale contents are cleared first
    EXPECT_EQ(pict::BindVectorLibrary(&binding).code, ERROR_VECTOR_LIBRARY);
    EXPECT_EQ(binding.module, nullptr);
    EXPECT_EQ(binding.getSize, nullptr);
    EXPECT_EQ(binding.setPan, nullptr);
    EXPECT_EQ(WindowingLoadedModuleCount(), before);
  }
}

TEST_F(BindingTest, PlatformNameFindsTheRealLibrary) {
  pict::VectorBinding binding;
  pict::VectorBindingGuard guard(&binding);
  ASSERT_EQ(pict::BindVectorLibrary(&binding).code, SUCCESS);
  EXPECT_NE(binding.getLogPen, nullptr);
  EXPECT_NE(binding.objectGetPolyPoint, nullptr);
}

TEST(Windowing, SetRectAndPlatformNames) {
  RECT rect;
  ASSERT_TRUE(SetRect(&rect, 1, 2, 3, 4));
  EXPECT_EQ(rect.left, 1);
  EXPECT_EQ(rect.top, 2);
  EXPECT_EQ(rect.right, 3);
  EXPECT_EQ(rect.bottom, 4);
  EXPECT_FALSE(SetRect(nullptr, 0, 0, 0, 0));
  EXPECT_EQ(LoadLibraryA("NO_SUCH_LIBRARY.DLL"), nullptr);
  EXPECT_EQ(LoadLibraryA(""), nullptr);
  EXPECT_EQ(GetProcAddress(nullptr, "x"), nullptr);
  EXPECT_FALSE(FreeLibrary(nullptr));
}

}  // namespace
