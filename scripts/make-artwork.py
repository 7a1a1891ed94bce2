#!/usr/bin/env python3
"""Generates the program artwork for Flonkerveld Manager from code.

Makes, in assets/:
  logo_fvm_v2.png          512x512 round badge: snowy village house, lit
                           windows, fir tree, moon and snowflakes
  flonkerveld-manager.png  256x256 the same badge (desktop launcher icon)
  FVM_icoon.ico            .ico icon file, PNG images at 16/32/48/64/128/256 px
                           (simplified drawing at the small sizes)
  OVS_logo.png             460x300 publisher wordmark for Ovelto Software

Everything is drawn with shapes at 4x size and reduced for smooth edges.
The output is deterministic; rerun at any time:
  python3 scripts/make-artwork.py
Needs the imaging module from the python3-pil package.
"""

import io
import math
import os
import struct
import sys

try:
    from PIL import Image, ImageDraw, ImageFilter, ImageChops, ImageFont
except ImportError:  # e.g. a non-system python3 first in PATH
    if os.path.exists("/usr/bin/python3") and sys.executable != "/usr/bin/python3":
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    sys.exit("imaging module missing: apt-get install python3-pil")

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ASSETS = os.path.join(ROOT, "assets")
FONT_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"

SS = 4  # supersampling factor

NAVY = (63, 94, 125)
NAVY_DARK = (44, 69, 94)
BLUE = (90, 127, 166)
GOLD = (216, 180, 106)
GOLD_LIGHT = (246, 222, 160)
WHITE = (255, 255, 255)
FILL = (244, 247, 251)
SKY_TOP = (206, 220, 235)
SKY_BOTTOM = (238, 243, 249)
SNOW_SHADE = (222, 231, 241)


class Canvas:
    """RGBA canvas addressed in 512-unit design coordinates."""

    def __init__(self, px, units=512):
        self.size = px * SS
        self.k = self.size / units
        self.img = Image.new("RGBA", (self.size, self.size), (0, 0, 0, 0))

    def s(self, v):
        return v * self.k

    def pts(self, points):
        return [(x * self.k, y * self.k) for x, y in points]

    def mask(self):
        return Image.new("L", (self.size, self.size), 0)

    def draw(self, m):
        return ImageDraw.Draw(m)

    def circle(self, m, cx, cy, r, fill=255):
        k = self.k
        self.draw(m).ellipse([(cx - r) * k, (cy - r) * k, (cx + r) * k, (cy + r) * k], fill=fill)
        return m

    def ellipse(self, m, cx, cy, rx, ry, fill=255):
        k = self.k
        self.draw(m).ellipse([(cx - rx) * k, (cy - ry) * k, (cx + rx) * k, (cy + ry) * k], fill=fill)
        return m

    def poly(self, m, points, fill=255):
        self.draw(m).polygon(self.pts(points), fill=fill)
        return m

    def rect(self, m, x0, y0, x1, y1, fill=255, radius=0):
        k = self.k
        box = [x0 * k, y0 * k, x1 * k, y1 * k]
        if radius:
            self.draw(m).rounded_rectangle(box, radius=radius * k, fill=fill)
        else:
            self.draw(m).rectangle(box, fill=fill)
        return m

    def line(self, m, points, width, fill=255):
        d = self.draw(m)
        d.line(self.pts(points), fill=fill, width=max(1, round(width * self.k)))
        r = width / 2
        for x, y in (points[0], points[-1]):
            self.circle(m, x, y, r, fill)
        return m

    def dilate(self, m, units):
        n = max(1, round(units * self.k))
        # grow by n pixels with a round-ish structuring element
        out = m
        while n > 0:
            step = min(n, 6)
            out = out.filter(ImageFilter.MaxFilter(2 * step + 1))
            n -= step
        return out

    def paint(self, m, color, clip=None, alpha=255):
        if clip is not None:
            m = ImageChops.multiply(m, clip)
        if alpha != 255:
            m = m.point(lambda v: v * alpha // 255)
        layer = Image.new("RGBA", self.img.size, color + (255,))
        layer.putalpha(m)
        self.img = Image.alpha_composite(self.img, layer)

    def paint_gradient(self, m, top, bottom, y0, y1, clip=None):
        if clip is not None:
            m = ImageChops.multiply(m, clip)
        grad = Image.new("RGBA", (1, self.size))
        for y in range(self.size):
            t = min(1.0, max(0.0, (y / self.k - y0) / (y1 - y0)))
            grad.putpixel((0, y), tuple(round(a + (b - a) * t) for a, b in zip(top, bottom)) + (255,))
        layer = grad.resize(self.img.size, Image.NEAREST)
        layer.putalpha(m)
        self.img = Image.alpha_composite(self.img, layer)

    def result(self, px):
        return self.img.resize((px, px), Image.LANCZOS if px <= 48 else Image.BOX)


def snowflake(cv, m, cx, cy, r, width):
    for i in range(6):
        a = math.radians(90 + 60 * i)
        dx, dy = math.cos(a), -math.sin(a)
        cv.line(m, [(cx, cy), (cx + dx * r, cy + dy * r)], width)
        # two small side branches on each arm
        bx, by = cx + dx * r * 0.55, cy + dy * r * 0.55
        for side in (-1, 1):
            b = a + side * math.radians(45)
            cv.line(m, [(bx, by), (bx + math.cos(b) * r * 0.35, by - math.sin(b) * r * 0.35)], width)


def star(cx, cy, r_out, r_in, n=5, rot=-90):
    out = []
    for i in range(2 * n):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(rot + i * 180 / n)
        out.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return out


def house_mark(px, detail):
    """detail: 'full' (>=128 px), 'medium' (48-64 px), 'tiny' (32 px), 'micro' (16 px)."""
    cv = Canvas(px)
    C = 256
    micro = detail == "micro"
    tiny = detail in ("tiny", "micro")

    # --- badge -----------------------------------------------------------
    r_rim, r_navy = (250, 244) if not tiny else (254, 250)
    r_in = 222 if not tiny else 212
    cv.paint(cv.circle(cv.mask(), C, C, r_rim), WHITE)
    cv.paint(cv.circle(cv.mask(), C, C, r_navy), NAVY)
    cv.paint(cv.circle(cv.mask(), C, C, r_in), FILL)
    if tiny:
        r_scene = r_in
    else:
        ring = cv.circle(cv.mask(), C, C, 215)
        cv.circle(ring, C, C, 209, 0)
        cv.paint(ring, GOLD)
        r_scene = 205
    clip = cv.circle(cv.mask(), C, C, r_scene)

    # --- sky -------------------------------------------------------------
    cv.paint_gradient(cv.mask().point(lambda v: 255), SKY_TOP, SKY_BOTTOM, 60, 380, clip)

    # house group transform (bigger house at tiny sizes)
    if micro:
        hs, hx, hy = 1.5, 256 - 230 * 1.5, 250 - 275 * 1.5
    elif tiny:
        hs, hx, hy = 1.32, 256 - 230 * 1.32, 262 - 275 * 1.32
    else:
        hs, hx, hy = 1.0, 0.0, 0.0

    def H(points):
        return [(hx + x * hs, hy + y * hs) for x, y in points]

    def hv(v):
        return v * hs

    if not tiny:
        # moon
        moon = cv.circle(cv.mask(), 148, 150, 27)
        cv.circle(moon, 161, 140, 24, 0)
        cv.paint(moon, GOLD)
        # snowflakes
        flakes = cv.mask()
        snowflake(cv, flakes, 330, 118, 20, 4.2)
        snowflake(cv, flakes, 402, 182, 12, 3.4)
        if detail == "full":
            snowflake(cv, flakes, 96, 236, 11, 3.2)
            snowflake(cv, flakes, 262, 92, 9, 3.0)
            for x, y, r in [(205, 112, 3.5), (380, 132, 3), (120, 190, 3), (440, 250, 3), (300, 160, 2.6)]:
                cv.circle(flakes, x, y, r)
        cv.paint(flakes, BLUE, clip)

    # --- back hill -------------------------------------------------------
    cv.paint(cv.ellipse(cv.mask(), 390, 520, 260, 172), SNOW_SHADE, clip)

    # --- fir tree --------------------------------------------------------
    if not tiny:
        tx = 380
        tiers = [(206, 272, 30), (238, 314, 39), (274, 360, 48)]
        tree = cv.mask()
        tsnow = cv.mask()
        for top, bot, hw in tiers:
            cv.poly(tree, [(tx, top), (tx - hw, bot), (tx + hw, bot)])
        for top, bot, hw in tiers:
            # wavy snow along the bottom of each tier
            band = cv.poly(cv.mask(), [(tx, top + 6), (tx - hw, bot), (tx + hw, bot)])
            cut = cv.poly(cv.mask(), [(tx, top - 6), (tx - hw, bot - 12), (tx + hw, bot - 12)])
            band = ImageChops.subtract(band, cut)
            for i in range(5):
                x = tx - hw * 0.8 + i * hw * 0.4
                cv.circle(band, x, bot - 5, 7)
            band = ImageChops.multiply(band, tree)
            tsnow = ImageChops.lighter(tsnow, band)
        cv.paint(tree, NAVY_DARK, clip)
        cv.paint(tsnow, WHITE, clip)
        cv.paint(cv.poly(cv.mask(), star(tx, 204, 15, 6.5)), GOLD, clip)

    # --- chimney (behind the roof) ---------------------------------------
    if not tiny:
        cv.paint(cv.rect(cv.mask(), 280, 186, 304, 250), NAVY_DARK, clip)
        cap = cv.rect(cv.mask(), 275, 177, 309, 193, radius=7)
        cv.paint(cv.dilate(cap, 3.5), NAVY_DARK, clip)
        cv.paint(cap, WHITE, clip)

    # --- walls -----------------------------------------------------------
    cv.paint(cv.poly(cv.mask(), H([(142, 270), (318, 270), (318, 400), (142, 400)])), BLUE, clip)

    # window glow
    if not micro:
        glow = cv.rect(cv.mask(), *[v for p in H([(164, 294), (226, 352)]) for v in p])
        glow = glow.filter(ImageFilter.GaussianBlur(cv.s(hv(10))))
        cv.paint(glow, GOLD_LIGHT, clip, alpha=150)

    # window: frame, panes, mullions, snowy sill
    (wx0, wy0), (wx1, wy1) = H([(170, 300), (220, 346)] if not micro else [(166, 296), (224, 350)])
    cv.paint(cv.rect(cv.mask(), wx0 - hv(4), wy0 - hv(4), wx1 + hv(4), wy1 + hv(4), radius=hv(3)), NAVY, clip)
    cv.paint(cv.rect(cv.mask(), wx0, wy0, wx1, wy1), GOLD, clip)
    if not micro:
        mull = cv.mask()
        mx, my = (wx0 + wx1) / 2, (wy0 + wy1) / 2
        mw = hv(4.5) if not tiny else hv(6)
        cv.rect(mull, mx - mw / 2, wy0, mx + mw / 2, wy1)
        cv.rect(mull, wx0, my - mw / 2, wx1, my + mw / 2)
        cv.paint(mull, NAVY, clip)
        sill = cv.rect(cv.mask(), wx0 - hv(9), wy1 + hv(2), wx1 + hv(9), wy1 + hv(12), radius=hv(5))
        cv.paint(cv.dilate(sill, hv(3)), NAVY, clip)
        cv.paint(sill, WHITE, clip)

    # door with arched top and a gold knob
    (dx0, dy0), (dx1, dy1) = H([(250, 300), (294, 400)] if not micro else [(248, 296), (298, 400)])
    door = cv.rect(cv.mask(), dx0, dy0 + (dx1 - dx0) / 2, dx1, dy1)
    cv.circle(door, (dx0 + dx1) / 2, dy0 + (dx1 - dx0) / 2, (dx1 - dx0) / 2)
    cv.paint(door, NAVY_DARK, clip)
    if not micro:
        kx, ky = H([(284, 352)])[0]
        cv.paint(cv.circle(cv.mask(), kx, ky, hv(4.5 if not tiny else 6)), GOLD, clip)

    # --- roof ------------------------------------------------------------
    apex, left, right = (230, 158), (116, 284), (344, 284)
    roof = cv.poly(cv.mask(), H([apex, left, right]))
    cv.paint(roof, NAVY, clip)
    # lit round attic window
    if not micro:
        ax, ay = H([(230, 236)])[0]
        cv.paint(cv.circle(cv.mask(), ax, ay, hv(13)), NAVY_DARK, clip)
        cv.paint(cv.circle(cv.mask(), ax, ay, hv(9.5)), GOLD, clip)

    # snow layer on the roof: chevron band plus drips at the lower edge
    grow = 10
    L = math.hypot(left[0] - apex[0], left[1] - apex[1])
    # outward normal offset along the two slopes
    nx, ny = (left[1] - apex[1]) / L, (apex[0] - left[0]) / L
    off = grow / abs(ny) if ny else grow
    big = [(apex[0], apex[1] - off), (left[0] - grow * 1.2, left[1] + 4), (right[0] + grow * 1.2, right[1] + 4)]
    thick = 34 if not micro else 46
    snow = cv.poly(cv.mask(), H(big))
    inner = cv.poly(cv.mask(), H([(apex[0], apex[1] + thick), (left[0], left[1] + thick),
                                  (right[0], right[1] + thick)]))
    snow = ImageChops.subtract(snow, inner)
    # drips along the lower edge of the band
    slope = (left[1] - apex[1]) / (apex[0] - left[0])
    drips = ((0.30, 9), (0.55, 11), (0.80, 8), (0.97, 9)) if not micro else ()
    for side in (-1, 1):
        for t, r in drips:
            x = apex[0] + side * t * (apex[0] - left[0])
            y = apex[1] + thick + t * (left[1] - apex[1]) - 2
            cv.circle(snow, *H([(x, y)])[0], hv(r))
    snow = ImageChops.multiply(snow, cv.poly(cv.mask(), H([(0, 0), (512, 0), (512, 294), (0, 294)])))
    cv.paint(cv.dilate(snow, hv(4 if not tiny else 6)), NAVY, clip)
    cv.paint(snow, WHITE, clip)

    # --- front snow ground ----------------------------------------------
    ground = cv.ellipse(cv.mask(), 236, 560, 340, 186)
    cv.paint(cv.dilate(ground, 3.5 if not tiny else 6), SNOW_SHADE, clip)
    cv.paint(ground, WHITE, clip)
    if detail == "full":
        # soft shadow drift line
        drift = cv.ellipse(cv.mask(), 330, 462, 110, 34)
        cv.ellipse(drift, 330, 467, 112, 34, 0)
        cv.paint(drift, SNOW_SHADE, clip)

    return cv.result(px)


def ovs_logo():
    W, H = 460, 300
    k = SS
    img = Image.new("RGBA", (W * k, H * k), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle([6 * k, 6 * k, (W - 6) * k, (H - 6) * k], radius=44 * k, fill=WHITE + (255,))
    d.rounded_rectangle([14 * k, 14 * k, (W - 14) * k, (H - 14) * k], radius=36 * k, fill=FILL + (255,),
                        outline=NAVY + (255,), width=8 * k)

    big = ImageFont.truetype(FONT_BOLD, 150 * k)
    small = ImageFont.truetype(FONT_BOLD, 42 * k)

    def height(text, font):
        x0, y0, x1, y1 = d.textbbox((0, 0), text, font=font)
        return (y1 - y0) / k

    def centered(text, font, y, color):
        x0, y0, x1, y1 = d.textbbox((0, 0), text, font=font)
        d.text(((W * k - (x1 - x0)) / 2 - x0, y * k - y0), text, font=font, fill=color + (255,))

    gap = 22
    h_big, h_small = height("OVS", big), height("Ovelto Software", small)
    top = (H - (h_big + 2 * gap + h_small)) / 2
    centered("OVS", big, top, NAVY)
    # gold rule with a small star in the middle
    ry = top + h_big + gap
    d.rounded_rectangle([70 * k, (ry - 3) * k, 196 * k, (ry + 3) * k], radius=3 * k, fill=GOLD + (255,))
    d.rounded_rectangle([264 * k, (ry - 3) * k, 390 * k, (ry + 3) * k], radius=3 * k, fill=GOLD + (255,))
    d.polygon([(x * k, y * k) for x, y in star(230, ry, 16, 7)], fill=GOLD + (255,))
    centered("Ovelto Software", small, ry + gap, BLUE)
    return img.resize((W, H), Image.BOX)


def write_ico(path, images):
    blobs = []
    for im in images:
        buf = io.BytesIO()
        im.save(buf, "PNG", optimize=True)
        blobs.append(buf.getvalue())
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b""
    for im, blob in zip(images, blobs):
        w, h = im.size
        entries += struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
    with open(path, "wb") as f:
        f.write(header + entries + b"".join(blobs))


def save_png(im, name):
    im.save(os.path.join(ASSETS, name), "PNG", optimize=True)


def main():
    os.makedirs(ASSETS, exist_ok=True)
    save_png(house_mark(512, "full"), "logo_fvm_v2.png")
    icon256 = house_mark(256, "full")
    save_png(icon256, "flonkerveld-manager.png")
    sizes = [(16, "micro"), (32, "tiny"), (48, "medium"), (64, "medium"), (128, "full")]
    write_ico(os.path.join(ASSETS, "FVM_icoon.ico"), [house_mark(s, d) for s, d in sizes] + [icon256])
    save_png(ovs_logo(), "OVS_logo.png")
    for n in ("logo_fvm_v2.png", "flonkerveld-manager.png", "FVM_icoon.ico", "OVS_logo.png"):
        print(f"{n}: {os.path.getsize(os.path.join(ASSETS, n))} bytes")


if __name__ == "__main__":
    main()
