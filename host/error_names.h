// Every error that `pict` reports has a domain, a code and a name, for
// scripts (`pict info --json`): the filter's codes (domain "filter",
// ERROR_FILE_READ -7, ...), the system's (domain "system", ENOENT 2, ...) when
// a message of pict's own carries the system's reason, and pict's own checks
// (domain "pict", named after their message: CONTAINER_DAMAGED, ...).
#ifndef PICT_HOST_ERROR_NAMES_H
#define PICT_HOST_ERROR_NAMES_H

#include <initializer_list>
#include <string>
#include <string_view>

#include "host/messages.h"

namespace pict_cli {

struct ErrorName {
  const char* domain = "pict";
  int code = 0;
  std::string name;
};

// Called by Message() for each message it builds: remembered (a few per
// thread) so that an error can be named after its text.
void NoteMessage(MessageCode code, const std::string& text, std::initializer_list<std::string_view> args);

// The name of a failure of pict's own from its message text: the system's
// error when one of its arguments is the system's reason, else the message's
// own code (1000 + its place in the list; the name is what stays from one
// version to the next). UNKNOWN (999) when the text was not built here.
ErrorName NameOfOwnError(const std::string& text);

// "CONTAINER_DAMAGED" for kContainerDamaged.
std::string MessageCodeName(MessageCode code);

}  // namespace pict_cli

#endif
