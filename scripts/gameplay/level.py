"""Expands a level's layout (a dict in levels/) into its subtree and its level record.

A layout's keys: title; ground (colour) and size (side of the square ground, m); spawn and yaw of
the robot; ins (the instruction line); enemies [(position, health)]; cars [path points of each
raider car]; coins and packs (positions); water [(position, size)]; props [(name, position, size,
colour)]; lights [(position, colour)]; timed None or (minutes, seconds); foes (optional) the
EnemyMelee fields every enemy of the level fights with (how many attack at once, flanking, guard);
road (optional) [(from, to, width)]: a painted track, open and dry, where the car is quicker than
legs, and road_coins (optional) at its far end; loose (optional) [(position, size)]: light crates on layer 8 that the robot's landing blast
throws about (stacked, they hide what lies behind them).
"""
import math

from .builders import obj, mesh, block
from .enemies import armed_enemies
from .looks import look_for
from .props import dress

# Every level stands at the origin: only the chosen one survives the level start.

# A placed health pack sits on the ground: its box (templates/healthPack.json) is 0.6 m high
# about its centre; its 0.8 m trigger still reaches every form's body from there.
PACK_REST = 0.3

REWARD_WINDOWS = [{"MinTime": 50, "MaxTime": 100, "RewardInfo": [{"RewardType": "Coins", "RewardAmount": 300}]},
                  {"MinTime": 20, "MaxTime": 50, "RewardInfo": [{"RewardType": "Coins", "RewardAmount": 100}]}]


def finish_marker(name, pos, active, enemy=None, enemies=None):
    """An objective's ring and beacon; with `enemy` (a scene path) it rides on that enemy."""
    comps = [{"type": "MinimapMarker", "color": [1, 0.85, 0.2, 1], "size": [18, 18]}]
    if enemy: comps.append({"type": "ObjectiveMarker", "Target": enemy, "Enemies": enemies})
    return obj(name, [pos[0], 0.02, pos[2]], comps=comps,
               children=[mesh("Ring", "Cylinder", [1, 0.8, 0.15, 1], "FinishGlow", [0, 0, 0], None, [1.6, 0.02, 1.6], False),
                         mesh("Beacon", "Cylinder", [1, 0.85, 0.2, 0.55], "FinishBeam", [0, 1.5, 0], None, [0.12, 1.5, 0.12], False)],
               active=active)


def road(name, a, b, width):
    """Asphalt with a dashed centre line from a to b; paint only, the ground carries the car."""
    dx, dz = b[0] - a[0], b[2] - a[2]
    length = math.hypot(dx, dz)
    yaw = math.degrees(math.atan2(dx, dz))
    mid = [(a[0] + b[0]) / 2, 0.01, (a[2] + b[2]) / 2]
    dashes = [mesh(f"Dash{j + 1}", "Cube", [0.92, 0.86, 0.5, 1], "RoadLine", [0, 0.012, -length / 2 + 2 + j * 4], None,
                   [0.18, 0.01, 2], False) for j in range(int(length // 4))]
    return obj(name, mid, [0, yaw, 0], children=[mesh("Asphalt", "Cube", [0.2, 0.2, 0.22, 1], "Asphalt", [0, 0, 0], None,
                                                      [width, 0.02, length], False)] + dashes)


def loose_crate(name, pos, size):
    """A light crate on layer 8: it stands until a landing blast throws it."""
    o = obj(name, [pos[0], pos[1] + size[1] / 2, pos[2]],
            comps=[{"type": "Rigidbody", "mass": 12, "interpolate": True}, {"type": "BoxCollider", "size": size}],
            children=[mesh("Mesh", "Cube", [0.78, 0.55, 0.25, 1], "LooseCratePaint", None, None, size)])
    o["layer"] = 8
    return o


def level(n, d):
    root = f"Level{n}"
    kids = [block("Ground", [0, -1, 0], [d["size"], 1, d["size"]], d["ground"], f"Ground{n}")]
    kids.append(obj("SpawnPoint", d["spawn"], [0, d["yaw"], 0]))
    for i, (name, pos, size, color) in enumerate(d["props"]):
        kids.append(block(f"{name}{i + 1}", pos, size, color, f"{name}Paint"))
    for i, (a, b, width) in enumerate(d.get("road", [])):
        kids.append(road(f"Road{i + 1}", a, b, width))
    for i, (pos, size) in enumerate(d.get("loose", [])):
        kids.append(loose_crate(f"LooseCrate{i + 1}", pos, size))
    for i, (pos, color) in enumerate(d["lights"]):
        kids.append(obj(f"Lamp{i + 1}", pos, comps=[{"type": "PointLight", "color": color, "intensity": 1.4, "range": 14}]))
    for i, (pos, size) in enumerate(d["water"]):
        kids.append(obj(f"Water{i + 1}", pos, tag="Water", comps=[{"type": "BoxCollider", "isTrigger": True, "size": [size[0], 1.2, size[2]], "center": [0, 0.4, 0]}],
                        children=[mesh("Surface", "Cube", [0.15, 0.42, 0.7, 0.9], "Water", [0, -0.02, 0], None, [size[0], 0.08, size[2]], False)]))
    enemies, objectives, markers = [], [], []
    for i, (pos, hp) in enumerate(d["enemies"]):
        overrides = {"EnemyHealthManager.Health": hp, "EnemyHealthManager.TotalHealth": hp}
        overrides.update({f"EnemyMelee.{k}": v for k, v in d.get("foes", {}).items()})
        enemies.append({"template": look_for(n, i, hp, len(d["enemies"])), "name": f"Enemy{i + 1}", "position": pos, "rotation": [0, 180, 0],
                        "overrides": overrides})
    for i, path in enumerate(d["cars"]):
        pts = [obj(f"P{j + 1}", p) for j, p in enumerate(path)]
        kids.append(obj(f"CarPath{i + 1}", children=pts))
        enemies.append({"template": "enemy_car", "name": f"RaiderCar{i + 1}", "position": path[0],
                        "overrides": {"PathMover.path": f"@{root}/CarPath{i + 1}"}})
    enemies += armed_enemies(root, d, kids)
    cars = len(d["cars"])
    raider = 0
    for i, e in enumerate(enemies):
        pos = e["position"]
        kind = e["template"]
        # Machines are wrecked, not defeated: the line names what to go for.
        if kind == "enemy_car":
            raider += 1
            what = "Wreck the raider car" if cars == 1 else f"Wreck raider car {raider} of {cars}"
        elif kind == "gun_car": what = "Wreck the gunner car"
        elif kind == "turret": what = "Destroy the missile turret"
        else: what = f"Defeat enemy {i + 1} of {len(enemies)}"
        markers.append(finish_marker(f"Finish{i + 1}", pos, False, f"@{root}/Enemies/{e['name']}", f"@{root}/Enemies"))
        objectives.append({"FinishPoint": f"@{root}/Objectives/Finish{i + 1}", "Instruction": what})
    kids.append(obj("Enemies", children=enemies))
    kids.append(obj("Objectives", children=markers))
    kids.append(obj("Coins", children=[{"template": "coinPack", "name": f"Coin{i + 1}", "position": [p[0], 1, p[2]]}
                                       for i, p in enumerate(d["coins"] + d.get("road_coins", []))]))
    items, spots = [], []
    for i, p in enumerate(d["packs"]):
        spots.append(obj(f"PackSpot{i + 1}", [p[0], p[1] + PACK_REST, p[2]]))
        items.append({"Item": f"@{root}/Pickups/HealthPack{i + 1}", "SpawnPoint": f"@{root}/PackSpots/PackSpot{i + 1}"})
    kids.append(obj("Pickups", children=[{"template": "healthPack", "name": f"HealthPack{i + 1}"} for i in range(len(d["packs"]))]))
    kids.append(obj("PackSpots", children=spots))
    data = {"LevelObject": f"@{root}", "Items": items, "Objectives": objectives}
    if d["timed"]:
        data.update(isTimeBased=True, Minutes=d["timed"][0], Seconds=d["timed"][1], GiveReward=True,
                    RewardLevels=REWARD_WINDOWS)
    return obj(root, active=False, comps=dress(n, d, kids), children=kids), data
