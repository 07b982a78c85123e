#!/usr/bin/env python3
"""Draws the add dialog's five browser buttons into dialogs/res/: one level up, and the view styles
large icons, small icons, list and details. Each is a 16 x 16 picture; the build compiles the PNG
files in, so run this only to draw them again (standard library only, with the shapes and colours
of toolbar_pictures.py).
    python3 scripts/browser_buttons.py
"""
import os

from toolbar_pictures import (BLUE, BLUE_DARK, FOLDER, FOLDER_DARK, FOLDER_FRONT, GREEN, GREEN_DARK, INK,
                              LINES, Canvas, polygon, rounded, segment, union)

SIZE = 16


def draw_up():
    c = Canvas(SIZE, SIZE)
    c.fill(union(rounded(1, 4, 7, 7, 1), rounded(1, 5, 15, 15, 1)), FOLDER_DARK)
    c.fill(rounded(2, 7, 14, 14, 0.8), FOLDER_FRONT)
    c.fill(rounded(2, 7, 14, 8.2, 0.4), FOLDER)
    arrow = union(polygon([(8, 1.5), (13.5, 7), (10, 7), (10, 12), (6, 12), (6, 7), (2.5, 7)]))
    c.fill(arrow, GREEN_DARK)
    c.fill(polygon([(8, 3), (11.6, 6.2), (9.2, 6.2), (9.2, 11.2), (6.8, 11.2), (6.8, 6.2), (4.4, 6.2)]), GREEN)
    return c


def icon(c, x, y, size):
    """A small picture of a document icon at (x, y): a blue square with a darker rim."""
    c.fill(rounded(x, y, x + size, y + size, 0.8), BLUE_DARK)
    c.fill(rounded(x + 1, y + 1, x + size - 1, y + size - 1, 0.5), BLUE)


def draw_large():
    c = Canvas(SIZE, SIZE)
    for x in (1.5, 9):
        for y in (1.5, 9):
            icon(c, x, y, 5.5)
    return c


def line(c, x1, x2, y):
    c.fill(segment(x1, y, x2, y, 1.4), INK)


def draw_small():
    c = Canvas(SIZE, SIZE)
    for x in (1, 9):
        for y in (2, 7, 12):
            icon(c, x, y - 1.5, 3)
            line(c, x + 4.2, x + 6, y)
    return c


def draw_list():
    c = Canvas(SIZE, SIZE)
    for y in (2, 6, 10, 14):
        icon(c, 1, y - 1.5, 3)
        line(c, 5.5, 14.5, y)
    return c


def draw_details():
    c = Canvas(SIZE, SIZE)
    c.fill(rounded(0.5, 0.5, 15.5, 3.5, 0.5), LINES)
    for y in (6, 9.5, 13):
        icon(c, 1, y - 1.5, 3)
        line(c, 5.5, 8.5, y)
        line(c, 10.5, 14.5, y)
    return c


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "dialogs", "res")
    os.makedirs(folder, exist_ok=True)
    pictures = {
        "UPLEVEL": draw_up(),
        "LARGEICONS": draw_large(),
        "SMALLICONS": draw_small(),
        "LISTVIEW": draw_list(),
        "DETAILSVIEW": draw_details(),
    }
    for name, canvas in pictures.items():
        canvas.save(os.path.join(folder, name + ".png"))


if __name__ == "__main__":
    main()
