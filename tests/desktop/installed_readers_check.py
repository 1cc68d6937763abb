#!/usr/bin/python3
"""Pictures read by the installed loader and pillow_pict as programs read them.

After `make install` into the live system (PREFIX=/usr/local or /usr):
  /usr/bin/python3 tests/desktop/installed_readers_check.py BUILD
writes the desktop pictures with BUILD/bin/write_desktop_pictures, converts
each with the installed pict, and checks that GdkPixbuf.Pixbuf.new_from_file
and Pillow (after `import pillow_pict`) give the same pixels.
Not in ctest: it needs the live install. Prints each picture; exits 1 when
one differs.
"""
import glob
import os
import shutil
import subprocess
import sys
import tempfile

import gi

gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf  # noqa: E402
from PIL import Image  # noqa: E402

import pillow_pict  # noqa: E402,F401  (registers PICT with Pillow)


def pixbuf_rgb(path):
    pixbuf = GdkPixbuf.Pixbuf.new_from_file(path)
    width, height, channels = pixbuf.get_width(), pixbuf.get_height(), pixbuf.get_n_channels()
    stride, data = pixbuf.get_rowstride(), pixbuf.get_pixels()
    rows = b"".join(data[y * stride:y * stride + width * channels] for y in range(height))
    return Image.frombytes("RGBA" if channels == 4 else "RGB", (width, height), rows).convert("RGB"), channels


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    pict = shutil.which("pict")
    folder = tempfile.mkdtemp(prefix="pict-readers-")
    try:
        subprocess.run([os.path.join(build, "bin", "write_desktop_pictures"), folder], check=True)
        different = 0
        for path in sorted(glob.glob(os.path.join(folder, "*.pict"))):
            png = path + ".png"
            subprocess.run([pict, "convert", "-q", path, png], check=True)
            expected = Image.open(png).convert("RGB").tobytes()
            from_pixbuf, channels = pixbuf_rgb(path)
            from_pillow = Image.open(path)
            same_pixbuf = from_pixbuf.tobytes() == expected
            same_pillow = from_pillow.format == "PICT" and from_pillow.convert("RGB").tobytes() == expected
            print(f"{'ok' if same_pixbuf and same_pillow else 'FAILED'}: {os.path.basename(path)}: "
                  f"GdkPixbuf {from_pixbuf.size[0]}x{from_pixbuf.size[1]}, {channels} channels, "
                  f"{'same' if same_pixbuf else 'different'}; Pillow {from_pillow.mode} "
                  f"{'same' if same_pillow else 'different'} pixels as {pict}")
            different += (not same_pixbuf) + (not same_pillow)
        return 1 if different else 0
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
