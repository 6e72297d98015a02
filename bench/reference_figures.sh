#!/usr/bin/env bash
# The reference image's resident memory in the window, for the largest image it takes (8192 x
# 8192) in each kind of file: an 8-bit RGB PNG, a 16-bit RGB PNG, an RGBA PNG, an interlaced
# RGBA PNG and a JPEG, made here in a temporary folder, each read in a process of its own.
# Needs the system's python3 with numpy and PIL (python3-numpy, python3-pil). Argument: the
# reference_memory binary.
set -eu
memory=$(realpath "$1")
python=/usr/bin/python3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$python" - "$dir" <<'EOF'
import struct, sys, zlib
import numpy as np
from PIL import Image

side = 8192
out = sys.argv[1]
y, x = np.mgrid[0:side, 0:side].astype(np.uint32)
noise = np.random.default_rng(7).integers(0, 32, (side, side), dtype=np.uint32)
r = ((x * 255) // (side - 1) ^ noise).astype(np.uint8)
g = ((y * 255) // (side - 1)).astype(np.uint8)
b = ((x + y) % 256).astype(np.uint8)
rgb = np.dstack([r, g, b])
Image.fromarray(rgb, "RGB").save(f"{out}/rgb8.png", compress_level=1)
a = ((x ^ y) % 256).astype(np.uint8)
rgba = Image.fromarray(np.dstack([r, g, b, a]), "RGBA")
rgba.save(f"{out}/rgba8.png", compress_level=1)
Image.fromarray(rgb, "RGB").save(f"{out}/photo.jpg", quality=90)

def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

def write_png(path, header, rows):
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header))
        f.write(chunk(b"IDAT", zlib.compress(rows, 1)) + chunk(b"IEND", b""))

# PIL writes neither 16-bit RGB nor interlaced PNGs: rows of filter 0 by hand.
rgb16 = (rgb.astype(">u2") * 257 + (noise.astype(">u2") % 257)[..., None]).astype(">u2")
rows = np.concatenate([np.zeros((side, 1), np.uint8),
                       rgb16.view(np.uint8).reshape(side, side * 6)], axis=1)
write_png(f"{out}/rgb16.png", struct.pack(">IIBBBBB", side, side, 16, 2, 0, 0, 0), rows.tobytes())
# Adam7: each pass's rows, of its own columns, one after the other.
pixels = np.asarray(rgba)
parts = []
for x0, y0, dx, dy in [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4),
                       (1, 0, 2, 2), (0, 1, 1, 2)]:
    sub = pixels[y0::dy, x0::dx].reshape(-1, (side - x0 + dx - 1) // dx * 4)
    parts.append(np.concatenate([np.zeros((sub.shape[0], 1), np.uint8), sub], axis=1).tobytes())
write_png(f"{out}/rgba8-interlaced.png", struct.pack(">IIBBBBB", side, side, 8, 6, 0, 0, 1),
          b"".join(parts))
EOF
for image in rgb8.png rgb16.png rgba8.png rgba8-interlaced.png photo.jpg; do
  "$memory" "$dir/$image"
done
