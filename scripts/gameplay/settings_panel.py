"""The settings screen: one template (assets/templates/ui/settings_panel.json) shared by the main
menu and the level's pause panel, and the pause panel's SETTINGS button.

The SettingsPanel component finds the controls by name: a page per tab under Pages (tab buttons
under Tabs, same names), a row per option named by its key in options.json."""
import json
import os

from . import bindings_page
from .files import ASSETS

TEMPLATE = "ui/settings_panel"

# (tab, [(key, caption, kind)]); kind: "percent", "toggle" or "choice".
PAGES = [
    ("Sound", [("music", "Music volume", "percent"), ("effects", "Effects volume", "percent"),
               ("muteOnFocusLoss", "Mute when in the background", "toggle")]),
    ("Camera", [("distance", "Camera distance", "choice"), ("invertY", "Invert look up / down", "toggle")]),
    ("Controls", [("mouseSensitivity", "Mouse look speed", "percent"), ("touchSensitivity", "Touch look speed", "percent"),
                  ("stickSensitivity", "Stick look speed", "percent"),
                  ("size", "On-screen controls' size", "percent"), ("opacity", "On-screen controls' opacity", "percent")]),
    ("Display", [("fullscreen", "Fullscreen", "toggle"), ("frameRateCap", "Frame-rate cap", "choice"),
                 ("vsync", "Vertical sync", "toggle"), ("showFps", "Frames-per-second counter", "toggle"),
                 ("pauseOnFocusLoss", "Pause when in the background", "toggle"),
                 ("renderScale", "Render scale (3D scene)", "percent"), ("shadows", "Shadows", "toggle")]),
    ("Accessibility", [("reducedShake", "Reduced camera shake", "toggle"), ("noFlash", "No flash when hit", "toggle"),
                       ("longerInstructions", "Instructions stay on longer", "toggle"),
                       ("colourBlindPalette", "Colour-blind palette", "toggle")]),
]

# Five rows take 100 units each; a longer page packs its rows into the same 500.
ROWS_SPAN = 500

CARD = (1560, 900)


def _rect(pos, size, anchor=(0.5, 0.5), pivot=None):
    r = {"type": "RectTransform", "anchorMin": list(anchor), "anchorMax": list(anchor),
         "anchoredPosition": list(pos), "sizeDelta": list(size)}
    if pivot: r["pivot"] = list(pivot)
    return r


def _label(name, value, size, pos, box, color="#f4f6fb", align="MiddleCenter", bold=False):
    o = {"template": "ui/label", "name": name,
         "overrides": {"RectTransform.anchoredPosition": list(pos), "RectTransform.sizeDelta": list(box),
                       "Text.text": value, "Text.fontSize": size, "Text.color": color, "Text.alignment": align}}
    if bold: o["overrides"]["Text.bold"] = True
    return o


def _button(name, caption, pos, size, color="#2e3b5c", text_color="#f4f6fb", keys=None, font=38):
    b = {"template": "ui/button", "name": name,
         "overrides": {"RectTransform.anchoredPosition": list(pos), "RectTransform.sizeDelta": list(size),
                       "Image.color": color, "Label/Text.text": caption, "Label/Text.fontSize": font,
                       "Label/Text.color": text_color}}
    if keys: b["components"] = [{"type": "Button", "keys": keys}]
    return b


def _row(key, caption, kind, y, step=100):
    k = step / 100  # a packed row's parts shrink with it
    def h(v):
        v = v * k
        return int(v) if v == int(v) else round(v, 2)
    font = round(40 * min(1, k + 0.1))
    children = [_label("Caption", caption, font, (-330, 0), (640, h(90)), "#c9d2e6", "MiddleLeft")]
    if kind == "percent":
        children.append({"template": "ui/slider", "name": "Slider",
                         "overrides": {"RectTransform.anchoredPosition": [240, 0], "RectTransform.sizeDelta": [460, h(56)]}})
        children.append(_label("Value", "100 %", font, (580, 0), (180, h(90)), "#ffffff", "MiddleRight", bold=True))
    elif kind == "toggle":
        children.append(_button("Toggle", "ON", (400, 0), (240, h(84)), "#f2a516", "#16181d", font=round(38 * min(1, k + 0.1))))
    else:
        children.append({"template": "ui/dropdown", "name": "Dropdown",
                         "overrides": {"RectTransform.anchoredPosition": [400, 0], "RectTransform.sizeDelta": [440, h(84)]}})
    return {"name": key, "components": [_rect((0, y), (1400, h(100)))], "children": children}


def template():
    tabs, pages = [], []
    count = len(PAGES) + 1  # the key list's tab comes last
    width = (1500 - 16 * (count - 1)) // count
    for i, (tab, rows) in enumerate(PAGES):
        x = (i - (count - 1) / 2) * (width + 16)
        step = min(100, ROWS_SPAN / len(rows))
        h = lambda v: int(v) if v == int(v) else round(v, 2)
        tabs.append(_button(tab, tab.upper(), (x, 0), (width, 84), font=24))
        pages.append({"name": tab, "active": i == 0, "components": [_rect((0, -30), (1400, 480))],
                      "children": [_row(key, caption, kind, h(240 - step / 2 - j * step), step)
                                   for j, (key, caption, kind) in enumerate(rows)]})
    tabs.append(_button(bindings_page.TAB[0], bindings_page.TAB[1], ((count - 1) / 2 * (width + 16), 0), (width, 84), font=24))
    pages.append(bindings_page.page(-30))
    return {
        "name": "SettingsPanel",
        "components": [
            {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
            {"type": "Image", "color": [0.04, 0.06, 0.11, 0.94]},
            {"type": "CanvasGroup"},
            {"type": "SettingsPanel"},
        ],
        "children": [
            {"template": "ui/card", "name": "Card", "overrides": {"RectTransform.sizeDelta": list(CARD)}},
            _label("Title", "SETTINGS", 72, (0, 375), (1200, 100), "#f2a516", bold=True),
            {"name": "Tabs", "components": [_rect((0, 270), (1500, 84))], "children": tabs},
            {"name": "Pages", "components": [_rect((0, 0), (1400, 480))], "children": pages},
            _button("Defaults", "DEFAULTS", (-230, -365), (400, 100), keys=["D"]),
            _button("Back", "BACK", (230, -365), (400, 100), "#f2a516", "#16181d", keys=["Escape", "gamepad:B"], font=44),
        ],
    }


def write_template():
    path = os.path.join(ASSETS, "templates", TEMPLATE + ".json")
    with open(path + ".tmp", "w") as f:
        json.dump(template(), f, indent=1)
        f.write("\n")
    os.replace(path + ".tmp", path)


def add_to(panels):
    """The pause panel gets a SETTINGS button above MAIN MENU, so leaving stays the last choice (its
    column of buttons closes up to make room, clear of the title), and the panel list the settings
    screen, hidden, drawn over the pause panel."""
    write_template()
    pause = next(p for p in panels if p["name"] == "PauseMenu")
    card = pause["children"][0]["children"]
    column = [c for c in card if c.get("template") == "hud/button"]
    settings = {"template": "hud/button", "name": "Settings",
                "overrides": dict(column[-1]["overrides"], **{"Label/Text.text": "SETTINGS"}),
                "components": [{"type": "Button", "keys": ["O"],
                                "onClick": [{"target": "@Canvas/SettingsPanel", "call": "SceneObject.SetActive", "arg": 1}]}]}
    card.insert(card.index(column[-1]), settings)
    column.insert(len(column) - 1, settings)
    for i, b in enumerate(column):
        b["overrides"]["RectTransform.anchoredPosition"] = [0, 120 - i * 104]
        b["overrides"]["RectTransform.sizeDelta"] = [520, 92]
    panels.append({"template": TEMPLATE, "name": "SettingsPanel", "active": False})
