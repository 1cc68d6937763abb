#!/usr/bin/python3
"""Pictures that pict writes, opened by every reader: images of every width
from 1 to 300 and a few wide ones, at 1, 4, 8, 16 and 24 bits, written by
`pict convert --depth D` (the raster writer), and those pictures written
again through their drawings by `pict convert --vector` (the vector writer's
image records, at 1, 8 and 32 bits), are read back by pict itself and by
Debian's ImageMagick and GraphicsMagick where they are installed, and each
reading must give the source's pixels (16 bits: the five bits of each
component, since readers widen them differently).

    other_readers_test.py BUILD_DIR [--keep DIR]

A reader that is not installed is skipped with a note; exit 0 when every
reading matched, 1 otherwise.
"""

import concurrent.futures
import os
import random
import shutil
import subprocess
import sys
import tempfile

WIDTHS = list(range(1, 301)) + [401, 999, 1000, 1601, 2000, 2001, 4000, 8191]
VECTOR_WIDTHS = [width for width in WIDTHS if width <= 4000]
DEPTHS = (1, 4, 8, 16, 24)
HEIGHT = 3


def source_rows(depth, width):
    rng = random.Random(width * 131 + depth)
    if depth == 1:
        palette = [(0, 0, 0), (255, 255, 255)]
    elif depth == 16:
        levels = [(v << 3) | (v >> 2) for v in range(32)]
        palette = [tuple(rng.choice(levels) for _ in range(3)) for _ in range(300)]
    else:
        # Components that are multiples of 51: palette builders keep them.
        count = {4: 16, 8: 200, 24: 3000}[depth]
        levels = list(range(0, 256, 51)) if depth != 24 else list(range(256))
        palette = [tuple(rng.choice(levels) for _ in range(3)) for _ in range(count)]
        palette = palette[:count]
    rows = []
    for _ in range(HEIGHT):
        row = []
        while len(row) < width:
            row.extend([rng.choice(palette)] * rng.choice([1, 1, 2, 3, 9, 40]))
        rows.append(row[:width])
    return rows


def write_ppm(path, rows):
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (len(rows[0]), len(rows)))
        f.write(bytes(v for row in rows for pixel in row for v in pixel))


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    tokens, position = [], 2
    while len(tokens) < 3:
        while data[position:position + 1].isspace():
            position += 1
        if data[position:position + 1] == b"#":
            position = data.index(b"\n", position) + 1
            continue
        start = position
        while data[position:position + 1] and not data[position:position + 1].isspace():
            position += 1
        tokens.append(int(data[start:position]))
    return tokens[0], tokens[1], data[position + 1:]


def compare(path, rows, bits):
    if not os.path.exists(path):
        return "no output"
    width, height, data = read_ppm(path)
    if (width, height) != (len(rows[0]), len(rows)):
        return "size %dx%d" % (width, height)
    expected = bytes(v for row in rows for pixel in row for v in pixel)
    got = data[:len(expected)]
    if bits < 8:
        got = bytes(v >> (8 - bits) for v in got)
        expected = bytes(v >> (8 - bits) for v in expected)
    if got == expected:
        return None
    first = next(i for i in range(len(expected)) if i >= len(got) or got[i] != expected[i])
    return "pixels differ from row %d, column %d" % (first // 3 // width, first // 3 % width)


def main():
    args = sys.argv[1:]
    keep = None
    if "--keep" in args:
        keep = args[args.index("--keep") + 1]
        del args[args.index("--keep"):args.index("--keep") + 2]
    pict = os.path.join(os.path.abspath(args[0] if args else "build"), "bin", "pict")
    work = keep or tempfile.mkdtemp(prefix="other_readers_")
    readers = {"pict": None}
    # Debian's programs by their own paths (/usr/local/bin/convert may be a
    # wrapper).
    if os.path.exists("/usr/bin/convert"):
        readers["imagemagick"] = ["/usr/bin/convert"]
    else:
        print("note: ImageMagick (Debian's imagemagick) is not installed: skipped")
    if os.path.exists("/usr/bin/gm"):
        readers["graphicsmagick"] = ["/usr/bin/gm", "convert"]
    else:
        print("note: GraphicsMagick (Debian's graphicsmagick) is not installed: skipped")
    failures = 0
    for depth in DEPTHS:
        folder = os.path.join(work, "d%d" % depth)
        for part in ("src", "pict"):
            os.makedirs(os.path.join(folder, part), exist_ok=True)
        sources = {}
        for width in WIDTHS:
            rows = source_rows(depth, width)
            sources[width] = rows
            write_ppm(os.path.join(folder, "src", "w%d.ppm" % width), rows)
        made = subprocess.run([pict, "convert", "-q", "--out-dir", os.path.join(folder, "pict"), "--format", "pict",
                               "--depth", str(depth), os.path.join(folder, "src")] + ["-r"],
                              stderr=subprocess.PIPE, text=True)
        if made.returncode != 0:
            print("FAIL %d bits: pict could not write: %s" % (depth, made.stderr))
            failures += 1
            continue
        os.makedirs(os.path.join(folder, "vector"), exist_ok=True)
        # The vector writer's records hold at most 32000 bytes of a row.
        again = subprocess.run([pict, "convert", "-q", "--vector", "--out-dir", os.path.join(folder, "vector"),
                                "--format", "pict"] +
                               [os.path.join(folder, "pict", "w%d.pict" % width) for width in VECTOR_WIDTHS],
                               stderr=subprocess.PIPE, text=True)
        if again.returncode != 0:
            print("FAIL %d bits: pict could not write through the drawing: %s" % (depth, again.stderr))
            failures += 1
            continue
        for writer in ("pict", "vector"):
            widths = WIDTHS if writer == "pict" else VECTOR_WIDTHS
            failures += read_back(pict, readers, folder, writer, depth, sources, widths)
    if not keep:
        shutil.rmtree(work)
    return 1 if failures else 0


def read_back(pict, readers, folder, writer, depth, sources, widths):
    """Reads the pictures of `writer` (the raster or the vector writer's) with
    every reader; the number of readings that differ from the source."""
    failures = 0
    pictures = [os.path.join(folder, writer, "w%d.pict" % width) for width in widths]
    for reader, command in readers.items():
        out = os.path.join(folder, writer + "-read-by-" + reader)
        os.makedirs(out, exist_ok=True)
        if reader == "pict":
            run = [pict, "convert", "-q", "--out-dir", out, "--format", "ppm"] + pictures
            messages = subprocess.run(run, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True).stderr
        else:
            # One process a file: a batch of theirs stops at its first failure.
            def read(picture):
                target = os.path.join(out, os.path.basename(picture)[:-5] + ".ppm")
                done = subprocess.run(command + [picture, "-depth", "8", "PPM:" + target],
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
                return done.stderr
            with concurrent.futures.ThreadPoolExecutor(4) as pool:
                messages = "".join(pool.map(read, pictures))
        matched = 0
        for width in widths:
            # The drawing holds 16-bit pixels widened to 8 bits.
            bits = 5 if depth == 16 and reader != "pict" and writer == "pict" else 8
            problem = compare(os.path.join(out, "w%d.ppm" % width), sources[width], bits)
            if problem:
                failures += 1
                line = next((m for m in messages.splitlines() if "w%d.pict" % width in m), "")
                print("FAIL %d bits by the %s writer, width %d, read by %s: %s %s" %
                      (depth, writer, width, reader, problem, line[:160]))
            else:
                matched += 1
        print("%2d bits by the %-6s writer, read by %-15s %d of %d widths" %
              (depth, writer, reader, matched, len(widths)), flush=True)
    return failures


if __name__ == "__main__":
    sys.exit(main())
