// Images that `pict` reads to save them as pictures: PNG, PPM, PGM, PBM and
// PAM files, held whole in memory at 8 bits a channel.
#ifndef PICT_CLI_SOURCE_IMAGE_H
#define PICT_CLI_SOURCE_IMAGE_H

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pict_cli {

// Leaves new elements uninitialised, so that samples read straight from a
// file are not zeroed first (which costs as much as reading them); readers
// that may leave samples unwritten zero the storage themselves.
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  UninitialisedAllocator() = default;
  template <typename U>
  UninitialisedAllocator(const UninitialisedAllocator<U>&) {}
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

struct SourceImage {
  int32_t width = 0;
  int32_t height = 0;
  int channels = 3;  // 1 grey, 2 grey and alpha, 3 RGB, 4 RGBA
  // Dots per inch as the file states them (PNG's pHYs); 0: not stated.
  double xDpi = 0;
  double yDpi = 0;
  // Rows top line first, width * channels bytes each.
  std::vector<uint8_t, UninitialisedAllocator<uint8_t>> pixels;
};

// Reads the image at `path`, recognised by its content. False with a reason
// in `error` (for example "not a PNG, PPM, PGM, PBM or PAM image").
bool ReadSourceImage(const std::string& path, SourceImage* image, std::string* error);

}  // namespace pict_cli

#endif
