"""Which clip plays where: the sound choices laid over every generated file as it is written.

The clips themselves are made in code (src/platform/audio/ClipGen.cpp, docs/audio.md); this
module only names them: each level's music loop, the robot's footsteps, the missile launch.
"""

# By level number: the theme each level plays (the last career level is the boss fight).
LEVEL_MUSIC = ["gen:theme_yard", "gen:theme_ice", "gen:theme_industrial", "gen:theme_temple", "gen:theme_harbour",
               "gen:boss_loop",
               # free mode: harbour, canyon, highway, canal market, fortress, dockyard, night market, desert
               "gen:theme_harbour", "gen:theme_desert", "gen:theme_night", "gen:theme_harbour",
               "gen:theme_industrial", "gen:theme_industrial", "gen:theme_night", "gen:theme_desert"]


def _component(comp):
    kind = comp.get("type")
    if kind == "PlayerController":
        comp.setdefault("leftFootStep", "gen:step")
        comp.setdefault("rightFootStep", "gen:step")
    elif kind == "WeaponLauncher" and "missile" in str(comp.get("Missile", "")):
        comp["SoundGun"] = ["gen:missile"]


def _walk(node):
    if isinstance(node, dict):
        if node.get("name") == "GameMusic" and not any(c.get("type") == "LevelMusic" for c in node.get("components", [])):
            for comp in node.get("components", []):
                if comp.get("type") == "AudioSource":
                    comp["playOnAwake"] = False  # LevelMusic starts the level's own loop
            node["components"].append({"type": "LevelMusic", "clips": LEVEL_MUSIC})
        for comp in node.get("components", []):
            if isinstance(comp, dict):
                _component(comp)
        for value in node.values():
            if isinstance(value, (dict, list)):
                _walk(value)
    elif isinstance(node, list):
        for value in node:
            _walk(value)


def dress(rel, data):
    """The file's data with its sound choices made (called once for each file written)."""
    _walk(data)
    return data
