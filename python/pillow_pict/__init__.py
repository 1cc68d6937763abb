"""QuickDraw pictures (PICT) for Pillow, read through libpict.

    import pillow_pict
    from PIL import Image
    im = Image.open("chart.pict")   # im.format == "PICT"

Pictures of 8 bits and fewer open in mode "P" with their colour table,
32-bit pictures whose fourth channel is used in mode "RGBA", the others in
mode "RGB"; drawings come rendered at their frame's size. im.info["dpi"] is
the picture's resolution. libpict is found beside an installed module, else
by its name through the system's library path; $PICT_LIBRARY names another.
"""
import ctypes
import os

from PIL import Image, ImageFile, ImagePalette

__all__ = ["PictImageFile", "PictError"]

_PREAMBLE_AND_HEADER = 512 + 40
_PIXELS_AUTO = 0


class PictError(OSError):
    """A picture that libpict cannot read; .code is libpict's pict_status."""

    def __init__(self, code, message):
        super().__init__(message)
        self.code = code


class _Error(ctypes.Structure):
    _fields_ = [("code", ctypes.c_int), ("filter_code", ctypes.c_int32), ("message", ctypes.c_char * 512)]


class _Info(ctypes.Structure):
    _fields_ = [(name, ctypes.c_int32) for name in (
        "version", "kind", "width", "height", "bits_per_pixel", "x_resolution", "y_resolution", "pages",
        "frame_width", "frame_height", "has_preamble")]


class _Options(ctypes.Structure):
    _fields_ = [("page", ctypes.c_int32), ("width", ctypes.c_int32), ("height", ctypes.c_int32),
                ("pixels", ctypes.c_int), ("keep_alpha", ctypes.c_int32)]


# The fourth channel of 32-bit pixels: opaque, as QuickDraw drew the
# picture, unless this is set (as `pict convert --alpha keep`); then an RGBA
# image where the channel is used.
keep_alpha = False


class _Image(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int32), ("height", ctypes.c_int32), ("channels", ctypes.c_int32),
                ("stride", ctypes.c_size_t), ("pixels", ctypes.POINTER(ctypes.c_uint8)),
                ("palette_count", ctypes.c_int32), ("palette", ctypes.c_uint8 * 768),
                ("x_resolution", ctypes.c_int32), ("y_resolution", ctypes.c_int32),
                ("rows_decoded", ctypes.c_int32)]


def _library_candidates():
    named = os.environ.get("PICT_LIBRARY")
    if named:
        return [named]
    # Installed: PREFIX/lib/python3*/dist-packages/pillow_pict beside
    # PREFIX/lib/<multiarch>/libpict.so.1.
    lib = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".."))
    candidates = []
    if hasattr(os, "uname") and os.uname().machine == "x86_64":
        candidates.append(os.path.join(lib, "x86_64-linux-gnu", "libpict.so.1"))
    candidates.append("libpict.so.1")
    return candidates


def _load_library():
    failures = []
    for candidate in _library_candidates():
        if os.path.sep in candidate and not os.path.exists(candidate):
            continue
        try:
            library = ctypes.CDLL(candidate)
        except OSError as error:
            failures.append(str(error))
            continue
        library.pict_open_memory.restype = ctypes.c_void_p
        library.pict_open_memory.argtypes = [ctypes.c_char_p, ctypes.c_size_t, ctypes.POINTER(_Error)]
        library.pict_close.restype = None
        library.pict_close.argtypes = [ctypes.c_void_p]
        library.pict_get_info.restype = ctypes.c_int
        library.pict_get_info.argtypes = [ctypes.c_void_p, ctypes.c_int32, ctypes.POINTER(_Info),
                                          ctypes.POINTER(_Error)]
        library.pict_decode.restype = ctypes.c_int
        library.pict_decode.argtypes = [ctypes.c_void_p, ctypes.POINTER(_Options), ctypes.POINTER(_Image),
                                        ctypes.POINTER(_Error)]
        library.pict_image_free.restype = None
        library.pict_image_free.argtypes = [ctypes.POINTER(_Image)]
        library.pict_is_picture.restype = ctypes.c_int
        library.pict_is_picture.argtypes = [ctypes.c_char_p, ctypes.c_size_t]
        return library
    raise ImportError("pillow_pict: libpict cannot be loaded: " + ("; ".join(failures) or "not found"))


_lib = _load_library()


def _decode(data):
    """The first page of the picture in `data`: (mode, size, pixels, palette, dpi)."""
    error = _Error()
    picture = _lib.pict_open_memory(data, len(data), ctypes.byref(error))
    if not picture:
        raise PictError(error.code, error.message.decode("utf-8", "replace"))
    try:
        image = _Image()
        options = _Options(1, 0, 0, _PIXELS_AUTO, 1 if keep_alpha else 0)
        status = _lib.pict_decode(picture, ctypes.byref(options), ctypes.byref(image), ctypes.byref(error))
        if status != 0:
            raise PictError(status, error.message.decode("utf-8", "replace"))
        try:
            pixels = ctypes.string_at(image.pixels, image.stride * image.height)
            palette = bytes(image.palette[:3 * image.palette_count]) if image.channels == 1 else None
            mode = {1: "P", 3: "RGB", 4: "RGBA"}[image.channels]
            return mode, (image.width, image.height), pixels, palette, (image.x_resolution, image.y_resolution)
        finally:
            _lib.pict_image_free(ctypes.byref(image))
    finally:
        _lib.pict_close(picture)


def _accept(prefix):
    # Pillow shows a plugin the first 16 bytes only, before the header of a
    # picture with a preamble: _open reads far enough to decide.
    return len(prefix) >= 12


class PictImageFile(ImageFile.ImageFile):
    format = "PICT"
    format_description = "QuickDraw picture"

    def _open(self):
        start = self.fp.read(_PREAMBLE_AND_HEADER)
        if not _lib.pict_is_picture(start, len(start)):
            raise SyntaxError("not a PICT file")
        data = start + self.fp.read()
        mode, size, pixels, palette, dpi = _decode(data)
        self.mode = mode
        self._size = size
        if palette is not None:
            self.palette = ImagePalette.raw("RGB", palette)
        self.info["dpi"] = dpi
        # The image is decoded already: load() takes its rows (a "raw" tile
        # would have Pillow map the picture file itself as pixels).
        self._decoded = pixels
        self.tile = []

    def load(self):
        if self._decoded is not None:
            self.im = Image.core.new(self.mode, self.size)
            self.frombytes(self._decoded)
            self._decoded = None
        return Image.Image.load(self)


Image.register_open(PictImageFile.format, PictImageFile, _accept)
Image.register_extensions(PictImageFile.format, [".pict", ".pct", ".pic"])
Image.register_mime(PictImageFile.format, "image/x-pict")
