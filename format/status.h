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

}  // namespace pict

// Evaluates `expr` once and returns its status from the enclosing function
// unless it is SUCCESS.
#define RETURN_IF_FAILED(expr)                   \
  do {                                           \
    const ::pict::Status pict_status_ = (expr);  \
    if (!pict_status_.ok()) return pict_status_; \
  } while (0)

#endif
