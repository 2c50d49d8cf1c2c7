"""What the window tests that read the program through the AT-SPI accessibility bus share: bounded
waits that serve the bus's events, a search of the accessible tree, and keys typed with xdotool."""

import os
import subprocess
import time

import pyatspi

from gi.repository import GLib

# Every wait is bounded generously: the machine may be busy, and nothing here depends on speed.
WAIT = float(os.environ.get("READER_WAIT", "90"))

failures = []


def fail(text):
    print("FAILED: " + text, flush=True)
    failures.append(text)


def pump():
    """Lets the events that have arrived reach their listeners."""
    context = GLib.MainContext.default()
    while context.iteration(False):
        pass


def wait_for(what, condition, limit=WAIT):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        pump()
        try:
            value = condition()
        except Exception:  # an object that went away meanwhile is asked again
            value = None
        if value:
            return value
        time.sleep(0.1)
    fail("timed out waiting for " + what)
    return None


def find(root, predicate, depth=0):
    if root is None or depth > 30:
        return None
    try:
        if predicate(root):
            return root
        for child in root:
            found = find(child, predicate, depth + 1)
            if found is not None:
                return found
    except Exception:
        return None
    return None


def key(*keys):
    subprocess.run(["xdotool", "key", "--delay", "60"] + list(keys), check=False)


def activate_window():
    """Gives the program's window the keyboard."""
    window = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Talvora"],
                            capture_output=True, text=True).stdout.split()
    if window:
        subprocess.run(["xdotool", "windowactivate", "--sync", window[0]], check=False)


def start_program(binary, workdir):
    """Starts the program in its folder with the accessibility on; its errors go to stderr.log."""
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
    return subprocess.Popen([binary], cwd=workdir, env=env, stdout=subprocess.DEVNULL,
                            stderr=open(os.path.join(workdir, "stderr.log"), "w"))


def stop_program(app):
    """Ends the program if it still runs."""
    if app.poll() is None:
        app.kill()
        app.wait()


def find_window():
    """The program's window on the accessibility bus."""
    desktop = pyatspi.Registry.getDesktop(0)
    return wait_for("the window on the accessibility bus", lambda: find(
        desktop, lambda o: o.getRole() == pyatspi.ROLE_FRAME and o.name.startswith("Talvora")))
