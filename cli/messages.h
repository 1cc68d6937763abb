// What `pict` tells people: every message of its own from one table keyed by
// code, the filter's return codes in words, and messages on stderr that name
// the file and the reason. Safe to call from the jobs of a batch conversion
// at the same time.
#ifndef PICT_CLI_MESSAGES_H
#define PICT_CLI_MESSAGES_H

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace pict_cli {

// Exit statuses.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;  // a file failed
inline constexpr int kExitUsage = 2;    // the command line is wrong
inline constexpr int kExitPartial = 3;  // an image was written with rows missing

// Every message that `pict` writes in its own words, by code. Adding a
// message is one line here: X(kCode, "text"), where {1}, {2}, ... stand for
// the arguments given to Message(). The filter's codes have their words in
// format/status.h (StatusName, StatusExplanation).
#define PICT_CLI_MESSAGES(X)                                                                                    \
  /* The command line. */                                                                                       \
  X(kNoCommand, "no command given (try 'pict --help')")                                                         \
  X(kUnknownCommand, "unknown command '{1}' (try 'pict --help')")                                               \
  X(kUnknownOption, "unknown option '{1}' (try 'pict --help')")                                                 \
  X(kOptionNeedsValue, "option '{1}' needs a value")                                                            \
  X(kOptionTakesNoValue, "option '{1}' takes no value")                                                         \
  X(kOptionNotForCommand, "option '{1}' does not apply to '{2}'")                                               \
  X(kNoFileGiven, "{1}: no file given")                                                                         \
  X(kConvertArguments, "convert wants IN OUT, or --out-dir DIR FILE... (try 'pict convert --help')")            \
  X(kFormatWithoutOutDir, "--format applies with --out-dir; otherwise OUT's extension names the format")        \
  X(kBadPage, "--page wants a page number from 1, not '{1}'")                                                   \
  X(kBadSize, "--size wants WIDTHxHEIGHT (for example 400x300), not '{1}'")                                     \
  X(kBadDepth, "--depth wants 1, 4, 8, 16 or 24, not '{1}'")                                                    \
  X(kBadJobs, "-j wants a number of jobs from 1 to 256, not '{1}'")                                             \
  X(kBadPngLevel, "--png-level wants a level from 1 (fastest) to 9 (smallest), not '{1}'")                      \
  X(kUnknownFormat, "unknown format '{1}' (png, ppm, pam, pict, svg or pdf)")                                   \
  X(kUnknownOutputFormat, "{1}: unknown output format (use .png, .ppm, .pam, .svg, .pdf or .pict)")             \
  X(kVectorNeedsPict, "--vector writes a picture: OUT must end in .pict")                                       \
  /* The plug-in and the files. */                                                                              \
  X(kCannotLoadFilter, "cannot load the filter plug-in {1}")                                                    \
  X(kCannotLoadFilterBecause, "cannot load the filter plug-in {1}: {2}")                                        \
  X(kCannotOpen, "cannot open: {1}")                                                                            \
  X(kCannotReadFile, "cannot read the file: {1}")                                                               \
  X(kFileTooLarge, "the file is too large (more than {1} bytes)")                                               \
  X(kNoMemoryForCopy, "cannot hand the picture to the filter (no memory for its copy)")                         \
  X(kCannotCreateFolder, "cannot create the folder: {1}")                                                       \
  X(kNotAFolder, "not a folder")                                                                                \
  X(kOutputIsInput, "the output {1} is the input itself")                                                       \
  X(kOutputIsAnInput, "the output {1} is the input {2} of this run; it is left as it is")                       \
  X(kOutputClash, "the output {1} is written from {2}, which maps to the same name")                            \
  X(kFilesFailed, "{1} of {2} files failed:{3}")                                                                \
  X(kFilesPartial, "{1} of {2} files are partial images:{3}")                                                   \
  X(kWarning, "warning: {1}")                                                                                   \
  /* Pictures to images and drawings. */                                                                        \
  X(kNotADrawing, "the picture cannot be read as a drawing")                                                    \
  X(kObjectsNotListed, "the drawing's objects cannot be listed")                                                \
  X(kCannotWrite, "cannot write {1}")                                                                           \
  X(kCannotWriteBecause, "cannot write {1}: {2}")                                                               \
  X(kCannotCreate, "cannot create {1}: {2}")                                                                    \
  X(kPageClamped, "the picture has {1}; page {2} was converted")                                                \
  X(kEmptyPicture, "the picture is empty ({1} x {2} pixels)")                                                   \
  X(kBitMapRefused, "the bit map cannot be read, and the filter gave the picture's drawing instead")            \
  X(kDepthNotWritable, "lines of {1} bits per pixel cannot be written")                                         \
  X(kBitMapStopsThenDrawing, "the bit map stops there (the filter then offered the drawing)")                   \
  X(kBitMapStopsDrawingFails, "the bit map stops there, and reading the picture as a drawing failed too: {1}")  \
  X(kPictureHasNoMoreRows, "the picture holds no more rows")                                                    \
  X(kPartialImage, "partial image: {1} of {2} rows came; {3}; the rest is left black")                          \
  X(kRowOutOfOrder, "the filter delivered row {1} out of order")                                                \
  X(kNoRows, "the picture delivered no rows")                                                                   \
  X(kIndexedNotPng, "indexed rows are written as PNG only")                                                     \
  X(kPngNotCompressed, "cannot write {1}: its image data could not be compressed ({2})")                        \
  X(kOutputNotOpen, "the output is not open")                                                                   \
  /* Images to pictures. */                                                                                     \
  X(kAlreadyAPicture, "this is a picture already; --vector writes it again through its drawing")                \
  X(kNotAnImage, "not a PNG, PPM, PGM, PBM or PAM image")                                                       \
  X(kEmptyImage, "the image is empty ({1} x {2})")                                                              \
  X(kImageTooLarge, "the image is too large ({1} x {2}; at most 30000 x 30000 and 1 GiB of pixels)")            \
  X(kNoMemoryForPng, "not enough memory to read the PNG image")                                                 \
  X(kPngDamaged, "the PNG image is damaged or cut short ({1})")                                                 \
  X(kPngLayout, "unexpected PNG sample layout")                                                                 \
  X(kImageDataEnds, "the image data ends early")                                                                \
  X(kImageDataNotNumbers, "the image data ends early or holds something other than numbers")                    \
  X(kBitmapDataNotBits, "the bitmap data ends early or holds something other than 0 and 1")                     \
  X(kNetpbmNoSize, "the Netpbm header has no valid width and height")                                           \
  X(kNetpbmNoMaxval, "the Netpbm header has no valid maxval (1 to 65535)")                                      \
  X(kPamLineNotUnderstood, "the PAM header line '{1}' is not understood")                                       \
  X(kPamHeaderIncomplete, "the PAM header lacks WIDTH, HEIGHT, DEPTH, MAXVAL or ENDHDR")                        \
  X(kPamBadMaxval, "the PAM maxval {1} is not 1 to 65535")                                                      \
  X(kPamBadTupleType, "the PAM tuple type '{1}' with depth {2} is not grey, RGB or either with alpha")          \
  X(kReductionSetup, "cannot set up the colour reduction")                                                      \
  X(kReductionFailed, "the colour reduction to {1} colours failed")                                             \
  X(kRemapFailed, "remapping the image to its reduced palette failed")                                          \
  X(kFilterAskedDepth, "the filter asked for {1} bits per pixel")                                               \
  X(kFilterAskedRow, "the filter asked for row {1} of {2}")                                                     \
  X(kNoPixelsToSave, "the image holds no pixels to save")                                                       \
  X(kDepthNotSaved, "a picture cannot be written at {1} bits per pixel (1, 4, 8, 16 or 24)")                    \
  X(kWritingStoppedShort, "writing {1} stopped short")                                                          \
  X(kRowTooWide,                                                                                                \
    "a row of {1} pixels at {2} bits per pixel is wider than a picture's bit-map record holds (at most {3} "    \
    "pixels)")                                                                                                  \
  X(kCannotSave, "cannot save {1}")                                                                             \
  X(kNoMemoryToPrepare, "not enough memory to prepare the {1} x {2} image at {3} bits per pixel")               \
  X(kSourceClaimsMore,                                                                                          \
    "the image data ends early: {1} x {2} pixels need at least {3} bytes, and {4} follow the header")           \
  X(kConversionStopped, "the conversion stopped: {1}")                                                          \
  X(kCannotPlaceOutput, "cannot put the output in place as {1}: {2}")                                           \
  /* Pictures inside Macintosh files. */                                                                        \
  X(kBadResource, "--resource wants a resource ID from -32768 to 32767, or 'data', not '{1}'")                  \
  X(kContainerDamaged, "this {1} is damaged: {2}")                                                              \
  X(kContainerEmpty, "this {1} holds no picture")                                                               \
  X(kContainerChoose,                                                                                           \
    "this {1} holds {2} pictures ({3}): choose one with --resource ID, or convert them all with --out-dir DIR") \
  X(kNoSuchResource, "no picture {1} in this {2} (it has {3})")                                                 \
  X(kResourceWithoutContainer,                                                                                  \
    "--resource applies to resource forks, AppleSingle, AppleDouble and MacBinary files; this file is none")

enum class MessageCode {
#define PICT_MESSAGE_ENUM(code, text) code,
  PICT_CLI_MESSAGES(PICT_MESSAGE_ENUM)
#undef PICT_MESSAGE_ENUM
};

// The message of `code` with {1}, {2}, ... replaced by `args` in order.
std::string Message(MessageCode code, std::initializer_list<std::string_view> args = {});

// "ERROR_FILE_READ (-7): the picture is cut short or ...", or "unknown code
// (-426): ..." for a value that is not one of the filter's codes.
std::string DescribeCode(int32_t code);
// "ERROR_FILE_READ", or "unknown code".
std::string CodeName(int32_t code);

// Writes "pict: <text>\n" to stderr in one piece.
void PrintError(const std::string& text);
// "pict: <file>: <reason>".
void PrintFileError(const std::string& file, const std::string& reason);

// Replaces the progress line ("\r[k/n] name"); only called on a terminal.
void ShowProgress(const std::string& text);
void ClearProgress();

// Removes an output that a failed conversion left half written, when it is a
// regular file: never a device (/dev/full), a folder or what a link points at.
void RemovePartialOutput(const std::string& path);

}  // namespace pict_cli

#endif
