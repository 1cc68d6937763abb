// The bytes of a whole input file for readers that look at it at random (a
// Macintosh container, whose header says where its forks lie): a regular
// file is mapped, so that only the pages looked at are read and a large
// file costs address space rather than memory; standard input is the bytes
// already read from it; anything else (a pipe given by name) is read whole.
#ifndef PICT_CLI_INPUT_BYTES_H
#define PICT_CLI_INPUT_BYTES_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pict_cli {

class InputBytes {
 public:
  InputBytes() = default;
  InputBytes(const InputBytes&) = delete;
  InputBytes& operator=(const InputBytes&) = delete;
  InputBytes(InputBytes&& other) noexcept;
  InputBytes& operator=(InputBytes&& other) noexcept;
  ~InputBytes();

  // The file at `path` ("-" for standard input). False with a reason.
  bool Load(const std::string& path, std::string* error);
  // Bytes of the input's own making in place of the file's (a BinHex
  // file's decoded forks).
  void Assign(std::vector<uint8_t> bytes);
  // Bytes added behind those held (decompressed resources); the file's
  // bytes are copied first when they were not the input's own.
  void Append(const uint8_t* bytes, size_t count);

  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  const uint8_t* begin() const { return data_; }
  const uint8_t* end() const { return data_ + size_; }
  operator std::span<const uint8_t>() const { return {data_, size_}; }

 private:
  void Release();

  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  void* mapping_ = nullptr;  // when mapped
  size_t mappedSize_ = 0;
  std::vector<uint8_t> owned_;  // when read whole
};

}  // namespace pict_cli

#endif
