#!/usr/bin/env python3
"""Writes the gameplay scene and the templates it is built from.

    scripts/make_gameplay_scene.py          # from the repo root

Outputs: assets/scenes/GamePlay.json, assets/templates/enemy.json, assets/templates/enemy_car.json,
assets/templates/forms/*.json, assets/templates/hud/*.json. Edit the tables below (levels,
enemies, coins, water) and run it again; the files are plain data and load without it.
"""
import copy
import json
import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ASSETS = os.path.join(ROOT, "assets")


def write(rel, data):
    path = os.path.join(ASSETS, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path + ".tmp", "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")
    os.replace(path + ".tmp", path)


# ---- small builders -------------------------------------------------------------------------

def obj(name, pos=None, rot=None, scale=None, comps=None, children=None, **keys):
    o = {"name": name}
    if pos is not None: o["position"] = pos
    if rot is not None: o["rotation"] = rot
    if scale is not None: o["scale"] = scale
    o.update(keys)
    if comps: o["components"] = comps
    if children: o["children"] = children
    return o


def mesh(name, shape, color, mat, pos=None, rot=None, scale=None, shadows=True):
    r = {"type": "MeshRenderer", "materials": [{"name": mat, "color": color}]}
    if not shadows: r["castShadows"] = False
    return obj(name, pos, rot, scale, [{"type": "MeshFilter", "mesh": shape}, r])


def block(name, pos, size, color, mat, rot=None, collide=True, layer=None):
    """A solid box prop: collider on the root, the mesh scaled below it."""
    comps = [{"type": "BoxCollider", "size": size, "center": [0, size[1] / 2, 0]}] if collide else []
    o = obj(name, pos, rot, None, comps, [mesh("Mesh", "Cube", color, mat, [0, size[1] / 2, 0], None, size)])
    if layer is not None: o["layer"] = layer
    return o


def rect(anchor_min=(0.5, 0.5), anchor_max=None, pivot=None, pos=(0, 0), size=(100, 100)):
    r = {"type": "RectTransform", "anchorMin": list(anchor_min), "anchorMax": list(anchor_max or anchor_min),
         "anchoredPosition": list(pos), "sizeDelta": list(size)}
    if pivot is not None: r["pivot"] = list(pivot)
    return r


def stretch():
    return rect((0, 0), (1, 1), None, (0, 0), (0, 0))


def image(color, sprite=None, **more):
    i = {"type": "Image", "color": color}
    if sprite: i["sprite"] = sprite
    i.update(more)
    return i


def text(value, size, color="#f4f6fb", align="MiddleCenter", bold=False):
    t = {"type": "Text", "text": value, "fontSize": size, "color": color, "alignment": align}
    if bold: t["bold"] = True
    return t


def label(name, value, size, pos, box, color="#f4f6fb", align="MiddleCenter", bold=False, anchor=(0.5, 0.5)):
    return obj(name, comps=[rect(anchor, None, None, pos, box), text(value, size, color, align, bold)])


def call(target, method, arg=None):
    a = {"target": target, "call": method}
    if arg is not None: a["arg"] = arg
    return a


def button(name, caption, pos, size, actions, keys=None, color="#f2a516", anchor=(0.5, 0.5), font=46):
    b = {"template": "hud/button", "name": name,
         "overrides": {"RectTransform.anchorMin": list(anchor), "RectTransform.anchorMax": list(anchor),
                       "RectTransform.anchoredPosition": list(pos), "RectTransform.sizeDelta": list(size),
                       "Image.color": color, "Label/Text.text": caption, "Label/Text.fontSize": font},
         "components": [{"type": "Button", "onClick": actions}]}
    if keys: b["components"][0]["keys"] = keys
    return b


# ---- templates: HUD pieces ------------------------------------------------------------------

HUD_BUTTON = obj("Button", comps=[
    {"type": "RectTransform", "sizeDelta": [420, 110]},
    image("#f2a516", "gen:panel?r=28&edge=5"),
    {"type": "Button", "normalColor": [1, 1, 1, 1], "highlightedColor": [1, 0.93, 0.75, 1],
     "pressedColor": [0.78, 0.7, 0.5, 1], "disabledColor": [0.55, 0.55, 0.55, 0.6]}],
    children=[obj("Label", comps=[stretch(), text("BUTTON", 46, "#16181d", bold=True)])])

# A round on-screen control: ring, face and caption. The instance adds its HoldButton or Button.
HUD_ROUND = obj("Round", comps=[
    {"type": "RectTransform", "sizeDelta": [190, 190]},
    image([1, 1, 1, 0.22], "gen:circle?size=128")],
    children=[obj("Face", comps=[rect((0.5, 0.5), None, None, (0, 0), (160, 160)),
                                 image("#e0493b", "gen:circle?size=128")]),
              # A cooldown shade over the face and under the label; empty unless a CountDown fills it.
              obj("Cooldown", comps=[rect((0.5, 0.5), None, None, (0, 0), (160, 160)),
                                     image([0.05, 0.05, 0.1, 0.6], "gen:circle?size=128", fillMethod="Radial360", fillOrigin=2,
                                           fillAmount=0, raycastTarget=False)]),
              obj("Label", comps=[stretch(), text("HIT", 40, "#ffffff", bold=True)])])

# The bar over an enemy's head, a world-space canvas; HB points at Fill.
HEALTH_BAR = obj("HealthBar", [0, 2.25, 0], None, None, [
    {"type": "RectTransform", "sizeDelta": [1.1, 0.14]},
    {"type": "Canvas", "renderMode": "WorldSpace"},
    image([0.05, 0.05, 0.08, 0.85])],
    [obj("Fill", comps=[rect((0, 0), (1, 1), None, (0, 0), (-0.04, -0.04)),
                        image("#e5483a", None, fillMethod="Horizontal", fillAmount=1)])])

# ---- templates: the forms -------------------------------------------------------------------

ROBOT = json.load(open(os.path.join(ASSETS, "templates/robot.json")))


def robot_material_overrides(robot):
    """The robot's body plates carry the skin tag; accents and joints keep their colours."""
    out = {}

    def walk(o, path):
        for c in o.get("components", []):
            if c["type"] == "MeshRenderer":
                mats = copy.deepcopy(c["materials"])
                changed = False
                for m in mats:
                    if m.get("name") == "RobotSteel":
                        m["name"] = "RobotSteel_robot"
                        changed = True
                if changed: out["/".join(path) + "/MeshRenderer.materials"] = mats
        for ch in o.get("children", []):
            walk(ch, path + [ch["name"]])

    for ch in robot.get("children", []):
        walk(ch, [ch["name"]])
    return out


def robot_torso(prefix_y=0.0):
    """A robot's upper body for the transition models, skinned with the robot tag."""
    steel, accent = [0.78, 0.8, 0.86, 1], [0.95, 0.55, 0.1, 1]
    return [mesh("Torso", "Cube", steel, "TransitTorso_robot", [0, prefix_y + 0.45, 0], None, [0.62, 0.7, 0.38]),
            mesh("Head", "Cube", steel, "TransitHead_robot", [0, prefix_y + 1.0, 0], None, [0.34, 0.32, 0.34]),
            mesh("Visor", "Cube", [0.2, 0.85, 1, 1], "TransitVisor", [0, prefix_y + 1.02, 0.17], None, [0.26, 0.08, 0.04]),
            mesh("ArmL", "Capsule", accent, "TransitArm", [-0.45, prefix_y + 0.45, 0], [0, 0, 25], [0.18, 0.32, 0.18]),
            mesh("ArmR", "Capsule", accent, "TransitArm", [0.45, prefix_y + 0.45, 0], [0, 0, -25], [0.18, 0.32, 0.18])]


def car_body(paint_mat, color, y=0.0):
    dark, glass, tyre = [0.12, 0.13, 0.15, 1], [0.35, 0.55, 0.7, 1], [0.08, 0.08, 0.09, 1]
    parts = [mesh("Chassis", "Cube", color, paint_mat, [0, y + 0.55, 0], None, [1.8, 0.5, 3.8]),
             mesh("Cabin", "Cube", color, paint_mat, [0, y + 1.05, -0.25], None, [1.5, 0.5, 1.9]),
             mesh("Windows", "Cube", glass, "CarGlass", [0, y + 1.05, -0.25], None, [1.52, 0.36, 1.7]),
             mesh("Bumper", "Cube", dark, "CarTrim", [0, y + 0.4, 1.92], None, [1.82, 0.22, 0.1]),
             mesh("LampL", "Cube", [1, 0.95, 0.7, 1], "CarLamp", [-0.6, y + 0.62, 1.91], None, [0.34, 0.12, 0.04]),
             mesh("LampR", "Cube", [1, 0.95, 0.7, 1], "CarLamp", [0.6, y + 0.62, 1.91], None, [0.34, 0.12, 0.04])]
    for n, x, z in (("WheelFL", -0.92, 1.25), ("WheelFR", 0.92, 1.25), ("WheelRL", -0.92, -1.25), ("WheelRR", 0.92, -1.25)):
        parts.append(mesh(n, "Cylinder", tyre, "Tyre", [x, y + 0.38, z], [0, 0, 90], [0.76, 0.16, 0.76]))
    return parts


def formula_body(y=0.0):
    paint, dark, tyre = [0.85, 0.1, 0.12, 1], [0.1, 0.1, 0.12, 1], [0.07, 0.07, 0.08, 1]
    parts = [mesh("Body", "Cube", paint, "FormulaBody_car", [0, y + 0.38, 0], None, [0.8, 0.34, 3.6]),
             mesh("Nose", "Cone", paint, "FormulaNose_car", [0, y + 0.34, 2.1], [90, 0, 0], [0.55, 0.7, 0.3]),
             mesh("FrontWing", "Cube", dark, "FormulaWing", [0, y + 0.16, 2.2], None, [2.0, 0.06, 0.4]),
             mesh("RearWing", "Cube", paint, "FormulaRearWing_car", [0, y + 0.95, -1.75], None, [1.6, 0.08, 0.45]),
             mesh("WingPostL", "Cube", dark, "FormulaWing", [-0.5, y + 0.65, -1.75], None, [0.06, 0.55, 0.2]),
             mesh("WingPostR", "Cube", dark, "FormulaWing", [0.5, y + 0.65, -1.75], None, [0.06, 0.55, 0.2]),
             mesh("Helmet", "Sphere", [0.95, 0.85, 0.2, 1], "Helmet", [0, y + 0.7, -0.2], None, [0.34, 0.34, 0.34])]
    for n, x, z in (("WheelFL", -0.85, 1.3), ("WheelFR", 0.85, 1.3), ("WheelRL", -0.9, -1.2), ("WheelRR", 0.9, -1.2)):
        parts.append(mesh(n, "Cylinder", tyre, "Tyre", [x, y + 0.4, z], [0, 0, 90], [0.8, 0.36, 0.8]))
    return parts


def zebra_body():
    hide, mane, plate = [0.95, 0.95, 0.92, 1], [0.1, 0.1, 0.12, 1], [0.45, 0.5, 0.6, 1]
    parts = [mesh("Barrel", "Capsule", hide, "ZebraHide_Zebra", [0, 1.15, 0], [90, 0, 0], [0.7, 0.85, 0.75]),
             mesh("Neck", "Capsule", hide, "ZebraNeck_Zebra", [0, 1.6, 0.85], [-40, 0, 0], [0.32, 0.45, 0.32]),
             mesh("Head", "Capsule", hide, "ZebraHead_Zebra", [0, 1.95, 1.25], [70, 0, 0], [0.26, 0.35, 0.3]),
             mesh("Mane", "Cube", mane, "ZebraMane", [0, 1.78, 0.8], [-40, 0, 0], [0.08, 0.7, 0.18]),
             mesh("Saddle", "Cube", plate, "ZebraSaddle_armour", [0, 1.55, -0.05], None, [0.78, 0.12, 0.9]),
             mesh("Chest", "Cube", plate, "ZebraChest_armour", [0, 1.2, 0.72], [-15, 0, 0], [0.6, 0.5, 0.12]),
             mesh("Tail", "Cylinder", mane, "ZebraTail", [0, 1.2, -0.95], [35, 0, 0], [0.06, 0.35, 0.06])]
    for n, x, z in (("LegFL", -0.25, 0.55), ("LegFR", 0.25, 0.55), ("LegBL", -0.25, -0.55), ("LegBR", 0.25, -0.55)):
        parts.append(mesh(n, "Cylinder", hide, "ZebraLeg_Zebra", [x, 0.45, z], None, [0.16, 0.45, 0.16]))
    return parts


def blast():
    return obj("Blast", [0, 0.8, 0], None, None, [
        {"type": "ParticleSystem", "randomSeed": 3, "looping": False, "duration": 1.2, "rateOverTime": 0,
         "bursts": [{"time": 0, "count": 80}], "startLifetime": 1.0, "startSpeed": 7, "startSize": 0.45,
         "startColor": [1, 0.55, 0.15, 1], "gravityModifier": 0.4, "maxParticles": 120,
         "colorOverLifetime": [{"time": 0, "color": [1, 0.9, 0.5, 1]}, {"time": 1, "color": [0.3, 0.3, 0.3, 0]}]},
        {"type": "AudioSource", "clip": "gen:explosion", "playOnAwake": True, "priority": 64}],
        active=False)


PICKUP_SOUNDS = {"type": "WaterCollision", "coin": "gen:coin", "hp": "gen:heal"}


def form(name, body_comps, parts, health_flag):
    comps = body_comps + [
        {"type": "HealthManager", health_flag: True, "playerHealth": 1000, "MaxHealth": 1000},
        PICKUP_SOUNDS, {"type": "AudioSource"}]
    children = [obj("Body", comps=None, children=parts)]
    if health_flag == "Car": children.append(blast())
    return obj(name, tag="Player", layer=9, comps=comps, children=children)


def transit(name, parts):
    # Animated in-between body: its animator takes the change's trigger, its source the sound.
    return obj(name, comps=[{"type": "Animator"}, {"type": "AudioSource"}], children=[obj("Body", children=parts)])


CAR_RIGID = [{"type": "Rigidbody", "mass": 900, "freezeRotationX": True, "freezeRotationZ": True},
             {"type": "BoxCollider", "size": [1.8, 1.2, 3.8], "center": [0, 0.75, 0]}]
FORMS = {
    "forms/zebra": form("Zebra", [{"type": "Rigidbody", "mass": 300, "freezeRotationX": True, "freezeRotationZ": True},
                                  {"type": "BoxCollider", "size": [0.8, 1.9, 2.2], "center": [0, 1.05, 0]}],
                        zebra_body(), "Zebra"),
    "forms/car": form("Car", CAR_RIGID, car_body("CarPaint_car", [0.2, 0.45, 0.85, 1]), "Car"),
    "forms/formula_car": form("FormulaCar", [{"type": "Rigidbody", "mass": 700, "freezeRotationX": True, "freezeRotationZ": True},
                                             {"type": "BoxCollider", "size": [2.0, 0.9, 4.4], "center": [0, 0.5, 0]}],
                              formula_body(), "Car"),
    "forms/robot_to_car": transit("RobotToCar", car_body("TransitPaint_car", [0.2, 0.45, 0.85, 1]) + robot_torso(1.1)),
    "forms/robot_to_zebra": transit("RobotToZebra", zebra_body() + robot_torso(1.6)),
    "forms/car_to_zebra": transit("CarToZebra", car_body("TransitPaint_car", [0.2, 0.45, 0.85, 1]) +
                                  [p for p in zebra_body() if p["name"] in ("Neck", "Head", "Mane", "Chest")]),
    "forms/formula_to_robot": transit("FormulaToRobot", formula_body() + robot_torso(0.8)),
    "forms/formula_to_zebra": transit("FormulaToZebra", formula_body() +
                                      [p for p in zebra_body() if p["name"] in ("Neck", "Head", "Mane", "Saddle")]),
}

# ---- templates: enemies ---------------------------------------------------------------------

ENEMY_COLOURS = {"RobotSteel": [0.32, 0.3, 0.34, 1], "RobotAccent": [0.8, 0.16, 0.14, 1], "RobotJoint": [0.12, 0.12, 0.14, 1]}


def enemy_body(node):
    """The robot's bones and plates in the enemy's colours; no hit boxes, no sword."""
    out = {"name": node["name"]}
    for k in ("position", "rotation", "scale"):
        if k in node: out[k] = node[k]
    comps = []
    for c in node.get("components", []):
        if c["type"] == "MeshFilter": comps.append(c)
        elif c["type"] == "MeshRenderer":
            mats = [{"name": "Enemy" + m["name"][5:], "color": ENEMY_COLOURS.get(m["name"], m.get("color", [1, 1, 1, 1]))}
                    for m in c["materials"]]
            comps.append({"type": "MeshRenderer", "materials": mats})
    if comps: out["components"] = comps
    kids = [enemy_body(ch) for ch in node.get("children", []) if not ch["name"].startswith("HitBox") and ch["name"] != "Sword"]
    if kids: out["children"] = kids
    return out


ENEMY = obj("Enemy", tag="Enemy", layer=10, comps=[
    {"type": "Rigidbody", "mass": 8, "freezeRotationX": True, "freezeRotationZ": True},
    {"type": "CapsuleCollider", "radius": 0.42, "height": 1.8, "center": [0, 0.9, 0]},
    {"type": "Animator", "controller": "anim/robot/enemy_melee.controller.json"},
    {"type": "EnemyHealthManager", "Health": 80, "TotalHealth": 80, "HB": "@HealthBar/Fill"},
    {"type": "EnemyMelee", "DetectRange": 14, "AttackRange": 1.25, "Damage": 20},
    {"type": "MinimapMarker", "color": [0.95, 0.25, 0.2, 1], "size": [22, 22]},
    {"type": "AudioSource", "volume": 0.8}],
    children=[enemy_body(ROBOT["children"][0]), HEALTH_BAR])

ENEMY_CAR = obj("EnemyCar", tag="EnemyCar", layer=10, comps=[
    {"type": "Rigidbody", "isKinematic": True, "mass": 900},
    {"type": "BoxCollider", "size": [1.9, 1.5, 3.9], "center": [0, 0.8, 0]},
    {"type": "PathMover", "speed": 2.2, "turnSpeed": 120},
    {"type": "EnemyHealthManager", "EnemyCar": True, "Health": 160, "TotalHealth": 160, "HB": "@HealthBar/Fill",
     "explosion": "@Blast"},
    {"type": "MinimapMarker", "color": [1, 0.55, 0.1, 1], "size": [28, 28]}],
    children=[obj("Body", children=car_body("EnemyPaint", [0.22, 0.22, 0.24, 1]) +
                  [mesh("Spikes", "Cube", [0.8, 0.15, 0.1, 1], "EnemyStripe", [0, 0.82, 0], None, [1.84, 0.12, 3.84])]),
              dict(HEALTH_BAR, position=[0, 2.3, 0]), blast()])

# ---- the levels -----------------------------------------------------------------------------
# Every level stands at the origin: only the chosen one survives the level start.

LEVELS = [
    dict(title="Training Yard", ground=[0.36, 0.5, 0.3, 1], size=60, spawn=[0, 0, 0], yaw=0,
         ins="Training yard: beat the three sparring bots.",
         enemies=[([-1.5, 0, 6], 45), ([2.5, 0, 9], 45), ([0, 0, 13], 50)],
         cars=[], coins=[[0, 0, 2.5], [0.5, 0, 4.2], [1.2, 0, 11]], packs=[[-4, 0, 4]], water=[],
         props=[("Fence", [-8, 0, 6], [0.4, 1.2, 22], [0.55, 0.38, 0.22, 1]),
                ("Fence", [8, 0, 6], [0.4, 1.2, 22], [0.55, 0.38, 0.22, 1]),
                ("Crate", [-5, 0, 11], [1.4, 1.4, 1.4], [0.6, 0.42, 0.24, 1]),
                ("Crate", [5.5, 0, 3], [1.2, 1.2, 1.2], [0.6, 0.42, 0.24, 1]),
                ("Target", [0, 0, 20], [3, 2.5, 0.4], [0.85, 0.85, 0.8, 1])],
         lights=[([0, 4, 8], [1, 0.9, 0.7, 1])], timed=None),
    dict(title="Harbour", ground=[0.45, 0.45, 0.48, 1], size=70, spawn=[0, 0, -6], yaw=0,
         ins="Harbour: clear the docks, and keep out of the water.",
         enemies=[([-3, 0, 4], 80), ([4, 0, 8], 80), ([0, 0, 16], 100)],
         cars=[], coins=[[-2, 0, 0], [6, 0, 2], [1, 0, 12]], packs=[[7, 0, 12]],
         water=[([-13, 0, 6], [12, 0.2, 40])],
         props=[("Container", [9, 0, -2], [2.4, 2.6, 6], [0.75, 0.3, 0.2, 1]),
                ("Container", [9, 0, 5], [2.4, 2.6, 6], [0.2, 0.45, 0.7, 1]),
                ("Bollard", [-6.5, 0, 0], [0.5, 0.8, 0.5], [0.2, 0.2, 0.22, 1]),
                ("Bollard", [-6.5, 0, 10], [0.5, 0.8, 0.5], [0.2, 0.2, 0.22, 1])],
         lights=[([0, 5, 6], [0.8, 0.9, 1, 1])], timed=None),
    dict(title="Red Canyon", ground=[0.66, 0.42, 0.28, 1], size=80, spawn=[0, 0, -10], yaw=0,
         ins="Red canyon: four raiders, two minutes. Faster pays more.",
         enemies=[([-4, 0, -2], 90), ([4, 0, 3], 90), ([-3, 0, 10], 100), ([3, 0, 17], 110)],
         cars=[], coins=[[0, 0, -5], [-6, 0, 6], [6, 0, 12]], packs=[[0, 0, 8]], water=[],
         props=[("Rock", [-10, 0, 0], [4, 5, 8], [0.55, 0.33, 0.22, 1]), ("Rock", [11, 0, 8], [5, 6, 6], [0.5, 0.3, 0.2, 1]),
                ("Rock", [-9, 0, 15], [3, 3, 3], [0.6, 0.36, 0.24, 1]), ("Arch", [0, 4, 22], [10, 1.2, 2], [0.55, 0.33, 0.22, 1])],
         lights=[], timed=(2, 0)),
    dict(title="Highway", ground=[0.25, 0.26, 0.28, 1], size=90, spawn=[0, 0, -12], yaw=0,
         ins="Highway: stop the raider car and its two guards.",
         enemies=[([-4, 0, 0], 100), ([4, 0, 2], 100)],
         cars=[[[-6, 0, 8], [6, 0, 8], [6, 0, 18], [-6, 0, 18]]], coins=[[0, 0, -6], [0, 0, 5], [-5, 0, 13]],
         packs=[[6, 0, -4]], water=[([18, 0, 6], [8, 0.2, 50])],
         props=[("Barrier", [-11, 0, 6], [0.6, 1, 30], [0.9, 0.9, 0.85, 1]),
                ("Stripe", [0, 0.01, 6], [0.3, 0.02, 30], [0.95, 0.85, 0.2, 1]),
                ("Sign", [-9, 0, 20], [0.3, 4, 0.3], [0.6, 0.6, 0.62, 1])],
         lights=[([0, 5, 12], [1, 0.8, 0.6, 1])], timed=None),
    dict(title="Canal Market", ground=[0.3, 0.27, 0.34, 1], size=80, spawn=[0, 0, -10], yaw=0,
         ins="Canal market: five thugs in three minutes. Mind the water.",
         enemies=[([-3, 0, -3], 100), ([3, 0, 0], 100), ([-4, 0, 8], 110), ([4, 0, 11], 110), ([0, 0, 18], 130)],
         cars=[], coins=[[0, 0, -6], [-6, 0, 2], [6, 0, 6], [0, 0, 14]], packs=[[-6, 0, 12], [6, 0, -4]],
         water=[([-12, 0, 5], [6, 0.2, 36]), ([12, 0, 5], [6, 0.2, 36])],
         props=[("Stall", [-6.5, 0, -6], [2.5, 2.2, 2], [0.7, 0.2, 0.3, 1]), ("Stall", [6.5, 0, 14], [2.5, 2.2, 2], [0.2, 0.6, 0.4, 1]),
                ("Lantern", [-6, 3, 4], [0.4, 0.4, 0.4], [1, 0.7, 0.3, 1]), ("Lantern", [6, 3, 4], [0.4, 0.4, 0.4], [1, 0.7, 0.3, 1])],
         lights=[([-5, 3.5, 4], [1, 0.6, 0.3, 1]), ([5, 3.5, 10], [0.6, 0.4, 1, 1])], timed=(3, 0)),
    dict(title="Fortress", ground=[0.42, 0.44, 0.4, 1], size=100, spawn=[0, 0, -16], yaw=0,
         ins="Fortress: cross the bridge and wreck the patrol cars.",
         enemies=[([-3, 0, 6], 120), ([3, 0, 8], 120), ([-4, 0, 18], 140), ([4, 0, 20], 160)],
         cars=[[[-8, 0, 12], [8, 0, 12], [8, 0, 24], [-8, 0, 24]], [[10, 0, 30], [-10, 0, 30]]],
         coins=[[0, 0, -10], [0, 0, -4], [-6, 0, 14], [6, 0, 22]], packs=[[0, 0, 12]],
         water=[([-9, 0, -6], [14, 0.2, 4]), ([9, 0, -6], [14, 0.2, 4])],
         props=[("Wall", [-14, 0, 20], [1.2, 4, 28], [0.5, 0.5, 0.46, 1]), ("Wall", [14, 0, 20], [1.2, 4, 28], [0.5, 0.5, 0.46, 1]),
                ("Keep", [0, 0, 36], [10, 7, 4], [0.46, 0.46, 0.42, 1]), ("Bridge", [0, 0, -6], [4, 0.15, 4], [0.5, 0.35, 0.2, 1])],
         lights=[([0, 6, 20], [1, 0.85, 0.7, 1])], timed=None),
]

REWARD_WINDOWS = [{"MinTime": 50, "MaxTime": 100, "RewardInfo": [{"RewardType": "Coins", "RewardAmount": 300}]},
                  {"MinTime": 20, "MaxTime": 50, "RewardInfo": [{"RewardType": "Coins", "RewardAmount": 100}]}]


def finish_marker(name, pos, active):
    return obj(name, [pos[0], 0.02, pos[2]], comps=[{"type": "MinimapMarker", "color": [1, 0.85, 0.2, 1], "size": [18, 18]}],
               children=[mesh("Ring", "Cylinder", [1, 0.8, 0.15, 1], "FinishGlow", [0, 0, 0], None, [1.6, 0.02, 1.6], False),
                         mesh("Beacon", "Cylinder", [1, 0.85, 0.2, 0.55], "FinishBeam", [0, 1.5, 0], None, [0.12, 1.5, 0.12], False)],
               active=active)


def level(n, d):
    root = f"Level{n}"
    kids = [block("Ground", [0, -1, 0], [d["size"], 1, d["size"]], d["ground"], f"Ground{n}")]
    kids.append(obj("SpawnPoint", d["spawn"], [0, d["yaw"], 0]))
    for i, (name, pos, size, color) in enumerate(d["props"]):
        kids.append(block(f"{name}{i + 1}", pos, size, color, f"{name}Paint"))
    for i, (pos, color) in enumerate(d["lights"]):
        kids.append(obj(f"Lamp{i + 1}", pos, comps=[{"type": "PointLight", "color": color, "intensity": 1.4, "range": 14}]))
    for i, (pos, size) in enumerate(d["water"]):
        kids.append(obj(f"Water{i + 1}", pos, tag="Water", comps=[{"type": "BoxCollider", "isTrigger": True, "size": [size[0], 1.2, size[2]], "center": [0, 0.4, 0]}],
                        children=[mesh("Surface", "Cube", [0.15, 0.42, 0.7, 0.9], "Water", [0, -0.02, 0], None, [size[0], 0.08, size[2]], False)]))
    enemies, objectives, markers = [], [], []
    for i, (pos, hp) in enumerate(d["enemies"]):
        enemies.append({"template": "enemy", "name": f"Enemy{i + 1}", "position": pos, "rotation": [0, 180, 0],
                        "overrides": {"EnemyHealthManager.Health": hp, "EnemyHealthManager.TotalHealth": hp}})
    for i, path in enumerate(d["cars"]):
        pts = [obj(f"P{j + 1}", p) for j, p in enumerate(path)]
        kids.append(obj(f"CarPath{i + 1}", children=pts))
        enemies.append({"template": "enemy_car", "name": f"RaiderCar{i + 1}", "position": path[0],
                        "overrides": {"PathMover.path": f"@{root}/CarPath{i + 1}"}})
    for i, e in enumerate(enemies):
        pos = e["position"]
        cars = len(d["cars"])
        if e["template"] != "enemy_car": what = f"Defeat enemy {i + 1} of {len(enemies)}"
        elif cars == 1: what = "Wreck the raider car"
        else: what = f"Wreck raider car {i - (len(enemies) - cars) + 1} of {cars}"
        markers.append(finish_marker(f"Finish{i + 1}", pos, False))
        objectives.append({"FinishPoint": f"@{root}/Objectives/Finish{i + 1}", "Instruction": what})
    kids.append(obj("Enemies", children=enemies))
    kids.append(obj("Objectives", children=markers))
    kids.append(obj("Coins", children=[{"template": "coinPack", "name": f"Coin{i + 1}", "position": [p[0], 1, p[2]]}
                                       for i, p in enumerate(d["coins"])]))
    items, spots = [], []
    for i, p in enumerate(d["packs"]):
        spots.append(obj(f"PackSpot{i + 1}", [p[0], 1, p[2]]))
        items.append({"Item": f"@{root}/Pickups/HealthPack{i + 1}", "SpawnPoint": f"@{root}/PackSpots/PackSpot{i + 1}"})
    kids.append(obj("Pickups", children=[{"template": "healthPack", "name": f"HealthPack{i + 1}"} for i in range(len(d["packs"]))]))
    kids.append(obj("PackSpots", children=spots))
    data = {"LevelObject": f"@{root}", "Items": items, "Objectives": objectives}
    if d["timed"]:
        data.update(isTimeBased=True, Minutes=d["timed"][0], Seconds=d["timed"][1], GiveReward=True,
                    RewardLevels=REWARD_WINDOWS)
    return obj(root, active=False, children=kids), data


# ---- the scene ------------------------------------------------------------------------------

def hud():
    white = [1, 1, 1, 1]
    health = obj("Health", comps=[rect((0, 1), None, (0, 1), (40, -36), (560, 50)), image([0.05, 0.06, 0.1, 0.8], "gen:panel?r=14&edge=2")],
                 children=[obj("Fill", comps=[rect((0, 0), (1, 1), None, (0, 0), (-12, -12)),
                                              image("#42d35a", "gen:panel?r=10&edge=0", fillMethod="Horizontal", fillAmount=1)]),
                           label("Caption", "ROBOT", 28, (0, 0), (540, 44), "#ffffff", bold=True, anchor=(0.5, 0.5))])
    timer = obj("Timer", comps=[rect((0.5, 1), None, (0.5, 1), (0, -28), (300, 84)), image([0.05, 0.06, 0.1, 0.8], "gen:panel?r=20&edge=2")],
                children=[obj("Text", comps=[stretch(), text("00:00", 58, "#ffffff", bold=True)])])
    timer["active"] = False # a time-based career level shows it
    ins = label("LevelInstruction", "", 32, (0, -152), (1100, 80), "#ffe08a", anchor=(0.5, 1))
    objective = obj("Objective", comps=[rect((0.5, 1), None, (0.5, 1), (0, -214), (900, 56)), image([0.05, 0.06, 0.1, 0.7], "gen:panel?r=20&edge=0")],
                    children=[obj("Text", comps=[stretch(), text("", 36, "#ffffff")])])
    hurry = label("Hurry", "HURRY UP!", 44, (0, -280), (600, 60), "#ff5a4a", bold=True, anchor=(0.5, 1))
    hurry["active"] = False
    # Ticks once a second while it shows; stops with it.
    hurry["components"].append({"type": "AudioSource", "clip": "gen:tick", "loop": True, "playOnAwake": True,
                                "volume": 0.6, "priority": 64})
    minimap = obj("Minimap", comps=[rect((1, 1), None, (1, 1), (-36, -36), (300, 300)), image([0.06, 0.1, 0.14, 0.8], "gen:circle?size=128"),
                                    {"type": "Minimap", "target": "@Player", "range": 30}],
                  children=[obj("Self", comps=[rect((0.5, 0.5), None, None, (0, 0), (26, 26)), image("#4bd0ff", "gen:circle?size=64", raycastTarget=False)])])
    pause = button("Pause", "II", (-360, -40), (110, 110),
                   [call("@GameController", "VLK_GameController.PauseGame"), call("@Canvas/PauseMenu", "SceneObject.SetActive", 1)],
                   ["Escape", "gamepad:Start"], "#e6e8ef", (1, 1), 54)
    pause["overrides"]["RectTransform.pivot"] = [1, 1]
    joystick = obj("Joystick", comps=[rect((0, 0), None, (0.5, 0.5), (250, 250), (340, 340)), image([1, 1, 1, 0.16], "gen:circle?size=128"),
                                      {"type": "CanvasGroup"}, {"type": "VirtualJoystick", "handle": "@Canvas/HUD/Joystick/Handle", "radius": 130}],
                   children=[obj("Handle", comps=[rect((0.5, 0.5), None, None, (0, 0), (150, 150)), image([1, 1, 1, 0.55], "gen:circle?size=128")])])
    attack = {"template": "hud/round", "name": "Attack",
              "overrides": {"RectTransform.anchorMin": [1, 0], "RectTransform.anchorMax": [1, 0], "RectTransform.anchoredPosition": [-210, 220],
                            "RectTransform.sizeDelta": [230, 230], "Face/RectTransform.sizeDelta": [196, 196], "Label/Text.text": "HIT", "Label/Text.fontSize": 52},
              "components": [{"type": "HoldButton", "button": "FireBullets", "keys": ["J", "gamepad:X"]}]}
    special = {"template": "hud/round", "name": "Special",
               "overrides": {"RectTransform.anchorMin": [1, 0], "RectTransform.anchorMax": [1, 0], "RectTransform.anchoredPosition": [-450, 140],
                             "Face/Image.color": "#7b4fe0", "Label/Text.text": "SPECIAL", "Label/Text.fontSize": 30},
               "components": [{"type": "Button", "keys": ["K", "gamepad:Y"], "targetGraphic": "@Canvas/HUD/RobotControls/Special/Face",
                               "onClick": [call("@Player", "PlayerController.SpecialAttack"),
                                           call("@Canvas/HUD/RobotControls/Special", "CountDown.StartTimer", 6.0)]},
                              {"type": "CountDown", "delay": 0.1, "FillImage": "@Canvas/HUD/RobotControls/Special/Cooldown",
                               "SpecialButton": "@Canvas/HUD/RobotControls/Special"}]}
    jump = {"template": "hud/round", "name": "Jump",
            "overrides": {"RectTransform.anchorMin": [1, 0], "RectTransform.anchorMax": [1, 0], "RectTransform.anchoredPosition": [-190, 450],
                          "RectTransform.sizeDelta": [150, 150], "Face/RectTransform.sizeDelta": [124, 124], "Face/Image.color": "#2f9be0",
                          "Label/Text.text": "JUMP", "Label/Text.fontSize": 28},
            "components": [{"type": "HoldButton", "button": "Jump"}]}
    fists = button("Fists", "FISTS", (-470, 380), (170, 70), [call("@Player", "PlayerController.UpdateEnum", 0)], ["1"], "#e6e8ef", (1, 0), 30)
    sword = button("Sword", "SWORD", (-470, 460), (170, 70), [call("@Player", "PlayerController.UpdateEnum", 2)], ["2"], "#e6e8ef", (1, 0), 30)
    t1 = obj("TransformOne", comps=[rect((1, 0), None, None, (-700, 130), (120, 120)), image(white, "gen:circle?size=64")], active=False)
    t2 = obj("TransformTwo", comps=[rect((1, 0), None, None, (-700, 270), (120, 120)), image(white, "gen:circle?size=64")], active=False)
    controls = obj("RobotControls", comps=[stretch()], children=[attack, special, jump, fists, sword, t1, t2])
    car_controls = obj("CarControls", comps=[stretch()], active=False)
    zebra_controls = obj("ZebraControls", comps=[stretch()], active=False)
    look = obj("LookPanel", comps=[stretch(), image([1, 1, 1, 0])], active=False)
    return obj("HUD", comps=[stretch()], children=[look, health, timer, ins, objective, hurry, minimap, pause, joystick,
                                                   controls, car_controls, zebra_controls])


def dialog(name, title, rows, buttons, extra=None, title_color="#f2a516"):
    """A dim backdrop with a card: title, value rows, then its own content and buttons."""
    card = [obj("Title", comps=[rect((0.5, 1), None, (0.5, 1), (0, -40), (1100, 120)), text(title, 84, title_color, bold=True)])]
    for i, (caption, value_name, value) in enumerate(rows):
        y = 150 - i * 90
        card.append(label(f"{value_name}Caption", caption, 46, (-160, y), (560, 80), "#c9d2e6", "MiddleLeft"))
        card.append(label(value_name, value, 54, (330, y), (360, 80), "#ffffff", "MiddleRight", bold=True))
    card += (extra or []) + buttons
    return obj(name, active=False, comps=[stretch(), image([0.02, 0.03, 0.07, 0.78]), {"type": "CanvasGroup"}],
               children=[obj("Card", comps=[rect((0.5, 0.5), None, None, (0, 0), (1180, 720)),
                                            image("#1c2640", "gen:panel?r=40&edge=4")], children=card)])


def panels():
    # The result panels take Escape themselves, so it cannot reach the HUD's pause (and its
    # resume) under them while the game is frozen.
    gc = "@GameController"
    btn_y = -250
    out = []
    out.append(dialog("LevelComplete", "LEVEL COMPLETE",
                      [("Coins picked up", "Coins", "0"), ("Level bonus", "Bonus", "0"), ("Total", "Total", "0")],
                      [button("MainMenu", "MAIN MENU", (-370, btn_y), (340, 110), [call(gc, "VLK_GameController.MainMenu")], ["M", "Escape"], "#e6e8ef"),
                       button("Retry", "RETRY", (0, btn_y), (300, 110), [call(gc, "VLK_GameController.RetryLevel")], ["R"], "#e6e8ef"),
                       button("Next", "NEXT LEVEL", (370, btn_y), (340, 110), [call(gc, "VLK_GameController.NextLevel")], ["Return", "gamepad:A"])]))
    out.append(dialog("FinalComplete", "CAREER COMPLETE", [],
                      [button("MainMenu", "MAIN MENU", (-200, btn_y), (360, 110), [call(gc, "VLK_GameController.MainMenu")], ["Return", "Escape", "gamepad:A"]),
                       button("Retry", "PLAY AGAIN", (200, btn_y), (360, 110), [call(gc, "VLK_GameController.RetryLevel")], ["R"], "#e6e8ef")],
                      [label("Message", "All six levels cleared: 500 coins paid.\nThe city is safe!", 50, (0, 60), (1000, 200), "#ffffff")]))
    reason = obj("Reason", comps=[rect((0.5, 0.5), None, None, (0, 60), (1000, 220))], active=False,
                 children=[obj("Logo", comps=[rect((0.5, 0.5), None, None, (-380, 0), (150, 150)), image("#e5483a", "gen:circle?size=128")]),
                           obj("Text", comps=[rect((0.5, 0.5), None, None, (90, 0), (760, 200)), text("", 46, "#ffffff", "MiddleLeft")])])
    out.append(dialog("LevelFailed", "LEVEL FAILED", [],
                      [button("MainMenu", "MAIN MENU", (-200, btn_y), (360, 110), [call(gc, "VLK_GameController.MainMenu")], ["M", "Escape"], "#e6e8ef"),
                       button("Retry", "RETRY", (200, btn_y), (360, 110), [call(gc, "VLK_GameController.RetryLevel")], ["Return", "gamepad:A"])],
                      [reason], "#ff6a5a"))
    out.append(dialog("PauseMenu", "PAUSED", [],
                      [button("Resume", "RESUME", (0, 120), (520, 110),
                              [call(gc, "VLK_GameController.ResumeGame"), call("@Canvas/PauseMenu", "SceneObject.SetActive", 0)],
                              ["Escape", "gamepad:Start"]),
                       button("Retry", "RESTART", (0, -10), (520, 110), [call(gc, "VLK_GameController.RetryLevel")], ["R"], "#e6e8ef"),
                       button("Help", "CONTROLS", (0, -140), (520, 110), [call("@Canvas/HelpScreen", "SceneObject.SetActive", 1)], ["H"], "#e6e8ef"),
                       button("Leave", "MAIN MENU", (0, -270), (520, 110), [call("@Canvas/GameExit", "SceneObject.SetActive", 1)], ["M"], "#e6e8ef")]))
    help_text = ("Move: joystick or W A S D\nHit: HIT button or J (hold for combos)\nSpecial: SPECIAL or K\n"
                 "Fists / sword: 1 / 2    Jump: Space\nDefeat every enemy to win. Water is deadly; coins pay 100 each.")
    out.append(dialog("HelpScreen", "CONTROLS", [],
                      [button("Back", "BACK", (0, btn_y), (360, 110), [call("@Canvas/HelpScreen", "SceneObject.SetActive", 0)], ["Escape", "Return"])],
                      [label("Text", help_text, 40, (0, 40), (1040, 380), "#ffffff", "MiddleLeft")]))
    out.append(dialog("GameExit", "LEAVE LEVEL?", [],
                      [button("Stay", "STAY", (-200, btn_y), (360, 110), [call("@Canvas/GameExit", "SceneObject.SetActive", 0)], ["Escape"], "#e6e8ef"),
                       button("Leave", "LEAVE", (200, btn_y), (360, 110), [call(gc, "VLK_GameController.MainMenu")], ["Return"])],
                      [label("Text", "Coins picked up in this level will be lost.", 46, (0, 60), (1000, 160), "#ffffff")]))
    loading = obj("LoadingScreen", active=False, comps=[stretch(), image("#ffffff", "gen:gradient?top=#22345c&bottom=#090d18")],
                  children=[label("Text", "LOADING...", 80, (0, 0), (900, 140), "#f2a516", bold=True)])
    return out, loading


def build():
    levels, data = zip(*(level(i + 1, d) for i, d in enumerate(LEVELS)))
    dialogs, loading = panels()
    robot = {"template": "robot", "name": "Player", "position": LEVELS[0]["spawn"],
             "overrides": robot_material_overrides(ROBOT),
             "components": [
                 {"type": "ThirdPersonUserControl", "m_Cam": "@CameraRig/Pivot/Camera"},
                 {"type": "PlayerController", "mainCam": "@CameraRig", "PunchButton": "@Canvas/HUD/RobotControls/Attack",
                  "touchPannal": "@Canvas/HUD/LookPanel", "jumpBtn": "@Canvas/HUD/RobotControls/Jump",
                  "disableControlles": ["@Canvas/HUD/RobotControls", "@Canvas/HUD/Joystick"]},
                 {"type": "HealthManager", "playerHealthSlider": "@Canvas/HUD/Health/Fill", "DamagImg": "@Canvas/DamageFlash",
                  "disableControlles": ["@Canvas/HUD/RobotControls", "@Canvas/HUD/Joystick", "@Canvas/HUD/Pause"]},
                 PICKUP_SOUNDS, {"type": "AudioSource"}]}
    forms = [{"template": t, "name": FORMS[t]["name"], "position": [0, 0, -40 - 8 * i], "active": False}
             for i, t in enumerate(FORMS)]
    for f in forms:
        if f["template"] in ("forms/zebra", "forms/car", "forms/formula_car"):
            f["overrides"] = {"HealthManager.playerHealthSlider": "@Canvas/HUD/Health/Fill", "HealthManager.DamagImg": "@Canvas/DamageFlash"}
    rig = obj("CameraRig", [0, 2.6, -5], [18, 0, 0], comps=[
        {"type": "FollowCamera", "Target": "@Player", "distance": 5.2, "height": 1.7, "Angle": 16, "smooth": 0.35, "lineOfSightMask": [0]},
        {"type": "CameraShake"},
        {"type": "TouchLook", "enabled": False, "touchArea": "@Canvas/HUD/LookPanel"}],
        children=[obj("Pivot", children=[obj("Camera", comps=[{"type": "Camera", "fieldOfView": 60}])])])
    zebra_cam = obj("ZebraCamera", active=False, comps=[{"type": "FollowCamera", "Target": "@Zebra", "distance": 6, "height": 2.2, "Angle": 16}],
                    children=[obj("Camera", comps=[{"type": "Camera", "fieldOfView": 60}])])
    car_cam = obj("CarCamera", active=False, comps=[{"type": "FollowCamera", "Target": "@Car", "distance": 8, "height": 2.5, "Angle": 14}],
                  children=[obj("Camera", comps=[{"type": "Camera", "fieldOfView": 62}])])
    i = "GamePlayManager"
    palette = ["#f2a516", "#3fa7ff", "#e0493b", "#42d35a", "#b05cff", "#f4f6fb"]
    manager = {"type": i, "SpawnPoints": [f"@Level{n + 1}/SpawnPoint" for n in range(len(LEVELS))],
               "Player": "@Player", "Zebra": "@Zebra", "Car": "@Car", "FormulaCar": "@FormulaCar",
               "RobotToCar": "@RobotToCar", "RobotToZebra": "@RobotToZebra", "CarToZebra": "@CarToZebra",
               "FormulaToRobot": "@FormulaToRobot", "FormulaToZebra": "@FormulaToZebra",
               "LevelIns": [d["ins"] for d in LEVELS], "ins": "@Canvas/HUD/LevelInstruction",
               "RobotText": [f"textures/skins/robot_skin_{n}.png" for n in range(6)],
               "ZebraText1": [f"gen:stripes?a=#f4f4ee&b={c}&w=10" for c in ["#1b1b20", "#13335c", "#4a1010", "#173d1e", "#32124d", "#2a2a2a"]],
               "ZebraText2": [f"gen:stripes?a={c}&b=#2b3140&w=6" for c in palette],
               "FormulaTexture": ["gen:stripes?a=#d81e24&b=#f4f6fb&w=14", "gen:stripes?a=#1f6fe0&b=#f2a516&w=14"],
               "CarClr": [[0.95, 0.62, 0.1, 1], [0.22, 0.55, 1, 1], [0.85, 0.2, 0.17, 1], [0.2, 0.7, 0.3, 1], [0.6, 0.3, 0.95, 1], [0.9, 0.9, 0.92, 1]],
               "healthPack": "healthPack", "coinPack": "coinPack"}
    transformation = {"type": "Transformation", "RobotPlayer": True, "PlayerCamera": "@CameraRig", "CarCamera": "@CarCamera",
                      "ZebraCamera": "@ZebraCamera", "Player": "@Player", "Car": "@Car", "Zebra": "@Zebra", "FormulaCar": "@FormulaCar",
                      "PlayerControl": "@Canvas/HUD/RobotControls", "CarControl": "@Canvas/HUD/CarControls",
                      "ZebraControl": "@Canvas/HUD/ZebraControls", "Joystick": "@Canvas/HUD/Joystick",
                      "TransformBtn1": "@Canvas/HUD/RobotControls/TransformOne", "TransformBtn2": "@Canvas/HUD/RobotControls/TransformTwo",
                      "RobotToCar": "@RobotToCar", "CarToZebra": "@CarToZebra", "RobotToZebra": "@RobotToZebra",
                      "RobotToFormulaCar": "@FormulaToRobot", "ZebraToFormulaCar": "@FormulaToZebra",
                      "CarTrnsfrm": "gen:circle?size=64", "RobotTrnsfrm": "gen:circle?size=64", "ZebraTrnsfrm": "gen:circle?size=64",
                      "map": "@Canvas/HUD/Minimap"}
    ge = {"LevelComplete": "@Canvas/LevelComplete", "FinalComplete": "@Canvas/FinalComplete", "LevelFailed": "@Canvas/LevelFailed",
          "ReasonObject": "@Canvas/LevelFailed/Card/Reason", "GameOverLogo": "@Canvas/LevelFailed/Card/Reason/Logo",
          "GameOverText": "@Canvas/LevelFailed/Card/Reason/Text", "GameExit": "@Canvas/GameExit", "PauseMenu": "@Canvas/PauseMenu",
          "HelpScreen": "@Canvas/HelpScreen", "LoadingScreen": "@Canvas/LoadingScreen", "Timer": "@Canvas/HUD/Timer",
          "Timer_txt": "@Canvas/HUD/Timer/Text", "InstructionText": "@Canvas/HUD/Objective/Text"}
    controller = {"type": "VLK_GameController", "coinsTxt": "@Canvas/LevelComplete/Card/Coins",
                  "levelrwrdTxt": "@Canvas/LevelComplete/Card/Bonus", "rewardtxt": "@Canvas/LevelComplete/Card/Total",
                  "PreviousScene": "MainMenu", "NextScene": "GamePlay", "Game_Elements": ge,
                  "SFX_Elements": {"BGMusicLoops": ["@GameMusic"], "LevelCompleteSFX": "gen:win",
                                   "LevelFailedSFX": "gen:fail", "CountDown": "@Canvas/HUD/Hurry"},
                  "PlayableLevels": len(LEVELS), "Levels": list(data), "ReasonBased": True,
                  "States": [{"Icon": "gen:circle?size=128", "Reason": "Your robot is out of the fight."}],
                  "GameWinDelay": 1.5, "GameLooseDelay": 1.5, "SequenceID": 3, "AudioSource_Parent": "@SFXController"}
    canvas_children = [hud(), obj("DamageFlash", active=False, comps=[stretch(), image([0.85, 0.05, 0.05, 0.28], raycastTarget=False)])]
    canvas_children += list(dialogs) + [loading]
    objects = [
        obj("Environment", comps=[{"type": "RenderEnvironment", "skyTop": [0.28, 0.48, 0.82], "skyHorizon": [0.82, 0.86, 0.92],
                                   "skyGround": [0.4, 0.42, 0.36], "ambient": [0.4, 0.42, 0.48], "fog": True, "fogColor": [0.82, 0.86, 0.92],
                                   "fogStart": 35, "fogEnd": 140, "shadows": True, "shadowDistance": 40, "shadowStrength": 0.6}]),
        obj("Sun", None, [50, -30, 0], comps=[{"type": "DirectionalLight", "color": [1, 0.96, 0.88, 1], "intensity": 1.1}]),
        obj("GameController", tag="GameController", comps=[controller, manager, transformation]),
        obj("SFXController", comps=[{"type": "AudioSource"}]),
        # The level's music; the outcome turns it off before its own sound.
        obj("GameMusic", comps=[{"type": "AudioSource", "clip": "gen:battle_loop", "loop": True, "playOnAwake": True,
                                 "volume": 0.45, "priority": 0}]),
        robot, *forms, rig, zebra_cam, car_cam, *levels,
        # Above the enemies' world-space bars, which wake later with their level.
        {"template": "ui/canvas", "name": "Canvas", "overrides": {"Canvas.sortingOrder": 10}, "children": canvas_children},
    ]
    return {"scene": "GamePlay", "objects": objects}


if __name__ == "__main__":
    write("templates/hud/button.json", HUD_BUTTON)
    write("templates/hud/round.json", HUD_ROUND)
    write("templates/enemy.json", ENEMY)
    write("templates/enemy_car.json", ENEMY_CAR)
    for name, data in FORMS.items():
        write(f"templates/{name}.json", data)
    write("scenes/GamePlay.json", build())
