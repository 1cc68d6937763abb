#!/usr/bin/python3
"""Thumbnails of an installed pict as the file managers make them.

After `make install` into the live system (the sandbox of GNOME's factory
sees /usr, so PREFIX=/usr/local or /usr):
  /usr/bin/python3 tests/desktop/installed_thumbnailers_check.py BUILD
- GNOME: GnomeDesktop.DesktopThumbnailFactory.generate_thumbnail runs the
  installed thumbnailer entry in bubblewrap with a seccomp filter for the
  native architecture; a raster picture and a drawing get thumbnails with the
  pixels of `pict thumbnail -s 128`.
Not in ctest: it needs the live install. Prints each check; exits 1 when one fails.
"""
import os
import shutil
import subprocess
import sys
import tempfile

import gi

gi.require_version("GnomeDesktop", "3.0")
gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf, Gio, GnomeDesktop  # noqa: E402

failures = []


def check(ok, text):
    print(("ok: " if ok else "FAILED: ") + text)
    if not ok:
        failures.append(text)


def pixels(pixbuf):
    width, height, channels = pixbuf.get_width(), pixbuf.get_height(), pixbuf.get_n_channels()
    stride, data = pixbuf.get_rowstride(), pixbuf.get_pixels()
    return width, height, b"".join(data[y * stride:y * stride + width * channels] for y in range(height))


def entry():
    for folder in os.environ.get("XDG_DATA_DIRS", "/usr/local/share:/usr/share").split(":"):
        path = os.path.join(folder, "thumbnailers", "pict.thumbnailer")
        if os.path.exists(path):
            return path
    return None


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    pict = shutil.which("pict")
    check(pict is not None, "pict is on PATH: %s" % pict)
    check(entry() is not None, "the thumbnailer entry is installed: %s" % entry())
    if failures:
        return 1
    work = tempfile.mkdtemp(prefix="pict-thumbnailers-")
    try:
        subprocess.run([os.path.join(build, "bin", "write_desktop_pictures"), work], check=True)
        factory = GnomeDesktop.DesktopThumbnailFactory.new(GnomeDesktop.DesktopThumbnailSize.NORMAL)
        for name in ("v2_8bit_144dpi", "drawing", "v1_no_preamble"):
            path = os.path.join(work, name + ".pict")
            uri = Gio.File.new_for_path(path).get_uri()
            try:
                made = factory.generate_thumbnail(uri, "image/x-pict", None)
            except Exception as error:  # noqa: BLE001 (GLib.Error)
                check(False, "GNOME's factory thumbnails %s: %s" % (name, error))
                continue
            reference = os.path.join(work, name + "-reference.png")
            subprocess.run([pict, "thumbnail", "-s", "128", path, reference], check=True)
            expected = pixels(GdkPixbuf.Pixbuf.new_from_file(reference))
            check(pixels(made) == expected, "GNOME's factory thumbnails %s with pict's pixels (%dx%d)" %
                  ((name,) + pixels(made)[:2]))

    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
