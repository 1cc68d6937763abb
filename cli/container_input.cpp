#include "cli/container_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <thread>

#include "format/picture_format.h"
#include "host/messages.h"
#include "mac_containers/binhex.h"
#include "mac_containers/mac_roman.h"
#include "mac_containers/resource_compression.h"

namespace pict_cli {
namespace {

// Enough of a picture's start for ExamineHeader: the preamble and the
// version-2 header behind it.
constexpr size_t kHeaderLook = 1024;

std::vector<uint8_t> StartOf(const InputBytes& bytes, const ByteRange& range) {
  const size_t length = std::min(range.length, kHeaderLook);
  return std::vector<uint8_t>(bytes.begin() + range.offset, bytes.begin() + range.offset + length);
}

// The first bytes (kFileStartBytes) and the size of a file, for the cheap
// look: one open, one read.
bool ProbeFile(const std::string& path, std::vector<uint8_t>* start, uint64_t* size, std::string* error) {
  if (path == kStandardStream) {  // read whole once, so its size is known
    const std::vector<uint8_t>* input = nullptr;
    if (!StandardInput(&input, error)) return false;
    start->assign(input->begin(), input->begin() + std::min<size_t>(input->size(), kContainerProbeSize));
    *size = input->size();
    return true;
  }
  const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) {
    *error = Message(MessageCode::kCannotOpen, {std::strerror(errno)});
    return false;
  }
  struct stat info {};
  const bool sized = fstat(file, &info) == 0;
  start->resize(kFileStartBytes);
  size_t got = 0;
  while (got < start->size()) {
    const ssize_t n = read(file, start->data() + got, start->size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
    // A regular file that gives fewer bytes than asked has no more.
    if (sized && S_ISREG(info.st_mode)) break;
  }
  close(file);
  start->resize(got);
  *size = sized && S_ISREG(info.st_mode) ? static_cast<uint64_t>(info.st_size) : 0;
  return true;
}

}  // namespace

bool ExamineInput(const std::string& path, InputFile* input, std::string* error) {
  *input = InputFile();
  std::vector<uint8_t> start;
  uint64_t size = 0;
  if (!ProbeFile(path, &start, &size, error)) return false;
  const std::span<const uint8_t> look(start.data(), std::min(start.size(), kContainerProbeSize));
  // Pipes and devices (size 0) are read as pictures, as before.
  if (size == 0 || !MightBeContainer(look, size)) {
    if (path != kStandardStream) input->start = std::move(start);
    return true;
  }

  InputFile found;
  if (!found.bytes.Load(path, error)) return false;
  std::string reason;
  ContainerVerdict verdict = ContainerVerdict::kNotAContainer;
  if (LooksLikeBinHex(start)) {
    // The forks as BinHex decodes them, one after the other.
    BinHexFile decoded;
    Container& contents = found.contents;
    contents.kind = ContainerKind::kBinHex;
    if (!DecodeBinHex(found.bytes, &decoded, &reason)) {
      *error = Message(MessageCode::kContainerDamaged, {ContainerKindName(contents), reason});
      return false;
    }
    contents.fileType = decoded.type;
    contents.fileCreator = decoded.creator;
    contents.hasDataFork = !decoded.dataFork.empty();
    contents.dataFork = {0, decoded.dataFork.size()};
    contents.hasResourceFork = !decoded.resourceFork.empty();
    contents.resourceFork = {decoded.dataFork.size(), decoded.resourceFork.size()};
    std::vector<uint8_t> forks = std::move(decoded.dataFork);
    forks.insert(forks.end(), decoded.resourceFork.begin(), decoded.resourceFork.end());
    found.bytes.Assign(std::move(forks));
    verdict = ReadContainerForks(found.bytes, &contents, &reason);
  } else {
    verdict = ExamineContainer(found.bytes, &found.contents, &reason);
  }
  if (verdict == ContainerVerdict::kNotAContainer) return true;

  const Container& contents = found.contents;
  if (contents.hasDataFork) {
    const PictureHeader header = ExamineHeader(StartOf(found.bytes, contents.dataFork));
    if (header.recognised) found.pictures.push_back({true, 0, false, "", contents.dataFork, ForeignKind::kNone, ""});
    // A MacPaint document ('PNTG') or a QuickTime image file is its picture.
    const ForeignKind foreign =
        header.recognised
            ? ForeignKind::kNone
            : RecogniseForeign(std::span(found.bytes).subspan(contents.dataFork.offset, contents.dataFork.length),
                               contents.fileType == "PNTG");
    // A 'PNTG' file whose rows do not unpack is offered too, and refused
    // as a broken MacPaint file.
    const bool macPaint = !header.recognised && contents.fileType == "PNTG";
    if (foreign != ForeignKind::kNone || macPaint)
      found.pictures.push_back(
          {true, 0, false, "", contents.dataFork, macPaint ? ForeignKind::kMacPaint : foreign, ""});
  }
  if (verdict == ContainerVerdict::kContainer) {
    for (const ResourcePicture& picture : contents.pictures) {
      OfferedPicture offered{
          false, picture.id, picture.named, MacRomanToUtf8(picture.name), picture.bytes, ForeignKind::kNone, ""};
      const std::span<const uint8_t> data(found.bytes.data() + picture.bytes.offset, picture.bytes.length);
      if (picture.compressed && HasCompressedHeader(data)) {
        // Decompressed behind the file's bytes, where its range then lies.
        std::vector<uint8_t> decompressed;
        std::string why;
        if (DecompressResource(data, &decompressed, &why)) {
          offered.bytes = {found.bytes.size(), decompressed.size()};
          found.bytes.Append(decompressed.data(), decompressed.size());
        } else {
          offered.error = Message(MessageCode::kResourceNotDecompressed, {why});
        }
      }
      found.pictures.push_back(std::move(offered));
    }
  }

  // A valid picture whose first bytes happen to form a consistent fork
  // header (or a MacBinary I header, which has no CRC) stays a picture.
  if (contents.weak && found.pictures.empty() &&
      ExamineHeader(StartOf(found.bytes, {0, found.bytes.size()})).recognised)
    return true;
  if (verdict == ContainerVerdict::kBroken) {
    *error = Message(MessageCode::kContainerDamaged, {ContainerKindName(contents), reason});
    return false;
  }
  found.container = true;
  *input = std::move(found);
  return true;
}

bool OpenOffered(const InputFile& file, const OfferedPicture& picture, const std::string& path, PictureInput* input,
                 std::string* error) {
  if (!picture.error.empty()) {
    *error = picture.error;
    return false;
  }
  const auto first = file.bytes.begin() + picture.bytes.offset;
  std::vector<uint8_t> bytes(first, first + picture.bytes.length);
  if (picture.foreign != ForeignKind::kNone) return input->OpenForeign(path, bytes, picture.foreign, error);
  // Resources hold pictures without the preamble; a data fork is a picture
  // file, which may have one.
  const bool hasPreamble = picture.dataFork && ExamineHeader(StartOf(file.bytes, picture.bytes)).hasPreamble;
  return input->OpenMemory(path, std::move(bytes), hasPreamble, error);
}

bool WriteOffered(const InputFile& file, const OfferedPicture& picture, const std::string& out, std::string* error) {
  if (!picture.error.empty()) {
    *error = picture.error;
    return false;
  }
  std::span<const uint8_t> bytes(file.bytes.data() + picture.bytes.offset, picture.bytes.length);
  std::vector<uint8_t> drawn;  // the picture of a QuickTime image or MacPaint file
  if (picture.foreign != ForeignKind::kNone) {
    if (!PictureOfForeign(bytes, picture.foreign, &drawn)) {
      *error = Message(MessageCode::kForeignBroken, {ForeignKindName(picture.foreign)});
      return false;
    }
    bytes = drawn;
  }
  const bool hasPreamble =
      !drawn.empty() || (picture.dataFork && ExamineHeader(StartOf(file.bytes, picture.bytes)).hasPreamble);
  FILE* output = std::fopen(out.c_str(), "wb");
  if (!output) {
    *error = Message(MessageCode::kCannotWriteBecause, {out, std::strerror(errno)});
    return false;
  }
  const std::vector<uint8_t> preamble(hasPreamble ? 0 : pict::kPreambleSize, 0);
  bool written = std::fwrite(preamble.data(), 1, preamble.size(), output) == preamble.size();
  written = written && std::fwrite(bytes.data(), 1, bytes.size(), output) == bytes.size();
  written = std::fclose(output) == 0 && written;
  if (!written) {
    *error = Message(MessageCode::kCannotWriteBecause, {out, std::strerror(errno)});
    RemovePartialOutput(out);
  }
  return written;
}

bool ValidResourceChoice(const std::string& text) {
  if (text == "data") return true;
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long id = std::strtol(text.c_str(), &end, 10);
  return errno == 0 && *end == '\0' && id >= INT16_MIN && id <= INT16_MAX;
}

const OfferedPicture* FindOffered(const InputFile& file, const std::string& choice) {
  if (!ValidResourceChoice(choice)) return nullptr;
  const bool data = choice == "data";
  const long id = data ? 0 : std::strtol(choice.c_str(), nullptr, 10);
  for (const OfferedPicture& picture : file.pictures)
    if (data ? picture.dataFork : !picture.dataFork && picture.id == id) return &picture;
  return nullptr;
}

// A name as text shows it: control characters (which a terminal would obey)
// as '?'; the other bytes as stored.
std::string ShownName(const std::string& name) {
  std::string shown = name;
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return "\"" + shown + "\"";
}

std::string OfferedLabel(const OfferedPicture& picture) {
  if (picture.dataFork) return "the data fork";
  return "resource " + std::to_string(picture.id) + (picture.named ? " " + ShownName(picture.name) : "");
}

// The choices in a message: every one of a few, the first few of many (a
// fork may hold thousands), with where to see the rest.
std::string OfferedChoices(const InputFile& file) {
  constexpr size_t kChoicesShown = 8;
  const size_t count = file.pictures.size();
  const size_t shown = count > kChoicesShown + 1 ? kChoicesShown : count;
  std::string text;
  for (size_t i = 0; i < shown; ++i) {
    if (i > 0) text += i + 1 == count ? " and " : ", ";
    text += file.pictures[i].dataFork ? "data" : std::to_string(file.pictures[i].id);
  }
  if (shown < count) text += Message(MessageCode::kMoreChoices, {std::to_string(count - shown)});
  return text;
}

std::string OfferedSummary(const InputFile& file) {
  std::string text;
  for (const OfferedPicture& picture : file.pictures) {
    text += (text.empty() ? "" : ", ") + ChoiceOf(picture);
    if (picture.named) text += " " + ShownName(picture.name);
  }
  return text;
}

std::string ChoiceOf(const OfferedPicture& picture) { return picture.dataFork ? "data" : std::to_string(picture.id); }

bool ChosenPictures(const InputFile& file, const std::string& resource, std::vector<const OfferedPicture*>* chosen,
                    std::string* error) {
  chosen->clear();
  if (file.pictures.empty()) {
    *error = Message(MessageCode::kContainerEmpty, {ContainerDescription(file)});
    return false;
  }
  if (resource.empty()) {
    for (const OfferedPicture& picture : file.pictures) chosen->push_back(&picture);
    return true;
  }
  const OfferedPicture* picture = FindOffered(file, resource);
  if (!picture) {
    *error = Message(MessageCode::kNoSuchResource, {resource, ContainerKindName(file.contents), OfferedChoices(file)});
    return false;
  }
  chosen->push_back(picture);
  return true;
}

bool ChooseOne(const std::string& path, const std::string& resource, std::string* choice, bool* ambiguous,
               std::string* error) {
  *ambiguous = false;
  choice->clear();
  InputFile file;
  if (!ExamineInput(path, &file, error)) return false;
  if (!file.container) {
    if (resource.empty()) return true;
    *error = Message(MessageCode::kResourceWithoutContainer);
    return false;
  }
  std::vector<const OfferedPicture*> chosen;
  if (!ChosenPictures(file, resource, &chosen, error)) return false;
  if (chosen.size() > 1) {
    *ambiguous = true;
    *error = Message(MessageCode::kContainerChoose,
                     {ContainerDescription(file), std::to_string(chosen.size()), OfferedChoices(file)});
    return false;
  }
  *choice = ChoiceOf(*chosen[0]);
  return true;
}

bool FirstPicture(const std::string& path, std::string* choice, std::string* error) {
  choice->clear();
  InputFile file;
  if (!ExamineInput(path, &file, error)) return false;
  if (!file.container) return true;
  if (file.pictures.empty()) {
    *error = Message(MessageCode::kContainerEmpty, {ContainerDescription(file)});
    return false;
  }
  *choice = ChoiceOf(file.pictures[0]);
  return true;
}

namespace {

// The container at `path` and its picture named by `choice`.
const OfferedPicture* FindChoice(const std::string& path, const std::string& choice, InputFile* file,
                                 std::string* error) {
  if (!ExamineInput(path, file, error)) return nullptr;
  const OfferedPicture* picture = file->container ? FindOffered(*file, choice) : nullptr;
  if (!picture)
    *error = file->container ? Message(MessageCode::kNoSuchResource,
                                       {choice, ContainerKindName(file->contents), OfferedChoices(*file)})
                             : Message(MessageCode::kResourceWithoutContainer);
  return picture;
}

}  // namespace

bool OpenPicture(const std::string& path, const std::string& choice, PictureInput* input, std::string* error,
                 const std::vector<uint8_t>* start) {
  if (choice.empty()) return input->Open(path, error, start && !start->empty() ? start : nullptr);
  InputFile file;
  const OfferedPicture* picture = FindChoice(path, choice, &file, error);
  return picture && OpenOffered(file, *picture, path, input, error);
}

bool ExtractPicture(const std::string& path, const std::string& choice, const std::string& out, std::string* error) {
  InputFile file;
  const OfferedPicture* picture = FindChoice(path, choice, &file, error);
  return picture && WriteOffered(file, *picture, out, error);
}

namespace {

// The conversions that one file offers, appended to `inputs`.
void ExpandInput(const std::string& path, const std::string& resource, std::vector<BatchInput>* inputs) {
  InputFile file;
  std::string error;
  std::vector<const OfferedPicture*> chosen;
  if (!ExamineInput(path, &file, &error) || (file.container && !ChosenPictures(file, resource, &chosen, &error))) {
    inputs->push_back({path, "", path, "", error, {}, ""});
    return;
  }
  if (!file.container) {
    inputs->push_back({path, "", path, "", resource.empty() ? "" : Message(MessageCode::kResourceWithoutContainer),
                       std::move(file.start), ""});
    return;
  }
  for (const OfferedPicture* picture : chosen) {
    std::string suffix = "-" + ChoiceOf(*picture);
    if (picture->named && !picture->name.empty()) suffix += "-" + SafeNamePart(picture->name);
    inputs->push_back({path, ChoiceOf(*picture), path + ", " + OfferedLabel(*picture), suffix, "", {}, ""});
  }
}

// Below this many files a batch looks at them on one thread.
constexpr size_t kFilesPerLookingThread = 64;

}  // namespace

std::vector<BatchInput> ExpandInputs(const std::vector<std::string>& files, const std::string& resource, int jobs) {
  // Each file's look on its own; many files are looked at on several
  // threads (opening 2000 small files one after the other took as long as
  // converting them on all cores), the results kept in the files' order.
  std::vector<std::vector<BatchInput>> perFile(files.size());
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i = next++; i < files.size(); i = next++) {
      try {  // one input that cannot be looked at fails alone
        ExpandInput(files[i], resource, &perFile[i]);
      } catch (const std::bad_alloc&) {
        perFile[i] = {{files[i], "", files[i], "", Message(MessageCode::kOutOfMemory), {}, ""}};
      } catch (const std::exception& failure) {
        perFile[i] = {{files[i], "", files[i], "", Message(MessageCode::kConversionStopped, {failure.what()}), {}, ""}};
      }
    }
  };
  const size_t threads = std::min<size_t>(std::max(jobs, 1), files.size() / kFilesPerLookingThread + 1);
  std::vector<std::thread> helpers;
  try {
    for (size_t t = 1; t < threads; ++t) helpers.emplace_back(work);
  } catch (const std::exception&) {
    // Fewer threads than asked for: those that started share the files.
  }
  work();
  for (std::thread& helper : helpers) helper.join();
  std::vector<BatchInput> inputs;
  for (std::vector<BatchInput>& offered : perFile)
    for (BatchInput& input : offered) inputs.push_back(std::move(input));
  return inputs;
}

std::string BatchStem(const std::string& baseName, const BatchInput& input) {
  if (input.choice.empty()) return baseName;
  const bool hidden = baseName.rfind("._", 0) == 0 && baseName.size() > 2;
  return (hidden ? baseName.substr(2) : baseName) + input.suffix;
}

std::string ContainerDescription(const InputFile& file) {
  const Container& contents = file.contents;
  std::string text = ContainerKindName(contents);
  if (contents.kind == ContainerKind::kMacBinary || contents.kind == ContainerKind::kBinHex)
    text += " (type " + contents.fileType + ", creator " + contents.fileCreator + ")";
  return text;
}

}  // namespace pict_cli
