# What IDEs and type checkers read of the package: its stub __init__.pyi
# and py.typed, the names it gives, __version__, and the docstrings of the
# accessors.
import ast
import os
import pickle
import re
import subprocess
import sys
import textwrap

import pytest
from PyQt6.QtWidgets import QWidget

import Lumitra
import Lumitra._Lumitra
from Lumitra import LumitraHost, TLumitra

PACKAGE = os.path.dirname(Lumitra.__file__)
# Type aliases sip writes into every stub; they exist for type checkers only.
STUB_ONLY = {"PYQT_SIGNAL", "PYQT_SLOT"}


def stub_names():
    """Module-level names of the stub -> the names each class defines
    (methods, attributes, nested classes and their members, dotted)."""
    with open(os.path.join(PACKAGE, "__init__.pyi"), encoding="utf-8") as f:
        tree = ast.parse(f.read())

    def names(body, prefix=""):
        found = set()
        for node in body:
            if isinstance(node, (ast.FunctionDef, ast.ClassDef)):
                found.add(prefix + node.name)
                if isinstance(node, ast.ClassDef):
                    found |= names(node.body, prefix + node.name + ".")
            elif isinstance(node, ast.AnnAssign):
                found.add(prefix + node.target.id)
            elif isinstance(node, ast.Assign):
                found |= {prefix + t.id for t in node.targets}
        return found

    return names(tree.body)


def runtime_names():
    found = {n for n in vars(Lumitra) if not n.startswith("_")} | {"__version__"}
    for cls in (TLumitra, LumitraHost):
        for name, value in vars(cls).items():
            if name.startswith("_"):
                continue
            found.add(f"{cls.__name__}.{name}")
            # The enumerations sip defines in this scope (not the alias
            # TLumitra.TThreadPriority): their members too.
            if isinstance(value, type) and value.__qualname__ == f"{cls.__name__}.{name}":
                found |= {f"{cls.__name__}.{name}.{m}" for m in value.__members__}
    return found


def test_the_stub_names_everything_the_package_has_and_nothing_else():
    runtime, stub = runtime_names(), stub_names()
    assert not runtime - stub, sorted(runtime - stub)
    public = {n for n in stub - STUB_ONLY if not any(p.startswith("_") for p in n.split("."))}
    assert not public - runtime, sorted(public - runtime)


def test_the_package_carries_its_stub_and_marker():
    assert os.path.basename(Lumitra.__file__) == "__init__.py"
    for name in ("__init__.pyi", "py.typed"):
        assert os.path.isfile(os.path.join(PACKAGE, name)), name
    assert os.path.dirname(Lumitra._Lumitra.__file__) == PACKAGE
    # Nothing of the package lies at the top of the site folder.
    site = os.path.dirname(PACKAGE)
    assert not [n for n in os.listdir(site) if n.startswith("Lumitra") and n != "Lumitra"]


def test_the_package_gives_every_class_under_its_own_name():
    module = {n for n in vars(Lumitra._Lumitra) if not n.startswith("_")}
    assert module == set(Lumitra.__all__)
    for name in Lumitra.__all__:
        assert getattr(Lumitra, name) is getattr(Lumitra._Lumitra, name)
    for cls in (TLumitra, LumitraHost, TLumitra.TClockStyle, TLumitra.THourStyle, LumitraHost.TThreadPriority):
        assert cls.__module__ == "Lumitra", cls
    for member in (TLumitra.csTwistedClock, TLumitra.hs12HourTime, LumitraHost.tpLower):
        assert pickle.loads(pickle.dumps(member)) is member


def test_mypy_reads_the_stub(tmp_path):
    pytest.importorskip("mypy")
    good = tmp_path / "good.py"
    good.write_text(textwrap.dedent("""
        import Lumitra
        from Lumitra import LumitraHost, TLumitra
        from PyQt6.QtGui import QColor

        clock = TLumitra()
        clock.setClockStyle(TLumitra.TClockStyle.csTwistedClock)
        clock.SetClockHourStyle(TLumitra.hs12HourTime)
        clock.SetPriority(LumitraHost.tpLower)
        clock.ClockStyleChanged.connect(lambda value: None)
        style: TLumitra.TClockStyle = clock.ClockStyle()
        color: QColor = clock.ClockColor()
        version: str = Lumitra.__version__
    """))
    bad = tmp_path / "bad.py"
    bad.write_text(textwrap.dedent("""
        from Lumitra import TLumitra
        clock = TLumitra()
        clock.setClockStyle(TLumitra.hs12HourTime)
        clock.SetFramesPerSecond("fast")
        clock.NoSuchMethod()
        zone: int = clock.TimeZone()
    """))

    def mypy(path):
        env = dict(os.environ, PYTHONPATH=os.path.dirname(PACKAGE))
        run = subprocess.run([sys.executable, "-m", "mypy", "--no-incremental", "--cache-dir", os.devnull,
                              "--no-error-summary", str(path)],
                             env=env, cwd=tmp_path, capture_output=True, text=True)
        return run.stdout + run.stderr

    assert mypy(good) == ""
    lines = sorted(int(m) for m in re.findall(r"^bad\.py:(\d+): error", mypy(bad), re.M))
    assert lines == [4, 5, 6, 7]


def test_version_is_the_projects():
    with open(os.path.join(os.environ["LUMITRA_SOURCE_DIR"], "CMakeLists.txt"), encoding="utf-8") as f:
        version = re.search(r"project\(Lumitra\s+VERSION\s+([\d.]+)", f.read()).group(1)
    assert Lumitra.__version__ == version


def published_properties():
    meta = TLumitra.staticMetaObject
    first = QWidget.staticMetaObject.propertyCount()
    return [meta.property(i) for i in range(first, meta.propertyCount())]


def test_every_property_has_its_accessors_with_its_text():
    for prop in published_properties():
        name = prop.name()
        getter = getattr(TLumitra, name).__doc__
        # The signature, then the property's own text.
        assert getter.splitlines()[1].startswith(name + ": "), getter
        text = getter.split("\n", 1)[1]
        if prop.isWritable():
            for setter in ("Set" + name, "set" + name):
                assert getattr(TLumitra, setter).__doc__.split("\n", 1)[1] == text, setter


# (getter, what its docstring says of the default), as the header says it.
DEFAULTS = [
    ("Active", "Default false."),
    ("FramesPerSecond", "Default 26."),
    ("ClockStyle", "csRingShapedClock (default)"),
    ("RotZ", "Defaults 0, -3.0 and 0."),
    ("ClockColor", "Default #88FF55"),
    ("Priority", "tpIdle (default)"),
    ("TimeZone", "Default empty: the local time zone."),
    ("FitToSize", "(default): the picture keeps its own size"),
    ("Color", "Default: the parent's."),
    ("ParentColor", "true (the default)"),
]


@pytest.mark.parametrize("getter,default", DEFAULTS)
def test_a_getters_docstring_names_the_default(getter, default):
    doc = " ".join(getattr(TLumitra, getter).__doc__.split())
    assert default in doc
