// Memory blocks of the kernel: the live account, the call count and the
// armed allocation failure.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/kernel/kernel.h"
#include "support/test_host.h"

namespace {

using pict_test::KernelLeakCheck;

TEST(KernelMemory, BlocksAreCountedWhileLive) {
  KernelLeakCheck leaks;
  const int32_t live = KernelLiveBlockCount();
  const int32_t calls = KernelAllocationCount();
  void* a = KernelAlloc(16);
  void* b = KernelAlloc(0);  // a valid block of its own
  void* c = KernelAlloc(0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_NE(b, c);
  std::memset(a, 0x5A, 16);
  EXPECT_EQ(KernelLiveBlockCount(), live + 3);
  EXPECT_EQ(KernelAllocationCount(), calls + 3);
  KernelFree(a);
  KernelFree(b);
  KernelFree(c);
  KernelFree(nullptr);
  EXPECT_EQ(KernelLiveBlockCount(), live);
}

TEST(KernelMemory, RefusedSizesGiveNullAndCountNothingLive) {
  KernelLeakCheck leaks;
  const int32_t calls = KernelAllocationCount();
  EXPECT_EQ(KernelAlloc(-1), nullptr);
  EXPECT_EQ(KernelAlloc(INT32_MIN), nullptr);
  // Refused calls are still calls: a sweep must be able to reach them.
  EXPECT_EQ(KernelAllocationCount(), calls + 2);
}

TEST(KernelMemory, ArmedFailureRefusesTheNthAllocationOnce) {
  KernelLeakCheck leaks;
  KernelArmAllocFailure(3);
  void* first = KernelAlloc(8);
  void* second = KernelAlloc(8);
  void* third = KernelAlloc(8);
  void* fourth = KernelAlloc(8);
  EXPECT_NE(first, nullptr);
  EXPECT_NE(second, nullptr);
  EXPECT_EQ(third, nullptr);
  EXPECT_NE(fourth, nullptr);
  KernelFree(first);
  KernelFree(second);
  KernelFree(fourth);

  KernelArmAllocFailure(1);
  EXPECT_EQ(KernelAlloc(0), nullptr);

  // Disarmed before it fires: nothing fails.
  KernelArmAllocFailure(1);
  KernelDisarmFaults();
  void* block = KernelAlloc(8);
  EXPECT_NE(block, nullptr);
  KernelFree(block);
}

}  // namespace
