#!/usr/bin/env python3
"""Writes MAINICON.ico from the PNGs of every size: one image a size, each kept as PNG,
which Windows reads since Vista and which keeps the 32-bit colour and alpha exactly.
Usage: tools/make_ico.py OUTPUT.ico SIZE.png...
"""
import struct
import sys


def main():
    output, images = sys.argv[1], sys.argv[2:]
    blobs = []
    for path in images:
        with open(path, "rb") as f:
            data = f.read()
        if data[:8] != b"\x89PNG\r\n\x1a\n":
            sys.exit(f"{path}: not a PNG")
        width, height = struct.unpack(">II", data[16:24])
        if width != height or width > 256:
            sys.exit(f"{path}: {width}x{height} is not a square of at most 256")
        bits = data[24]
        colour = data[25]
        if bits != 8 or colour != 6:
            sys.exit(f"{path}: not 32-bit RGBA")
        blobs.append((width, data))
    blobs.sort()
    header = struct.pack("<HHH", 0, 1, len(blobs))
    offset = len(header) + 16 * len(blobs)
    entries = b""
    for size, data in blobs:
        # 256 is written as 0; 32 bits a pixel, one plane.
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(output, "wb") as f:
        f.write(header + entries + b"".join(data for _, data in blobs))


if __name__ == "__main__":
    main()
