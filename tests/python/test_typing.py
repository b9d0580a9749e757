# What IDEs and type checkers read of the module: the stub Lumitra.pyi
# beside it, __version__, and the docstrings of the accessors.
import ast
import os
import re

import pytest
from PyQt6.QtWidgets import QWidget

import Lumitra
from Lumitra import LumitraHost, TLumitra

SITE = os.path.dirname(Lumitra.__file__)


def stub_names():
    """Module-level names of the stub -> the names each class defines
    (methods, attributes, nested classes and their members, dotted)."""
    with open(os.path.join(SITE, "Lumitra.pyi"), encoding="utf-8") as f:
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


def test_the_stub_names_everything_the_module_has():
    missing = runtime_names() - stub_names()
    assert not missing, sorted(missing)


def test_the_stub_is_beside_the_module():
    assert os.path.isfile(os.path.join(SITE, "Lumitra.pyi"))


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
