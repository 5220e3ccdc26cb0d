#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads what a screen reader reads of the camera window over AT-SPI.

    atspi_read.py PID WINDOW KEY:NAME ...

Finds the application of process PID on the accessibility bus and in it the
objects named "Title line" and "Viewfinder", and prints their text as one
JSON line: {"step": "start", "Title line": ..., "Viewfinder": ...}. Then for
each KEY:NAME it gives the X window WINDOW the focus, presses KEY (xdotool),
waits until the text of the object NAME changes and prints the texts again
({"step": KEY, ...}). Last comes {"events": [...]}, the object:text-changed
events that arrived (the source's name, "insert" or "delete", the text) and
the objects that came to show (object:state-changed:showing, which Orca
speaks for a notification wherever the focus is: "showing", the source's
name as it was then, its role and its parent's name).
Each read also checks the characters' places on the screen.
Anything that goes wrong is printed as {"error": ...} with status 2.
"""

import json
import subprocess
import sys
import time

NAMES = ("Title line", "Viewfinder")


def say(**fields):
    print(json.dumps(fields), flush=True)


def fail(message):
    say(error=message)
    sys.exit(2)


try:
    import gi

    gi.require_version("Atspi", "2.0")
    from gi.repository import GLib
    import pyatspi
except (ImportError, ValueError) as e:
    fail(f"pyatspi cannot be loaded: {e}")


def pump(seconds=0.0):
    """Lets the events that came in be delivered, for about `seconds`."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while True:
        while context.pending():
            context.iteration(False)
        if time.monotonic() >= end:
            return
        time.sleep(0.02)


def wait_for(what, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        found = what()
        if found:
            return found
        pump(0.1)
    return what()


def application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except GLib.Error:
            continue  # an application that went away
    return None


def find_named(root, names):
    """The objects below root with the given names, searched breadth first."""
    found, queue = {}, [root]
    while queue and len(found) < len(names):
        node = queue.pop(0)
        for i in range(node.childCount):
            child = node.getChildAtIndex(i)
            if child is None:
                continue
            if child.name in names and child.name not in found:
                found[child.name] = child
            queue.append(child)
    return found


def text_of(obj):
    return obj.queryText().getText(0, -1)


def main():
    if len(sys.argv) < 3:
        fail("usage: atspi_read.py PID WINDOW KEY:NAME ...")
    pid, window = int(sys.argv[1]), sys.argv[2]
    steps = [arg.split(":", 1) for arg in sys.argv[3:]]

    events = []

    def on_text_changed(event):
        events.append({"source": event.source.name if event.source else None,
                       "kind": event.type.minor or event.type.detail1,
                       "text": event.any_data if isinstance(event.any_data, str) else None})

    def on_showing(event):
        if not event.detail1 or event.source is None:
            return
        parent = event.source.parent
        events.append({"source": event.source.name, "kind": "showing",
                       "role": event.source.getRoleName(),
                       "parent": parent.name if parent is not None else None})

    # Listening first: the program sends text changes only while someone
    # listens, which the registry tells it.
    pyatspi.Registry.registerEventListener(on_text_changed, "object:text-changed")
    pyatspi.Registry.registerEventListener(on_showing, "object:state-changed:showing")

    app = wait_for(lambda: application(pid), 20)
    if app is None:
        fail(f"no application of process {pid} on the accessibility bus within 20 s")
    objects = wait_for(lambda: (lambda f: f if len(f) == len(NAMES) else None)(
        find_named(app, NAMES)), 10)
    if not objects:
        fail(f"the objects {NAMES} were not found; the application has "
             f"{app.childCount} children")
    for name, obj in objects.items():
        if "Text" not in pyatspi.listInterfaces(obj):
            fail(f"{name} has no text interface: {pyatspi.listInterfaces(obj)}")

    def check_places(name, obj):
        """Each character has a place, the first lies inside its object's
        box (a caption too long for its label is cut at its end), and the
        middle of each place inside the box names its character."""
        box = obj.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        text = obj.queryText()
        for i in range(text.characterCount):
            if text.getText(i, i + 1).isspace():
                continue
            x, y, w, h = text.getCharacterExtents(i, pyatspi.DESKTOP_COORDS)
            cx, cy = x + w // 2, y + h // 2
            inside = (box.x <= cx < box.x + box.width and box.y <= cy < box.y + box.height)
            if w <= 0 or h <= 0 or (i == 0 and not inside):
                fail(f"character {i} of {name} lies at {(x, y, w, h)}, box "
                     f"{(box.x, box.y, box.width, box.height)}")
            if inside and text.getOffsetAtPoint(cx, cy, pyatspi.DESKTOP_COORDS) != i:
                fail(f"the middle of character {i} of {name} does not name it")

    def read(step):
        for name, obj in objects.items():
            check_places(name, obj)
        texts = {name: text_of(obj) for name, obj in objects.items()}
        say(step=step, **texts)
        return texts

    pump(1.0)  # the program learns that someone listens
    texts = read("start")
    for key, name in steps:
        if name not in objects:
            fail(f"unknown object {name}")
        before = texts[name]
        subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True, timeout=10)
        subprocess.run(["xdotool", "key", key], check=True, timeout=10)
        if not wait_for(lambda: text_of(objects[name]) != before, 10):
            fail(f"the text of {name} did not change within 10 s after {key}: {before!r}")
        # The change's events, which follow the change itself.
        wait_for(lambda: any(e["source"] == name for e in events), 3)
        wait_for(lambda: any(e.get("parent") == name for e in events), 3)
        texts = read(key)
    pump(0.5)
    say(events=events)


main()
