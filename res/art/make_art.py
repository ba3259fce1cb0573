#!/usr/bin/env python3
"""Draws the program's pictures: icons, bitmaps and the quarantine animation,
written into a build folder.

Every picture is made here from shapes, so the repository holds no binary art.
Usage: make_art.py OUTPUT_FOLDER
"""
import math
import os
import struct
import sys

SAMPLES = 4  # supersampling per axis for smooth edges


class Canvas:
    """RGBA pixels, 0..1 floats, top row first."""

    def __init__(self, width, height, background=(0, 0, 0, 0)):
        self.width, self.height = width, height
        self.px = [[list(background) for _ in range(width)] for _ in range(height)]

    def fill(self, shape, colour):
        """Blends `colour` over the pixels the shape covers (pixel units)."""
        r, g, b = colour[:3]
        a = colour[3] if len(colour) > 3 else 1.0
        inside = shape.inside
        x0, y0, x1, y1 = shape.box
        for y in range(max(0, int(y0)), min(self.height, int(math.ceil(y1)))):
            for x in range(max(0, int(x0)), min(self.width, int(math.ceil(x1)))):
                hits = 0
                for sy in range(SAMPLES):
                    for sx in range(SAMPLES):
                        if inside(x + (sx + 0.5) / SAMPLES, y + (sy + 0.5) / SAMPLES):
                            hits += 1
                if not hits:
                    continue
                cover = a * hits / (SAMPLES * SAMPLES)
                p = self.px[y][x]
                out_a = cover + p[3] * (1 - cover)
                for i, c in enumerate((r, g, b)):
                    p[i] = (c * cover + p[i] * p[3] * (1 - cover)) / out_a if out_a else 0
                p[3] = out_a

    def gradient(self, top, bottom, box=None):
        x0, y0, x1, y1 = box or (0, 0, self.width, self.height)
        for y in range(int(y0), int(y1)):
            t = (y - y0) / max(1, (y1 - y0 - 1))
            c = [top[i] + (bottom[i] - top[i]) * t for i in range(3)]
            for x in range(int(x0), int(x1)):
                self.px[y][x] = c + [1.0]


# Shapes: a predicate over pixel coordinates and the box that holds it.
class Shape:
    def __init__(self, inside, box):
        self.inside, self.box = inside, box


def rect(x0, y0, x1, y1):
    return Shape(lambda x, y: x0 <= x < x1 and y0 <= y < y1, (x0, y0, x1, y1))


def round_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x < x1 and y0 <= y < y1):
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return Shape(inside, (x0, y0, x1, y1))


def circle(cx, cy, r):
    return Shape(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, (cx - r, cy - r, cx + r, cy + r))


def ring(cx, cy, r_out, r_in):
    return Shape(lambda x, y: r_in * r_in <= (x - cx) ** 2 + (y - cy) ** 2 <= r_out * r_out,
                 (cx - r_out, cy - r_out, cx + r_out, cy + r_out))


def polygon(points):
    def inside(x, y):
        odd = False
        n = len(points)
        for i in range(n):
            xa, ya = points[i]
            xb, yb = points[(i + 1) % n]
            if (ya > y) != (yb > y) and x < xa + (y - ya) * (xb - xa) / (yb - ya):
                odd = not odd
        return odd
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return Shape(inside, (min(xs), min(ys), max(xs), max(ys)))


def thick_line(xa, ya, xb, yb, w):
    def inside(x, y):
        dx, dy = xb - xa, yb - ya
        t = max(0.0, min(1.0, ((x - xa) * dx + (y - ya) * dy) / (dx * dx + dy * dy)))
        px, py = xa + t * dx, ya + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= (w / 2) ** 2
    return Shape(inside, (min(xa, xb) - w, min(ya, yb) - w, max(xa, xb) + w, max(ya, yb) + w))


def shield(cx, top, w, h):
    """A shield outline: straight top, sides curving into a point."""
    pts = []
    half = w / 2
    for i in range(21):
        t = i / 20
        pts.append((cx + half * (1 - t ** 2.2), top + h * 0.35 + (h * 0.65) * t))
    pts = [(cx - half, top + h * 0.08), (cx - half * 0.5, top), (cx, top + h * 0.04),
           (cx + half * 0.5, top), (cx + half, top + h * 0.08)] + pts
    pts += [(2 * cx - x, y) for (x, y) in reversed(pts[5:])]
    return polygon(pts)


# A 5 by 7 pixel letter set for the few words on the bitmaps.
FONT = {
    'A': "01110100011000111111100011000110001", 'C': "01110100011000010000100001000101110",
    'D': "11110100011000110001100011000111110", 'E': "11111100001000011110100001000011111",
    'F': "11111100001000011110100001000010000", 'I': "01110001000010000100001000010001110",
    'L': "10000100001000010000100001000011111", 'M': "10001110111010110101100011000110001",
    'N': "10001110011010110011100011000110001", 'O': "01110100011000110001100011000101110",
    'P': "11110100011000111110100001000010000", 'Q': "01110100011000110001101011001001101",
    'R': "11110100011000111110101001001010001", 'S': "01111100001000001110000010000111110",
    'T': "11111001000010000100001000010000100", 'U': "10001100011000110001100011000101110",
    'V': "10001100011000110001100010101000100", 'W': "10001100011000110101101011101110001",
    'X': "10001100010101000100010101000110001", 'Y': "10001100010101000100001000010000100",
    'G': "01110100011000010111100011000101111", 'H': "10001100011000111111100011000110001",
    'K': "10001100101010011000101001001010001", 'B': "11110100011000111110100011000111110",
    'J': "00111000100001000010000101001001100",
    '!': "00100001000010000100001000000000100", '.': "00000000000000000000000000000000100",
    ' ': "0" * 35,
}


def text(canvas, s, x, y, scale, colour):
    for ch in s:
        bits = FONT[ch]
        for row in range(7):
            for col in range(5):
                if bits[row * 5 + col] == '1':
                    for py in range(y + row * scale, y + (row + 1) * scale):
                        for px in range(x + col * scale, x + (col + 1) * scale):
                            canvas.px[py][px] = list(colour[:3]) + [1.0]
        x += 6 * scale
    return x


def text_width(s, scale):
    return len(s) * 6 * scale - scale


# Colours.
BLUE = (0.16, 0.33, 0.70)
DARK_BLUE = (0.09, 0.16, 0.44)
NAVY = (41 / 255, 22 / 255, 111 / 255)
WHITE = (1, 1, 1)
GREEN = (0.20, 0.65, 0.25)
YELLOW = (0.98, 0.80, 0.30)
DARK_YELLOW = (0.80, 0.58, 0.12)
GREY = (0.55, 0.55, 0.58)
BROWN = (0.70, 0.47, 0.22)
DARK_BROWN = (0.36, 0.22, 0.10)


def draw_emblem(c, cx, top, w, h):
    """The program's mark: a blue shield with a white magnifying glass."""
    c.fill(shield(cx, top, w, h), DARK_BLUE)
    b = max(1.0, w * 0.06)
    c.fill(shield(cx, top + b, w - 2 * b, h - 2 * b), BLUE)
    r = w * 0.2
    gx, gy = cx - w * 0.05, top + h * 0.40
    c.fill(ring(gx, gy, r, r * 0.62), WHITE)
    c.fill(thick_line(gx + r * 0.7, gy + r * 0.7, gx + r * 1.9, gy + r * 1.9, max(1.5, w * 0.11)), WHITE)


def program_icon(size):
    c = Canvas(size, size)
    draw_emblem(c, size / 2, size * 0.04, size * 0.86, size * 0.92)
    return c


def cookie_icon(size):
    s = size / 16
    c = Canvas(size, size)
    c.fill(circle(8 * s, 8 * s, 7 * s), DARK_BROWN)
    c.fill(circle(8 * s, 8 * s, 6.2 * s), BROWN)
    for (x, y) in ((5.5, 5.5), (10, 6), (7, 10.5), (11, 10)):
        c.fill(circle(x * s, y * s, 1.1 * s), DARK_BROWN)
    return c


def module_icon(size):
    s = size / 16
    c = Canvas(size, size)
    c.fill(polygon([(8 * s, 1 * s), (15 * s, 4.5 * s), (8 * s, 8 * s), (1 * s, 4.5 * s)]), (0.72, 0.62, 0.95))
    c.fill(polygon([(1 * s, 4.5 * s), (8 * s, 8 * s), (8 * s, 15 * s), (1 * s, 11.5 * s)]), (0.45, 0.30, 0.78))
    c.fill(polygon([(15 * s, 4.5 * s), (8 * s, 8 * s), (8 * s, 15 * s), (15 * s, 11.5 * s)]), (0.30, 0.18, 0.58))
    return c


def file_icon(size):
    s = size / 16
    c = Canvas(size, size)
    page = [(3 * s, 1 * s), (10 * s, 1 * s), (13.5 * s, 4.5 * s), (13.5 * s, 15 * s), (3 * s, 15 * s)]
    c.fill(polygon(page), GREY)
    c.fill(polygon([(4 * s, 2 * s), (9.5 * s, 2 * s), (12.5 * s, 5 * s), (12.5 * s, 14 * s), (4 * s, 14 * s)]), WHITE)
    c.fill(polygon([(9.5 * s, 2 * s), (12.5 * s, 5 * s), (9.5 * s, 5 * s)]), (0.8, 0.8, 0.82))
    for y in (7, 9, 11):
        c.fill(rect(5.5 * s, y * s, 11 * s, (y + 0.9) * s), (0.45, 0.55, 0.80))
    return c


def folder_icon(size):
    s = size / 16
    c = Canvas(size, size)
    c.fill(round_rect(1 * s, 2.5 * s, 7 * s, 6 * s, 1 * s), DARK_YELLOW)
    c.fill(round_rect(1 * s, 4 * s, 15 * s, 14 * s, 1 * s), DARK_YELLOW)
    c.fill(round_rect(1.8 * s, 5.8 * s, 14.2 * s, 13.2 * s, 0.8 * s), YELLOW)
    return c


def process_icon(size):
    s = size / 16
    c = Canvas(size, size)
    c.fill(rect(1 * s, 2 * s, 15 * s, 14 * s), DARK_BLUE)
    c.fill(rect(2 * s, 5 * s, 14 * s, 13 * s), WHITE)
    c.fill(polygon([(6 * s, 6.5 * s), (11 * s, 9 * s), (6 * s, 11.5 * s)]), GREEN)
    return c


def registry_icon(size):
    s = size / 16
    c = Canvas(size, size)
    for (x, y, col) in ((1, 8, (0.85, 0.25, 0.25)), (8, 8, (0.25, 0.55, 0.85)), (4.5, 1.5, GREEN)):
        c.fill(rect(x * s, y * s, (x + 6.5) * s, (y + 6.5) * s), DARK_BLUE)
        c.fill(rect((x + 1) * s, (y + 1) * s, (x + 5.5) * s, (y + 5.5) * s), col)
    return c


def header_banner():
    """The wizard pages' header: the emblem on a blue band that fades to
    white before the page title (82 pixels in), so that the title and the
    page's own white band continue on white."""
    w, h = 360, 55
    c = Canvas(w, h, (1, 1, 1, 1))
    for x in range(w):
        t = min(1.0, x / 78.0)
        col = [DARK_BLUE[i] + (1 - DARK_BLUE[i]) * t ** 1.4 for i in range(3)]
        for y in range(h):
            c.px[y][x] = col + [1.0]
    draw_emblem(c, 32, 5, 40, 45)
    return c


def logo():
    c = Canvas(45, 54, (1, 1, 1, 1))
    draw_emblem(c, 22.5, 3, 38, 47)
    return c


def advert():
    """The start-up advert: a close mark at (357, 27), a "more" button at
    the bottom left around (97, 178)."""
    w, h = 400, 197
    c = Canvas(w, h, (1, 1, 1, 1))
    c.gradient((0.93, 0.95, 1.0), (0.70, 0.78, 0.95))
    c.fill(rect(0, 0, w, 52), DARK_BLUE)
    draw_emblem(c, 30, 6, 36, 42)
    text(c, "QUELLIX FREE", 62, 12, 3, WHITE)
    c.fill(circle(357, 27, 13), (0.85, 0.25, 0.25))
    c.fill(thick_line(351, 21, 363, 33, 3), WHITE)
    c.fill(thick_line(363, 21, 351, 33, 3), WHITE)
    x = text(c, "FINDS AND REMOVES SPYWARE", 24, 74, 2, NAVY)
    text(c, "ADWARE AND TROJANS", 24, 96, 2, NAVY)
    text(c, "QUARANTINE. IGNORE LIST. WEB UPDATE.", 24, 124, 1, DARK_BLUE)
    c.fill(round_rect(17, 160, 177, 196, 8), DARK_BLUE)
    c.fill(round_rect(19, 162, 175, 194, 7), BLUE)
    label = "MORE"
    text(c, label, 97 - text_width(label, 3) // 2, 168, 3, WHITE)
    return c


# The quarantine animation: a suspect file flies from its folder into the
# vault, whose door then shuts. Magenta is the see-through background that the
# progress dialog keys out. The first frame holds only what every frame shows,
# so that a frame cleared to it leaves no trace of the file's last place.
QUARANTINE_SIZE = (224, 48)
QUARANTINE_FRAMES = 11
QUARANTINE_DELAY_CS = 12
MAGENTA = (255, 0, 255)
RED = (0.85, 0.25, 0.25)


def draw_folder(c, x, y, s):
    c.fill(round_rect(x, y, x + 14 * s, y + 5 * s, 1.5 * s), DARK_YELLOW)
    c.fill(round_rect(x, y + 3 * s, x + 36 * s, y + 30 * s, 2 * s), DARK_YELLOW)
    c.fill(round_rect(x + 1.5 * s, y + 7 * s, x + 34.5 * s, y + 28.5 * s, 1.5 * s), YELLOW)


def draw_document(c, x, y, tilt):
    """A page with a red warning mark, 16 by 20, leaning by `tilt` pixels."""
    def lean(px, py):
        return (px + tilt * (py - y - 10) / 10, py)
    corners = [(x, y), (x + 11, y), (x + 16, y + 5), (x + 16, y + 20), (x, y + 20)]
    c.fill(polygon([lean(*p) for p in corners]), GREY)
    inner = [(x + 1, y + 1), (x + 10.5, y + 1), (x + 15, y + 5.5), (x + 15, y + 19), (x + 1, y + 19)]
    c.fill(polygon([lean(*p) for p in inner]), WHITE)
    cx, cy = lean(x + 8, y + 12)
    c.fill(polygon([(cx, cy - 5), (cx + 5, cy + 4), (cx - 5, cy + 4)]), RED)
    c.fill(rect(cx - 0.7, cy - 2, cx + 0.7, cy + 1.5), WHITE)


def draw_vault(c, x, y, door_open):
    """The quarantine vault: a steel box with the program's shield on its door."""
    c.fill(round_rect(x, y, x + 44, y + 44, 4), DARK_BLUE)
    c.fill(round_rect(x + 3, y + 3, x + 41, y + 41, 3), (0.30, 0.36, 0.50))
    if door_open > 0:
        # The door swings to the right: a dark opening and a narrowing door.
        c.fill(rect(x + 6, y + 6, x + 38, y + 38), (0.08, 0.09, 0.14))
        w = 32 * (1 - door_open * 0.8)
        c.fill(rect(x + 38 - w, y + 6, x + 38, y + 38), BLUE)
    else:
        c.fill(rect(x + 6, y + 6, x + 38, y + 38), BLUE)
        draw_emblem(c, x + 22, y + 9, 20, 24)


def quarantine_frame(i):
    w, h = QUARANTINE_SIZE
    c = Canvas(w, h)
    draw_folder(c, 6, 9, 1.0)
    t = (i - 1) / (QUARANTINE_FRAMES - 5)  # the flight, then three frames of a shut door
    draw_vault(c, 172, 2, 1.0 if t <= 1 else 0.0)
    if 0 <= t <= 1:
        x = 14 + (186 - 14) * t
        y = 12 - 26 * t * (1 - t) * 1.2
        draw_document(c, x, y + 8, 4 * math.sin(t * math.pi))
    return c


def quantise(frames, background):
    """Indexed pixels over one shared palette of at most 256 colours, entry 0
    being `background` for every pixel the drawing leaves mostly uncovered."""
    step = 1
    while True:
        colours = {}
        images = []
        for c in frames:
            rows = []
            for row in c.px:
                line = []
                for p in row:
                    if p[3] < 0.5:
                        line.append(0)
                        continue
                    # Edges are laid over a light grey, never over the key.
                    rgb = tuple(min(255, int(round((v * p[3] + 0.9 * (1 - p[3])) * 255 / step)) * step)
                                for v in p[:3])
                    if rgb == background:
                        rgb = (rgb[0] - 1, rgb[1], rgb[2])
                    line.append(colours.setdefault(rgb, len(colours) + 1))
                rows.append(line)
            images.append(rows)
        if len(colours) < 256:
            palette = [background] + sorted(colours, key=colours.get)
            return palette, images
        step *= 2


def lzw_codes(values, min_size):
    """GIF's LZW code for the values, packed least significant bit first; the
    table is cleared before it outgrows 4096 entries."""
    clear, end = 1 << min_size, (1 << min_size) + 1
    size, next_code = min_size + 1, end + 1
    out, buffer, count = bytearray(), 0, 0

    def put(code):
        nonlocal buffer, count
        buffer |= code << count
        count += size
        while count >= 8:
            out.append(buffer & 0xFF)
            buffer >>= 8
            count -= 8

    table = {}
    put(clear)
    run = values[0]
    for v in values[1:]:
        if (run, v) in table:
            run = table[(run, v)]
            continue
        put(run)
        if next_code < 4095:
            table[(run, v)] = next_code
            if next_code == (1 << size) and size < 12:
                size += 1
            next_code += 1
        else:
            put(clear)
            table = {}
            size, next_code = min_size + 1, end + 1
        run = v
    put(run)
    put(end)
    if count:
        out.append(buffer & 0xFF)
    return bytes(out)


def sub_blocks(data):
    return b"".join(bytes([len(data[i:i + 255])]) + data[i:i + 255] for i in range(0, len(data), 255)) + b"\0"


def write_gif(path, frames, delay_cs):
    w, h = frames[0].width, frames[0].height
    palette, images = quantise(frames, MAGENTA)
    palette += [(0, 0, 0)] * (256 - len(palette))
    out = b"GIF89a" + struct.pack("<HHBBB", w, h, 0xF7, 0, 0)
    out += b"".join(bytes(c) for c in palette)
    out += b"\x21\xFF\x0bNETSCAPE2.0\x03\x01\x00\x00\x00"  # loop for ever in other viewers
    for rows in images:
        # Each frame cleared after its time (to the first frame, in the
        # program), entry 0 see-through.
        out += b"\x21\xF9\x04" + struct.pack("<BHBB", 0x09, delay_cs, 0, 0)
        out += b"," + struct.pack("<HHHHB", 0, 0, w, h, 0) + bytes([8])
        out += sub_blocks(lzw_codes([v for line in rows for v in line], 8))
    out += b";"
    with open(path, "wb") as f:
        f.write(out)


def about_logo():
    """The about window's logo, 110 by 80: drawn into the background with a
    bitwise AND, so its white stays out of the picture."""
    c = Canvas(110, 80, (1, 1, 1, 1))
    draw_emblem(c, 55, 4, 50, 58)
    text(c, "VANDREL", 55 - text_width("VANDREL", 2) // 2, 66, 2, DARK_BLUE)
    return c


def about_background():
    """The about window, 428 by 224: a pale sky with soft hills; the credits
    rise over its light right part."""
    w, h = 428, 224
    c = Canvas(w, h, (1, 1, 1, 1))
    c.gradient((0.80, 0.88, 1.0), (0.98, 0.99, 1.0))
    c.fill(circle(90, 330, 190), (0.80, 0.90, 0.80))
    c.fill(circle(330, 380, 220), (0.86, 0.93, 0.86))
    c.fill(rect(0, 214, w, h), DARK_BLUE)
    text(c, "VANDREL SOFTWARE", 8, 216, 1, WHITE)
    return c


def advice_background():
    """The advice form and its sending window, tiled from the top left: a
    light band that fades to white."""
    w, h = 400, 400
    c = Canvas(w, h, (1, 1, 1, 1))
    c.gradient((0.86, 0.91, 0.99), (1.0, 1.0, 1.0))
    for x in range(0, w, 40):
        c.fill(rect(x, 0, x + 1, h), (0.93, 0.95, 1.0))
    return c


# File writers.
def bgra_rows(c):
    for row in reversed(c.px):  # bottom-up
        yield b"".join(struct.pack("BBBB", *(int(round(v * 255)) for v in (p[2], p[1], p[0], p[3]))) for p in row)


def ico_image(c):
    size = c.width
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    xor = b"".join(bgra_rows(c))
    mask_stride = ((size + 31) // 32) * 4
    mask = b""
    for row in reversed(c.px):
        bits = bytearray(mask_stride)
        for x, p in enumerate(row):
            if p[3] < 0.5:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(bits)
    return header + xor + mask


def write_ico(path, canvases):
    images = [ico_image(c) for c in canvases]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for c, data in zip(canvases, images):
        out += struct.pack("<BBBBHHII", c.width % 256, c.height % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(path, "wb") as f:
        f.write(out + b"".join(images))


def write_bmp(path, c):
    stride = (c.width * 3 + 3) & ~3
    rows = b""
    for row in reversed(c.px):
        line = b"".join(struct.pack("BBB", *(int(round(v * 255)) for v in (p[2], p[1], p[0]))) for p in row)
        rows += line + b"\0" * (stride - len(line))
    info = struct.pack("<IiiHHIIiiII", 40, c.width, c.height, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    head = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(rows), 0, 0, 14 + 40)
    with open(path, "wb") as f:
        f.write(head + info + rows)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    write_ico(os.path.join(out, "program.ico"), [program_icon(n) for n in (16, 32, 48)])
    for name, draw in (("cookie", cookie_icon), ("module", module_icon), ("file", file_icon),
                       ("folder", folder_icon), ("process", process_icon), ("registry", registry_icon)):
        write_ico(os.path.join(out, name + ".ico"), [draw(16), draw(32)])
    write_bmp(os.path.join(out, "header.bmp"), header_banner())
    write_bmp(os.path.join(out, "logo.bmp"), logo())
    write_bmp(os.path.join(out, "advert.bmp"), advert())
    write_gif(os.path.join(out, "quarantine.gif"), [quarantine_frame(i) for i in range(QUARANTINE_FRAMES)],
              QUARANTINE_DELAY_CS)
    write_bmp(os.path.join(out, "about_logo.bmp"), about_logo())
    write_bmp(os.path.join(out, "about_background.bmp"), about_background())
    write_bmp(os.path.join(out, "advice_background.bmp"), advice_background())


if __name__ == "__main__":
    main()
