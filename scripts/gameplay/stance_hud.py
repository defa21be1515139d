"""The robot's gun stance on the HUD: the stance toggle, the attack-type selector, the fire and
missile buttons, the crosshair and the lock-on marker; and the robot's references to them."""
import math
import os

from .builders import obj, rect, image, text, call
from .files import ASSETS

ICON_DIR = "textures/icons"
CROSSHAIR = f"{ICON_DIR}/crosshair.png"
LOCK_ON = f"{ICON_DIR}/lock_on.png"
AIM = f"{ICON_DIR}/stance_aim.png"
AIM_LEAVE = f"{ICON_DIR}/stance_leave.png"
GROUP = "@Canvas/HUD/RobotControls"


def _crosshair(u, v):
    r = math.hypot(u, v)
    if 0.62 <= r <= 0.74: return 1.0                      # ring
    if abs(u) <= 0.05 and 0.28 <= abs(v) <= 0.95: return 1.0  # ticks
    if abs(v) <= 0.05 and 0.28 <= abs(u) <= 0.95: return 1.0
    return 1.0 if r <= 0.08 else 0.0                        # centre dot


def _lock_on(u, v):
    edge = 0.86 <= max(abs(u), abs(v)) <= 0.98
    corner = abs(u) >= 0.5 and abs(v) >= 0.5
    return 1.0 if edge and corner else 0.0


def _aim_face(cross):
    def face(u, v):
        r = math.hypot(u, v)
        if r > 0.98: return None
        mark = _crosshair(u * 1.4, v * 1.4) > 0
        if cross and (abs(u - v) < 0.09 or abs(u + v) < 0.09) and r < 0.7: mark = True
        return (250, 250, 245) if mark else ((200, 60, 50) if cross else (40, 120, 210))
    return face


def write_icons():
    from .hud import _png  # the HUD's own PNG writer
    n, ss = 128, 3

    def mask_pixel(shape):
        def pixel(x, y):
            a = 0.0
            for sy in range(ss):
                for sx in range(ss):
                    u = ((x + (sx + 0.5) / ss) - n / 2) / (n / 2)
                    v = ((y + (sy + 0.5) / ss) - n / 2) / (n / 2)
                    a += shape(u, v)
            return [255, 255, 255, 255 * a / (ss * ss)]
        return pixel

    def face_pixel(shape):
        def pixel(x, y):
            acc, alpha = [0.0, 0.0, 0.0], 0.0
            for sy in range(ss):
                for sx in range(ss):
                    u = ((x + (sx + 0.5) / ss) - n / 2) / (n / 2)
                    v = ((y + (sy + 0.5) / ss) - n / 2) / (n / 2)
                    c = shape(u, v)
                    if c is None: continue
                    for i in range(3): acc[i] += c[i]
                    alpha += 1
            return [c / alpha if alpha else 0 for c in acc] + [255 * alpha / (ss * ss)]
        return pixel

    _png(os.path.join(ASSETS, CROSSHAIR), n, mask_pixel(_crosshair))
    _png(os.path.join(ASSETS, LOCK_ON), n, mask_pixel(_lock_on))
    _png(os.path.join(ASSETS, AIM), n, face_pixel(_aim_face(False)))
    _png(os.path.join(ASSETS, AIM_LEAVE), n, face_pixel(_aim_face(True)))


def _round(name, caption, pos, size, color, font, comps, active=True):
    o = {"template": "hud/round", "name": name,
         "overrides": {"RectTransform.anchorMin": [1, 0], "RectTransform.anchorMax": [1, 0],
                       "RectTransform.anchoredPosition": list(pos), "RectTransform.sizeDelta": [size, size],
                       "Face/RectTransform.sizeDelta": [size * 0.85, size * 0.85], "Face/Image.color": color,
                       "Label/Text.text": caption, "Label/Text.fontSize": font},
         "components": comps}
    if not active: o["active"] = False
    return o


def stance_controls():
    """Children of RobotControls, so they go with the robot's other controls on a form change
    and on its death."""
    write_icons()
    # The toggle: a reticle badge, crossed out while aiming (PlayerController's overRideSprite).
    aim = obj("Aim", comps=[rect((1, 0), None, None, (-190, 584), (110, 110)), image([1, 1, 1, 1], AIM),
                            {"type": "Button", "keys": ["F"],
                             "onClick": [call("@Player", "PlayerController.GroundShootingMode")]}],
              # The key's badge sits beside it: above is the map, below JUMP.
              children=[obj("Key", comps=[rect((0, 0.5), None, (1, 0.5), (-6, 0), (50, 40)),
                                          image([0.05, 0.06, 0.1, 0.75], "gen:panel?r=10&edge=0", raycastTarget=False)],
                            children=[obj("Text", comps=[rect((0, 0), (1, 1), None, (0, 0), (0, 0)), text("F", 28, "#ffffff", bold=True)])])])
    # Fire holds "FireBullets"; the robot's StanceControls shoots while it is held.
    fire = _round("Fire", "FIRE", (-210, 220), 230, "#f2a516", 50,
                  [{"type": "HoldButton", "button": "FireBullets", "keys": ["J", "gamepad:X"]}], active=False)
    missile = _round("Missile", "ROCKET", (-450, 140), 190, "#7b4fe0", 30,
                     [{"type": "Button", "keys": ["K", "gamepad:Y"], "targetGraphic": f"{GROUP}/Missile/Face",
                       "onClick": [call("@Player/Hips/Spine/Chest/Gun", "WeaponController.LaunchWeapon", 0)]}],
                     active=False)
    selector = obj("AttackType", comps=[
        # Its arrow's width wider than FISTS / SWORD, so SWORD clears the arrow; right edges in line.
        rect((1, 0), None, None, (-480, 550), (190, 70)), image("#2a3350", "gen:panel?r=20&edge=3"),
        {"type": "Button"},
        {"type": "Dropdown", "options": ["FISTS", "GUN", "SWORD"], "captionText": f"{GROUP}/AttackType/Label",
         "itemFontSize": 30, "onValueChanged": [call("@Player", "PlayerController.UpdateEnum", 0)]}],
        children=[obj("Label", comps=[rect((0, 0), (1, 1), None, (-18, 0), (-36, 0)), text("FISTS", 30, "#ffffff", bold=True)]),
                  obj("Arrow", comps=[rect((1, 0.5), None, (1, 0.5), (-10, 0), (30, 40)), text("\u25be", 30, "#f2a516", bold=True)])])
    cross = obj("Crosshair", active=False, comps=[rect((0.5, 0.5), None, None, (0, 0), (76, 76)),
                                                 image([0.35, 1, 0.45, 1], CROSSHAIR, raycastTarget=False)])
    return [cross, aim, selector, fire, missile]


def lock_on_marker():
    """A child of the HUD itself: it marks the robot's target and the car's lock alike."""
    return obj("LockOn", comps=[rect((0, 0), (1, 1), None, (0, 0), (0, 0)),
                                {"type": "LockOnMarker", "player": "@Player", "robotCamera": "@CameraRig/Pivot/Camera",
                                 "carCamera": "@CarCamera/Camera", "marker": "@Canvas/HUD/LockOn/Frame"}],
               children=[obj("Frame", active=False, comps=[rect((0.5, 0.5), None, None, (0, 0), (120, 120)),
                                                           image([1, 0.3, 0.2, 0.95], LOCK_ON, raycastTarget=False)])])


def robot_overrides():
    """The robot's PlayerController fields that point into the HUD."""
    return {"PlayerController.crossHair": f"{GROUP}/Crosshair", "PlayerController.FireBulletButton": f"{GROUP}/Fire",
            "PlayerController.missileButton": f"{GROUP}/Missile", "PlayerController.fireModeBtn": f"{GROUP}/Aim",
            "PlayerController.overRideSprite": AIM_LEAVE, "PlayerController.TransformBtn": "@Canvas/HUD/TransformOne",
            "PlayerController.TransformBtn2": "@Canvas/HUD/TransformTwo", "PlayerController.stompButton": f"{GROUP}/Special",
            "StanceControls.attackSelector": f"{GROUP}/AttackType",
            # One choice lit at a time (FISTS, SWORD or the list on GUN); the melee pair dims with the gun.
            "StanceControls.fistsButton": f"{GROUP}/Fists", "StanceControls.swordButton": f"{GROUP}/Sword",
            "StanceControls.fistsLit": f"{GROUP}/Fists/Chosen", "StanceControls.swordLit": f"{GROUP}/Sword/Chosen",
            "StanceControls.selectorArrow": f"{GROUP}/AttackType/Arrow", "StanceControls.stanceSound": "gen:reload"}


HELP_LINE = "Gun: F or right mouse aims, J or left mouse fires"
