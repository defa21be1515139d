"""The HUD templates, the HUD itself, and the dialogs over it."""
import math
import os
import struct
import zlib

from .builders import obj, rect, stretch, image, text, label, call, button
from .files import ASSETS
from .settings_panel import add_to as add_settings_panel
from .stance_hud import HELP_LINE as STANCE_HELP, lock_on_marker, stance_controls
from .touch_controls import add_to as add_touch_controls

# The transform buttons' icons: one badge per destination form.
ICONS = {form: f"textures/icons/transform_{form}.png" for form in ("robot", "zebra", "car")}


def _png(path, n, pixel):
    rows = bytearray()
    for y in range(n):
        rows.append(0)
        for x in range(n):
            rows.extend(bytes(max(0, min(255, int(round(c)))) for c in pixel(x, y)))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", n, n, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path + ".tmp", "wb") as f:
        f.write(png)
    os.replace(path + ".tmp", path)


def _box(u, v, x0, y0, x1, y1, r=0.0):
    cx, cy = min(max(u, x0 + r), x1 - r), min(max(v, y0 + r), y1 - r)
    return (u - cx) ** 2 + (v - cy) ** 2 <= r * r + 1e-9 and x0 <= u <= x1 and y0 <= v <= y1


def _ellipse(u, v, cx, cy, rx, ry):
    return ((u - cx) / rx) ** 2 + ((v - cy) / ry) ** 2 <= 1


def _robot(u, v):
    if _box(u, v, -0.22, -0.78, 0.22, -0.4, 0.06):  # head, visor cut out
        return "dark" if _box(u, v, -0.16, -0.66, 0.16, -0.54) else "fg"
    if _box(u, v, -0.36, -0.34, 0.36, 0.22, 0.08): return "fg"
    if _box(u, v, -0.58, -0.3, -0.42, 0.2, 0.07) or _box(u, v, 0.42, -0.3, 0.58, 0.2, 0.07): return "fg"
    if _box(u, v, -0.3, 0.26, -0.08, 0.8, 0.05) or _box(u, v, 0.08, 0.26, 0.3, 0.8, 0.05): return "fg"
    return None


def _zebra(u, v):
    body = _ellipse(u, v, -0.08, 0.0, 0.52, 0.26)
    neck = _box(u, v, 0.3, -0.52, 0.5, -0.02) and (v - 0.0) > -1.6 * (u - 0.28) - 0.55
    head = _ellipse(u, v, 0.56, -0.56, 0.2, 0.12)
    legs = any(_box(u, v, x, 0.1, x + 0.1, 0.72, 0.03) for x in (-0.5, -0.32, 0.14, 0.3))
    tail = _box(u, v, -0.72, -0.08, -0.58, 0.02) or _box(u, v, -0.74, -0.04, -0.66, 0.34, 0.03)
    ear = _box(u, v, 0.42, -0.74, 0.5, -0.6, 0.02)
    if not (body or neck or head or legs or tail or ear): return None
    if head and _ellipse(u, v, 0.7, -0.56, 0.07, 0.08): return "dark"
    if (body or neck) and math.sin((u + 0.35 * v) * 22) > 0.35: return "dark"
    return "fg"


def _car(u, v):
    for cx in (-0.45, 0.45):  # wheels with hubs
        if _ellipse(u, v, cx, 0.3, 0.2, 0.2):
            return "fg" if _ellipse(u, v, cx, 0.3, 0.08, 0.08) else "dark"
    if _box(u, v, -0.28, -0.3, 0.1, -0.1): return "glass"
    if _box(u, v, 0.14, -0.3, 0.34, -0.1): return "glass"
    if _box(u, v, -0.8, -0.1, 0.8, 0.26, 0.1): return "fg"
    if _box(u, v, -0.38, -0.42, 0.44, -0.04, 0.12): return "fg"
    return None


def write_icons():
    shapes = {"robot": (_robot, (70, 140, 230), (20, 60, 140)), "zebra": (_zebra, (120, 200, 90), (40, 110, 40)),
              "car": (_car, (250, 170, 40), (190, 80, 20))}
    _write_badges({ICONS[k]: v for k, v in shapes.items()})
    write_loss_icons()
    write_vignette()
    write_map_arrow()


def _write_badges(badges):
    """Round badges: a gradient disc with a white rim and a white shape on it, each a PNG."""
    n, ss = 128, 3  # size, supersampling per axis
    for path, (shape, top, bottom) in badges.items():
        def pixel(x, y, shape=shape, top=top, bottom=bottom):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(ss):
                for sx in range(ss):
                    px, py = x + (sx + 0.5) / ss, y + (sy + 0.5) / ss
                    u, v = (px - n / 2) / (n * 0.4), (py - n / 2) / (n * 0.4)
                    d = math.hypot(px - n / 2, py - n / 2)
                    if d > n / 2 - 1: continue
                    t = py / n
                    base = [top[i] + (bottom[i] - top[i]) * t for i in range(3)]
                    if d > n / 2 - 7: base = [250, 250, 250]  # white rim
                    part = shape(u * 1.05, v * 1.05)
                    col = {"fg": [250, 250, 245], "dark": [24, 26, 32], "glass": [120, 190, 235]}.get(part, base)
                    for i in range(3): acc[i] += col[i]
                    acc[3] += 255
            k = ss * ss
            a = acc[3] / k
            return [c / (acc[3] / 255) if acc[3] else 0 for c in acc[:3]] + [a]
        _png(os.path.join(ASSETS, path), n, pixel)

# The failed panel's picture for each way a level is lost, in the order of the loss reasons.
LOSS_ICONS = {why: f"textures/icons/lost_{why}.png" for why in ("health", "water", "time")}
# Each says what went wrong and how to do better next time.
LOSS_STATES = [{"Icon": LOSS_ICONS["health"],
                "Reason": "Your robot is out of the fight. Step back when an enemy winds up, or hit it first."},
               {"Icon": LOSS_ICONS["water"], "Reason": "You fell into the water. It sinks every form: keep to dry ground."},
               {"Icon": LOSS_ICONS["time"], "Reason": "Time is up. Follow the marker from one objective to the next."}]
VIGNETTE = "textures/hud/damage_vignette.png"
MAP_ARROW = "textures/hud/minimap_arrow.png"


def _heart(u, v):
    # two lobes over a point
    if _ellipse(u, v, -0.27, -0.22, 0.32, 0.3) or _ellipse(u, v, 0.27, -0.22, 0.32, 0.3): return "fg"
    return "fg" if v >= -0.2 and abs(u) <= 0.58 * (0.62 - v) and v <= 0.62 else None


def _broken_heart(u, v):
    # a heart split by a zigzag crack
    if not _heart(u, v): return None
    crack = 0.06 + 0.12 * abs(((v + 0.6) * 5) % 2 - 1)
    return "dark" if abs(u - crack + 0.1) < 0.05 else "fg"


def _waves(u, v):
    for y in (-0.3, 0.05, 0.4):
        if abs(v - (y + 0.1 * math.sin(u * 9))) < 0.07 and abs(u) < 0.7: return "fg"
    if _ellipse(u, v, 0, -0.62, 0.13, 0.13): return "fg"  # the head going under
    return None


def _clock(u, v):
    d = math.hypot(u, v)
    if 0.56 <= d <= 0.7: return "fg"
    if d < 0.56:
        if _box(u, v, -0.05, -0.46, 0.05, 0.02) or _box(u, v, -0.02, -0.05, 0.36, 0.05): return "dark"
        return "fg"
    return None


def write_loss_icons():
    shapes = {"health": (_broken_heart, (230, 80, 70), (150, 30, 30)), "water": (_waves, (60, 150, 230), (20, 70, 150)),
              "time": (_clock, (250, 170, 40), (190, 90, 20))}
    _write_badges({LOSS_ICONS[k]: v for k, v in shapes.items()})


def write_vignette():
    """Red at the edges, clear in the middle: the hit flash leaves the centre and the HUD readable."""
    n = 128
    def pixel(x, y):
        u, v = (x + 0.5) / n * 2 - 1, (y + 0.5) / n * 2 - 1
        d = (u ** 4 + v ** 4) ** 0.25
        t = min(1.0, max(0.0, (d - 0.62) / 0.38))
        return [200, 16, 16, 255 * 0.8 * t * t * (3 - 2 * t)]
    _png(os.path.join(ASSETS, VIGNETTE), n, pixel)


def write_map_arrow():
    """The player on the minimap: an arrow pointing up, the way the map turns with the player."""
    n, ss = 64, 3
    arrow = [(0, -0.62), (0.5, 0.55), (0, 0.25), (-0.5, 0.55)]  # tip, right, notch, left (y down)

    def inside(u, v, grow):
        # the arrow scaled about its middle: 1 is the arrow, a little more its white rim
        pts = [(x * grow, y * grow) for x, y in arrow]
        hit = False
        for (x0, y0), (x1, y1) in zip(pts, pts[1:] + pts[:1]):
            if (y0 > v) != (y1 > v) and u < x0 + (v - y0) * (x1 - x0) / (y1 - y0): hit = not hit
        return hit
    def pixel(x, y):
        acc, cover = [0.0, 0.0, 0.0], 0
        for sy in range(ss):
            for sx in range(ss):
                u, v = ((x + (sx + 0.5) / ss) / n) * 2 - 1, ((y + (sy + 0.5) / ss) / n) * 2 - 1
                if inside(u, v, 1.0): col = (75, 208, 255)
                elif inside(u, v, 1.35): col = (250, 250, 250)
                else: continue
                for i in range(3): acc[i] += col[i]
                cover += 1
        return [c / cover if cover else 0 for c in acc] + [255 * cover / (ss * ss)]
    _png(os.path.join(ASSETS, MAP_ARROW), n, pixel)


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
    {"type": "Canvas", "renderMode": "WorldSpace", "faceCamera": True},
    image([0.05, 0.05, 0.08, 0.85])],
    [obj("Fill", comps=[rect((0, 0), (1, 1), None, (0, 0), (-0.04, -0.04)),
                        image("#e5483a", None, fillMethod="Horizontal", fillAmount=1)])])


def hud():
    white = [1, 1, 1, 1]
    health = obj("Health", comps=[rect((0, 1), None, (0, 1), (40, -36), (560, 50)), image([0.05, 0.06, 0.1, 0.8], "gen:panel?r=14&edge=2")],
                 children=[obj("Fill", comps=[rect((0, 0), (1, 1), None, (0, 0), (-12, -12)),
                                              image("#42d35a", "gen:panel?r=10&edge=0", fillMethod="Horizontal", fillAmount=1)]),
                           label("Caption", "HEALTH", 28, (0, 0), (540, 44), "#ffffff", bold=True, anchor=(0.5, 0.5))])
    timer = obj("Timer", comps=[rect((0.5, 1), None, (0.5, 1), (0, -28), (300, 84)), image([0.05, 0.06, 0.1, 0.8], "gen:panel?r=20&edge=2")],
                children=[obj("Text", comps=[stretch(), text("00:00", 58, "#ffffff", bold=True)])])
    timer["active"] = False # a time-based career level shows it
    # On a dark plate: pale yellow alone is lost against a pale sky.
    # Clear of the pause button on its right; a long line wraps onto a second row.
    ins = label("LevelInstruction", "", 30, (0, -156), (960, 72), "#ffe08a", anchor=(0.5, 1))
    ins["components"][1]["wrap"] = True
    ins["components"].insert(1, image([0.04, 0.05, 0.09, 0.8], "gen:panel?r=20&edge=0", raycastTarget=False))
    objective = obj("Objective", comps=[rect((0.5, 1), None, (0.5, 1), (0, -210), (900, 56)), image([0.05, 0.06, 0.1, 0.7], "gen:panel?r=20&edge=0")],
                    children=[obj("Text", comps=[stretch(), text("", 36, "#ffffff")])])
    hurry = label("Hurry", "HURRY UP!", 44, (0, -310), (600, 60), "#ff5a4a", bold=True, anchor=(0.5, 1))
    hurry["active"] = False
    # Ticks once a second while it shows; stops with it.
    hurry["components"].append({"type": "AudioSource", "clip": "gen:tick", "loop": True, "playOnAwake": True,
                                "volume": 0.6, "priority": 64})
    minimap = obj("Minimap", comps=[rect((1, 1), None, (1, 1), (-36, -36), (300, 300)), image([0.06, 0.1, 0.14, 0.8], "gen:circle?size=128"),
                                    {"type": "Minimap", "target": "@Player", "range": 30, "round": True}],
                  # The ground first, so the blips and the arrow draw over it.
                  children=[obj("Terrain", comps=[stretch(), {"type": "MinimapTerrain", "cell": 2}]),
                            obj("Self", comps=[rect((0.5, 0.5), None, None, (0, 0), (40, 40)), image([1, 1, 1, 1], MAP_ARROW, raycastTarget=False)])])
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
    def weapon(name, caption, pos, kind, other, key, chosen):
        """A weapon choice; its lit face shows while it is the one in hand."""
        here, there = f"@Canvas/HUD/RobotControls/{name}/Chosen", f"@Canvas/HUD/RobotControls/{other}/Chosen"
        b = button(name, caption, pos, (170, 70), [call("@Player", "PlayerController.UpdateEnum", kind),
                                                  call(here, "SceneObject.SetActive", 1), call(there, "SceneObject.SetActive", 0)],
                   [key], "#8a93a8", (1, 0), 30)
        b["children"] = [obj("Chosen", active=chosen, comps=[stretch(), image("#f2a516", "gen:panel?r=28&edge=5", raycastTarget=False)],
                             children=[obj("Label", comps=[stretch(), text(caption, 30, "#16181d", bold=True)])])]
        b["components"].append({"type": "CanvasGroup"})  # dimmed by StanceControls while the gun is in hand
        return b
    fists = weapon("Fists", "FISTS", (-470, 380), 0, "Sword", "1", True)
    sword = weapon("Sword", "SWORD", (-470, 460), 2, "Fists", "2", False)
    # Shared by the three forms, so they sit beside the form controls, not in them.
    t1 = transform_button("TransformOne", "TransformOptionOne", ICONS["car"], (-860, 150), ["Q", "gamepad:LeftShoulder"], "Q")
    t2 = transform_button("TransformTwo", "TransformOptionTwo", ICONS["zebra"], (-690, 150), ["E", "gamepad:RightShoulder"], "E")
    controls = obj("RobotControls", comps=[stretch()], children=[attack, special, jump, fists, sword, *stance_controls()])
    def car_button(name, caption, button, anchor, pos, size, color, font=40, keys=None):
        """A held on-screen control of the car, feeding the virtual button CarControl reads."""
        hold = {"type": "HoldButton", "button": button}
        if keys: hold["keys"] = keys
        return {"template": "hud/round", "name": name,
                "overrides": {"RectTransform.anchorMin": list(anchor), "RectTransform.anchorMax": list(anchor),
                              "RectTransform.anchoredPosition": list(pos), "RectTransform.sizeDelta": [size, size],
                              "Face/RectTransform.sizeDelta": [size * 0.85, size * 0.85], "Face/Image.color": color,
                              "Label/Text.text": caption, "Label/Text.fontSize": font},
                "components": [hold]}
    # Steering under the left thumb, pedals and the gun under the right; the keys and pads reach the
    # same virtual buttons through the bindings (W/S, A/D, triggers), the gun through its own keys.
    car_controls = obj("CarControls", comps=[stretch()], active=False, children=[
        car_button("SteerLeft", "<", "SteerLeft", (0, 0), (170, 200), 200, "#e6e8ef", 80),
        car_button("SteerRight", ">", "SteerRight", (0, 0), (400, 200), 200, "#e6e8ef", 80),
        car_button("Accelerate", "GO", "CarAccelerate", (1, 0), (-200, 230), 240, "#42b35a", 56),
        car_button("Brake", "BRAKE", "CarBrake", (1, 0), (-450, 150), 170, "#e0493b", 34),
        car_button("Fire", "FIRE", "CarFire", (1, 0), (-230, 480), 150, "#f2a516", 32, ["J", "gamepad:X"]),
        obj("Ammo", comps=[rect((1, 0), None, None, (-230, 590), (260, 50)), text("", 32, bold=True),
                           {"type": "AmmoDisplay"}])])
    zebra_run = {"template": "hud/round", "name": "Run",
                 "overrides": {"RectTransform.anchorMin": [1, 0], "RectTransform.anchorMax": [1, 0], "RectTransform.anchoredPosition": [-210, 220],
                               "RectTransform.sizeDelta": [230, 230], "Face/RectTransform.sizeDelta": [196, 196], "Face/Image.color": "#42b35a",
                               "Label/Text.text": "RUN", "Label/Text.fontSize": 50},
                 "components": [{"type": "Button", "keys": ["LeftShift", "gamepad:X"], "targetGraphic": "@Canvas/HUD/ZebraControls/Run/Face",
                                 "onClick": [call("@Zebra", "ZebraController.Run")]}]}
    zebra_jump = {"template": "hud/round", "name": "Jump",
                  "overrides": {"RectTransform.anchorMin": [1, 0], "RectTransform.anchorMax": [1, 0], "RectTransform.anchoredPosition": [-450, 140],
                                "Face/Image.color": "#2f9be0", "Label/Text.text": "JUMP", "Label/Text.fontSize": 34},
                  "components": [{"type": "Button", "keys": ["Space", "gamepad:A"], "targetGraphic": "@Canvas/HUD/ZebraControls/Jump/Face",
                                  "onClick": [call("@Zebra", "ZebraController.Jump")]}]}
    zebra_controls = obj("ZebraControls", comps=[stretch()], active=False, children=[zebra_run, zebra_jump])
    look = obj("LookPanel", comps=[stretch(), image([1, 1, 1, 0])], active=False)
    return add_touch_controls(obj("HUD", comps=[stretch()], children=[look, health, timer, ins, objective, hurry, minimap, pause, joystick,
                                                   controls, car_controls, zebra_controls, t1, t2, lock_on_marker()]))


def damage_flash():
    """The hit flash: a red vignette at the screen's edges, under the HUD so the controls stay clear."""
    return obj("DamageFlash", active=False, comps=[stretch(), image([1, 1, 1, 1], VIGNETTE, raycastTarget=False)])


def hud_layers():
    return [damage_flash(), hud()]


def transform_button(name, action, icon, pos, keys, hint):
    """A transform option: the destination's icon (Transformation swaps it) with its key below."""
    return obj(name, comps=[rect((1, 0), None, None, pos, (140, 140)), image([1, 1, 1, 1], icon),
                            {"type": "Button", "keys": keys, "onClick": [call("@GameController", f"Transformation.{action}")]}],
               children=[obj("Key", comps=[rect((0.5, 0), None, (0.5, 1), (0, -4), (60, 40)), image([0.05, 0.06, 0.1, 0.75], "gen:panel?r=10&edge=0", raycastTarget=False)],
                             children=[obj("Text", comps=[stretch(), text(hint, 28, "#ffffff", bold=True)])])])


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
                 children=[obj("Logo", comps=[rect((0.5, 0.5), None, None, (-380, 0), (150, 150)), image([1, 1, 1, 1], LOSS_ICONS["health"])]),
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
    help_text = ("Move: joystick, W A S D or arrows    Jump: Space\nHit: hold HIT or J for combos    Special: K\n"
                 "Fists / sword: 1 / 2    Change form: Q / E    Pause: Esc\nZebra: Shift runs, Space jumps\n"
                 "Car: W / S pedals, A / D steers, Space handbrake, J fires\nGamepad: X hit, Y special, A jump, LB / RB change form\n"
                 "Objectives in order; water is deadly; coins pay 100.\n" + STANCE_HELP)
    out.append(dialog("HelpScreen", "CONTROLS", [],
                      [button("Back", "BACK", (0, btn_y), (360, 110), [call("@Canvas/HelpScreen", "SceneObject.SetActive", 0)], ["Escape", "Return"])],
                      [label("Text", help_text, 36, (0, 40), (1040, 440), "#ffffff", "MiddleLeft")]))
    out.append(dialog("GameExit", "LEAVE LEVEL?", [],
                      [button("Stay", "STAY", (-200, btn_y), (360, 110), [call("@Canvas/GameExit", "SceneObject.SetActive", 0)], ["Escape"], "#e6e8ef"),
                       button("Leave", "LEAVE", (200, btn_y), (360, 110), [call(gc, "VLK_GameController.MainMenu")], ["Return"])],
                      [label("Text", "Coins picked up in this level will be lost.", 46, (0, 60), (1000, 160), "#ffffff")]))
    add_settings_panel(out)
    loading = obj("LoadingScreen", active=False, comps=[stretch(), image("#ffffff", "gen:gradient?top=#22345c&bottom=#090d18")],
                  children=[label("Text", "LOADING...", 80, (0, 0), (900, 140), "#f2a516", bold=True)])
    return out, loading
