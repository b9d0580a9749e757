# A Python callable as the clock's time source: what it returns, what it
# holds on to, and what a failing one does to a paint.
import datetime
import gc
import os
import subprocess
import sys
import textwrap
import weakref

import pytest
from PyQt6 import sip
from PyQt6.QtCore import QDateTime

from Lumitra import TLumitra
from conftest import BACKGROUND, FIXED_TIME, fixed, qdatetime, render


@pytest.fixture
def still_clock(app):
    """A clock that does not spin, so two paints of one time are equal."""
    c = TLumitra()
    c.setProperty("Color", BACKGROUND)
    c.setRotY(0.0)
    yield c
    sip.delete(c)


def picture_at(clock, source):
    clock.SetTimeSource(source)
    return render(clock)


def test_datetime_and_qdatetime_show_the_same_time(still_clock):
    reference = picture_at(still_clock, fixed(FIXED_TIME))
    tokyo = datetime.timezone(datetime.timedelta(hours=9))
    same = [
        fixed(qdatetime(FIXED_TIME)),
        fixed(FIXED_TIME.replace(microsecond=400000)),
        # An aware datetime shows its own wall-clock fields.
        fixed(FIXED_TIME.replace(tzinfo=tokyo)),
    ]
    for source in same:
        assert picture_at(still_clock, source) == reference
    later = picture_at(still_clock, fixed(FIXED_TIME + datetime.timedelta(seconds=1)))
    assert later != reference


def test_none_restores_the_wall_clock(still_clock):
    still_clock.SetTimeSource(fixed(datetime.datetime(2000, 1, 1, 3, 3, 3)))
    still_clock.SetTimeSource(None)
    now = QDateTime.currentDateTime()
    wall = picture_at(still_clock, None)
    if QDateTime.currentDateTime().time().second() == now.time().second():
        assert wall == picture_at(still_clock, fixed(now))


def test_the_callable_lives_as_long_as_the_clock_uses_it(app):
    class Source:
        def __call__(self):
            return FIXED_TIME

    first, second = Source(), Source()
    first_ref, second_ref = weakref.ref(first), weakref.ref(second)
    c = TLumitra()
    c.SetTimeSource(first)
    c.SetTimeSource(second)
    del first, second
    gc.collect()
    assert first_ref() is None and second_ref() is not None
    render(c)
    del c
    gc.collect()
    assert second_ref() is None


def test_a_non_callable_is_refused(still_clock):
    with pytest.raises(TypeError):
        still_clock.SetTimeSource(FIXED_TIME)


# A failing source must not end the paint: the error is reported through
# sys.unraisablehook and the frame shows the last good time. Each case runs
# in a process of its own, so that a failure could only end that one.
FAILURE_SCRIPT = textwrap.dedent("""
    import datetime, sys
    from PyQt6.QtCore import QDateTime
    from PyQt6.QtGui import QColor, QImage
    from PyQt6.QtWidgets import QApplication
    from Lumitra import TLumitra

    reported = []
    sys.unraisablehook = lambda u: reported.append(repr(u.exc_value))
    app = QApplication([])
    c = TLumitra()
    c.setProperty("Color", QColor(0, 0, 0))
    c.setRotY(0.0)

    def picture():
        image = QImage(c.size(), QImage.Format.Format_RGB32)
        c.render(image)
        return image

    good = datetime.datetime(2024, 5, 17, 10, 8, 30)
    c.SetTimeSource(lambda: good)
    before = picture()

    def failing():
        %s

    c.SetTimeSource(failing)
    during = [picture() for _ in range(3)]
    c.SetTimeSource(lambda: good + datetime.timedelta(seconds=1))
    after = picture()
    assert all(p == before for p in during), "a failed sample changed the time"
    assert after != before, "a good source after a failed one is not shown"
    assert len(reported) == 3, reported
    print(reported[0])
""")

FAILURES = [
    ("raise RuntimeError('no time today')", "RuntimeError"),
    ("return 'ten past eight'", "TypeError"),
    ("return QDateTime()", "ValueError"),
]


@pytest.mark.parametrize("body,error", FAILURES)
def test_a_failing_source_keeps_the_last_good_time(body, error):
    result = subprocess.run(
        [sys.executable, "-c", FAILURE_SCRIPT % body],
        capture_output=True, text=True, timeout=60, env=dict(os.environ))
    assert result.returncode == 0, result.stderr
    assert error in result.stdout


# A source that replaces itself while it runs ("fall back to the wall clock,
# report the failure"), then returns or raises: the frame it was asked for is
# still painted, with the time it gave or the last good one; a raise is
# reported with the failing callable; the next frame is the new source's.
SELF_REPLACING_SCRIPT = textwrap.dedent("""
    import datetime, sys
    from PyQt6.QtCore import QDateTime
    from PyQt6.QtGui import QColor
    from PyQt6.QtWidgets import QApplication
    from Lumitra import TLumitra

    replacement, outcome = sys.argv[1:3]
    reported = []
    sys.unraisablehook = lambda u: reported.append((type(u.exc_value).__name__, u.object))
    app = QApplication([])

    def still_clock():
        c = TLumitra()
        c.setProperty("Color", QColor(0, 0, 0))
        c.setRotY(0.0)
        return c

    def picture(clock, source=None):
        if source is not None:
            clock.SetTimeSource(source)
        image = clock.grab().toImage()
        assert not image.isNull(), "the paint did not complete"
        return image

    clock, reference = still_clock(), still_clock()
    good = datetime.datetime(2024, 5, 17, 10, 8, 30)
    other = good + datetime.timedelta(hours=2, minutes=21, seconds=7)
    before = picture(clock, lambda: good)

    def source():
        clock.SetTimeSource(None if replacement == "none" else (lambda: other))
        if outcome == "raise":
            raise RuntimeError("no time today")
        return good

    during = picture(clock, source)
    assert during == before, "the frame of the replacing call is not the last good time"
    if outcome == "raise":
        assert [name for name, _ in reported] == ["RuntimeError"], reported
        assert reported[0][1] is source, "the report does not name the failing source"
    else:
        assert reported == [], reported
    del source

    if replacement == "none":
        # The wall clock; compared only when the second did not change.
        for _ in range(5):
            now = QDateTime.currentDateTime()
            after = picture(clock)
            if QDateTime.currentDateTime().toSecsSinceEpoch() == now.toSecsSinceEpoch():
                assert after == picture(reference, lambda: now), "the next frame is not the wall clock"
                break
        else:
            raise AssertionError("no frame within one second")
    else:
        assert picture(clock) == picture(reference, lambda: other), "the next frame is not the new source's"
    assert len(reported) == (1 if outcome == "raise" else 0), reported
    print("ok")
""")


@pytest.mark.parametrize("outcome", ["raise", "return"])
@pytest.mark.parametrize("replacement", ["none", "another"])
def test_a_source_that_replaces_itself_while_it_runs(replacement, outcome):
    result = subprocess.run(
        [sys.executable, "-c", SELF_REPLACING_SCRIPT, replacement, outcome],
        capture_output=True, text=True, timeout=60, env=dict(os.environ))
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip() == "ok"
