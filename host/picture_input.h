// A PICT file as `pict` hands it to the filter. The filter reads pictures
// with their 512-byte preamble; pictures taken from resource forks,
// clipboards or documents start straight with picSize. Those are handed to
// the filter as an in-memory file of 512 zero bytes followed by the picture,
// registered with the kernel for as long as the input is open.
#ifndef PICT_HOST_PICTURE_INPUT_H
#define PICT_HOST_PICTURE_INPUT_H

#include <cstdint>
#include <string>
#include <vector>

#include "mac_containers/foreign_images.h"

namespace pict_cli {

// What the start of a file shows.
struct PictureHeader {
  bool recognised = false;  // a version mark at 522 (or at 10 without preamble)
  bool hasPreamble = true;
  int version = 0;  // 1 or 2; 0 when not recognised
  // picFrame as stored: top, left, bottom, right, unsigned 16-bit.
  uint16_t frameTop = 0, frameLeft = 0, frameBottom = 0, frameRight = 0;
};

// Reads the header from the first bytes of a file (as many as it has).
PictureHeader ExamineHeader(const std::vector<uint8_t>& start);

// The name that stands for standard input (as IN) or output (as OUT).
inline constexpr char kStandardStream[] = "-";

// Standard input, read whole at the first call and kept for the process (a
// pipe can be read once; the picture, container and image readers all look
// at it). False with a reason when it cannot be read.
bool StandardInput(const std::vector<uint8_t>** bytes, std::string* error);

// The whole file, or standard input for "-" (at most what an in-memory file
// with a preamble can hold), or false with the reason.
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>* bytes, std::string* error);

class PictureInput {
 public:
  PictureInput() = default;
  PictureInput(const PictureInput&) = delete;
  PictureInput& operator=(const PictureInput&) = delete;
  ~PictureInput();

  // False with a reason when the file cannot be read. "-" is standard
  // input, handed to the filter as an in-memory file. `start`, when given,
  // holds the file's first bytes, read already (at least the preamble and
  // the version-2 header, or the whole of a shorter file).
  bool Open(const std::string& path, std::string* error, const std::vector<uint8_t>* start = nullptr);
  // A picture held in memory (one cut out of a container), named after
  // `path`; without a preamble of its own it gets the 512 zero bytes.
  bool OpenMemory(const std::string& path, std::vector<uint8_t> picture, bool hasPreamble, std::string* error);

  // The name under which the filter opens the picture (the path itself, or
  // the in-memory copy's name).
  const std::string& filterName() const { return filterName_; }
  const PictureHeader& header() const { return header_; }
  // False for standard input.
  bool isFile() const { return isFile_; }
  // A QuickTime image or MacPaint file, handed to the filter as the picture
  // that draws it; kNone for a picture.
  ForeignKind foreign() const { return foreign_; }
  // Opens such a file's bytes as that picture.
  bool OpenForeign(const std::string& path, std::span<const uint8_t> file, ForeignKind kind, std::string* error);

 private:
  std::string filterName_;
  PictureHeader header_;
  bool registered_ = false;
  // A file that is no picture: `foreign` says whether it is one of the
  // other files, opened (or not, with the reason) as its picture.
  bool OpenIfForeign(const std::string& path, bool* foreign, std::string* error);

  bool isFile_ = true;
  ForeignKind foreign_ = ForeignKind::kNone;
};

// An open kernel handle on the picture, for fltInfo; closed when it goes.
class KernelHandle {
 public:
  explicit KernelHandle(const std::string& name);
  KernelHandle(const KernelHandle&) = delete;
  KernelHandle& operator=(const KernelHandle&) = delete;
  ~KernelHandle();
  bool valid() const { return handle_ >= 0; }
  int32_t get() const { return handle_; }

 private:
  int32_t handle_ = -1;
};

}  // namespace pict_cli

#endif
