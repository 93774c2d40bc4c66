#!/usr/bin/env python3
"""Checks a tour of the game in the player: every stop the log names was
reached in order, the tour ended, the double held, and each stop's captured
frame matches its golden PNG (channel difference 3 at most).

  check_tour.py --log RUN.log --frames DIR --golden GOLDEN_DIR --prefix PREFIX [--update]

The stops are read from the log ("GameTourCheck: capture NAME"); frame
DIR/PREFIX-NAME.png is compared with GOLDEN_DIR/PREFIX-NAME.png. With
--update the captured frames replace the goldens (to look at, then commit).
"""

import argparse
import os
import shutil
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from check_run import compare  # noqa: E402

CAPTURE = "GameTourCheck: capture "
REQUIRED = ("GameTourCheck: the tour is over", "double: scenario tour held", "double: client exit status 0")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--log", required=True)
    parser.add_argument("--frames", required=True)
    parser.add_argument("--golden", required=True)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--update", action="store_true")
    args = parser.parse_args()
    log = open(args.log, encoding="utf-8", errors="replace").read().splitlines()
    failures = []
    stops = [line.split(CAPTURE, 1)[1].strip() for line in log if CAPTURE in line]
    if not stops:
        failures.append("no stop was captured")
    for wanted in REQUIRED:
        if not any(wanted in line for line in log):
            failures.append("not in the log: " + wanted)
    failures += [line for line in log if "was not reached" in line or "Exception" in line]
    for name in stops:
        frame = os.path.join(args.frames, "%s-%s.png" % (args.prefix, name))
        golden = os.path.join(args.golden, "%s-%s.png" % (args.prefix, name))
        if args.update and os.path.exists(frame):
            shutil.copyfile(frame, golden)
            continue
        try:
            problem = compare(frame, golden)
        except (OSError, ValueError) as error:
            problem = str(error)
        if problem:
            failures.append(problem)
    for failure in failures:
        print("check_tour: " + failure)
    print("check_tour: %d stops, %s" % (len(stops), "FAILED" if failures else "ok"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
