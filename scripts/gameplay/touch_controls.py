"""The on-screen touch controls' size and opacity (player options): the HUD's OnScreenControls
lists every control a thumb uses, the stick, the form changes and each form's buttons."""

GROUPS = ("RobotControls", "CarControls", "ZebraControls")
SHARED = ("Joystick", "TransformOne", "TransformTwo")
NOT_CONTROLS = ("Crosshair",)  # placed by the aim each frame, not touched


def add_to(hud):
    """Adds the component to the HUD object (a dict from hud()) and returns it."""
    paths = []
    for child in hud.get("children", []):
        name = child["name"]
        if name in SHARED:
            paths.append(f"@Canvas/HUD/{name}")
        elif name in GROUPS:
            paths += [f"@Canvas/HUD/{name}/{c['name']}" for c in child.get("children", []) if c["name"] not in NOT_CONTROLS]
    hud.setdefault("components", []).append({"type": "OnScreenControls", "controls": paths})
    return hud
