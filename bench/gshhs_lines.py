#!/usr/bin/env python3
"""geo_plot.sh helper: writes the polylines of GSHHS/WDB II files as GeoJSON line strings, one feature a line (longitudes in
-180..180, lines split where they cross the 180th meridian), for the rasterising peer."""
import struct
import sys


def polygons(path):
    rim = path.endswith('.rim')
    head, fmt = (36, '<') if rim else (32, '>')
    data = open(path, 'rb').read()
    o = 0
    while o + head <= len(data):
        h = struct.unpack_from(fmt + '8i', data, o)
        o += head
        n = h[1]
        pts = struct.unpack_from(fmt + '%di' % (2 * n), data, o)
        o += 8 * n
        closed = path.endswith('.rim')
        yield [(pts[2 * i] * 1e-6, pts[2 * i + 1] * 1e-6) for i in range(n)], closed


def main():
    out = sys.stdout
    for path in sys.argv[1:]:
        for pts, closed in polygons(path):
            if closed and pts and pts[0] != pts[-1]:
                pts.append(pts[0])
            line = []
            prev = None
            for lon, lat in pts:
                lon = ((lon + 180.0) % 360.0) - 180.0
                if prev is not None and abs(lon - prev) > 180.0:
                    if len(line) > 1:
                        out.write('{"type":"Feature","properties":{},"geometry":{"type":"LineString","coordinates":[%s]}}\n' % ','.join('[%.6f,%.6f]' % p for p in line))
                    line = []
                line.append((lon, lat))
                prev = lon
            if len(line) > 1:
                out.write('{"type":"Feature","properties":{},"geometry":{"type":"LineString","coordinates":[%s]}}\n' % ','.join('[%.6f,%.6f]' % p for p in line))


main()
