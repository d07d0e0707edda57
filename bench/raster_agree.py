#!/usr/bin/env python3
"""Whether a map ORVA drew and a peer's raster show the same lines, for the benchmarks.

ORVA's picture is a BMP (8 or 24 bits); the peer's a raw raster of WIDTH x HEIGHT values of
TYPE (uint8, float32, …) as gdal_translate -of ENVI writes it; with "flip" its rows run the
other way (a raster whose y grows upwards over map pixels whose y grows downwards); with
"slide" the peer's raster may be fewer rows than the map (a picture cropped to what it drew)
and is compared at the row offset where the two agree best. In "lines" mode the drawn pixels are those that differ from the background (the
most common value); in "edges" mode, those whose right or lower neighbour differs (the
borders between filled bands). Prints the share of each side's pixels within DIST pixels of
the other side's, and fails when either share is below MIN.
Usage: raster_agree.py lines|edges ORVA.bmp PEER.raw WIDTH HEIGHT TYPE DIST MIN [flip|slide]
"""
import struct
import sys

import numpy as np


def read_bmp(path):
    data = open(path, "rb").read()
    offset, = struct.unpack_from("<I", data, 10)
    width, height = struct.unpack_from("<ii", data, 18)
    bpp, = struct.unpack_from("<H", data, 28)
    stride = (width * bpp // 8 + 3) & ~3
    rows = np.frombuffer(data, np.uint8, stride * abs(height), offset).reshape(abs(height), stride)
    if bpp == 8:
        img = rows[:, :width].astype(np.int64)
    elif bpp == 24:
        px = rows[:, :width * 3].reshape(abs(height), width, 3).astype(np.int64)
        img = px[:, :, 0] | (px[:, :, 1] << 8) | (px[:, :, 2] << 16)
    else:
        sys.exit("raster_agree: %d-bit BMP" % bpp)
    return img[::-1] if height > 0 else img


def marked(img, mode):
    if mode == "lines":
        values, counts = np.unique(img, return_counts=True)
        return img != values[np.argmax(counts)]
    m = np.zeros(img.shape, bool)
    m[:, :-1] |= img[:, :-1] != img[:, 1:]
    m[:-1, :] |= img[:-1, :] != img[1:, :]
    return m


def grown(m, d):
    out = m.copy()
    for dy in range(-d, d + 1):
        for dx in range(-d, d + 1):
            s = np.roll(np.roll(m, dy, 0), dx, 1)
            out |= s
    return out


def main():
    mode, ours, theirs = sys.argv[1], sys.argv[2], sys.argv[3]
    w, h, kind, d, least = int(sys.argv[4]), int(sys.argv[5]), sys.argv[6], int(sys.argv[7]), float(sys.argv[8])
    a = marked(read_bmp(ours), mode)
    peer = np.fromfile(theirs, np.dtype(kind), w * h).reshape(h, w)
    b = marked(peer[::-1] if sys.argv[9:] == ["flip"] else peer, mode)
    if not a.any() or not b.any():
        print("one side drew nothing")
        sys.exit(1)
    ga, gb = grown(a, d), grown(b, d)
    offsets = range(a.shape[0] - b.shape[0] + 1) if sys.argv[9:] == ["slide"] else [0]
    if a.shape[1] != b.shape[1] or not len(offsets) or (sys.argv[9:] != ["slide"] and a.shape != b.shape):
        sys.exit("sizes %s and %s" % (a.shape, b.shape))
    best = None
    for off in offsets:
        aw, gaw = a[off:off + b.shape[0]], ga[off:off + b.shape[0]]
        shares = ((aw & gb).sum() / max(aw.sum(), 1), (b & gaw).sum() / b.sum(), off, aw.sum())
        if best is None or min(shares[:2]) > min(best[:2]):
            best = shares
    near_b, near_a, off, count = best
    print("%.3f of ORVA's %d pixels and %.3f of the peer's %d within %d pixel(s)%s" %
          (near_b, count, near_a, b.sum(), d, " (%d rows down)" % off if len(offsets) > 1 else ""))
    sys.exit(0 if min(near_a, near_b) >= least else 1)


if __name__ == "__main__":
    main()
