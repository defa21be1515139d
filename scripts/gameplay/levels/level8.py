"""Level 8: Night Market rush."""

LEVEL = dict(title="Night Market", ground=[0.22, 0.2, 0.28, 1], size=70, spawn=[0, 0, -10], yaw=0,
    ins="Night market: four pickpockets, two and a half minutes.",
    enemies=[([-3, 0, 0], 85), ([3, 0, 5], 90), ([-2, 0, 11], 95), ([3, 0, 16], 100)],
    cars=[], coins=[[0, 0, -5], [-5, 0, 3], [5, 0, 9], [0, 0, 19]], packs=[[-5, 0, 13]], water=[],
    props=[("Stall", [-7, 0, 2], [2.4, 2.2, 3], [0.75, 0.15, 0.35, 1]), ("Stall", [7, 0, 8], [2.4, 2.2, 3], [0.15, 0.55, 0.65, 1]),
           ("Stall", [-7, 0, 14], [2.4, 2.2, 3], [0.85, 0.6, 0.15, 1]), ("Lantern", [0, 3.5, 8], [0.5, 0.5, 0.5], [1, 0.45, 0.3, 1]),
           ("LanternPost", [0, 0, 8], [0.16, 3.5, 0.16], [0.18, 0.16, 0.2, 1])],
    lights=[([-4, 3, 4], [1, 0.4, 0.6, 1]), ([4, 3, 14], [0.4, 0.7, 1, 1])], timed=(2, 30),
    foes=dict(DetectRange=20, Flank=0.7, BlockChance=0.25))
