#!/usr/bin/env python3
# Renders quorlen.svg at the sizes of the hicolor icon theme into hicolor/NxN/quorlen.png, with
# the system's librsvg and cairo; run it again when the drawing changes (48 px is quorlen.png).
import ctypes
import os
import sys

SIZES = (16, 22, 24, 32, 64, 128, 256)
DRAWN_AT = 48.0  # the drawing's own width and height

rsvg = ctypes.CDLL("librsvg-2.so.2")
cairo = ctypes.CDLL("libcairo.so.2")
rsvg.rsvg_handle_new_from_file.restype = ctypes.c_void_p
rsvg.rsvg_handle_new_from_file.argtypes = [ctypes.c_char_p, ctypes.c_void_p]
rsvg.rsvg_handle_render_cairo.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
cairo.cairo_image_surface_create.restype = ctypes.c_void_p
cairo.cairo_create.restype = ctypes.c_void_p
cairo.cairo_create.argtypes = [ctypes.c_void_p]
cairo.cairo_scale.argtypes = [ctypes.c_void_p, ctypes.c_double, ctypes.c_double]
cairo.cairo_surface_write_to_png.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
CAIRO_FORMAT_ARGB32 = 0


def render(source, size, target):
    handle = rsvg.rsvg_handle_new_from_file(source.encode(), None)
    if not handle:
        sys.exit("cannot read " + source)
    surface = cairo.cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size)
    context = cairo.cairo_create(surface)
    cairo.cairo_scale(context, size / DRAWN_AT, size / DRAWN_AT)
    if not rsvg.rsvg_handle_render_cairo(handle, context):
        sys.exit("cannot draw " + source)
    if cairo.cairo_surface_write_to_png(surface, target.encode()) != 0:
        sys.exit("cannot write " + target)


here = os.path.dirname(os.path.abspath(__file__))
for size in SIZES:
    folder = os.path.join(here, "hicolor", "%dx%d" % (size, size))
    os.makedirs(folder, exist_ok=True)
    render(os.path.join(here, "quorlen.svg"), size, os.path.join(folder, "quorlen.png"))
