# Thousands of clocks made and dropped from Python, some running and painted,
# each with a Python time source: no crash, no clock or callable left behind.
import gc
import threading
import weakref

import pytest
from PyQt6.QtCore import QEvent
from PyQt6.QtWidgets import QWidget

from Lumitra import TLumitra
from conftest import FIXED_TIME, render


def resident_kib():
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


class Source:
    def __call__(self):
        return FIXED_TIME


def churn(count, sources):
    for i in range(count):
        source = Source()
        sources.append(weakref.ref(source))
        clock = TLumitra()
        clock.SetTimeSource(source)
        if i % 10 == 0:
            clock.setActive(True)
            render(clock)
        # The last reference goes here: the wrapper and the clock with it.


def test_thousands_of_clocks_leave_nothing_behind(app):
    sources = []
    churn(300, sources)
    gc.collect()
    app.processEvents()
    before = resident_kib()
    churn(3000, sources)
    gc.collect()
    app.processEvents()
    grown = resident_kib() - before
    assert all(ref() is None for ref in sources)
    # A clock with its worker and arrays takes some tens of KiB: 3000 kept
    # ones would grow the process by far more than this.
    assert grown < 16 * 1024, f"{grown} KiB more after 3000 clocks"


# Time sources that refer back to their clock: the clock holds the callable,
# the callable holds the clock. The collector must see that cycle, free the
# clocks dropped from Python with their workers, and leave alone a clock its
# parent keeps.
def threads():
    """Threads of the process, native ones included."""
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("Threads:"):
                return int(line.split()[1])
    return 0


CALLS = [0]


def source_time():
    CALLS[0] += 1
    return FIXED_TIME


class OwnClock(TLumitra):
    def now(self):
        return source_time()


def own_method(parent):
    clock = OwnClock(parent)
    clock.SetTimeSource(clock.now)
    return clock


def closure(parent):
    clock = TLumitra(parent)
    clock.SetTimeSource(lambda: (clock, source_time())[1])
    return clock


class Holder:
    def __init__(self, parent):
        self.clock = TLumitra(parent)
        self.clock.SetTimeSource(self.now)

    def now(self):
        return source_time()


def holder_method(parent):
    return Holder(parent).clock


BACK_REFERENCES = [own_method, closure, holder_method]


def dropped_clocks(kind, count):
    """Running clocks made and dropped while the collector waits, and the
    threads of the process then."""
    refs = []
    gc.disable()
    try:
        for _ in range(count):
            clock = kind(None)
            clock.SetActive(True)
            refs.append(weakref.ref(clock))
            del clock
        assert sum(ref() is not None for ref in refs) == count
        return refs, threads()
    finally:
        gc.enable()


def deliver(app):
    """Posted events, deferred deletions included. Twice: a source cleared by
    a collection on another thread is let go in a call of its own, posted by
    the one that clears it, and the clock goes with it."""
    for _ in range(2):
        app.processEvents()
        app.sendPostedEvents(None, QEvent.Type.DeferredDelete.value)


def settle(app):
    gc.collect()
    deliver(app)
    gc.collect()


@pytest.fixture
def thread_baseline(app):
    # Whatever Qt starts with the first clock is there before counting.
    clock = TLumitra()
    clock.SetActive(True)
    del clock
    settle(app)
    return threads()


@pytest.mark.parametrize("kind", BACK_REFERENCES, ids=lambda k: k.__name__)
def test_clocks_whose_source_refers_back_are_collected(app, thread_baseline, kind):
    refs, running = dropped_clocks(kind, 200)
    assert running >= thread_baseline + 200, "the clocks did not run their workers"
    settle(app)
    assert sum(ref() is not None for ref in refs) == 0
    assert threads() <= thread_baseline + 2


@pytest.mark.parametrize("kind", BACK_REFERENCES, ids=lambda k: k.__name__)
def test_clocks_collected_on_another_thread_go_too(app, thread_baseline, kind):
    refs, _ = dropped_clocks(kind, 50)
    collector = threading.Thread(target=gc.collect)
    collector.start()
    collector.join()
    # What that collector found goes on this thread without another one.
    deliver(app)
    assert sum(ref() is not None for ref in refs) == 0
    assert threads() <= thread_baseline + 2


@pytest.mark.parametrize("kind", BACK_REFERENCES, ids=lambda k: k.__name__)
def test_a_clock_lives_and_goes_with_its_window(app, thread_baseline, kind):
    window = QWidget()
    clock = kind(window)
    clock.SetActive(True)
    ref = weakref.ref(clock)
    del clock
    settle(app)
    assert ref() is not None, "the window's clock was collected"
    before = CALLS[0]
    window.grab()
    assert CALLS[0] > before, "the clock lost its time source"
    assert threads() == thread_baseline + 1
    del window
    settle(app)
    assert ref() is None
    assert threads() <= thread_baseline + 2
