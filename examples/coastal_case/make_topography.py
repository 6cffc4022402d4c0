#!/usr/bin/env python3
"""Writes the grids of the example case: the topography of its three regions
as 2D ASCII files and the sea wall of the coastal region as a Construction
Line Data file.

The coast runs north-south with the sea to the east. Offshore of the
shoreline the ground falls at 1:80 to a 50 m shelf 4 km out, the shelf ends
25 km out, a slope leads down to 2000 m at 40 km, and the deep basin slowly
deepens eastward. Ashore lies a low coastal plain (0.3 m at the shoreline,
2 m at 1.2 km inland) backed by hills. A bay cuts 1.5 km into the coast in the
middle of the coastal region. A 10 m sea wall stands on the shoreline from
2 km to 5 km north of the bay's axis, with wings running 2 km inland to the
hills, so the plain behind it is closed off from the sea.

    make_topography.py [--coarsen N] [--total-time S] [DIR]

The grids go to DIR (default: this folder). With --coarsen 2 the cells of
every region are twice as large (the nesting stays aligned), and with
--total-time the simulated time changes: either writes, beside the grids, a
copy of this folder's case.xml with the cell sizes, the time step and the
simulated time adjusted (DIR must then be another folder).
"""
import argparse
import math
import os
import re

# Plane rectangular zone IX (EPSG 2451): the shoreline of the open coast and
# the bay's axis.
COAST_X = 60000.0
BAY_Y = -120000.0

# Regions as (name, cell size, west, south, east, north), edges in metres
# relative to (COAST_X, BAY_Y). Every child starts and ends on its parent's
# cell edges, and its cell counts are multiples of 3 (of 6 for the coastal
# region, so the coarsened case nests too).
REGIONS = [
    ("outer", 450.0, -4500.0, -63000.0, 121500.0, 63000.0),
    ("shelf", 150.0, -3600.0, -16200.0, 25200.0, 16200.0),
    ("coast", 50.0, -3300.0, -6000.0, 4500.0, 6000.0),
]

WALL_CREST = 10.0          # m above the datum
WALL_SOUTH, WALL_NORTH = 2000.0, 5000.0
WALL_INLAND = -2000.0      # the wings end where the hills rise above the crest


def shoreline(v):
    """Offset of the shoreline from the open coast at northing v (negative: inland)."""
    return -1500.0 * math.exp(-(v / 800.0) ** 2)


def elevation(u, v):
    """Ground elevation (m, positive up) at easting u and northing v."""
    w = u - shoreline(v)   # distance offshore of the local shoreline
    if w <= 0.0:
        d = -w
        return 0.3 + 1.7 * min(d, 1200.0) / 1200.0 + 0.02 * max(0.0, d - 1200.0)
    if w <= 4000.0:
        return -w / 80.0
    if w <= 25000.0:
        return -50.0
    if w <= 40000.0:
        s = (w - 25000.0) / 15000.0
        return -(50.0 + 1950.0 * 0.5 * (1.0 - math.cos(math.pi * s)))
    return -(2000.0 + 0.01 * (w - 40000.0))


def frame(cell, west, south, east, north):
    nx = round((east - west) / cell)
    ny = round((north - south) / cell)
    return nx, ny, west + cell / 2, south + cell / 2


def fmt(v):
    s = "%.2f" % v
    s = s.rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


def write_topography(path, name, cell, west, south, east, north):
    nx, ny, u0, v0 = frame(cell, west, south, east, north)
    with open(path, "w") as f:
        f.write("# %s: %d x %d cells of %g m, ground elevation in m (positive up)\n" % (name, nx, ny, cell))
        f.write("%d %d\n" % (nx, ny))
        f.write("%.1f %.1f %.1f %.1f\n" % (COAST_X + u0, BAY_Y + v0,
                                          COAST_X + u0 + (nx - 1) * cell, BAY_Y + v0 + (ny - 1) * cell))
        for j in range(ny):
            v = v0 + j * cell
            f.write(" ".join(fmt(elevation(u0 + i * cell, v)) for i in range(nx)))
            f.write("\n")


def write_sea_wall(path, cell, west, south, east, north):
    nx, ny, u0, v0 = frame(cell, west, south, east, north)
    eps = 1e-6
    with open(path, "w") as f:
        f.write("# Sea wall of the coastal region: per cell north-face crest, id, east-face crest, id\n")
        f.write("%d %d\n" % (nx, ny))
        f.write("%.1f %.1f %.1f %.1f\n" % (COAST_X + u0, BAY_Y + v0,
                                          COAST_X + u0 + (nx - 1) * cell, BAY_Y + v0 + (ny - 1) * cell))
        f.write("2\n0 NonConstruction\n1 SeaWall\n")
        for j in range(ny):
            v = v0 + j * cell
            row = []
            for i in range(nx):
                u = u0 + i * cell
                # East face on the open coast's shoreline, along the wall.
                east_face = abs(u + cell / 2) < eps and WALL_SOUTH < v < WALL_NORTH
                # North faces on the wall's two ends, from the shoreline inland.
                north_face = (abs(v + cell / 2 - WALL_SOUTH) < eps or abs(v + cell / 2 - WALL_NORTH) < eps) \
                    and WALL_INLAND < u < 0.0
                row.append("%s %s" % ("%g 1" % WALL_CREST if north_face else "0 0",
                                      "%g 1" % WALL_CREST if east_face else "0 0"))
            f.write(" ".join(row))
            f.write("\n")


def adjust_case_xml(src, dst, factor, total_time):
    text = open(src).read()

    def scale(tag):
        def repl(m):
            return "<%s>%g</%s>" % (tag, float(m.group(1)) * factor, tag)
        return repl
    for tag in ("GridSize", "TimeIncrement"):
        text = re.sub(r"<%s>\s*([-0-9.eE+]+)\s*</%s>" % (tag, tag), scale(tag), text)
    if total_time is not None:
        text = re.sub(r"<TotalTime>[^<]*</TotalTime>", "<TotalTime>%g</TotalTime>" % total_time, text)
    with open(dst, "w") as f:
        f.write(text)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description="Writes the grids of the example case.")
    ap.add_argument("--coarsen", type=int, default=1, choices=(1, 2))
    ap.add_argument("--total-time", type=float)
    ap.add_argument("dir", nargs="?", default=here)
    a = ap.parse_args()
    if (a.coarsen != 1 or a.total_time is not None) and os.path.abspath(a.dir) == here:
        ap.error("a coarsened or shortened case goes to another folder")
    os.makedirs(a.dir, exist_ok=True)
    for name, cell, west, south, east, north in REGIONS:
        write_topography(os.path.join(a.dir, "topo_%s.asc" % name), name, cell * a.coarsen, west, south, east, north)
    name, cell, west, south, east, north = REGIONS[-1]
    write_sea_wall(os.path.join(a.dir, "seawall_%s.asc" % name), cell * a.coarsen, west, south, east, north)
    if a.coarsen != 1 or a.total_time is not None:
        adjust_case_xml(os.path.join(here, "case.xml"), os.path.join(a.dir, "case.xml"), a.coarsen, a.total_time)


if __name__ == "__main__":
    main()
