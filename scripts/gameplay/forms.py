"""The player's forms and the transition models between them."""
import copy
import json
import os

from .builders import obj, mesh
from .files import ASSETS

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
