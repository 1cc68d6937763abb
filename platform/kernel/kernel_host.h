/*
 * The kernel's host API: what a program needs to act as the host of a filter
 * plug-in. It opens a filter by path, hands out its entry points, and makes
 * and reads bitmaps. C linkage.
 */
#ifndef PICT_PLATFORM_KERNEL_HOST_H
#define PICT_PLATFORM_KERNEL_HOST_H

#include <stdint.h>

#include "platform/kernel/kernel.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct FilterModule {
  void* module; /* the loaded plug-in */
  FltInfoFunction info;
  FltLoadFunction load;
  FltSaveFunction save;
  /* The optional fltLastMessage; null for a plug-in without it. */
  FltLastMessageFunction lastMessage;
} FilterModule;

/* Opens the plug-in at `path` and resolves fltInfo, fltLoad and fltSave, and
 * fltLastMessage where the plug-in has it.
 * SUCCESS, or ERROR_FILE_OPEN when it does not load, or
 * ERROR_INVALID_REQUEST when an entry point is missing (nothing stays
 * loaded then). When `error` is not null it receives a NUL-terminated
 * reason of at most `errorSize` bytes. */
KERNEL_API int32_t KernelOpenFilter(const char* path, FilterModule* filter, char* error, int32_t errorSize);
KERNEL_API void KernelCloseFilter(FilterModule* filter);

/* A bitmap record of the host's own, set up and allocated (zeroed pixels),
 * rows stored bottom line first. The record comes from KernelAlloc, so it
 * counts as a live block until KernelDestroyBitmap. Null when it cannot be
 * made. */
KERNEL_API BitmapHandle* KernelCreateBitmap(int32_t width, int32_t height, int32_t bitsPerPixel);
/* Releases the storage and the record of KernelCreateBitmap. Given a record
 * of the caller's own, it releases the storage only. */
KERNEL_API void KernelDestroyBitmap(BitmapHandle* bitmap);
/* Direct pointer to stored row `row` (0 is the bottom line), or null. */
KERNEL_API uint8_t* KernelBitmapRow(BitmapHandle* bitmap, int32_t row);

#ifdef __cplusplus
}
#endif

#endif
