// The pictures that one input file of `pict` offers: the file itself, or the
// pictures inside a Macintosh container (a bare resource fork, AppleSingle,
// AppleDouble or MacBinary): its 'PICT' resources, and its data fork when
// that is a picture. A file is only read whole when its first bytes may
// begin a container, so plain pictures are opened as before.
#ifndef PICT_CLI_CONTAINER_INPUT_H
#define PICT_CLI_CONTAINER_INPUT_H

#include <cstdint>
#include <string>
#include <vector>

#include "cli/input_bytes.h"
#include "host/picture_input.h"
#include "mac_containers/foreign_images.h"
#include "mac_containers/mac_containers.h"

namespace pict_cli {

struct OfferedPicture {
  bool dataFork = false;  // the container's data fork, a picture file of its own
  int16_t id = 0;         // resource ID
  bool named = false;
  std::string name;  // UTF-8 (resource names are stored in Mac OS Roman)
  ByteRange bytes;   // a compressed resource's are its decompressed bytes, behind the file's own
  ForeignKind foreign = ForeignKind::kNone;  // a data fork that is a QuickTime image or MacPaint file
  std::string error;                         // why a compressed resource cannot be read (its other pictures still can)
};

struct InputFile {
  bool container = false;
  Container contents;                    // when a container
  std::vector<OfferedPicture> pictures;  // the data fork picture first, then the resources in map order
  // The whole file when a container (mapped; the decoded forks of a BinHex
  // file), then the decompressed compressed resources.
  InputBytes bytes;
  // The file's first bytes as looked at (kFileStartBytes, or all of a
  // shorter file), when it is no container: enough for PictureInput::Open,
  // which then does not read them again.
  std::vector<uint8_t> start;
};

inline constexpr size_t kFileStartBytes = 1024;

// Looks at a file. False with the reason when it cannot be read, or when it
// is a container whose header or map lies. A file that is no container (or
// a valid picture that only happens to begin like a fork header) leaves
// `container` false.
bool ExamineInput(const std::string& path, InputFile* input, std::string* error);

// One offered picture as the filter's input (an in-memory file, with the
// 512-byte preamble in front when the picture has none).
bool OpenOffered(const InputFile& file, const OfferedPicture& picture, const std::string& path, PictureInput* input,
                 std::string* error);

// The picture as a PICT file of its own (preamble, then the picture).
bool WriteOffered(const InputFile& file, const OfferedPicture& picture, const std::string& out, std::string* error);

// `--resource` values: a resource ID (-32768 to 32767) or "data".
bool ValidResourceChoice(const std::string& text);
// The picture that a --resource value names, or null.
const OfferedPicture* FindOffered(const InputFile& file, const std::string& choice);
// The --resource value that names `picture`.
std::string ChoiceOf(const OfferedPicture& picture);

// The pictures that the command line asks for of a container: the one
// `resource` names, or every one. False with the message when there is none.
bool ChosenPictures(const InputFile& file, const std::string& resource, std::vector<const OfferedPicture*>* chosen,
                    std::string* error);

// What `pict convert IN OUT` converts of IN: `choice` empty for a file that
// is no container. A container of several pictures without --resource is a
// question back to the user (`ambiguous`).
bool ChooseOne(const std::string& path, const std::string& resource, std::string* choice, bool* ambiguous,
               std::string* error);

// The picture that stands for a file (a thumbnail's): `choice` empty for a
// file that is no container, else the container's first picture.
bool FirstPicture(const std::string& path, std::string* choice, std::string* error);

// Opens the file at `path` as the filter's input: the file itself when
// `choice` is empty, else the picture of its container that `choice` names.
// `start`, when given, holds the file's first bytes (InputFile::start).
bool OpenPicture(const std::string& path, const std::string& choice, PictureInput* input, std::string* error,
                 const std::vector<uint8_t>* start = nullptr);
// Writes the picture that `choice` names as a PICT file of its own.
bool ExtractPicture(const std::string& path, const std::string& choice, const std::string& out, std::string* error);

// One conversion of a batch: a plain file, or one picture of a container.
struct BatchInput {
  std::string path;
  std::string choice;          // empty for a plain file
  std::string label;           // how messages name it: "clipart.rsrc, resource 128"
  std::string suffix;          // of the output's name: "-128", "-129-Logo", "-data"
  std::string error;           // set when the file offers nothing to convert
  std::vector<uint8_t> start;  // a plain file's first bytes, as looked at
  std::string subfolder;       // of the output, below --out-dir: "a/b/" for a file found in a walk
};
// Every picture that `files` offer, in order; the files looked at on up to
// `jobs` threads.
std::vector<BatchInput> ExpandInputs(const std::vector<std::string>& files, const std::string& resource, int jobs = 1);
// The name of an output without its extension, from the input's base name
// (an AppleDouble file's "._" left off, so that the output is not hidden).
std::string BatchStem(const std::string& baseName, const BatchInput& input);

// "resource 128 "Logo"", "resource 129", "the data fork" (control
// characters of a name shown as '?').
std::string OfferedLabel(const OfferedPicture& picture);
// The IDs for a message: "128, 129 and data".
std::string OfferedChoices(const InputFile& file);
// The pictures for `pict info`: "data, 128, 129 "Logo"".
std::string OfferedSummary(const InputFile& file);
// "resource fork", "MacBinary II file (type PICT, creator ttxt)", ...
std::string ContainerDescription(const InputFile& file);

}  // namespace pict_cli

#endif
