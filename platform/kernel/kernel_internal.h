// What the kernel's own source files share and no client sees: the account
// of live blocks, and the countdown behind each armed fault.
#ifndef PICT_PLATFORM_KERNEL_KERNEL_INTERNAL_H
#define PICT_PLATFORM_KERNEL_KERNEL_INTERNAL_H

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace kernel {

// Storage that the kernel keeps for a record of the caller's (a bitmap's
// palette): counted as a live block, so that a bitmap left unreleased shows
// in a leak check, but outside KernelAlloc's call count and armed fault,
// since the service that needs it cannot report a failure.
void* AllocateAccounted(size_t size);
void FreeAccounted(void* block);

// One armed fault: Arm(n) makes the nth following call fire, once. Any
// number of threads may ask; exactly one call sees it fire.
class ArmedFault {
 public:
  void Arm(int32_t n) { remaining_.store(n > 0 ? n : 0); }
  void Disarm() { remaining_.store(0); }
  bool Fires() {
    int32_t left = remaining_.load();
    while (left > 0 && !remaining_.compare_exchange_weak(left, left - 1)) {
    }
    return left == 1;
  }

 private:
  std::atomic<int32_t> remaining_{0};
};

ArmedFault& AllocFault();
ArmedFault& ShortReadFault();
ArmedFault& ShortWriteFault();
void LiftDiskSpaceLimit();

}  // namespace kernel

#endif
