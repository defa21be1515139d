"""Level 1: Training Yard."""

LEVEL = dict(title="Training Yard", ground=[0.36, 0.5, 0.3, 1], size=60, spawn=[0, 0, 0], yaw=0,
    ins="Training yard: beat the three sparring bots.",
    enemies=[([-1.5, 0, 6], 45), ([2.5, 0, 9], 45), ([0, 0, 13], 50)],
    cars=[], coins=[[0, 0, 2.5], [0.5, 0, 4.2], [1.2, 0, 11]], packs=[[-4, 0, 4]], water=[],
    props=[("Fence", [-8, 0, 6], [0.4, 1.2, 22], [0.55, 0.38, 0.22, 1]),
           ("Fence", [8, 0, 6], [0.4, 1.2, 22], [0.55, 0.38, 0.22, 1]),
           ("Crate", [-5, 0, 11], [1.4, 1.4, 1.4], [0.6, 0.42, 0.24, 1]),
           ("Crate", [5.5, 0, 3], [1.2, 1.2, 1.2], [0.6, 0.42, 0.24, 1]),
           ("Target", [0, 0, 20], [3, 2.5, 0.4], [0.85, 0.85, 0.8, 1])],
    # Behind the spawn: a road the car covers in seconds, with coins at its far end, and
    # loose crates the robot's landing blast throws about.
    road=[([0, 0, -1.5], [0, 0, -26.0], 5)], road_coins=[[0, 0, -22.0], [0, 0, -20.0]],
    loose=[([-6, 0, -3], [0.9, 0.9, 0.9]), ([-6, 0.9, -3], [0.9, 0.9, 0.9]), ([-7.1, 0, -3], [0.9, 0.9, 0.9]), ([6, 0, -5], [1.1, 1.1, 1.1])],
    lights=[([0, 4, 8], [1, 0.9, 0.7, 1])], timed=None,
    foes=dict(MaxAttackers=1, CircleSpeed=0, MaxEngaged=1))
