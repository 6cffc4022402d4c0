#!/usr/bin/env python3
"""Writes the topography of the small solver case: a 60 x 40 basin of 500 m
cells, 200 m deep offshore, shoaling to 20 m on its eastern side."""
import os
import struct

NX, NY, CELL = 60, 40, 500.0
X0, Y0 = -30000.0 + CELL / 2, -20000.0 + CELL / 2

os.makedirs("grids", exist_ok=True)
with open("grids/tpg.bin", "wb") as f:
    f.write(struct.pack("<ddiif", X0, Y0, NX, NY, CELL))
    for j in range(NY):
        for i in range(NX):
            depth = 200.0 - 180.0 * max(0.0, (i - 40) / 19.0)
            f.write(struct.pack("<f", -depth))  # ground elevation, positive up
