"""The level's texts that name keys follow the player's bindings: a KeyHint component on each
(the help screen's lines, the transform and stance key badges) holds the text with the keys as
{Action} / {Action.pad} (engine::RebindableActions' names); the Text keeps the default wording."""

# Wording of the default keys in the help lines -> the same with the actions' names.
HELP = [
    ("W A S D", "{Forward} {Left} {Back} {Right}"),
    ("Jump: Space", "Jump: {Jump}"),
    ("J for combos", "{Attack} for combos"),
    ("Special: K", "Special: {Special}"),
    ("Fists / sword: 1 / 2", "Fists / sword: {Fists} / {Sword}"),
    ("Change form: Q / E", "Change form: {Transform1} / {Transform2}"),
    ("Pause: Esc", "Pause: {Pause}"),
    ("Shift runs, Space jumps", "{Run} runs, {Jump} jumps"),
    ("W / S pedals, A / D steers, Space handbrake, J fires",
     "{Forward} / {Back} pedals, {Left} / {Right} steers, {Jump} handbrake, {Attack} fires"),
    ("Gamepad: X hit, Y special, A jump, LB / RB change form",
     "Gamepad: {Attack.pad} hit, {Special.pad} special, {Jump.pad} jump, {Transform1.pad} / {Transform2.pad} change form"),
    ("Gun: F or right mouse aims, J or left mouse fires", "Gun: {Stance} or right mouse aims, {Attack} or left mouse fires"),
]
# Badges: the object holding a "Key/Text" child -> the action it names and the widest its plate
# may grow for a long key name, in ems of its font (KeyBadge): the transform pair's plates stop
# short of each other, the stance's short of the attack-type list on its left.
BADGES = {"TransformOne": ("{Transform1}", 5.7), "TransformTwo": ("{Transform2}", 5.7), "Aim": ("{Stance}", 4.4)}


def _text(o):
    return next((c for c in o.get("components", []) if c.get("type") == "Text"), None)


def _hint(o, fmt):
    o.setdefault("components", []).append({"type": "KeyHint", "format": fmt})


def _help(o):
    t = _text(o)
    if not t: return
    fmt = t["text"]
    for old, new in HELP:
        fmt = fmt.replace(old, new)
    if fmt != t["text"]: _hint(o, fmt)


def follow_bindings(objects):
    """Adds the KeyHints below `objects` (the level canvas' children)."""
    for o in objects:
        name = o.get("name")
        if name == "HelpScreen":
            for child in (c for part in o.get("children", []) for c in [part] + part.get("children", [])):
                if child.get("name") == "Text": _help(child)
        if name in BADGES:
            key = next((c for c in o.get("children", []) if c.get("name") == "Key"), None)
            label = key and next((c for c in key.get("children", []) if c.get("name") == "Text"), None)
            if label and _text(label):
                action, widest = BADGES[name]
                _hint(label, action)
                key.setdefault("components", []).append({"type": "KeyBadge", "maxEms": widest})
        follow_bindings(o.get("children", []))
