#!/usr/bin/env python3
"""Draws the menu art that ships as PNG: cross-promotion icons and the roster's skin textures.
Run from the repository root; it rewrites the files under assets/."""
import math
import os
import struct
import zlib


def write_png(path, w, h, pixel):
    rows = bytearray()
    for y in range(h):
        rows.append(0)
        for x in range(w):
            rows.extend(bytes(max(0, min(255, int(c))) for c in pixel(x, y)))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png)


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(len(a)))


def hexrgb(s):
    return tuple(int(s[i:i + 2], 16) for i in (1, 3, 5))


def icon(path, top, bottom, fg, shape):
    n = 128
    r = 26  # corner radius

    def inside_rounded(x, y):
        cx = min(max(x, r), n - 1 - r)
        cy = min(max(y, r), n - 1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r

    def pixel(x, y):
        if not inside_rounded(x, y):
            return (0, 0, 0, 0)
        base = mix(hexrgb(top), hexrgb(bottom), y / (n - 1))
        u, v = (x - 64) / 40.0, (y - 64) / 40.0
        hit = False
        if shape == "circle":
            hit = u * u + v * v <= 1
        elif shape == "ring":
            hit = 0.55 <= u * u + v * v <= 1
        elif shape == "triangle":
            hit = v <= 0.85 and v >= -0.95 + 2 * abs(u) * 0.95
        elif shape == "diamond":
            hit = abs(u) + abs(v) <= 1
        elif shape == "square":
            hit = abs(u) <= 0.75 and abs(v) <= 0.75
        elif shape == "star":
            a = math.atan2(v, u)
            rad = math.hypot(u, v)
            hit = rad <= 0.55 + 0.45 * abs(math.cos(2.5 * a))
        elif shape == "wave":
            hit = abs(v - 0.35 * math.sin(u * 3.2)) <= 0.28 and abs(u) <= 1
        elif shape == "bolt":
            hit = abs(u + 0.5 * v) <= 0.22 and abs(v) <= 1
        elif shape == "cross":
            hit = (abs(u) <= 0.25 or abs(v) <= 0.25) and abs(u) <= 0.9 and abs(v) <= 0.9
        elif shape == "moon":
            hit = u * u + v * v <= 1 and (u - 0.4) ** 2 + (v + 0.2) ** 2 > 0.6
        elif shape == "drop":
            hit = (u * u + (v - 0.25) ** 2 <= 0.5) or (abs(u) <= 0.7 * (v + 0.95) / 1.0 * 0.6 and -0.95 <= v <= 0.25)
        elif shape == "hex":
            hit = abs(v) <= 0.85 and abs(u) * 0.866 + abs(v) * 0.5 <= 0.85
        elif shape == "leaf":
            hit = (u - 0.35) ** 2 + (v + 0.35) ** 2 <= 1 and (u + 0.35) ** 2 + (v - 0.35) ** 2 <= 1
        elif shape == "flag":
            hit = (-0.8 <= u <= -0.6 and abs(v) <= 0.95) or (-0.6 <= u <= 0.8 and -0.95 <= v <= 0.0 and
                                                            v <= -0.95 + 0.95 * (1 - abs(u - 0.1) * 0.3))
        elif shape == "arrow":
            hit = (abs(u) <= 0.22 and -0.2 <= v <= 0.95) or (v < -0.2 and v >= -0.95 + 0.75 * 0 + abs(u) * 1.0 - 0.2
                                                           and abs(u) <= 0.75)
        c = hexrgb(fg) if hit else base
        shade = 1.0 - 0.18 * (y / (n - 1))
        return (c[0] * shade, c[1] * shade, c[2] * shade, 255)

    write_png(path, n, n, pixel)


# Five invented publisher brands, three games each: (name, bundle id, colours, shape).
BRANDS = {
    "AmberHollow": [("Lantern Lake", "com.amberhollow.lanternlake", "#f59e0b", "#b45309", "#fff7e6", "moon"),
                    ("Honey Hop", "com.amberhollow.honeyhop", "#fbbf24", "#d97706", "#3b2406", "hex"),
                    ("Ember Trail", "com.amberhollow.embertrail", "#ef4444", "#7f1d1d", "#fde68a", "drop")],
    "PebbleCove": [("Tide Runner", "com.pebblecove.tiderunner", "#38bdf8", "#0c4a6e", "#f0f9ff", "wave"),
                   ("Shell Sort", "com.pebblecove.shellsort", "#a5f3fc", "#0891b2", "#083344", "ring"),
                   ("Reef Rescue", "com.pebblecove.reefrescue", "#2dd4bf", "#115e59", "#fef9c3", "star")],
    "CloudLantern": [("Sky Courier", "com.cloudlantern.skycourier", "#c4b5fd", "#5b21b6", "#ffffff", "arrow"),
                     ("Drift Kite", "com.cloudlantern.driftkite", "#93c5fd", "#1e3a8a", "#fde047", "diamond"),
                     ("Star Garden", "com.cloudlantern.stargarden", "#312e81", "#0f172a", "#fcd34d", "star")],
    "MossyGate": [("Root Maze", "com.mossygate.rootmaze", "#86efac", "#166534", "#052e16", "square"),
                  ("Fern Folk", "com.mossygate.fernfolk", "#4ade80", "#14532d", "#ecfccb", "leaf"),
                  ("Stone Keep", "com.mossygate.stonekeep", "#a8a29e", "#44403c", "#bbf7d0", "flag")],
    "SaltMarsh": [("Heron Dash", "com.saltmarsh.herondash", "#fda4af", "#9f1239", "#fff1f2", "triangle"),
                  ("Dune Buggy Rally", "com.saltmarsh.dunebuggyrally", "#fdba74", "#9a3412", "#1c1917", "bolt"),
                  ("Harbor Lights", "com.saltmarsh.harborlights", "#67e8f9", "#155e75", "#fef08a", "circle")],
}


def promo_files():
    for brand, games in BRANDS.items():
        lines = ['<?xml version="1.0" encoding="utf-8"?>', "<!-- Games of %s promoted inside Triform. -->" % brand,
                 "<games>"]
        for name, bundle, top, bottom, fg, shape in games:
            lines += ["  <game>", "    <name>%s</name>" % name, "    <bundleid>%s</bundleid>" % bundle,
                      "    <appid>%d</appid>" % (1000000 + zlib.crc32(bundle.encode()) % 9000000), "  </game>"]
            icon("assets/CrossPromotion/Icons/%s/%s.png" % (brand, bundle), top, bottom, fg, shape)
        lines.append("</games>")
        os.makedirs("assets/CrossPromotion/Developers", exist_ok=True)
        with open("assets/CrossPromotion/Developers/%s.xml" % brand, "w") as f:
            f.write("\n".join(lines) + "\n")


def skin(path, pattern):
    n = 64

    def pixel(x, y):
        v = 1.0
        if pattern == "plates":
            v = 0.8 if (x % 32 in (0, 31) or y % 32 in (0, 31)) else 1.0
            if (x % 32 - 4) ** 2 + (y % 32 - 4) ** 2 < 4: v = 0.6
        elif pattern == "stripes":
            v = 1.0 if (x + y) % 16 < 10 else 0.7
        elif pattern == "checker":
            v = 1.0 if (x // 16 + y // 16) % 2 == 0 else 0.78
        elif pattern == "hex":
            v = 0.72 if ((x + (y // 8 % 2) * 4) % 8 == 0 or y % 8 == 0) else 1.0
        elif pattern == "chevron":
            v = 1.0 if (abs(x % 16 - 8) + y) % 16 < 9 else 0.74
        elif pattern == "brushed":
            v = 0.86 + 0.14 * math.sin(y * 1.7 + math.sin(x * 0.3) * 2)
        g = 255 * v
        return (g, g, g, 255)

    write_png(path, n, n, pixel)


SKINS = ["plates", "stripes", "checker", "hex", "chevron", "brushed"]

if __name__ == "__main__":
    promo_files()
    for i, p in enumerate(SKINS):
        skin("assets/textures/skins/robot_skin_%d.png" % i, p)
