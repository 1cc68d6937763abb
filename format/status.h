// The status that every operation of the filter returns: SUCCESS (1), a
// negative code of pict_filter.h, or a host callback's own result passed back
// unchanged. The first failure travels up untouched.
//
// A failure may say what failed besides its code: a reason from the one list
// of format/status_reasons.inc with the byte of the file, the opcode and a
// value that it names. The words are made only when someone asks for them
// (StatusMessage), so that a status stays a small value that the readers
// return on every row and opcode.
#ifndef PICT_FORMAT_STATUS_H
#define PICT_FORMAT_STATUS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

#include "abi/pict_filter.h"

namespace pict {

enum class StatusReason : uint16_t {
#define X(reason, text) reason,
#include "format/status_reasons.inc"
#undef X
};

struct [[nodiscard]] Status {
  int32_t code = SUCCESS;
  StatusReason reason = StatusReason::kCodeOnly;
  uint16_t opcode = 0;  // the opcode that the reason names
  int32_t byte = -1;    // the file offset that the reason names
  int32_t value = 0;    // the number that the reason names

  constexpr Status() = default;
  constexpr Status(int32_t value) : code(value) {}  // NOLINT: codes convert implicitly

  constexpr bool ok() const { return code == SUCCESS; }
  // True when the status has no words but its code's.
  constexpr bool codeOnly() const { return reason == StatusReason::kCodeOnly; }
  constexpr bool operator==(const Status&) const = default;

  // The same failure with what it names: each returns a copy.
  constexpr Status AtByte(int64_t offset) const {
    Status s = *this;
    s.byte = offset >= 0 && offset <= INT32_MAX ? static_cast<int32_t>(offset) : -1;
    return s;
  }
  constexpr Status OfOpcode(int32_t op) const {
    Status s = *this;
    s.opcode = static_cast<uint16_t>(op);
    return s;
  }
  constexpr Status WithValue(int64_t number) const {
    Status s = *this;
    s.value = number > INT32_MAX ? INT32_MAX : number < INT32_MIN ? INT32_MIN : static_cast<int32_t>(number);
    return s;
  }
};

static_assert(std::is_trivially_copyable_v<Status> && sizeof(Status) == 16,
              "a status is a small value, returned in registers on x86-64");

inline constexpr Status kSuccess{SUCCESS};

// A failure of `code` for `reason`.
constexpr Status Failure(int32_t code, StatusReason reason) {
  Status s(code);
  s.reason = reason;
  return s;
}

// `status` given the words of `explained` (whose code is not used) when it
// has none of its own: the place that knows what was being read names it.
// Success, and a failure that has its words already, pass unchanged.
constexpr Status Explained(const Status& status, const Status& explained) {
  if (status.ok() || !status.codeOnly()) return status;
  Status s = explained;
  s.code = status.code;
  return s;
}

// The raster reading's own answers, which the entry points turn into the
// drawing reader's attempt: never a host's to see, so not among the codes
// of pict_filter.h. The end of the picture before any bit map, and a
// picture whose bit maps make a drawing.
inline constexpr int32_t END_OF_PICTURE = -2;
inline constexpr int32_t PICTURE_IS_DRAWING = -3;

// Name of a return code ("ERROR_FILE_READ"), or null for a value that is not
// one of the filter's codes.
const char* StatusName(int32_t code);
// What the code means to someone who reads or writes a picture, or null for
// a value that is not one of the filter's codes.
const char* StatusExplanation(int32_t code);

// True for SUCCESS and the failure codes that an entry point returns (every
// code of pict_filter.h but the internal END_OF_PICTURE).
bool IsEntryPointCode(int32_t code);

// What failed, in words: the reason's text with its byte, opcode and value,
// or for a status of a bare code the code's own words (a host callback's
// result in words of its own). Empty for SUCCESS. Writes at most `size` - 1
// characters and a NUL into `buffer` (nothing when `size` is 0) and returns
// the message's whole length, as snprintf does.
size_t FormatStatusMessage(const Status& status, char* buffer, size_t size);
std::string StatusMessage(const Status& status);

// QuickDraw's name of an opcode ("PackBitsRect", "frameSameOval"),
// "reserved" for one that the PICT format leaves unused.
struct OpcodeNameText {
  char text[24];
};
OpcodeNameText OpcodeName(uint16_t opcode);

}  // namespace pict

// Evaluates `expr` once and returns its status from the enclosing function
// unless it is SUCCESS.
#define RETURN_IF_FAILED(expr)                   \
  do {                                           \
    const ::pict::Status pict_status_ = (expr);  \
    if (!pict_status_.ok()) return pict_status_; \
  } while (0)

#endif
