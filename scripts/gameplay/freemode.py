"""The free-mode open map: the ground under all level sites, a ring road with spokes for the car,
landmarks and lakes outside the sites, 15 checkpoints (child 0 a placeholder that is never drawn),
and the fader and dialog box of the hand-over.

Every level stands at the origin (level.py), so the map is centred there: its ground sits just
below the level grounds, which cover it while a level runs, and its lakes and landmarks stay
outside the largest level site (100 m square) so a drawn level never lands in them.
"""
import math

from .builders import obj, mesh, block, stretch, image, label, button, call
from .hud import dialog

MAP_SIZE = 240
RING_RADIUS = 42
CHECKPOINTS = 14
SPAWN = [0, 0, -RING_RADIUS]

# Outside the ±50 m level sites.
LANDMARKS = [("Tower", [68, 0, 62], [6, 22, 6], [0.55, 0.6, 0.7, 1]), ("Tower", [-72, 0, 58], [5, 18, 5], [0.6, 0.55, 0.5, 1]),
             ("Warehouse", [-70, 0, -64], [16, 7, 10], [0.5, 0.35, 0.3, 1]), ("Dome", [74, 0, -60], [12, 9, 12], [0.85, 0.8, 0.65, 1]),
             ("Gate", [0, 0, 78], [14, 8, 2], [0.45, 0.42, 0.4, 1]), ("Silo", [-84, 0, 0], [5, 14, 5], [0.75, 0.72, 0.68, 1])]
LAKES = [([92, 0, 10], [16, 0.2, 40]), ([-30, 0, 92], [40, 0.2, 14]), ([30, 0, -94], [36, 0.2, 12])]


def checkpoint_positions():
    """Child 0 is the placeholder at the spawn; 1..14 stand on the ring road."""
    pts = [[0, 0.02, -RING_RADIUS + 4]]
    for i in range(CHECKPOINTS):
        a = 2 * math.pi * (i + 0.5) / CHECKPOINTS
        pts.append([round(RING_RADIUS * math.sin(a), 2), 0.02, round(RING_RADIUS * math.cos(a), 2)])
    return pts


def checkpoint(i, pos):
    name = f"Checkpoint{i}"
    if i == 0:
        return obj(name, pos, active=False)
    return obj(name, pos, active=False, comps=[
        {"type": "BoxCollider", "isTrigger": True, "size": [3.2, 3, 3.2], "center": [0, 1.5, 0]},
        {"type": "SpawnerFreeMode", "GP": "@GameController"},
        {"type": "MinimapMarker", "color": [0.3, 1, 0.75, 1], "size": [22, 22]},
        {"type": "PointLight", "color": [0.35, 1, 0.8, 1], "intensity": 2.2, "range": 10}],
        children=[mesh("Ring", "Cylinder", [0.35, 1, 0.8, 1], "CheckpointGlow", [0, 0, 0], None, [3.2, 0.03, 3.2], False),
                  mesh("Beam", "Cylinder", [0.4, 1, 0.85, 0.45], "CheckpointBeam", [0, 3, 0], None, [0.5, 3, 0.5], False)])


def road(name, pos, size, yaw=0):
    return mesh(name, "Cube", [0.2, 0.21, 0.23, 1], "Road", pos, [0, yaw, 0], size, False)


def open_map():
    """The map (ground, roads, landmarks, lakes) and the checkpoint parent; both off in the career."""
    kids = [block("Ground", [0, -1.02, 0], [MAP_SIZE, 1, MAP_SIZE], [0.34, 0.46, 0.3, 1], "MapGround")]
    # The ring road as straight pieces along the circle's tangents (a piece's x axis), each long
    # enough that neighbours still meet at the outer edge, and four spokes out to the landmarks.
    pieces = 28
    width = 6
    length = 2 * (RING_RADIUS + width / 2) * math.tan(math.pi / pieces) + 0.4
    for i in range(pieces):
        a = 2 * math.pi * i / pieces
        kids.append(road(f"Ring{i + 1}", [round(RING_RADIUS * math.sin(a), 2), -0.01, round(RING_RADIUS * math.cos(a), 2)],
                         [round(length, 3), 0.02, width], round(math.degrees(a), 2)))
    for i, yaw in enumerate([0, 90, 180, 270]):
        a = math.radians(yaw)
        mid = (RING_RADIUS + 70) / 2
        kids.append(road(f"Spoke{i + 1}", [round(mid * math.sin(a), 2), -0.01, round(mid * math.cos(a), 2)], [6, 0.02, 70 - RING_RADIUS], yaw))
    for i, (name, pos, size, color) in enumerate(LANDMARKS):
        kids.append(block(f"{name}{i + 1}", pos, size, color, f"{name}Paint"))
    for i, (pos, size) in enumerate(LAKES):
        kids.append(obj(f"Lake{i + 1}", pos, tag="Water",
                        comps=[{"type": "BoxCollider", "isTrigger": True, "size": [size[0], 1.2, size[2]], "center": [0, 0.4, 0]}],
                        children=[mesh("Surface", "Cube", [0.15, 0.42, 0.7, 0.9], "Water", [0, -0.02, 0], None, [size[0], 0.08, size[2]], False)]))
    for i, (name, pos, size, color) in enumerate(LANDMARKS[:4]):
        kids.append(obj(f"Beacon{i + 1}", [pos[0], size[1] + 1, pos[2]], comps=[{"type": "PointLight", "color": [1, 0.8, 0.5, 1], "intensity": 1.5, "range": 18}]))
    freemap = obj("FreeModeMap", active=False, children=kids)
    spawner = obj("FreeModeSpawner", active=False, children=[checkpoint(i, p) for i, p in enumerate(checkpoint_positions())])
    spawn = obj("FreeModeSpawn", SPAWN, [0, 0, 0])
    return [freemap, spawner, spawn]


def fader():
    return obj("Fader", active=False, comps=[stretch(), image("#ffffff", "gen:gradient?top=#22345c&bottom=#090d18")],
               children=[label("Text", "GET READY...", 80, (0, 0), (900, 140), "#f2a516", bold=True)])


def mission_dialog():
    """Card child 1 is the text the hand-over fills with the drawn level's instruction."""
    return dialog("MissionDialog", "NEW MISSION", [],
                  [button("Go", "GO!", (0, -250), (360, 110), [call("@Canvas/MissionDialog", "SceneObject.SetActive", 0)],
                          ["Return", "gamepad:A"])],
                  [label("Text", "", 50, (0, 60), (1000, 260), "#ffffff")])


MANAGER_FIELDS = {"FreeModeSpawner": "@FreeModeSpawner", "FreeModeMap": "@FreeModeMap", "FreeModeSpawn": "@FreeModeSpawn",
                  "Fader": "@Canvas/Fader", "freeModeText": "Walk or drive into the glowing checkpoint.",
                  "exitText": "@Canvas/GameExit/Card/Text",
                  "freeModeExitText": "Coins and levels won here are paid at the main menu."}
