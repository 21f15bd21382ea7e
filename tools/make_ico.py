#!/usr/bin/env python3
"""Writes MAINICON.ico from the PNGs of every size: one image a size, each kept as PNG,
which Windows reads since Vista and which keeps the 32-bit colour and alpha exactly.
Usage: tools/make_ico.py [--compare COMMITTED.ico] OUTPUT.ico SIZE.png...
With --compare, fails unless OUTPUT.ico comes out the same as COMMITTED.ico.
"""
import struct
import sys


def main():
    args = sys.argv[1:]
    committed = None
    if args[:1] == ["--compare"]:
        committed, args = args[1], args[2:]
    output, images = args[0], args[1:]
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
    if committed is not None:
        with open(output, "rb") as new, open(committed, "rb") as old:
            if new.read() != old.read():
                sys.exit(f"{committed} differs from the PNGs: cmake --build build --target render-icons")


if __name__ == "__main__":
    main()
