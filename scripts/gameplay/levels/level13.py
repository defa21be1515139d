"""Level 13: Harbour Sprint."""

LEVEL = dict(title="Harbour Sprint", ground=[0.38, 0.4, 0.44, 1], size=90, spawn=[0, 0, -14], yaw=0,
    ins="Harbour sprint: five smugglers before the tide, three minutes.",
    enemies=[([-3, 0, -4], 90), ([3, 0, 0], 90), ([-3, 0, 6], 100), ([3, 0, 11], 100), ([0, 0, 16], 110)],
    cars=[], coins=[[0, 0, -9], [-5, 0, 2], [5, 0, 8], [0, 0, 20]], packs=[[0, 0, 4]],
    water=[([-14, 0, 4], [8, 0.2, 40]), ([14, 0, 4], [8, 0.2, 40])],
    props=[("Crate", [-7, 0, -2], [1.4, 1.4, 1.4], [0.6, 0.45, 0.25, 1]), ("Crate", [7, 0, 6], [1.4, 1.4, 1.4], [0.6, 0.45, 0.25, 1]),
           ("Lighthouse", [0, 0, 30], [3, 10, 3], [0.92, 0.92, 0.9, 1])],
    lights=[([0, 9, 30], [1, 0.95, 0.7, 1]), ([0, 4, 4], [0.8, 0.85, 1, 1])], timed=(3, 0),
    foes=dict(DetectRange=22, Flank=0.8, BlockChance=0.3, Damage=22))
