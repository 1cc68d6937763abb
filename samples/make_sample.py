#!/usr/bin/env python3
"""Writes sample.pict: a 64 x 48 picture of 8 bits per pixel, one
PackBitsRect record with its own 256-colour table (a sunset over striped
fields). Run from this folder: python3 make_sample.py"""

import math
import struct

WIDTH, HEIGHT = 64, 48


def lerp(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def palette():
    """0-127: sky from night blue to orange; 128-191: fields, dark to light
    green; 192-255: the sun, red to pale yellow."""
    colours = []
    for i in range(128):
        t = i / 127
        colours.append(lerp((16, 24, 96), (120, 80, 160), t * 2) if t < 0.5
                       else lerp((120, 80, 160), (250, 150, 60), (t - 0.5) * 2))
    for i in range(64):
        colours.append(lerp((20, 70, 20), (150, 210, 90), i / 63))
    for i in range(64):
        colours.append(lerp((230, 60, 30), (255, 245, 180), i / 63))
    return colours


def pixel(x, y):
    horizon = 34
    sun_x, sun_y, radius = 44, 30, 11
    distance = math.hypot(x - sun_x, y - sun_y)
    if y < horizon and distance < radius:
        return 255 - int(63 * distance / radius)
    if y < horizon:
        return int(127 * y / (horizon - 1))
    stripe = ((x + 2 * (y - horizon)) // 6) % 2
    return 128 + (y - horizon) * 4 + stripe * 8


def packbits(row):
    out = bytearray()
    i = 0
    while i < len(row):
        run = 1
        while i + run < len(row) and run < 128 and row[i + run] == row[i]:
            run += 1
        if run >= 2:
            out += bytes([257 - run, row[i]])
            i += run
            continue
        start = i
        while i < len(row) and i - start < 128 and not (i + 1 < len(row) and row[i + 1] == row[i]):
            i += 1
        if i == start:
            i += 1
        out += bytes([i - start - 1]) + bytes(row[start:i])
    return bytes(out)


def u16(v):
    return struct.pack(">H", v & 0xFFFF)


def u32(v):
    return struct.pack(">I", v & 0xFFFFFFFF)


def rect(top, left, bottom, right):
    return u16(top) + u16(left) + u16(bottom) + u16(right)


def picture():
    body = bytearray()
    body += u16(0) + rect(0, 0, HEIGHT, WIDTH)
    body += u16(0x0011) + u16(0x02FF) + u16(0x0C00)
    # Extended header: 72 dpi, source rectangle.
    body += u16(0xFFFE) + u16(0) + u32(72 << 16) + u32(72 << 16) + rect(0, 0, HEIGHT, WIDTH) + u32(0)
    body += u16(0x0001) + u16(10) + rect(0, 0, HEIGHT, WIDTH)  # Clip
    body += u16(0x0098)  # PackBitsRect
    body += u16(0x8000 | WIDTH) + rect(0, 0, HEIGHT, WIDTH)
    body += u16(0) + u16(0) + u32(0) + u32(72 << 16) + u32(72 << 16)  # pmVersion, packType, packSize, hRes, vRes
    body += u16(0) + u16(8) + u16(1) + u16(8)  # pixelType, pixelSize, cmpCount, cmpSize
    body += u32(0) + u32(0) + u32(0)  # planeBytes, pmTable, pmReserved
    colours = palette()
    body += u32(0) + u16(0) + u16(len(colours) - 1)
    for index, (r, g, b) in enumerate(colours):
        body += u16(index) + u16(r * 257) + u16(g * 257) + u16(b * 257)
    body += rect(0, 0, HEIGHT, WIDTH) + rect(0, 0, HEIGHT, WIDTH) + u16(0)  # srcRect, dstRect, mode
    for y in range(HEIGHT):
        packed = packbits([pixel(x, y) for x in range(WIDTH)])
        body += bytes([len(packed)]) + packed
    if len(body) % 2:
        body += b"\0"
    body += u16(0x00FF)
    body[0:2] = u16(len(body))
    return bytes(512) + bytes(body)


if __name__ == "__main__":
    with open("sample.pict", "wb") as out:
        out.write(picture())
