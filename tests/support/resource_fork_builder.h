// A builder of Macintosh resource forks for tests, and the wrappers that
// carry them: AppleSingle, AppleDouble and MacBinary I, II and III. The fork
// is laid out as the Resource Manager writes it (header, 240 reserved bytes,
// resource data, map with type list, reference lists and name list), and the
// builder tells where each field landed, so that a test can break one.
#ifndef PICT_TESTS_SUPPORT_RESOURCE_FORK_BUILDER_H
#define PICT_TESTS_SUPPORT_RESOURCE_FORK_BUILDER_H

#include <cstdint>
#include <string>
#include <vector>

#include "support/picture_builder.h"

namespace pict_test {

struct BuiltFork {
  Bytes bytes;
  size_t mapAt = 0;       // the map's first byte, from the fork's start
  size_t typeListAt = 0;  // the type list's count, from the fork's start
  size_t nameListAt = 0;
  // For each resource in the order added: its reference and its data's
  // length word, from the fork's start.
  std::vector<size_t> referenceAt;
  std::vector<size_t> dataAt;
  // For each type in the order of first appearance: its type list entry.
  std::vector<size_t> typeEntryAt;
};

class ResourceForkBuilder {
 public:
  // `type` is four characters; a resource is named when `name` is given.
  ResourceForkBuilder& Add(const std::string& type, int16_t id, const Bytes& data, const std::string* name = nullptr);
  ResourceForkBuilder& AddNamed(const std::string& type, int16_t id, const Bytes& data, const std::string& name) {
    return Add(type, id, data, &name);
  }
  BuiltFork Build() const;

 private:
  struct Resource {
    std::string type;
    int16_t id;
    Bytes data;
    bool named;
    std::string name;
  };
  std::vector<Resource> resources_;
};

// Big-endian stores into a built file, for breaking one field.
void PutU16At(Bytes* bytes, size_t at, uint32_t value);
void PutU32At(Bytes* bytes, size_t at, uint32_t value);

// AppleDouble (resource fork only) or AppleSingle (data fork, when not
// empty, and resource fork); entry 9 (Finder info) comes first, as macOS
// writes it. `resourceAt` receives the fork's offset in the file.
Bytes AppleDoubleFile(const Bytes& fork, size_t* resourceAt = nullptr);
Bytes AppleSingleFile(const Bytes& dataFork, const Bytes& fork, size_t* resourceAt = nullptr);

// MacBinary of version 1, 2 or 3: the 128-byte header (II and III with their
// CRC, III with its signature), the data fork and the resource fork, each
// padded to 128 bytes.
Bytes MacBinaryFile(int version, const std::string& name, const std::string& type, const std::string& creator,
                    const Bytes& dataFork, const Bytes& fork, size_t* resourceAt = nullptr);

}  // namespace pict_test

#endif
