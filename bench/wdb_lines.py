#!/usr/bin/env python3
"""geo_plot.sh helper: turns the points orva-batch wdb-dump prints (CELL LATITUDE LONGITUDE PEN, seconds of arc) into
GeoJSON line strings, one feature a line, for the rasterising peer: the very lines ORVA draws from the database."""
import sys


def main():
    out = sys.stdout
    line = []

    def flush():
        if len(line) > 1:
            out.write('{"type":"Feature","properties":{},"geometry":{"type":"LineString","coordinates":[%s]}}\n'
                      % ','.join('[%.6f,%.6f]' % p for p in line))
        line.clear()

    for text in sys.stdin:
        _, lat, lon, pen = text.split()
        if pen == '0':
            flush()
        line.append((int(lon) / 3600.0, int(lat) / 3600.0))
    flush()


main()
