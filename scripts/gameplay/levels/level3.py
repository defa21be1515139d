"""Level 3: Red Canyon."""

LEVEL = dict(title="Red Canyon", ground=[0.66, 0.42, 0.28, 1], size=80, spawn=[0, 0, -10], yaw=0,
    ins="Red canyon: five raiders and two riflemen, three minutes. Faster pays more.",
    enemies=[([-4, 0, -2], 90), ([4, 0, 3], 90), ([-3, 0, 10], 100), ([5, 0, 12], 100), ([3, 0, 17], 110)],
    # Riflemen at the far end, past the rocks: the rocks are the cover on the way in.
    armed=[("soldier", [-6, 0, 21], 70, 180), ("soldier", [7, 0, 20], 70, 180)],
    cars=[], coins=[[0, 0, -5], [-6, 0, 6], [6, 0, 12]], packs=[[0, 0, 8]], water=[],
    props=[("Rock", [-10, 0, 0], [4, 5, 8], [0.55, 0.33, 0.22, 1]), ("Rock", [11, 0, 8], [5, 6, 6], [0.5, 0.3, 0.2, 1]),
           ("Rock", [-9, 0, 15], [3, 3, 3], [0.6, 0.36, 0.24, 1]), ("Arch", [0, 4, 22], [10, 1.2, 2], [0.55, 0.33, 0.22, 1]),
           ("ArchPillar", [-4.3, 0, 22], [1.4, 4, 2], [0.5, 0.3, 0.2, 1]), ("ArchPillar", [4.3, 0, 22], [1.4, 4, 2], [0.5, 0.3, 0.2, 1])],
    # Behind the spawn: a road the car covers in seconds, with coins at its far end, and
    # loose crates the robot's landing blast throws about.
    road=[([0, 0, -11.5], [0, 0, -36.0], 5)], road_coins=[[0, 0, -32.0], [0, 0, -30.0]],
    loose=[([-6, 0, -13], [0.9, 0.9, 0.9]), ([-6, 0.9, -13], [0.9, 0.9, 0.9]), ([-7.1, 0, -13], [0.9, 0.9, 0.9]), ([6, 0, -15], [1.1, 1.1, 1.1])],
    lights=[], timed=(3, 0),
    foes=dict(DetectRange=24, Flank=0.8, BlockChance=0.3))
