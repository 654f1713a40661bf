#!/usr/bin/python3
"""The real program as a user meets it, read from outside the process.

Starts corvane-nlp, reads its widgets' names, states and sizes through the
accessibility tree (AT-SPI) and works it with the pointer and keyboard
(xdotool): load a corpus through the file chooser, train it, watch the
window during the run and after it, generate, and read the message boxes;
then change a setting, end the program and start it again, and find the
setting and the corpus among the recent files still there.
With CORVANE_SCREENSHOT=PATH set, it saves a picture of the window with the
generated text there.

Run under a display and a session bus:
  xvfb-run -a dbus-run-session -- /usr/bin/python3 accessibility_test.py PROGRAM CORPUS
"""
import os
import subprocess
import sys
import time

import pyatspi

checked = []
failures = []


def check(condition, what):
    print(("ok    " if condition else "FAIL  ") + what, flush=True)
    checked.append(what)
    if not condition:
        failures.append(what)


def wait_for(find, what, seconds=60.0):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = find()
        if found:
            return found
        time.sleep(0.05)
    raise AssertionError("gave up waiting for " + what)


def nodes(root):
    stack = [root]
    while stack:
        node = stack.pop()
        if node is None:
            continue
        yield node
        try:
            stack.extend(node[i] for i in range(node.childCount))
        except Exception:  # a node that went away meanwhile
            pass


def states(node):
    return set(node.getState().getStates())


def showing(node):
    return pyatspi.STATE_SHOWING in states(node)


def enabled(node):
    return pyatspi.STATE_SENSITIVE in states(node)


def extents(node):
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x, box.y, box.width, box.height


def find(root, role, name=None, visible=True):
    for node in nodes(root):
        if node.getRoleName() == role and (name is None or node.name == name) and (not visible or showing(node)):
            return node
    return None


def click(node):
    x, y, width, height = extents(node)
    subprocess.run(["xdotool", "mousemove", str(x + width // 2), str(y + height // 2), "click", "1"], check=True)


def choose(app, menu, item):
    click(wait_for(lambda: find(app, "menu", menu), "menu " + menu))
    click(wait_for(lambda: find(app, "menu item", item), "menu item " + item))


def message_box(app):
    """The open message box: (texts, OK button), or None."""
    for window in app:
        if window is None or window.getRoleName() not in ("alert", "dialog") or not showing(window):
            continue
        ok = find(window, "push button", "OK")
        if ok is not None:
            texts = [node.name for node in nodes(window) if node.getRoleName() == "label"]
            return texts, ok
    return None


def window_titled(title):
    """Whether the X server shows a window with this title (the accessible
    name of a GTK message box is its kind, not its title)."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % title], capture_output=True)
    return found.returncode == 0


def answer_message(app, expected_text):
    texts, ok = wait_for(lambda: message_box(app), "a message box saying " + expected_text)
    check(window_titled("Message"), "the box saying %r is titled 'Message'" % expected_text)
    check(any(expected_text in text for text in texts), "the box says %r (it says %r)" % (expected_text, texts))
    click(ok)
    wait_for(lambda: message_box(app) is None, "the message box to close")


def start(program):
    # The accessibility bus starts on first use; a program started before it
    # is up never registers, so ask for it first.
    pyatspi.Registry.getDesktop(0).childCount
    environment = dict(os.environ)
    environment.pop("NO_AT_BRIDGE", None)
    process = subprocess.Popen([program], env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def application():
        for app in pyatspi.Registry.getDesktop(0):
            try:
                if app is not None and app.get_process_id() == process.pid and find(app, "frame", "Corvane-nlp"):
                    return app
            except Exception:  # an earlier program still leaving the bus
                pass
        return None

    return process, wait_for(application, "the main window")


def run_program(program, steps):
    process, app = start(program)
    try:
        steps(app)
    finally:
        process.terminate()
        process.wait(timeout=30)


def main(program, corpus):
    def first_session(app):
        session(app, corpus)
        check(adventurous_setting(app, True) is False, "Adventurous is off at first")

    run_program(program, first_session)
    # Ended from outside, as a crash would end it: what the program keeps
    # must be written when it changes, not only when the window closes.
    run_program(program, lambda app: session_after_restart(app, corpus))
    print("%d passed, %d failed" % (len(checked) - len(failures), len(failures)))
    return 1 if failures else 0


def session(app, corpus):
    gauge = find(app, "progress bar", "Training progress", visible=False)
    check(gauge is not None and not showing(gauge), "no progress bar is shown at start; it is named")
    for role, name in (("text", "Topic Word"), ("text", "Target Word"), ("icon", "Robot at rest"),
                       ("icon", "Corvane logo"), ("panel", "Growth chart")):
        check(find(app, role, name) is not None, "the %s reads '%s' to a screen reader" % (role, name))
    robots = [node for node in nodes(app) if node.getRoleName() == "icon" and node.name == "Robot at work"]
    check(len(robots) == 3 and not any(showing(robot) for robot in robots), "three hidden, named robot frames")
    check(find(app, "label", "idle") is not None, "the status reads idle")

    choose(app, "Data", "Load Data...")
    chooser = wait_for(lambda: find(app, "file chooser") or find(app, "dialog", "Open File~"), "the file chooser")
    check(chooser.name == "Open File~" or find(app, "dialog", "Open File~") is not None, "the chooser asks 'Open File~'")
    subprocess.run(["xdotool", "key", "ctrl+l"], check=True)
    wait_for(lambda: find(chooser, "text"), "the chooser's location field")  # shown with the focus in it
    subprocess.run(["xdotool", "type", "--delay", "5", corpus], check=True)
    subprocess.run(["xdotool", "key", "Return"], check=True)
    answer_message(app, "Data Loaded Successfully!")
    gauge = find(app, "progress bar", visible=False)
    check(not showing(gauge), "no progress bar is shown once the corpus is loaded")

    choose(app, "Memory", "Train Model")
    stop = wait_for(lambda: find(app, "push button", "Stop Training"), "the Stop Training button", 10)
    check(enabled(stop), "Stop Training can be pressed during the run")
    generate = find(app, "push button", "Generate")
    check(generate is not None and not enabled(generate), "Generate is off during the run")
    menus = [find(app, "menu", name) for name in ("Data", "Memory", "Style", "Help")]
    check(all(menu is not None and not enabled(menu) for menu in menus), "the four menus are off during the run")
    gauge = wait_for(lambda: find(app, "progress bar"), "the progress bar", 10)
    check(extents(gauge)[2] == 150 and extents(gauge)[3] > 0, "the progress bar is 150 pixels wide (%r)" % (extents(gauge),))

    answer_message(app, "Training Complete!")
    check(find(app, "push button", "Clear Text") is not None, "the button reads Clear Text again")
    check(enabled(find(app, "push button", "Generate")), "Generate is on again")
    check(all(enabled(find(app, "menu", name)) for name in ("Data", "Memory", "Style", "Help")), "the menus are on again")
    gauge = find(app, "progress bar", visible=False)
    check(not showing(gauge), "no progress bar is shown after the run")
    check(find(app, "label", "idle") is not None, "the status reads idle after the run")

    topic = find(app, "text", "Topic Word")
    target = find(app, "text", "Target Word")
    check(extents(topic)[0] < extents(target)[0], "the topic field comes before the target field")
    click(topic)
    subprocess.run(["xdotool", "type", "God"], check=True)
    click(find(app, "push button", "Generate"))
    wait_for(lambda: find(app, "label", "generating..."), "the robot animation", 10)
    wait_for(lambda: find(app, "label", "idle"), "the robot to come to rest", 10)
    check(message_box(app) is None, "a known topic word writes text without a message")
    shot = os.environ.get("CORVANE_SCREENSHOT")
    if shot:
        x, y, width, height = extents(find(app, "frame", "Corvane-nlp"))
        subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (width, height, x, y), "+repage",
                        "-strip", "png:" + shot], check=True)

    choose(app, "Memory", "Prune Model")
    texts, ok = wait_for(lambda: message_box(app), "the Prune Memory box")
    check(window_titled("Prune Memory"), "a box with a caption of its own is titled with it")
    click(ok)


def adventurous_setting(app, wanted=None):
    """Opens the settings, reads the Adventurous box, sets it to `wanted`
    (if given) and closes them with OK; returns the state found."""
    choose(app, "Memory", "Settings...")
    box = wait_for(lambda: find(app, "check box", "Adventurous"), "the Adventurous check box")
    found = pyatspi.STATE_CHECKED in states(box)
    if wanted is not None and found != wanted:
        click(box)
        wait_for(lambda: (pyatspi.STATE_CHECKED in states(box)) == wanted, "the box to change")
    click(find(app, "push button", "OK"))
    wait_for(lambda: find(app, "check box", "Adventurous") is None, "the settings to close")
    return found


def session_after_restart(app, corpus):
    check(adventurous_setting(app) is True, "a setting changed in the last session is kept")
    recent = "1 " + os.path.basename(corpus)
    click(wait_for(lambda: find(app, "menu", "Data"), "menu Data"))
    item = wait_for(lambda: find(app, "menu item", recent, visible=False), "the recent file " + recent, 10)
    check(item is not None, "the Data menu lists the corpus loaded in the last session as %r" % recent)
    click(wait_for(lambda: find(app, "menu item", recent), "menu item " + recent))
    answer_message(app, "Data Loaded Successfully!")


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
