/*
 * Turns a path or standard input into a name under which the filter can open the picture.
 * PictureInput::Open judges a file by its first bytes: one laid out with a preamble keeps its own
 * path, while a bare picture or a foreign image is read whole and passed to OpenMemory, which
 * registers it with the kernel. The destructor withdraws that registration, so the object has to
 * outlive the filter's use of the name. Standard input also ends up in memory, from one buffer
 * that the process shares behind a mutex.
 */
#include "host/picture_input.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <span>

#include "format/big_endian.h"
#include "format/picture_format.h"
#include "format/picture_header.h"
#include "host/messages.h"
#include "mac_containers/mac_containers.h"
#include "platform/kernel/kernel.h"

namespace pict_cli {
namespace {

// 0 when it cannot be told.
uint64_t FileSize(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 ? static_cast<uint64_t>(status.st_size) : 0;
}

using pict::kPreambleSize;

// Distances from picSize serve both layouts: the mark is at byte 10 of a bare picture and at 512 +
// 10 = 522 after a preamble.
constexpr size_t kFrameFromPicSize = pict::kPicFrameOffset - pict::kPicSizeOffset;
constexpr size_t kMarkFromPicSize = pict::kVersionMarkOffset - pict::kPicSizeOffset;
constexpr size_t kFrameEnd = kFrameFromPicSize + pict::kPictureFrameSize;

// The version of the picture header that starts at `start` (picSize first),
// read by the format's one header parse, or 0.
int VersionAt(const std::vector<uint8_t>& bytes, size_t start) {
  // Keeps the subtraction below from wrapping: 400 bytes examined at 512 give 0 here.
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
  // Strict on both axes: top 10 with bottom 10 fails, while top -20 with bottom 100 passes,
  // although -20 is stored as 65516.
  const pict::PictRect r = FrameAt(frame);
  return r.top < r.bottom && r.left < r.right;
}

// Needs 8 readable bytes at `frame`; a failed read leaves the header's frame as it was.
void ReadFrame(const uint8_t* frame, PictureHeader* header) {
  pict::BigEndianReader reader(frame, 8);
  pict::PictRect rect;
  if (!reader.ReadRectUnsigned(rect)) return;
  header->frameTop = static_cast<uint16_t>(rect.top);
  header->frameLeft = static_cast<uint16_t>(rect.left);
  header->frameBottom = static_cast<uint16_t>(rect.bottom);
  header->frameRight = static_cast<uint16_t>(rect.right);
}

// In process 4321 the first call for "/a/b.pict" gives "/pict-memory/4321-0/b.pict"; the atomic
// counter keeps two jobs that open files of the same name apart.
std::string UniqueMemoryName(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  const size_t slash = path.rfind('/');
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  return "/pict-memory/" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "/" + base;
}

// At most this much is read from standard input: its bytes are held whole.
constexpr size_t kLargestStandardInput = size_t{512} << 20;
// The first bytes of standard input decide whether the rest is read.
constexpr size_t kStandardInputLook = kPreambleSize + pict::kPictureHeaderBytes;

// Appends the rest of the stream to `bytes`, at most `limit` bytes in all;
// false with the reason. Memory that runs out is a reason, not an exception.
bool ReadRestOfStream(FILE* file, size_t limit, const std::string& name, std::vector<uint8_t>* bytes,
                      std::string* error) {
  try {
    uint8_t chunk[65536];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
      // Tested before the insert, so `bytes` stays within `limit`; a stream of exactly `limit`
      // bytes passes.
      if (bytes->size() + got > limit) {
        *error = name == "standard input" ? Message(MessageCode::kStandardInputTooLarge, {std::to_string(limit)})
                                          : Message(MessageCode::kFileTooLarge, {std::to_string(limit)});
        return false;
      }
      bytes->insert(bytes->end(), chunk, chunk + got);
    }
  } catch (const std::bad_alloc&) {
    *error = Message(MessageCode::kNoMemoryForInput, {name, "more than " + std::to_string(bytes->size())});
    return false;
  }
  // fread returns 0 both at the end and on an error, and the stream's error flag tells which it
  // was.
  if (!std::ferror(file)) return true;
  *error = Message(MessageCode::kCannotReadFile, {std::strerror(errno)});
  return false;
}

// The whole file, or false with the reason: a regular file in one
// allocation of its size.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    *error = Message(MessageCode::kCannotOpen, {std::strerror(errno)});
    return false;
  }
  // 2147483647 - 512 = 2147483135 bytes: with a preamble put in front, the size still fits the
  // int32_t that the kernel registration takes.
  constexpr size_t kLargestFile = static_cast<size_t>(std::numeric_limits<int32_t>::max()) - kPreambleSize;
  bytes->clear();
  struct stat status {};
  bool read = true;
  // For a pipe or a device st_size does not give the length, so those skip the reservation and
  // rely on the limit in ReadRestOfStream.
  if (fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode)) {
    if (static_cast<uint64_t>(status.st_size) > kLargestFile) {
      *error = Message(MessageCode::kFileTooLarge, {std::to_string(kLargestFile)});
      // A flag instead of a return, so that the file is closed below on this path too.
      read = false;
    } else {
      try {
        bytes->reserve(static_cast<size_t>(status.st_size));
      } catch (const std::bad_alloc&) {
        *error = Message(MessageCode::kNoMemoryForInput, {"the file", std::to_string(status.st_size)});
        read = false;
      }
    }
  }
  read = read && ReadRestOfStream(file, kLargestFile, "the file", bytes, error);
  std::fclose(file);
  return read;
}

// Whether a stream that starts with `start` may be anything that pict
// reads: a picture (a version mark at byte 10 or 522), a Macintosh
// container, or an image. A stream that is none is not read further.
bool MayBeAnInput(const std::vector<uint8_t>& start) {
  // Compares two bytes and no more, which is looser than ExamineHeader: a chance match costs
  // reading the stream, and the picture is still judged later.
  auto markAt = [&](size_t at) {
    return start.size() >= at + 2 &&
           ((start[at] == 0x11 && start[at + 1] == 0x01) || (start[at] == 0x00 && start[at + 1] == 0x11));
  };
  if (markAt(kMarkFromPicSize) || markAt(kPreambleSize + kMarkFromPicSize)) return true;
  static constexpr uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G'};
  if (start.size() >= 4 && std::memcmp(start.data(), kPngSignature, 4) == 0) return true;
  if (start.size() >= 3 && start[0] == 'P' && start[1] >= '1' && start[1] <= '7') return true;
  const size_t probe = std::min(start.size(), kContainerProbeSize);
  // The length of a stream is not known yet, so the largest size allowed is passed in its place.
  return MightBeContainer(std::span<const uint8_t>(start.data(), probe), kLargestStandardInput);
}

// Standard input as far as it is needed: its first bytes, and the rest when
// they may begin something that pict reads.
bool ReadStandardInput(std::vector<uint8_t>* bytes, std::string* error) {
  bytes->resize(kStandardInputLook);
  // The inner fread runs first and fills the buffer; the resize then cuts it to the bytes that
  // came.
  bytes->resize(std::fread(bytes->data(), 1, bytes->size(), stdin));
  if (std::ferror(stdin)) {
    *error = Message(MessageCode::kCannotReadFile, {std::strerror(errno)});
    return false;
  }
  // A short count means that the stream has ended and is already whole. Unknown data also returns
  // true, with its first bytes alone, and is left for the callers to turn down.
  if (bytes->size() < kStandardInputLook || !MayBeAnInput(*bytes)) return true;
  return ReadRestOfStream(stdin, kLargestStandardInput, "standard input", bytes, error);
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
  // A bare picture is tried second and needs a plausible frame as well, so that a chance mark at
  // byte 10 is not enough.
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

// Registering null under the name withdraws it; without the flag this would be done to a plain
// path too.
PictureInput::~PictureInput() {
  if (registered_) KernelRegisterMemoryFile(filterName_.c_str(), nullptr, 0);
}

// The pointer handed out stays good after the lock is released, because the buffer is not changed
// after the first call.
bool StandardInput(const std::vector<uint8_t>** bytes, std::string* error) {
  static std::mutex mutex;
  static std::vector<uint8_t> input;
  static bool read = false;
  static std::string readError;
  std::lock_guard<std::mutex> lock(mutex);
  if (!read) {
    // Set before reading, so a failure is not retried: later calls get the same reason and an
    // empty buffer.
    read = true;
    if (!ReadStandardInput(&input, &readError)) input = {};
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
    // A recognised picture is not tested for the foreign kinds, here or in the file branch below.
    const ForeignKind foreign = ExamineHeader(picture).recognised ? ForeignKind::kNone : RecogniseForeign(picture);
    if (foreign != ForeignKind::kNone) return OpenForeign("stdin", picture, foreign, error);
    // An unrecognised header keeps hasPreamble true, so such input is registered as it came,
    // without zeros in front.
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
  // Provisional: OpenMemory replaces it when the picture has to go through memory.
  filterName_ = path;
  // A test on the first bytes and the size, which spares reading the whole file when it cannot be
  // foreign.
  if (!header_.recognised && MightBeForeign(start, FileSize(path))) {
    bool foreign = false;
    const bool opened = OpenIfForeign(path, &foreign, error);
    // A foreign file that fails to open ends here with its reason instead of going to the filter
    // as a picture.
    if (foreign) return opened;
  }
  // Also true for an unrecognised header, so what goes on from here is a recognised bare picture.
  if (header_.hasPreamble) return true;

  std::vector<uint8_t> picture;
  if (!ReadWholeFile(path, &picture, error)) return false;
  return OpenMemory(path, std::move(picture), false, error);
}

// A failed read leaves `*foreign` as the caller set it and drops the reason; Open then carries on
// with the path.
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
  // `true` because the picture made from a foreign file already has its 512 bytes in front.
  if (!OpenMemory(path, std::move(picture), true, error)) return false;
  foreign_ = kind;
  return true;
}

bool PictureInput::OpenMemory(const std::string& path, std::vector<uint8_t> picture, bool hasPreamble,
                              std::string* error) {
  // From here on the picture starts at 512 in both cases, where ExamineHeader looks first.
  if (!hasPreamble) picture.insert(picture.begin(), kPreambleSize, 0);
  header_ = ExamineHeader(picture);
  // ExamineHeader has just seen the added zeros as a preamble; this puts back what the source
  // really had.
  header_.hasPreamble = hasPreamble;
  const std::string memoryName = UniqueMemoryName(path);
  if (KernelRegisterMemoryFile(memoryName.c_str(), picture.data(), static_cast<int32_t>(picture.size())) != SUCCESS) {
    *error = Message(MessageCode::kNoMemoryForCopy);
    return false;
  }
  // Set after the registration succeeded, so a failure leaves the destructor nothing to withdraw.
  // It knows one name, so use a new object for each picture.
  filterName_ = memoryName;
  registered_ = true;
  return true;
}

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>* bytes, std::string* error) {
  // A file really named "-" can be reached as "./-".
  if (path != kStandardStream) return ReadWholeFile(path, bytes, error);
  const std::vector<uint8_t>* input = nullptr;
  if (!StandardInput(&input, error)) return false;
  *bytes = *input;
  return true;
}

KernelHandle::KernelHandle(const std::string& name)
    : handle_(KernelFileOpen(name.c_str(), KERNEL_OPEN_READ_BINARY, KERNEL_PERMISSION_READ)) {}

// A negative handle means that the open failed, and there is nothing to close.
KernelHandle::~KernelHandle() {
  if (handle_ >= 0) KernelFileClose(handle_);
}

}  // namespace pict_cli
