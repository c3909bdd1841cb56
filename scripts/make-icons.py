#!/usr/bin/env python3
"""Renders packaging/varnel.svg into the icons that are kept in the tree:

  packaging/windows/varnel.ico   the Windows programs' icon: 16, 24, 32, 48, 64 and 128 px as
                                 32-bit bitmaps with alpha (what Windows XP reads), 256 px as PNG
  packaging/icons/varnel-N.png   the same sizes for the Qt window's icon (a Qt resource)

Run it again after changing the SVG and commit what it writes:

  python3 scripts/make-icons.py

The SVG is drawn by Debian's own libraries, librsvg (librsvg2-2) onto cairo (libcairo2), called
through ctypes, so that nothing beyond them and python3 is needed. The outputs are committed
rather than made by the build: a build machine needs no SVG renderer, and every build carries the
same pixels.
"""

import ctypes
import ctypes.util
import os
import struct
import sys
import tempfile

SIZES = (16, 24, 32, 48, 64, 128, 256)
# Entries up to this size are bitmaps; Windows XP cannot read the PNG form, and Vista and later
# read both. The 256 px entry as a bitmap would be 256 KiB for no gain.
LARGEST_BITMAP = 128
CAIRO_FORMAT_ARGB32 = 0


class RsvgRectangle(ctypes.Structure):
    _fields_ = [("x", ctypes.c_double), ("y", ctypes.c_double),
                ("width", ctypes.c_double), ("height", ctypes.c_double)]


def load_library(name, soname):
    path = ctypes.util.find_library(name) or soname
    try:
        return ctypes.CDLL(path)
    except OSError as error:
        sys.exit(f"make-icons: {soname} is missing ({error}); apt-get install librsvg2-2 libcairo2")


def bind_libraries():
    cairo = load_library("cairo", "libcairo.so.2")
    rsvg = load_library("rsvg-2", "librsvg-2.so.2")
    cairo.cairo_image_surface_create.restype = ctypes.c_void_p
    cairo.cairo_image_surface_create.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.c_int]
    cairo.cairo_create.restype = ctypes.c_void_p
    cairo.cairo_create.argtypes = [ctypes.c_void_p]
    cairo.cairo_destroy.argtypes = [ctypes.c_void_p]
    cairo.cairo_surface_flush.argtypes = [ctypes.c_void_p]
    cairo.cairo_surface_destroy.argtypes = [ctypes.c_void_p]
    cairo.cairo_image_surface_get_data.restype = ctypes.POINTER(ctypes.c_ubyte)
    cairo.cairo_image_surface_get_data.argtypes = [ctypes.c_void_p]
    cairo.cairo_image_surface_get_stride.argtypes = [ctypes.c_void_p]
    cairo.cairo_surface_write_to_png.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
    rsvg.rsvg_handle_new_from_file.restype = ctypes.c_void_p
    rsvg.rsvg_handle_new_from_file.argtypes = [ctypes.c_char_p, ctypes.c_void_p]
    rsvg.rsvg_handle_render_document.restype = ctypes.c_int
    rsvg.rsvg_handle_render_document.argtypes = [
        ctypes.c_void_p, ctypes.c_void_p, ctypes.POINTER(RsvgRectangle), ctypes.c_void_p]
    return cairo, rsvg


class Rendering:
    """One size of the icon: straight (not premultiplied) BGRA rows, top row first, and the PNG."""

    def __init__(self, size, bgra_rows, png):
        self.size = size
        self.bgra_rows = bgra_rows
        self.png = png


def render(cairo, rsvg, svg_path, size):
    handle = rsvg.rsvg_handle_new_from_file(svg_path.encode(), None)
    if not handle:
        sys.exit(f"make-icons: librsvg cannot read {svg_path}")
    surface = cairo.cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size)
    context = cairo.cairo_create(surface)
    viewport = RsvgRectangle(0, 0, size, size)
    if not rsvg.rsvg_handle_render_document(handle, context, ctypes.byref(viewport), None):
        sys.exit(f"make-icons: librsvg cannot draw {svg_path} at {size} px")
    cairo.cairo_destroy(context)
    cairo.cairo_surface_flush(surface)
    stride = cairo.cairo_image_surface_get_stride(surface)
    data = ctypes.string_at(cairo.cairo_image_surface_get_data(surface), stride * size)
    rows = [unpremultiplied(data[y * stride:y * stride + size * 4]) for y in range(size)]
    with tempfile.TemporaryDirectory() as folder:
        png_path = os.path.join(folder, "icon.png")
        cairo.cairo_surface_write_to_png(surface, png_path.encode())
        with open(png_path, "rb") as png_file:
            png = png_file.read()
    cairo.cairo_surface_destroy(surface)
    return Rendering(size, rows, png)


def unpremultiplied(row):
    """Cairo keeps colours multiplied by alpha (B, G, R, A in memory on a little-endian host);
    an icon's bitmap holds them straight."""
    out = bytearray(row)
    for i in range(0, len(out), 4):
        alpha = out[i + 3]
        if 0 < alpha < 255:
            for c in range(3):
                out[i + c] = min(255, (out[i + c] * 255 + alpha // 2) // alpha)
    return bytes(out)


def bitmap_entry(rendering):
    """A 32-bit device-independent bitmap with its AND mask, as an icon file holds it: the header
    gives twice the height (colours, then mask), both stored bottom row first."""
    size = rendering.size
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colours = b"".join(reversed(rendering.bgra_rows))
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rendering.bgra_rows):
        bits = bytearray(mask_stride)
        for x in range(size):
            if row[x * 4 + 3] == 0:  # fully transparent: shown through on displays without alpha
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + colours + bytes(mask)


def icon_file(renderings):
    images = [bitmap_entry(r) if r.size <= LARGEST_BITMAP else r.png for r in renderings]
    offset = 6 + 16 * len(images)
    directory = struct.pack("<HHH", 0, 1, len(images))
    for rendering, image in zip(renderings, images):
        side = rendering.size if rendering.size < 256 else 0  # 0 stands for 256
        directory += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return directory + b"".join(images)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    svg_path = os.path.join(root, "packaging", "varnel.svg")
    cairo, rsvg = bind_libraries()
    renderings = [render(cairo, rsvg, svg_path, size) for size in SIZES]

    ico_path = os.path.join(root, "packaging", "windows", "varnel.ico")
    with open(ico_path, "wb") as ico:
        ico.write(icon_file(renderings))
    print(ico_path)
    png_folder = os.path.join(root, "packaging", "icons")
    os.makedirs(png_folder, exist_ok=True)
    for rendering in renderings:
        png_path = os.path.join(png_folder, f"varnel-{rendering.size}.png")
        with open(png_path, "wb") as png:
            png.write(rendering.png)
        print(png_path)


if __name__ == "__main__":
    main()
