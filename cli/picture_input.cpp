#include "cli/picture_input.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <span>

#include "cli/messages.h"
#include "format/big_endian.h"
#include "format/picture_format.h"
#include "format/picture_header.h"
#include "platform/kernel/kernel.h"

namespace pict_cli {
namespace {

// 0 when it cannot be told.
uint64_t FileSize(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 ? static_cast<uint64_t>(status.st_size) : 0;
}

using pict::kPreambleSize;

constexpr size_t kFrameFromPicSize = pict::kPicFrameOffset - pict::kPicSizeOffset;
constexpr size_t kFrameEnd = kFrameFromPicSize + pict::kPictureFrameSize;

// The version of the picture header that starts at `start` (picSize first),
// read by the format's one header parse, or 0.
int VersionAt(const std::vector<uint8_t>& bytes, size_t start) {
  if (bytes.size() <= start) return 0;
  pict::PictureHeader header;
  const std::span<const uint8_t> rest(bytes.data() + start, bytes.size() - start);
  return pict::ParsePictureHeader(rest, header) == pict::HeaderParse::kPicture ? header.version : 0;
}

pict::PictRect FrameAt(const uint8_t* frame) {
  pict::BigEndianReader reader(frame, 8);
  pict::PictRect rect;
  if (!reader.ReadRectSigned(rect)) return {};
  return rect;
}

// A frame that a picture can have: not empty, corners in order (signed).
bool PlausibleFrame(const uint8_t* frame) {
  const pict::PictRect r = FrameAt(frame);
  return r.top < r.bottom && r.left < r.right;
}

void ReadFrame(const uint8_t* frame, PictureHeader* header) {
  pict::BigEndianReader reader(frame, 8);
  pict::PictRect rect;
  if (!reader.ReadRectUnsigned(rect)) return;
  header->frameTop = static_cast<uint16_t>(rect.top);
  header->frameLeft = static_cast<uint16_t>(rect.left);
  header->frameBottom = static_cast<uint16_t>(rect.bottom);
  header->frameRight = static_cast<uint16_t>(rect.right);
}

std::string UniqueMemoryName(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  const size_t slash = path.rfind('/');
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  return "/pict-memory/" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "/" + base;
}

// The whole stream, or false with errno's reason.
bool ReadWholeStream(FILE* file, std::vector<uint8_t>* bytes, std::string* error) {
  bytes->clear();
  uint8_t chunk[65536];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    if (bytes->size() + got > static_cast<size_t>(std::numeric_limits<int32_t>::max()) - kPreambleSize) {
      *error =
          Message(MessageCode::kFileTooLarge, {std::to_string(std::numeric_limits<int32_t>::max() - kPreambleSize)});
      return false;
    }
    bytes->insert(bytes->end(), chunk, chunk + got);
  }
  if (!std::ferror(file)) return true;
  *error = Message(MessageCode::kCannotReadFile, {std::strerror(errno)});
  return false;
}

// The whole file, or false with errno's reason.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    *error = Message(MessageCode::kCannotOpen, {std::strerror(errno)});
    return false;
  }
  const bool read = ReadWholeStream(file, bytes, error);
  std::fclose(file);
  return read;
}

}  // namespace

PictureHeader ExamineHeader(const std::vector<uint8_t>& start) {
  PictureHeader header;
  if (const int version = VersionAt(start, kPreambleSize)) {
    header.recognised = true;
    header.version = version;
    ReadFrame(&start[kPreambleSize + kFrameFromPicSize], &header);
    return header;
  }
  if (const int version = VersionAt(start, 0); version && PlausibleFrame(&start[kFrameFromPicSize])) {
    header.recognised = true;
    header.hasPreamble = false;
    header.version = version;
    ReadFrame(&start[kFrameFromPicSize], &header);
    return header;
  }
  // Not a header the readers recognise; the frame at 514 is still what the
  // filter would take.
  if (start.size() >= kPreambleSize + kFrameEnd) ReadFrame(&start[kPreambleSize + kFrameFromPicSize], &header);
  return header;
}

PictureInput::~PictureInput() {
  if (registered_) KernelRegisterMemoryFile(filterName_.c_str(), nullptr, 0);
}

bool StandardInput(const std::vector<uint8_t>** bytes, std::string* error) {
  static std::mutex mutex;
  static std::vector<uint8_t> input;
  static bool read = false;
  static std::string readError;
  std::lock_guard<std::mutex> lock(mutex);
  if (!read) {
    read = true;
    if (!ReadWholeStream(stdin, &input, &readError)) input.clear();
  }
  *bytes = &input;
  if (!readError.empty()) *error = readError;
  return readError.empty();
}

bool PictureInput::Open(const std::string& path, std::string* error, const std::vector<uint8_t>* given) {
  if (path == kStandardStream) {
    isFile_ = false;
    std::vector<uint8_t> picture;
    if (!ReadFileBytes(path, &picture, error)) return false;
    const ForeignKind foreign = ExamineHeader(picture).recognised ? ForeignKind::kNone : RecogniseForeign(picture);
    if (foreign != ForeignKind::kNone) return OpenForeign("stdin", picture, foreign, error);
    return OpenMemory("stdin", picture, ExamineHeader(picture).hasPreamble, error);
  }
  std::vector<uint8_t> start(kPreambleSize + pict::kPictureHeaderBytes);
  if (given) {
    start.assign(given->begin(), given->begin() + std::min(given->size(), start.size()));
  } else {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
      *error = Message(MessageCode::kCannotOpen, {std::strerror(errno)});
      return false;
    }
    start.resize(std::fread(start.data(), 1, start.size(), file));
    std::fclose(file);
  }
  header_ = ExamineHeader(start);
  filterName_ = path;
  if (!header_.recognised && MightBeForeign(start, FileSize(path))) {
    bool foreign = false;
    const bool opened = OpenIfForeign(path, &foreign, error);
    if (foreign) return opened;
  }
  if (header_.hasPreamble) return true;

  std::vector<uint8_t> picture;
  if (!ReadWholeFile(path, &picture, error)) return false;
  return OpenMemory(path, std::move(picture), false, error);
}

bool PictureInput::OpenIfForeign(const std::string& path, bool* foreign, std::string* error) {
  std::vector<uint8_t> file;
  std::string ignored;
  if (!ReadWholeFile(path, &file, &ignored)) return false;
  const ForeignKind kind = RecogniseForeign(file);
  *foreign = kind != ForeignKind::kNone;
  return *foreign && OpenForeign(path, file, kind, error);
}

bool PictureInput::OpenForeign(const std::string& path, std::span<const uint8_t> file, ForeignKind kind,
                               std::string* error) {
  std::vector<uint8_t> picture;
  if (!PictureOfForeign(file, kind, &picture)) {
    *error = Message(MessageCode::kForeignBroken, {ForeignKindName(kind)});
    return false;
  }
  if (!OpenMemory(path, std::move(picture), true, error)) return false;
  foreign_ = kind;
  return true;
}

bool PictureInput::OpenMemory(const std::string& path, std::vector<uint8_t> picture, bool hasPreamble,
                              std::string* error) {
  if (!hasPreamble) picture.insert(picture.begin(), kPreambleSize, 0);
  header_ = ExamineHeader(picture);
  header_.hasPreamble = hasPreamble;
  const std::string memoryName = UniqueMemoryName(path);
  if (KernelRegisterMemoryFile(memoryName.c_str(), picture.data(), static_cast<int32_t>(picture.size())) != SUCCESS) {
    *error = Message(MessageCode::kNoMemoryForCopy);
    return false;
  }
  filterName_ = memoryName;
  registered_ = true;
  return true;
}

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>* bytes, std::string* error) {
  if (path != kStandardStream) return ReadWholeFile(path, bytes, error);
  const std::vector<uint8_t>* input = nullptr;
  if (!StandardInput(&input, error)) return false;
  *bytes = *input;
  return true;
}

KernelHandle::KernelHandle(const std::string& name)
    : handle_(KernelFileOpen(name.c_str(), KERNEL_OPEN_READ_BINARY, KERNEL_PERMISSION_READ)) {}

KernelHandle::~KernelHandle() {
  if (handle_ >= 0) KernelFileClose(handle_);
}

}  // namespace pict_cli
