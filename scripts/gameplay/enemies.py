"""Enemy templates: the melee robot and the raider car."""
from .builders import obj, mesh
from .forms import ROBOT, car_body, blast
from .hud import HEALTH_BAR
from .looks import soldier, turret, vehicle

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


# The body every enemy on foot stands in: upright, the robot's size. Its AI turns it, so no
# rotation is left to physics (a graze would set it spinning in place for seconds).
ON_FOOT = [{"type": "Rigidbody", "mass": 8, "freezeRotationX": True, "freezeRotationY": True, "freezeRotationZ": True,
            "interpolate": True},
           {"type": "CapsuleCollider", "radius": 0.42, "height": 1.8, "center": [0, 0.9, 0]}]

ENEMY = obj("Enemy", tag="Enemy", layer=10, comps=[
    *ON_FOOT,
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


# ---- armed enemies (the weapon kit: src/combat/AILook, WeaponLauncher, templates/weapons/) -----
# Soldiers fire ray shots, turrets slow homing missiles, gunner cars drive a path and fire small
# rockets from a roof turret. Everything they fire hurts only the player's forms (their rounds
# ignore "Enemy" and "EnemyCar"), and each kind has a gap a careful player uses: soldiers and
# the car's gun pause to reload, a missile can be outrun sideways, and rocks and walls stop all
# of it. Each wears its role's look (looks.py: soldier, turret, vehicle) over the parts it fires from.

ENEMY_ROUNDS = ["Enemy", "EnemyCar"]


def rifle():
    """Held level at the chest; the soldier's role look (looks.soldier) dresses the body."""
    dark = [0.1, 0.1, 0.11, 1]
    return obj("Rifle", [0.18, 1.2, 0.3], children=[
        mesh("Stock", "Cube", [0.3, 0.2, 0.12, 1], "RifleWood", [0, -0.02, -0.12], None, [0.08, 0.12, 0.3]),
        mesh("Body", "Cube", dark, "GunMetal", [0, 0, 0.12], None, [0.09, 0.11, 0.32]),
        mesh("Barrel", "Cylinder", dark, "GunMetal", [0, 0.02, 0.45], [90, 0, 0], [0.04, 0.18, 0.04])])


def gun_car_look():
    """A dark raider car with a red stripe and a roof gun on a swivel."""
    return car_body("GunnerPaint", [0.2, 0.16, 0.14, 1]) + [
        mesh("Stripe", "Cube", [0.75, 0.12, 0.08, 1], "GunnerStripe", [0, 0.82, 0], None, [1.84, 0.12, 3.84])]


def gun_car_turret_look():
    dark = [0.12, 0.12, 0.13, 1]
    return [mesh("Swivel", "Cylinder", [0.3, 0.3, 0.32, 1], "GunMetal", [0, 0, 0], None, [0.5, 0.08, 0.5]),
            mesh("Housing", "Cube", dark, "GunMetal", [0, 0.14, 0.05], None, [0.3, 0.2, 0.5]),
            mesh("Barrel", "Cylinder", dark, "GunMetal", [0, 0.14, 0.55], [90, 0, 0], [0.06, 0.3, 0.06])]


def launcher(missile, fire_rate, ammo, reload, spread, muzzles, flash_life=0.08, **more):
    l = {"type": "WeaponLauncher", "Missile": missile, "FireRate": fire_rate, "Spread": spread, "NumBullet": 1,
         "Ammo": ammo, "AmmoMax": ammo, "ReloadTime": reload, "MaxAimRange": 60, "IgnoreTag": ENEMY_ROUNDS,
         "Muzzle": "weapons/muzzle_flash", "MuzzleLifeTime": flash_life, "MissileOuter": muzzles,
         "SoundGun": ["gen:shot"], "SoundReloading": "gen:reload", "SoundReloaded": "gen:reload"}
    l.update(more)
    return l


SOLDIER = soldier(obj("Soldier", tag="Enemy", layer=10, comps=[
    *ON_FOOT,
    {"type": "Animator", "controller": "anim/robot/enemy_soldier.controller.json"},
    {"type": "EnemyHealthManager", "Health": 70, "TotalHealth": 70, "HB": "@HealthBar/Fill"},
    # Four shots at least 0.9 s apart, then 2.2 s to reload: the gaps to close in.
    {"type": "WeaponController", "TargetTag": ["Player"]},
    launcher("weapons/enemy_ray", 0.45, 4, 2.2, 3, ["@Muzzle"]),
    {"type": "AILook", "TargetTag": ["Player"], "Distance": 18, "EnemyObject": True},
    {"type": "MinimapMarker", "color": [0.95, 0.35, 0.15, 1], "size": [22, 22]},
    {"type": "AudioSource", "volume": 0.8}],
    children=[enemy_body(ROBOT["children"][0]), rifle(), obj("Muzzle", [0.18, 1.22, 0.75]), HEALTH_BAR]))

# A machine, not a character: tagged and wrecked like a vehicle (it blows up), but its aiming
# keeps the health check, so a wreck never fires.
TURRET = turret(obj("Turret", tag="EnemyCar", layer=10, comps=[
    {"type": "Rigidbody", "isKinematic": True, "mass": 400},
    {"type": "CapsuleCollider", "radius": 0.75, "height": 1.9, "center": [0, 0.95, 0]},
    {"type": "EnemyHealthManager", "EnemyCar": True, "Health": 120, "TotalHealth": 120, "HB": "@HealthBar/Fill",
     "explosion": "@Blast"},
    # Two missiles at least 2 s apart, then 3 s to reload.
    {"type": "WeaponController", "TargetTag": ["Player"]},
    launcher("weapons/enemy_missile", 1.0, 2, 3.0, 2, ["@OuterL", "@OuterR"], 0.15),
    # Turns about the vertical only (like a character), so the plinth stays on the ground; the
    # missiles climb or dive to their target themselves.
    {"type": "AILook", "TargetTag": ["Player"], "Distance": 26, "EnemyObject": True},
    {"type": "MinimapMarker", "color": [1, 0.3, 0.6, 1], "size": [24, 24]},
    {"type": "AudioSource", "volume": 0.9}],
    # The missiles leave from the mouths of the role look's twin barrels.
    children=[obj("OuterL", [-0.2, 1.37, 1.27]), obj("OuterR", [0.2, 1.37, 1.27]),
              dict(HEALTH_BAR, position=[0, 2.4, 0]), blast()]))

GUN_CAR = vehicle(obj("GunnerCar", tag="EnemyCar", layer=10, comps=[
    {"type": "Rigidbody", "isKinematic": True, "mass": 900, "interpolate": True},
    {"type": "BoxCollider", "size": [1.9, 1.5, 3.9], "center": [0, 0.8, 0]},
    {"type": "PathMover", "speed": 2.6, "turnSpeed": 120},
    {"type": "EnemyHealthManager", "EnemyCar": True, "Health": 160, "TotalHealth": 160, "HB": "@HealthBar/Fill",
     "explosion": "@Blast"},
    {"type": "MinimapMarker", "color": [1, 0.55, 0.1, 1], "size": [28, 28]}],
    children=[obj("Body", children=gun_car_look()),
              # The roof gun turns on its own while the car drives, lagging the car's turns, so it
              # fires small rockets that home on their own: four at least 0.8 s apart, a reload.
              obj("Turret", [0, 1.42, -0.2], comps=[
                  {"type": "WeaponController", "TargetTag": ["Player"]},
                  launcher("weapons/enemy_rocket", 0.4, 4, 2.5, 1, ["@Turret/Muzzle"]),
                  {"type": "AILook", "TargetTag": ["Player"], "Distance": 16, "EnemyCar": True},
                  {"type": "AudioSource", "volume": 0.8}],
                  children=gun_car_turret_look() + [obj("Muzzle", [0, 0.14, 0.9])]),
              dict(HEALTH_BAR, position=[0, 2.5, 0]), blast()]))


def soldier_controller():
    """Idle and aiming (arms raised to the rifle), the flinch and the fall of the melee robot."""
    a = "anim/robot/"
    return {"parameters": [{"name": "Idle", "type": "bool"}, {"name": "Shoot", "type": "bool"},
                           {"name": "Hit", "type": "trigger"}, {"name": "Dead", "type": "bool"}],
            "layers": [{"name": "Base", "defaultState": "Idle", "states": [
                {"name": "Idle", "clip": a + "idle.clip.json"},
                {"name": "Aim", "clip": a + "enemy_block.clip.json"},
                {"name": "Hit", "clip": a + "hit.clip.json", "behaviours": [{"type": "StateSound", "clip": "gen:hit", "volume": 0.8}]},
                {"name": "Dead", "clip": a + "dead.clip.json", "behaviours": [{"type": "StateSound", "clip": "gen:hit", "volume": 1.0}]}],
                "transitions": [
                    {"from": "Any State", "to": "Dead", "duration": 0.1, "conditions": [{"parameter": "Dead", "mode": "If"}]},
                    {"from": "Any State", "to": "Hit", "duration": 0.05, "conditions": [{"parameter": "Hit", "mode": "If"}, {"parameter": "Dead", "mode": "IfNot"}]},
                    {"from": "Hit", "to": "Idle", "hasExitTime": True, "exitTime": 0.9, "duration": 0.1},
                    {"from": "Idle", "to": "Aim", "duration": 0.15, "conditions": [{"parameter": "Shoot", "mode": "If"}]},
                    {"from": "Aim", "to": "Idle", "duration": 0.2, "conditions": [{"parameter": "Idle", "mode": "If"}]}]}]}


def particles(seed, burst, life, speed, size, colour, fade, gravity=0.0, angle=25, looping=False, rate=0, duration=None):
    return {"type": "ParticleSystem", "randomSeed": seed, "looping": looping, "duration": duration or life,
            "rateOverTime": rate, "bursts": [{"time": 0, "count": burst}] if burst else [], "startLifetime": life,
            "startSpeed": speed, "startSize": size, "startColor": colour, "gravityModifier": gravity,
            "maxParticles": max(burst, int(rate * life) + 4), "angle": angle, "radius": 0.05,
            "colorOverLifetime": [{"time": 0, "color": colour}, {"time": 1, "color": fade}]}


def weapon_templates():
    """The enemies' rounds: a ray shot with its tracer line, a slow homing missile with a smoke
    trail, a small fast rocket. All hurt by a direct hit ("ApplyDamage"): an explosive round's blast
    reaches only enemies, so the missile's blast is its look, not its harm."""
    ray = obj("EnemyRay", tag="EnemyRound", layer=9, comps=[
        {"type": "RayShoot", "Range": 24, "Damage": 10, "LifeTime": 0.12, "Enemy": True, "Trail": "@",
         "Explosion": "weapons/impact_sparks"},
        {"type": "LineRenderer", "startWidth": 0.06, "endWidth": 0.03, "startColor": [1, 0.95, 0.6, 1],
         "endColor": [1, 0.45, 0.15, 0.6], "useWorldSpace": True}])
    missile = obj("EnemyMissile", tag="EnemyRound", layer=9, comps=[
        {"type": "SphereCollider", "radius": 0.25, "isTrigger": True},
        {"type": "Rigidbody", "mass": 5, "useGravity": False},
        # 11 rising to 15 m/s, turning slowly: a robot running across its path outruns the turn.
        {"type": "MoverMissile", "Speed": 550, "SpeedMax": 750, "SpeedMult": 200, "Damping": 1.6,
         "Noise": [0.15, 0.15, 0.15], "TargetLockDirection": 0.35, "DistanceLock": 40, "DurationLock": 10,
         "Seeker": True, "LifeTime": 4},
        {"type": "Damage", "Damage": 35, "Explosive": False, "Effect": "weapons/explosion"}],
        children=[mesh("Shell", "Cube", [0.5, 0.2, 0.18, 1], "EnemyMissileBody", None, None, [0.18, 0.18, 0.7]),
                  mesh("Tip", "Sphere", [0.9, 0.3, 0.1, 1], "EnemyMissileTip", [0, 0, 0.36], None, [0.18, 0.18, 0.2]),
                  obj("Exhaust", [0, 0, -0.4], [0, 180, 0], comps=[
                      particles(21, 0, 0.35, 2, 0.3, [1, 0.65, 0.25, 1], [1, 0.3, 0.1, 0], angle=10, looping=True, rate=60, duration=1)]),
                  obj("Smoke", [0, 0, -0.5], [0, 180, 0], comps=[
                      particles(22, 0, 1.2, 0.6, 0.45, [0.62, 0.62, 0.64, 0.8], [0.45, 0.45, 0.47, 0], gravity=-0.05, angle=15,
                                looping=True, rate=35, duration=1)])])
    rocket = obj("EnemyRocket", tag="EnemyRound", layer=9, comps=[
        {"type": "SphereCollider", "radius": 0.15, "isTrigger": True},
        {"type": "Rigidbody", "mass": 1, "useGravity": False},
        # 22 m/s, a quick turn, its own search every 4 frames within a wide cone; 1.5 s of flight.
        {"type": "MoverMissile", "Speed": 1100, "SpeedMax": 1100, "SpeedMult": 0, "Damping": 5,
         "Noise": [0.05, 0.05, 0.05], "TargetLockDirection": 0.5, "DistanceLock": 30, "DurationLock": 2,
         "Seeker": True, "LifeTime": 1.5},
        {"type": "Damage", "Damage": 8, "Explosive": False, "Effect": "weapons/impact_sparks"}],
        children=[mesh("Tracer", "Cube", [1, 0.35, 0.25, 1], "EnemyTracer", None, None, [0.08, 0.08, 0.6], False),
                  obj("Trail", [0, 0, -0.35], [0, 180, 0], comps=[
                      particles(23, 0, 0.25, 1, 0.15, [1, 0.6, 0.3, 0.9], [0.5, 0.5, 0.5, 0], angle=8, looping=True, rate=50, duration=1)])])
    return {"templates/weapons/enemy_ray.json": ray, "templates/weapons/enemy_missile.json": missile,
            "templates/weapons/enemy_rocket.json": rocket}


def armed_assets():
    """Everything the armed enemies need on disk, path (under assets/) to data."""
    out = {"templates/soldier.json": SOLDIER, "templates/turret.json": TURRET, "templates/gun_car.json": GUN_CAR,
           "anim/robot/enemy_soldier.controller.json": soldier_controller()}
    out.update(weapon_templates())
    return out


def armed_enemies(root, d, kids):
    """A level's armed enemies (key `armed`): ("soldier", position, health, yaw), ("turret",
    position, health) and ("gun_car", path points, health). Their paths go into `kids`; returns
    their entries for the level's enemy list (each one an objective)."""
    out = []
    for i, (kind, where, hp, *rest) in enumerate(d.get("armed", [])):
        health = {"EnemyHealthManager.Health": hp, "EnemyHealthManager.TotalHealth": hp}
        name = f"{kind.title().replace('_', '')}{i + 1}"
        if kind == "gun_car":
            kids.append(obj(f"{name}Path", children=[obj(f"P{j + 1}", p) for j, p in enumerate(where)]))
            out.append({"template": "gun_car", "name": name, "position": where[0],
                        "overrides": dict(health, **{"PathMover.path": f"@{root}/{name}Path"})})
        else:
            out.append({"template": kind, "name": name, "position": where, "rotation": [0, rest[0] if rest else 180, 0],
                        "overrides": health})
    return out
