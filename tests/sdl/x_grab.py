#!/usr/bin/env python3
"""Reads what an X display shows, through libX11 (standard library and ctypes only).

  x_grab.py OUT.png [WINDOW_ID]    the root window (or that window) as an RGB PNG
  x_grab.py --picture WINDOW_ID    prints the bounding box of the window's non-black pixels
                                   as "X Y W H" in the window's own coordinates
  x_grab.py --digest WINDOW_ID     prints a digest of the window's size and pixels, to see
                                   whether its picture changes
  x_grab.py --window-manager       exits 0 when a window manager runs on the display
  x_grab.py --geometry WINDOW_ID   prints the window's inside as "X Y W H", X and Y on the
                                   screen (xdotool counts the frame in twice under some managers)
  x_grab.py --cursor               prints "hidden" when the pointer's image is blank (as a
                                   program that hides the pointer sets it), else "shown WxH"
  x_grab.py --resize-through WINDOW_ID W1 H1 W2 H2
                                   resizes the window to W1xH1 and at once to W2xH2 in one
                                   request batch, as a quick drag of its edge and back does: the
                                   program sees both sizes in one go

The tests use it to see the picture the desktop window really shows, as the X server holds it.
"""
import ctypes
import ctypes.util
import hashlib
import struct
import sys
import zlib

ZPIXMAP = 2
ALL_PLANES = 0xFFFFFFFF


class XImage(ctypes.Structure):
    _fields_ = [
        ("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
        ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
        ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
        ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
        ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
        ("bits_per_pixel", ctypes.c_int), ("red_mask", ctypes.c_ulong),
        ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong),
    ]


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("border_width", ctypes.c_int),
                ("depth", ctypes.c_int), ("padding", ctypes.c_byte * 256)]


def open_display():
    """Xlib, with the calls every helper here makes typed, and the display opened."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                         ctypes.POINTER(XWindowAttributes)]
    display = x11.XOpenDisplay(None)
    if not display:
        raise SystemExit("cannot open the X display")
    return x11, display


def grab_raw(window_id=None):
    """The window's size and its pixels as the X server holds them: (w, h, XImage, bytes)."""
    x11, display = open_display()
    x11.XGetImage.restype = ctypes.POINTER(XImage)
    x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                              ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    window = window_id if window_id is not None else x11.XDefaultRootWindow(display)
    attributes = XWindowAttributes()
    if not x11.XGetWindowAttributes(display, window, ctypes.byref(attributes)):
        raise SystemExit(f"no window {window}")
    w, h = attributes.width, attributes.height
    image = x11.XGetImage(display, window, 0, 0, w, h, ALL_PLANES, ZPIXMAP)
    if not image:
        raise SystemExit("XGetImage failed")
    img = image.contents
    return w, h, img, ctypes.string_at(img.data, img.bytes_per_line * h)


def grab(window_id=None):
    """The window's pixels as (width, height, rows of (r, g, b) bytes)."""
    w, h, img, raw = grab_raw(window_id)
    if img.bits_per_pixel not in (16, 32):
        raise SystemExit(f"{img.bits_per_pixel} bits per pixel is not read here")
    rows = []
    for y in range(h):
        if img.bits_per_pixel == 16:
            # Little-endian RGB565, each channel widened to 8 bits.
            line = raw[y * img.bytes_per_line:y * img.bytes_per_line + 2 * w]
            rgb = bytearray()
            for x in range(w):
                v = line[2 * x] | line[2 * x + 1] << 8
                r, g, b = v >> 11, (v >> 5) & 0x3F, v & 0x1F
                rgb += bytes(((r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2)))
            rows.append(bytes(rgb))
            continue
        line = raw[y * img.bytes_per_line:y * img.bytes_per_line + 4 * w]
        # Little-endian BGRX: keep R, G, B in that order.
        rgb = bytearray(3 * w)
        rgb[0::3] = line[2::4]
        rgb[1::3] = line[1::4]
        rgb[2::3] = line[0::4]
        rows.append(bytes(rgb))
    return w, h, rows


def write_png(path, w, h, rows):
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    raw = b"".join(b"\x00" + row for row in rows)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw, 6)))
        out.write(chunk(b"IEND", b""))


def picture_box(w, h, rows):
    """The smallest rectangle holding every non-black pixel."""
    top = next((y for y in range(h) if rows[y].strip(b"\x00")), None)
    if top is None:
        return None
    bottom = next(y for y in range(h - 1, -1, -1) if rows[y].strip(b"\x00"))
    left, right = w, -1
    for y in range(top, bottom + 1):
        row = rows[y]
        lead = len(row) - len(row.lstrip(b"\x00"))
        trail = len(row) - len(row.rstrip(b"\x00"))
        if lead < len(row):
            left = min(left, lead // 3)
            right = max(right, (len(row) - trail - 1) // 3)
    return left, top, right - left + 1, bottom - top + 1


def window_manager_runs():
    x11, display = open_display()
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XGetWindowProperty.argtypes = [
        ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
        ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
        ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
        ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
    atom = x11.XInternAtom(display, b"_NET_SUPPORTING_WM_CHECK", 1)
    if atom == 0:
        return False
    kind, fmt, count, after = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
    data = ctypes.c_void_p()
    status = x11.XGetWindowProperty(display, x11.XDefaultRootWindow(display), atom, 0, 1, 0, 0,
                                    ctypes.byref(kind), ctypes.byref(fmt), ctypes.byref(count),
                                    ctypes.byref(after), ctypes.byref(data))
    return status == 0 and count.value > 0


def geometry(window):
    x11, display = open_display()
    x11.XTranslateCoordinates.argtypes = [
        ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
        ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
        ctypes.POINTER(ctypes.c_ulong)]
    attributes = XWindowAttributes()
    if not x11.XGetWindowAttributes(display, window, ctypes.byref(attributes)):
        raise SystemExit(f"no window {window}")
    x, y, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
    x11.XTranslateCoordinates(display, window, x11.XDefaultRootWindow(display), 0, 0,
                              ctypes.byref(x), ctypes.byref(y), ctypes.byref(child))
    return x.value, y.value, attributes.width, attributes.height


class XFixesCursorImage(ctypes.Structure):
    _fields_ = [("x", ctypes.c_short), ("y", ctypes.c_short), ("width", ctypes.c_ushort),
                ("height", ctypes.c_ushort), ("xhot", ctypes.c_ushort), ("yhot", ctypes.c_ushort),
                ("cursor_serial", ctypes.c_ulong), ("pixels", ctypes.POINTER(ctypes.c_ulong)),
                ("atom", ctypes.c_ulong), ("name", ctypes.c_char_p)]


def cursor_state():
    """What the X server shows at the pointer: "hidden" for a cursor with no visible pixel."""
    x11, display = open_display()
    fixes = ctypes.CDLL(ctypes.util.find_library("Xfixes") or "libXfixes.so.3")
    fixes.XFixesQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                           ctypes.POINTER(ctypes.c_int)]
    fixes.XFixesGetCursorImage.restype = ctypes.POINTER(XFixesCursorImage)
    fixes.XFixesGetCursorImage.argtypes = [ctypes.c_void_p]
    event_base, error_base = ctypes.c_int(), ctypes.c_int()
    if not fixes.XFixesQueryExtension(display, ctypes.byref(event_base), ctypes.byref(error_base)):
        raise SystemExit("the X server has no XFIXES extension")
    image = fixes.XFixesGetCursorImage(display)
    if not image:
        raise SystemExit("XFixesGetCursorImage failed")
    cursor = image.contents
    # ARGB pixels in longs; a pixel with any alpha is seen.
    seen = any(cursor.pixels[i] & 0xFF000000 for i in range(cursor.width * cursor.height))
    state = f"shown {cursor.width}x{cursor.height}" if seen else "hidden"
    x11.XFree.argtypes = [ctypes.c_void_p]
    x11.XFree(image)
    return state


def resize_through(window, first, last):
    x11, display = open_display()
    x11.XResizeWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_uint, ctypes.c_uint]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XResizeWindow(display, window, *first)
    x11.XResizeWindow(display, window, *last)
    x11.XSync(display, 0)


def main():
    if sys.argv[1] == "--cursor":
        print(cursor_state())
        return 0
    if sys.argv[1] == "--resize-through":
        sizes = [int(v) for v in sys.argv[3:7]]
        resize_through(int(sys.argv[2], 0), sizes[0:2], sizes[2:4])
        return 0
    if sys.argv[1] == "--geometry":
        print(*geometry(int(sys.argv[2], 0)))
        return 0
    if sys.argv[1] == "--window-manager":
        return 0 if window_manager_runs() else 1
    if sys.argv[1] == "--digest":
        w, h, _, raw = grab_raw(int(sys.argv[2], 0))
        print(w, h, hashlib.sha1(raw).hexdigest())
        return 0
    if sys.argv[1] == "--picture":
        w, h, rows = grab(int(sys.argv[2], 0))
        box = picture_box(w, h, rows)
        print("0 0 0 0" if box is None else " ".join(map(str, box)))
        return 0
    window = int(sys.argv[2], 0) if len(sys.argv) > 2 else None
    w, h, rows = grab(window)
    write_png(sys.argv[1], w, h, rows)
    return 0


if __name__ == "__main__":
    sys.exit(main())
