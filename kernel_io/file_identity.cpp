#include "kernel_io/file_identity.h"

#include <algorithm>
#include <cstring>

#include "kernel_io/kernel_io.h"
#include "platform/kernel/kernel_image.h"
#include "platform/windowing/windowing.h"

namespace pict {
namespace {

// The head of the file, up to the first bit maps' rows, and its tail, where
// what follows them ends: most pictures are whole within these.
constexpr int32_t kHeadBytes = 64 * 1024;
constexpr int32_t kTailBytes = 4 * 1024;
constexpr int32_t kChunkBytes = 4 * 1024;

uint64_t Mix(uint64_t hash, uint64_t word) {
  hash ^= word + 0x9E3779B97F4A7C15ull + (hash << 6) + (hash >> 2);
  return hash * 0xFF51AFD7ED558CCDull;
}

// Adds `n` bytes from `offset` on to the checksum.
bool AddBytes(int32_t file, int32_t offset, int32_t n, uint64_t& hash) {
  if (n <= 0) return true;
  if (!SeekTo(file, offset).ok()) return false;
  uint8_t chunk[kChunkBytes];
  while (n > 0) {
    const int32_t want = std::min(n, kChunkBytes);
    if (KernelFileRead(file, chunk, want) != want) return false;
    int32_t i = 0;
    for (; i + 8 <= want; i += 8) {
      uint64_t word = 0;
      std::memcpy(&word, chunk + i, 8);
      hash = Mix(hash, word);
    }
    for (; i < want; ++i) hash = Mix(hash, chunk[i]);
    n -= want;
  }
  return true;
}

// The kernel's service, looked up once: the kernel stays loaded as long as
// the filter that needs it, so the module is not held for it.
KernelFileIdentifyFn FindIdentifyService() {
  HMODULE kernel = LoadLibraryA(KERNEL_MODULE_NAME);
  if (!kernel) return nullptr;
  const auto identify = reinterpret_cast<KernelFileIdentifyFn>(GetProcAddress(kernel, KERNEL_FILE_IDENTIFY_NAME));
  FreeLibrary(kernel);
  return identify;
}

bool KernelIdentity(int32_t file, KernelFileIdentity& identity) {
  static const KernelFileIdentifyFn identify = FindIdentifyService();
  return identify && identify(file, &identity) == SUCCESS;
}

}  // namespace

bool PictureIdentity::operator==(const PictureIdentity& other) const {
  return std::memcmp(&file, &other.file, sizeof file) == 0 && checksum == other.checksum;
}

bool IdentifyPicture(int32_t file, PictureIdentity& identity) {
  identity = PictureIdentity{};
  if (!KernelIdentity(file, identity.file)) return false;
  const int32_t position = FilePosition(file);
  if (position < 0 || identity.file.size > static_cast<uint64_t>(INT32_MAX)) return false;
  const int32_t size = static_cast<int32_t>(identity.file.size);
  const int32_t head = std::min(size, kHeadBytes);
  const int32_t tailStart = std::max(head, size - kTailBytes);
  uint64_t hash = static_cast<uint64_t>(size);
  const bool read = AddBytes(file, 0, head, hash) && AddBytes(file, tailStart, size - tailStart, hash);
  identity.checksum = hash;
  return SeekTo(file, position).ok() && read;
}

}  // namespace pict
