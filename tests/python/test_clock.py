# The clock's Python API: construction and ownership, every property through
# its getter and setters and through setProperty/property, the enumerations
# and what a paint draws.
import pytest
from PyQt6 import sip
from PyQt6.QtCore import QObject
from PyQt6.QtGui import QColor, QPixmap
from PyQt6.QtWidgets import QWidget

from Lumitra import LumitraHost, TLumitra
from conftest import BACKGROUND, FIXED_TIME, fixed, lit_pixels, render

Style = TLumitra.TClockStyle
Hour = TLumitra.THourStyle
Prio = LumitraHost.TThreadPriority

# (property, getter, value to set, value read back): every published
# property that has a setter, with a value other than its default.
PROPERTIES = [
    ("Active", "Active", True, True),
    ("FramesPerSecond", "FramesPerSecond", 30, 30),
    ("FramesPerSecond", "FramesPerSecond", 0, 0),
    ("ClockStyle", "ClockStyle", Style.csTwistedClock, Style.csTwistedClock),
    ("ClockHourStyle", "ClockHourStyle", Hour.hs12HourTime, Hour.hs12HourTime),
    ("PixDistance", "PixDistance", -5, -5),
    ("PixelAngle", "PixelAngle", 9, 9),
    ("PixelAngle", "PixelAngle", 0, 6),
    ("ClockRadius", "ClockRadius", 30, 30),
    ("ClockRadius", "ClockRadius", 0, 24),
    ("ClockDistance", "ClockDistance", 12000, 12000),
    ("RotX", "RotX", 1.5, 1.5),
    ("RotY", "RotY", 2.25, 2.25),
    ("RotZ", "RotZ", -0.5, -0.5),
    ("IRotX", "IRotX", 10, 10),
    ("IRotY", "IRotY", 283, 283),
    ("IRotZ", "IRotZ", 45, 45),
    ("ClockColor", "ClockColor", QColor(255, 16, 32), QColor(255, 16, 32)),
    ("ImageSourcePointX", "ImageSourcePointX", 3, 3),
    ("ImageSourcePointY", "ImageSourcePointY", -4, -4),
    ("Stretched", "Stretched", True, True),
    ("Priority", "Priority", Prio.tpLowest, Prio.tpLowest),
    ("TimeZone", "TimeZone", "Asia/Tokyo", "Asia/Tokyo"),
    ("TimeZone", "TimeZone", "No/Such_Zone", "No/Such_Zone"),
    ("FitToSize", "FitToSize", True, True),
    ("Color", "Color", QColor(1, 2, 3), QColor(1, 2, 3)),
    ("Color", "ColorValue", QColor(40, 50, 60), QColor(40, 50, 60)),
    ("ParentColor", "ParentColor", False, False),
]

DEFAULTS = {
    "Active": False, "FramesPerSecond": 26, "ClockStyle": Style.csRingShapedClock,
    "ClockHourStyle": Hour.hs24HourTime, "PixDistance": 24, "PixelAngle": 6,
    "ClockRadius": 24, "ClockDistance": 15000, "RotX": 0.0, "RotY": -3.0, "RotZ": 0.0,
    "IRotX": 0, "IRotY": 0, "IRotZ": 30, "ClockColor": QColor(0x88, 0xFF, 0x55),
    "ImageSourcePointX": 0, "ImageSourcePointY": 0, "Stretched": False,
    "Priority": Prio.tpIdle, "GetPriority": Prio.tpIdle, "TimeZone": "", "FitToSize": False, "About": 256,
    "ParentColor": True,
}


@pytest.fixture
def clock(app):
    c = TLumitra()
    yield c
    c.SetActive(False)
    sip.delete(c)


def test_a_new_clock_reads_its_defaults(clock):
    assert (clock.width(), clock.height()) == (128, 128)
    for getter, value in DEFAULTS.items():
        assert getattr(clock, getter)() == value, getter


@pytest.mark.parametrize("name,getter,value,expected", PROPERTIES)
@pytest.mark.parametrize("how", ["Set", "set", "setProperty"])
def test_every_property_round_trips(clock, how, name, getter, value, expected):
    if how == "setProperty":
        assert clock.setProperty(name, value)
    else:
        getattr(clock, how + name)(value)
    assert getattr(clock, getter)() == expected
    assert clock.property(name) == expected


def test_background_image_is_copied_in(clock):
    picture = QPixmap(7, 5)
    picture.fill(QColor("red"))
    clock.setBackgroundImage(picture)
    picture.fill(QColor("blue"))
    kept = clock.BackgroundImage()
    assert kept.size() == picture.size()
    assert kept.toImage().pixelColor(0, 0) == QColor("red")
    assert clock.property("BackgroundImage").size() == picture.size()


def test_color_follows_the_parent_until_set(app):
    parent = QWidget()
    palette = parent.palette()
    palette.setColor(parent.backgroundRole(), QColor(10, 20, 30))
    parent.setPalette(palette)
    c = TLumitra(parent)
    assert c.ParentColor() and c.Color() == QColor(10, 20, 30)
    c.SetColor(QColor(200, 0, 0))
    assert not c.ParentColor() and c.Color() == QColor(200, 0, 0)
    c.setParentColor(True)
    assert c.ParentColor() and c.Color() == QColor(10, 20, 30)
    sip.delete(parent)


def test_about_is_read_only(clock):
    assert clock.property("About") == 256
    assert not clock.setProperty("About", 5)
    assert clock.About() == 256


def test_enumerations_by_name_and_at_class_scope():
    assert Style["csTwistedClock"] is TLumitra.csTwistedClock is Style.csTwistedClock
    assert Hour["hs12HourTime"] is TLumitra.hs12HourTime
    assert Prio["tpHigher"] is LumitraHost.tpHigher is TLumitra.TThreadPriority.tpHigher
    assert [m.name for m in Prio] == [
        "tpIdle", "tpLowest", "tpLower", "tpNormal", "tpHigher", "tpHighest", "tpTimeCritical"]
    assert [m.value for m in Style] == [0, 1]
    assert [m.value for m in Hour] == [0, 1]


def test_setters_reject_the_wrong_type(clock):
    with pytest.raises(TypeError):
        clock.setClockStyle(Hour.hs12HourTime)
    with pytest.raises(TypeError):
        clock.SetPriority("tpHigher")
    with pytest.raises(TypeError):
        clock.SetPixDistance("24")
    assert clock.ClockStyle() == Style.csRingShapedClock


def test_setproperty_takes_enumerations_by_value_name(clock):
    assert clock.setProperty("ClockStyle", "csTwistedClock")
    assert clock.ClockStyle() == Style.csTwistedClock
    assert clock.setProperty("Priority", "tpNormal")
    assert clock.GetPriority() == Prio.tpNormal


def test_parent_owns_the_clock(app):
    parent = QWidget()
    c = TLumitra(parent)
    assert c.parent() is parent and isinstance(c, QObject)
    c.setActive(True)
    sip.delete(parent)
    assert sip.isdeleted(c)


def test_table_trigonometry(clock):
    assert [clock.Sine(d) for d in (0, 90, 180, 270, 450)] == [0, 256, 0, -256, 256]
    assert clock.Cosine(0) == 256


@pytest.mark.parametrize("style", list(Style))
def test_a_frame_draws_dots_over_the_background(clock, style):
    clock.setProperty("Color", BACKGROUND)
    clock.SetTimeSource(fixed(FIXED_TIME))
    clock.setClockStyle(style)
    lit = lit_pixels(render(clock))
    # 128 x 128 = 16384 pixels: dots cover some hundreds, never the whole.
    assert 200 < lit < 8000
    # A larger dot spacing spreads the same dots further.
    clock.setPixDistance(40)
    assert lit_pixels(render(clock)) != lit


@pytest.mark.parametrize("signal, setter, value", [
    ("ActiveChanged", "SetActive", True),
    ("FramesPerSecondChanged", "SetFramesPerSecond", 10),
    ("RotYChanged", "SetRotY", 2.5),
    ("ClockColorChanged", "SetClockColor", QColor(255, 0, 0)),
    ("TimeZoneChanged", "SetTimeZone", "Asia/Tokyo"),
    ("FitToSizeChanged", "SetFitToSize", True),
    ("ColorChanged", "SetColor", QColor(0, 0, 40)),
    # The enumerations are one byte wide in C++: each arrives as the member
    # itself, not an int nor a number read past that byte.
    ("ClockStyleChanged", "SetClockStyle", Style.csTwistedClock),
    ("ClockHourStyleChanged", "setClockHourStyle", Hour.hs12HourTime),
    ("PriorityChanged", "SetPriority", Prio.tpLower),
])
def test_change_signals_carry_the_new_value_once(clock, signal, setter, value):
    seen = []
    getattr(clock, signal).connect(seen.append)
    getattr(clock, setter)(value)
    getattr(clock, setter)(value)
    assert len(seen) == 1
    assert seen[0] == value
    assert type(seen[0]) is type(value)


def test_enumeration_signals_reach_cpp_slots_and_emit_from_python(app):
    source, follower = TLumitra(), TLumitra()
    source.ClockStyleChanged.connect(follower.setClockStyle)
    source.ClockHourStyleChanged.connect(follower.setClockHourStyle)
    source.PriorityChanged.connect(follower.setPriority)
    source.SetClockStyle(Style.csTwistedClock)
    source.SetClockHourStyle(Hour.hs12HourTime)
    source.SetPriority(Prio.tpLowest)
    assert (follower.ClockStyle(), follower.ClockHourStyle(), follower.Priority()) == (
        Style.csTwistedClock, Hour.hs12HourTime, Prio.tpLowest)
    # Emitted from Python, the member crosses to C++ at its own width.
    source.ClockStyleChanged.emit(Style.csRingShapedClock)
    source.PriorityChanged.emit(Prio.tpLower)
    assert (follower.ClockStyle(), follower.Priority()) == (Style.csRingShapedClock, Prio.tpLower)
    with pytest.raises(TypeError):
        source.ClockStyleChanged.emit(Hour.hs12HourTime)
    sip.delete(follower)
    sip.delete(source)
