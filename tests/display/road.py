#!/usr/bin/python3
"""The whole road of a candidate on a real X server, as a person takes it.

For each edition given, on a private desktop (Xvfb, with or without a window manager, a D-Bus
session and the accessibility bus), the built program is started on a freshly built sample bank
and driven with real mouse clicks and key presses (xdotool) at the places where its controls
are drawn: the menu, the name prompt, the exam information and the notice, the exam screen with
its show-answer and exhibit windows, the score sheet, the wrong answers, a second exam, the
answer-key review, every Help page and the About box, and Exit. Every window that comes up must
be mapped, at least its minimum and a usable size, on the screen and not blank in a screenshot;
its key texts must be readable through AT-SPI. A maximised window must fill the screen.

The road is taken one of three ways (--by): with the mouse and a few keys as most people do; by
keyboard only (menus by their access keys, Tab and Space, Enter, buttons by their access keys);
or through AT-SPI actions only, as a screen reader does, without any mouse or key event. Each
way answers questions right and one wrong, and the score sheet and the bank must show exactly
those answers. Every window is audited as a screen reader finds it, and laid out: every control
inside its window and apart from the others. --scale 2 runs the programs with QT_SCALE_FACTOR=2
on a 2560x1600 screen.

  road.py --bin-dir DIR --bank-tool PATH --banks DIR [--no-wm] [--edition pro] [--edition demo]
          [--by mouse|keyboard|atspi] [--scale 2] [--screenshots DIR]
  road.py --installed LAUNCHER --edition pro ...   (the launcher of an installed package)
"""

import argparse
import math
import os
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop as d  # noqa: E402
from desktop import Failure, find, wait_for  # noqa: E402

EDITIONS = {
    "pro": dict(bank="tavro09.mdb", source="tavro09", exams=3, draw=60,
                exam_item="Pelnor Tavro Exam #1", review_item="Review Exam #1",
                exam_title="Exam #1", wrong_title="Exam #1 wrong answers",
                review_title="Review - Exam #1", show_answer="Show Answer", exhibit="Exhibit",
                notice="You will have 60 questions and 75 minutes or less to answer.",
                hides_for_exhibit=True),
    "demo": dict(bank="tavro009.mdb", source="tavro009", exams=1, draw=20,
                 exam_item="Pelnor Tavro Exam #1 Demo", review_item="Review Exam #1 Demo",
                 exam_title="Demo Exam", wrong_title="Correct Answers -Demo Exam",
                 review_title="Review - Demo Exam ", show_answer="Show Answer!",
                 exhibit="Image",
                 notice="You will have 20 questions and 15 minutes or less to answer.",
                 hides_for_exhibit=False),
}
HELP_PAGES = [("Navigation", "Navigation"), ("Certification", "Certification.."),
              ("Read Me", "Read Me"), ("Ordering", "Ordering")]
CANDIDATE = "Ada Lovelace"
# Questions of the first exam answered right, then one answered wrong.
ANSWERED_RIGHT = 3
# Controls that a person reads or uses one by one and that must not cover each other.
LAID_OUT = {"push button", "check box", "radio button", "label", "text", "image", "link",
            "combo box", "spin button", "toggle button", "table"}
START = time.monotonic()


def _pyatspi():
    import pyatspi

    return pyatspi


class Road:
    def __init__(self, desk, program, edition, shots=None, by="mouse", bank=None,
                 every_shot=False):
        self.desk = desk
        self.program = program
        self.ed = EDITIONS[edition]
        self.name = edition
        self.shots = shots
        self.by = by
        self.bank = bank
        self.every_shot = every_shot  # a screenshot of every window, named after its title
        self.seen = set()
        # The main window's title: it names a bank of the candidate's own when one is in use.
        self.main_title = "Corvanti"

    # What a person sees.
    def look(self, title, maximised=False, texts=(), shot=None):
        """Checks the window with this title as a person would see it; returns its frame."""
        if os.environ.get("ROAD_TRACE"):
            print(f"{time.monotonic() - START:7.1f} look {title}", flush=True)
        win = self.program.window(title)
        self.check_all_windows()
        screen_w, screen_h = self.desk.width, self.desk.height
        if maximised and (win.w < screen_w - 20 or win.h < screen_h - 80):
            raise Failure(f"{win} should fill the {screen_w}x{screen_h} screen")
        frame = self.program.frame(title)
        self.audit(frame, title)
        self.layout(frame, title)
        for text in texts:
            wait_for(f"{text!r} readable in {title!r}", lambda: text in d.all_text(frame))
        if self.every_shot and self.shots:
            shot = re.sub(r"[^a-z0-9]+", "-", title.lower()).strip("-")
        if shot and self.shots:
            time.sleep(0.3)  # let the last paint reach the server
            self.desk.screenshot(os.path.join(self.shots, f"{shot}.png"))
        self.seen.add(title)
        return frame

    def check_all_windows(self, settle=5.0):
        """Every window on show is mapped, usable, on the screen, and not blank.

        A window just mapped may still be placed and sized by the window manager, later on a
        busy machine: only what is still wrong once that has settled counts."""
        deadline = time.monotonic() + settle
        while True:
            windows = self.program.windows()
            findings = []
            for win in windows:
                least_w, least_h = max(win.min_w, d.USABLE_W), max(win.min_h, d.USABLE_H)
                if win.w < least_w or win.h < least_h:
                    findings.append(f"{win} is smaller than {least_w}x{least_h}")
                if win.x < 0 or win.y < 0 or win.x + win.w > self.desk.width or \
                        win.y + win.h > self.desk.height:
                    findings.append(f"{win} does not lie on the {self.desk.width}x"
                                    f"{self.desk.height} screen")
                if not win.title.strip():
                    findings.append(f"{win} has no title")
            if not findings:
                break
            if time.monotonic() > deadline:
                raise Failure("; ".join(findings))
            time.sleep(0.1)
        for win in windows:
            self.not_blank(win)

    def audit(self, frame, title):
        """Every control a person can use is one a screen reader can name and press, and every
        text a person reads is one it can read."""
        pyatspi = _pyatspi()
        pressable = {"push button", "check box", "radio button", "menu item", "link",
                     "toggle button"}
        named = pressable | {"text", "image", "table", "page tab", "combo box", "spin button"}
        findings = []
        if not d.normalise(frame.name):
            findings.append(f"a {frame.getRoleName()} without a title")
        # A window is a frame or a dialog: a screen reader reads neither the title nor the
        # arrival of a filler or a panel.
        if frame.getRoleName() not in ("frame", "dialog", "alert"):
            findings.append(f"a window that is a {frame.getRoleName()}, not a frame or a dialog")
        for a in d.descendants(frame):
            role = a.getRoleName()
            state = a.getState()
            if role in ("unknown", "invalid"):
                findings.append(f"a control without a role: {a.name!r}")
            elif role in named and not d.normalise(a.name):
                findings.append(f"a {role} without a name")
            elif role in pressable and not d.actions(a) and \
                    not state.contains(pyatspi.STATE_READ_ONLY) and \
                    not (role == "push button" and not state.contains(pyatspi.STATE_ENABLED)):
                # A button disabled for now (Practice Selected with nothing selected) offers
                # no action until it is enabled; a screen reader says it is unavailable.
                findings.append(f"a {role} {a.name!r} that cannot be pressed")
            elif role == "label" and not d.text_of(a).strip():
                findings.append("a label whose text a screen reader cannot read")
            elif role in ("image", "icon", "panel", "filler") and \
                    state.contains(pyatspi.STATE_FOCUSABLE) and not d.actions(a):
                # Takes the focus, so takes keys and clicks, yet offers nothing to press. (A
                # label may: a value such as the score is reached by Tab to be read.)
                findings.append(f"a {role} {a.name!r} that takes the focus without an action")
        if findings:
            raise Failure(f"{title!r} to a screen reader: " + "; ".join(findings))

    def layout(self, frame, title, settle=3.0):
        """Every control lies inside its window, shows its whole text, and covers no other.

        A window that has just been shown or maximised lays itself out again as the window
        manager and its first texts arrive, and the extents read in between mix two layouts: only
        what is still wrong once that has settled counts."""
        deadline = time.monotonic() + settle
        while True:
            findings = self.layout_findings(frame)
            if not findings:
                return
            if time.monotonic() > deadline:
                raise Failure(f"{title!r} laid out badly: " + "; ".join(findings))
            time.sleep(0.25)

    def layout_findings(self, frame):
        pyatspi = _pyatspi()
        wx, wy, ww, wh = d.extents(frame)
        boxes, findings = [], []
        for a in d.descendants(frame):
            role = a.getRoleName()
            if role not in LAID_OUT:
                continue
            x, y, w, h = d.extents(a)
            what = f"the {role} {d.text_of(a)[:40]!r}"
            if w <= 0 or h <= 0:
                findings.append(f"{what} has no area")
                continue
            if x < wx or y < wy or x + w > wx + ww or y + h > wy + wh:
                findings.append(f"{what} at {w}x{h}+{x}+{y} is cut by the window "
                                f"{ww}x{wh}+{wx}+{wy}")
            if role == "label":
                try:
                    text = a.queryText()
                    if text.characterCount:
                        tx, ty, tw, th = (v * d.ATSPI_SCALE for v in text.getRangeExtents(
                            0, text.characterCount, pyatspi.DESKTOP_COORDS))
                        if tw > 0 and (tx < x - 1 or tx + tw > x + w + 1 or
                                       ty + th > y + h + 1):
                            findings.append(f"{what} is wider or taller than its place "
                                            f"({tw}x{th} in {w}x{h})")
                except NotImplementedError:
                    pass
            # A control inside another (the text field of an editable combo box) lies within
            # it by nature.
            ancestors = []
            up = a.parent
            while up is not None and len(ancestors) < 8:
                ancestors.append(up)
                up = up.parent
            for other, (ox, oy, ow, oh), acc in boxes:
                if x < ox + ow and ox < x + w and y < oy + oh and oy < y + h and \
                        not any(acc == up for up in ancestors):
                    findings.append(f"{what} covers {other}")
            boxes.append((what, (x, y, w, h), a))
        return findings

    def not_blank(self, win):
        def colours():
            # One grab of the window's place, counted where it is grabbed: no picture file is
            # written and read back.
            out = self.desk.run(["import", "-window", "root", "-crop",
                                 "{2}x{3}+{0}+{1}".format(*win.geometry), "+repage",
                                 "-format", "%k", "info:"]).stdout
            return int(out.strip() or 0) > 4

        wait_for(f"{win} to show something other than one colour", colours, 5)

    # What a person does, by the way this road is taken.
    def activate(self, target):
        """Presses a button, a link or a menu item by mouse, by key or by its AT-SPI action."""
        if self.by == "mouse":
            self.desk.click_at(*d.centre(target))
        elif self.by == "keyboard":
            binding = d.key_binding(target)
            if binding.startswith("Alt+") and target.getRoleName() == "push button":
                self.desk.key(binding.lower())
            else:
                self.focus(target)
                self.desk.key("space")
        else:
            d.do_action(target, ["Press", "press", "Click", "click"])

    def click(self, frame, name, role=None):
        target = find(frame, role=role, name=name)
        self.activate(target)
        return target

    def focus(self, target):
        """Tabs until the control has the keyboard focus: Tab must reach it."""
        pyatspi = _pyatspi()
        for _ in range(60):
            if d.has_state(target, pyatspi.STATE_FOCUSED):
                return
            self.desk.key("Tab")
            time.sleep(0.05)
        raise Failure(f"Tab never reaches the {target.getRoleName()} {target.name!r}")

    def tick(self, box):
        """Ticks a check box or chooses an option button, and waits until it shows."""
        pyatspi = _pyatspi()
        checked = lambda: d.has_state(box, pyatspi.STATE_CHECKED)
        if checked():
            return
        if self.by == "mouse":
            self.desk.click_at(*d.centre(box))
        elif self.by == "atspi":
            d.do_action(box, ["Toggle", "toggle", "Press", "Click", "click"])
        elif box.getRoleName() == "radio button":
            # Tab enters the group at its chosen or first button; the arrows move the choice.
            group = [a for a in d.descendants(box.parent) if a.getRoleName() == "radio button"]
            for _ in range(60):
                if any(d.has_state(b, pyatspi.STATE_FOCUSED) for b in group):
                    break
                self.desk.key("Tab")
                time.sleep(0.05)
            else:
                raise Failure(f"Tab never reaches the option buttons of {box.name!r}")
            for _ in range(len(group)):
                at = next(i for i, b in enumerate(group)
                          if d.has_state(b, pyatspi.STATE_FOCUSED))
                want = next(i for i, b in enumerate(group) if d.normalise(b.name) ==
                            d.normalise(box.name))
                if at == want:
                    break
                self.desk.key("Down" if want > at else "Up")
                wait_for("the focus to move in the option group",
                         lambda: not d.has_state(group[at], pyatspi.STATE_FOCUSED), 5)
            if not checked():
                self.desk.key("space")
        else:
            self.focus(box)
            self.desk.key("space")
        wait_for(f"{box.name!r} to be chosen", checked)

    def menu(self, title, item):
        pyatspi = _pyatspi()
        main = self.program.frame(self.main_title)
        bar_item = find(main, role="menu item", name=title)
        entry = find(bar_item, role="menu item", name=item, showing_only=False)
        if self.by == "atspi":
            # An item that opens the modal name prompt answers only when the prompt closes.
            d.do_action(bar_item, ["ShowMenu", "Press", "Click"])
            wait_for("the menu to open", lambda: d.has_state(entry, pyatspi.STATE_SHOWING))
            d.do_action(entry, ["Press", "Click"], wait=False)
            return
        if self.by == "mouse":
            self.desk.click_at(*d.centre(bar_item))
        else:
            self.desk.key(d.key_binding(bar_item).lower())
        wait_for("the menu to open", lambda: d.centre(entry))
        if self.shots and title == "Exam" and "main" not in self.seen:
            time.sleep(0.3)
            self.desk.screenshot(os.path.join(self.shots, "main-window.png"))
            self.seen.add("main")
        if self.by == "mouse":
            self.desk.click_at(*d.centre(entry))
            return
        # An access key that several enabled items share moves to the next of them; Enter
        # then takes the one reached.
        letter = d.key_binding(entry)[-1:].lower()
        if not letter:
            raise Failure(f"the menu item {item!r} has no access key")
        sharing = [a for a in bar_item[0]
                   if a.getRoleName() == "menu item" and
                   d.key_binding(a)[-1:].lower() == letter and
                   d.has_state(a, pyatspi.STATE_ENABLED)]
        if len(sharing) == 1:
            self.desk.key(letter)
            return
        for _ in range(len(sharing)):
            self.desk.key(letter)
            time.sleep(0.1)
            if d.has_state(entry, pyatspi.STATE_SELECTED) or \
                    d.has_state(entry, pyatspi.STATE_FOCUSED):
                break
        else:
            raise Failure(f"the access key {letter!r} never reaches the menu item {item!r}")
        self.desk.key("Return")

    def answer_box(self, text):
        """Answers the message box that says text with its Yes (or OK) button."""
        def box():
            for child in self.program.app():
                if child is not None and text in d.all_text(child):
                    return child
            return None

        frame = wait_for(f"a message saying {text!r}", box)
        self.check_all_windows()
        self.audit(frame, text)
        for button in ("Yes", "OK"):
            try:
                target = find(frame, role="push button", name=button, timeout=2)
            except Failure:
                continue
            self.activate(target)
            return
        raise Failure(f"no Yes or OK in the message {text!r}")

    # The road.
    def run(self):
        ed = self.ed
        self.look("Corvanti", maximised=True)
        self.take_exam(first=True)
        if ed["exams"] > 1:
            self.take_exam(first=False)
        self.review_key()
        self.progress()
        self.help_pages()
        self.menu("Exam", "Exit")
        self.answer_box("Do you really want to Quit?")
        wait_for("the program to end", self.program.exited, 15)
        if self.program.proc.returncode != 0:
            raise Failure(f"the program ended with status {self.program.proc.returncode}")

    def start_exam(self, item):
        ed = self.ed
        self.menu("Exam", item)
        prompt = self.look("Type_Name", texts=["Please Type your Name"])
        box = find(prompt, role="text", name="Please Type your Name")
        if self.by == "mouse":
            self.desk.click_at(*d.centre(box))
        if self.by == "atspi":
            box.queryEditableText().setTextContents(CANDIDATE)
            wait_for("the name in the prompt", lambda: CANDIDATE in d.text_of(box))
        else:
            wait_for("the name box to have the focus",
                     lambda: d.has_state(box, _pyatspi().STATE_FOCUSED))
            self.desk.key("ctrl+a")
            self.desk.type(CANDIDATE)
        if self.by == "keyboard":
            self.desk.key("Return")  # OK is the prompt's default button
        else:
            self.click(prompt, "OK", role="push button")
        splash = self.splash()
        self.click(splash, "Next", role="push button")
        notice = self.look("Please Note...", texts=[ed["notice"]])
        if self.by == "keyboard":
            self.desk.key("Return")  # OK is the notice's default button
        else:
            self.click(notice, "OK", role="push button")

    def splash(self):
        # The exam information window has no frame of its own; the screen reader knows it by
        # its accessible name.
        frame = self.program.frame("Exam information")
        self.check_all_windows()
        self.audit(frame, "Exam information")
        self.layout(frame, "Exam information")
        for text in ("Pelnor Tavro Practice Exam", "Version 3.1.0", str(self.ed["draw"])):
            wait_for(f"{text!r} on the exam information",
                     lambda: text in d.all_text(frame))
        return frame

    def take_exam(self, first):
        ed = self.ed
        title = ed["exam_title"] if first else "Exam #2"
        self.start_exam(ed["exam_item"] if first else "Pelnor Tavro Exam #2")
        exam = self.look(title, maximised=True, texts=["Question No.", "Time Left"])
        given = {}
        if first:
            # Questions answered right, one answered wrong, each stored when the screen moves.
            for number in range(1, ANSWERED_RIGHT + 2):
                self.number_reads(exam, str(number))
                exam, qid, chosen = self.answer(exam, title, right=number <= ANSWERED_RIGHT)
                given[qid] = chosen
                self.click(exam, "Next Question", role="push button")
                # A screen reader's press lands a moment later: wait for the move.
                self.number_reads(exam, str(number + 1))
            self.open_exhibit(exam, title)
            self.overview(exam, title)
        self.click(exam, "End Exam", role="push button")
        sheet = self.look("Score Sheet", maximised=True,
                          texts=[CANDIDATE, "690/1000", "Sorry, please try again!"],
                          shot="score-sheet" if first else None)
        if first:
            # The rest of the draw is unanswered, so wrong.
            wrong = ed["draw"] - ANSWERED_RIGHT
            score = math.floor((ed["draw"] - wrong) / ed["draw"] * 1000)
            wait_for(f"the score {score}/1000", lambda: f"{score}/1000" in d.all_text(sheet))
            self.values_reached_by_tab(sheet, [f"{score}/1000", "690/1000",
                                               "Sorry, please try again!"])
            self.stored(1, given)
            self.wrong_answers(sheet)
            sheet = self.look("Score Sheet", maximised=True)
        self.click(sheet, "Exit", role="push button")
        self.look("Corvanti", maximised=True)

    def values_reached_by_tab(self, sheet, values):
        """The score sheet's values and both grids take the focus, so Tab reaches them."""
        pyatspi = _pyatspi()
        controls = list(d.descendants(sheet))
        for value in values:
            label = next((a for a in controls if a.getRoleName() == "label" and
                          d.text_of(a).strip() == value), None)
            if label is None or not d.has_state(label, pyatspi.STATE_FOCUSABLE):
                raise Failure(f"the score sheet's {value!r} cannot be reached by Tab")
        grids = [a for a in controls if a.getRoleName() == "table"]
        if len(grids) != 2 or not all(d.has_state(g, pyatspi.STATE_FOCUSABLE) for g in grids):
            raise Failure("the score sheet's section grids cannot be reached by Tab")

    def number_reads(self, exam, number):
        wait_for(f"question number {number} readable",
                 lambda: any(a.getRoleName() == "label" and d.text_of(a).strip() == number
                             for a in d.descendants(exam)))

    def answer(self, exam, title, right):
        """Looks up the right choices in the show-answer window and gives them, or a wrong one.

        Returns the exam screen, the question's ID and the choices given."""
        ed = self.ed
        pyatspi = _pyatspi()
        qid = d.text_only(find(exam, role="text", name="ID")).strip()
        self.click(exam, "Show Answer Now", role="push button")
        shown = self.look(ed["show_answer"], maximised=True, texts=["Explanation"],
                          shot="show-answer" if self.shots and right else None)
        # Each is named "Correct choice A: <its answer>".
        def correct_choice(n):
            prefix = f"correct choice {'ABCD'[n - 1]}".lower()
            return next(a for a in d.descendants(shown) if a.getRoleName() == "check box" and
                        d.normalise(a.name).startswith(prefix))

        correct = wait_for("the correct choices", lambda: [
            n for n in range(1, 5)
            if correct_choice(n).getState().contains(pyatspi.STATE_CHECKED)])
        self.click(shown, "Return", role="push button")
        exam = self.look(title, maximised=True)
        chosen = correct if right else [next(n for n in range(1, 5) if n not in correct)]
        for n in chosen:
            self.tick(self.choice(exam, n))
        if self.shots and right:
            time.sleep(0.3)
            self.desk.screenshot(os.path.join(self.shots, "exam-screen.png"))
        return exam, qid, chosen

    @staticmethod
    def choice(exam, n):
        """The check box or option button of choice n, named by its letter and its answer."""
        letter = "ABCD"[n - 1]
        return wait_for(f"choice {letter}", lambda: next(
            (a for a in d.descendants(exam)
             if a.getRoleName() in ("check box", "radio button") and
             (a.name == letter or a.name.startswith(letter + ": "))), None), 10)

    def stored(self, exam_number, given):
        """The bank holds every answer given, as the candidate gave it."""
        if not self.bank:
            return
        with sqlite3.connect(f"file:{self.bank}?mode=ro", uri=True, timeout=10) as bank:
            for qid, chosen in given.items():
                row = bank.execute(
                    f"SELECT correctanswer1, correctanswer2, correctanswer3, correctanswer4 "
                    f"FROM exam{exam_number} WHERE ID = ?", (int(qid),)).fetchone()
                want = tuple(1 if n in chosen else 0 for n in range(1, 5))
                if row is None or tuple(int(v) for v in row) != want:
                    raise Failure(f"question {qid} of exam {exam_number} is stored as {row}, "
                                  f"not as the choices {chosen} given")

    def open_exhibit(self, exam, title):
        """Moves on to a question that refers to an exhibit and opens the exhibit."""
        ed = self.ed
        # The question box is named by its number: "Question 7 of 60".
        question = wait_for("the question box", lambda: next(
            (a for a in d.descendants(exam) if a.getRoleName() == "text" and
             re.match(r"question \d+ of \d+$", d.normalise(a.name))), None))
        next_button = find(exam, role="push button", name="Next Question")
        for _ in range(ed["draw"]):
            if "exhibit" in d.text_of(question).lower():
                break
            before = d.text_of(question)
            self.activate(next_button)
            wait_for("the next question", lambda: d.text_of(question) != before, 5)
        else:
            raise Failure("no question of the draw refers to an exhibit")
        button = wait_for("the exhibit button", lambda: next(
            (a for a in d.descendants(exam)
             if d.normalise(a.name) in ("diagram", "exhibit", "e x h i b i t")
             and "Press" in d.actions(a)), None))
        self.activate(button)
        shown = self.look(ed["exhibit"], maximised=True, shot="exhibit")
        find(shown, name="Exhibit picture")
        self.click(shown, "Return", role="push button")
        self.program.no_window(ed["exhibit"])
        self.look(title, maximised=True)

    def overview(self, exam, title):
        """Marks the question on show, finds it marked in the overview, and jumps to the first."""
        self.tick(find(exam, role="check box", name="Mark for review"))
        self.click(exam, "Overview", role="push button")
        table = self.look("Overview", texts=["Marked", "Not answered"], shot="overview")
        grid = find(table, role="table")
        first = wait_for("the first row of the overview",
                         lambda: grid.queryTable().getAccessibleAt(0, 0))
        pyatspi = _pyatspi()
        if self.by == "mouse":
            # The table opens at the question on show: the wheel brings the first row into view,
            # then a click chooses it. Qt calls a row under the header "showing", so the wheel
            # turns every time; it lands a moment later, and a click that found the row still
            # moving is made again.
            def clicked_first():
                self.desk.wheel_up(*d.centre(grid), clicks=25)
                time.sleep(0.3)
                self.desk.click_at(*d.centre(first))
                return wait_for("the click to land",
                                lambda: d.has_state(first, pyatspi.STATE_SELECTED), 1.0)

            wait_for("the first row chosen by the mouse", clicked_first, 20, 0.3)
        elif self.by == "keyboard":
            self.focus(grid)
            self.desk.key("ctrl+Home")
        else:
            grid.queryTable().addRowSelection(0)
        wait_for("the first row chosen", lambda: d.has_state(first, pyatspi.STATE_SELECTED))
        self.click(table, "Go to question", role="push button")
        self.program.no_window("Overview")
        self.number_reads(self.look(title, maximised=True), "1")

    def progress(self):
        """The finished exams are in the progress history."""
        self.menu("Review", "Progress...")
        progress = self.look("Progress", texts=[CANDIDATE], shot="progress")
        self.click(progress, "Close", role="push button")
        self.program.no_window("Progress")

    def wrong_answers(self, sheet):
        ed = self.ed
        self.click(sheet, "View Wrong Answers", role="push button")
        wrong = self.look(ed["wrong_title"], maximised=True,
                          texts=["Correct Choice(s):", "Your Choice(s):", "Explanation"],
                          shot="wrong-answers")
        self.click(wrong, "Next Question", role="push button")
        self.click(wrong, "Score Report", role="push button")
        self.program.no_window(ed["wrong_title"])

    def review_key(self):
        ed = self.ed
        self.menu("Review", ed["review_item"])
        review = self.look(ed["review_title"], maximised=True, texts=["Question"],
                           shot="key-review")
        self.click(review, "Next Question", role="push button")
        self.click(review, "End", role="push button")
        self.look("Corvanti", maximised=True)

    def help_pages(self):
        for item, title in HELP_PAGES:
            self.menu("Help", item)
            page = self.look(title, maximised=True)
            self.click(page, "Return", role="push button")
            self.program.no_window(title)
        self.menu("Help", "About")
        about = self.look("About Corvanti", texts=["Version 3.1.0"])
        self.click(about, "OK", role="push button")
        self.program.no_window("About Corvanti")


def build_bank(args, edition, work):
    ed = EDITIONS[edition]
    subprocess.run([args.bank_tool, "build", os.path.join(args.banks, ed["source"]),
                    os.path.join(work, ed["bank"])], check=True, stdout=subprocess.DEVNULL)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--bin-dir")
    parser.add_argument("--bank-tool")
    parser.add_argument("--banks")
    parser.add_argument("--installed", help="an installed launcher that finds its own bank")
    parser.add_argument("--home", help="the home folder for an installed launcher")
    parser.add_argument("--edition", action="append", choices=sorted(EDITIONS))
    parser.add_argument("--no-wm", action="store_true", help="no window manager")
    parser.add_argument("--screenshots", help="a folder for PNGs of the main screens")
    parser.add_argument("--by", choices=("mouse", "keyboard", "atspi"), default="mouse",
                        help="mouse and keys, keyboard only, or AT-SPI actions only")
    parser.add_argument("--scale", type=int, default=1,
                        help="QT_SCALE_FACTOR, on a screen that much larger (2: 2560x1600)")
    args = parser.parse_args()
    for path in ("bin_dir", "bank_tool", "banks", "installed", "screenshots"):
        if getattr(args, path):
            setattr(args, path, os.path.abspath(getattr(args, path)))
    editions = args.edition or ["pro", "demo"]
    if args.screenshots:
        os.makedirs(args.screenshots, exist_ok=True)

    size = (2560, 1600) if args.scale == 2 else \
        (d.SCREEN_W * args.scale, d.SCREEN_H * args.scale)
    desk = d.Desktop(window_manager=not args.no_wm, size=size).start()
    d.ATSPI_SCALE = args.scale
    how = f"by {args.by}" + (f" at scale {args.scale}" if args.scale != 1 else "")
    failures = 0
    try:
        for edition in editions:
            work = tempfile.mkdtemp(prefix=f"corvanti-road-{edition}-")
            log_path = os.path.join(work, "program.log")
            program = None
            try:
                env = {"QT_SCALE_FACTOR": str(args.scale)} if args.scale != 1 else {}
                bank = None
                if args.installed:
                    argv, cwd = [args.installed], work
                    env.update(HOME=args.home or work, XDG_DATA_HOME="")
                else:
                    build_bank(args, edition, work)
                    bank = os.path.join(work, EDITIONS[edition]["bank"])
                    argv, cwd = [os.path.join(args.bin_dir, f"tavro_{edition}")], work
                with open(log_path, "w") as log:
                    program = d.Program(desk, argv, cwd, env=env, log=log)
                    shots = os.path.join(args.screenshots, edition) if args.screenshots \
                        else None
                    if shots:
                        os.makedirs(shots, exist_ok=True)
                    Road(desk, program, edition, shots, by=args.by, bank=bank,
                         every_shot=args.scale != 1).run()
                print(f"road: {edition} {how} {'without' if args.no_wm else 'with'} a window "
                      "manager: every window mapped, usable, on the screen, not blank, laid "
                      "out and readable; every answer stored")
            except Exception as error:  # report, and go on with the next edition
                failures += 1
                print(f"road: {edition} FAILED: {error}")
                traceback.print_exc()
                failed = d.failure_picture(f"corvanti-road-{edition}-failed.png")
                try:
                    desk.screenshot(failed)
                    print(f"road: the screen at the failure: {failed}")
                except Exception:
                    pass
                with open(log_path) as log:
                    sys.stdout.write(log.read())
            finally:
                if program is not None:
                    program.stop()
                shutil.rmtree(work, ignore_errors=True)
    finally:
        desk.stop()
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
