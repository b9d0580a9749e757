#!/usr/bin/python3
"""Import time of the Python module Lumitra, and the processor time of one
running clock driven from Python beside the same clock from C++
(lumitra-clock-load), in one run. Runs on the offscreen platform."""
import argparse
import os
import re
import statistics
import subprocess
import sys
import time

PHASE = r"""
import sys, time
from PyQt6.QtCore import QEvent, QEventLoop, QObject, QTimer
from PyQt6.QtWidgets import QApplication, QWidget
from Lumitra import TLumitra

seconds, count_paints = float(sys.argv[1]), sys.argv[2] == "1"
app = QApplication([])
window = QWidget()
clock = TLumitra(window)
window.show()

class Counter(QObject):
    paints = 0
    def eventFilter(self, obj, event):
        if event.type() == QEvent.Type.Paint:
            Counter.paints += 1
        return False

if count_paints:
    counter = Counter()
    clock.installEventFilter(counter)
clock.setActive(True)

def run(ms):
    loop = QEventLoop()
    QTimer.singleShot(ms, loop.quit)
    loop.exec()

run(500)
Counter.paints = 0
start_cpu, start = time.process_time(), time.monotonic()
run(int(seconds * 1000))
cpu, wall = time.process_time() - start_cpu, time.monotonic() - start
print(f"{Counter.paints / wall:.1f} {1000 * cpu / wall:.2f}")
"""


def import_ms(statement, runs, before="pass"):
    code = f"import time; {before}; t = time.perf_counter(); {statement}; print((time.perf_counter() - t) * 1000)"
    return statistics.median(
        float(subprocess.run([sys.executable, "-c", code], check=True, capture_output=True,
                             text=True).stdout) for _ in range(runs))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--clock-load", required=True, metavar="PATH",
                        help="the lumitra-clock-load program of the same build")
    parser.add_argument("--seconds", type=float, default=5.0, help="length of each measured phase")
    parser.add_argument("--runs", type=int, default=9, help="fresh interpreters per import figure")
    args = parser.parse_args()
    os.environ["QT_QPA_PLATFORM"] = "offscreen"

    qt = import_ms("import PyQt6.QtWidgets", args.runs)
    after = import_ms("import Lumitra", args.runs, before="import PyQt6.QtWidgets")
    alone = import_ms("import Lumitra", args.runs)
    print(f"import Lumitra (PyQt6 included): {alone:.1f} ms; PyQt6.QtWidgets alone {qt:.1f} ms; "
          f"Lumitra after PyQt6.QtWidgets {after:.1f} ms (median of {args.runs})")

    def python_phase(count_paints):
        out = subprocess.run([sys.executable, "-c", PHASE, str(args.seconds), str(int(count_paints))],
                             check=True, capture_output=True, text=True).stdout.split()
        return float(out[0]), float(out[1])

    _, python_cpu = python_phase(False)
    python_fps, _ = python_phase(True)
    text = subprocess.run([args.clock_load, "--here", "--clocks", "1", "--seconds", str(int(args.seconds))],
                          check=True, capture_output=True, text=True).stdout
    active = next(line for line in text.splitlines() if "active" in line and "hidden" not in line
                  and "inactive" not in line)
    print(f"one clock, Python: {python_fps:.1f} fps, process {python_cpu:.2f} ms/s")
    print(f"one clock, C++:    {active.strip()}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
