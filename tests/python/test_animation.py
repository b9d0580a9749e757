# A running clock animates on its own worker, which needs no Python: frames
# keep coming while Python code runs in another thread, and none come while
# the clock is inactive.
import threading
import time

from PyQt6 import sip
from PyQt6.QtCore import QEventLoop, QTimer

from Lumitra import TLumitra
from conftest import FIXED_TIME


def frames_during(app, clock, seconds, busy=False):
    frames = []
    clock.SetTimeSource(lambda: frames.append(1) or FIXED_TIME)
    stop = threading.Event()

    def spin():
        x = 0
        while not stop.is_set():
            x += 1

    worker = threading.Thread(target=spin) if busy else None
    if worker:
        worker.start()
    loop = QEventLoop()
    QTimer.singleShot(int(seconds * 1000), loop.quit)
    loop.exec()
    stop.set()
    if worker:
        worker.join()
    clock.SetTimeSource(None)
    return len(frames)


def test_frames_keep_coming_while_python_runs(app):
    clock = TLumitra()
    clock.setFramesPerSecond(25)
    clock.setActive(True)
    clock.show()
    # 50 frames are due in 2 s; a loaded machine may lose many, a stalled
    # worker would give none.
    assert frames_during(app, clock, 2.0, busy=True) >= 10
    clock.setActive(False)
    time.sleep(0.1)
    app.processEvents()
    assert frames_during(app, clock, 0.5) <= 1
    sip.delete(clock)
