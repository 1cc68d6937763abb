// The status that every operation of the filter returns: SUCCESS (1), a
// negative code of pict_filter.h, or a host callback's own result passed back
// unchanged. The first failure travels up untouched.
#ifndef PICT_FORMAT_STATUS_H
#define PICT_FORMAT_STATUS_H

#include <cstdint>

#include "abi/pict_filter.h"

namespace pict {

struct [[nodiscard]] Status {
  int32_t code = SUCCESS;

  constexpr Status() = default;
  constexpr Status(int32_t value) : code(value) {}  // NOLINT: codes convert implicitly

  constexpr bool ok() const { return code == SUCCESS; }
  constexpr bool operator==(const Status&) const = default;
};

inline constexpr Status kSuccess{SUCCESS};

// Name of a return code ("ERROR_FILE_READ"), or null for a value that is not
// one of the filter's codes.
const char* StatusName(int32_t code);
// What the code means to someone who reads or writes a picture, or null for
// a value that is not one of the filter's codes.
const char* StatusExplanation(int32_t code);

// True for SUCCESS and the failure codes that an entry point returns (every
// code of pict_filter.h but the internal END_OF_PICTURE).
bool IsEntryPointCode(int32_t code);

}  // namespace pict

// Evaluates `expr` once and returns its status from the enclosing function
// unless it is SUCCESS.
#define RETURN_IF_FAILED(expr)                   \
  do {                                           \
    const ::pict::Status pict_status_ = (expr);  \
    if (!pict_status_.ok()) return pict_status_; \
  } while (0)

#endif
