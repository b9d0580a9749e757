#!/usr/bin/python3
"""A window with a running Lumitra clock, from Python (PyQt6)."""
import argparse
import datetime
import sys
import zoneinfo

from PyQt6.QtWidgets import QApplication

from Lumitra import TLumitra


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--twisted", action="store_true", help="the twisted ribbon instead of the ring")
    parser.add_argument("--zone", metavar="NAME", help="show the time of this zone (e.g. Asia/Tokyo)")
    args = parser.parse_args()
    try:
        zone = zoneinfo.ZoneInfo(args.zone) if args.zone else None
    except (zoneinfo.ZoneInfoNotFoundError, ValueError):
        parser.exit(2, f"clock.py: unknown time zone: {args.zone}\n")

    app = QApplication(sys.argv[:1])
    clock = TLumitra()
    clock.setWindowTitle(f"Lumitra - {args.zone or 'local time'}")
    clock.resize(320, 240)
    if args.twisted:
        clock.setClockStyle(TLumitra.TClockStyle.csTwistedClock)
        clock.setClockHourStyle(TLumitra.hs12HourTime)
    if zone:
        # The clock shows the wall-clock fields of what the source returns.
        clock.SetTimeSource(lambda: datetime.datetime.now(zone))
    clock.setActive(True)
    clock.show()
    return app.exec()


if __name__ == "__main__":
    sys.exit(main())
