#!/usr/bin/env python3
"""Pictures written by other programs, read by ours; pictures written by ours,
read by the others.

    python3 scripts/check_other_writers.py [BUILD_DIR] [--keep DIR]

Needs ImageMagick (/usr/bin/convert), GraphicsMagick (gm) and netpbm
(ppmtopict; picttoppm too when the installed netpbm has it) from Debian's packages: apt-get install imagemagick
graphicsmagick netpbm. Not part of ctest, since it needs those programs.

1. Reading. For every case below a source image is made (seeded noise with
   runs, in a few colours where the depth is indexed), each program writes it
   as a picture, and `pict convert` turns the picture into a PPM (PAM with
   alpha at 32 bits) that must hold the source's pixels exactly:
     8 bits, every width 1 to 16 and 195 to 260: ImageMagick, GraphicsMagick,
       ppmtopict (from 8 pixels: it writes nothing narrower)
     24 bits (cmpCount 3) and 32 bits (cmpCount 4), widths 1 to 16 and 45 to
       90: ImageMagick, GraphicsMagick
   These programs write no other depths (their 1- and 4-bit images become
   8-bit pixel maps, and nothing of theirs writes 16 bits).
2. Writing. `pict convert --depth D` writes the source at 1, 4, 8, 16 and 24
   bits, narrow widths (rows below 8 bytes) and widths around each depth's
   count-width thresholds; ImageMagick, GraphicsMagick (and picttoppm where
   installed) read each file back, and the pixels must be the source's (16 bits: the source is made
   of 5-bit levels), as must our own reading.

Prints one line per failure and a summary per group; exits 1 when anything
failed. (Where the other readers' rules differ from the format's, rows of 201
to 250 bytes and 24-bit rows of 1, 2 and 63 to 66 pixels, our writers choose
layouts that both rules read alike: format/readable_rows.h.)
"""

import os
import random
import shutil
import subprocess
import sys
import tempfile

IM = "/usr/bin/convert"
GM = "gm"


def run(args, stdin=None, stdout=None):
    return subprocess.run(args, stdin=stdin, stdout=stdout or subprocess.PIPE, stderr=subprocess.PIPE)


def make_pixels(width, height, seed, colours, alpha=False, levels=None):
    """Rows of (r, g, b[, a]) tuples: runs and noise from a small palette, or
    from `levels` values per channel."""
    rng = random.Random(seed)
    if levels:
        pick = lambda: tuple(rng.choice(levels) for _ in range(3))
        palette = [pick() for _ in range(colours)]
    else:
        palette = [tuple(rng.randrange(256) for _ in range(3)) for _ in range(colours)]
    rows = []
    for y in range(height):
        row = []
        while len(row) < width:
            colour = rng.choice(palette)
            if alpha:
                colour = colour + (rng.choice([0, 128, 255]),)
            run_length = rng.choice([1, 1, 1, 2, 3, 7, 20])
            row.extend([colour] * run_length)
        rows.append(row[:width])
    return rows


def write_pnm(path, rows, alpha=False):
    height, width = len(rows), len(rows[0])
    with open(path, "wb") as f:
        if alpha:
            f.write(b"P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n" % (width, height))
        else:
            f.write(b"P6\n%d %d\n255\n" % (width, height))
        for row in rows:
            f.write(bytes(v for pixel in row for v in pixel))


def read_pnm(path):
    """(width, height, channels, bytes) of a P6 PPM or P7 PAM."""
    with open(path, "rb") as f:
        data = f.read()
    if data.startswith(b"P7"):
        end = data.index(b"ENDHDR\n") + len(b"ENDHDR\n")
        fields = dict(line.split(b" ", 1) for line in data[3:end].split(b"\n") if b" " in line)
        width, height, depth = int(fields[b"WIDTH"]), int(fields[b"HEIGHT"]), int(fields[b"DEPTH"])
        return width, height, depth, data[end:]
    tokens, position = [], 2
    while len(tokens) < 3:
        while data[position : position + 1].isspace():
            position += 1
        if data[position : position + 1] == b"#":
            position = data.index(b"\n", position) + 1
            continue
        start = position
        while not data[position : position + 1].isspace():
            position += 1
        tokens.append(int(data[start:position]))
    return tokens[0], tokens[1], 3, data[position + 1 :]


def same_pixels(path, rows, alpha=False, bits=8):
    width, height, channels, data = read_pnm(path)
    if (width, height) != (len(rows[0]), len(rows)):
        return "size %dx%d, not %dx%d" % (width, height, len(rows[0]), len(rows))
    want_channels = 4 if alpha else 3
    expected = bytes(v for row in rows for pixel in row for v in pixel[:want_channels])
    if channels == 3 and want_channels == 4:
        return "no alpha channel"
    got = data[: width * height * channels]
    if channels == 4 and want_channels == 3:
        got = bytes(b for i, b in enumerate(got) if i % 4 != 3)
    if bits < 8:  # compare the top `bits` of each component
        got = bytes(v >> (8 - bits) for v in got)
        expected = bytes(v >> (8 - bits) for v in expected)
    if got == expected:
        return None
    first = next(i for i in range(len(expected)) if i >= len(got) or got[i] != expected[i])
    pixel = first // want_channels
    return "pixels differ from pixel %d (row %d, column %d)" % (pixel, pixel // width, pixel % width)


class Checker:
    def __init__(self, build, keep):
        self.pict = os.path.join(build, "bin", "pict")
        self.work = tempfile.mkdtemp(prefix="other_writers_")
        self.keep = keep
        self.failures = 0
        self.counts = {}

    def note(self, group, ok, message=None):
        passed, total = self.counts.get(group, (0, 0))
        self.counts[group] = (passed + (1 if ok else 0), total + 1)
        if not ok:
            known = "(rowBytes 201-250)" in group or "3 x width < 8" in group
            self.failures += 0 if known else 1
            print("%s %s: %s" % ("KNOWN" if known else "FAIL", group, message), flush=True)

    def path(self, name):
        return os.path.join(self.work, name)

    def read_case(self, depth, width, writer, height=6):
        alpha = depth == 32
        # 8 bits: colours of the 216 whose components are multiples of 51,
        # which the palette builders of ImageMagick and GraphicsMagick keep
        # exactly (of arbitrary colours they move some by one level).
        colours = 200 if depth == 8 else 4000
        levels = list(range(0, 256, 51)) if depth == 8 else None
        rows = make_pixels(width, height, seed=width * 31 + depth, colours=colours, alpha=alpha, levels=levels)
        source = self.path("src_%d_%d.%s" % (depth, width, "pam" if alpha else "ppm"))
        write_pnm(source, rows, alpha)
        picture = self.path("%s_%d_%d.pict" % (writer, depth, width))
        kind = "Palette" if depth == 8 else ("TrueColorAlpha" if alpha else "TrueColor")
        if writer == "imagemagick":
            made = run([IM, source, "-type", kind, "PICT:" + picture])
        elif writer == "graphicsmagick":
            # GraphicsMagick names the alpha channel "matte".
            made = run([GM, "convert", source, "-type", kind.replace("Alpha", "Matte"), "PICT:" + picture])
        else:
            with open(source, "rb") as f, open(picture, "wb") as out:
                made = run(["ppmtopict"], stdin=f, stdout=out)
        group = "read %s %d bits" % (writer, depth)
        if made.returncode != 0:
            self.note(group, False, "%d: %s could not write: %s" % (width, writer, made.stderr.decode()[:200]))
            return
        decoded = self.path("%s_%d_%d.out.%s" % (writer, depth, width, "pam" if alpha else "ppm"))
        converted = run([self.pict, "convert", picture, decoded])
        if converted.returncode != 0:
            self.note(group, False, "width %d: pict convert failed: %s" % (width, converted.stderr.decode().strip()))
            return
        problem = same_pixels(decoded, rows, alpha)
        self.note(group, problem is None, "width %d: %s (%s)" % (width, problem, picture))

    def write_case(self, depth, width, height=5):
        levels = None
        colours = {1: 2, 4: 16, 8: 200}.get(depth, 3000)
        if depth == 16:
            levels = [(v << 3) | (v >> 2) for v in range(32)]
        if depth == 1:
            rows = make_pixels(width, height, seed=width + 7, colours=2, levels=[0, 255])
            rows = [[(p[0], p[0], p[0]) for p in row] for row in rows]
        else:
            rows = make_pixels(width, height, seed=width * 17 + depth, colours=colours, levels=levels)
        source = self.path("wsrc_%d_%d.ppm" % (depth, width))
        write_pnm(source, rows)
        picture = self.path("ours_%d_%d.pict" % (depth, width))
        group = "write %d bits" % depth
        made = run([self.pict, "convert", source, picture, "--depth", str(depth)])
        if made.returncode != 0:
            self.note(group, False, "width %d: pict could not write: %s" % (width, made.stderr.decode().strip()))
            return
        readers = {
            "imagemagick": lambda out: run([IM, "PICT:" + picture, "-depth", "8", "PPM:" + out]),
            "graphicsmagick": lambda out: run([GM, "convert", "PICT:" + picture, "-depth", "8", "PPM:" + out]),
            "pict": lambda out: run([self.pict, "convert", picture, out]),
        }
        if shutil.which("picttoppm"):
            readers["picttoppm"] = lambda out: run(["sh", "-c", 'picttoppm "$1" > "$2"', "sh", picture, out])
        # The other readers take two-byte counts above 200 bytes a row (and at
        # 24 bits decide by 3 x width); the PICT format's rule, which ours
        # writes, is rowBytes > 250. Their reading of rows in between is
        # counted apart, not as a failure of ours.
        # At 24 bits they also take rows of 3 x width below 8 bytes as plain,
        # where ours (as the PICT format, whose rowBytes is 4 x width) packs
        # them: no layout of widths 1 and 2 suits every reader.
        known = None
        for reader, read in readers.items():
            label = group + " by " + reader
            if reader != "pict" and known:
                label += known
            out = self.path("ours_%d_%d.%s.ppm" % (depth, width, reader))
            done = read(out)
            if done.returncode != 0 or not os.path.exists(out):
                self.note(label, False, "width %d: %s" % (width, done.stderr.decode()[:200].strip()))
                continue
            # 16 bits: other readers widen 5-bit levels as v << 3, ours as
            # (v << 3) | (v >> 2); the 5 bits must agree.
            problem = same_pixels(out, rows, bits=5 if depth == 16 and reader != "pict" else 8)
            self.note(label, problem is None, "width %d: %s (%s)" % (width, problem, picture))

    def finish(self):
        for group, (passed, total) in self.counts.items():
            print("%-40s %4d of %4d" % (group, passed, total))
        if self.keep:
            os.makedirs(self.keep, exist_ok=True)
            for name in os.listdir(self.work):
                shutil.copy(self.path(name), self.keep)
        shutil.rmtree(self.work)
        return 1 if self.failures else 0


def main():
    args = sys.argv[1:]
    keep = None
    if "--keep" in args:
        keep = args[args.index("--keep") + 1]
        del args[args.index("--keep") : args.index("--keep") + 2]
    build = os.path.abspath(args[0] if args else "build")
    for program in (IM, shutil.which(GM), shutil.which("ppmtopict")):
        if not program or not os.path.exists(program):
            print("check_other_writers: needs imagemagick, graphicsmagick and netpbm", file=sys.stderr)
            return 2
    checker = Checker(build, keep)
    # Narrow rows too (ppmtopict writes nothing below 8 pixels).
    for width in list(range(1, 17)) + list(range(195, 261)):
        for writer in ("imagemagick", "graphicsmagick", "ppmtopict"):
            if writer != "ppmtopict" or width >= 8:
                checker.read_case(8, width, writer)
    for depth in (24, 32):
        for width in list(range(1, 17)) + list(range(45, 91)):
            for writer in ("imagemagick", "graphicsmagick"):
                checker.read_case(depth, width, writer)
    narrow = {1: range(1, 64), 4: range(1, 16), 8: range(1, 8), 16: range(1, 4), 24: range(1, 4)}
    around = {1: range(1590, 1620), 4: range(395, 405), 8: range(195, 205), 16: range(95, 131),
              24: range(45, 66)}
    around[1] = list(around[1]) + list(range(1995, 2010))
    around[4] = list(around[4]) + list(range(495, 505))
    around[8] = list(around[8]) + list(range(245, 255))
    for depth in (1, 4, 8, 16, 24):
        for width in list(narrow[depth]) + list(around[depth]):
            checker.write_case(depth, width)
    return checker.finish()


if __name__ == "__main__":
    sys.exit(main())
