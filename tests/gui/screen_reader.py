"""Reads the window as a screen reader does: through the AT-SPI accessibility bus.

Run inside a D-Bus session (dbus-run-session) on an X display, with the program's working
directory prepared:  python3 screen_reader.py <talvora binary> <working directory>

Starts the program, finds its board among the accessible objects, checks the names of the 64
squares, types "e4" and Enter as a keyboard does (xdotool), checks what the squares say then, waits
for the computer's answer on the status line (a notification, and the event that tells a screen
reader it showed), follows the keyboard cursor's focus, starts a new game with Ctrl+N and quits with
Ctrl+Q. Exit status 0 when everything was seen, 1 otherwise.
"""

import re
import subprocess
import sys

import pyatspi
from atspi_support import (WAIT, activate_window, fail, failures, find, find_window, key,
                           start_program, stop_program, wait_for)

binary, workdir = sys.argv[1], sys.argv[2]


def start_position_names():
    """The names the squares of the initial position must have, a8 .. h8, a7 .. h1."""
    pieces = {"r": "rook", "n": "knight", "b": "bishop", "q": "queen", "k": "king", "p": "pawn"}
    ranks = ["rnbqkbnr", "pppppppp", "8", "8", "8", "8", "PPPPPPPP", "RNBQKBNR"]
    names = []
    for row, rank in enumerate(ranks):
        squares = []
        for c in rank:
            squares += ["."] * int(c) if c.isdigit() else [c]
        for file, c in enumerate(squares):
            square = "abcdefgh"[file] + str(8 - row)
            if c == ".":
                names.append(square + ", empty")
            else:
                colour = "white" if c.isupper() else "black"
                names.append("%s, %s %s" % (square, colour, pieces[c.lower()]))
    return names


def square(board, name):
    """The accessible square of a square name such as "e4"."""
    index = (8 - int(name[1])) * 8 + "abcdefgh".index(name[0])
    return board.getChildAtIndex(index)


app = start_program(binary, workdir)
names_heard = []
notifications_heard = []


def heard(event):
    try:
        if event.type.startswith("object:state-changed:showing"):
            if event.detail1 and event.source.getRole() == pyatspi.ROLE_NOTIFICATION:
                notifications_heard.append(str(event.source.name))
        else:
            names_heard.append(str(event.source.name))
    except Exception:
        pass


# A screen reader speaks a notification when it shows (Orca does), and hears names change.
pyatspi.Registry.registerEventListener(heard, "object:property-change:accessible-name",
                                       "object:state-changed:showing")

try:
    frame = find_window()
    if frame is None:
        raise SystemExit(1)
    board = wait_for("the board", lambda: find(
        frame, lambda o: o.getRole() == pyatspi.ROLE_LIST and o.name == "Chess board"))
    if board is None:
        raise SystemExit(1)
    print("board found: %d children" % board.childCount, flush=True)

    # The 64 squares, each named by its square and what stands on it.
    names = [board.getChildAtIndex(i).name for i in range(64)]
    expected = start_position_names()
    if names != expected:
        fail("square names: %s" % [(n, e) for n, e in zip(names, expected) if n != e][:8])
    else:
        print("64 squares read: %s ... %s" % (names[0], names[63]), flush=True)

    # The keys go to the window; the board has them from the start. Its focused square is the
    # cursor's.
    activate_window()
    focused = wait_for("the focused square", lambda: find(
        board, lambda o: o.getRole() == pyatspi.ROLE_LIST_ITEM
        and o.getState().contains(pyatspi.STATE_FOCUSED)))
    if focused is not None:
        print("focused square: " + focused.name, flush=True)
        if focused.name != "e2, white pawn":
            fail("the cursor starts on e2, the focus is on " + focused.name)

    # Typed "e4" and Enter: the move is played and the squares say so.
    subprocess.run(["xdotool", "type", "--delay", "80", "e4"], check=False)
    key("Return")
    if wait_for("e4 to hold a white pawn", lambda: square(board, "e4").name == "e4, white pawn"):
        print("typed e4: " + square(board, "e4").name + "; " + square(board, "e2").name,
              flush=True)
    if square(board, "e2").name != "e2, empty":
        fail("e2 after e4: " + square(board, "e2").name)
    if not wait_for("the event of e4's new name", lambda: "e4, white pawn" in names_heard, 30):
        print("names heard: %s" % names_heard[-10:], flush=True)

    # The computer's answer is announced: the status line's message, in words, and the event
    # that tells a screen reader so.
    message = wait_for("the computer's answer on the status line", lambda: find(
        frame, lambda o: o.getRole() == pyatspi.ROLE_NOTIFICATION and o.name.startswith("Black: ")))
    if message is not None:
        announced = message.name
        print("announced: " + announced, flush=True)
        if wait_for("the notification of the answer showing",
                    lambda: announced in notifications_heard, 30):
            print("heard as a notification: %s" % notifications_heard[-3:], flush=True)
        else:
            print("notifications heard: %s" % notifications_heard[-6:], flush=True)
        # The square it names holds a black piece now.
        target = re.findall(r"\b([a-h][1-8])\b", announced.split(",")[0])
        castles = "castles" in announced
        if target and not castles and "black" not in square(board, target[-1]).name:
            fail("the announced square says " + square(board, target[-1]).name)

    # The focus follows the cursor: up from e2 is e3.
    key("Up")
    focused = wait_for("the focus on e3", lambda: find(
        board, lambda o: o.getRole() == pyatspi.ROLE_LIST_ITEM
        and o.getState().contains(pyatspi.STATE_FOCUSED) and o.name.startswith("e3")))
    if focused is not None:
        print("after Up the focus is on: " + focused.name, flush=True)

    # Ctrl+N starts a new game: the pawn is home again.
    key("ctrl+n")
    if wait_for("the new game", lambda: square(board, "e2").name == "e2, white pawn"
                and square(board, "e4").name == "e4, empty"):
        print("Ctrl+N: new game, " + square(board, "e2").name, flush=True)
    moves = find(frame, lambda o: o.name == "Moves")
    if moves is None:
        fail("no move list named Moves")
    elif moves.description != "No moves yet":
        fail("the move list after a new game says: " + moves.description)

    # Ctrl+Q ends the program (no moves, so no question).
    key("ctrl+q")
    try:
        status = app.wait(timeout=WAIT)
        if status != 0:
            fail("exit status %d" % status)
    except subprocess.TimeoutExpired:
        fail("Ctrl+Q did not end the program")
finally:
    stop_program(app)

sys.exit(1 if failures else 0)
