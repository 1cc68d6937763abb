#!/usr/bin/python3
"""The programs of a desktop read pictures through what the build makes.

Run by ctest with Debian's /usr/bin/python3:
  consumers_test.py --build BUILD --source SOURCE

For every picture of the desktop fixtures (version 1 and 2, 1 to 32 bits,
with and without the preamble, a drawing, a QuickTime picture, a used and an
unused fourth channel), against the PNG that `pict convert` writes:
- GdkPixbuf.Pixbuf.new_from_file, GdkPixbuf.PixbufLoader fed in pieces and
  gdk-pixbuf-thumbnailer, through the gdk-pixbuf loader: the same pixels,
  RGBA exactly when the PNG has alpha;
- Pillow after `import pillow_pict`: format PICT, the PNG's mode (P with the
  colour table for 8 bits and fewer, RGB, RGBA), its pixels, the dpi;
- gio with the MIME package: image/x-pict for the pictures without their
  extension, and not for random bytes, a PNG or a text file;
- pip installs pillow_pict from its folder into a virtual environment.
Prints each failure and exits 1 when there is one.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

failures = []


def fail(text):
    failures.append(text)
    print("FAILED: " + text)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    args = parser.parse_args()
    build, source = os.path.abspath(args.build), os.path.abspath(args.source)
    work = tempfile.mkdtemp(prefix="pict-desktop-")
    try:
        run(build, source, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print("%d failures" % len(failures))
        return 1
    print("gdk-pixbuf, gdk-pixbuf-thumbnailer, Pillow (and pip), gio: all checks passed")
    return 0


def run(build, source, work):
    pictures = os.path.join(work, "pictures")
    os.mkdir(pictures)
    subprocess.run([os.path.join(build, "bin", "write_desktop_pictures"), pictures], check=True)
    names = sorted(n[:-5] for n in os.listdir(pictures) if n.endswith(".pict"))
    pict = os.path.join(build, "bin", "pict")
    env = dict(os.environ)
    env.pop("PICT_FILTER", None)
    for name in names:
        subprocess.run([pict, "convert", os.path.join(pictures, name + ".pict"),
                        os.path.join(pictures, name + ".png")], check=True, env=env)

    # The loader, registered in a cache of its own.
    query = subprocess.run(["pkg-config", "--variable=gdk_pixbuf_query_loaders", "gdk-pixbuf-2.0"],
                           capture_output=True, text=True, check=True).stdout.strip()
    cache = os.path.join(work, "loaders.cache")
    loader = os.path.join(build, "loaders", "libpixbufloader-pict.so")
    with open(cache, "w") as out:
        subprocess.run([query, loader], stdout=out, check=True)
    os.environ["GDK_PIXBUF_MODULE_FILE"] = cache
    # gdk-pixbuf recognises data by its MIME type (shared-mime-info's magic),
    # not by its loaders' own patterns: the MIME package installed beside.
    install_mime(source, work)
    os.environ.pop("PICT_FILTER", None)
    os.environ["PICT_LIBRARY"] = os.path.join(build, "lib", "libpict.so.1")
    sys.path.insert(0, os.path.join(source, "python"))

    from PIL import Image
    import gi
    gi.require_version("GdkPixbuf", "2.0")
    from gi.repository import GdkPixbuf

    check_pixbuf(GdkPixbuf, Image, pictures, names)
    check_thumbnailer(Image, pictures, names, work)
    check_pillow(Image, pictures, names)
    check_mime(pictures, names, work)
    check_pip(source, pictures, work)
    check_tumbler(build, source, pictures, work)


def read_through_held_descriptor(exec_line, env, picture, out):
    """Runs the thumbnailer entry's Exec line the way tumbler does: the output
    file made first and held open, the thumbnail read through that descriptor."""
    open(out, "wb").close()
    held = os.open(out, os.O_RDONLY)
    try:
        words = [{"%s": "128", "%i": picture, "%o": out}.get(w, w) for w in exec_line.split()]
        done = subprocess.run(words, capture_output=True, text=True, env=env)
        os.lseek(held, 0, os.SEEK_SET)
        data = b""
        while chunk := os.read(held, 65536):
            data += chunk
        return done.returncode, data
    finally:
        os.close(held)


def check_tumbler(build, source, pictures, work):
    entry = os.path.join(source, "share", "pict.thumbnailer")
    exec_line = [line[5:].strip() for line in open(entry) if line.startswith("Exec=")][0]
    env = dict(os.environ, PATH=os.path.join(build, "bin") + ":" + os.environ["PATH"])
    env.pop("PICT_FILTER", None)
    for name in ("v2_8bit_144dpi", "drawing", "v2_32bit_alpha"):
        out = os.path.join(work, name + "-tumbler.png")
        code, data = read_through_held_descriptor(exec_line, env, os.path.join(pictures, name + ".pict"), out)
        if code != 0 or data[:8] != b"\x89PNG\r\n\x1a\n" or data != open(out, "rb").read():
            fail("tumbler's held descriptor on %s reads %d bytes, not the thumbnail" % (name, len(data)))
    # A failure leaves the held file empty, which tumbler takes as no thumbnail.
    code, data = read_through_held_descriptor(exec_line, env, os.path.join(pictures, "random.bin"),
                                              os.path.join(work, "random-tumbler.png"))
    if code == 0 or data != b"":
        fail("a failed thumbnail left %d bytes in tumbler's held file" % len(data))


def reference(Image, pictures, name):
    """pict's PNG as RGB or RGBA bytes, and whether it has alpha."""
    png = Image.open(os.path.join(pictures, name + ".png"))
    png.load()
    alpha = png.mode == "RGBA"
    return png, png.convert("RGBA" if alpha else "RGB").tobytes(), alpha


def pixbuf_bytes(pixbuf):
    width, height = pixbuf.get_width(), pixbuf.get_height()
    channels, stride = pixbuf.get_n_channels(), pixbuf.get_rowstride()
    data = pixbuf.get_pixels()
    return b"".join(data[y * stride:y * stride + width * channels] for y in range(height))


def compare_pixbuf(what, pixbuf, png, expected, alpha):
    if (pixbuf.get_width(), pixbuf.get_height()) != png.size:
        fail("%s: %dx%d, pict's PNG is %dx%d" % ((what, pixbuf.get_width(), pixbuf.get_height()) + png.size))
    elif pixbuf.get_has_alpha() != alpha:
        fail("%s: alpha %s, pict's PNG %s" % (what, pixbuf.get_has_alpha(), alpha))
    elif pixbuf_bytes(pixbuf) != expected:
        fail("%s: other pixels than pict's PNG" % what)


def check_pixbuf(GdkPixbuf, Image, pictures, names):
    for name in names:
        png, expected, alpha = reference(Image, pictures, name)
        path = os.path.join(pictures, name + ".pict")
        try:
            pixbuf = GdkPixbuf.Pixbuf.new_from_file(path)
        except Exception as error:  # noqa: BLE001 (GLib.Error and its kin)
            fail("new_from_file(%s): %s" % (name, error))
            continue
        compare_pixbuf("new_from_file(%s)" % name, pixbuf, png, expected, alpha)
        if pixbuf.get_option("x-dpi") is None:
            fail("new_from_file(%s): no x-dpi" % name)
        # Fed in pieces, without a name: found by its bytes.
        loader = GdkPixbuf.PixbufLoader()
        data = open(path, "rb").read()
        for start in range(0, len(data), 100):
            loader.write(data[start:start + 100])
        loader.close()
        if loader.get_format().get_name() != "pict":
            fail("PixbufLoader(%s): taken as %s" % (name, loader.get_format().get_name()))
        compare_pixbuf("PixbufLoader(%s)" % name, loader.get_pixbuf(), png, expected, alpha)
    try:
        GdkPixbuf.Pixbuf.new_from_file(os.path.join(pictures, "random.bin"))
        fail("random bytes opened as a picture")
    except Exception:  # noqa: BLE001
        pass
    formats = [f for f in GdkPixbuf.Pixbuf.get_formats() if f.get_name() == "pict"]
    if not formats or "image/x-pict" not in formats[0].get_mime_types() or \
            sorted(formats[0].get_extensions()) != ["pct", "pict"]:
        fail("the loader's format: %s" % [(f.get_mime_types(), f.get_extensions()) for f in formats])


def check_thumbnailer(Image, pictures, names, work):
    thumbnailer = shutil.which("gdk-pixbuf-thumbnailer")
    if not thumbnailer:
        fail("gdk-pixbuf-thumbnailer is not installed")
        return
    for name in names:
        png, expected, alpha = reference(Image, pictures, name)
        out = os.path.join(work, name + "-thumbnail.png")
        # A box of the picture's longer side: the thumbnail is the picture itself.
        done = subprocess.run([thumbnailer, "-s", str(max(png.size)), os.path.join(pictures, name + ".pict"), out],
                              capture_output=True, text=True)
        if done.returncode != 0 or not os.path.exists(out):
            fail("gdk-pixbuf-thumbnailer %s: %s" % (name, done.stderr.strip()))
            continue
        thumbnail = Image.open(out)
        got = thumbnail.convert("RGBA" if alpha else "RGB").tobytes()
        if thumbnail.size != png.size or got != expected:
            fail("gdk-pixbuf-thumbnailer %s: %s, other pixels than pict's PNG" % (name, thumbnail.size))


def check_pillow(Image, pictures, names):
    import pillow_pict  # noqa: F401 (registers the format)
    for name in names:
        png, expected, alpha = reference(Image, pictures, name)
        im = Image.open(os.path.join(pictures, name + ".pict"))
        if im.format != "PICT":
            fail("Pillow %s: format %s" % (name, im.format))
        if im.mode != png.mode:
            fail("Pillow %s: mode %s, pict's PNG %s" % (name, im.mode, png.mode))
        if im.size != png.size or im.convert("RGBA" if alpha else "RGB").tobytes() != expected:
            fail("Pillow %s: other pixels than pict's PNG" % name)
        if im.mode == "P" and im.getpalette()[:len(png.getpalette())] != png.getpalette():
            fail("Pillow %s: another colour table than pict's PNG" % name)
        dpi = 144 if "144dpi" in name else 72
        if im.info.get("dpi") != (dpi, dpi):
            fail("Pillow %s: dpi %s" % (name, im.info.get("dpi")))
    for other in ("random.bin",):
        try:
            Image.open(os.path.join(pictures, other))
            fail("Pillow opened %s" % other)
        except Exception:  # noqa: BLE001 (UnidentifiedImageError)
            pass
    # Other formats stay theirs.
    if Image.open(os.path.join(pictures, names[0] + ".png")).format != "PNG":
        fail("Pillow no longer takes a PNG for a PNG")


def check_pip(source, pictures, work):
    """pillow_pict installs with pip from its folder (offline, into a venv)."""
    folder = os.path.join(work, "python")
    shutil.copytree(os.path.join(source, "python"), folder,
                    ignore=shutil.ignore_patterns("build", "*.egg-info", "__pycache__"))
    venv = os.path.join(work, "venv")
    subprocess.run(["/usr/bin/python3", "-m", "venv", "--system-site-packages", venv], check=True)
    done = subprocess.run([os.path.join(venv, "bin", "pip"), "install", "--no-index", "--no-build-isolation", folder],
                          capture_output=True, text=True)
    if done.returncode != 0:
        fail("pip install of pillow_pict: " + done.stderr.strip()[-500:])
        return
    env = dict(os.environ)
    env.pop("PYTHONPATH", None)
    # Opaque by default, as QuickDraw drew it; the fourth channel kept as
    # alpha when asked.
    script = ("import sys, pillow_pict; from PIL import Image; im = Image.open(sys.argv[1]); "
              "pillow_pict.keep_alpha = True; kept = Image.open(sys.argv[1]); "
              "print(pillow_pict.__file__.startswith(sys.prefix), im.format, im.mode, kept.mode)")
    got = subprocess.run([os.path.join(venv, "bin", "python"), "-c", script,
                          os.path.join(pictures, "v2_32bit_alpha.pict")], capture_output=True, text=True,
                         env=env, cwd=work)
    if got.stdout.strip() != "True PICT RGB RGBA":
        fail("pillow_pict installed by pip: %s %s" % (got.stdout.strip(), got.stderr.strip()[-300:]))


def install_mime(source, work):
    """The MIME package in a data folder of its own, first on XDG_DATA_DIRS."""
    root = os.path.join(work, "share")
    os.makedirs(os.path.join(root, "mime", "packages"))
    shutil.copy(os.path.join(source, "share", "mime", "packages", "pict.xml"),
                os.path.join(root, "mime", "packages"))
    subprocess.run(["update-mime-database", os.path.join(root, "mime")], check=True)
    os.environ["XDG_DATA_HOME"] = os.path.join(work, "home")
    os.environ["XDG_DATA_DIRS"] = root + ":/usr/share"


def check_mime(pictures, names, work):
    gio = shutil.which("gio")
    if not gio:
        fail("gio is not installed")
        return
    env = dict(os.environ)
    bare = os.path.join(work, "bare")
    os.mkdir(bare)

    def content_type(path):
        out = subprocess.run([gio, "info", "-a", "standard::content-type", path], capture_output=True, text=True,
                             env=env).stdout
        for line in out.splitlines():
            if "standard::content-type:" in line:
                return line.split(":", 3)[-1].strip()
        return None

    for name in names:
        path = os.path.join(bare, name)
        shutil.copy(os.path.join(pictures, name + ".pict"), path)
        found = content_type(path)
        if found != "image/x-pict":
            fail("gio: %s without its extension is %s" % (name, found))
    others = {"random": open(os.path.join(pictures, "random.bin"), "rb").read(),
              "png": open(os.path.join(pictures, names[0] + ".png"), "rb").read(),
              "text": b"Just some words of text,\nnot a picture at all.\n" * 20}
    expected = {"random": "application/octet-stream", "png": "image/png", "text": "text/plain"}
    for name, data in others.items():
        path = os.path.join(bare, "other-" + name)
        with open(path, "wb") as out:
            out.write(data)
        found = content_type(path)
        if found != expected[name]:
            fail("gio: %s is %s, not %s" % (name, found, expected[name]))


if __name__ == "__main__":
    sys.exit(main())
