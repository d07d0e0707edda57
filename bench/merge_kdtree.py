#!/usr/bin/env python3
"""The merge benchmark's peer: the same merge as orva-batch merge, done with a k-d tree.

Every record of ACTIVE takes the Gaussian-weighted mean of its own value (weight 100) and the
values of the records of OTHER within RADIUS km (great-circle, Earth radius 6367.65 km):
weight 100 below 1% of the radius, else 100 exp(-r^2 / 2) with r the distance over the radius.
Both files are the benchmark's generated CSV (id, station, latitude, longitude, value, note);
prints "id,value" per active record in id order.
Usage: merge_kdtree.py ACTIVE.csv OTHER.csv RADIUS_KM > OUT.csv
"""
import sys

import numpy as np
from scipy.spatial import cKDTree

EARTH_KM = 6367.65


def load(path):
    d = np.loadtxt(path, delimiter=",", skiprows=1, usecols=(0, 2, 3, 4))
    return d[:, 0].astype(np.int64), d[:, 1], d[:, 2], d[:, 3]


def unit_vectors(lat, lon):
    p, l = np.radians(lat), np.radians(lon)
    return np.column_stack((np.cos(p) * np.cos(l), np.cos(p) * np.sin(l), np.sin(p)))


def main():
    ids, alat, alon, aval = load(sys.argv[1])
    _, olat, olon, oval = load(sys.argv[2])
    a = float(sys.argv[3]) / EARTH_KM  # the radius as an angle
    chord = 2 * np.sin(a / 2)
    pairs = cKDTree(unit_vectors(alat, alon)).sparse_distance_matrix(
        cKDTree(unit_vectors(olat, olon)), chord, output_type="ndarray")
    i, j = pairs["i"], pairs["j"]
    r = 2 * np.arcsin(np.minimum(pairs["v"] / 2, 1.0)) / a
    inside = r < 1
    i, j, r = i[inside], j[inside], r[inside]
    w = np.where(r < 0.01, 100.0, 100.0 * np.exp(-r * r / 2))
    n = len(ids)
    total = 100.0 * aval + np.bincount(i, weights=w * oval[j], minlength=n)
    weight = 100.0 + np.bincount(i, weights=w, minlength=n)
    order = np.argsort(ids, kind="stable")
    np.savetxt(sys.stdout, np.column_stack((ids[order], total[order] / weight[order])),
               fmt=("%d", "%.2f"), delimiter=",")


if __name__ == "__main__":
    main()
