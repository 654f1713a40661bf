#!/usr/bin/python3
"""The real program as a user meets it, read from outside the process.

Starts corvane-nlp, reads its widgets' names, states and sizes through the
accessibility tree (AT-SPI) and works it with the pointer and keyboard
(xdotool): load a corpus through the file chooser, train it, watch the
window during the run and after it, generate with the button and with
Enter, read the generated text, move through the controls with Tab, and
read the message boxes; open Prune Model, read its figures and cancel it;
answer the questions about the unsaved memory when clearing it and closing
the window, keep a model's name through the settings and a save; then
change a setting, close the window, start the program again, and find the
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
from gi.repository import GLib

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
        try:
            found = find()
        except GLib.Error as error:
            # A program busy loading or training answers the accessibility
            # bus late; that is "not yet", not a failure.
            if "timeout" not in str(error):
                raise
            found = None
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


def answer_message(app, expected_text, title="Message"):
    texts, ok = wait_for(lambda: message_box(app), "a message box saying " + expected_text)
    check(window_titled(title), "the box saying %r is titled %r" % (expected_text, title))
    check(any(expected_text in text for text in texts), "the box says %r (it says %r)" % (expected_text, texts))
    click(ok)
    wait_for(lambda: message_box(app) is None, "the message box to close")


def question_box(app):
    """The open question about an unsaved memory: (texts, buttons by name), or None."""
    for window in app:
        if window is None or window.getRoleName() not in ("alert", "dialog") or not showing(window):
            continue
        buttons = {node.name: node for node in nodes(window) if node.getRoleName() == "push button"}
        if "Discard" in buttons:
            return [node.name for node in nodes(window) if node.getRoleName() == "label"], buttons
    return None


def answer_question(app, button):
    texts, buttons = wait_for(lambda: question_box(app), "the question about the unsaved memory")
    check(any("has changed since it was last saved" in text for text in texts), "the question says why (%r)" % texts)
    check(sorted(buttons) == ["Cancel", "Discard", "Save"], "it offers Save, Discard and Cancel (%r)" % sorted(buttons))
    click(buttons[button])
    wait_for(lambda: question_box(app) is None, "the question to close")


def press(*keys):
    subprocess.run(["xdotool", "key"] + list(keys), check=True)


def focused(app):
    for node in nodes(app):
        try:
            if pyatspi.STATE_FOCUSED in states(node):
                return node
        except Exception:  # a node that went away meanwhile
            pass
    return None


def alive(node):
    try:
        node.getState()
        return True
    except Exception:
        return False


def text_of(node):
    return node.queryText().getText(0, -1)


def chooser_field(chooser):
    """The name or location field the file chooser shows, or None."""
    for node in nodes(chooser):
        if node.getRoleName() == "text" and showing(node):
            return node
    return None


def choose_file(app, path):
    """Types `path` into the open file chooser and accepts it."""
    chooser = wait_for(lambda: next((window for window in app if window is not None and showing(window) and
                                     window.getRoleName() in ("file chooser", "dialog") and
                                     find(window, "file chooser", visible=False)), None), "the file chooser")
    # Ctrl+L opens the location field of an open chooser; a save chooser
    # shows its name field already. A key sent before the chooser listens
    # is lost, so it is sent until the field is there.
    field = None
    for _ in range(10):
        field = chooser_field(chooser)
        if field is not None:
            break
        press("ctrl+l")
        try:
            field = wait_for(lambda: chooser_field(chooser), "the chooser's location field", 2)
            break
        except AssertionError:
            pass
    check(field is not None, "the file chooser shows a field for the path")
    # Typed key by key, the path would race the field's completion of folder
    # names: all but its last character are put in at once, as a screen
    # reader's user may, and the last is typed, which the chooser needs to
    # take the text as typed.
    click(field)
    field.queryEditableText().setTextContents(path[:-1])
    press("End", path[-1])
    try:
        wait_for(lambda: text_of(field) == path, "the path to be put in", 10)
    except AssertionError:
        raise AssertionError("the chooser's field holds %r, not %r" % (text_of(field), path))
    # The chooser may still be reading the folder named and let the first
    # press pass; it is pressed again until the chooser has closed.
    accept = find(chooser, "push button", "Open") or find(chooser, "push button", "Save")
    for _ in range(5):
        click(accept)
        try:
            wait_for(lambda: not showing(chooser), "the file chooser to close", 3)
            return
        except Exception:  # still open, or gone from the tree already
            if chooser is None or not alive(chooser):
                return
    raise AssertionError("the file chooser did not take " + path)


def info_value(app, caption):
    """The value the info panel shows beside `caption`."""
    label = find(app, "label", caption)
    x, y, _, height = extents(label)
    for node in nodes(app):
        if node.getRoleName() == "label" and node is not label and showing(node):
            nx, ny, _, nheight = extents(node)
            if nx > x and abs((ny + nheight // 2) - (y + height // 2)) <= 3:
                return node.name
    return None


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
        steps(app, process)
    finally:
        if process.poll() is None:
            process.terminate()
        process.wait(timeout=30)


def main(program, corpus):
    folder = os.path.dirname(corpus)

    def first_session(app, process):
        session(app, corpus)
        output_and_keyboard(app)
        unsaved_memory(app, folder)
        settings_escape(app)
        check(adventurous_setting(app, True) is False, "Adventurous is off at first, and Escape changed nothing")

    def second_session(app, process):
        session_after_restart(app, corpus)
        closing_with_discard(app, process, folder)

    run_program(program, first_session)
    # Ended from outside, as a crash would end it: what the program keeps
    # must be written when it changes, not only when the window closes.
    run_program(program, second_session)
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
    start_focus = wait_for(lambda: focused(app), "a control to have the focus")
    check(start_focus.name == "Topic Word", "the topic field has the focus at start (%r)" % start_focus.name)

    choose(app, "Data", "Load Data...")
    chooser = wait_for(lambda: find(app, "file chooser") or find(app, "dialog", "Open File~"), "the file chooser")
    check(chooser.name == "Open File~" or find(app, "dialog", "Open File~") is not None, "the chooser asks 'Open File~'")
    choose_file(app, corpus)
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

    word_origins(app)
    next_words(app)
    prune_and_cancel(app)


def kept_figures(dialog):
    """The names of the prune dialog's figures, by what they count."""
    return {caption: node.name for node in nodes(dialog) if node.getRoleName() == "label"
            for caption in ("Neurons kept: ", "Links kept: ") if node.name.startswith(caption)}


def prune_and_cancel(app):
    neurons = info_value(app, "Neurons:")
    choose(app, "Memory", "Prune Model")
    dialog = wait_for(lambda: find(app, "frame", "Prune Model"), "the Prune Model dialog")
    check(window_titled("Prune Model"), "the prune dialog is titled Prune Model")
    check(find(dialog, "spin button", "Minimum activation") is not None, "the minimum activation reads its name")
    figures = kept_figures(dialog)
    check(len(figures) == 2 and (" of %s (" % neurons) in figures.get("Neurons kept: ", ""),
          "the dialog reads the neurons and links kept, of the memory's %s neurons (%r)" % (neurons, figures))
    # The minimum activation has the keyboard's focus: Up raises it.
    press("Up")
    wait_for(lambda: kept_figures(dialog) != figures, "the figures to follow the minimum activation", 10)
    check(find(dialog, "spin button", "Minimum activation").queryValue().currentValue == 3,
          "Up raises the minimum activation from 2 to 3 and the figures follow")
    check(find(dialog, "push button", "Prune") is not None, "the dialog offers Prune")
    click(find(dialog, "push button", "Cancel"))
    wait_for(lambda: find(app, "frame", "Prune Model") is None, "the prune dialog to close")
    check(message_box(app) is None and info_value(app, "Neurons:") == neurons, "Cancel keeps the memory as it was")


def output_and_keyboard(app):
    output = find(app, "panel", "Generated text")
    check(output is not None and output.description.startswith("God"),
          "the output area reads its text to a screen reader (%r)" % (output and output.description[:30]))
    # Enter in the topic field generates, as often as it is pressed, and the
    # newest text stays in view.
    click(find(app, "text", "Topic Word"))
    for _ in range(15):
        before = len(output.description)
        press("Return")
        wait_for(lambda: len(output.description) > before, "Enter in the topic field to generate", 10)
    pane = find(app, "scroll pane", "Generated text")
    bars = [node for node in nodes(pane)
            if node.getRoleName() == "scroll bar" and pyatspi.STATE_VERTICAL in states(node)]
    value = bars[0].queryValue() if bars else None
    check(value is not None and 0 < value.currentValue and value.currentValue >= 0.95 * value.maximumValue,
          "the newest text is in view (scrolled to %r of %r)"
          % (value and value.currentValue, value and value.maximumValue))

    # Tab from the topic field visits every control and comes round again.
    click(find(app, "text", "Topic Word"))
    node = wait_for(lambda: (lambda n: n if n is not None and n.name == "Topic Word" else None)(focused(app)),
                    "the topic field to take the focus")
    text = output.description
    reached = set()
    for _ in range(7):
        previous = (node.getRoleName(), node.name)
        press("Tab")
        node = wait_for(lambda: (lambda n: n if n is not None and (n.getRoleName(), n.name) != previous else None)(
            focused(app)), "Tab to move the focus")
        reached.add((node.getRoleName(), node.name))
    controls = {("push button", "Generate"), ("text", "Topic Word"), ("text", "Target Word"),
                ("push button", "Clear Text"), ("push button", "Export..."), ("panel", "Generated text")}
    check(controls <= reached, "Tab reaches every control (it missed %r)" % (controls - reached))
    check(output.description == text, "Tab wrote nothing into the output area")


def toggle_origins(app):
    click(wait_for(lambda: find(app, "menu", "Style"), "menu Style"))
    click(wait_for(lambda: find(app, "check menu item", "Show Where Words Came From"),
                   "the check item Show Where Words Came From"))


def word_origins(app):
    toggle_origins(app)
    wait_for(lambda: find(app, "label", "order 0, the topic or start word"), "the order legend, named")
    check(find(app, "label", "order 6 or more") is not None, "every entry of the order legend is named")
    toggle_origins(app)
    wait_for(lambda: find(app, "label", "order 0, the topic or start word") is None, "the legend to be hidden")


def toggle_next_words(app):
    click(wait_for(lambda: find(app, "menu", "Style"), "menu Style"))
    click(wait_for(lambda: find(app, "check menu item", "Show Next Words"), "the check item Show Next Words"))


def next_word_rows(app):
    return [node for node in nodes(app) if node.name and node.name[:1].isdigit() and ": " in node.name
            and "percent, seen" in node.name and showing(node)]


def next_words(app):
    toggle_next_words(app)
    topic = find(app, "text", "Topic Word")
    click(topic)
    press("End")
    rows = wait_for(lambda: next_word_rows(app), "the next words after the topic word, named")
    names = sorted(row.name for row in rows)
    check(len(names) >= 2 and names[0].startswith("1: ") and names[1].startswith("2: "),
          "each next word is an item named for screen readers (%r)" % names[:3])
    before = text_of(topic)
    press("alt+1")
    wait_for(lambda: text_of(topic) != before, "Alt+1 to insert the likeliest next word", 10)
    check(text_of(topic).startswith(before), "Alt+1 inserted a word at the caret (%r)" % text_of(topic))
    toggle_next_words(app)
    wait_for(lambda: not next_word_rows(app), "the next words to be hidden")


def rename(app, name):
    choose(app, "Memory", "Settings...")
    field = wait_for(lambda: find(app, "text", "Model Name"), "the Model Name field")
    click(field)
    press("ctrl+a")
    subprocess.run(["xdotool", "type", name], check=True)
    wait_for(lambda: text_of(field) == name, "the name to be typed in")
    click(find(app, "push button", "OK"))
    wait_for(lambda: find(app, "text", "Model Name") is None, "the settings to close")


def save_as(app, path):
    choose(app, "Memory", "Save Model...")
    choose_file(app, path)
    answer_message(app, "Memory Saving is Successful", "Memory is Saved to Disc!")


def load_model(app, path):
    press("ctrl+shift+o")
    choose_file(app, path)
    answer_message(app, "You can now Generate text", "Memory is loaded!")


def unsaved_memory(app, folder):
    neurons = info_value(app, "Neurons:")
    choose(app, "Memory", "Clear Model")
    answer_question(app, "Cancel")
    check(neurons != "0" and info_value(app, "Neurons:") == neurons,
          "Cancel keeps the trained memory (%r neurons)" % neurons)
    press("ctrl+q")
    answer_question(app, "Cancel")
    check(find(app, "frame", "Corvane-nlp") is not None and info_value(app, "Neurons:") == neurons,
          "Cancel keeps the window and the memory")

    # A named model keeps its name through the settings and a save.
    choose(app, "Memory", "Settings...")
    sliders = sorted(node.name for node in nodes(app) if node.getRoleName() == "slider")
    check(sliders == ["Length", "Link Order", "Max. Search", "Sen. Extention", "Threshold"],
          "the settings' sliders read their names (%r)" % sliders)
    check(find(app, "spin button", "Max. Copied Run") is not None, "the Max. Copied Run field reads its name")
    click(wait_for(lambda: find(app, "push button", "Cancel"), "the settings' Cancel button"))
    wait_for(lambda: find(app, "text", "Model Name") is None, "the settings to close")
    rename(app, "Genesis")
    check(info_value(app, "Model:") == "Genesis", "the model is named Genesis")
    saved = os.path.join(folder, "genesis")
    save_as(app, saved)
    check(os.path.exists(saved + ".mem") and not os.path.exists(saved),
          "a name typed without .mem is saved as genesis.mem")
    choose(app, "Memory", "Clear Model")
    answer_message(app, " Memory is now empty!", "Memory is cleared")
    load_model(app, saved + ".mem")
    check(info_value(app, "Model:") == "Genesis", "the loaded model is named Genesis")
    choose(app, "Memory", "Settings...")
    field = wait_for(lambda: find(app, "text", "Model Name"), "the Model Name field")
    check(text_of(field) == "Genesis", "the settings show the loaded model's name (%r)" % text_of(field))
    click(find(app, "push button", "OK"))
    wait_for(lambda: find(app, "text", "Model Name") is None, "the settings to close")
    check(info_value(app, "Model:") == "Genesis", "OK in the settings keeps the name")
    save_as(app, saved + "2.mem")

    rename(app, "Exodus")
    choose(app, "Memory", "Clear Model")
    answer_question(app, "Discard")
    answer_message(app, " Memory is now empty!", "Memory is cleared")
    check(info_value(app, "Neurons:") == "0" and info_value(app, "Model:") == "unnamed", "Discard clears the memory")
    load_model(app, saved + "2.mem")
    check(info_value(app, "Model:") == "Genesis", "the name kept through the settings was saved with the memory")


def settings_escape(app):
    choose(app, "Memory", "Settings...")
    box = wait_for(lambda: find(app, "check box", "Adventurous"), "the Adventurous check box")
    click(box)
    wait_for(lambda: pyatspi.STATE_CHECKED in states(box), "the box to change")
    press("Escape")
    wait_for(lambda: find(app, "check box", "Adventurous") is None, "Escape to close the settings")


def closing_with_discard(app, process, folder):
    recent = "1 genesis2.mem"
    click(wait_for(lambda: find(app, "menu", "Memory"), "menu Memory"))
    click(wait_for(lambda: find(app, "menu item", recent), "menu item " + recent))
    answer_message(app, "You can now Generate text", "Memory is loaded!")
    rename(app, "Exodus")
    press("ctrl+q")
    answer_question(app, "Discard")
    wait_for(lambda: process.poll() is not None, "the program to end", 30)
    check(process.returncode == 0, "Discard closes the window and ends the program (%r)" % process.returncode)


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
