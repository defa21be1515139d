"""Level 14: Arena Boss."""

LEVEL = dict(title="Arena", ground=[0.55, 0.45, 0.35, 1], size=70, spawn=[0, 0, -10], yaw=0,
    ins="Arena: beat the two sparring guards, then the champion.",
    enemies=[([-3, 0, 2], 90), ([3, 0, 4], 90), ([0, 0, 12], 260)],
    cars=[], coins=[[0, 0, -5], [-6, 0, 6], [6, 0, 6]], packs=[[-5, 0, -2], [5, 0, 10]], water=[],
    props=[("Stand", [-12, 0, 4], [2, 3, 24], [0.5, 0.4, 0.32, 1]), ("Stand", [12, 0, 4], [2, 3, 24], [0.5, 0.4, 0.32, 1]),
           ("Gate", [0, 0, 20], [8, 5, 1.2], [0.4, 0.32, 0.26, 1]), ("Banner", [0, 5.0, 20], [6, 1.2, 0.2], [0.8, 0.15, 0.15, 1])],
    lights=[([-6, 5, 6], [1, 0.8, 0.6, 1]), ([6, 5, 6], [1, 0.8, 0.6, 1])], timed=None,
    foes=dict(MaxAttackers=2, DetectRange=16, Flank=0.5, BlockChance=0.35, Damage=20))
