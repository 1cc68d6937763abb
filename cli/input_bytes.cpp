#include "cli/input_bytes.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "host/messages.h"
#include "host/picture_input.h"

namespace pict_cli {

InputBytes::InputBytes(InputBytes&& other) noexcept { *this = std::move(other); }

InputBytes& InputBytes::operator=(InputBytes&& other) noexcept {
  if (this == &other) return *this;
  Release();
  const bool owned = other.data_ && other.data_ == other.owned_.data();
  owned_ = std::move(other.owned_);
  data_ = owned ? owned_.data() : other.data_;
  size_ = other.size_;
  mapping_ = std::exchange(other.mapping_, nullptr);
  mappedSize_ = std::exchange(other.mappedSize_, 0);
  other.data_ = nullptr;
  other.size_ = 0;
  return *this;
}

InputBytes::~InputBytes() { Release(); }

void InputBytes::Release() {
  if (mapping_) munmap(mapping_, mappedSize_);
  mapping_ = nullptr;
  mappedSize_ = 0;
  owned_ = {};
  data_ = nullptr;
  size_ = 0;
}

bool InputBytes::Load(const std::string& path, std::string* error) {
  Release();
  if (path == kStandardStream) {
    const std::vector<uint8_t>* input = nullptr;
    if (!StandardInput(&input, error)) return false;
    data_ = input->data();
    size_ = input->size();
    return true;
  }
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = Message(MessageCode::kCannotOpen, {std::strerror(errno)});
    return false;
  }
  struct stat status {};
  if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0 &&
      static_cast<uint64_t>(status.st_size) <= SIZE_MAX) {
    const size_t length = static_cast<size_t>(status.st_size);
    void* mapped = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0);
    const int reason = errno;
    close(fd);
    if (mapped == MAP_FAILED) {
      *error = Message(MessageCode::kNoMemoryForInput, {"the file", std::to_string(length)}) + " (" +
               std::strerror(reason) + ")";
      return false;
    }
    mapping_ = mapped;
    mappedSize_ = length;
    data_ = static_cast<const uint8_t*>(mapped);
    size_ = length;
    return true;
  }
  close(fd);
  if (!ReadFileBytes(path, &owned_, error)) return false;
  data_ = owned_.data();
  size_ = owned_.size();
  return true;
}

void InputBytes::Assign(std::vector<uint8_t> bytes) {
  Release();
  owned_ = std::move(bytes);
  data_ = owned_.data();
  size_ = owned_.size();
}

void InputBytes::Append(const uint8_t* bytes, size_t count) {
  if (data_ != owned_.data() || mapping_) Assign(std::vector<uint8_t>(data_, data_ + size_));
  owned_.insert(owned_.end(), bytes, bytes + count);
  data_ = owned_.data();
  size_ = owned_.size();
}

}  // namespace pict_cli
