# Shared set-up of the Python tests: one QApplication for the process, the
# build tree's uic widget plugin, and helpers to render a clock.
import datetime
import os

import pytest
from PyQt6.QtCore import QDateTime
from PyQt6.QtGui import QColor, QImage
from PyQt6.QtWidgets import QApplication

# CTest points this at python/uic; an installation puts the plugin beside
# the module, where its lumitra_uic hook shows it to uic.
_plugins = os.environ.get("LUMITRA_UIC_PLUGINS")
if _plugins:
    import PyQt6.uic.objcreator

    PyQt6.uic.objcreator.widgetPluginPath.append(_plugins)

BACKGROUND = QColor(0, 0, 0)
FIXED_TIME = datetime.datetime(2024, 5, 17, 10, 8, 30)


@pytest.fixture(scope="session")
def app():
    return QApplication.instance() or QApplication([])


def render(clock):
    """One real paint of the clock into an image."""
    image = QImage(clock.size(), QImage.Format.Format_RGB32)
    image.fill(0)
    clock.render(image)
    return image


def lit_pixels(image):
    """The pixels that differ from the background: where the dots are."""
    bg = BACKGROUND.rgb()
    return sum(
        1
        for y in range(image.height())
        for x in range(image.width())
        if image.pixel(x, y) != bg
    )


def fixed(value):
    return lambda: value


def qdatetime(value):
    return QDateTime(value.date(), value.time())
