# The package Lumitra: the clock widget for PyQt6. Its classes live in the
# extension module _Lumitra and are given here under the package's name, as
# uic and pyuic6 import them (from Lumitra import TLumitra), so that their
# repr, help and pickling name Lumitra as the type hints in __init__.pyi do.
from ._Lumitra import LumitraHost, TLumitra, __version__

__all__ = ["LumitraHost", "TLumitra"]


def _adopt(cls):
    cls.__module__ = __name__
    for value in vars(cls).values():
        if isinstance(value, type) and value.__qualname__.startswith(cls.__qualname__ + "."):
            value.__module__ = __name__


for _cls in (LumitraHost, TLumitra):
    _adopt(_cls)
del _adopt, _cls
