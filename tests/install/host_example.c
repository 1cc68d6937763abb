/* A program that hosts the installed filter, built from the installed
 * headers and pictfilter.pc alone: prints "WIDTHxHEIGHT DEPTH" of a picture. */
#include <stdio.h>
#include <string.h>

#include "abi/pict_filter.h"
#include "platform/kernel/kernel_host.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  FilterModule filter;
  char reason[256];
  if (KernelOpenFilter(argv[1], &filter, reason, sizeof reason) != SUCCESS) {
    fprintf(stderr, "cannot load %s: %s\n", argv[1], reason);
    return 1;
  }
  const int32_t handle = KernelFileOpen(argv[2], KERNEL_OPEN_READ_BINARY, KERNEL_PERMISSION_READ);
  FileInfo info;
  InfoRequest request;
  memset(&info, 0, sizeof info);
  memset(&request, 0, sizeof request);
  request.fileHandle = handle;
  request.fileInfo = &info;
  request.requestedWidth = 400;
  request.requestedHeight = 400;
  request.sizeMode = 1;
  request.mode = PICT_MODE_RASTER;
  request.xResolution = 72;
  request.yResolution = 72;
  request.pageNumber = 1;
  const int32_t result = handle >= 0 ? filter.info(&request) : ERROR_FILE_OPEN;
  if (handle >= 0) KernelFileClose(handle);
  KernelCloseFilter(&filter);
  if (result != SUCCESS) return 1;
  printf("%dx%d %d\n", (int)info.width, (int)info.height, (int)info.bitsPerPixel);
  return 0;
}
