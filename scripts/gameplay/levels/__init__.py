"""The career levels in order: levels/levelN.py holds level N's layout (see level.py for the keys)."""
import importlib
import os
import re

_here = os.path.dirname(os.path.abspath(__file__))
_numbers = sorted(int(m.group(1)) for m in (re.fullmatch(r"level(\d+)\.py", f) for f in os.listdir(_here)) if m)
if _numbers != list(range(1, len(_numbers) + 1)):
    raise SystemExit(f"levels/: level files must be numbered 1..N without gaps, found {_numbers}")
LEVELS = [importlib.import_module(f".level{n}", __name__).LEVEL for n in _numbers]
