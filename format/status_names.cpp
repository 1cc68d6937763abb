#include "format/status.h"

namespace pict {
namespace {

// Every code of pict_filter.h: its name and what it means to someone who
// reads or writes a picture. The one table of the codes' words; hosts print
// them, tests and fuzz targets check codes against it.
struct StatusText {
  int32_t code;
  const char* name;
  const char* explanation;
};

constexpr StatusText kStatusTexts[] = {
    {SUCCESS, "SUCCESS", "no error"},
    {ERROR_NO_MEMORY, "ERROR_NO_MEMORY", "not enough memory for the picture's buffers or bitmap"},
    {END_OF_PICTURE, "END_OF_PICTURE", "the picture ends before any image"},
    {PICTURE_IS_DRAWING, "PICTURE_IS_DRAWING", "the picture draws besides its bit map and is rendered whole"},
    {ERROR_FILE_WRITE, "ERROR_FILE_WRITE", "the output was not written in full (is the disk full?)"},
    {ERROR_FILE_READ, "ERROR_FILE_READ", "the picture is cut short or its header is not a picture header"},
    {ERROR_INVALID_REQUEST, "ERROR_INVALID_REQUEST", "the filter refused the request or a record of the picture"},
    {ERROR_FILE_OPEN, "ERROR_FILE_OPEN", "the file cannot be opened"},
    {ERROR_UNSUPPORTED_COMPRESSION, "ERROR_UNSUPPORTED_COMPRESSION",
     "the picture holds a QuickTime-compressed image, which cannot be decoded"},
    {ERROR_NO_VECTOR_HANDLE, "ERROR_NO_VECTOR_HANDLE", "no drawing was handed to the filter"},
    {ERROR_FILE_ACCESS, "ERROR_FILE_ACCESS", "the file cannot be opened for reading or created for writing"},
    {ERROR_BITS_PER_PIXEL, "ERROR_BITS_PER_PIXEL", "the depth is not 1, 4, 8, 16 or 24 bits per pixel"},
    {ERROR_VECTOR_LIBRARY, "ERROR_VECTOR_LIBRARY", "the vector library cannot be loaded or lacks a function"},
};

const StatusText* FindStatus(int32_t code) {
  for (const StatusText& entry : kStatusTexts)
    if (entry.code == code) return &entry;
  return nullptr;
}

}  // namespace

const char* StatusName(int32_t code) {
  const StatusText* entry = FindStatus(code);
  return entry ? entry->name : nullptr;
}

const char* StatusExplanation(int32_t code) {
  const StatusText* entry = FindStatus(code);
  return entry ? entry->explanation : nullptr;
}

bool IsEntryPointCode(int32_t code) {
  return code != END_OF_PICTURE && code != PICTURE_IS_DRAWING && StatusName(code) != nullptr;
}

}  // namespace pict
