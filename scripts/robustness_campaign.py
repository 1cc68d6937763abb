#!/usr/bin/env python3
"""A robustness campaign against the pict command.

  scripts/robustness_campaign.py [--asan-build build-asan] [--build build]
                                 [--pictures N] [--images N] [--jobs J] [--seeds DIR]...

Four kinds of input, each judged by what must never happen:

  mutated   seed pictures mutated (bytes changed, runs overwritten, cut short,
            sizes in the header changed, pieces spliced in), each run through
            every pict command (info, info --json --objects, convert to PNG,
            PPM, PAM, SVG and PDF, and --vector to PICT), and mutated PNG and
            Netpbm images converted to PICT, all under the sanitizers (the
            ASan build): a sanitizer report, a signal, an exit status other
            than 0 to 3, a run over 60 s, or an output left under its name by
            a failed conversion counts as a fault.
  batches   batches whose outputs clash with each other and with their inputs
            (same names in several folders, outputs into the inputs' folder,
            hard links): no input may change, and every failure must name its
            cause.
  fulldisk  conversions under file-size limits of 0 to 64 KiB for every output
            format: a failure leaves no file under the output's name and no
            temporary file; a success is the whole file.
  memory    conversions of large (sparse) images and pictures under
            address-space limits of 64 to 512 MiB (the plain build: the
            sanitizer cannot run under such a limit): no abort, no signal.
  infowrite `pict info` (text, --json, --json --objects) into /dev/full and
            into files under a size limit smaller than its output: the exit
            status is 1 and the message names standard output.
  thumbnails mutated pictures through `pict thumbnail` into a new output, into
            an existing output held open (read back through the descriptor:
            a whole PNG on success, an empty file on failure), onto the input
            itself and a link to it (refused, the input unchanged), and under
            file-size limits (the output empty or whole).
  signals   conversions and thumbnails killed by SIGKILL, SIGINT or SIGTERM
            at a random moment: nothing is left in the output's folder but
            what a finished conversion wrote (no temporary, no half file).
  bombs     inputs that cost far more than their size: endless zeros and an
            endless picture-like stream on standard input, a 1.5 GB sparse
            AppleDouble file alone and in a batch, 30000 x 30000 and four
            16384 x 16384 PNGs made of one repeated row under address-space
            limits, a fork of 2,000 pictures (a short question back): no
            abort, no signal, a message, and a batch's summary.

Prints the counts of each kind and every fault; exits 1 when there is one.
"""

import argparse
import hashlib
import os
import random
import resource
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import zlib
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SANITIZER_WORDS = ("ERROR: AddressSanitizer", "runtime error:", "ERROR: LeakSanitizer", "AddressSanitizer:")


def seed_pictures(folders):
    found = []
    for folder in folders:
        for base, _, names in os.walk(folder):
            for name in names:
                path = os.path.join(base, name)
                if name.endswith(".md") or os.path.getsize(path) > 2 << 20:
                    continue
                with open(path, "rb") as f:
                    found.append(f.read())
    return found


def mutate(data, rng):
    data = bytearray(data)
    kind = rng.randrange(6)
    if kind == 0 and data:  # a few bytes changed
        for _ in range(rng.randint(1, 8)):
            data[rng.randrange(len(data))] = rng.randrange(256)
    elif kind == 1 and len(data) > 4:  # cut short
        del data[rng.randrange(1, len(data)):]
    elif kind == 2 and len(data) > 530:  # a header field: frame, record bounds, sizes
        at = rng.choice([514, 516, 518, 520, 522 + rng.randrange(0, 64)])
        if at + 2 <= len(data):
            data[at:at + 2] = struct.pack(">H", rng.choice([0, 1, 0x7FFF, 0x8000, 0xFFFF, rng.randrange(65536)]))
    elif kind == 3 and data:  # a run overwritten
        at = rng.randrange(len(data))
        data[at:at + rng.randint(1, 64)] = bytes([rng.randrange(256)]) * rng.randint(1, 64)
    elif kind == 4 and data:  # a piece spliced in
        at = rng.randrange(len(data))
        piece = bytes(rng.randrange(256) for _ in range(rng.randint(1, 32)))
        data[at:at] = piece
    else:  # the picture without its preamble
        data = data[512:] if len(data) > 600 else data
    return bytes(data)


def png_chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def seed_images(rng):
    """Small PNG, PPM, PGM, PBM and PAM images to mutate."""
    images = []
    for colour_type, channels in ((0, 1), (2, 3), (3, 1), (4, 2), (6, 4)):
        w, h = rng.randint(1, 40), rng.randint(1, 40)
        rows = b"".join(b"\0" + bytes(rng.randrange(256) for _ in range(w * channels)) for _ in range(h))
        png = b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, colour_type, 0, 0, 0))
        if colour_type == 3:
            png += png_chunk(b"PLTE", bytes(rng.randrange(256) for _ in range(768)))
        png += png_chunk(b"IDAT", zlib.compress(rows)) + png_chunk(b"IEND", b"")
        images.append(("png", png))
    w, h = rng.randint(1, 40), rng.randint(1, 40)
    images.append(("ppm", b"P6\n%d %d\n255\n" % (w, h) + bytes(rng.randrange(256) for _ in range(3 * w * h))))
    images.append(("pgm", b"P5\n%d %d\n65535\n" % (w, h) + bytes(rng.randrange(256) for _ in range(2 * w * h))))
    images.append(("pbm", b"P4\n%d %d\n" % (w, h) + bytes(rng.randrange(256) for _ in range((w + 7) // 8 * h))))
    images.append(("ppm", b"P3\n2 2\n255\n1 2 3 4 5 6 7 8 9 10 11 12\n"))
    images.append(("pam", b"P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n" % (w, h) +
                   bytes(rng.randrange(256) for _ in range(4 * w * h))))
    return images


def repeated_row_png(width, height, channels, value):
    """A PNG of one row repeated, its compressed code repeated (made in moments)."""
    row = b"\0" + bytes([value]) * (width * channels)
    z = zlib.compressobj(9)
    first = z.compress(row) + z.flush(zlib.Z_FULL_FLUSH)
    again = z.compress(row) + z.flush(zlib.Z_FULL_FLUSH)
    adler = 1
    for _ in range(height):
        adler = zlib.adler32(row, adler)
    data = first + again * (height - 1) + b"\x03\x00" + struct.pack(">I", adler & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", width, height, 8, 0 if channels == 1 else 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) + png_chunk(b"IDAT", data) + png_chunk(b"IEND", b"")


def resource_fork(pictures):
    """A resource fork of 'PICT' resources (pictures without their preamble), ids from 128."""
    data = b"".join(struct.pack(">I", len(p)) + p for p in pictures)
    count = len(pictures)
    type_list = struct.pack(">H", 0) + b"PICT" + struct.pack(">HH", count - 1, 2 + 8)
    refs, offset = b"", 0
    for i, p in enumerate(pictures):
        refs += struct.pack(">hHB", 128 + i, 0xFFFF, 0) + offset.to_bytes(3, "big") + b"\0\0\0\0"
        offset += 4 + len(p)
    type_list_offset = 28
    body = type_list + refs
    map_length = 28 + len(body)
    data_offset = 256
    map_offset = data_offset + len(data)
    header = struct.pack(">IIII", data_offset, map_offset, len(data), map_length)
    fork_map = header + b"\0" * 8 + struct.pack(">HH", type_list_offset, map_length) + body
    return header + b"\0" * (data_offset - 16) + data + fork_map


def apple_double(fork):
    """An AppleDouble file holding `fork` as its resource fork."""
    entries = 1
    offset = 26 + 12 * entries
    return struct.pack(">II16sH", 0x00051607, 0x00020000, b"\0" * 16, entries) + \
        struct.pack(">III", 2, offset, len(fork)) + fork


class Tally:
    def __init__(self):
        self.runs = {}
        self.faults = []

    def count(self, kind):
        self.runs[kind] = self.runs.get(kind, 0) + 1

    def fault(self, kind, text):
        self.faults.append("%s: %s" % (kind, text))


def run(pict, args, env=None, limits=None, timeout=60):
    def prepare():
        if limits:
            for which, value in limits:
                resource.setrlimit(which, (value, value))
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    try:
        done = subprocess.run([pict] + args, capture_output=True, timeout=timeout, env=env, preexec_fn=prepare)
        return done.returncode, done.stderr.decode("utf-8", "replace")
    except subprocess.TimeoutExpired:
        return "timeout", ""


def judge(tally, kind, label, status, err, out_path=None):
    tally.count(kind)
    if status == "timeout":
        tally.fault(kind, "%s: no end within 60 s" % label)
        return
    if status < 0:
        tally.fault(kind, "%s: ended by signal %d\n%s" % (label, -status, err[-2000:]))
    elif status not in (0, 1, 2, 3):
        tally.fault(kind, "%s: exit status %d\n%s" % (label, status, err[-2000:]))
    if any(word in err for word in SANITIZER_WORDS):
        tally.fault(kind, "%s: sanitizer report\n%s" % (label, err[-3000:]))
    if out_path and status not in (0, 3) and os.path.exists(out_path):
        tally.fault(kind, "%s: failed (%s) and left %s" % (label, status, out_path))
    if out_path:
        folder = os.path.dirname(out_path)
        left = [n for n in os.listdir(folder) if ".pict-" in n]
        if left:
            tally.fault(kind, "%s: temporary files left: %s" % (label, left))


COMMANDS = [
    (["info"], None),
    (["info", "--json", "--objects"], None),
    (["convert"], "png"),
    (["convert"], "ppm"),
    (["convert"], "pam"),
    (["convert"], "svg"),
    (["convert"], "pdf"),
    (["convert", "--vector"], "pict"),
]


def mutated_campaign(pict, env, seeds, count, jobs, work, tally, rng):
    cases = []
    for i in range(count):
        cases.append(("picture", i, mutate(rng.choice(seeds), rng)))
    def one(case):
        _, i, data = case
        folder = os.path.join(work, "m%d" % i)
        os.makedirs(folder)
        path = os.path.join(folder, "in.pict")
        with open(path, "wb") as f:
            f.write(data)
        for args, extension in COMMANDS:
            if extension is None:
                status, err = run(pict, args + [path], env)
                judge(tally, "mutated", "%s %s" % (" ".join(args), path), status, err)
            else:
                out = os.path.join(folder, "out." + extension)
                status, err = run(pict, args + [path, out], env)
                judge(tally, "mutated", "%s %s %s" % (" ".join(args), path, out), status, err, out)
                if os.path.exists(out):
                    os.remove(out)
        shutil.rmtree(folder)
    with ThreadPoolExecutor(jobs) as pool:
        list(pool.map(one, cases))


def image_campaign(pict, env, count, jobs, work, tally, rng):
    bases = seed_images(rng)
    cases = [(i, rng.choice(bases)) for i in range(count)]
    def one(case):
        i, (extension, data) = case
        data = mutate(data, random.Random(i))
        folder = os.path.join(work, "i%d" % i)
        os.makedirs(folder)
        path = os.path.join(folder, "in." + extension)
        with open(path, "wb") as f:
            f.write(data)
        out = os.path.join(folder, "out.pict")
        status, err = run(pict, ["convert", path, out], env)
        judge(tally, "mutated", "convert %s %s" % (path, out), status, err, out)
        shutil.rmtree(folder)
    with ThreadPoolExecutor(jobs) as pool:
        list(pool.map(one, cases))


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def batch_campaign(pict, env, seeds, count, work, tally, rng):
    good = [s for s in seeds if len(s) < 200000]
    for i in range(count):
        folder = os.path.join(work, "b%d" % i)
        os.makedirs(os.path.join(folder, "a"))
        os.makedirs(os.path.join(folder, "b"))
        files = []
        for j in range(rng.randint(2, 6)):
            sub = rng.choice(["a", "b", ""])
            name = rng.choice(["x", "y", "MARBLES"]) + rng.choice([".pict", ".PCT", ".MAC", ".png", ".ppm"])
            path = os.path.join(folder, sub, name)
            if path in files:
                continue
            data = rng.choice(good) if rng.random() < 0.7 else bytes(rng.randrange(256) for _ in range(600))
            with open(path, "wb") as f:
                f.write(data)
            files.append(path)
        if rng.random() < 0.3 and files:  # a hard link among the inputs
            link = os.path.join(folder, "link" + os.path.splitext(files[0])[1])
            os.link(files[0], link)
            files.append(link)
        before = {p: digest(p) for p in files}
        fmt = rng.choice(["png", "ppm", "pict", "svg"])
        out_dir = rng.choice([folder, os.path.join(folder, "."), os.path.join(folder, "a"), os.path.join(folder, "o")])
        status, err = run(pict, ["convert", "--out-dir", out_dir, "--format", fmt, "-j", str(rng.randint(1, 4))] + files,
                          env)
        judge(tally, "batches", "batch %d" % i, status, err)
        if os.environ.get("CAMPAIGN_SHOW"):
            print(" ".join(files), "->", out_dir, fmt, "\n", err)
        for p, d in before.items():
            if digest(p) != d:
                tally.fault("batches", "batch %d changed its input %s\n%s" % (i, p, err[-2000:]))
        for line in err.splitlines():
            summary = "files failed:" in line or "partial images:" in line
            if line.startswith("pict: ") and line.rstrip().endswith(":") and not summary:
                tally.fault("batches", "batch %d: a message without its cause: %s" % (i, line))
        shutil.rmtree(folder)


def fulldisk_campaign(pict, env, seeds, count, work, tally, rng):
    pictures = [s for s in seeds if len(s) < 300000]
    for i in range(count):
        folder = os.path.join(work, "f%d" % i)
        os.makedirs(folder)
        source = os.path.join(folder, "in.pict")
        with open(source, "wb") as f:
            f.write(rng.choice(pictures))
        extension = rng.choice(["png", "ppm", "pam", "svg", "pdf", "pict"])
        args = ["convert", source, os.path.join(folder, "out." + extension)]
        if extension == "pict":
            args.append("--vector")
        limit = rng.choice([0, 1, 100, 1024, 4096, 16384, 65536])
        status, err = run(pict, args, env, [(resource.RLIMIT_FSIZE, limit)])
        out = os.path.join(folder, "out." + extension)
        judge(tally, "fulldisk", "%s under %d bytes" % (" ".join(args), limit), status, err, out)
        if status in (0, 3) and os.path.exists(out) and os.path.getsize(out) > limit:
            tally.fault("fulldisk", "%s: %d bytes beyond the limit %d" % (out, os.path.getsize(out), limit))
        shutil.rmtree(folder)


def memory_campaign(pict, seeds, count, work, tally, rng):
    for i in range(count):
        folder = os.path.join(work, "x%d" % i)
        os.makedirs(folder)
        kind = rng.randrange(3)
        if kind == 0:  # a sparse binary image that holds what it claims
            w, h = rng.choice([(4000, 4000), (8000, 8000), (16000, 12000)])
            source = os.path.join(folder, "big.ppm")
            head = b"P6\n%d %d\n255\n" % (w, h)
            with open(source, "wb") as f:
                f.write(head)
            os.truncate(source, len(head) + 3 * w * h)
            args = ["convert", source, os.path.join(folder, "out.pict")]
        elif kind == 1:  # four links, four jobs
            head = b"P6\n6000 6000\n255\n"
            source = os.path.join(folder, "big.ppm")
            with open(source, "wb") as f:
                f.write(head)
            os.truncate(source, len(head) + 3 * 6000 * 6000)
            links = []
            for j in range(4):
                links.append(os.path.join(folder, "l%d.ppm" % j))
                os.link(source, links[-1])
            args = ["convert", "--out-dir", os.path.join(folder, "o"), "--format", "pict", "-j", "4"] + links
        else:  # a picture, rendered or decoded, at a large size
            source = os.path.join(folder, "in.pict")
            with open(source, "wb") as f:
                f.write(rng.choice(seeds))
            args = ["convert", source, os.path.join(folder, "out.png"), "--size", "8000x8000"]
        limit = rng.choice([64, 128, 256, 512]) << 20
        status, err = run(pict, args, None, [(resource.RLIMIT_AS, limit)])
        judge(tally, "memory", "%s under %d MiB" % (" ".join(args), limit >> 20), status, err)
        shutil.rmtree(folder)


INFO_COMMANDS = [["info"], ["info", "--json"], ["info", "--json", "--objects"]]


def run_into(pict, args, out_path, env=None, limits=None, stdin_path=None, timeout=60):
    """Runs with standard output written to `out_path` (a device or a file)."""
    def prepare():
        if limits:
            for which, value in limits:
                resource.setrlimit(which, (value, value))
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    stdin = open(stdin_path or os.devnull, "rb")
    out = open(out_path, "wb")
    try:
        done = subprocess.run([pict] + args, stdin=stdin, stdout=out, stderr=subprocess.PIPE, timeout=timeout,
                              env=env, preexec_fn=prepare)
        return done.returncode, done.stderr.decode("utf-8", "replace")
    except subprocess.TimeoutExpired:
        return "timeout", ""
    finally:
        stdin.close()
        out.close()


def infowrite_campaign(pict, env, seeds, count, work, tally, rng):
    for i in range(count):
        folder = os.path.join(work, "w%d" % i)
        os.makedirs(folder)
        source = os.path.join(folder, "in.pict")
        with open(source, "wb") as f:
            f.write(rng.choice(seeds))
        args = rng.choice(INFO_COMMANDS) + [source]
        listing = os.path.join(folder, "listing")
        status, err = run_into(pict, args, listing, env)
        judge(tally, "infowrite", " ".join(args), status, err)
        size = os.path.getsize(listing)
        if size == 0:
            shutil.rmtree(folder)
            continue
        status, err = run_into(pict, args, "/dev/full", env)
        judge(tally, "infowrite", " ".join(args) + " > /dev/full", status, err)
        if status != 1 or "cannot write standard output" not in err:
            tally.fault("infowrite", "%s > /dev/full: exit %s without the message\n%s" % (" ".join(args), status, err))
        limit = rng.randrange(0, size)
        status, err = run_into(pict, args, listing, env, [(resource.RLIMIT_FSIZE, limit)])
        judge(tally, "infowrite", "%s under %d of %d bytes" % (" ".join(args), limit, size), status, err)
        if status != 1 or "cannot write standard output" not in err:
            tally.fault("infowrite", "%s under %d of %d bytes: exit %s without the message\n%s" %
                        (" ".join(args), limit, size, status, err))
        shutil.rmtree(folder)


def is_png(data):
    return data.startswith(b"\x89PNG\r\n\x1a\n") and data.endswith(b"IEND\xaeB`\x82")


def thumbnail_campaign(pict, env, seeds, count, work, tally, rng):
    for i in range(count):
        folder = os.path.join(work, "t%d" % i)
        os.makedirs(folder)
        source = os.path.join(folder, "in.pict")
        data = mutate(rng.choice(seeds), rng) if rng.random() < 0.6 else rng.choice(seeds)
        with open(source, "wb") as f:
            f.write(data)
        out = os.path.join(folder, "thumb.png")
        kind = rng.randrange(4)
        size = str(rng.choice([16, 128, 256, 512]))
        if kind == 0:  # a new output
            status, err = run(pict, ["thumbnail", "-s", size, source, out], env)
            judge(tally, "thumbnails", "thumbnail %s %s" % (source, out), status, err, out)
            if status in (0, 3) and not is_png(open(out, "rb").read()):
                tally.fault("thumbnails", "thumbnail %s: exit %s and no whole PNG" % (source, status))
        elif kind == 1:  # an existing output, held open as a file manager does
            with open(out, "wb") as f:
                f.write(b"an earlier thumbnail")
            held = os.open(out, os.O_RDONLY)
            status, err = run(pict, ["thumbnail", "-s", size, source, out], env)
            judge(tally, "thumbnails", "thumbnail %s into a held file" % source, status, err)
            seen = os.pread(held, 64 << 20, 0)
            os.close(held)
            # Exit 3: a partial image of a damaged picture, written whole.
            if status in (0, 3) and not is_png(seen):
                tally.fault("thumbnails", "thumbnail %s: exit %s, and the held file is no whole PNG" % (source, status))
            if status not in (0, 3) and seen:
                tally.fault("thumbnails", "thumbnail %s failed (%s) and the held file is not empty" % (source, status))
        elif kind == 2:  # onto the input, by its name or a link
            target = source
            if rng.random() < 0.5:
                target = os.path.join(folder, "link.png")
                os.symlink(source, target)
            status, err = run(pict, ["thumbnail", source, target], env)
            judge(tally, "thumbnails", "thumbnail %s %s" % (source, target), status, err)
            if status != 1 or open(source, "rb").read() != data:
                tally.fault("thumbnails", "thumbnail over its input %s: exit %s, input changed: %s" %
                            (target, status, open(source, "rb").read() != data))
        else:  # a full disk, the output existing or not
            existing = rng.random() < 0.5
            if existing:
                with open(out, "wb") as f:
                    f.write(b"x")
            limit = rng.choice([0, 1, 100, 1024, 4096])
            status, err = run(pict, ["thumbnail", "-s", size, source, out], env, [(resource.RLIMIT_FSIZE, limit)])
            judge(tally, "thumbnails", "thumbnail %s under %d bytes" % (source, limit), status, err,
                  None if existing else out)
            if existing:
                left = open(out, "rb").read()
                if (status in (0, 3) and not is_png(left)) or (status not in (0, 3) and left):
                    tally.fault("thumbnails", "thumbnail %s under %d bytes: exit %s left %d bytes" %
                                (source, limit, status, len(left)))
            if "/proc/self/fd" in err or ".pict-" in err:
                tally.fault("thumbnails", "thumbnail %s: the message names a stand-in file\n%s" % (source, err))
        shutil.rmtree(folder)


def signal_campaign(pict, env, seeds, count, work, tally, rng):
    drawings = [s for s in seeds if len(s) < 300000]
    for i in range(count):
        folder = os.path.join(work, "s%d" % i)
        os.makedirs(folder)
        source = os.path.join(folder, "in.pict")
        with open(source, "wb") as f:
            f.write(rng.choice(drawings))
        extension = rng.choice(["png", "ppm", "svg", "pdf", "pict"])
        out_folder = os.path.join(folder, "out")
        os.makedirs(out_folder)
        out = os.path.join(out_folder, "out." + extension)
        args = ["convert", source, out, "--size", "4000x4000"] if extension != "pict" else \
            ["convert", source, out, "--vector"]
        if rng.random() < 0.3:
            args = ["thumbnail", "-s", "2048", source, os.path.join(out_folder, "thumb.png")]
        # What the command writes when it is left to finish: a file found
        # after a signal must be exactly that (the signal came once the
        # output was in place).
        reference = {}
        status, err = run(pict, args, env)
        judge(tally, "signals", " ".join(args), status, err)
        for name in os.listdir(out_folder):
            with open(os.path.join(out_folder, name), "rb") as f:
                reference[name] = f.read()
            os.remove(os.path.join(out_folder, name))
        which = rng.choice([signal.SIGKILL, signal.SIGINT, signal.SIGTERM])
        child = subprocess.Popen([pict] + args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)
        try:
            child.wait(timeout=rng.uniform(0.0, 0.4))
        except subprocess.TimeoutExpired:
            child.send_signal(which)
        err = child.communicate(timeout=60)[1].decode("utf-8", "replace")
        tally.count("signals")
        left = os.listdir(out_folder)
        finished = child.returncode in (0, 3)
        if any(word in err for word in SANITIZER_WORDS):
            tally.fault("signals", "%s: sanitizer report\n%s" % (" ".join(args), err[-3000:]))
        for name in left:
            with open(os.path.join(out_folder, name), "rb") as f:
                found = f.read()
            # A PDF carries its time of making: its size and its end must agree.
            if name.endswith(".pdf") and name in reference:
                whole = len(found) == len(reference[name]) and found.rstrip().endswith(b"%%EOF")
            else:
                whole = reference.get(name) == found
            if not whole:
                tally.fault("signals", "%s ended by %s (status %s) and left %s, not the finished output" %
                            (" ".join(args), which.name, child.returncode, name))
        if finished and any(".pict-" in n for n in left):
            tally.fault("signals", "%s left temporary files %s" % (" ".join(args), left))
        shutil.rmtree(folder)


def bomb_campaign(pict, env, seeds, work, tally):
    folder = os.path.join(work, "bombs")
    os.makedirs(folder)
    small = min((s for s in seeds if len(s) > 600), key=len)
    cases = []
    cases.append(("info - < /dev/zero", ["info", "-"], "/dev/zero", 256 << 20, "does not begin with a picture header"))
    endless = os.path.join(folder, "endless.pict")
    with open(endless, "wb") as f:
        f.write(small)
    os.truncate(endless, 600 * 1000 * 1000)
    cases.append(("info - < 600 MB picture-like", ["info", "-"], endless, None, "standard input holds more than"))
    fork = resource_fork([small[512:]])
    huge = os.path.join(folder, "._huge.pict")
    with open(huge, "wb") as f:
        f.write(apple_double(fork))
    os.truncate(huge, 1500 * 1000 * 1000)
    cases.append(("info of a 1.5 GB AppleDouble file", ["info", huge], None, None, None))
    plain = os.path.join(folder, "plain.pict")
    with open(plain, "wb") as f:
        f.write(small)
    cases.append(("a batch with the 1.5 GB AppleDouble file",
                  ["convert", "--out-dir", os.path.join(folder, "o1"), "--format", "ppm", huge, plain, endless], None,
                  None, None))
    grey = os.path.join(folder, "grey.png")
    with open(grey, "wb") as f:
        f.write(repeated_row_png(30000, 30000, 1, 0x80))
    cases.append(("30000 x 30000 grey PNG to a picture", ["convert", grey, os.path.join(folder, "grey.pict")], None,
                  256 << 20, None))
    fours = []
    for j in range(4):
        fours.append(os.path.join(folder, "h%d.png" % j))
        with open(fours[-1], "wb") as f:
            f.write(repeated_row_png(16384, 16384, 3, 40 * j))
    cases.append(("four 16384 x 16384 PNGs, -j 4",
                  ["convert", "--out-dir", os.path.join(folder, "o2"), "--format", "pict", "-j", "4"] + fours, None,
                  1536 << 20, None))
    many = os.path.join(folder, "many.rsrc")
    with open(many, "wb") as f:
        f.write(resource_fork([small[512:]] * 2000))
    cases.append(("a fork of 2,000 pictures", ["convert", many, os.path.join(folder, "one.png")], None, None,
                  "'pict info' lists them all"))
    for label, args, stdin_path, limit, words in cases:
        limits = [(resource.RLIMIT_AS, limit)] if limit and "asan" not in pict else None
        status, err = run_into(pict, args, os.path.join(folder, "stdout"), env, limits, stdin_path, timeout=300)
        judge(tally, "bombs", label, status, err)
        if words and words not in err:
            tally.fault("bombs", "%s: the message lacks %r\n%s" % (label, words, err[-2000:]))
        if label == "a fork of 2,000 pictures" and len(err) > 400:
            tally.fault("bombs", "%s: a message of %d bytes" % (label, len(err)))
        if label.startswith("a batch") and (status != 0 or len(os.listdir(os.path.join(folder, "o1"))) != 3):
            tally.fault("bombs", "%s: exit %s, outputs %s\n%s" % (label, status, os.listdir(os.path.join(folder, "o1")),
                                                                 err[-2000:]))
    shutil.rmtree(folder)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--asan-build", default=os.path.join(ROOT, "build-asan"))
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--seeds", action="append", default=[])
    parser.add_argument("--pictures", type=int, default=1500)
    parser.add_argument("--images", type=int, default=500)
    parser.add_argument("--batches", type=int, default=200)
    parser.add_argument("--fulldisk", type=int, default=300)
    parser.add_argument("--memory", type=int, default=60)
    parser.add_argument("--infowrite", type=int, default=100)
    parser.add_argument("--thumbnails", type=int, default=300)
    parser.add_argument("--signals", type=int, default=100)
    parser.add_argument("--no-bombs", action="store_true")
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--seed", type=int, default=18)
    options = parser.parse_args()
    seeds = seed_pictures(options.seeds or [os.path.join(ROOT, "fuzz", "seeds", "corpus")])
    rng = random.Random(options.seed)
    asan_pict = os.path.join(options.asan_build, "bin", "pict")
    plain_pict = os.path.join(options.build, "bin", "pict")
    env = dict(os.environ)
    env["LSAN_OPTIONS"] = "suppressions=%s:print_suppressions=0" % os.path.join(ROOT, "tests", "lsan.supp")
    env["ASAN_OPTIONS"] = "detect_leaks=1:abort_on_error=0"
    env["UBSAN_OPTIONS"] = "print_stacktrace=1:halt_on_error=1"
    tally = Tally()
    work = tempfile.mkdtemp(prefix="pict-campaign-")
    try:
        mutated_campaign(asan_pict, env, seeds, options.pictures, options.jobs, work, tally, rng)
        image_campaign(asan_pict, env, options.images, options.jobs, work, tally, rng)
        batch_campaign(asan_pict, env, seeds, options.batches, work, tally, rng)
        fulldisk_campaign(asan_pict, env, seeds, options.fulldisk, work, tally, rng)
        memory_campaign(plain_pict, seeds, options.memory, work, tally, rng)
        infowrite_campaign(asan_pict, env, seeds, options.infowrite, work, tally, rng)
        thumbnail_campaign(asan_pict, env, seeds, options.thumbnails, work, tally, rng)
        signal_campaign(asan_pict, env, seeds, options.signals, work, tally, rng)
        if not options.no_bombs:
            bomb_campaign(plain_pict, None, seeds, work, tally)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("seed pictures: %d" % len(seeds))
    for kind in ("mutated", "batches", "fulldisk", "memory", "infowrite", "thumbnails", "signals", "bombs"):
        print("%-9s %6d runs" % (kind, tally.runs.get(kind, 0)))
    print("faults: %d" % len(tally.faults))
    for text in tally.faults:
        print("----\n" + text)
    return 1 if tally.faults else 0


if __name__ == "__main__":
    sys.exit(main())
