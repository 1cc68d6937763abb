#!/usr/bin/env python3
"""Makes the codec fixtures: for each codec, a one-frame QuickTime movie
encoded by FFmpeg, cut down to a QuickTime image file (<name>.qtif: the
movie's own image description as the 'idsc' atom, its first sample as the
'idat' atom) and the frame as FFmpeg decodes it from the movie
(<name>.png, RGB). Codecs that FFmpeg cannot encode are left out here.

Run from anywhere with Debian's ffmpeg installed:
    tests/data/codecs/make_fixtures.py
The outputs are committed; the tests do not need ffmpeg.
"""
import os
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))

# name, size, encoder options, the type to write in the description (None:
# the movie's own), source filter
FIXTURES = [
    ("cinepak", "64x48", ["-c:v", "cinepak"], None),
    ("rpza", "64x48", ["-c:v", "rpza", "-pix_fmt", "rgb555be"], None),
    ("rle24", "64x48", ["-c:v", "qtrle", "-pix_fmt", "rgb24"], None),
    ("rle16", "64x48", ["-c:v", "qtrle", "-pix_fmt", "rgb555be"], None),
    ("rle32", "64x48", ["-c:v", "qtrle", "-pix_fmt", "argb"], None),
    ("rle_grey8", "64x48", ["-c:v", "qtrle", "-pix_fmt", "gray"], None),
    ("smc", "64x48", ["-c:v", "smc", "-pix_fmt", "pal8"], None),
    ("svq1", "64x48", ["-c:v", "svq1"], None),
    ("h261", "176x144", ["-c:v", "h261"], b"h261"),
    ("h263", "128x96", ["-c:v", "h263"], None),
    ("dv_ntsc", "720x480", ["-c:v", "dvvideo", "-pix_fmt", "yuv411p"], None),
    ("dv_pal", "720x576", ["-c:v", "dvvideo", "-pix_fmt", "yuv420p"], None),
    ("yuvs", "64x48", ["-c:v", "rawvideo", "-pix_fmt", "yuyv422"], None),
    ("jpeg2000", "64x48", ["-c:v", "jpeg2000"], None),
    ("targa", "64x48", ["-c:v", "targa"], None),
    ("sgi", "64x48", ["-c:v", "sgi"], None),
    ("gif", "64x48", ["-c:v", "gif"], None),
]


def atoms(data, start, end):
    pos = start
    while pos + 8 <= end:
        size, kind = struct.unpack(">I4s", data[pos:pos + 8])
        header = 8
        if size == 1:
            size = struct.unpack(">Q", data[pos + 8:pos + 16])[0]
            header = 16
        elif size == 0:
            size = end - pos
        yield kind, pos + header, pos + size
        pos += size


def find(data, start, end, path):
    for kind, body, stop in atoms(data, start, end):
        if kind == path[0]:
            return (body, stop) if len(path) == 1 else find(data, body, stop, path[1:])
    raise ValueError("no %s" % path[0])


def first_sample(movie):
    data = open(movie, "rb").read()
    moov = find(data, 0, len(data), [b"moov"])
    trak = None
    for kind, body, stop in atoms(data, *moov):
        if kind == b"trak":
            hdlr = find(data, body, stop, [b"mdia", b"hdlr"])
            if data[hdlr[0] + 8:hdlr[0] + 12] == b"vide":
                trak = (body, stop)
    stbl = find(data, trak[0], trak[1], [b"mdia", b"minf", b"stbl"])
    stsd = find(data, stbl[0], stbl[1], [b"stsd"])
    entry = stsd[0] + 8
    entry_size = struct.unpack(">I", data[entry:entry + 4])[0]
    description = bytearray(data[entry:entry + entry_size])
    stsz = find(data, stbl[0], stbl[1], [b"stsz"])
    fixed, _count = struct.unpack(">II", data[stsz[0] + 4:stsz[0] + 12])
    size = fixed or struct.unpack(">I", data[stsz[0] + 12:stsz[0] + 16])[0]
    try:
        stco = find(data, stbl[0], stbl[1], [b"stco"])
        offset = struct.unpack(">I", data[stco[0] + 8:stco[0] + 12])[0]
    except ValueError:
        co64 = find(data, stbl[0], stbl[1], [b"co64"])
        offset = struct.unpack(">Q", data[co64[0] + 8:co64[0] + 16])[0]
    return description, data[offset:offset + size]


def atom(kind, body):
    return struct.pack(">I4s", 8 + len(body), kind) + bytes(body)


def main():
    with tempfile.TemporaryDirectory() as scratch:
        for name, size, options, codec_type in FIXTURES:
            movie = os.path.join(scratch, name + ".mov")
            subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                            "testsrc2=size=%s:rate=1" % size, "-frames:v", "1"] + options + [movie], check=True)
            description, sample = first_sample(movie)
            if codec_type:
                description[4:8] = codec_type
            with open(os.path.join(HERE, name + ".qtif"), "wb") as out:
                out.write(atom(b"idsc", description) + atom(b"idat", sample))
            subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-i", movie, "-frames:v", "1",
                            "-pix_fmt", "rgb24", os.path.join(HERE, name + ".png")], check=True)
            print("%-10s %s %5d bytes of data, description %d bytes" %
                  (name, description[4:8].decode("latin-1"), len(sample), len(description)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
