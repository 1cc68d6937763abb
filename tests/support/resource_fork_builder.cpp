#include "support/resource_fork_builder.h"

#include <algorithm>

namespace pict_test {
namespace {

constexpr size_t kDataStart = 256;  // header and the 240 bytes reserved after it
constexpr size_t kMapHeader = 28;

void AppendU16(Bytes* bytes, uint32_t v) {
  bytes->push_back(static_cast<uint8_t>(v >> 8));
  bytes->push_back(static_cast<uint8_t>(v));
}
void AppendU32(Bytes* bytes, uint32_t v) {
  AppendU16(bytes, v >> 16);
  AppendU16(bytes, v);
}
void AppendType(Bytes* bytes, const std::string& type) {
  for (size_t i = 0; i < 4; ++i) bytes->push_back(i < type.size() ? static_cast<uint8_t>(type[i]) : ' ');
}
void PadTo128(Bytes* bytes) {
  while (bytes->size() % 128) bytes->push_back(0);
}

// The MacBinary II header CRC, computed the way the format's description
// puts it: each data bit shifted in, 0x1021 folded in for each bit shifted
// out, two zero bytes fed at the end.
uint16_t HeaderCrc(const Bytes& header, size_t count) {
  uint32_t crc = 0;
  auto feed = [&crc](uint8_t byte) {
    for (int bit = 7; bit >= 0; --bit) {
      const bool out = (crc & 0x8000) != 0;
      crc = ((crc << 1) | ((byte >> bit) & 1)) & 0xFFFF;
      if (out) crc ^= 0x1021;
    }
  };
  for (size_t i = 0; i < count; ++i) feed(header[i]);
  feed(0);
  feed(0);
  return static_cast<uint16_t>(crc);
}

}  // namespace

void PutU16At(Bytes* bytes, size_t at, uint32_t value) {
  (*bytes)[at] = static_cast<uint8_t>(value >> 8);
  (*bytes)[at + 1] = static_cast<uint8_t>(value);
}
void PutU32At(Bytes* bytes, size_t at, uint32_t value) {
  PutU16At(bytes, at, value >> 16);
  PutU16At(bytes, at + 2, value);
}

ResourceForkBuilder& ResourceForkBuilder::Add(const std::string& type, int16_t id, const Bytes& data,
                                              const std::string* name) {
  resources_.push_back({type, id, data, name != nullptr, name ? *name : std::string()});
  return *this;
}

BuiltFork ResourceForkBuilder::Build() const {
  BuiltFork built;
  Bytes& out = built.bytes;
  out.assign(kDataStart, 0);
  std::vector<size_t> dataOffsets;
  for (const Resource& r : resources_) {
    dataOffsets.push_back(out.size() - kDataStart);
    built.dataAt.push_back(out.size());
    AppendU32(&out, static_cast<uint32_t>(r.data.size()));
    out.insert(out.end(), r.data.begin(), r.data.end());
  }
  const size_t dataLength = out.size() - kDataStart;

  std::vector<std::string> types;
  for (const Resource& r : resources_)
    if (std::find(types.begin(), types.end(), r.type) == types.end()) types.push_back(r.type);

  built.mapAt = out.size();
  Bytes map(16, 0);  // the copy of the header is filled in below
  AppendU32(&map, 0);
  AppendU16(&map, 0);
  AppendU16(&map, 0);
  AppendU16(&map, kMapHeader);
  const size_t nameListField = map.size();
  AppendU16(&map, 0);
  AppendU16(&map, types.empty() ? 0xFFFF : static_cast<uint32_t>(types.size() - 1));
  size_t referenceOffset = 2 + 8 * types.size();  // from the type list's start
  std::vector<size_t> referenceAt(resources_.size());
  for (const std::string& type : types) {
    built.typeEntryAt.push_back(built.mapAt + map.size());
    const auto count = std::count_if(resources_.begin(), resources_.end(), [&](auto& r) { return r.type == type; });
    AppendType(&map, type);
    AppendU16(&map, static_cast<uint32_t>(count - 1));
    AppendU16(&map, static_cast<uint32_t>(referenceOffset));
    referenceOffset += 12 * count;
  }
  Bytes names;
  for (const std::string& type : types) {
    for (size_t i = 0; i < resources_.size(); ++i) {
      const Resource& r = resources_[i];
      if (r.type != type) continue;
      built.referenceAt.resize(resources_.size());
      built.referenceAt[i] = built.mapAt + map.size();
      AppendU16(&map, static_cast<uint16_t>(r.id));
      AppendU16(&map, r.named ? static_cast<uint32_t>(names.size()) : 0xFFFF);
      AppendU32(&map, static_cast<uint32_t>(dataOffsets[i]));  // attributes 0
      AppendU32(&map, 0);
      if (r.named) {
        names.push_back(static_cast<uint8_t>(r.name.size()));
        names.insert(names.end(), r.name.begin(), r.name.end());
      }
    }
  }
  PutU16At(&map, nameListField, static_cast<uint32_t>(map.size()));
  built.nameListAt = built.mapAt + map.size();
  map.insert(map.end(), names.begin(), names.end());
  built.typeListAt = built.mapAt + kMapHeader;

  Bytes header;
  AppendU32(&header, kDataStart);
  AppendU32(&header, static_cast<uint32_t>(built.mapAt));
  AppendU32(&header, static_cast<uint32_t>(dataLength));
  AppendU32(&header, static_cast<uint32_t>(map.size()));
  std::copy(header.begin(), header.end(), out.begin());
  std::copy(header.begin(), header.end(), map.begin());
  out.insert(out.end(), map.begin(), map.end());
  return built;
}

namespace {

Bytes AppleFile(uint32_t magic, const Bytes& dataFork, const Bytes& fork, size_t* resourceAt) {
  constexpr uint32_t kFinderInfo = 9;
  constexpr size_t kFinderInfoSize = 32;
  const bool withData = !dataFork.empty();
  const size_t entries = withData ? 3 : 2;
  Bytes out;
  AppendU32(&out, magic);
  AppendU32(&out, 0x00020000);
  out.insert(out.end(), 16, 0);
  AppendU16(&out, static_cast<uint32_t>(entries));
  size_t at = 26 + 12 * entries;
  AppendU32(&out, kFinderInfo);
  AppendU32(&out, static_cast<uint32_t>(at));
  AppendU32(&out, kFinderInfoSize);
  at += kFinderInfoSize;
  if (withData) {
    AppendU32(&out, 1);
    AppendU32(&out, static_cast<uint32_t>(at));
    AppendU32(&out, static_cast<uint32_t>(dataFork.size()));
    at += dataFork.size();
  }
  AppendU32(&out, 2);
  AppendU32(&out, static_cast<uint32_t>(at));
  AppendU32(&out, static_cast<uint32_t>(fork.size()));
  out.insert(out.end(), kFinderInfoSize, 0);
  out.insert(out.end(), dataFork.begin(), dataFork.end());
  if (resourceAt) *resourceAt = out.size();
  out.insert(out.end(), fork.begin(), fork.end());
  return out;
}

}  // namespace

Bytes AppleDoubleFile(const Bytes& fork, size_t* resourceAt) { return AppleFile(0x00051607, {}, fork, resourceAt); }

Bytes AppleSingleFile(const Bytes& dataFork, const Bytes& fork, size_t* resourceAt) {
  return AppleFile(0x00051600, dataFork, fork, resourceAt);
}

Bytes MacBinaryFile(int version, const std::string& name, const std::string& type, const std::string& creator,
                    const Bytes& dataFork, const Bytes& fork, size_t* resourceAt) {
  Bytes out(128, 0);
  out[1] = static_cast<uint8_t>(name.size());
  std::copy(name.begin(), name.end(), out.begin() + 2);
  std::copy(type.begin(), type.end(), out.begin() + 65);
  std::copy(creator.begin(), creator.end(), out.begin() + 69);
  PutU32At(&out, 83, static_cast<uint32_t>(dataFork.size()));
  PutU32At(&out, 87, static_cast<uint32_t>(fork.size()));
  if (version >= 2) {
    if (version == 3) std::copy_n("mBIN", 4, out.begin() + 102);
    out[122] = version == 3 ? 130 : 129;
    out[123] = 129;
    PutU16At(&out, 124, HeaderCrc(out, 124));
  }
  out.insert(out.end(), dataFork.begin(), dataFork.end());
  PadTo128(&out);
  if (resourceAt) *resourceAt = out.size();
  out.insert(out.end(), fork.begin(), fork.end());
  PadTo128(&out);
  return out;
}

}  // namespace pict_test
