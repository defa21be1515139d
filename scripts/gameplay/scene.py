"""Puts the gameplay scene together and writes it with its templates."""
from .builders import obj, stretch, image
from .enemies import ENEMY, ENEMY_CAR, armed_assets
from .files import write
from .freemode import MANAGER_FIELDS, fader, mission_dialog, open_map
from .forms import ROBOT, FORMS, PICKUP_SOUNDS, robot_material_overrides, anim_assets
from .key_hints import follow_bindings
from .hud import HUD_BUTTON, HUD_ROUND, ICONS, LOSS_STATES, hud_layers, panels, write_icons
from .level import level
from .levels import LEVELS
from .looks import vehicle, write_looks
from .vehicles import chase_camera


# The career runs levels 1..6; 7..14 are drawn in free mode only.
CAREER_LEVELS = 6


def build():
    levels, data = zip(*(level(i + 1, d) for i, d in enumerate(LEVELS)))
    dialogs, loading = panels()
    # What a form's death takes away: its own controls and everything shared that would let a dead
    # form act (the joystick, pause, the transform buttons).
    shared = ["@Canvas/HUD/Joystick", "@Canvas/HUD/Pause", "@Canvas/HUD/TransformOne", "@Canvas/HUD/TransformTwo"]
    # The landing blast: a burst and a trigger sphere on a body of its own, so its contacts (water,
    # coins) are not the robot's.
    landing = [obj("LandingBlast", [0, 0.2, 0], active=False, comps=[
                   {"type": "ParticleSystem", "randomSeed": 5, "looping": False, "duration": 0.8, "rateOverTime": 0,
                    "bursts": [{"time": 0, "count": 60}], "startLifetime": 0.6, "startSpeed": 6, "startSize": 0.35,
                    "startColor": [0.75, 0.85, 1, 1], "gravityModifier": 0.2, "maxParticles": 80,
                    "colorOverLifetime": [{"time": 0, "color": [1, 1, 1, 0.9]}, {"time": 1, "color": [0.5, 0.6, 0.8, 0]}]},
                   {"type": "AudioSource", "clip": "gen:hit", "playOnAwake": True, "volume": 0.7, "priority": 96}]),
               obj("BlastZone", [0, 0.5, 0], active=False, comps=[
                   {"type": "Rigidbody", "isKinematic": True, "useGravity": False},
                   {"type": "SphereCollider", "isTrigger": True, "radius": 2.5}, {"type": "CollisionCheck"}])]
    robot = {"template": "robot", "name": "Player", "position": LEVELS[0]["spawn"], "children": landing,
             "overrides": robot_material_overrides(ROBOT),
             "components": [
                 {"type": "ThirdPersonUserControl", "m_Cam": "@CameraRig/Pivot/Camera"},
                 {"type": "PlayerController", "mainCam": "@CameraRig", "PunchButton": "@Canvas/HUD/RobotControls/Attack",
                  "touchPannal": "@Canvas/HUD/LookPanel", "jumpBtn": "@Canvas/HUD/RobotControls/Jump",
                  "disableControlles": ["@Canvas/HUD/RobotControls", "@Canvas/HUD/Joystick"]},
                 {"type": "HealthManager", "playerHealthSlider": "@Canvas/HUD/Health/Fill", "DamagImg": "@Canvas/DamageFlash",
                  "disableControlles": ["@Canvas/HUD/RobotControls"] + shared},
                 {"type": "JumpPower", "partcile": "@Player/LandingBlast", "colider": "@Player/BlastZone"},
                 PICKUP_SOUNDS, {"type": "AudioSource"}]}
    # Hidden until a form change shows one; the skinning pass paints hidden parts too.
    forms = [{"template": t, "name": FORMS[t]["name"], "position": [0, 0, -40 - 8 * i], "active": False}
             for i, t in enumerate(FORMS)]
    own_controls = {"forms/zebra": "@Canvas/HUD/ZebraControls", "forms/car": "@Canvas/HUD/CarControls",
                    "forms/formula_car": "@Canvas/HUD/CarControls"}
    for f in forms:
        if f["template"] in own_controls:
            f["overrides"] = {"HealthManager.playerHealthSlider": "@Canvas/HUD/Health/Fill", "HealthManager.DamagImg": "@Canvas/DamageFlash",
                              "HealthManager.disableControlles": [own_controls[f["template"]]] + shared}
    rig = obj("CameraRig", [0, 2.6, -5], [18, 0, 0], comps=[
        {"type": "FollowCamera", "Target": "@Player", "distance": 5.2, "height": 1.7, "Angle": 16, "smooth": 0.35, "lineOfSightMask": [0]},
        {"type": "CameraShake"},
        {"type": "TouchLook", "enabled": False, "touchArea": "@Canvas/HUD/LookPanel"}],
        children=[obj("Pivot", children=[obj("Camera", comps=[{"type": "Camera", "fieldOfView": 60}])])])
    zebra_cam = obj("ZebraCamera", active=False, comps=[{"type": "FollowCamera", "Target": "@Zebra", "distance": 6, "height": 2.2, "Angle": 16, "lineOfSightMask": [0]}],
                    children=[obj("Camera", comps=[{"type": "Camera", "fieldOfView": 60}])])
    car_cam = chase_camera("CarCamera", "@Car", active=False, fov=62)
    i = "GamePlayManager"
    palette = ["#f2a516", "#3fa7ff", "#e0493b", "#42d35a", "#b05cff", "#f4f6fb"]
    manager = {"type": i, "SpawnPoints": [f"@Level{n + 1}/SpawnPoint" for n in range(len(LEVELS))],
               "Player": "@Player", "Zebra": "@Zebra", "Car": "@Car", "FormulaCar": "@FormulaCar",
               "RobotToCar": "@RobotToCar", "RobotToZebra": "@RobotToZebra", "CarToZebra": "@CarToZebra",
               "FormulaToRobot": "@FormulaToRobot", "FormulaToZebra": "@FormulaToZebra",
               "LevelIns": [d["ins"] for d in LEVELS], "ins": "@Canvas/HUD/LevelInstruction",
               "RobotText": [f"textures/skins/robot_skin_{n}.png" for n in range(6)],
               "ZebraText1": [f"gen:stripes?a=#f4f4ee&b={c}&w=10" for c in ["#1b1b20", "#13335c", "#4a1010", "#173d1e", "#32124d", "#2a2a2a"]],
               "ZebraText2": [f"gen:stripes?a={c}&b=#2b3140&w=6" for c in palette],
               "FormulaTexture": ["gen:stripes?a=#d81e24&b=#f4f6fb&w=14", "gen:stripes?a=#1f6fe0&b=#f2a516&w=14"],
               "CarClr": [[0.95, 0.62, 0.1, 1], [0.22, 0.55, 1, 1], [0.85, 0.2, 0.17, 1], [0.2, 0.7, 0.3, 1], [0.6, 0.3, 0.95, 1], [0.9, 0.9, 0.92, 1]],
               "healthPack": "healthPack", "coinPack": "coinPack", **MANAGER_FIELDS}
    transformation = {"type": "Transformation", "RobotPlayer": True, "PlayerCamera": "@CameraRig", "CarCamera": "@CarCamera",
                      "ZebraCamera": "@ZebraCamera", "Player": "@Player", "Car": "@Car", "Zebra": "@Zebra", "FormulaCar": "@FormulaCar",
                      "PlayerControl": "@Canvas/HUD/RobotControls", "CarControl": "@Canvas/HUD/CarControls",
                      "ZebraControl": "@Canvas/HUD/ZebraControls", "Joystick": "@Canvas/HUD/Joystick",
                      "TransformBtn1": "@Canvas/HUD/TransformOne", "TransformBtn2": "@Canvas/HUD/TransformTwo",
                      "RobotToCar": "@RobotToCar", "CarToZebra": "@CarToZebra", "RobotToZebra": "@RobotToZebra",
                      "RobotToFormulaCar": "@FormulaToRobot", "ZebraToFormulaCar": "@FormulaToZebra",
                      "CarTrnsfrm": ICONS["car"], "RobotTrnsfrm": ICONS["robot"], "ZebraTrnsfrm": ICONS["zebra"],
                      "map": "@Canvas/HUD/Minimap", "Sound": ["gen:morph", "gen:morph_alt"]}
    ge = {"LevelComplete": "@Canvas/LevelComplete", "FinalComplete": "@Canvas/FinalComplete", "LevelFailed": "@Canvas/LevelFailed",
          "ReasonObject": "@Canvas/LevelFailed/Card/Reason", "GameOverLogo": "@Canvas/LevelFailed/Card/Reason/Logo",
          "GameOverText": "@Canvas/LevelFailed/Card/Reason/Text", "GameExit": "@Canvas/GameExit", "PauseMenu": "@Canvas/PauseMenu",
          "HelpScreen": "@Canvas/HelpScreen", "LoadingScreen": "@Canvas/LoadingScreen", "Timer": "@Canvas/HUD/Timer",
          "Timer_txt": "@Canvas/HUD/Timer/Text", "InstructionText": "@Canvas/HUD/Objective/Text"}
    controller = {"type": "VLK_GameController", "coinsTxt": "@Canvas/LevelComplete/Card/Coins",
                  "levelrwrdTxt": "@Canvas/LevelComplete/Card/Bonus", "rewardtxt": "@Canvas/LevelComplete/Card/Total",
                  "PreviousScene": "MainMenu", "NextScene": "GamePlay", "Game_Elements": ge, "dialogBox": "@Canvas/MissionDialog",
                  "SFX_Elements": {"BGMusicLoops": ["@GameMusic"], "LevelCompleteSFX": "gen:win",
                                   "LevelFailedSFX": "gen:fail", "CountDown": "@Canvas/HUD/Hurry"},
                  "PlayableLevels": CAREER_LEVELS, "Levels": list(data), "ReasonBased": True,
                  "States": LOSS_STATES,
                  "GameWinDelay": 1.5, "GameLooseDelay": 1.5, "SequenceID": 3, "AudioSource_Parent": "@SFXController"}
    canvas_children = hud_layers()
    # The mission dialog sits under the result panels; the fader covers everything but loading.
    canvas_children += [mission_dialog()] + list(dialogs) + [fader(), loading]
    follow_bindings(canvas_children)  # the texts naming keys follow the player's bindings
    objects = [
        obj("Environment", comps=[{"type": "RenderEnvironment", "skyTop": [0.28, 0.48, 0.82], "skyHorizon": [0.82, 0.86, 0.92],
                                   "skyGround": [0.4, 0.42, 0.36], "ambient": [0.4, 0.42, 0.48], "fog": True, "fogColor": [0.82, 0.86, 0.92],
                                   "fogStart": 35, "fogEnd": 140, "shadows": True, "shadowDistance": 40, "shadowStrength": 0.6,
                                   "sunDirection": [-0.45, 0.17, 0.88], "clouds": 0.5, "rimLight": 0.25}]),
        obj("Sun", None, [50, -30, 0], comps=[{"type": "DirectionalLight", "color": [1, 0.96, 0.88, 1], "intensity": 1.1}]),
        obj("GameController", tag="GameController", comps=[controller, manager, transformation]),
        obj("SFXController", comps=[{"type": "AudioSource"}]),
        # Bullets, missiles and shells come from here and go back (no allocation per shot).
        obj("WeaponSystem", comps=[{"type": "ObjectPoolManager"}]),
        # The level's music; the outcome turns it off before its own sound.
        obj("GameMusic", comps=[{"type": "AudioSource", "clip": "gen:battle_loop", "loop": True, "playOnAwake": True,
                                 "volume": 0.45, "priority": 0}]),
        robot, *forms, rig, zebra_cam, car_cam, *levels, *open_map(),
        # Above the enemies' world-space bars, which wake later with their level.
        {"template": "ui/canvas", "name": "Canvas", "overrides": {"Canvas.sortingOrder": 10}, "children": canvas_children},
    ]
    return {"scene": "GamePlay", "objects": objects}


def write_all():
    write_icons()
    for path, data in anim_assets().items():
        write(path, data)
    write("templates/hud/button.json", HUD_BUTTON)
    write("templates/hud/round.json", HUD_ROUND)
    write("templates/enemy.json", ENEMY)
    write("templates/enemy_car.json", vehicle(ENEMY_CAR))
    write_looks(write, ENEMY)
    for path, data in armed_assets().items(): write(path, data)
    for name, data in FORMS.items():
        write(f"templates/{name}.json", data)
    write("scenes/GamePlay.json", build())
