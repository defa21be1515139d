"""Level 11: Junkyard."""

LEVEL = dict(title="Junkyard", ground=[0.35, 0.3, 0.24, 1], size=90, spawn=[0, 0, -12], yaw=0,
    ins="Junkyard: three scrappers and their raider car.",
    enemies=[([-3, 0, 0], 100), ([3, 0, 3], 100), ([0, 0, 8], 110)],
    cars=[[[-7, 0, 14], [7, 0, 14], [7, 0, 24], [-7, 0, 24]]],
    coins=[[0, 0, -6], [6, 0, 8], [-6, 0, 18]], packs=[[-6, 0, 2]], water=[],
    props=[("Scrap", [-11, 0, 6], [4, 3, 4], [0.5, 0.42, 0.35, 1]), ("Scrap", [11, 0, 12], [4, 2.5, 5], [0.42, 0.36, 0.3, 1]),
           ("Tyres", [9, 0, -5], [2, 1.2, 2], [0.1, 0.1, 0.1, 1]), ("Crusher", [0, 0, 32], [6, 5, 4], [0.7, 0.55, 0.1, 1])],
    lights=[([0, 5, 10], [1, 0.75, 0.5, 1])], timed=None,
    foes=dict(DetectRange=20, Flank=0.8, BlockChance=0.35, Damage=22))
