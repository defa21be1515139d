"""Level 10: Frozen Lake."""

LEVEL = dict(title="Frozen Lake", ground=[0.82, 0.88, 0.94, 1], size=80, spawn=[0, 0, -12], yaw=0,
    ins="Frozen lake: four raiders on the ice. Keep off the open holes.",
    enemies=[([-3, 0, -1], 95), ([3, 0, 3], 95), ([-2, 0, 9], 105), ([2, 0, 14], 115)],
    cars=[], coins=[[0, 0, -6], [-5, 0, 5], [5, 0, 11]], packs=[[5, 0, -3]],
    water=[([-10, 0, 6], [5, 0.2, 5]), ([10, 0, 12], [5, 0.2, 5]), ([-9, 0, 20], [6, 0.2, 4])],
    props=[("Pine", [-14, 0, -4], [1.6, 5, 1.6], [0.15, 0.4, 0.25, 1]), ("Pine", [14, 0, 2], [1.6, 5.5, 1.6], [0.15, 0.38, 0.24, 1]),
           ("Hut", [0, 0, 24], [6, 3.5, 5], [0.45, 0.3, 0.2, 1])],
    lights=[([0, 5, 10], [0.7, 0.85, 1, 1])], timed=None,
    foes=dict(DetectRange=20, Flank=0.6, BlockChance=0.35))
