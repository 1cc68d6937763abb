// A status in words: the reason's text with its byte, opcode and value filled
// in, written into the caller's buffer without allocating, so that the filter
// can answer a host from any thread at any time.
#include <cstdio>
#include <cstring>
#include <string_view>

#include "format/status.h"

namespace pict {
namespace {

constexpr const char* kReasonTexts[] = {
#define X(reason, text) text,
#include "format/status_reasons.inc"
#undef X
};

// Names of the one-byte opcodes that QuickDraw names; the shapes (0x30 to
// 0x8F) are made from their verb and kind.
struct NamedOpcode {
  uint16_t opcode;
  const char* name;
};

constexpr NamedOpcode kNamedOpcodes[] = {
    {0x0000, "NOP"},
    {0x0001, "Clip"},
    {0x0002, "BkPat"},
    {0x0003, "TxFont"},
    {0x0004, "TxFace"},
    {0x0005, "TxMode"},
    {0x0006, "SpExtra"},
    {0x0007, "PnSize"},
    {0x0008, "PnMode"},
    {0x0009, "PnPat"},
    {0x000A, "FillPat"},
    {0x000B, "OvSize"},
    {0x000C, "Origin"},
    {0x000D, "TxSize"},
    {0x000E, "FgColor"},
    {0x000F, "BkColor"},
    {0x0010, "TxRatio"},
    {0x0011, "VersionOp"},
    {0x0012, "BkPixPat"},
    {0x0013, "PnPixPat"},
    {0x0014, "FillPixPat"},
    {0x0015, "PnLocHFrac"},
    {0x0016, "ChExtra"},
    {0x001A, "RGBFgCol"},
    {0x001B, "RGBBkCol"},
    {0x001C, "HiliteMode"},
    {0x001D, "HiliteColor"},
    {0x001E, "DefHilite"},
    {0x001F, "OpColor"},
    {0x0020, "Line"},
    {0x0021, "LineFrom"},
    {0x0022, "ShortLine"},
    {0x0023, "ShortLineFrom"},
    {0x0028, "LongText"},
    {0x0029, "DHText"},
    {0x002A, "DVText"},
    {0x002B, "DHDVText"},
    {0x002C, "fontName"},
    {0x002D, "lineJustify"},
    {0x002E, "glyphState"},
    {0x0090, "BitsRect"},
    {0x0091, "BitsRgn"},
    {0x0098, "PackBitsRect"},
    {0x0099, "PackBitsRgn"},
    {0x009A, "DirectBitsRect"},
    {0x009B, "DirectBitsRgn"},
    {0x00A0, "ShortComment"},
    {0x00A1, "LongComment"},
    {0x00FF, "OpEndPic"},
    {0x0C00, "HeaderOp"},
    {0x8200, "CompressedQuickTime"},
    {0x8201, "UncompressedQuickTime"},
};

constexpr const char* kShapeVerbs[] = {"frame", "paint", "erase", "invert", "fill"};
constexpr const char* kShapeKinds[] = {"Rect", "RRect", "Oval", "Arc", "Poly", "Rgn"};

// Appends to a buffer of fixed size, counting what does not fit.
class MessageWriter {
 public:
  MessageWriter(char* buffer, size_t size) : buffer_(size > 0 ? buffer : nullptr), size_(size) {
    if (buffer_) buffer_[0] = '\0';
  }
  void Add(std::string_view text) {
    if (buffer_ && length_ + 1 < size_) {
      const size_t room = size_ - 1 - length_;
      const size_t n = text.size() < room ? text.size() : room;
      std::memcpy(buffer_ + length_, text.data(), n);
      buffer_[length_ + n] = '\0';
    }
    length_ += text.size();
  }
  void AddNumber(int64_t number) {
    char digits[24];
    std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(number));
    Add(digits);
  }
  size_t length() const { return length_; }

 private:
  char* buffer_;
  size_t size_;
  size_t length_ = 0;
};

void AddOpcode(MessageWriter& out, uint16_t opcode) {
  char number[8];
  std::snprintf(number, sizeof number, "0x%04X", static_cast<unsigned>(opcode));
  out.Add(number);
  out.Add(" (");
  out.Add(OpcodeName(opcode).text);
  out.Add(")");
}

// The text with {byte}, {opcode}, {value} and {in} replaced.
void AddReason(MessageWriter& out, std::string_view text, const Status& status) {
  constexpr std::string_view kByte = "{byte}", kOpcode = "{opcode}", kValue = "{value}", kIn = "{in}";
  while (!text.empty()) {
    const size_t brace = text.find('{');
    out.Add(text.substr(0, brace));
    if (brace == std::string_view::npos) return;
    text.remove_prefix(brace);
    if (text.starts_with(kByte)) {
      out.AddNumber(status.byte);
      text.remove_prefix(kByte.size());
    } else if (text.starts_with(kOpcode)) {
      AddOpcode(out, status.opcode);
      text.remove_prefix(kOpcode.size());
    } else if (text.starts_with(kValue)) {
      out.AddNumber(status.value);
      text.remove_prefix(kValue.size());
    } else if (text.starts_with(kIn)) {
      if (status.byte >= 0) {
        out.Add(" (opcode ");
        AddOpcode(out, status.opcode);
        out.Add(" at byte ");
        out.AddNumber(status.byte);
        out.Add(")");
      }
      text.remove_prefix(kIn.size());
    } else {
      out.Add("{");
      text.remove_prefix(1);
    }
  }
}

}  // namespace

OpcodeNameText OpcodeName(uint16_t opcode) {
  OpcodeNameText name{};
  for (const NamedOpcode& named : kNamedOpcodes) {
    if (named.opcode == opcode) {
      std::snprintf(name.text, sizeof name.text, "%s", named.name);
      return name;
    }
  }
  // Shapes: eight opcodes a kind, the Same forms (bit 3) reusing the last
  // shape; verbs 5 to 7 of each are reserved.
  const int verb = opcode & 7;
  if (opcode >= 0x30 && opcode <= 0x8F && verb < 5) {
    const char* kind = kShapeKinds[(opcode - 0x30) >> 4];
    std::snprintf(name.text, sizeof name.text, "%s%s%s", kShapeVerbs[verb], (opcode & 8) ? "Same" : "", kind);
    return name;
  }
  std::snprintf(name.text, sizeof name.text, "reserved");
  return name;
}

size_t FormatStatusMessage(const Status& status, char* buffer, size_t size) {
  MessageWriter out(buffer, size);
  if (status.ok()) return 0;
  if (!status.codeOnly()) {
    AddReason(out, kReasonTexts[static_cast<size_t>(status.reason)], status);
  } else if (const char* explanation = StatusExplanation(status.code)) {
    out.Add(explanation);
  } else {
    // Not one of the filter's codes: a host callback's result, passed back.
    AddReason(out, kReasonTexts[static_cast<size_t>(StatusReason::kHostResult)], status.WithValue(status.code));
  }
  return out.length();
}

std::string StatusMessage(const Status& status) {
  std::string message(FormatStatusMessage(status, nullptr, 0), '\0');
  FormatStatusMessage(status, message.data(), message.size() + 1);
  return message;
}

}  // namespace pict
