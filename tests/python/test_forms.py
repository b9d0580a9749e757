# Forms saved by Qt Designer with the clock on them, loaded as they are by
# PyQt6's uic: at run time with loadUi, and through code that pyuic6 writes.
import os
import subprocess
import sys
import xml.etree.ElementTree as ET

import pytest
from PyQt6 import uic
from PyQt6.QtCore import QRect
from PyQt6.QtGui import QColor
from PyQt6.QtWidgets import QWidget

from Lumitra import TLumitra

SOURCE = os.environ.get("LUMITRA_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
FORMS = [os.path.join(SOURCE, "tests", "design", "ClockForm.ui"),
         os.path.join(SOURCE, "docs", "ClockForm.ui")]


def stored_properties(path):
    """The clock's properties as the form stores them, read from the XML."""
    clock = ET.parse(path).find(".//widget[@class='TLumitra']")
    props = {}
    for prop in clock.findall("property"):
        value = prop[0]
        if value.tag == "number":
            props[prop.get("name")] = int(value.text)
        elif value.tag == "double":
            props[prop.get("name")] = float(value.text)
        elif value.tag == "bool":
            props[prop.get("name")] = value.text == "true"
        elif value.tag == "enum":
            props[prop.get("name")] = value.text.split("::")[-1]
        elif value.tag == "color":
            props[prop.get("name")] = QColor(*(int(value.find(c).text) for c in ("red", "green", "blue")))
        elif value.tag == "rect":
            props[prop.get("name")] = QRect(*(int(value.find(c).text) for c in ("x", "y", "width", "height")))
    return clock.get("name"), props


def check_clock(form, path):
    name, props = stored_properties(path)
    clock = form.findChild(TLumitra, name)
    assert clock is not None
    assert len(props) > 2
    for prop, expected in props.items():
        value = clock.property(prop)
        if isinstance(expected, str):
            value = value.name
        assert value == expected, prop


@pytest.mark.parametrize("path", FORMS)
def test_loadui(app, path):
    form = uic.loadUi(path)
    check_clock(form, path)


@pytest.mark.parametrize("path", FORMS)
def test_pyuic6_code(app, path, tmp_path):
    # pyuic6 itself, with this build's uic plugin on its search path as an
    # installation puts it in PyQt6's own plugin folder.
    generated = tmp_path / "ui_clockform.py"
    runner = ("import sys, PyQt6.uic.objcreator as o; o.widgetPluginPath.append(sys.argv.pop(1));"
              "from PyQt6.uic.pyuic import main; sys.exit(main())")
    subprocess.run([sys.executable, "-c", runner, os.environ["LUMITRA_UIC_PLUGINS"],
                    path, "-o", str(generated)], check=True, timeout=60)
    code = generated.read_text()
    assert "from Lumitra import TLumitra" in code
    namespace = {}
    exec(compile(code, str(generated), "exec"), namespace)
    ui_class = next(v for k, v in namespace.items() if k.startswith("Ui_"))
    form = QWidget()
    ui_class().setupUi(form)
    check_clock(form, path)
