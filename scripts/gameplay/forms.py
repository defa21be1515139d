"""The player's forms and the transition models between them."""
import copy
import math
import json
import os

from .builders import obj, mesh
from .files import ASSETS
from .vehicles import REGULAR, FORMULA, drive, sound

from .stance_hud import robot_overrides


def _without_gun(robot):
    """The robot's bones without the stance's gun (under the chest): enemies are built from them."""
    def strip(o):
        kids = [strip(c) for c in o.get("children", []) if c["name"] != "Gun"]
        return dict(o, children=kids) if "children" in o else o
    return strip(robot)


ROBOT = _without_gun(json.load(open(os.path.join(ASSETS, "templates/robot.json"))))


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
    out.update(robot_overrides())  # the gun stance's HUD controls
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


HIDE, DARK = [0.95, 0.95, 0.92, 1], [0.1, 0.1, 0.12, 1]


# ---- the cars' weapons (the kit: src/combat/WeaponLauncher, templates/weapons/) ---------------

def machine_gun():
    """The regular car's roof gun: two barrels firing in turn round a spinning drum, tracer
    rounds that burst on enemies (their small blast hurts enemies only), a 40-round belt."""
    gun = [mesh("Mount", "Cube", DARK, "GunMetal", [0, -0.08, -0.15], None, [0.3, 0.12, 0.4]),
           obj("Barrel", [0, 0, 0.1], children=[
               mesh("Drum", "Cylinder", [0.25, 0.26, 0.28, 1], "GunMetal", [0, 0, 0], [90, 0, 0], [0.2, 0.12, 0.2]),
               mesh("TubeL", "Cylinder", DARK, "GunMetal", [-0.05, 0, 0.3], [90, 0, 0], [0.05, 0.3, 0.05]),
               mesh("TubeR", "Cylinder", DARK, "GunMetal", [0.05, 0, 0.3], [90, 0, 0], [0.05, 0.3, 0.05])]),
           obj("MuzzleL", [-0.05, 0, 0.65]), obj("MuzzleR", [0.05, 0, 0.65])]
    launcher = {"type": "WeaponLauncher", "Missile": "weapons/car_bullet", "FireRate": 0.06, "Spread": 1.2,
                "NumBullet": 1, "Ammo": 40, "AmmoMax": 40, "ReloadTime": 1.5, "MaxAimRange": 200,
                "IgnoreTag": ["Player"], "Muzzle": "weapons/muzzle_flash", "MuzzleLifeTime": 0.1,
                "MissileOuter": ["@Gun/MuzzleL", "@Gun/MuzzleR"], "TorqueObject": "@Gun/Barrel",
                "TorqueSpeedAxis": [0, 0, 1440], "SoundGun": ["gen:shot"], "SoundReloading": "gen:reload",
                "SoundReloaded": "gen:reload"}
    return obj("Gun", [0, 1.42, 0.1], comps=[launcher, {"type": "AudioSource", "priority": 90}], children=gun)


def missile_pods():
    """The formula car's homing missiles: a pod each side firing in turn, locking on to the
    enemy it points at; four in a rack, then a reload."""
    pods = [mesh("PodL", "Cube", [0.3, 0.3, 0.33, 1], "PodMetal", [-0.62, 0, 0], None, [0.22, 0.22, 0.8]),
            mesh("PodR", "Cube", [0.3, 0.3, 0.33, 1], "PodMetal", [0.62, 0, 0], None, [0.22, 0.22, 0.8]),
            obj("OuterL", [-0.62, 0, 0.5]), obj("OuterR", [0.62, 0, 0.5])]
    launcher = {"type": "WeaponLauncher", "Missile": "weapons/homing_missile", "FireRate": 0.35, "Spread": 1,
                "NumBullet": 1, "Ammo": 4, "AmmoMax": 4, "ReloadTime": 2.5, "MaxAimRange": 200,
                "Seeker": True, "TimeToLock": 0.4, "DistanceLock": 70, "AimDirection": 0.75,
                "IgnoreTag": ["Player"], "Muzzle": "weapons/muzzle_flash", "MuzzleLifeTime": 0.15,
                "MissileOuter": ["@Missiles/OuterL", "@Missiles/OuterR"], "SoundGun": ["gen:shot"],
                "SoundReloading": "gen:reload", "SoundReloaded": "gen:reload"}
    return obj("Missiles", [0, 0.55, 0.2], comps=[launcher, {"type": "AudioSource", "priority": 90}], children=pods)


def zebra_leg(name, x, z):
    """A leg hung from its hip: thigh, then a knee pivot with shin and hoof, so the clips can bend it."""
    return obj(name, [x, 0.95, z], children=[
        mesh("Thigh", "Cylinder", HIDE, "ZebraLeg_Zebra", [0, -0.25, 0], None, [0.18, 0.25, 0.18]),
        obj("Knee", [0, -0.5, 0], children=[
            mesh("Shin", "Cylinder", HIDE, "ZebraShin_Zebra", [0, -0.2, 0], None, [0.13, 0.2, 0.13]),
            mesh("Hoof", "Cylinder", DARK, "ZebraHoof", [0, -0.42, 0], None, [0.15, 0.04, 0.15])])])


def zebra_body():
    """A striped zebra facing +z, hooves on the ground at y 0; legs, neck and tail on pivots."""
    plate = [0.45, 0.5, 0.6, 1]
    neck = obj("Neck", [0, 1.35, 0.62], [30, 0, 0], children=[
        mesh("NeckMesh", "Capsule", HIDE, "ZebraNeck_Zebra", [0, 0.32, 0], None, [0.3, 0.36, 0.3]),
        mesh("Mane", "Cube", DARK, "ZebraMane", [0, 0.36, -0.15], None, [0.07, 0.72, 0.12]),
        obj("Head", [0, 0.66, 0], [90, 0, 0], children=[
            mesh("HeadMesh", "Capsule", HIDE, "ZebraHead_Zebra", [0, 0.22, 0], None, [0.25, 0.3, 0.28]),
            mesh("Muzzle", "Sphere", DARK, "ZebraMuzzle", [0, 0.5, 0.02], None, [0.22, 0.2, 0.24]),
            mesh("EyeL", "Sphere", DARK, "ZebraEye", [-0.13, 0.16, -0.06], None, [0.06, 0.06, 0.06]),
            mesh("EyeR", "Sphere", DARK, "ZebraEye", [0.13, 0.16, -0.06], None, [0.06, 0.06, 0.06]),
            mesh("EarL", "Cone", HIDE, "ZebraEar_Zebra", [-0.09, -0.02, -0.16], [-120, 0, -15], [0.08, 0.2, 0.05]),
            mesh("EarR", "Cone", HIDE, "ZebraEar_Zebra", [0.09, -0.02, -0.16], [-120, 0, 15], [0.08, 0.2, 0.05])])])
    tail = obj("Tail", [0, 1.32, -0.74], [-145, 0, 0], children=[
        mesh("TailMesh", "Cylinder", HIDE, "ZebraTail_Zebra", [0, 0.28, 0], None, [0.05, 0.28, 0.05]),
        mesh("Tuft", "Capsule", DARK, "ZebraTuft", [0, 0.6, 0], None, [0.1, 0.12, 0.1])])
    return [mesh("Barrel", "Capsule", HIDE, "ZebraHide_Zebra", [0, 1.15, 0], [90, 0, 0], [0.7, 0.78, 0.78]),
            mesh("Saddle", "Cube", plate, "ZebraSaddle_armour", [0, 1.52, -0.05], None, [0.74, 0.1, 0.86]),
            mesh("Chest", "Cube", plate, "ZebraChest_armour", [0, 1.18, 0.74], [-15, 0, 0], [0.56, 0.46, 0.1]),
            neck, tail,
            zebra_leg("LegFL", -0.22, 0.52), zebra_leg("LegFR", 0.22, 0.52),
            zebra_leg("LegBL", -0.22, -0.52), zebra_leg("LegBR", 0.22, -0.52)]


def robot_figure():
    """A standing robot for the transition models, skinned with the robot tag."""
    steel, joint = [0.78, 0.8, 0.86, 1], [0.2, 0.21, 0.24, 1]
    return robot_torso(0.95) + [
        mesh("Pelvis", "Cube", joint, "TransitJoint", [0, 0.95, 0], None, [0.46, 0.2, 0.3]),
        mesh("LegL", "Cube", steel, "TransitLeg_robot", [-0.16, 0.45, 0], None, [0.2, 0.9, 0.24]),
        mesh("LegR", "Cube", steel, "TransitLeg_robot", [0.16, 0.45, 0], None, [0.2, 0.9, 0.24])]


def blast():
    return obj("Blast", [0, 0.8, 0], None, None, [
        {"type": "ParticleSystem", "randomSeed": 3, "looping": False, "duration": 1.2, "rateOverTime": 0,
         "bursts": [{"time": 0, "count": 80}], "startLifetime": 1.0, "startSpeed": 7, "startSize": 0.45,
         "startColor": [1, 0.55, 0.15, 1], "gravityModifier": 0.4, "maxParticles": 120,
         "colorOverLifetime": [{"time": 0, "color": [1, 0.9, 0.5, 1]}, {"time": 1, "color": [0.3, 0.3, 0.3, 0]}]},
        {"type": "AudioSource", "clip": "gen:explosion", "playOnAwake": True, "priority": 64}],
        active=False)


PICKUP_SOUNDS = {"type": "WaterCollision", "coin": "gen:coin", "hp": "gen:heal"}


def form(name, body_comps, parts, health_flag, weapon=None):
    comps = body_comps + [
        {"type": "HealthManager", health_flag: True, "playerHealth": 1000, "MaxHealth": 1000},
        PICKUP_SOUNDS, {"type": "AudioSource"}]
    children = [obj("Body", comps=None, children=parts)]
    if health_flag == "Car": children += [blast(), sound()]
    if weapon:
        comps.append({"type": "WeaponController", "TargetTag": ["Enemy", "EnemyCar"]})
        children.append(weapon)
    return obj(name, tag="Player", layer=9, comps=comps, children=children)


# ---- clips and controllers -------------------------------------------------------------------

def sample(fn, length, n):
    """Keys [t, values...] of fn over the clip, n steps."""
    return [[round(length * i / n, 4)] + [round(v, 4) for v in fn(length * i / n)] for i in range(n + 1)]


def clip(name, length, curves, loop=True, root=None):
    c = {"name": name, "length": length, "loop": loop, "curves": curves}
    if root is not None: c["rootMotion"] = root
    return c


def gait(length, legs, amp, knee, neck_amp=0.0, bob=0.0, pitch=0.0, n=16):
    """A looping stride: each leg swings by its phase; the body bobs twice a stride."""
    w = 2 * math.pi / length
    curves = {}
    for leg, phase in legs.items():
        curves[f"Body/{leg}"] = {"rotation": sample(lambda t, p=phase: (amp * math.sin(w * t + 2 * math.pi * p), 0, 0), length, n)}
        curves[f"Body/{leg}/Knee"] = {"rotation": sample(
            lambda t, p=phase: (knee * max(0.0, math.cos(w * t + 2 * math.pi * p)), 0, 0), length, n)}
    curves["Body/Neck"] = {"rotation": sample(lambda t: (30 + neck_amp * math.sin(2 * w * t), 0, 0), length, n)}
    curves["Body/Tail"] = {"rotation": sample(lambda t: (-145 + 6 * math.sin(w * t), 12 * math.sin(w * t), 0), length, n)}
    curves["Body"] = {"position": sample(lambda t: (0, bob * abs(math.sin(w * t)), 0), length, n),
                      "rotation": sample(lambda t: (pitch * math.sin(w * t), 0, 0), length, n)}
    return curves


WALK_LEGS = {"LegFL": 0.0, "LegBR": 0.0, "LegFR": 0.5, "LegBL": 0.5}
GALLOP_LEGS = {"LegFL": 0.0, "LegFR": 0.12, "LegBL": 0.5, "LegBR": 0.62}


def zebra_clips():
    idle_len = 2.0
    idle = {"Body/Neck": {"rotation": sample(lambda t: (30 + 6 * math.sin(math.pi * t), 0, 0), idle_len, 8)},
            "Body/Tail": {"rotation": sample(lambda t: (-145, 22 * math.sin(math.pi * t * 2), 0), idle_len, 16)},
            "Body": {"position": sample(lambda t: (0, 0.015 * math.sin(math.pi * t), 0), idle_len, 8)}}
    for leg in WALK_LEGS:
        idle[f"Body/{leg}"] = {"rotation": [[0, 0, 0, 0]]}
        idle[f"Body/{leg}/Knee"] = {"rotation": [[0, 0, 0, 0]]}
    jump_len = 0.9
    hop = lambda t: math.sin(math.pi * min(1.0, t / 0.8)) if t < 0.8 else 0.0
    jump = {"Body": {"position": sample(lambda t: (0, 0.9 * hop(t), 0), jump_len, 18),
                     "rotation": sample(lambda t: (-14 * math.sin(2 * math.pi * min(1.0, t / 0.8)), 0, 0), jump_len, 18)},
            "Body/Neck": {"rotation": sample(lambda t: (30 - 15 * hop(t), 0, 0), jump_len, 9)},
            "Body/Tail": {"rotation": sample(lambda t: (-145 + 50 * hop(t), 0, 0), jump_len, 9)}}
    for leg, sign in (("LegFL", -1), ("LegFR", -1), ("LegBL", 1), ("LegBR", 1)):
        jump[f"Body/{leg}"] = {"rotation": sample(lambda t, s=sign: (s * 55 * hop(t), 0, 0), jump_len, 18)}
        jump[f"Body/{leg}/Knee"] = {"rotation": sample(lambda t, s=sign: (-s * 70 * hop(t), 0, 0), jump_len, 18)}
    dead_len = 1.2
    fall = lambda t: min(1.0, t / 0.9) ** 2
    dead = {"Body": {"position": sample(lambda t: (0.25 * fall(t), -0.5 * fall(t), 0), dead_len, 12),
                     "rotation": sample(lambda t: (0, 0, -84 * fall(t)), dead_len, 12)},
            "Body/Neck": {"rotation": sample(lambda t: (30 + 40 * fall(t), 0, 0), dead_len, 6)}}
    hit_len = 0.35
    jolt = lambda t: math.sin(math.pi * min(1.0, t / hit_len))
    hit = {"Body": {"position": sample(lambda t: (0, 0, -0.12 * jolt(t)), hit_len, 8),
                    "rotation": sample(lambda t: (-10 * jolt(t), 0, 6 * jolt(t)), hit_len, 8)},
           "Body/Neck": {"rotation": sample(lambda t: (30 - 22 * jolt(t), 0, 0), hit_len, 8)},
           "Body/Tail": {"rotation": sample(lambda t: (-145 + 35 * jolt(t), 0, 0), hit_len, 8)}}
    return {
        "anim/zebra/hit.clip.json": clip("ZebraHit", hit_len, hit, loop=False),
        "anim/zebra/idle.clip.json": clip("ZebraIdle", idle_len, idle),
        "anim/zebra/walk.clip.json": clip("ZebraWalk", 1.0, gait(1.0, WALK_LEGS, 24, 34, 3, 0.03, 2),
                                          root=[[0, 0, 0, 0, 0], [1.0, 0, 0, 1.8, 0]]),
        "anim/zebra/walk_back.clip.json": clip("ZebraWalkBack", 1.2, gait(1.2, WALK_LEGS, -18, 26, 2, 0.02, 0),
                                               root=[[0, 0, 0, 0, 0], [1.2, 0, 0, -1.2, 0]]),
        "anim/zebra/gallop.clip.json": clip("ZebraGallop", 0.5, gait(0.5, GALLOP_LEGS, 42, 60, 8, 0.12, 5),
                                            root=[[0, 0, 0, 0, 0], [0.5, 0, 0, 4.5, 0]]),
        "anim/zebra/jump.clip.json": clip("ZebraJump", jump_len, jump, loop=False,
                                          root=[[0, 0, 0, 0, 0], [0.1, 0, 0, 0.4, 0], [0.8, 0, 0, 5.2, 0], [0.9, 0, 0, 5.5, 0]]),
        "anim/zebra/dead.clip.json": clip("ZebraDead", dead_len, dead, loop=False),
    }


ZEBRA_CONTROLLER = {
    "parameters": [{"name": "Forward", "type": "float"}, {"name": "Run", "type": "trigger"},
                   {"name": "Jump", "type": "trigger"}, {"name": "Dead", "type": "trigger"},
                   {"name": "Hit", "type": "trigger"}],
    "layers": [{"name": "Base", "defaultState": "Locomotion", "states": [
        {"name": "Locomotion", "blendTree": {"type": "1D", "parameter": "Forward", "children": [
            {"clip": "anim/zebra/walk_back.clip.json", "threshold": -1}, {"clip": "anim/zebra/idle.clip.json", "threshold": 0},
            {"clip": "anim/zebra/walk.clip.json", "threshold": 1}]}},
        {"name": "Gallop", "clip": "anim/zebra/gallop.clip.json"},
        {"name": "Jump", "clip": "anim/zebra/jump.clip.json"},
        {"name": "Dead", "clip": "anim/zebra/dead.clip.json"},
        {"name": "Hit", "clip": "anim/zebra/hit.clip.json"}],
        "transitions": [
            {"from": "Any State", "to": "Dead", "duration": 0.1, "conditions": [{"parameter": "Dead", "mode": "If"}]},
            {"from": "Locomotion", "to": "Gallop", "duration": 0.15, "conditions": [{"parameter": "Run", "mode": "If"}]},
            {"from": "Gallop", "to": "Locomotion", "duration": 0.25, "conditions": [{"parameter": "Forward", "mode": "Less", "threshold": 0.1}]},
            {"from": "Locomotion", "to": "Jump", "duration": 0.08, "conditions": [{"parameter": "Jump", "mode": "If"}]},
            {"from": "Gallop", "to": "Jump", "duration": 0.08, "conditions": [{"parameter": "Jump", "mode": "If"}]},
            {"from": "Jump", "to": "Locomotion", "hasExitTime": True, "exitTime": 0.95, "duration": 0.12},
            # A shot flinches it on its feet; in the air or dead it takes the hit unseen.
            {"from": "Locomotion", "to": "Hit", "duration": 0.05, "conditions": [{"parameter": "Hit", "mode": "If"}]},
            {"from": "Gallop", "to": "Hit", "duration": 0.05, "conditions": [{"parameter": "Hit", "mode": "If"}]},
            {"from": "Hit", "to": "Locomotion", "hasExitTime": True, "exitTime": 0.9, "duration": 0.1}]}]}

MORPH_SECONDS = 1.2 # inside the change's 1.3 s: the model holds the arriving form's shape at the end


def rest_of(part):
    return (part.get("position", [0, 0, 0]), part.get("rotation", [0, 0, 0]), part.get("scale", [1, 1, 1]))


def part_curves(part, path, grow, index, count):
    """One part folding into (or out of) the model's middle: slides in, tips over, shrinks. The
    leaving and arriving parts overlap in time, so the model never looks empty mid-way."""
    pos, rot, scl = rest_of(part)
    centre = [0, 1.0, 0]
    lerp = lambda a, b, t: [round(x + (y - x) * t, 4) for x, y in zip(a, b)]
    side = 1 if (index % 2 == 0) else -1
    folded = (lerp(pos, centre, 0.8), [rot[0] + 30 * side, rot[1] + 35, rot[2] + 40 * side], [round(v * 0.02, 4) for v in scl])
    half = (lerp(pos, centre, 0.35), [rot[0] + 12 * side, rot[1] + 14, rot[2] + 16 * side], [round(v * 0.6, 4) for v in scl])
    rest = (pos, rot, scl)
    spread = index / max(1, count - 1)
    t0 = (0.3 if grow else 0.04) + 0.32 * spread
    a, m, b = (folded, half, rest) if grow else (rest, half, folded)
    times = [0, round(t0, 3), round(t0 + (0.22 if grow else 0.3), 3), round(t0 + 0.52, 3), MORPH_SECONDS]
    keys = lambda i: [[times[0]] + list(a[i]), [times[1]] + list(a[i]), [times[2]] + list(m[i]),
                      [times[3]] + list(b[i]), [times[4]] + list(b[i])]
    return {path: {"position": keys(0), "rotation": keys(1), "scale": keys(2)}}


def morph_clip(name, leaving, arriving, hold=False):
    """leaving / arriving: (group name, parts). Held: one key of the arrived shape."""
    curves = {}
    for grow, (group, parts) in ((False, leaving), (True, arriving)):
        for i, part in enumerate(parts):
            c = part_curves(part, f"Body/{group}/{part['name']}", grow, i, len(parts))
            if hold:
                c = {k: {ch: [[0] + v[-1][1:]] for ch, v in chans.items()} for k, chans in c.items()}
            curves.update(c)
    if hold:
        curves["Body"] = {"position": [[0, 0, 0, 0]], "rotation": [[0, 0, 0, 0]]}
        return clip(name, 0.5, curves)
    curves["Body"] = {"position": sample(lambda t: (0, 0.45 * math.sin(math.pi * t / MORPH_SECONDS), 0), MORPH_SECONDS, 12),
                      "rotation": sample(lambda t: (0, 360 * (0.5 - 0.5 * math.cos(math.pi * t / MORPH_SECONDS)), 0), MORPH_SECONDS, 12)}
    return clip(name, MORPH_SECONDS, curves, loop=False)


def transit_assets(key, one, two):
    """Clips and controller of a transition model between forms one and two: (form, group parts)."""
    files = {}
    states, transitions = [{"name": "Rest"}], []
    for leaving, arriving in ((one, two), (two, one)):
        to = arriving[0]
        base = f"anim/transit/{key}_to_{to.lower()}"
        files[base + ".clip.json"] = morph_clip(f"{key}To{to}", leaving, arriving)
        files[base + "_hold.clip.json"] = morph_clip(f"{key}At{to}", leaving, arriving, hold=True)
        states += [{"name": f"To{to}", "clip": base + ".clip.json"}, {"name": f"At{to}", "clip": base + "_hold.clip.json"}]
        transitions += [{"from": "Any State", "to": f"To{to}", "conditions": [{"parameter": f"To{to}", "mode": "If"}]},
                        {"from": f"To{to}", "to": f"At{to}", "hasExitTime": True, "exitTime": 1}]
    files[f"anim/transit/{key}.controller.json"] = {
        "parameters": [{"name": f"To{one[0]}", "type": "trigger"}, {"name": f"To{two[0]}", "type": "trigger"}],
        "layers": [{"name": "Base", "defaultState": "Rest", "states": states, "transitions": transitions}]}
    return files


def transit(name, key, one, two):
    # Animated in-between body: its animator takes the change's trigger, its source the sound, and
    # its camera gives the view while no form's camera is on.
    cam = obj("TransitCam", comps=[{"type": "Camera", "fieldOfView": 60}, {"type": "TransitOrbit", "radius": 5, "height": 2.2,
                                                                            "lookHeight": 1.1, "startAngle": 180, "degreesPerSecond": 50}])
    body = obj("Body", children=[obj(one[0], children=one[1]), obj(two[0], children=two[1])])
    return obj(name, comps=[{"type": "Animator", "controller": f"anim/transit/{key}.controller.json"},
                            {"type": "AudioSource", "priority": 32}], children=[body, cam])


def robot_group(): return ("Robot", robot_figure())
def zebra_group(): return ("Zebra", zebra_body())
def car_group(): return ("Car", car_body("TransitPaint_car", [0.2, 0.45, 0.85, 1]))
def formula_group(): return ("Car", formula_body())


TRANSITS = {  # template: (model name, asset key, the two forms)
    "forms/robot_to_car": ("RobotToCar", "robot_car", robot_group(), car_group()),
    "forms/robot_to_zebra": ("RobotToZebra", "robot_zebra", robot_group(), zebra_group()),
    "forms/car_to_zebra": ("CarToZebra", "car_zebra", car_group(), zebra_group()),
    "forms/formula_to_robot": ("FormulaToRobot", "formula_robot", formula_group(), robot_group()),
    "forms/formula_to_zebra": ("FormulaToZebra", "formula_zebra", formula_group(), zebra_group()),
}


def anim_assets():
    files = dict(zebra_clips())
    files["anim/zebra/zebra.controller.json"] = ZEBRA_CONTROLLER
    for _, key, one, two in TRANSITS.values():
        files.update(transit_assets(key, one, two))
    return files


# The cars ride on their wheels' springs (scripts/gameplay/vehicles.py), free to pitch and roll;
# their boxes clear the ground the way their bodies do.
CAR_RIGID = [{"type": "Rigidbody", "mass": 900, "angularDrag": 0.3, "interpolate": True},
             {"type": "BoxCollider", "size": [1.8, 1.1, 3.8], "center": [0, 0.8, 0]}] + drive("", REGULAR)
FORMULA_RIGID = [{"type": "Rigidbody", "mass": 700, "angularDrag": 0.3, "interpolate": True},
                 {"type": "BoxCollider", "size": [1.9, 0.7, 4.4], "center": [0, 0.6, 0]}] + drive("", FORMULA)
FORMS = {
    "forms/zebra": form("Zebra", [{"type": "Rigidbody", "mass": 30, "freezeRotationX": True, "freezeRotationZ": True,
                                   "interpolate": True},
                                  {"type": "CapsuleCollider", "radius": 0.45, "height": 1.9, "center": [0, 0.95, 0]},
                                  {"type": "Animator", "controller": "anim/zebra/zebra.controller.json", "applyRootMotion": True},
                                  {"type": "ZebraController", "m_GroundCheckDistance": 0.3, "Mask": -513}],
                        zebra_body(), "Zebra"),
    "forms/car": form("Car", CAR_RIGID, car_body("CarPaint_car", [0.2, 0.45, 0.85, 1]), "Car", machine_gun()),
    "forms/formula_car": form("FormulaCar", FORMULA_RIGID, formula_body(), "Car", missile_pods()),
}
FORMS.update({t: transit(name, key, one, two) for t, (name, key, one, two) in TRANSITS.items()})
