"""How the player's cars drive and sound: the components a car form carries beside its body, and
the chase camera. Tuned here, used by the gameplay scene and the car test scene."""
from .builders import obj

WHEELS = ("WheelFL", "WheelFR", "WheelRL", "WheelRR")

# The regular car: a heavy road car, soft and forgiving.
REGULAR = {"wheelRadius": 0.38, "suspensionRestLength": 0.3, "suspensionStiffness": 28, "frictionSlip": 2.0,
           "rollInfluence": 0.08, "engineForce": 5200, "reverseForce": 2600, "maxSpeed": 24, "maxReverseSpeed": 7,
           "brakeDeceleration": 10, "maxSteerAngle": 34, "highSpeedSteerAngle": 9, "steerFadeSpeed": 22}
# The formula car: lighter, lower and stiffer, more grip and a higher top speed, a tighter lock.
FORMULA = {"wheelRadius": 0.4, "suspensionRestLength": 0.18, "suspensionStiffness": 45, "frictionSlip": 3.0,
           "rollInfluence": 0.04, "engineForce": 7200, "reverseForce": 2600, "maxSpeed": 34, "maxReverseSpeed": 7,
           "brakeDeceleration": 14, "maxSteerAngle": 28, "highSpeedSteerAngle": 6, "steerFadeSpeed": 30,
           "frontDrive": False}


def drive(prefix, tuning):
    """The components that make a car form drivable: wheels on rays, controls, sound. `prefix` is
    the car's path with a slash ("Car/") in a scene, "" inside the car's own template."""
    wheels = [f"@{prefix}Body/{w}" for w in WHEELS]
    controller = {"type": "VehicleController", "frontWheels": wheels[:2], "rearWheels": wheels[2:]}
    controller.update(tuning)
    audio = {"type": "VehicleAudio",
             "engineSources": [f"@{prefix}Sound/EngineLow", f"@{prefix}Sound/EngineMid", f"@{prefix}Sound/EngineHigh"],
             "skidSource": f"@{prefix}Sound/Skid", "impactSource": f"@{prefix}Sound/Impact"}
    return [controller, {"type": "CarControl"}, audio]


def sound():
    """The car's sound sources: three engine notes crossfaded by speed, tyres, and crunches."""
    def loop(name, clip):
        return obj(name, comps=[{"type": "AudioSource", "clip": clip, "loop": True, "volume": 0, "priority": 96}])
    return obj("Sound", children=[loop("EngineLow", "gen:engine"), loop("EngineMid", "gen:engine_mid"),
                                  loop("EngineHigh", "gen:engine_high"), loop("Skid", "gen:skid"),
                                  obj("Impact", comps=[{"type": "AudioSource", "priority": 80}])])


def chase_camera(name, target, active=True, fov=60):
    """The car camera rig: the VehicleCamera on the root, the Camera under it."""
    return obj(name, active=active, comps=[{"type": "VehicleCamera", "target": target, "fieldOfView": fov,
                                            "lineOfSightMask": [0]}],
               children=[obj("Camera", comps=[{"type": "Camera", "fieldOfView": fov}])])
