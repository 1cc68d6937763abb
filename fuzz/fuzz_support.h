// What the fuzz targets share: the control bytes at the front of an input,
// the faults that they arm, pictures held as in-memory files, and the checks
// that turn a leak, a handle left open or a broken promise into a crash that
// libFuzzer reports.
#ifndef PICT_FUZZ_FUZZ_SUPPORT_H
#define PICT_FUZZ_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "abi/pict_filter.h"

namespace pict_fuzz {

// The fixed control bytes at the front of an input and the rest. Control
// bytes that the input lacks read as 0, so that every input is usable.
class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size, size_t controlSize);
  uint8_t Control(size_t index) const;
  uint16_t Control16(size_t index) const;  // big-endian, bytes index and index + 1
  std::span<const uint8_t> Payload() const { return payload_; }

 private:
  std::span<const uint8_t> control_;
  std::span<const uint8_t> payload_;
};

// Arms the kernel's faults from two control bytes: a nonzero value n fails
// the nth allocation, or makes the nth read (or write) short, counted from
// the call after arming. Disarms on every exit of the scope.
class ArmedFaults {
 public:
  ArmedFaults(uint8_t allocation, uint8_t transfer, bool transferIsWrite = false);
  ArmedFaults(const ArmedFaults&) = delete;
  ArmedFaults& operator=(const ArmedFaults&) = delete;
  ~ArmedFaults();
};

// A picture registered under a name of its own as an in-memory file, removed
// when the guard goes.
class MemoryPicture {
 public:
  explicit MemoryPicture(std::span<const uint8_t> bytes);
  MemoryPicture(const MemoryPicture&) = delete;
  MemoryPicture& operator=(const MemoryPicture&) = delete;
  ~MemoryPicture();
  const char* name() const { return name_.c_str(); }

 private:
  std::string name_;
};

// Records the kernel's live blocks and open handles and the vector library's
// live allocations; Verify() aborts when they differ, naming the target.
class LeakGuard {
 public:
  explicit LeakGuard(const char* target);
  void Verify() const;

 private:
  const char* target_;
  int32_t blocks_;
  int32_t handles_;
  int32_t vectorAllocations_;
};

// Aborts with a message when `condition` fails: a broken promise of the
// filter counts as a crash.
void Require(bool condition, const char* what);

// True for SUCCESS and the codes that an entry point may return.
bool IsEntryPointCode(int32_t code);
// The vector library's own failure codes, which the filter passes up
// unchanged from the library calls whose results it examines.
bool IsVectorLibraryCode(int32_t code);

// Aborts, naming the value, when `condition` fails.
void RequireResult(bool condition, int32_t result, const char* what);

// Points the vector library's platform name at the library that this
// executable runs with, once per process.
void BindVectorLibraryOfThisBuild();

// A folder of this process for files that the save targets write.
const std::string& ScratchFolder();

// Bytes of one unpacked row of a picture of this depth: 0 for a depth that
// the filter does not decode.
int64_t UnpackedRowBytes(int32_t bitsPerPixel, int64_t width);

}  // namespace pict_fuzz

#endif
