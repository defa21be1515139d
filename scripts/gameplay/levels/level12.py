"""Level 12: Temple Steps."""

LEVEL = dict(title="Temple Steps", ground=[0.48, 0.55, 0.36, 1], size=80, spawn=[0, 0, -12], yaw=0,
    ins="Temple steps: the three temple guards wait at the shrine.",
    enemies=[([-2, 0, 4], 110), ([2, 0, 8], 115), ([0, 0, 14], 130)],
    cars=[], coins=[[0, 0, -6], [0, 0, -2], [-4, 0, 10]], packs=[[4, 0, 2]], water=[([0, 0, 26], [18, 0.2, 4])],
    props=[("Pillar", [-6, 0, 2], [1.2, 5, 1.2], [0.75, 0.7, 0.6, 1]), ("Pillar", [6, 0, 2], [1.2, 5, 1.2], [0.75, 0.7, 0.6, 1]),
           ("Pillar", [-6, 0, 12], [1.2, 5, 1.2], [0.75, 0.7, 0.6, 1]), ("Pillar", [6, 0, 12], [1.2, 5, 1.2], [0.75, 0.7, 0.6, 1]),
           ("Shrine", [0, 0, 20], [8, 4, 3], [0.7, 0.62, 0.5, 1])],
    lights=[([0, 5, 14], [1, 0.8, 0.5, 1])], timed=None,
    foes=dict(DetectRange=16, Flank=0.5, BlockChance=0.4))
