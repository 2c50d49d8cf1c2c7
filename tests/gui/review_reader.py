"""The window stays responsive while it reviews a game, as a screen reader and a keyboard see it.

Run inside a D-Bus session (dbus-run-session) on an X display, with the program's working
directory prepared:  python3 review_reader.py <talvora binary> <working directory>

Plays eight quiet moves by typing them (the computer answers each), starts "Review Game" with
Ctrl+G and, while the review's progress bar shows, shows the first position with Home (the move
list says so at once) and comes back with End, and asks the window over the accessibility bus for
the progress (it answers, and the progress grows); Escape cancels the review. A second review runs
to its end: the summary per side appears as a named label, and the evaluation graph. Exit status
0 when everything was seen, 1 otherwise.
"""

import os
import re
import subprocess
import sys
import time

import pyatspi
from atspi_support import (activate_window, fail, failures, find, find_window, key,
                           start_program, stop_program, wait_for)

binary, workdir = sys.argv[1], sys.argv[2]
# The bound for an answer of the window while the engine reviews on its own thread: a window
# that waited for the review would not answer before the review's end, seconds later.
ANSWER = float(os.environ.get("REVIEW_ANSWER_WAIT", "5"))

app = start_program(binary, workdir)


def named(root, name, role=None):
    return find(root, lambda o: o.name == name and (role is None or o.getRole() == role))


def showing(obj):
    return obj is not None and obj.getState().contains(pyatspi.STATE_SHOWING)


def reviewed(bar):
    """The positions done, from the progress bar's description: "3 of 7 positions reviewed"."""
    found = re.match(r"(\d+) of (\d+) positions", bar.description or "")
    return (int(found.group(1)), int(found.group(2))) if found else None


try:
    frame = find_window()
    if frame is None:
        raise SystemExit(1)
    activate_window()
    # Eight quiet moves, each answered by the computer: a game of seventeen positions, whose
    # review takes several seconds.
    quiet = ["a3", "h3", "b3", "g3", "Ra2", "Rh2", "Nc3", "Nf3"]
    for number, move in enumerate(quiet, start=1):
        subprocess.run(["xdotool", "type", "--delay", "80", move], check=False)
        key("Return")
        if not wait_for("the computer's answer to " + move, lambda: find(
                frame, lambda o: o.name == "Moves"
                and len(o.description.split()) >= 3 * number)):
            raise SystemExit(1)
    moves = named(frame, "Moves")
    print("game: " + (moves.description if moves else "?"), flush=True)

    key("ctrl+g")
    bar = wait_for("the review's progress bar", lambda: find(
        frame, lambda o: o.name == "Review progress" and showing(o)))
    if bar is None:
        raise SystemExit(1)
    # The Home key shows the first position while the engine reviews: the move list says so.
    asked = time.monotonic()
    key("Home")
    browsed = wait_for("the move list of the first position", lambda: find(
        frame, lambda o: o.name == "Moves" and "moves shown" in o.description), ANSWER)
    answered = time.monotonic() - asked
    print("after Home, in %.2f s: %s; review still running: %s"
          % (answered, browsed.description if browsed else None, showing(bar)), flush=True)
    if not showing(bar):
        fail("the review ended before the window was asked")
    key("End")
    # A question over the bus is answered, and the progress grows between two answers.
    asked = time.monotonic()
    first = reviewed(bar)
    answered = time.monotonic() - asked
    print("progress %s, answered in %.2f s" % (first, answered), flush=True)
    if answered > ANSWER:
        fail("the window took %.1f s to answer during the review" % answered)
    if wait_for("the progress to grow", lambda: showing(bar) and reviewed(bar)
                and first and reviewed(bar)[0] > first[0], 60):
        print("progress %s" % (reviewed(bar),), flush=True)
    # Escape cancels: the progress bar goes, the game stays.
    key("Escape")
    if wait_for("the review to stop", lambda: not showing(bar), 30):
        print("Escape stopped the review", flush=True)
    if named(frame, "Review summary") is not None and showing(named(frame, "Review summary")):
        fail("a cancelled review showed a summary")

    # Once more, to its end: the summary.
    key("ctrl+g")
    summary = wait_for("the review's summary", lambda: find(
        frame, lambda o: o.name == "Review summary" and showing(o)
        and o.description.startswith("White: ")), 240)
    if summary is not None:
        print("summary: " + summary.description.replace("\n", " / "), flush=True)
        if "Black: " not in summary.description or "accuracy" not in summary.description:
            fail("the summary reads: " + summary.description)
    graph = named(frame, "Evaluation graph")
    if not showing(graph):
        fail("no evaluation graph after the review")
finally:
    stop_program(app)

sys.exit(1 if failures else 0)
