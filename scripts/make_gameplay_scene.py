#!/usr/bin/env python3
"""Writes the gameplay scene and the templates it is built from.

    scripts/make_gameplay_scene.py          # from anywhere

Outputs: assets/scenes/GamePlay.json, assets/templates/enemy.json, assets/templates/enemy_car.json,
assets/templates/forms/*.json, assets/templates/hud/*.json. The generator is the package
scripts/gameplay/: builders.py (objects, meshes, UI pieces), hud.py (HUD and dialogs), forms.py
(player forms, transition models), enemies.py, level.py (expands one level's layout) and
levels/levelN.py (each level's layout as data). Edit those and run this again; the files it writes
are plain data and load without it.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from gameplay.scene import write_all  # noqa: E402

if __name__ == "__main__":
    write_all()
