// What tells a picture file from another, and from its own earlier
// contents: the kernel's file identity (looked up by name; a kernel without
// it has none to give) and a checksum of the bytes where a picture's
// structure begins and ends. Two calls on the same unchanged file get the
// same identity; a rewritten file (a test writes one name many times within
// the same timestamp tick) differs by its bytes.
#ifndef PICT_KERNEL_IO_FILE_IDENTITY_H
#define PICT_KERNEL_IO_FILE_IDENTITY_H

#include <cstdint>

#include "platform/kernel/kernel.h"

namespace pict {

struct PictureIdentity {
  KernelFileIdentity file{};
  uint64_t checksum = 0;

  bool operator==(const PictureIdentity& other) const;
};

// False when the kernel gives no identity or a read fails. Leaves the
// file's position where it was.
bool IdentifyPicture(int32_t file, PictureIdentity& identity);

}  // namespace pict

#endif
