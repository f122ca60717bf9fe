#!/usr/bin/python3
"""Practice sessions on a real X server, taken by mouse, by keyboard only and through AT-SPI only.

tavro_pro is started on a freshly built sample bank on a private desktop (Xvfb, a window manager,
D-Bus and the accessibility bus). Three sessions are taken one after the other, each from the
main window's Practice menu through the new session's choice, the practice screen with feedback
after each question and End Session, to the result and back to the main window:

- by mouse (and typing the number of questions): three questions, a choice clicked and checked on
  each of the first two, the third answered and left unchecked;
- by keyboard only: three questions, the choices by the keys 1-4, Enter to check, Alt+N for Next,
  Alt+E to end and Enter for Yes;
- through AT-SPI actions only: two questions, the choice toggled, Check and End pressed.

Before them, on a progress history made ten days earlier by the test driver, Review Due Questions
must count the due questions in its caption and ask them; after them, a session left by killing
the program must be offered at its next start and resumed where it was, with its answers.

Every window must be mapped, usable, on the screen, not blank, laid out and readable by a screen
reader; after each Check the feedback must say right or wrong, the correct answer and the
explanation, and the result must read "Right: R of N" with R the questions the feedback called
right. With --screenshots, the mouse session writes practice-session.png, practice-feedback.png
and practice-result.png, and the Progress window with its readiness and most missed questions
progress-readiness.png.

With --orca, one session is taken by keys with the Orca screen reader listening instead (see
orca_road.py), and what it speaks is checked: the question ("Question 1 of 3" and its first line),
the feedback after Check (right or wrong and the correct answer at once, the explanation by the
arrows), the next question and the session's result line.

  practice_road.py --bin-dir DIR --bank-tool PATH --banks DIR [--history-maker PATH]
                   [--screenshots DIR] [--orca]
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop as d  # noqa: E402
import orca_road  # noqa: E402
import road  # noqa: E402
from desktop import Failure, find, wait_for  # noqa: E402

MAIN = "Corvanti"
NEW_SESSION = "New Practice Session"
PRACTICE = "Practice"
RESULT = "Practice Result"
FEEDBACK = re.compile(r"^(Right|Wrong)\. .*The correct answers? (is|are) [A-D]: ", re.S)


def pyatspi():
    import pyatspi as module

    return module


class PracticeRoad(road.Road):
    def __init__(self, desk, program, shots, by):
        super().__init__(desk, program, "pro", shots, by=by)
        self.seen.add("main")  # the main window's screenshot is the exam road's

    def shoot(self, name):
        if self.shots:
            time.sleep(0.3)  # let the last paint reach the server
            self.desk.screenshot(os.path.join(self.shots, name))

    def session(self, count, checked):
        """One session of `count` questions; the first `checked` are answered and checked, the
        rest answered and left. Returns the result line."""
        P = pyatspi()
        self.menu("Practice", "New Practice Session...")
        choice = self.look(NEW_SESSION, texts=["Which questions", "available"])
        if self.by == "mouse":
            self.shoot("practice-session.png")
        self.set_count(choice, count)
        each = find(choice, role="radio button", name="After each question")
        if self.by == "keyboard":
            self.desk.key(d.key_binding(each).lower())
            wait_for("feedback after each question chosen",
                     lambda: d.has_state(each, P.STATE_CHECKED))
        else:
            self.tick(each)
        start = find(choice, role="push button", name="Start")
        if self.by == "keyboard":
            # Start is the window's default button: Enter presses it once Tab reaches it.
            self.focus(start)
            self.desk.key("Return")
        else:
            self.activate(start)
        self.program.no_window(NEW_SESSION)

        screen = self.look(PRACTICE, maximised=True, texts=[f"Question 1 of {count}"])
        right = 0
        for number in range(1, count + 1):
            self.question_reads(screen, number, count)
            self.choose(screen, number)
            if number <= checked:
                text = self.check(screen)
                right += text.startswith("Right.")
                if number == 1 and self.by == "mouse":
                    self.shoot("practice-feedback.png")
            if number < count:
                self.go_next(screen, number + 1, count)

        self.end(screen)
        result = self.look(RESULT, maximised=True, texts=[f" of {count} (", "Time used"])
        if self.by == "mouse":
            self.shoot("practice-result.png")
        # The questions left unchecked are scored at the end: the result counts those the
        # feedback called right, and any of the rest answered right.
        said = d.all_text(result)
        found = re.search(r"Right: (\d+) of (\d+) \((\d+)%\)", said)
        if not found or int(found.group(2)) != count or \
                not right <= int(found.group(1)) <= right + count - checked or \
                int(found.group(3)) != int(found.group(1)) * 100 // count:
            raise Failure(f"the result reads {found.group(0) if found else said!r}, with "
                          f"{right} of the {checked} checked answers right")
        close = find(result, role="push button", name="Close")
        if self.by == "keyboard":
            self.desk.key(d.key_binding(close).lower())
        else:
            self.activate(close)
        self.program.no_window(RESULT)
        self.look(self.main_title, maximised=True)
        return found.group(0)

    def set_count(self, choice, count):
        P = pyatspi()
        spin = find(choice, role="spin button", name="Number of questions")
        if self.by == "atspi":
            spin.queryValue().currentValue = float(count)
        else:
            if self.by == "mouse":
                self.desk.click_at(*d.centre(spin))
                wait_for("the count to take the focus", lambda: d.has_state(spin, P.STATE_FOCUSED))
            else:
                self.focus(spin)
            self.desk.key("ctrl+a")
            self.desk.type(str(count))
        wait_for(f"the number of questions set to {count}",
                 lambda: int(spin.queryValue().currentValue) == count)

    def question_reads(self, screen, number, count):
        wait_for(f"question {number} of {count} on the practice screen", lambda: any(
            a.getRoleName() == "label" and d.text_of(a).strip() == f"Question {number} of {count}"
            for a in d.descendants(screen)))

    def choose(self, screen, number):
        """Chooses the first choice on show (a single-answer question's option or a check box)."""
        P = pyatspi()
        first = self.choice(screen, 1)
        if self.by == "keyboard":
            # The keys 1-4 choose by position wherever the focus is not in a typed field.
            self.desk.key("1")
            wait_for(f"key 1 to choose {first.name!r}", lambda: d.has_state(first, P.STATE_CHECKED))
        else:
            self.tick(first)

    def check(self, screen):
        """Checks the answer: the feedback must say right or wrong, the correct answer and the
        explanation, and the answer is locked. Returns the feedback."""
        P = pyatspi()
        if self.by == "keyboard":
            self.desk.key("Return")
        else:
            self.click(screen, "Check", role="push button")
        box = wait_for("the feedback after Check", lambda: next(
            (a for a in d.descendants(screen) if a.getRoleName() == "text" and
             a.name == "Feedback" and d.text_only(a).strip()), None))
        text = d.text_only(box).strip()
        if not FEEDBACK.match(text) or "Explanation: " not in text:
            raise Failure(f"the feedback reads {text!r}: not right or wrong, the correct answer "
                          "and the explanation")
        check = find(screen, role="push button", name="Check")
        wait_for("Check disabled once the answer is checked",
                 lambda: not d.has_state(check, P.STATE_ENABLED))
        if d.has_state(self.choice(screen, 1), P.STATE_ENABLED):
            raise Failure("a checked answer's choices can still be changed")
        return text

    def go_next(self, screen, number, count):
        if self.by == "keyboard":
            self.desk.key("alt+n")
        else:
            self.click(screen, "Next", role="push button")
        self.question_reads(screen, number, count)

    def end(self, screen):
        """End Session, answered Yes in the box that asks."""
        P = pyatspi()
        end = find(screen, role="push button", name="End Session")
        if self.by == "keyboard":
            self.desk.key(d.key_binding(end).lower())
        elif self.by == "mouse":
            self.desk.click_at(*d.centre(end))
        else:
            d.do_action(end, ["Press", "press", "Click"], wait=False)
        box = self.program.frame(MAIN)
        find(box, name="Do you want to end the practice session now? Your answers so far will "
                       "be scored.", role="label")
        yes = find(box, role="push button", name="Yes")
        if self.by == "keyboard":
            wait_for("Yes to be the button Enter presses", lambda: d.has_state(yes, P.STATE_FOCUSED)
                     or d.has_state(yes, P.STATE_DEFAULT))
            self.desk.key("Return")
        else:
            self.activate(yes)
        self.program.no_window(PRACTICE)


    def due_review(self, count):
        """Review Due Questions from the Practice menu, with today's count in its caption: the
        due questions are asked with feedback, and once asked none is due today."""
        main = self.program.frame(MAIN)
        bar_item = find(main, role="menu item", name="Practice")
        self.desk.click_at(*d.centre(bar_item))
        entry = find(bar_item, role="menu item", name=f"Review Due Questions ({count})")
        self.desk.click_at(*d.centre(entry))
        screen = self.look(PRACTICE, maximised=True, texts=[f"Question 1 of {count}"])
        self.choose(screen, 1)
        self.check(screen)
        self.end(screen)
        result = self.look(RESULT, maximised=True, texts=[f" of {count} ("])
        self.activate(find(result, role="push button", name="Close"))
        self.program.no_window(RESULT)
        self.look(MAIN, maximised=True)
        self.desk.click_at(*d.centre(bar_item))
        find(bar_item, role="menu item", name="Review Due Questions (0)")
        self.desk.key("Escape")
        return f"{count} due questions asked, none due after"

    def most_missed(self):
        """Review > Progress...: readiness with the estimated score and the most missed
        questions; the first of those, clicked and Enter pressed, is asked in a session of its
        own."""
        self.menu("Review", "Progress...")
        progress = self.look("Progress", texts=["Readiness", "Most missed", "Estimated score: ",
                                                "Pass mark: 690"])
        self.shoot("progress-readiness.png")
        table = find(progress, role="table", name="Most missed questions")
        cell = find(table, role="table cell")
        self.desk.click_at(*d.centre(cell))
        wait_for("the first most missed question selected",
                 lambda: d.has_state(cell, pyatspi().STATE_SELECTED))
        self.desk.key("Return")
        screen = self.look(PRACTICE, maximised=True, texts=["Question 1 of 1"])
        self.end(screen)
        result = self.look(RESULT, maximised=True, texts=[" of 1 ("])
        self.activate(find(result, role="push button", name="Close"))
        self.program.no_window(RESULT)
        self.look(MAIN, maximised=True)
        return "the most missed question practised"

    def resume_after_kill(self, restart):
        """A session of three questions, two answered and moved off, the program killed: its
        next start offers the session, and Yes takes it up at the third question with the
        answers given. Returns the program started again."""
        P = pyatspi()
        count = 3
        self.menu("Practice", "New Practice Session...")
        choice = self.look(NEW_SESSION, texts=["Which questions"])
        self.set_count(choice, count)
        self.activate(find(choice, role="push button", name="Start"))
        self.program.no_window(NEW_SESSION)
        screen = self.look(PRACTICE, maximised=True, texts=[f"Question 1 of {count}"])
        chosen = []
        for number in (1, 2):
            self.question_reads(screen, number, count)
            self.choose(screen, number)
            chosen.append(self.choice(screen, 1).name)
            self.go_next(screen, number + 1, count)
        os.killpg(self.program.pid, signal.SIGKILL)
        self.program.proc.wait(timeout=10)

        self.program = restart()
        offer = ("A practice session was not finished: 2 of 3 questions answered. Do you want "
                 "to resume it? No discards it.")
        box = wait_for("the unfinished session offered at the start", lambda: next(
            (f for f in self.program.app() if f is not None and f.name == MAIN and any(
                a.getRoleName() == "label" and d.normalise(a.name) == d.normalise(offer)
                for a in d.descendants(f))), None), 30)
        self.activate(find(box, role="push button", name="Yes"))
        screen = self.look(PRACTICE, maximised=True, texts=[f"Question 3 of {count}"])
        for number in (2, 1):
            self.click(screen, "Previous", role="push button")
            self.question_reads(screen, number, count)
            first = self.choice(screen, 1)
            if first.name != chosen[number - 1] or not d.has_state(first, P.STATE_CHECKED):
                raise Failure(f"question {number} resumed without its answer "
                              f"{chosen[number - 1]!r}")
        self.end(screen)
        result = self.look(RESULT, maximised=True, texts=[f" of {count} ("])
        self.activate(find(result, role="push button", name="Close"))
        self.program.no_window(RESULT)
        self.look(MAIN, maximised=True)
        return self.program


def build_bank(args, work):
    bank = os.path.join(work, "tavro09.mdb")
    subprocess.run([args.bank_tool, "build", os.path.join(args.banks, "tavro09"), bank],
                   check=True, stdout=subprocess.DEVNULL)
    return bank


def run_roads(args, work):
    desk = d.Desktop().start()
    program = None
    log_path = os.path.join(work, "program.log")
    due = 5
    try:
        with open(log_path, "w") as log:
            if args.history_maker:
                made = subprocess.run([args.history_maker, work, "1", "history", str(due)],
                                      capture_output=True, text=True, timeout=120)
                if made.returncode != 0 or f"recorded {due}" not in made.stdout:
                    raise Failure(f"the history was not made: {made.stdout}{made.stderr}")

            def start():
                return d.Program(desk, [os.path.join(args.bin_dir, "tavro_pro")], work, log=log)

            program = start()
            if args.history_maker:
                began = time.monotonic()
                line = PracticeRoad(desk, program, args.screenshots, "mouse").due_review(due)
                print(f"practice road: review due questions: {line} "
                      f"({time.monotonic() - began:.0f} s)", flush=True)
            for by, count, checked in (("mouse", 3, 2), ("keyboard", 3, 2), ("atspi", 2, 1)):
                began = time.monotonic()
                line = PracticeRoad(desk, program, args.screenshots, by).session(count, checked)
                print(f"practice road: by {by}, {count} questions: {line!r} "
                      f"({time.monotonic() - began:.0f} s)", flush=True)
            if args.history_maker:
                began = time.monotonic()
                line = PracticeRoad(desk, program, args.screenshots, "mouse").most_missed()
                print(f"practice road: readiness and {line} "
                      f"({time.monotonic() - began:.0f} s)", flush=True)
            began = time.monotonic()
            road = PracticeRoad(desk, program, args.screenshots, "mouse")
            try:
                road.resume_after_kill(start)
            finally:
                program = road.program
            print(f"practice road: a killed session resumed at its next start "
                  f"({time.monotonic() - began:.0f} s)", flush=True)
        return 0
    except Exception:
        traceback.print_exc()
        failed = d.failure_picture("corvanti-practice-failed.png")
        try:
            desk.screenshot(failed)
            print(f"practice road: the screen at the failure: {failed}")
        except Exception:
            pass
        if os.path.exists(log_path):
            with open(log_path) as log:
                sys.stdout.write(log.read())
        return 1
    finally:
        if program is not None:
            program.stop()
        desk.stop()


def first_line(text, length=40):
    line = next((line for line in (text or "").splitlines() if line.strip()), "")
    return re.sub(r"\s+", " ", line).strip()[:length]


def run_orca(args, work):
    """A session of three questions by keys, heard through Orca."""
    desk = d.Desktop().start()
    ears = program = None
    try:
        ears = orca_road.start_speech(desk, work)
        with open(os.path.join(work, "program.log"), "w") as log:
            program = d.Program(desk, [os.path.join(args.bin_dir, "tavro_pro")], work, log=log)
            heard_session(desk, program, ears)
        ears.print_transcript()
        print("practice road with Orca: the question, the feedback and the result heard")
        return 0
    except Exception:
        traceback.print_exc()
        if ears:
            ears.print_transcript()
        return 1
    finally:
        if program is not None:
            program.stop()
        desk.stop()


def heard_session(desk, program, ears):
    P = pyatspi()
    count = 3
    ears.wait("the program's start", ["Corvanti frame"], start=0, timeout=30)
    # Qt's menu closes at once when opened by keys while Orca listens on this desktop (see
    # orca_road.py): the item is pressed through AT-SPI.
    main = program.frame(MAIN)
    bar = find(main, role="menu item", name="Practice")
    entry = find(bar, role="menu item", name="New Practice Session...", showing_only=False)
    start = len(ears.heard())
    d.do_action(entry, ["Press", "Click"], wait=False)
    ears.wait("Practice, New Practice Session (through AT-SPI)", [NEW_SESSION], start=start)
    choice = program.frame(NEW_SESSION)
    spin = find(choice, role="spin button", name="Number of questions")
    for _ in range(20):
        if d.has_state(spin, P.STATE_FOCUSED):
            break
        ears.key("Tab")
    else:
        raise Failure("Tab never reaches the number of questions")
    start = len(ears.heard())
    desk.key("ctrl+a")
    desk.type(str(count))
    ears.wait(f"typing {count}", start=start)
    start_button = find(choice, role="push button", name="Start")
    for _ in range(20):
        if d.has_state(start_button, P.STATE_FOCUSED):
            break
        ears.key("Tab")
    else:
        raise Failure("Tab never reaches Start")

    # The first question is heard with its number when the screen opens.
    said = ears.key("Return", [f"Question 1 of {count}"])
    screen = program.frame(PRACTICE)
    question = find(screen, role="text", name=f"Question 1 of {count}")
    text = first_line(d.text_only(question))
    if text not in orca_road.words(said):
        raise Failure(f"the first question's first line {text!r} is not in {said!r}")

    # A choice by its key, then Check: the feedback takes the focus and is read.
    ears.key("1")
    said = ears.key("Return", ["Feedback"])
    box = find(screen, role="text", name="Feedback")
    feedback = d.text_only(box)
    verdict = first_line(feedback, 200)
    if not FEEDBACK.match(verdict):
        raise Failure(f"the feedback reads {feedback!r}")
    heard_verdict = verdict[:60]
    if heard_verdict not in orca_road.words(said):
        raise Failure(f"after Check, the feedback's first line {heard_verdict!r} is not in "
                      f"{said!r}")
    # The explanation is on the lines below: the arrows read on to it.
    for _ in range(8):
        if "Explanation:" in ears.key("Down"):
            break
    else:
        raise Failure("Down never reads the feedback's explanation")

    # Next: the second question is heard with its number and first line.
    said = ears.key("alt+n", [f"Question 2 of {count}"])
    question = find(screen, role="text", name=f"Question 2 of {count}")
    text = first_line(d.text_only(question))
    if text not in orca_road.words(said):
        raise Failure(f"the second question's first line {text!r} is not in {said!r}")

    # End Session, Yes: the result line is heard where the result opens.
    ears.key("alt+e", ["Do you want to end the practice session now?"])
    said = ears.key("Return", [RESULT, "Right: ", f" of {count} ("])
    result = program.frame(RESULT)
    line = next(d.text_of(a) for a in d.descendants(result)
                if a.getRoleName() == "label" and d.text_of(a).startswith("Right: "))
    if line.strip() not in orca_road.words(said):
        raise Failure(f"the result line {line!r} is not in {said!r}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--bin-dir", required=True)
    parser.add_argument("--bank-tool", required=True)
    parser.add_argument("--banks", required=True)
    parser.add_argument("--history-maker", help="the test driver that makes a due history")
    parser.add_argument("--screenshots", help="a folder for PNGs of the practice screens")
    parser.add_argument("--orca", action="store_true", help="a session heard through Orca")
    args = parser.parse_args()
    for path in ("bin_dir", "bank_tool", "banks", "screenshots", "history_maker"):
        if getattr(args, path):
            setattr(args, path, os.path.abspath(getattr(args, path)))
    if args.screenshots:
        os.makedirs(args.screenshots, exist_ok=True)
    began = time.monotonic()
    work = tempfile.mkdtemp(prefix="corvanti-practice-")
    try:
        build_bank(args, work)
        status = run_orca(args, work) if args.orca else run_roads(args, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"practice road: {'passed' if status == 0 else 'FAILED'} in "
          f"{time.monotonic() - began:.0f} s")
    return status


if __name__ == "__main__":
    sys.exit(main())
