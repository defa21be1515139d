"""A career level's ground: flat where the fight and its dressing are, rising into low-poly hills
past them, with a generated texture and colour variation in the vertices.

play_box(d) is the rectangle a layout uses (spawn, enemies, cars, coins, packs, roads, crates,
props, water, lights); the ground is flat out to FLAT metres past it. terrain(n, d, theme) gives
the visible mesh (written to meshes/terrain/levelN.json) and invisible walls at the foot of the
hills.
"""
import json
import math
import os
import random

from .builders import obj
from .files import ASSETS

FLAT = 16      # flat ground past the play box: the dressing stands here
RISE = 14      # metres over which the hills climb to full height
MARGIN = 24    # hills run this far past the level's ground box
CELL = 4       # grid spacing where the ground rises


def play_box(d):
    pts = [d["spawn"]] + [p for p, _ in d["enemies"]] + [p for path in d["cars"] for p in path]
    pts += d["coins"] + d.get("road_coins", []) + d["packs"] + [p for p, _ in d.get("loose", [])]
    pts += [p for _, p, _, _ in d["props"]] + [p for p, _ in d["lights"]]
    for a, b, w in d.get("road", []): pts += [a, b]
    # Armed enemies: a soldier or turret's spot, a gunner car's whole path.
    for kind, where, *rest in d.get("armed", []): pts += where if kind == "gun_car" else [where]
    for p, s in d["water"]: pts += [[p[0] - s[0] / 2, 0, p[2] - s[2] / 2], [p[0] + s[0] / 2, 0, p[2] + s[2] / 2]]
    xs, zs = [p[0] for p in pts], [p[2] for p in pts]
    return min(xs), max(xs), min(zs), max(zs)


def _outside(box, x, z):
    """Metres from the box (0 inside)."""
    dx = max(box[0] - x, 0, x - box[1])
    dz = max(box[2] - z, 0, z - box[3])
    return math.hypot(dx, dz)


def height(box, seed, x, z):
    t = (_outside(box, x, z) - FLAT) / RISE
    if t <= 0: return 0.0
    t = min(t, 1.0)
    ramp = t * t * (3 - 2 * t)
    # A few broad bumps make separate hills rather than one wall.
    bump = 0.55 + 0.45 * math.sin(x * 0.11 + seed) * math.cos(z * 0.09 - seed * 0.7)
    return round(ramp * (2.0 + 4.5 * bump), 3)


def _lines(lo, hi, flat_lo, flat_hi, inner):
    """Grid lines from lo to hi: every CELL metres outside the flat span, `inner` inside it."""
    out, v = [], lo
    while v < flat_lo:
        out.append(round(v, 3)); v += CELL
    v = flat_lo
    while v < flat_hi:
        out.append(round(v, 3)); v += inner
    out.append(round(flat_hi, 3))
    v = flat_hi + CELL
    while v < hi:
        out.append(round(v, 3)); v += CELL
    out.append(round(hi, 3))
    return sorted(set(out))


def _grid(box, half, seed, inner):
    fx0, fx1 = max(box[0] - FLAT, -half), min(box[1] + FLAT, half)
    fz0, fz1 = max(box[2] - FLAT, -half), min(box[3] + FLAT, half)
    xs = _lines(-half, half, fx0, fx1, inner)
    zs = _lines(-half, half, fz0, fz1, inner)
    verts = [[x, height(box, seed, x, z), z] for z in zs for x in xs]
    n = len(xs)
    idx = []
    for j in range(len(zs) - 1):
        for i in range(n - 1):
            a, b, c, e = j * n + i, j * n + i + 1, (j + 1) * n + i + 1, (j + 1) * n + i
            # Wound so cross(b - a, c - a) points up in a left-handed world.
            idx += [a, e, c, a, c, b]
    return verts, idx


def _write_compact(rel, data):
    path = os.path.join(ASSETS, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path + ".tmp", "w") as f:
        json.dump(data, f, separators=(",", ":"))
        f.write("\n")
    os.replace(path + ".tmp", path)


def terrain(n, d, theme):
    box = play_box(d)
    half = d["size"] / 2 + MARGIN
    seed = n * 1.7
    verts, idx = _grid(box, half, seed, 6)
    rng = random.Random(500 + n)
    flat, hill = theme["ground_colour"], theme["hill_colour"]
    colours = []
    for x, y, z in verts:
        k = min(y / 3.0, 1.0)
        jitter = 0.9 + 0.2 * rng.random()
        c = [(flat[i] * (1 - k) + hill[i] * k) * jitter for i in range(3)]
        colours.append([round(min(v, 1.0), 3) for v in c] + [1])
    rel = f"meshes/terrain/level{n}.json"
    _write_compact(rel, {"positions": verts, "colors": colours, "indices": idx})
    mat = {"name": f"Terrain{n}", "color": [1, 1, 1, 1], "_MainTex": theme["ground_texture"], "_Tiling": theme.get("ground_tiling", 3)}
    # The ground casts no shadow (the map would fill with it); the hills are scenery: invisible walls where they start keep everyone on the flat, which is
    # the level's floor box (a triangle mesh floor over it made bodies trip and fights drag).
    edges = []
    lim = d["size"] / 2
    x0, x1 = max(box[0] - FLAT, -lim), min(box[1] + FLAT, lim)
    z0, z1 = max(box[2] - FLAT, -lim), min(box[3] + FLAT, lim)
    for i, (cx, cz, sx, sz) in enumerate((((x0 + x1) / 2, z1 + 0.5, x1 - x0 + 2, 1), ((x0 + x1) / 2, z0 - 0.5, x1 - x0 + 2, 1),
                                          (x1 + 0.5, (z0 + z1) / 2, 1, z1 - z0 + 2), (x0 - 0.5, (z0 + z1) / 2, 1, z1 - z0 + 2))):
        edges.append(obj(f"Edge{i + 1}", [round(cx, 2), 0, round(cz, 2)],
                         comps=[{"type": "BoxCollider", "size": [round(sx, 2), 4, round(sz, 2)], "center": [0, 2, 0]}]))
    return obj("Terrain", comps=[{"type": "MeshFilter", "mesh": rel}, {"type": "MeshRenderer", "materials": [mat], "castShadows": False}],
               children=edges)
