#include "fuzz/fuzz_support.h"

#include <dlfcn.h>
#include <ftw.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "format/picture_format.h"
#include "format/status.h"
#include "platform/kernel/kernel.h"
#include "platform/vector/qxveclib.h"
#include "platform/windowing/windowing.h"

namespace pict_fuzz {

FuzzInput::FuzzInput(const uint8_t* data, size_t size, size_t controlSize) {
  const size_t control = size < controlSize ? size : controlSize;
  control_ = std::span<const uint8_t>(data, control);
  payload_ = std::span<const uint8_t>(data + control, size - control);
}

uint8_t FuzzInput::Control(size_t index) const { return index < control_.size() ? control_[index] : 0; }

uint16_t FuzzInput::Control16(size_t index) const {
  return static_cast<uint16_t>(Control(index) << 8 | Control(index + 1));
}

ArmedFaults::ArmedFaults(uint8_t allocation, uint8_t transfer, bool transferIsWrite) {
  KernelDisarmFaults();
  if (allocation) KernelArmAllocFailure(allocation);
  if (transfer) {
    if (transferIsWrite)
      KernelArmShortWrite(transfer);
    else
      KernelArmShortRead(transfer);
  }
}

ArmedFaults::~ArmedFaults() { KernelDisarmFaults(); }

MemoryPicture::MemoryPicture(std::span<const uint8_t> bytes) : name_("fuzz-picture.pict") {
  // The kernel copies the bytes; an empty picture still needs a pointer.
  static const uint8_t kNothing = 0;
  const void* data = bytes.empty() ? &kNothing : bytes.data();
  Require(KernelRegisterMemoryFile(name_.c_str(), data, static_cast<int32_t>(bytes.size())) == SUCCESS,
          "the kernel registers the in-memory picture");
}

MemoryPicture::~MemoryPicture() { (void)KernelRegisterMemoryFile(name_.c_str(), nullptr, 0); }

LeakGuard::LeakGuard(const char* target)
    : target_(target),
      blocks_(KernelLiveBlockCount()),
      handles_(KernelOpenHandleCount()),
      vectorAllocations_(Qx_VecLiveAllocationCount()) {}

void LeakGuard::Verify() const {
  const int32_t blocks = KernelLiveBlockCount();
  const int32_t handles = KernelOpenHandleCount();
  const int32_t vectorAllocations = Qx_VecLiveAllocationCount();
  if (blocks == blocks_ && handles == handles_ && vectorAllocations == vectorAllocations_) return;
  std::fprintf(stderr, "%s: left behind %d kernel blocks, %d open handles, %d vector library allocations\n", target_,
               blocks - blocks_, handles - handles_, vectorAllocations - vectorAllocations_);
  std::abort();
}

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "broken promise: %s\n", what);
  std::abort();
}

bool IsVectorLibraryCode(int32_t code) { return code <= QX_ERROR_NO_LAYER && code >= QX_ERROR_RENDER; }

void RequireResult(bool condition, int32_t result, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "broken promise: %s (result %d)\n", what, result);
  std::abort();
}

bool IsEntryPointCode(int32_t code) { return pict::IsEntryPointCode(code); }

void BindVectorLibraryOfThisBuild() {
  static const bool bound = [] {
    Dl_info info{};
    Require(dladdr(reinterpret_cast<void*>(&Qx_VecInit), &info) != 0 && info.dli_fname,
            "the vector library of this build is loaded");
    WindowingRedirectLibrary("QXVECLIB.DLL", info.dli_fname);
    return true;
  }();
  (void)bound;
}

namespace {

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

void RemoveScratchFolder() { nftw(ScratchFolder().c_str(), RemoveEntry, 8, FTW_DEPTH | FTW_PHYS); }

}  // namespace

const std::string& ScratchFolder() {
  static const std::string folder = [] {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/pict-fuzz-XXXXXX";
    Require(mkdtemp(pattern.data()) != nullptr, "a scratch folder can be made");
    return pattern;
  }();
  static const bool cleanup = [] { return std::atexit(RemoveScratchFolder) == 0; }();
  (void)cleanup;
  return folder;
}

int64_t UnpackedRowBytes(int32_t bitsPerPixel, int64_t width) {
  switch (bitsPerPixel) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 32:
      return pict::PixelRowBytes(bitsPerPixel, width);
    case 24:
      return 3 * width;
    default:
      return 0;
  }
}

}  // namespace pict_fuzz

// Fontconfig keeps its configuration for the life of the process; what it
// holds at exit is not a leak of the filter's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
