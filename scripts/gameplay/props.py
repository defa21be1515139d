"""Dresses a career level to its theme: the ground (terrain.py), water with a bed, a shore and
splashes, roads in asphalt, and 40-odd props of nine kinds placed by a seeded generator in the
band around the play box, clear of the fight, the roads, the water and each other, every one
standing on the flat ground (y = 0) with a collider of its own. A StaticBatch on the level merges
all of it at load into one mesh per texture.

dress(n, d, kids) edits a level's subtree in place and returns the components for its root.
"""
import math
import random

from .builders import obj
from .terrain import FLAT, play_box, terrain

# Neutral textures: the colour of each part tints them, so one texture serves every hue.
NOISE = "gen:noise?a=#ffffff&b=#a8a8a8&scale=4"
PLANKS = "gen:planks?a=#fff4e6&b=#5a4634&n=4"
WINDOWS = "gen:windows?a=#ffffff&b=#6c93b4"
ROAD = "gen:asphalt?a=#4a4a50&b=#2c2c30"
STONE = "gen:tiles?a=#ffffff&b=#9c9c9c&n=3"


def part(name, shape, color, pos, scale, rot=None, tex=None, tiling=1.0, shadows=True):
    m = {"name": name, "color": color}
    if tex: m.update({"_MainTex": tex, "_Tiling": tiling})
    r = {"type": "MeshRenderer", "materials": [m]}
    if not shadows: r["castShadows"] = False
    return obj(name, pos, rot, scale, [{"type": "MeshFilter", "mesh": shape}, r])


def shade(c, k):
    return [min(1.0, c[0] * k), min(1.0, c[1] * k), min(1.0, c[2] * k), 1]


# ---- the kinds: each gives (parts, footprint [w, h, d]) standing on y = 0 --------------------

def crate(rng, t):
    s = rng.choice((0.9, 1.1, 1.3))
    c = t["wood"]
    parts = [part("Box", "Cube", c, [0, s / 2, 0], [s, s, s], tex=PLANKS, tiling=s)]
    if rng.random() < 0.5:
        s2 = s * 0.7
        parts.append(part("Top", "Cube", shade(c, 0.9), [0.05, s + s2 / 2, 0.04], [s2, s2, s2], [0, 25, 0], PLANKS, s2))
        return parts, [s, s + s2, s]
    return parts, [s, s, s]


def barrel(rng, t):
    c = rng.choice(t["barrels"])
    return [part("Drum", "Cylinder", c, [0, 0.55, 0], [0.7, 0.55, 0.7], tex=NOISE, tiling=2),
            part("RingTop", "Cylinder", shade(c, 0.6), [0, 0.85, 0], [0.72, 0.03, 0.72]),
            part("RingLow", "Cylinder", shade(c, 0.6), [0, 0.25, 0], [0.72, 0.03, 0.72])], [0.72, 1.1, 0.72]


def fence(rng, t):
    c, length = t["fence"], 4.0
    parts = [part(f"Post{i}", "Cube", shade(c, 0.85), [x, 0.6, 0], [0.16, 1.2, 0.16], tex=PLANKS, tiling=1)
             for i, x in enumerate((-1.9, 0, 1.9))]
    parts += [part(f"Rail{i}", "Cube", c, [0, y, 0], [length, 0.14, 0.07], tex=PLANKS, tiling=1.5)
              for i, y in enumerate((0.45, 0.95))]
    return parts, [length, 1.2, 0.3]


def lamp(rng, t):
    pole = [0.25, 0.26, 0.28, 1]
    h = rng.choice((3.2, 3.8))
    return [part("Base", "Cylinder", pole, [0, 0.15, 0], [0.36, 0.15, 0.36]),
            part("Pole", "Cylinder", pole, [0, h / 2, 0], [0.14, h / 2, 0.14], tex=NOISE, tiling=2),
            part("Arm", "Cube", pole, [0, h, 0.35], [0.1, 0.1, 0.8]),
            part("Light", "Cube", t["lamp"], [0, h - 0.12, 0.7], [0.36, 0.16, 0.3], shadows=False)], [0.4, h, 0.4]


def tree(rng, t):
    h = rng.uniform(3.0, 5.0)
    leaf = shade(rng.choice(t["leaves"]), rng.uniform(0.9, 1.1))
    trunk = [part("Trunk", "Cylinder", [0.42, 0.3, 0.2, 1], [0, h * 0.25, 0], [0.3, h * 0.25, 0.3], tex=NOISE, tiling=1)]
    if t["tree"] == "pine":
        crown = [part(f"Crown{i}", "Cone", shade(leaf, 1 - 0.08 * i), [0, h * (0.35 + 0.2 * i), 0],
                      [h * (0.55 - 0.12 * i), h * 0.4, h * (0.55 - 0.12 * i)], tex=NOISE, tiling=1.5) for i in range(3)]
    elif t["tree"] == "cactus":
        trunk = [part("Stem", "Capsule", leaf, [0, h * 0.3, 0], [0.5, h * 0.3, 0.5], tex=NOISE, tiling=1)]
        crown = [part("ArmL", "Capsule", leaf, [-0.45, h * 0.35, 0], [0.3, 0.45, 0.3]),
                 part("ArmR", "Capsule", leaf, [0.45, h * 0.25, 0], [0.3, 0.35, 0.3])]
        return trunk + crown, [1.2, h * 0.6, 0.5]
    else:
        crown = [part("Crown", "Sphere", leaf, [0, h * 0.62, 0], [h * 0.5, h * 0.45, h * 0.5], tex=NOISE, tiling=1.5),
                 part("Tuft", "Sphere", shade(leaf, 1.1), [h * 0.12, h * 0.8, -h * 0.05], [h * 0.3, h * 0.28, h * 0.3], tex=NOISE, tiling=1.5)]
    return trunk + crown, [0.4, h, 0.4]


def rock(rng, t):
    c = shade(t["rock"], rng.uniform(0.85, 1.1))
    w, h = rng.uniform(1.0, 2.6), rng.uniform(0.7, 1.8)
    # Sunk a little so it sits in the ground rather than on a point.
    return [part("Stone", "Sphere", c, [0, h * 0.4, 0], [w, h, w * 0.8], [rng.uniform(-8, 8), rng.uniform(0, 180), 0], NOISE, 1.5),
            part("Chip", "Sphere", shade(c, 0.9), [w * 0.45, h * 0.15, 0.2], [w * 0.5, h * 0.45, w * 0.4], None, NOISE, 1.5)], [w * 0.8, h * 0.9, w * 0.6]


def building(rng, t):
    w, dpt, h = rng.choice((5, 6, 7)), rng.choice((4, 5)), rng.choice((4.5, 6, 7.5))
    wall = rng.choice(t["walls"])
    roof = t["roof"]
    return [part("Walls", "Cube", wall, [0, h / 2, 0], [w, h, dpt], tex=WINDOWS, tiling=2.5),
            part("Roof", "Cube", roof, [0, h + 0.2, 0], [w + 0.4, 0.4, dpt + 0.4], tex=NOISE, tiling=2),
            part("Door", "Cube", [0.3, 0.22, 0.16, 1], [0, 1.05, dpt / 2 + 0.02], [1.1, 2.1, 0.06], tex=PLANKS, tiling=1),
            part("Step", "Cube", [0.55, 0.55, 0.55, 1], [0, 0.08, dpt / 2 + 0.35], [1.6, 0.16, 0.7], tex=NOISE, tiling=2)], [w, h + 0.4, dpt + 1.4]


def vehicle(rng, t):
    paint = rng.choice(t["cars"])
    tyre, glass = [0.08, 0.08, 0.09, 1], [0.35, 0.5, 0.62, 1]
    parts = [part("Chassis", "Cube", paint, [0, 0.62, 0], [1.8, 0.55, 3.9]),
             part("Cabin", "Cube", paint, [0, 1.15, -0.3], [1.55, 0.55, 2.0]),
             part("Glass", "Cube", glass, [0, 1.15, -0.3], [1.58, 0.38, 1.8]),
             part("Bumper", "Cube", [0.15, 0.15, 0.16, 1], [0, 0.45, 1.97], [1.84, 0.2, 0.1])]
    for i, (x, z) in enumerate(((-0.9, 1.25), (0.9, 1.25), (-0.9, -1.25), (0.9, -1.25))):
        parts.append(part(f"Wheel{i}", "Cylinder", tyre, [x, 0.36, z], [0.72, 0.14, 0.72], [0, 0, 90]))
    return parts, [1.9, 1.45, 4.0]


def steps(rng, t):
    """Stone steps up to a low platform: somewhere to climb, off the fighting paths."""
    c = t["rock"]
    return [part("Base", "Cube", c, [0, 0.3, 0], [5, 0.6, 4], tex=NOISE, tiling=2),
            part("Upper", "Cube", shade(c, 0.95), [0, 0.9, -0.5], [3.6, 0.6, 3], tex=NOISE, tiling=2),
            part("Ramp", "Cube", shade(c, 0.9), [0, 0.28, 2.7], [2.2, 0.12, 1.6], [-21, 0, 0], NOISE, 2)], [5, 1.2, 4]


KINDS = {"building": (building, 5.0), "vehicle": (vehicle, 2.6), "steps": (steps, 3.6), "tree": (tree, 1.6),
         "rock": (rock, 1.4), "fence": (fence, 2.2), "lamp": (lamp, 0.6), "crate": (crate, 0.9), "barrel": (barrel, 0.6)}
ORDER = ["building", "steps", "vehicle", "tree", "rock", "fence", "lamp", "crate", "barrel"]

GREEN = [[0.3, 0.55, 0.25, 1], [0.36, 0.6, 0.22, 1], [0.25, 0.48, 0.3, 1]]
CARS = [[0.8, 0.2, 0.15, 1], [0.2, 0.4, 0.75, 1], [0.9, 0.75, 0.2, 1], [0.85, 0.85, 0.86, 1], [0.25, 0.55, 0.35, 1]]
BASE = dict(wood=[0.72, 0.52, 0.32, 1], fence=[0.62, 0.45, 0.28, 1], barrels=[[0.7, 0.2, 0.15, 1], [0.2, 0.4, 0.65, 1]],
            lamp=[1, 0.9, 0.6, 1], leaves=GREEN, tree="round", rock=[0.55, 0.55, 0.53, 1],
            walls=[[0.88, 0.82, 0.7, 1], [0.75, 0.72, 0.7, 1]], roof=[0.45, 0.25, 0.2, 1], cars=CARS)

THEMES = {
    1: dict(BASE, ground_texture="gen:grass?a=#ffffff&b=#b8c8a8", ground_colour=[0.55, 0.78, 0.42], hill_colour=[0.42, 0.62, 0.32],
            counts=dict(building=3, steps=1, vehicle=3, tree=12, rock=6, fence=8, lamp=4, crate=8, barrel=6)),
    2: dict(BASE, ground_texture="gen:tiles?a=#ffffff&b=#b4b4b4&n=2", ground_tiling=5, ground_colour=[0.6, 0.6, 0.62],
            hill_colour=[0.5, 0.5, 0.48], walls=[[0.7, 0.4, 0.3, 1], [0.55, 0.6, 0.66, 1]], roof=[0.3, 0.32, 0.36, 1],
            counts=dict(building=4, steps=1, vehicle=4, tree=3, rock=6, fence=6, lamp=6, crate=12, barrel=10)),
    3: dict(BASE, ground_texture="gen:noise?a=#ffffff&b=#c8b8a8&scale=8", ground_colour=[0.82, 0.56, 0.38],
            hill_colour=[0.66, 0.36, 0.24], tree="cactus", leaves=[[0.35, 0.55, 0.3, 1]], rock=[0.62, 0.38, 0.26, 1],
            walls=[[0.85, 0.65, 0.45, 1], [0.78, 0.58, 0.42, 1]], roof=[0.55, 0.35, 0.22, 1],
            counts=dict(building=2, steps=2, vehicle=2, tree=8, rock=16, fence=5, lamp=3, crate=6, barrel=5)),
    4: dict(BASE, ground_texture="gen:noise?a=#ffffff&b=#a0a0a0&scale=8", ground_tiling=4, ground_colour=[0.5, 0.5, 0.53],
            hill_colour=[0.45, 0.62, 0.33],
            fence=[0.85, 0.85, 0.82, 1], walls=[[0.6, 0.62, 0.66, 1], [0.8, 0.78, 0.72, 1]],
            counts=dict(building=4, steps=1, vehicle=8, tree=6, rock=4, fence=8, lamp=8, crate=4, barrel=6)),
    5: dict(BASE, ground_texture="gen:tiles?a=#ffffff&b=#a0a0a0&n=8", ground_tiling=4, ground_colour=[0.62, 0.56, 0.6],
            hill_colour=[0.4, 0.5, 0.36], lamp=[1, 0.65, 0.3, 1], walls=[[0.85, 0.55, 0.45, 1], [0.6, 0.7, 0.8, 1], [0.9, 0.82, 0.55, 1]],
            roof=[0.5, 0.2, 0.2, 1], counts=dict(building=5, steps=1, vehicle=3, tree=6, rock=3, fence=6, lamp=8, crate=10, barrel=8)),
    6: dict(BASE, ground_texture="gen:tiles?a=#ffffff&b=#acacac&n=3", ground_tiling=5, ground_colour=[0.62, 0.63, 0.6],
            hill_colour=[0.4, 0.45, 0.36], tree="pine", leaves=[[0.2, 0.4, 0.25, 1], [0.25, 0.45, 0.28, 1]],
            walls=[[0.58, 0.58, 0.55, 1], [0.5, 0.5, 0.48, 1]], roof=[0.3, 0.3, 0.34, 1], rock=[0.5, 0.5, 0.48, 1],
            counts=dict(building=3, steps=2, vehicle=3, tree=10, rock=8, fence=6, lamp=6, crate=8, barrel=6)),
}


def _near_segment(p, a, b, r):
    ax, az, bx, bz = a[0], a[2], b[0], b[2]
    dx, dz = bx - ax, bz - az
    L = dx * dx + dz * dz
    t = 0 if L == 0 else max(0, min(1, ((p[0] - ax) * dx + (p[1] - az) * dz) / L))
    return math.hypot(p[0] - ax - t * dx, p[1] - az - t * dz) < r


def place(n, d, theme):
    """[(kind, x, z, yaw)] in the band round the play box."""
    rng = random.Random(7919 * n)
    box = play_box(d)
    lim = d["size"] / 2 - 1.5
    taken = []  # (x, z, radius)
    out = []

    def clear(x, z, r):
        if abs(x) > lim - r or abs(z) > lim - r: return False
        if box[0] - 2.5 - r < x < box[1] + 2.5 + r and box[2] - 2.5 - r < z < box[3] + 2.5 + r: return False
        for p, s in d["water"]:
            if abs(x - p[0]) < s[0] / 2 + r + 1.5 and abs(z - p[2]) < s[2] / 2 + r + 1.5: return False
        for a, b, w in d.get("road", []):
            if _near_segment((x, z), a, b, w / 2 + r + 1.5): return False
        return all(math.hypot(x - tx, z - tz) > r + tr + 0.5 for tx, tz, tr in taken)

    for kind in ORDER:
        r = KINDS[kind][1]
        for _ in range(theme["counts"][kind]):
            for _try in range(300):
                # Big things keep to the outside of the band; small ones may stand near the fight.
                reach = FLAT - r - 1 if r > 2 else FLAT * 0.6
                lo = 2.5 + r
                x = rng.uniform(box[0] - lo - reach, box[1] + lo + reach)
                z = rng.uniform(box[2] - lo - reach, box[3] + lo + reach)
                if clear(x, z, r):
                    # Facing the fight, as if the place were built round it.
                    yaw = math.degrees(math.atan2(-x, -z)) if kind in ("building", "vehicle", "steps", "fence") else rng.uniform(0, 360)
                    taken.append((x, z, r))
                    out.append((kind, round(x, 2), round(z, 2), round(yaw, 1)))
                    break
    return out


def dressing(n, d, theme):
    rng = random.Random(31 * n)
    kids = []
    for i, (kind, x, z, yaw) in enumerate(place(n, d, theme)):
        parts, size = KINDS[kind][0](rng, theme)
        kids.append(obj(f"{kind.capitalize()}{i + 1}", [x, 0, z], [0, yaw, 0],
                        comps=[{"type": "BoxCollider", "size": size, "center": [0, size[1] / 2, 0]}], children=parts))
    return obj("Dressing", children=kids)


def _water_extras(w):
    """A dark bed under the surface, a sand shore round it and a splash emitter on the trigger."""
    size = next(c for c in w["components"] if c["type"] == "BoxCollider")["size"]
    sx, sz = size[0], size[2]
    sand = [0.78, 0.72, 0.56, 1]
    shore = [part("Bed", "Cube", [0.05, 0.16, 0.2, 1], [0, 0, 0], [sx, 0.02, sz], tex=NOISE, tiling=3, shadows=False)]
    for i, (px, pz, wx, wz) in enumerate(((0, sz / 2 + 0.35, sx + 1.4, 0.7), (0, -sz / 2 - 0.35, sx + 1.4, 0.7),
                                           (sx / 2 + 0.35, 0, 0.7, sz), (-sx / 2 - 0.35, 0, 0.7, sz))):
        shore.append(part(f"Shore{i + 1}", "Cube", sand, [px, 0.005, pz], [wx, 0.02, wz], tex=NOISE, tiling=2, shadows=False))
    splash = obj("Splash", [0, 0.1, 0], [-90, 0, 0], comps=[{
        "type": "ParticleSystem", "randomSeed": 17, "looping": False, "playOnAwake": False, "rateOverTime": 0,
        "startLifetime": 0.7, "startLifetimeMax": 1.1, "startSpeed": 3, "startSpeedMax": 5.5, "startSize": 0.18,
        "startSizeMax": 0.35, "startColor": [0.85, 0.93, 1, 0.9], "gravityModifier": 1, "maxParticles": 160,
        "shape": "Cone", "radius": 0.5, "angle": 30,
        "colorOverLifetime": [{"time": 0, "color": [1, 1, 1, 1]}, {"time": 1, "color": [1, 1, 1, 0]}]}])
    w.setdefault("children", []).extend(shore + [splash])
    w["components"].append({"type": "WaterSplash", "splash": f"@{w['_root']}/{w['name']}/Splash", "count": 45})
    del w["_root"]
    for c in w["children"]:
        if c["name"] == "Surface":
            m = c["components"][1]["materials"][0]
            m.update(color=[0.16, 0.42, 0.62, 0.72], _Waves=0.04)


def dress(n, d, kids):
    """Level n's dressing; the components for the level root (its StaticBatch)."""
    theme = THEMES.get(n)
    if not theme: return []
    root = f"Level{n}"
    for k in kids:
        if k["name"] == "Ground":
            # The terrain draws the ground; the box stays as the floor the game knows.
            for c in k["children"][0]["components"]:
                if c["type"] == "MeshRenderer": c["enabled"] = False
        elif k["name"].startswith("Water"):
            k["_root"] = root
            _water_extras(k)
        elif "components" in k and any(c["type"] == "BoxCollider" for c in k["components"]) and k.get("children") \
                and k["children"][0]["name"] == "Mesh" and k["name"] != "Ground":
            # The layout's own blocks (walls, containers, stalls ...) take a surface too.
            m = k["children"][0]["components"][1]["materials"][0]
            name = k["name"].rstrip("0123456789")
            tex = PLANKS if name in ("Fence", "Crate", "Stall", "Bridge", "LooseCrate", "Target") else \
                STONE if name in ("Wall", "Keep", "Arch") else NOISE
            m.update(_MainTex=tex, _Tiling=1.2 if tex == PLANKS else 2)
        elif k["name"].startswith("Road"):
            for ch in k.get("children", []):
                if ch["name"] == "Asphalt":
                    ch["components"][1]["materials"][0].update(color=[1, 1, 1, 1], _MainTex=ROAD, _Tiling=3)
    kids.append(terrain(n, d, theme))
    kids.append(dressing(n, d, theme))
    return [{"type": "StaticBatch", "skip": ["Enemies", "Objectives", "Coins", "Pickups", "PackSpots"]}]
