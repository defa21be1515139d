"""Level 2: Harbour."""

LEVEL = dict(title="Harbour", ground=[0.45, 0.45, 0.48, 1], size=70, spawn=[0, 0, -6], yaw=0,
    ins="Harbour: clear the docks, and keep out of the water.",
    enemies=[([-3, 0, 4], 80), ([4, 0, 8], 80), ([-2, 0, 12], 90), ([0, 0, 16], 100)],
    cars=[], coins=[[-1, 0, 2.5], [6, 0, 2], [1, 0, 12]], packs=[[7, 0, 12]],
    water=[([-13, 0, 6], [12, 0.2, 40]), ([-1.5, 0, -1], [2.5, 0.2, 2.5])],
    props=[("Container", [9, 0, -2], [2.4, 2.6, 6], [0.75, 0.3, 0.2, 1]),
           ("Container", [9, 0, 5], [2.4, 2.6, 6], [0.2, 0.45, 0.7, 1]),
           ("Bollard", [-6.5, 0, 0], [0.5, 0.8, 0.5], [0.2, 0.2, 0.22, 1]),
           ("Bollard", [-6.5, 0, 10], [0.5, 0.8, 0.5], [0.2, 0.2, 0.22, 1])],
    # Behind the spawn: a road the car covers in seconds, with coins at its far end, and
    # loose crates the robot's landing blast throws about.
    road=[([0, 0, -7.5], [0, 0, -31.0], 5)], road_coins=[[0, 0, -27.0], [0, 0, -25.0]],
    loose=[([5, 0, -9], [0.9, 0.9, 0.9]), ([5, 0.9, -9], [0.9, 0.9, 0.9]), ([6.1, 0, -9], [0.9, 0.9, 0.9]), ([-5, 0, -11], [1.1, 1.1, 1.1])],
    lights=[([0, 5, 6], [0.8, 0.9, 1, 1])], timed=None,
    foes=dict(DetectRange=24, MaxAttackers=2, Flank=0.6, BlockChance=0.25))
