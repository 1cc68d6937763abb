// Memory blocks: malloc underneath, with a live count and an armed failure
// so that tests can prove every path gives back what it took.
#include <atomic>
#include <cstdlib>

#include "platform/kernel/kernel.h"
#include "platform/kernel/kernel_internal.h"

namespace kernel {
namespace {

std::atomic<int32_t> liveBlocks{0};
std::atomic<int32_t> allocationCalls{0};
ArmedFault allocFault;
ArmedFault shortReadFault;
ArmedFault shortWriteFault;

}  // namespace

void* AllocateAccounted(size_t size) {
  // malloc(0) may return null or a shared pointer; one byte keeps every block
  // valid and distinct.
  void* block = std::malloc(size > 0 ? size : 1);
  if (block) liveBlocks.fetch_add(1);
  return block;
}

void FreeAccounted(void* block) {
  if (!block) return;
  std::free(block);
  liveBlocks.fetch_sub(1);
}

ArmedFault& AllocFault() { return allocFault; }
ArmedFault& ShortReadFault() { return shortReadFault; }
ArmedFault& ShortWriteFault() { return shortWriteFault; }

}  // namespace kernel

extern "C" {

void* KernelAlloc(int32_t size) {
  kernel::allocationCalls.fetch_add(1);
  if (kernel::allocFault.Fires()) return nullptr;
  if (size < 0) return nullptr;
  return kernel::AllocateAccounted(static_cast<size_t>(size));
}

void KernelFree(void* block) { kernel::FreeAccounted(block); }

int32_t KernelLiveBlockCount(void) { return kernel::liveBlocks.load(); }
int32_t KernelAllocationCount(void) { return kernel::allocationCalls.load(); }

void KernelArmAllocFailure(int32_t n) { kernel::allocFault.Arm(n); }
void KernelArmShortRead(int32_t n) { kernel::shortReadFault.Arm(n); }
void KernelArmShortWrite(int32_t n) { kernel::shortWriteFault.Arm(n); }

void KernelDisarmFaults(void) {
  kernel::allocFault.Disarm();
  kernel::shortReadFault.Disarm();
  kernel::shortWriteFault.Disarm();
  kernel::LiftDiskSpaceLimit();
}

}  // extern "C"
