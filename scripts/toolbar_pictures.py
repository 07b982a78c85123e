#!/usr/bin/env python3
"""Draws the main window's tool bar pictures and its wallpaper into mainwin/res/toolbar/.

Each button has a 32 x 32 picture. The four buttons that need an archive have a strip of two, side
by side: the picture and its disabled look, greyed and embossed. The wallpaper is a small tile that
the tool bar repeats behind its buttons. The build compiles the PNG files in; run this only to draw
them again (standard library only: shapes are filled with 4 x 4 samples a pixel).
    python3 scripts/toolbar_pictures.py
"""
import math
import os
import struct
import zlib

SIZE = 32
SAMPLES = 4  # per pixel and axis


def write_png(path, width, height, pixels):
    """pixels: rows of (r, g, b, a) tuples, 0-255."""
    raw = b"".join(b"\0" + bytes(v for px in row for v in px) for row in pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        out.write(chunk(b"IEND", b""))


class Canvas:
    def __init__(self, width=SIZE, height=SIZE):
        self.w, self.h = width, height
        self.px = [[(0.0, 0.0, 0.0, 0.0) for _ in range(width)] for _ in range(height)]

    def fill(self, inside, colour, opacity=1.0):
        """Paints colour (r, g, b) wherever inside(x, y) holds, antialiased, source-over."""
        r, g, b = (c / 255.0 for c in colour)
        n = SAMPLES * SAMPLES
        for y in range(self.h):
            for x in range(self.w):
                hits = 0
                for sy in range(SAMPLES):
                    for sx in range(SAMPLES):
                        if inside(x + (sx + 0.5) / SAMPLES, y + (sy + 0.5) / SAMPLES):
                            hits += 1
                if not hits:
                    continue
                a = opacity * hits / n
                dr, dg, db, da = self.px[y][x]
                oa = a + da * (1 - a)
                if oa <= 0:
                    continue
                mix = lambda s, d: (s * a + d * da * (1 - a)) / oa
                self.px[y][x] = (mix(r, dr), mix(g, dg), mix(b, db), oa)

    def rows(self):
        return [[tuple(int(round(max(0.0, min(1.0, v)) * 255)) for v in px) for px in row] for row in self.px]

    def save(self, path):
        write_png(path, self.w, self.h, self.rows())


# ---- shapes: each a test of a point ----

def polygon(points):
    def inside(x, y):
        hit = False
        for (x1, y1), (x2, y2) in zip(points, points[1:] + points[:1]):
            if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
                hit = not hit
        return hit
    return inside


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r, width):
    return lambda x, y: (r - width) ** 2 <= (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def segment(x1, y1, x2, y2, width):
    """A stroke with round ends."""
    dx, dy = x2 - x1, y2 - y1
    length2 = dx * dx + dy * dy

    def inside(x, y):
        t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((x - x1) * dx + (y - y1) * dy) / length2))
        px, py = x1 + t * dx, y1 + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= (width / 2) ** 2
    return inside


def outline(points, width=1.0):
    strokes = [segment(x1, y1, x2, y2, width) for (x1, y1), (x2, y2) in zip(points, points[1:] + points[:1])]
    return lambda x, y: any(s(x, y) for s in strokes)


def rounded(x1, y1, x2, y2, r):
    def inside(x, y):
        if not (x1 <= x <= x2 and y1 <= y <= y2):
            return False
        cx = min(max(x, x1 + r), x2 - r)
        cy = min(max(y, y1 + r), y2 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def minus(shape, hole):
    return lambda x, y: shape(x, y) and not hole(x, y)


# ---- colours ----

INK = (60, 60, 66)
PAPER = (252, 252, 248)
FOLD = (214, 214, 206)
LINES = (150, 160, 176)
FOLDER = (232, 182, 70)
FOLDER_DARK = (196, 140, 40)
FOLDER_FRONT = (246, 204, 104)
GREEN = (56, 150, 60)
GREEN_DARK = (30, 100, 36)
RED = (204, 44, 40)
RED_DARK = (140, 24, 20)
BLUE = (44, 104, 196)
BLUE_DARK = (24, 64, 140)
BOX = (186, 140, 90)
BOX_DARK = (128, 88, 50)
BOX_LID = (210, 168, 116)
GLASS = (200, 226, 248)
GOLD = (250, 200, 40)


def page(c, left=7, top=3, right=25, bottom=29, corner=6, lines=True):
    body = [(left, top), (right - corner, top), (right, top + corner), (right, bottom), (left, bottom)]
    c.fill(polygon(body), PAPER)
    c.fill(polygon([(right - corner, top), (right - corner, top + corner), (right, top + corner)]), FOLD)
    c.fill(outline(body, 1.2), INK)
    c.fill(segment(right - corner, top, right - corner, top + corner, 1.0), INK)
    c.fill(segment(right - corner, top + corner, right, top + corner, 1.0), INK)
    if lines:
        for y in range(top + corner + 4, bottom - 3, 4):
            c.fill(segment(left + 3, y, right - 3, y, 1.2), LINES)


def draw_new():
    c = Canvas()
    page(c, 6, 5, 24, 30)
    # A spark for "new", at the page's top left.
    star = []
    for k in range(10):
        angle = -math.pi / 2 + k * math.pi / 5
        radius = 6.5 if k % 2 == 0 else 2.6
        star.append((8.5 + radius * math.cos(angle), 8.5 + radius * math.sin(angle)))
    c.fill(polygon(star), GOLD)
    c.fill(outline(star, 0.9), FOLDER_DARK)
    return c


def draw_open():
    c = Canvas()
    back = [(3, 8), (12, 8), (15, 11), (27, 11), (27, 26), (3, 26)]
    c.fill(polygon(back), FOLDER)
    c.fill(outline(back, 1.2), FOLDER_DARK)
    page(c, 8, 4, 24, 22, 4, lines=False)
    front = [(3, 26), (7, 15), (30, 15), (26, 26)]
    c.fill(polygon(front), FOLDER_FRONT)
    c.fill(outline(front, 1.2), FOLDER_DARK)
    return c


def draw_add():
    c = Canvas()
    plus = union(rounded(13, 4, 19, 28, 1.5), rounded(4, 13, 28, 19, 1.5))
    c.fill(union(rounded(12, 3, 20, 29, 2), rounded(3, 12, 29, 20, 2)), GREEN_DARK)
    c.fill(plus, GREEN)
    c.fill(union(rounded(14, 5, 16, 14, 1), rounded(5, 14, 14, 16, 1)), (120, 200, 120))
    return c


def box(c):
    c.fill(polygon([(4, 16), (28, 16), (28, 29), (4, 29)]), BOX)
    c.fill(polygon([(3, 12), (29, 12), (29, 17), (3, 17)]), BOX_LID)
    c.fill(outline([(4, 16), (28, 16), (28, 29), (4, 29)], 1.2), BOX_DARK)
    c.fill(outline([(3, 12), (29, 12), (29, 17), (3, 17)], 1.2), BOX_DARK)
    c.fill(rounded(12, 19, 20, 22, 1), BOX_DARK)


def draw_extract():
    c = Canvas()
    box(c)
    arrow = [(16, 1), (25, 9), (19.5, 9), (19.5, 15), (12.5, 15), (12.5, 9), (7, 9)]
    c.fill(polygon(arrow), BLUE)
    c.fill(outline(arrow, 1.1), BLUE_DARK)
    return c


def draw_delete():
    c = Canvas()
    c.fill(union(segment(7, 7, 25, 25, 8), segment(25, 7, 7, 25, 8)), RED_DARK)
    c.fill(union(segment(7, 7, 25, 25, 5.6), segment(25, 7, 7, 25, 5.6)), RED)
    c.fill(segment(8, 7.5, 12, 11.5, 1.6), (240, 130, 120))
    return c


def draw_view():
    c = Canvas()
    page(c, 4, 2, 22, 27)
    c.fill(segment(21, 21, 28, 28, 5), INK)
    c.fill(circle(16, 16, 7.5), GLASS, 0.85)
    c.fill(ring(16, 16, 8, 2.2), INK)
    c.fill(segment(12.5, 13, 14.5, 11, 1.4), (255, 255, 255))
    return c


def draw_about():
    c = Canvas()
    c.fill(circle(16, 16, 14), BLUE_DARK)
    c.fill(circle(16, 16, 12.8), BLUE)
    c.fill(circle(16, 9, 2.3), (255, 255, 255))
    c.fill(union(rounded(14, 13, 18.2, 24, 1), rounded(12, 22, 20, 25, 1), rounded(12.5, 13, 16, 15.4, 0.8)),
           (255, 255, 255))
    return c


def disabled(c):
    """The greyed look: the picture's shape in a flat grey with a white edge below and right, as
    disabled buttons have always been drawn."""
    out = Canvas(c.w, c.h)
    for y in range(c.h):
        for x in range(c.w):
            r, g, b, a = c.px[y][x]
            grey = 0.52 + 0.30 * (0.30 * r + 0.59 * g + 0.11 * b)
            shadow = c.px[y - 1][x - 1][3] if x > 0 and y > 0 else 0.0
            # White where the shifted shape shows past the shape itself, the grey shape on top.
            wa = shadow * (1 - a) * 0.9
            oa = a + wa * (1 - a)
            if oa <= 0:
                continue
            v = (grey * a + 1.0 * wa * (1 - a)) / oa
            out.px[y][x] = (v, v, v, oa)
    return out


def wallpaper():
    """A soft tile: light warm grey with fine diagonal lines, quiet enough to read over."""
    c = Canvas(16, 16)
    base = (236, 234, 229)
    line = (226, 223, 216)
    for y in range(16):
        for x in range(16):
            colour = line if (x + y) % 8 in (0, 1) else base
            c.px[y][x] = tuple(v / 255.0 for v in colour) + (1.0,)
    return c


def strip(*canvases):
    """The pictures side by side, as a button's glyph strip."""
    out = Canvas(sum(c.w for c in canvases), canvases[0].h)
    x = 0
    for c in canvases:
        for y in range(c.h):
            out.px[y][x:x + c.w] = c.px[y]
        x += c.w
    return out


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "mainwin", "res", "toolbar")
    os.makedirs(folder, exist_ok=True)
    pictures = {
        "NEWBTN": (draw_new(), False),
        "OPENBTN": (draw_open(), False),
        "ADDBTN": (draw_add(), True),
        "EXTRACTBTN": (draw_extract(), True),
        "DELETEBTN": (draw_delete(), True),
        "VIEWBTN": (draw_view(), True),
        "ABOUTBTN": (draw_about(), False),
    }
    for name, (canvas, with_disabled) in pictures.items():
        glyph = strip(canvas, disabled(canvas)) if with_disabled else canvas
        glyph.save(os.path.join(folder, name + ".png"))
    wallpaper().save(os.path.join(folder, "WALLPAPER.png"))


if __name__ == "__main__":
    main()
