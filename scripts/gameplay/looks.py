"""Enemy looks: silhouettes by role, sized to it, built on the melee robot and the raider car.

Each look takes a template (a dict, left untouched) and returns a new one:
  brawler(t)  lean, spiked shoulders, big fists; the sparring and street fighters
  soldier(t)  helmet with a visor, backpack, webbing, olive paint
  heavy(t)    a head taller, armour plates on chest and shoulders, broad fists
  boss(t)     half again as big, horns, spiked pauldrons, gold trim, glowing eyes
  turret(t)   (for a fixed gun) a squat armoured dome on a tripod, no legs showing
  drone(t)    (for a flyer) the body swapped for a hovering pod with four rotors
  vehicle(t)  the raider car with a ram, roof cage, spikes and a wreck that smokes and burns
Every look fades its body after death (FadeAway) within the second the body lies there anyway; a
wreck burns a few seconds first.
LOOK_TEMPLATES are written as templates/enemy_<look>.json; look_for picks one for a melee enemy.
"""
import copy

from .builders import obj, mesh

STEEL, JOINT = [0.3, 0.3, 0.33, 1], [0.12, 0.12, 0.14, 1]


def _find(node, path):
    for name in path.split("/"):
        node = next(c for c in node["children"] if c["name"] == name)
    return node


def _add(node, path, *parts):
    n = _find(node, path) if path else node
    n.setdefault("children", []).extend(parts)


def _paint(node, colours):
    """Recolours every material whose name is in `colours` (EnemySteel, EnemyAccent, EnemyJoint)."""
    for c in node.get("components", []):
        if c["type"] == "MeshRenderer":
            for m in c["materials"]:
                if m.get("name") in colours: m["color"] = colours[m["name"]]
    for ch in node.get("children", []): _paint(ch, colours)


def _scale_mesh(node, path, k):
    n = _find(node, path)
    n["scale"] = [v * f for v, f in zip(n["scale"], k)]


def _fade(t, darken=0.35, delay=0.4, duration=0.6, show=None):
    f = {"type": "FadeAway", "darken": darken, "delay": delay, "duration": duration}
    if show: f["show"] = show
    t["components"] = [c for c in t["components"] if c["type"] != "FadeAway"] + [f]


def _robot(t, size, colours):
    t = copy.deepcopy(t)
    if size != 1: t["scale"] = [size, size, size]
    _paint(t, colours)
    _fade(t)
    return t


CHEST, HEAD = "Hips/Spine/Chest", "Hips/Spine/Chest/Head"
SHOULDERS = (("L", -1), ("R", 1))


def brawler(t):
    t = _robot(t, 0.94, {"EnemySteel": [0.36, 0.33, 0.34, 1], "EnemyAccent": [0.85, 0.18, 0.14, 1], "EnemyJoint": JOINT})
    for s, side in SHOULDERS:
        _scale_mesh(t, f"{CHEST}/Shoulder{s}/Elbow{s}/Hand{s}/HandMesh", (2.0, 1.9, 2.0))
        _add(t, f"{CHEST}/Shoulder{s}", mesh("Spike", "Cone", [0.8, 0.78, 0.72, 1], "BrawlerSpike", [0.02 * side, 0.05, 0], [0, 0, -20 * side], [0.1, 0.2, 0.1]))
    _add(t, HEAD, mesh("Crest", "Cube", [0.85, 0.18, 0.14, 1], "EnemyAccent", [0, 0.27, -0.02], None, [0.05, 0.08, 0.22]))
    return t


def soldier(t):
    olive = [0.33, 0.38, 0.24, 1]
    t = _robot(t, 1.0, {"EnemySteel": [0.4, 0.42, 0.36, 1], "EnemyAccent": olive, "EnemyJoint": [0.16, 0.15, 0.13, 1]})
    _add(t, HEAD, mesh("Helmet", "Sphere", olive, "SoldierHelmet", [0, 0.22, -0.01], None, [0.32, 0.2, 0.34]),
         mesh("Brim", "Cube", olive, "SoldierHelmet", [0, 0.2, 0.12], None, [0.3, 0.03, 0.1]),
         mesh("Goggles", "Cube", [0.95, 0.55, 0.1, 1], "SoldierVisor", [0, 0.15, 0.125], None, [0.2, 0.05, 0.03]))
    _add(t, CHEST, mesh("Pack", "Cube", [0.26, 0.28, 0.2, 1], "SoldierPack", [0, 0.14, -0.2], None, [0.34, 0.3, 0.15]),
         mesh("Webbing", "Cube", [0.2, 0.2, 0.16, 1], "SoldierPack", [0, 0.12, 0.135], [0, 0, 35], [0.06, 0.4, 0.02]),
         mesh("Pouches", "Cube", [0.26, 0.28, 0.2, 1], "SoldierPack", [0, 0.02, 0.14], None, [0.36, 0.08, 0.06]))
    return t


def heavy(t):
    orange, plate = [0.9, 0.5, 0.1, 1], [0.24, 0.24, 0.27, 1]
    t = _robot(t, 1.18, {"EnemySteel": plate, "EnemyAccent": orange, "EnemyJoint": JOINT})
    _scale_mesh(t, f"{CHEST}/TorsoMesh", (1.25, 1.1, 1.3))
    _add(t, CHEST, mesh("ChestPlate", "Cube", plate, "HeavyPlate", [0, 0.16, 0.1], [-8, 0, 0], [0.5, 0.28, 0.12]),
         mesh("Stripe", "Cube", orange, "HeavyStripe", [0, 0.2, 0.165], None, [0.52, 0.05, 0.02]))
    for s, side in SHOULDERS:
        _add(t, f"{CHEST}/Shoulder{s}", mesh("Pad", "Cube", plate, "HeavyPlate", [0.05 * side, 0.04, 0], [0, 0, -15 * side], [0.28, 0.16, 0.3]))
        _scale_mesh(t, f"{CHEST}/Shoulder{s}/Elbow{s}/Hand{s}/HandMesh", (2.2, 1.8, 2.2))
        _scale_mesh(t, f"{CHEST}/Shoulder{s}/Elbow{s}/ForearmMesh", (1.5, 1.0, 1.5))
    return t


def boss(t):
    gold, black = [0.95, 0.72, 0.18, 1], [0.13, 0.12, 0.15, 1]
    t = _robot(t, 1.42, {"EnemySteel": black, "EnemyAccent": [0.55, 0.08, 0.12, 1], "EnemyJoint": gold})
    _paint(t, {})
    _find(t, f"{HEAD}/VisorMesh")["components"][1]["materials"] = [{"name": "BossEyes", "color": [1, 0.2, 0.1, 1]}]
    _scale_mesh(t, f"{CHEST}/TorsoMesh", (1.3, 1.1, 1.3))
    for s, side in SHOULDERS:
        _add(t, HEAD, mesh(f"Horn{s}", "Cone", gold, "BossGold", [0.1 * side, 0.3, 0], [0, 0, -28 * side], [0.07, 0.22, 0.07]))
        _add(t, f"{CHEST}/Shoulder{s}", mesh("Pauldron", "Sphere", black, "BossArmour", [0.04 * side, 0.04, 0], None, [0.3, 0.22, 0.3]),
             mesh("Spike", "Cone", gold, "BossGold", [0.08 * side, 0.16, 0], [0, 0, -30 * side], [0.08, 0.22, 0.08]))
        _scale_mesh(t, f"{CHEST}/Shoulder{s}/Elbow{s}/Hand{s}/HandMesh", (2.0, 1.8, 2.0))
    _add(t, CHEST, mesh("Trim", "Cube", gold, "BossGold", [0, 0.3, 0.12], None, [0.6, 0.05, 0.06]),
         mesh("Cape", "Cube", [0.5, 0.06, 0.1, 1], "BossCape", [0, -0.05, -0.2], [8, 0, 0], [0.5, 0.7, 0.03]))
    return t


TURRET_SIZE = 1.3  # fills the missile turret's 1.9 m body: shots at the dome land, shots over it miss


def turret(t):
    """A fixed gun: the legs fold under a dome on a tripod with twin barrels (for an enemy that
    does not walk); the barrels' mouths are at (+-0.2, 1.37, 1.27)."""
    t = _robot(t, 1.0, {"EnemySteel": [0.35, 0.36, 0.3, 1], "EnemyAccent": [0.75, 0.6, 0.15, 1], "EnemyJoint": JOINT})
    k = TURRET_SIZE
    t["children"] = [c for c in t["children"] if c["name"] != "Hips"] + [obj("Body", scale=[k, k, k], children=[
        mesh("Dome", "Sphere", [0.35, 0.36, 0.3, 1], "TurretDome", [0, 1.0, 0], None, [0.9, 0.7, 0.9]),
        mesh("BarrelL", "Cylinder", JOINT, "TurretBarrel", [-0.15, 1.05, 0.55], [90, 0, 0], [0.12, 0.4, 0.12]),
        mesh("BarrelR", "Cylinder", JOINT, "TurretBarrel", [0.15, 1.05, 0.55], [90, 0, 0], [0.12, 0.4, 0.12]),
        mesh("Ring", "Cylinder", [0.75, 0.6, 0.15, 1], "TurretRing", [0, 0.72, 0], None, [0.95, 0.04, 0.95])] + [
        mesh(f"Leg{i}", "Cube", JOINT, "TurretBarrel", [0.35 * x, 0.35, 0.35 * z], [20 * z, 0, -20 * x], [0.1, 0.75, 0.1])
        for i, (x, z) in enumerate(((1, 0.6), (-1, 0.6), (0, -1)))])]
    return t


def drone(t):
    """A hovering pod with four rotors instead of the walking body (for a flying enemy)."""
    t = _robot(t, 1.0, {})
    arms = [mesh(f"Arm{i}", "Cube", JOINT, "DroneFrame", [0.35 * x, 1.6, 0.35 * z], [0, 45, 0], [0.7, 0.05, 0.08])
            for i, (x, z) in enumerate(((1, 1), (-1, -1)))]
    rotors = [mesh(f"Rotor{i}", "Cylinder", [0.7, 0.72, 0.75, 1], "DroneRotor", [0.5 * x, 1.66, 0.5 * z], None, [0.42, 0.01, 0.42], False)
              for i, (x, z) in enumerate(((1, 1), (-1, 1), (1, -1), (-1, -1)))]
    t["children"] = [c for c in t["children"] if c["name"] != "Hips"] + [obj("Body", children=[
        mesh("Pod", "Sphere", [0.85, 0.2, 0.15, 1], "DronePod", [0, 1.55, 0], None, [0.55, 0.32, 0.55]),
        mesh("Eye", "Sphere", [0.2, 0.9, 1, 1], "DroneEye", [0, 1.52, 0.25], None, [0.16, 0.12, 0.1])] + arms + rotors)]
    return t


def _particles(seed, colour, end, size, speed, life, rate, gravity):
    return {"type": "ParticleSystem", "randomSeed": seed, "looping": True, "rateOverTime": rate, "startLifetime": life,
            "startLifetimeMax": life * 1.5, "startSpeed": speed, "startSpeedMax": speed * 1.6, "startSize": size,
            "startSizeMax": size * 1.6, "startColor": colour, "gravityModifier": gravity, "maxParticles": int(rate * life * 2) + 8,
            "shape": "Cone", "radius": 0.4, "angle": 18,
            "colorOverLifetime": [{"time": 0, "color": [1, 1, 1, 1]}, {"time": 1, "color": end}]}


def wreck_fire():
    """Hidden until the car is wrecked: flames in the cabin and a column of black smoke."""
    up = [-90, 0, 0]
    return obj("Wreck", [0, 1.1, 0], up, active=False, children=[
        obj("Fire", comps=[_particles(11, [1, 0.6, 0.15, 1], [1, 0.2, 0.05, 0], 0.55, 1.4, 0.5, 40, -0.15)]),
        obj("Smoke", [0, 0, 0.4], comps=[_particles(12, [0.16, 0.15, 0.15, 0.8], [0.35, 0.35, 0.36, 0], 0.9, 1.6, 1.8, 14, -0.05)])])


def vehicle(t):
    t = copy.deepcopy(t)
    rust, dark = [0.55, 0.3, 0.16, 1], [0.1, 0.1, 0.11, 1]
    body = _find(t, "Body")
    body["children"] += [
        mesh("Ram", "Cube", dark, "RaiderRam", [0, 0.55, 2.05], [-12, 0, 0], [2.0, 0.55, 0.12]),
        mesh("CageL", "Cube", dark, "RaiderCage", [-0.7, 1.45, -0.25], None, [0.07, 0.07, 1.9]),
        mesh("CageR", "Cube", dark, "RaiderCage", [0.7, 1.45, -0.25], None, [0.07, 0.07, 1.9]),
        mesh("CageBar", "Cube", dark, "RaiderCage", [0, 1.45, 0.65], None, [1.47, 0.07, 0.07]),
        mesh("Plate", "Cube", rust, "RaiderRust", [0, 0.62, -1.0], None, [1.84, 0.3, 1.2]),
        mesh("PipeL", "Cylinder", [0.45, 0.42, 0.4, 1], "RaiderPipe", [-0.95, 1.1, -1.2], None, [0.1, 0.35, 0.1]),
        mesh("PipeR", "Cylinder", [0.45, 0.42, 0.4, 1], "RaiderPipe", [0.95, 1.1, -1.2], None, [0.1, 0.35, 0.1])] + [
        mesh(f"Spike{i}", "Cone", [0.8, 0.78, 0.72, 1], "RaiderSpike", [x, 0.55, 2.15], [90, 0, 0], [0.12, 0.3, 0.12])
        for i, x in enumerate((-0.75, -0.25, 0.25, 0.75))]
    t["children"].append(wreck_fire())
    _fade(t, darken=0.8, delay=3.5, duration=1.0, show="@Wreck")
    return t


LOOKS = {"brawler": brawler, "soldier": soldier, "heavy": heavy, "boss": boss}


def look_for(level, index, health, count):
    """The template of a level's melee enemy: the last of the last career level is the boss;
    otherwise by toughness."""
    if level == 6 and index == count - 1: return "enemy_boss"
    if health < 100: return "enemy_brawler"
    if health < 130: return "enemy_soldier"
    return "enemy_heavy"


def write_looks(write, enemy):
    for name, look in LOOKS.items():
        write(f"templates/enemy_{name}.json", look(enemy))
