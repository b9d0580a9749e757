# Thousands of clocks made and dropped from Python, some running and painted,
# each with a Python time source: no crash, no clock or callable left behind.
import gc
import weakref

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
