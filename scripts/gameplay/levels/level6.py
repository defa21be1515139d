"""Level 6: Fortress."""

LEVEL = dict(title="Fortress", ground=[0.42, 0.44, 0.4, 1], size=100, spawn=[0, 0, -16], yaw=0,
    ins="Fortress: beat the guards, the riflemen and the turret, and wreck both gunner cars.",
    enemies=[([-3, 0, 6], 120), ([3, 0, 8], 120), ([0, 0, 13], 130), ([-4, 0, 18], 140)],
    # Both raider cars fire from their roofs; riflemen by the walls and a turret before the keep.
    # The second car patrols before the riflemen, clear of the first one's loop and the turret.
    armed=[("gun_car", [[-8, 0, 12], [8, 0, 12], [8, 0, 20], [-8, 0, 20]], 160), ("gun_car", [[10, 0, 26], [-10, 0, 26]], 160),
           ("soldier", [-9, 0, 28], 80, 160), ("soldier", [9, 0, 28], 80, 200), ("turret", [0, 0, 31], 140)],
    cars=[],
    coins=[[0, 0, -10], [0, 0, -4], [-6, 0, 14], [6, 0, 22]], packs=[[0, 0, 12], [6, 0, 2], [-6, 0, 24]],
    water=[([-9, 0, -6], [14, 0.2, 4]), ([9, 0, -6], [14, 0.2, 4])],
    props=[("Wall", [-14, 0, 20], [1.2, 4, 28], [0.5, 0.5, 0.46, 1]), ("Wall", [14, 0, 20], [1.2, 4, 28], [0.5, 0.5, 0.46, 1]),
           ("Keep", [0, 0, 36], [10, 7, 4], [0.46, 0.46, 0.42, 1]), ("Bridge", [0, 0, -6], [4, 0.15, 4], [0.5, 0.35, 0.2, 1])],
    # Behind the spawn: a road the car covers in seconds, with coins at its far end, and
    # loose crates the robot's landing blast throws about.
    road=[([0, 0, -17.5], [0, 0, -46.0], 5)], road_coins=[[0, 0, -42.0], [0, 0, -40.0]],
    loose=[([-6, 0, -19], [0.9, 0.9, 0.9]), ([-6, 0.9, -19], [0.9, 0.9, 0.9]), ([-7.1, 0, -19], [0.9, 0.9, 0.9]), ([6, 0, -21], [1.1, 1.1, 1.1])],
    lights=[([0, 6, 20], [1, 0.85, 0.7, 1])], timed=None,
    foes=dict(DetectRange=12, Flank=1, BlockChance=0.4, Damage=25))
