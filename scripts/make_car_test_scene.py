#!/usr/bin/env python3
"""Writes assets/scenes/CarTest.json: the regular car on an open yard with ramps and walls, to
drive with W/S (or the triggers), A/D and Space, and to tune the handling in."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from gameplay.builders import obj, block  # noqa: E402
from gameplay.files import write  # noqa: E402
from gameplay.forms import car_body  # noqa: E402
from gameplay.vehicles import REGULAR, drive, sound, chase_camera  # noqa: E402


def scene():
    props = [block("Ground", [0, -1, 0], [300, 1, 300], [0.36, 0.5, 0.3, 1], "Grass"),
             block("Ramp", [0, -0.6, 30], [8, 1.2, 14], [0.55, 0.55, 0.6, 1], "Concrete", rot=[-10, 0, 0]),
             block("WallN", [0, 0, 70], [60, 3, 1], [0.7, 0.4, 0.3, 1], "Brick"),
             block("WallW", [-40, 0, 20], [1, 3, 80], [0.7, 0.4, 0.3, 1], "Brick"),
             block("Crate1", [8, 0, 12], [1.5, 1.5, 1.5], [0.6, 0.42, 0.24, 1], "Crate"),
             block("Crate2", [-7, 0, 18], [1.5, 1.5, 1.5], [0.6, 0.42, 0.24, 1], "Crate")]
    car = obj("Car", [0, 0.1, 0], tag="Player", layer=9,
              comps=[{"type": "Rigidbody", "mass": 900, "angularDrag": 0.3, "interpolate": True},
                     {"type": "BoxCollider", "size": [1.8, 1.1, 3.8], "center": [0, 0.8, 0]}] + drive("Car/", REGULAR),
              children=[obj("Body", children=car_body("CarPaint", [0.2, 0.45, 0.85, 1])), sound()])
    world = [obj("Environment", comps=[{"type": "RenderEnvironment", "skyTop": [0.28, 0.48, 0.82], "skyHorizon": [0.82, 0.86, 0.92],
                                        "skyGround": [0.4, 0.42, 0.36], "ambient": [0.4, 0.42, 0.48], "fog": True,
                                        "fogColor": [0.82, 0.86, 0.92], "fogStart": 40, "fogEnd": 160, "shadows": True,
                                        "shadowDistance": 40}]),
             obj("Sun", None, [50, -30, 0], comps=[{"type": "DirectionalLight", "color": [1, 0.96, 0.88, 1], "intensity": 1.1}])]
    return {"scene": "CarTest", "objects": world + props + [car, chase_camera("CarCamera", "@Car")]}


if __name__ == "__main__":
    write("scenes/CarTest.json", scene())
