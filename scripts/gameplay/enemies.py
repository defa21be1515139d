"""Enemy templates: the melee robot and the raider car."""
from .builders import obj, mesh
from .forms import ROBOT, car_body, blast
from .hud import HEALTH_BAR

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
    {"type": "Rigidbody", "mass": 8, "freezeRotationX": True, "freezeRotationZ": True, "interpolate": True},
    {"type": "CapsuleCollider", "radius": 0.42, "height": 1.8, "center": [0, 0.9, 0]},
    {"type": "Animator", "controller": "anim/robot/enemy_melee.controller.json"},
    {"type": "EnemyHealthManager", "Health": 80, "TotalHealth": 80, "HB": "@HealthBar/Fill"},
    # AttackRange is to the form's body: 0.95 past the robot's 0.3 capsule is 1.25 between pivots.
    {"type": "EnemyMelee", "DetectRange": 14, "AttackRange": 0.95, "Damage": 20},
    {"type": "MinimapMarker", "color": [0.95, 0.25, 0.2, 1], "size": [22, 22]},
    {"type": "AudioSource", "volume": 0.8}],
    children=[enemy_body(ROBOT["children"][0]), HEALTH_BAR])

ENEMY_CAR = obj("EnemyCar", tag="EnemyCar", layer=10, comps=[
    {"type": "Rigidbody", "isKinematic": True, "mass": 900, "interpolate": True},
    {"type": "BoxCollider", "size": [1.9, 1.5, 3.9], "center": [0, 0.8, 0]},
    {"type": "PathMover", "speed": 2.2, "turnSpeed": 120},
    {"type": "EnemyHealthManager", "EnemyCar": True, "Health": 160, "TotalHealth": 160, "HB": "@HealthBar/Fill",
     "explosion": "@Blast"},
    {"type": "MinimapMarker", "color": [1, 0.55, 0.1, 1], "size": [28, 28]}],
    children=[obj("Body", children=car_body("EnemyPaint", [0.22, 0.22, 0.24, 1]) +
                  [mesh("Spikes", "Cube", [0.8, 0.15, 0.1, 1], "EnemyStripe", [0, 0.82, 0], None, [1.84, 0.12, 3.84])]),
              dict(HEALTH_BAR, position=[0, 2.3, 0]), blast()])
