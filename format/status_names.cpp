#include "format/status.h"

namespace pict {

const char* StatusName(int32_t code) {
  switch (code) {
    case SUCCESS:
      return "SUCCESS";
    case ERROR_NO_MEMORY:
      return "ERROR_NO_MEMORY";
    case END_OF_PICTURE:
      return "END_OF_PICTURE";
    case ERROR_FILE_WRITE:
      return "ERROR_FILE_WRITE";
    case ERROR_FILE_READ:
      return "ERROR_FILE_READ";
    case ERROR_INVALID_REQUEST:
      return "ERROR_INVALID_REQUEST";
    case ERROR_FILE_OPEN:
      return "ERROR_FILE_OPEN";
    case ERROR_UNSUPPORTED_COMPRESSION:
      return "ERROR_UNSUPPORTED_COMPRESSION";
    case ERROR_NO_VECTOR_HANDLE:
      return "ERROR_NO_VECTOR_HANDLE";
    case ERROR_FILE_ACCESS:
      return "ERROR_FILE_ACCESS";
    case ERROR_BITS_PER_PIXEL:
      return "ERROR_BITS_PER_PIXEL";
    case ERROR_VECTOR_LIBRARY:
      return "ERROR_VECTOR_LIBRARY";
    default:
      return nullptr;
  }
}

bool IsEntryPointCode(int32_t code) { return code != END_OF_PICTURE && StatusName(code) != nullptr; }

}  // namespace pict
