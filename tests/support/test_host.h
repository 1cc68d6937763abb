// What tests share to act as the filter's host: the plug-in opened through
// the kernel's host API, a check that nothing stays allocated or open, and
// request records filled with a pattern.
#ifndef PICT_TESTS_SUPPORT_TEST_HOST_H
#define PICT_TESTS_SUPPORT_TEST_HOST_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "abi/pict_filter.h"
#include "platform/kernel/kernel_host.h"

namespace pict_test {

// Paths of the built libraries and programs.
std::string LibraryPath(const std::string& fileName);  // build/lib/<fileName>
std::string ProgramPath(const std::string& name);      // build/bin/<name>

// The filter plug-in, opened once per process.
const FilterModule& Filter();

// Records the kernel's live blocks and open handles when made and, when
// checked (or at the end of the scope), expects them unchanged. Faults are
// disarmed on both ends.
class KernelLeakCheck {
 public:
  KernelLeakCheck();
  ~KernelLeakCheck();
  void Check() const;

 private:
  int32_t blocks_;
  int32_t handles_;
};

// Bytes registered as one of the kernel's in-memory files under a name of
// their own (`hint` in it), unregistered when the guard goes.
class MemoryPicture {
 public:
  MemoryPicture(const std::string& hint, const std::vector<uint8_t>& bytes);
  MemoryPicture(const MemoryPicture&) = delete;
  MemoryPicture& operator=(const MemoryPicture&) = delete;
  ~MemoryPicture();
  const char* name() const { return name_.c_str(); }
  const std::string& path() const { return name_; }

 private:
  std::string name_;
};

// An in-memory picture opened for reading; closed and unregistered when it
// goes.
class OpenPicture {
 public:
  explicit OpenPicture(const std::vector<uint8_t>& bytes, const std::string& hint = "open");
  OpenPicture(const OpenPicture&) = delete;
  OpenPicture& operator=(const OpenPicture&) = delete;
  ~OpenPicture();
  int32_t handle() const { return handle_; }
  const std::string& name() const { return file_.path(); }

 private:
  MemoryPicture file_;
  int32_t handle_ = -1;
};

// Fills a record with a byte pattern, so that a test can show which bytes a
// call changed.
template <typename Record>
void FillPattern(Record& record, uint8_t seed = 0xA5) {
  auto* bytes = reinterpret_cast<uint8_t*>(&record);
  for (size_t i = 0; i < sizeof(Record); ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7);
}

template <typename Record>
std::vector<uint8_t> RecordBytes(const Record& record) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
  return std::vector<uint8_t>(bytes, bytes + sizeof(Record));
}

}  // namespace pict_test

#endif
