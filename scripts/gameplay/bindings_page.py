"""The settings screen's key list (its KEYS tab): a row per action in two columns, each with a key
cell and a pad cell, a note, a DEFAULT KEYS button and the "press a key" overlay. The
BindingsPage component fills the cells from the player's bindings; the actions are
engine::RebindableActions, in this order."""

# The options.json names of RebindableActions, in order; the component writes the captions.
ACTIONS = ["Jump", "Attack", "Special", "Fists", "Sword", "Transform1", "Transform2", "Stance",
           "Fire", "Pause", "Forward", "Back", "Left", "Right", "Handbrake", "Run"]

TAB = ("Bindings", "KEYS")
PAGE_SIZE = (1400, 480)
ROWS_PER_COLUMN = 8
COLUMN_X = (-355, 355)
ROW_STEP = 50
TOP_ROW_Y = 180
NOTE = ("Click a cell, then press the new key or pad button; Esc cancels. Esc always pauses. "
        "Mouse: left fires, right takes the gun stance.")


def _cell(name, x):
    from .settings_panel import _button
    return _button(name, "", (x, 0), (170, 44), font=26)


def _row(action, x, y):
    from .settings_panel import _label, _rect
    return {"name": action, "components": [_rect((x, y), (690, 46))],
            "children": [_label("Caption", action, 27, (-180, 0), (330, 46), "#c9d2e6", "MiddleLeft"),
                         _cell("Key", 80), _cell("Pad", 260)]}


def page(y):
    """The page object, at `y` in the pages' area, hidden until its tab is chosen."""
    from .settings_panel import _button, _label, _rect
    header = []
    for x in COLUMN_X:
        header += [_label("Action", "ACTION", 24, (x - 180, 0), (330, 34), "#8a93a8", "MiddleLeft", bold=True),
                   _label("Key", "KEY", 24, (x + 80, 0), (170, 34), "#8a93a8", bold=True),
                   _label("Pad", "PAD", 24, (x + 260, 0), (170, 34), "#8a93a8", bold=True)]
    rows = [_row(a, COLUMN_X[i // ROWS_PER_COLUMN], TOP_ROW_Y - (i % ROWS_PER_COLUMN) * ROW_STEP)
            for i, a in enumerate(ACTIONS)]
    # Over the whole card but its bottom buttons (which take no keys while it shows): it takes
    # every key and every click, so nothing below changes while a key is chosen.
    capture = {"name": "Capture", "active": False,
               "components": [_rect((0, 97), (1520, 745)), {"type": "Image", "color": [0.03, 0.05, 0.1, 0.9]},
                              {"type": "Button"}],
               "children": [{"name": "Box", "components": [_rect((0, -60), (900, 240)),
                                                            {"type": "Image", "sprite": "gen:panel?r=30&edge=5", "color": "#2e3b5c"}],
                             "children": [_label("Text", "PRESS A KEY", 44, (0, 35), (860, 140), "#f2a516", bold=True),
                                          _button("Cancel", "CANCEL", (0, -68), (260, 64), font=28)]}]}
    return {"name": TAB[0], "active": False, "components": [_rect((0, y), PAGE_SIZE), {"type": "BindingsPage"}],
            "children": [{"name": "Header", "components": [_rect((0, 226), (1400, 34))], "children": header},
                         {"name": "Rows", "components": [_rect((0, 0), PAGE_SIZE)], "children": rows},
                         _label("Note", NOTE, 22, (-150, -222), (1080, 52), "#8a93a8", "MiddleLeft"),
                         _button("DefaultKeys", "DEFAULT KEYS", (560, -222), (260, 52), font=26),
                         capture]}
