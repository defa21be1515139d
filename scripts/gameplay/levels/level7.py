"""Level 7: Dockyard."""

LEVEL = dict(title="Dockyard", ground=[0.4, 0.38, 0.33, 1], size=80, spawn=[0, 0, -12], yaw=0,
    ins="Dockyard: clear the four dock hands between the basins.",
    enemies=[([-2, 0, -2], 90), ([3, 0, 4], 95), ([-3, 0, 10], 100), ([2, 0, 15], 110)],
    cars=[], coins=[[0, 0, -7], [-4, 0, 6], [4, 0, 12]], packs=[[3, 0, -4]],
    water=[([-13, 0, 2], [8, 0.2, 30]), ([13, 0, 8], [8, 0.2, 26])],
    props=[("Container", [-6.5, 0, 14], [2.4, 2.6, 6], [0.75, 0.3, 0.18, 1]),
           ("Container", [6.5, 0, -6], [2.4, 2.6, 6], [0.18, 0.42, 0.7, 1]),
           ("Bollard", [-7.5, 0, -4], [0.5, 0.8, 0.5], [0.2, 0.2, 0.22, 1]),
           ("Crane", [0, 0, 24], [1.2, 9, 1.2], [0.95, 0.75, 0.15, 1])],
    lights=[([0, 5, 6], [1, 0.85, 0.6, 1])], timed=None,
    foes=dict(DetectRange=18, Flank=0.6, BlockChance=0.3))
