"""Level 4: Highway."""

LEVEL = dict(title="Highway", ground=[0.25, 0.26, 0.28, 1], size=90, spawn=[0, 0, -12], yaw=0,
    ins="Highway: stop the gunner car, the missile turret and their guards.",
    enemies=[([-4, 0, 0], 100), ([4, 0, 2], 100), ([0, 0, 4], 100)],
    # The raider car now fires from its roof; a turret covers the far end, a rifleman the sign.
    armed=[("gun_car", [[-6, 0, 8], [6, 0, 8], [6, 0, 18], [-6, 0, 18]], 160), ("turret", [0, 0, 26], 120),
           ("soldier", [-8, 0, 17], 70, 160)],
    cars=[], coins=[[0, 0, -6], [0, 0, 5], [-5, 0, 13]],
    packs=[[6, 0, -4]], water=[([18, 0, 6], [8, 0.2, 50])],
    props=[("Barrier", [-11, 0, 6], [0.6, 1, 30], [0.9, 0.9, 0.85, 1]),
           ("Stripe", [0, 0.01, 6], [0.3, 0.02, 30], [0.95, 0.85, 0.2, 1]),
           ("Sign", [-9, 0, 20], [0.3, 4, 0.3], [0.6, 0.6, 0.62, 1])],
    # Behind the spawn: a road the car covers in seconds, with coins at its far end, and
    # loose crates the robot's landing blast throws about.
    road=[([0, 0, -13.5], [0, 0, -41.0], 5)], road_coins=[[0, 0, -37.0], [0, 0, -35.0]],
    loose=[([-6, 0, -15], [0.9, 0.9, 0.9]), ([-6, 0.9, -15], [0.9, 0.9, 0.9]), ([-7.1, 0, -15], [0.9, 0.9, 0.9]), ([6, 0, -17], [1.1, 1.1, 1.1])],
    lights=[([0, 5, 12], [1, 0.8, 0.6, 1])], timed=None,
    foes=dict(DetectRange=24, Flank=0.8, BlockChance=0.35, Damage=25))
