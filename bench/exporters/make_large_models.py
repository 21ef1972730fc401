#!/usr/bin/env python3
"""Writes the large input files of the exporter timing runs: a wavy grid of
TRIANGLES triangles (default 1,000,000) with normals and texture
coordinates, as a binary glTF (indexed, one primitive) and as an OBJ (v/vt/vn
faces), into FOLDER.

Usage: bench/exporters/make_large_models.py FOLDER [--triangles N]
"""

import argparse
import array
import json
import math
import os
import struct
import sys


def grid(triangles):
    cells_x = 1000
    cells_y = max(1, triangles // (2 * cells_x))
    positions = array.array("f")
    normals = array.array("f")
    uvs = array.array("f")
    for j in range(cells_y + 1):
        for i in range(cells_x + 1):
            x, y = i * 0.01, j * 0.01
            # A gentle wave, so positions and normals are not all alike.
            h = 0.05 * math.sin(x * 7.0) * math.cos(y * 5.0)
            dx = 0.35 * math.cos(x * 7.0) * math.cos(y * 5.0)
            dy = -0.25 * math.sin(x * 7.0) * math.sin(y * 5.0)
            length = math.sqrt(dx * dx + dy * dy + 1.0)
            positions.extend((x, h, y))
            normals.extend((-dx / length, 1.0 / length, -dy / length))
            uvs.extend((i / cells_x, j / cells_y))
    indices = array.array("I")
    row = cells_x + 1
    for j in range(cells_y):
        for i in range(cells_x):
            a = j * row + i
            indices.extend((a, a + row, a + 1, a + 1, a + row, a + row + 1))
    return positions, normals, uvs, indices


def write_glb(path, positions, normals, uvs, indices):
    blobs = [positions.tobytes(), normals.tobytes(), uvs.tobytes(), indices.tobytes()]
    offsets, at = [], 0
    for blob in blobs:
        offsets.append(at)
        at += len(blob)
    count = len(positions) // 3
    xs, ys, zs = positions[0::3], positions[1::3], positions[2::3]
    doc = {
        "asset": {"version": "2.0", "generator": "make_large_models.py"},
        "scene": 0,
        "scenes": [{"nodes": [0]}],
        "nodes": [{"name": "Grid", "mesh": 0}],
        "meshes": [{"primitives": [{"attributes": {"POSITION": 0, "NORMAL": 1, "TEXCOORD_0": 2}, "indices": 3,
                                    "material": 0}]}],
        "materials": [{"name": "GridMaterial", "pbrMetallicRoughness": {"baseColorFactor": [0.6, 0.7, 0.8, 1.0]}}],
        "buffers": [{"byteLength": at}],
        "bufferViews": [
            {"buffer": 0, "byteOffset": offsets[0], "byteLength": len(blobs[0]), "target": 34962},
            {"buffer": 0, "byteOffset": offsets[1], "byteLength": len(blobs[1]), "target": 34962},
            {"buffer": 0, "byteOffset": offsets[2], "byteLength": len(blobs[2]), "target": 34962},
            {"buffer": 0, "byteOffset": offsets[3], "byteLength": len(blobs[3]), "target": 34963},
        ],
        "accessors": [
            {"bufferView": 0, "componentType": 5126, "count": count, "type": "VEC3",
             "min": [min(xs), min(ys), min(zs)], "max": [max(xs), max(ys), max(zs)]},
            {"bufferView": 1, "componentType": 5126, "count": count, "type": "VEC3"},
            {"bufferView": 2, "componentType": 5126, "count": count, "type": "VEC2"},
            {"bufferView": 3, "componentType": 5125, "count": len(indices), "type": "SCALAR"},
        ],
    }
    text = json.dumps(doc, separators=(",", ":")).encode()
    text += b" " * (-len(text) % 4)
    binary = b"".join(blobs)
    binary += b"\0" * (-len(binary) % 4)
    total = 12 + 8 + len(text) + 8 + len(binary)
    with open(path, "wb") as out:
        out.write(struct.pack("<4sII", b"glTF", 2, total))
        out.write(struct.pack("<I4s", len(text), b"JSON"))
        out.write(text)
        out.write(struct.pack("<I4s", len(binary), b"BIN\0"))
        out.write(binary)


def write_obj(path, positions, normals, uvs, indices):
    with open(path, "w") as out:
        out.write("# make_large_models.py\no Grid\n")
        out.write("".join("v %.6f %.6f %.6f\n" % tuple(positions[k:k + 3]) for k in range(0, len(positions), 3)))
        out.write("".join("vt %.6f %.6f\n" % tuple(uvs[k:k + 2]) for k in range(0, len(uvs), 2)))
        out.write("".join("vn %.6f %.6f %.6f\n" % tuple(normals[k:k + 3]) for k in range(0, len(normals), 3)))
        faces = []
        for k in range(0, len(indices), 3):
            a, b, c = indices[k] + 1, indices[k + 1] + 1, indices[k + 2] + 1
            faces.append("f %d/%d/%d %d/%d/%d %d/%d/%d\n" % (a, a, a, b, b, b, c, c, c))
        out.write("".join(faces))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder")
    parser.add_argument("--triangles", type=int, default=1_000_000)
    args = parser.parse_args()
    os.makedirs(args.folder, exist_ok=True)
    positions, normals, uvs, indices = grid(args.triangles)
    write_glb(os.path.join(args.folder, "grid.glb"), positions, normals, uvs, indices)
    write_obj(os.path.join(args.folder, "grid.obj"), positions, normals, uvs, indices)
    print("%d triangles, %d vertices" % (len(indices) // 3, len(positions) // 3))
    return 0


if __name__ == "__main__":
    sys.exit(main())
