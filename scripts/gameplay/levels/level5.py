"""Level 5: Canal Market."""

LEVEL = dict(title="Canal Market", ground=[0.3, 0.27, 0.34, 1], size=80, spawn=[0, 0, -10], yaw=0,
    ins="Canal market: six thugs, two riflemen and a turret in four minutes. Mind the water.",
    enemies=[([-3, 0, -3], 100), ([3, 0, 0], 100), ([-4, 0, 8], 110), ([4, 0, 11], 110), ([-2, 0, 15], 110), ([0, 0, 18], 130)],
    # Past the stalls: two riflemen and a missile turret at the market's end.
    armed=[("soldier", [-5, 0, 22], 80, 180), ("soldier", [5, 0, 23], 80, 180), ("turret", [0, 0, 28], 120)],
    cars=[], coins=[[0, 0, -6], [-6, 0, 2], [6, 0, 6], [0, 0, 14]], packs=[[-6, 0, 12], [6, 0, -4]],
    water=[([-12, 0, 5], [6, 0.2, 36]), ([12, 0, 5], [6, 0.2, 36])],
    props=[("Stall", [-6.5, 0, -6], [2.5, 2.2, 2], [0.7, 0.2, 0.3, 1]), ("Stall", [6.5, 0, 14], [2.5, 2.2, 2], [0.2, 0.6, 0.4, 1]),
           ("Lantern", [-6, 3, 4], [0.4, 0.4, 0.4], [1, 0.7, 0.3, 1]), ("Lantern", [6, 3, 4], [0.4, 0.4, 0.4], [1, 0.7, 0.3, 1]),
           ("LanternPost", [-6, 0, 4], [0.16, 3, 0.16], [0.18, 0.16, 0.2, 1]), ("LanternPost", [6, 0, 4], [0.16, 3, 0.16], [0.18, 0.16, 0.2, 1])],
    # Behind the spawn: a road the car covers in seconds, with coins at its far end, and
    # loose crates the robot's landing blast throws about.
    road=[([0, 0, -11.5], [0, 0, -36.0], 5)], road_coins=[[0, 0, -32.0], [0, 0, -30.0]],
    loose=[([-6, 0, -13], [0.9, 0.9, 0.9]), ([-6, 0.9, -13], [0.9, 0.9, 0.9]), ([-7.1, 0, -13], [0.9, 0.9, 0.9]), ([6, 0, -15], [1.1, 1.1, 1.1])],
    lights=[([-5, 3.5, 4], [1, 0.6, 0.3, 1]), ([5, 3.5, 10], [0.6, 0.4, 1, 1])], timed=(4, 0),
    foes=dict(DetectRange=24, Flank=1, BlockChance=0.4, Damage=25))
