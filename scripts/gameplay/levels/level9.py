"""Level 9: Desert Convoy."""

LEVEL = dict(title="Desert Convoy", ground=[0.78, 0.64, 0.42, 1], size=100, spawn=[0, 0, -14], yaw=0,
    ins="Desert convoy: wreck the two raider cars and their escort.",
    enemies=[([0, 0, 0], 110)],
    cars=[[[-8, 0, 6], [8, 0, 6], [8, 0, 18], [-8, 0, 18]], [[-10, 0, 26], [10, 0, 26]]],
    coins=[[0, 0, -8], [-6, 0, 12], [6, 0, 22]], packs=[[-4, 0, -4]], water=[],
    props=[("Dune", [-16, 0, 10], [6, 2, 14], [0.82, 0.68, 0.45, 1]), ("Dune", [16, 0, 18], [7, 2.5, 12], [0.8, 0.66, 0.44, 1]),
           ("Cactus", [-5, 0, 30], [0.6, 3, 0.6], [0.3, 0.55, 0.3, 1]), ("Wreck", [12, 0, -4], [3, 1.4, 5], [0.45, 0.3, 0.2, 1])],
    lights=[], timed=None,
    foes=dict(DetectRange=22, Flank=0.8, BlockChance=0.3, Damage=25))
