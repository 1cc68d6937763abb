/*
 * gdk-pixbuf loader for QuickDraw pictures (image/x-pict, .pict, .pct), over
 * libpict: bit maps as they are stored, drawings rendered at their frame's
 * size, QuickTime images decoded; RGBA when a 32-bit picture uses its fourth
 * channel, RGB otherwise. Both the one-call load and the incremental load
 * (GdkPixbufLoader) read the whole picture first: a picture's bit map may
 * come after its drawing records, so rows cannot be shown as bytes arrive.
 */
#define GDK_PIXBUF_ENABLE_BACKEND
#include <gdk-pixbuf/gdk-pixbuf.h>
#undef GDK_PIXBUF_ENABLE_BACKEND

#include <pict/pict.h>
#include <stdio.h>
#include <string.h>

#define PICT_PREAMBLE_SIZE 512
/* picSize (2 bytes) and picFrame (8) come before the version mark. */
#define PICT_VERSION_OFFSET 10

typedef struct {
  GdkPixbufModuleSizeFunc size_func;
  GdkPixbufModulePreparedFunc prepared_func;
  GdkPixbufModuleUpdatedFunc updated_func;
  gpointer user_data;
  GByteArray* data;
} PictContext;

typedef struct {
  GdkPixbuf* pixbuf;
  GError** error;
} PixbufRows;

static int on_format(void* user_data, const pict_row_format* format) {
  PixbufRows* rows = user_data;
  rows->pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, format->channels == 4, 8, format->width, format->height);
  if (!rows->pixbuf) {
    g_set_error(rows->error, GDK_PIXBUF_ERROR, GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY,
                "Not enough memory for a %d x %d picture", format->width, format->height);
    return 1;
  }
  return 0;
}

static int on_row(void* user_data, int32_t row, const uint8_t* pixels) {
  PixbufRows* rows = user_data;
  const int channels = gdk_pixbuf_get_n_channels(rows->pixbuf);
  guchar* start = gdk_pixbuf_get_pixels(rows->pixbuf) + (gsize)row * gdk_pixbuf_get_rowstride(rows->pixbuf);
  memcpy(start, pixels, (size_t)gdk_pixbuf_get_width(rows->pixbuf) * channels);
  return 0;
}

static GdkPixbufError error_code_of(pict_status status) {
  switch (status) {
    case PICT_ERROR_NO_MEMORY:
    case PICT_ERROR_TOO_LARGE:
      return GDK_PIXBUF_ERROR_INSUFFICIENT_MEMORY;
    case PICT_ERROR_UNSUPPORTED:
      return GDK_PIXBUF_ERROR_UNKNOWN_TYPE;
    default:
      return GDK_PIXBUF_ERROR_CORRUPT_IMAGE;
  }
}

/* The picture's image as a pixbuf, or NULL with `error` set. */
static GdkPixbuf* pixbuf_of_picture(const guint8* data, gsize size, GError** error) {
  pict_error failure;
  pict_picture* picture = pict_open_memory(data, size, &failure);
  if (!picture) {
    g_set_error(error, GDK_PIXBUF_ERROR, error_code_of(failure.code), "Cannot read the picture: %s", failure.message);
    return NULL;
  }
  /* Opaque, as QuickDraw drew the picture and `pict convert` writes it. */
  pict_decode_options options = {1, 0, 0, PICT_PIXELS_DIRECT, 0};
  PixbufRows rows = {NULL, error};
  const pict_status status = pict_decode_rows(picture, &options, on_format, on_row, &rows, &failure);
  pict_info info;
  pict_error ignored;
  const int described = pict_get_info(picture, 1, &info, &ignored) == PICT_OK;
  pict_close(picture);
  if (status != PICT_OK) {
    if (rows.pixbuf) g_object_unref(rows.pixbuf);
    /* on_format sets its own error when the pixbuf cannot be made. */
    if (error && !*error)
      g_set_error(error, GDK_PIXBUF_ERROR, error_code_of(status), "Cannot read the picture: %s", failure.message);
    return NULL;
  }
  if (described) {
    /* Resolution as the other loaders give it: dots per inch. */
    char text[16];
    g_snprintf(text, sizeof text, "%d", info.x_resolution);
    gdk_pixbuf_set_option(rows.pixbuf, "x-dpi", text);
    g_snprintf(text, sizeof text, "%d", info.y_resolution);
    gdk_pixbuf_set_option(rows.pixbuf, "y-dpi", text);
  }
  return rows.pixbuf;
}

static GdkPixbuf* pict_image_load(FILE* file, GError** error) {
  GByteArray* data = g_byte_array_new();
  guint8 chunk[65536];
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) g_byte_array_append(data, chunk, (guint)got);
  GdkPixbuf* pixbuf = NULL;
  if (ferror(file)) {
    g_set_error(error, G_FILE_ERROR, G_FILE_ERROR_IO, "Cannot read the picture file");
  } else {
    pixbuf = pixbuf_of_picture(data->data, data->len, error);
  }
  g_byte_array_unref(data);
  return pixbuf;
}

static gpointer pict_begin_load(GdkPixbufModuleSizeFunc size_func, GdkPixbufModulePreparedFunc prepared_func,
                                GdkPixbufModuleUpdatedFunc updated_func, gpointer user_data, GError** error) {
  (void)error;
  PictContext* context = g_new0(PictContext, 1);
  context->size_func = size_func;
  context->prepared_func = prepared_func;
  context->updated_func = updated_func;
  context->user_data = user_data;
  context->data = g_byte_array_new();
  return context;
}

static gboolean pict_load_increment(gpointer data, const guchar* buffer, guint size, GError** error) {
  (void)error;
  PictContext* context = data;
  g_byte_array_append(context->data, buffer, size);
  return TRUE;
}

static gboolean pict_stop_load(gpointer data, GError** error) {
  PictContext* context = data;
  GdkPixbuf* pixbuf = pixbuf_of_picture(context->data->data, context->data->len, error);
  gboolean loaded = pixbuf != NULL;
  if (pixbuf) {
    int width = gdk_pixbuf_get_width(pixbuf);
    int height = gdk_pixbuf_get_height(pixbuf);
    /* The caller may ask for another size; GdkPixbufLoader scales to it. A
     * size of 0 means that it wants no image. */
    if (context->size_func) context->size_func(&width, &height, context->user_data);
    if (width != 0 && height != 0) {
      if (context->prepared_func) context->prepared_func(pixbuf, NULL, context->user_data);
      if (context->updated_func)
        context->updated_func(pixbuf, 0, 0, gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf),
                              context->user_data);
    }
    g_object_unref(pixbuf);
  }
  g_byte_array_unref(context->data);
  g_free(context);
  return loaded;
}

G_MODULE_EXPORT void fill_vtable(GdkPixbufModule* module);
G_MODULE_EXPORT void fill_info(GdkPixbufFormat* info);

void fill_vtable(GdkPixbufModule* module) {
  module->load = pict_image_load;
  module->begin_load = pict_begin_load;
  module->stop_load = pict_stop_load;
  module->load_increment = pict_load_increment;
}

/* The version marks: version 2's VersionOp 0x0011 with version 0x02FF and
 * its HeaderOp 0x0C00, version 1's VersionOp 0x11 with version 1; 'z' in a
 * mask is a zero byte, 'x' any byte. */
#define PATTERN_LENGTH (PICT_PREAMBLE_SIZE + PICT_VERSION_OFFSET + 6)
static char version2_prefix[PATTERN_LENGTH + 1], version2_mask_at[PATTERN_LENGTH + 1];
static char version1_prefix[PATTERN_LENGTH + 1], version1_mask_at[PATTERN_LENGTH + 1];
static char bare2_prefix[PATTERN_LENGTH + 1], bare2_mask[PATTERN_LENGTH + 1];
static char bare1_prefix[PATTERN_LENGTH + 1], bare1_mask[PATTERN_LENGTH + 1];

static void make_pattern(char* prefix, char* mask, int offset, const char* mark, const char* mark_mask, int length) {
  memset(prefix, 'x', (size_t)offset);
  memset(mask, 'x', (size_t)offset);
  for (int i = 0; i < length; ++i) {
    prefix[offset + i] = mark_mask[i] == 'z' ? 'x' : mark[i];
    mask[offset + i] = mark_mask[i];
  }
  prefix[offset + length] = '\0';
  mask[offset + length] = '\0';
}

void fill_info(GdkPixbufFormat* info) {
  static const char version2[] = "x\x11\x02\xff\x0cx";
  static const char version2_mask[] = "z    z";
  static const char version1[] = "\x11\x01";
  static const char version1_mask[] = "  ";
  make_pattern(version2_prefix, version2_mask_at, PICT_PREAMBLE_SIZE + PICT_VERSION_OFFSET, version2, version2_mask, 6);
  make_pattern(version1_prefix, version1_mask_at, PICT_PREAMBLE_SIZE + PICT_VERSION_OFFSET, version1, version1_mask, 2);
  make_pattern(bare2_prefix, bare2_mask, PICT_VERSION_OFFSET, version2, version2_mask, 6);
  make_pattern(bare1_prefix, bare1_mask, PICT_VERSION_OFFSET, version1, version1_mask, 2);
  /* Without the preamble the marks sit at byte 10, where other files have
   * bytes of their own: lower relevance, the short version-1 mark lowest. */
  static GdkPixbufModulePattern signature[] = {
      {version2_prefix, version2_mask_at, 100},
      {version1_prefix, version1_mask_at, 60},
      {bare2_prefix, bare2_mask, 80},
      {bare1_prefix, bare1_mask, 20},
      {NULL, NULL, 0},
  };
  static gchar* mime_types[] = {"image/x-pict", NULL};
  static gchar* extensions[] = {"pict", "pct", NULL};
  info->name = "pict";
  info->signature = signature;
  info->description = "QuickDraw picture (PICT)";
  info->mime_types = mime_types;
  info->extensions = extensions;
  info->flags = GDK_PIXBUF_FORMAT_THREADSAFE;
  info->license = "Unspecified";
}
