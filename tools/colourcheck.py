#!/usr/bin/env python3
"""How far apart the game's harm and help colours, and the virus and the
clean floor, stay for players with the three common colour-vision
deficiencies.

Each colour is seen as a dichromat would see it (the matrices of Machado,
Oliveira and Fernandes, 2009, at severity 1.0, applied to linear RGB), then
the two of a pair are compared with CIEDE2000 (D65 white). The colours are
the ones the game draws: the tints at a flash's start and the bar's and the
border's ends (the constants of src/render/scene.cpp and hud.cpp, typed in
below), and the floors as the mean of data/floor.bmp and data/virus.bmp
under the scene's grey and, for the other pair, the virus floor's own tint.

    tools/colourcheck.py [--data DIR] [--minimum 20]
    tools/colourcheck.py --colours

Prints a table and exits 1 when a pair of the other (orange and blue) set
lies closer than the minimum for any of the three. With --colours it
prints the game's colours it measures instead, one a line, which a test
compares with the game's own.
"""
import argparse
import math
import os
import struct
import sys

# Linear RGB to the dichromat's linear RGB, severity 1.0.
MACHADO = {
    "protanopia": ((0.152286, 1.052583, -0.204868),
                   (0.114503, 0.786281, 0.099216),
                   (-0.003882, -0.048116, 1.051998)),
    "deuteranopia": ((0.367322, 0.860646, -0.227968),
                     (0.280085, 0.672501, 0.047413),
                     (-0.011820, 0.042940, 0.968881)),
    "tritanopia": ((1.255528, -0.076749, -0.178779),
                   (-0.078411, 0.930809, 0.147602),
                   (0.004733, 0.691367, 0.303900)),
}
VISIONS = ["normal"] + sorted(MACHADO)

# The game's colours, 0 to 1 (src/render/scene.cpp, src/render/hud.cpp).
GREY = 0.6
FLASH_TICKS = 50
STRESS_STEP, CALM_STEP = 0.008, 0.01
ORANGE_GREEN_SHARE, BLUE_GREEN_SHARE = 0.5, 0.45
USUAL_ENDS = ((1.0, 0.0, 0.0), (0.0, 1.0, 0.0))
APART_ENDS = ((1.0, 0.5, 0.0), (0.0, 0.45, 1.0))
# The virus floor's tint in the other set, over the scene's grey.
APART_VIRUS = (1.0, 0.4, 0.0)


def tints(apart):
    """The scene's tint at the start of a hit's and of a pickup's flash."""
    stress = GREY - STRESS_STEP * FLASH_TICKS
    calm = GREY - CALM_STEP * FLASH_TICKS
    if apart:
        harm = (1.0, GREY - STRESS_STEP * ORANGE_GREEN_SHARE * FLASH_TICKS, stress)
        help_ = (calm, GREY + (1.0 - GREY) * BLUE_GREEN_SHARE, 1.0)
    else:
        harm = (1.0, stress, stress)
        help_ = (calm, 1.0, calm)
    return harm, help_


def mean_colour(path):
    """The mean colour of a 24-bit BMP, 0 to 1 a channel."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] != b"BM":
        sys.exit("%s: not a BMP" % path)
    offset = struct.unpack("<I", data[10:14])[0]
    width, height = struct.unpack("<ii", data[18:26])
    bits = struct.unpack("<H", data[28:30])[0]
    if bits != 24:
        sys.exit("%s: %d bits a pixel, only 24 are read" % (path, bits))
    row = (width * 3 + 3) // 4 * 4
    total = [0, 0, 0]
    for y in range(abs(height)):
        for x in range(width):
            at = offset + y * row + x * 3
            b, g, r = data[at:at + 3]
            total[0] += r
            total[1] += g
            total[2] += b
    count = width * abs(height) * 255.0
    return tuple(t / count for t in total)


def floors(data, apart):
    virus, clean = mean_colour(os.path.join(data, "virus.bmp")), mean_colour(os.path.join(data, "floor.bmp"))
    tint = APART_VIRUS if apart else (GREY, GREY, GREY)
    return tuple(v * t for v, t in zip(virus, tint)), tuple(c * GREY for c in clean)


def to_linear(c):
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def to_srgb(c):
    c = min(1.0, max(0.0, c))
    return c * 12.92 if c <= 0.0031308 else 1.055 * c ** (1 / 2.4) - 0.055


def seen(rgb, vision):
    if vision == "normal":
        return rgb
    lin = [to_linear(c) for c in rgb]
    m = MACHADO[vision]
    return tuple(to_srgb(sum(m[i][j] * lin[j] for j in range(3))) for i in range(3))


def lab(rgb):
    r, g, b = (to_linear(c) for c in rgb)
    x = 0.4124564 * r + 0.3575761 * g + 0.1804375 * b
    y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b
    z = 0.0193339 * r + 0.1191920 * g + 0.9503041 * b
    white = (0.95047, 1.0, 1.08883)

    def f(t):
        return t ** (1 / 3) if t > (6 / 29) ** 3 else t / (3 * (6 / 29) ** 2) + 4 / 29
    fx, fy, fz = f(x / white[0]), f(y / white[1]), f(z / white[2])
    return 116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)


def ciede2000(lab1, lab2):
    """Sharma, Wu and Dalal's formulation, kL = kC = kH = 1."""
    l1, a1, b1 = lab1
    l2, a2, b2 = lab2
    c1, c2 = math.hypot(a1, b1), math.hypot(a2, b2)
    cm = (c1 + c2) / 2
    g = 0.5 * (1 - math.sqrt(cm ** 7 / (cm ** 7 + 25 ** 7)))
    a1p, a2p = (1 + g) * a1, (1 + g) * a2
    c1p, c2p = math.hypot(a1p, b1), math.hypot(a2p, b2)
    h1p = math.degrees(math.atan2(b1, a1p)) % 360 if c1p else 0.0
    h2p = math.degrees(math.atan2(b2, a2p)) % 360 if c2p else 0.0
    dl = l2 - l1
    dc = c2p - c1p
    if c1p * c2p == 0:
        dh = 0.0
    elif abs(h2p - h1p) <= 180:
        dh = h2p - h1p
    elif h2p - h1p > 180:
        dh = h2p - h1p - 360
    else:
        dh = h2p - h1p + 360
    dhh = 2 * math.sqrt(c1p * c2p) * math.sin(math.radians(dh / 2))
    lm = (l1 + l2) / 2
    cmp_ = (c1p + c2p) / 2
    if c1p * c2p == 0:
        hm = h1p + h2p
    elif abs(h1p - h2p) <= 180:
        hm = (h1p + h2p) / 2
    elif h1p + h2p < 360:
        hm = (h1p + h2p + 360) / 2
    else:
        hm = (h1p + h2p - 360) / 2
    t = (1 - 0.17 * math.cos(math.radians(hm - 30)) + 0.24 * math.cos(math.radians(2 * hm))
         + 0.32 * math.cos(math.radians(3 * hm + 6)) - 0.20 * math.cos(math.radians(4 * hm - 63)))
    dtheta = 30 * math.exp(-(((hm - 275) / 25) ** 2))
    rc = 2 * math.sqrt(cmp_ ** 7 / (cmp_ ** 7 + 25 ** 7))
    sl = 1 + 0.015 * (lm - 50) ** 2 / math.sqrt(20 + (lm - 50) ** 2)
    sc = 1 + 0.045 * cmp_
    sh = 1 + 0.015 * cmp_ * t
    rt = -math.sin(math.radians(2 * dtheta)) * rc
    return math.sqrt((dl / sl) ** 2 + (dc / sc) ** 2 + (dhh / sh) ** 2 + rt * (dc / sc) * (dhh / sh))


def difference(pair, vision):
    return ciede2000(lab(seen(pair[0], vision)), lab(seen(pair[1], vision)))


def self_check():
    # Pairs from Sharma, Wu and Dalal's table of test data.
    for lab1, lab2, expected in (((50.0, 2.6772, -79.7751), (50.0, 0.0, -82.7485), 2.0425),
                                 ((50.0, 2.5, 0.0), (73.0, 25.0, -18.0), 27.1492),
                                 ((60.2574, -34.0099, 36.2677), (60.4626, -34.1751, 39.4387), 1.2644)):
        got = ciede2000(lab1, lab2)
        if abs(got - expected) > 1e-4:
            sys.exit("CIEDE2000 gives %.4f for %r against %r, not %.4f" % (got, lab1, lab2, expected))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--data", default=os.path.join(here, "..", "data"))
    parser.add_argument("--minimum", type=float, default=20.0)
    parser.add_argument("--colours", action="store_true", help="print the game's colours measured, and stop")
    options = parser.parse_args()
    if options.colours:
        for apart in (False, True):
            name = "apart" if apart else "usual"
            harm, help_ = tints(apart)
            ends = APART_ENDS if apart else USUAL_ENDS
            for what, colour in (("harm-tint", harm), ("help-tint", help_), ("harm-end", ends[0]),
                                 ("help-end", ends[1])):
                print("%s %s %.6f %.6f %.6f" % (name, what, *colour))
        print("apart virus-tint %.6f %.6f %.6f" % APART_VIRUS)
        print("usual virus-tint %.6f %.6f %.6f" % (GREY, GREY, GREY))
        return 0
    self_check()

    rows = []
    for apart in (False, True):
        name = "orange/blue" if apart else "red/green"
        rows.append((name, "harm vs help tint", tints(apart), apart))
        rows.append((name, "bar and border ends", APART_ENDS if apart else USUAL_ENDS, apart))
        rows.append((name, "virus vs clean floor", floors(options.data, apart), apart))
    print("%-12s %-22s" % ("pair", "colours") + "".join("%14s" % v for v in VISIONS))
    failed = []
    for name, what, pair, apart in rows:
        figures = [difference(pair, v) for v in VISIONS]
        print("%-12s %-22s" % (name, what) + "".join("%14.1f" % d for d in figures))
        if apart:
            failed += ["%s, %s: %s %.1f" % (name, what, v, d) for v, d in zip(VISIONS, figures)
                       if d < options.minimum]
    if failed:
        print("closer than %g:\n  %s" % (options.minimum, "\n  ".join(failed)))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
