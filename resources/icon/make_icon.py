#!/usr/bin/env python3
"""Draws Lystrel's program icon and writes it as 256-colour images.

The picture: a sheet of paper with a folded corner, four playlist rows (a bullet and a line
each) and an eighth note in front of its lower right corner. It is described once, in a grid
of 32 units, and rendered at any size by supersampling, then reduced to a palette of at most
256 colours.

    python3 resources/icon/make_icon.py            # writes the files beside this script

Writes lystrel-32.png (the program's window icon, compiled in), lystrel-64.png and
lystrel-128.png (larger renderings for the desktop's icon theme), all 8-bit palette PNGs
with transparency, and lystrel.ico (one 32 x 32 image of 256 colours with a transparency
mask, for Windows). Standard library only; the output is the same on every run.
"""

import math
import os
import struct
import sys
import zlib

GRID = 32.0
SAMPLES_32 = 6  # per pixel and axis at 32 x 32; larger sizes need fewer

# Colours, RGB.
INK = (38, 50, 72)          # outlines
PAPER = (253, 252, 245)
FOLD = (214, 220, 230)
ROW = (46, 118, 214)        # playlist rows
BULLET = (24, 82, 170)
NOTE = (236, 96, 24)        # the note
NOTE_LIGHT = (255, 160, 90)


# --- shapes as signed distances (negative inside), in grid units ------------------------------

def box(x, y, left, top, right, bottom):
    dx = max(left - x, 0.0, x - right)
    dy = max(top - y, 0.0, y - bottom)
    if dx > 0 or dy > 0:
        return math.hypot(dx, dy)
    return -min(x - left, right - x, y - top, bottom - y)


def half_plane(x, y, ax, ay, bx, by):
    """Distance to the line a-b, negative on its left side (seen from a towards b)."""
    nx, ny = by - ay, -(bx - ax)
    length = math.hypot(nx, ny)
    return ((x - ax) * nx + (y - ay) * ny) / length


def segment(x, y, ax, ay, bx, by, radius):
    vx, vy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy)))
    return math.hypot(x - ax - t * vx, y - ay - t * vy) - radius


def ellipse(x, y, cx, cy, rx, ry, angle):
    c, s = math.cos(angle), math.sin(angle)
    u = ((x - cx) * c + (y - cy) * s) / rx
    v = (-(x - cx) * s + (y - cy) * c) / ry
    return (math.hypot(u, v) - 1.0) * min(rx, ry)


# The sheet: a box with its top right corner cut off along the fold.
SHEET = (4.0, 2.0, 24.0, 30.0)
FOLD_AT = 7.0


def sheet(x, y):
    left, top, right, bottom = SHEET
    cut = half_plane(x, y, right - FOLD_AT, top, right, top + FOLD_AT)
    return max(box(x, y, left, top, right, bottom), cut)


def fold(x, y):
    left, top, right, bottom = SHEET
    a = (right - FOLD_AT, top)
    b = (right, top + FOLD_AT)
    c = (right - FOLD_AT, top + FOLD_AT)
    return max(half_plane(x, y, *a, *b), half_plane(x, y, *b, *c), half_plane(x, y, *c, *a))


ROWS = [(9.0, 19.0), (13.0, 19.0), (17.0, 16.0), (21.0, 14.0)]  # (y, right end)


def rows(x, y):
    return min(box(x, y, 11.0, ry - 1.0, right, ry + 1.0) for ry, right in ROWS)


def bullets(x, y):
    return min(box(x, y, 7.0, ry - 1.0, 9.0, ry + 1.0) for ry, _ in ROWS)


HEAD = (20.0, 25.2, 4.1, 2.9, -0.45)
STEM = (23.1, 9.5, 23.1, 24.4)


def note(x, y):
    head = ellipse(x, y, *HEAD)
    stem = segment(x, y, *STEM, 0.95)
    flag = min(segment(x, y, 23.1, 10.0, 26.6, 13.6, 1.0),
               segment(x, y, 26.6, 13.6, 27.2, 17.6, 0.9),
               segment(x, y, 27.2, 17.6, 26.0, 20.2, 0.8))
    return min(head, stem, flag)


def note_shine(x, y):
    cx, cy, rx, ry, angle = HEAD
    return ellipse(x, y, cx - 1.3, cy - 0.8, 1.4, 0.8, angle)


# Layers from the back to the front: (distance function, grow by, colour).
LAYERS = [
    (sheet, 0.0, INK),
    (sheet, -1.0, PAPER),
    (fold, 0.0, INK),
    (fold, -1.0, FOLD),
    (bullets, 0.0, BULLET),
    (rows, 0.0, ROW),
    (note, 1.1, INK),
    (note, 0.0, NOTE),
    (note_shine, 0.0, NOTE_LIGHT),
]


def render(size):
    """The picture at size x size: rows of (r, g, b, a) floats, colours not premultiplied."""
    scale = GRID / size
    samples = max(2, SAMPLES_32 * 32 // size)
    step = 1.0 / samples
    image = []
    for py in range(size):
        row = []
        for px in range(size):
            r = g = b = a = 0.0  # premultiplied
            for sy in range(samples):
                for sx in range(samples):
                    x = (px + (sx + 0.5) * step) * scale
                    y = (py + (sy + 0.5) * step) * scale
                    cr = cg = cb = ca = 0.0
                    for shape, grow, colour in LAYERS:
                        if shape(x, y) <= grow:
                            cr, cg, cb, ca = colour[0], colour[1], colour[2], 1.0
                    r += cr * ca
                    g += cg * ca
                    b += cb * ca
                    a += ca
            n = samples * samples
            if a > 0:
                row.append((r / a, g / a, b / a, a / n))
            else:
                row.append((0.0, 0.0, 0.0, 0.0))
        image.append(row)
    return image


# --- reduction to a palette ------------------------------------------------------------------

def median_cut(colours, limit):
    """Reduces a {colour tuple: count} table to at most limit colours; gives the palette and a
    map from every colour to its palette index."""
    boxes = [list(colours.items())]
    while len(boxes) < limit:
        # Split the box with the widest channel range, weighted by its pixel count.
        best, best_score, best_channel = None, 0, 0
        for i, items in enumerate(boxes):
            if len(items) < 2:
                continue
            for channel in range(len(items[0][0])):
                values = [c[channel] for c, _ in items]
                score = (max(values) - min(values)) * sum(n for _, n in items)
                if score > best_score:
                    best, best_score, best_channel = i, score, channel
        if best is None:
            break
        items = sorted(boxes.pop(best), key=lambda item: (item[0][best_channel], item[0]))
        total = sum(n for _, n in items)
        running, cut = 0, 1
        for k, (_, n) in enumerate(items):
            running += n
            if running * 2 >= total:
                cut = max(1, min(len(items) - 1, k + 1))
                break
        boxes[best:best] = [items[:cut], items[cut:]]
    palette, index = [], {}
    for items in boxes:
        total = sum(n for _, n in items)
        mean = tuple(int(round(sum(c[ch] * n for c, n in items) / total))
                     for ch in range(len(items[0][0])))
        for c, _ in items:
            index[c] = len(palette)
        palette.append(mean)
    return palette, index


def quantise(image, keep_alpha):
    """Gives (palette of RGBA, rows of indexes). Fully transparent pixels share index 0.
    Without keep_alpha, pixels are either transparent (alpha below one half) or opaque."""
    def key(pixel):
        r, g, b, a = pixel
        if keep_alpha:
            alpha = int(round(a * 255))
        else:
            alpha = 255 if a >= 0.5 else 0
        if alpha == 0:
            return None
        return (int(round(r)), int(round(g)), int(round(b)), alpha)

    counts = {}
    for row in image:
        for pixel in row:
            k = key(pixel)
            if k is not None:
                counts[k] = counts.get(k, 0) + 1
    palette, index = median_cut(counts, 255)
    palette = [(0, 0, 0, 0)] + palette
    rows = [[0 if key(p) is None else index[key(p)] + 1 for p in row] for row in image]
    return palette, rows


# --- files -----------------------------------------------------------------------------------

def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def write_png(path, palette, rows):
    size = len(rows)
    palette = palette + [(0, 0, 0, 255)] * (256 - len(palette))  # a full 256-colour table
    raw = b"".join(b"\0" + bytes(row) for row in rows)
    alphas = bytes(c[3] for c in palette).rstrip(b"\xff")
    data = (b"\x89PNG\r\n\x1a\n"
            + png_chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 3, 0, 0, 0))
            + png_chunk(b"PLTE", b"".join(bytes(c[:3]) for c in palette))
            + png_chunk(b"tRNS", alphas)
            + png_chunk(b"IDAT", zlib.compress(raw, 9))
            + png_chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(data)


def write_ico(path, palette, rows):
    """One 32 x 32 image, 8 bits per pixel (256 colours) with a 1-bit transparency mask."""
    size = len(rows)
    palette = palette + [(0, 0, 0, 255)] * (256 - len(palette))
    colours = b"".join(bytes((c[2], c[1], c[0], 0)) for c in palette)
    xor = b"".join(bytes(row) for row in reversed(rows))  # bottom-up; 32 bytes a row
    mask_row_bytes = ((size + 31) // 32) * 4
    mask = b""
    for row in reversed(rows):
        bits = 0
        for i, index in enumerate(row):
            if index == 0:
                bits |= 1 << (mask_row_bytes * 8 - 1 - i)
        mask += bits.to_bytes(mask_row_bytes, "big")
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 8, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image = header + colours + xor + mask
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", size, size, 0, 0, 1, 8,
                                                           len(image), 6 + 16)
    with open(path, "wb") as f:
        f.write(directory + image)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for size in (32, 64, 128):
        palette, rows = quantise(render(size), keep_alpha=True)
        write_png(os.path.join(here, "lystrel-%d.png" % size), palette, rows)
        if size == 32:
            ico_palette, ico_rows = quantise(render(size), keep_alpha=False)
            write_ico(os.path.join(here, "lystrel.ico"), ico_palette, ico_rows)
    return 0


if __name__ == "__main__":
    sys.exit(main())
