#!/usr/bin/python3
"""Questions with two, three or four choices and true/false questions on a real X server.

A bank is imported from a GIFT file whose 60 questions each have two, three or four choices (one
answer or, for some three-choice questions, two), or are true/false; each question's text names
its kind ("Three choices 7?"). tavro_pro is started on it on a private desktop (Xvfb, a window
manager, D-Bus and the accessibility bus), Exam #1 is opened through the menu, and question after
question, until every kind has been seen and at least MIN_QUESTIONS checked, the exam screen must
show exactly the question's own choices: that many option buttons (or check boxes for a question
with several answers), lettered from A, each showing its answer, enabled and focusable, and that
many choice texts. For the first question of each kind, Tab from the question box must pass
through only those choices, and the arrow keys must move through only the shown option buttons.
A true/false question's two choices read "True" and "False". On the first three-choice question,
a mouse click on choice C must choose it. The three-choice and the true/false screens are taken
as screenshots (exam-three-choices.png, exam-true-false.png) when --screenshots is given.

  choices_road.py --bin-dir DIR --bank-tool PATH [--screenshots DIR]
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop as d  # noqa: E402
import road  # noqa: E402
from desktop import Failure, find, wait_for  # noqa: E402

DRAW = 60
MIN_QUESTIONS = 8
WORDS = {2: "Two", 3: "Three", 4: "Four"}
# Each kind of question: its number of choices, and whether it has several answers (check boxes).
KINDS = {
    "two": dict(choices=2, several=False),
    "three": dict(choices=3, several=False),
    "four": dict(choices=4, several=False),
    "three-several": dict(choices=3, several=True),
    "true-false": dict(choices=2, several=False),
}
KIND_OF_TEXT = [
    (re.compile(r"^Two choices (\d+)\?$"), "two"),
    (re.compile(r"^Three choices (\d+)\?$"), "three"),
    (re.compile(r"^Four choices (\d+)\?$"), "four"),
    (re.compile(r"^Three choices, two to tick (\d+)\?$"), "three-several"),
    (re.compile(r"^True or false (\d+)\?$"), "true-false"),
]


def pyatspi():
    import pyatspi as module

    return module


def write_gift(path):
    """60 questions, the kinds in turn; returns each question's kind and answers by its ID."""
    kinds = list(KINDS)
    questions, lines = {}, []
    for qid in range(1, DRAW + 1):
        kind = kinds[(qid - 1) % len(kinds)]
        if kind == "true-false":
            lines.append(f"::{qid}:: True or false {qid}? {{T}}")
            questions[qid] = (kind, ["True", "False"])
            continue
        n = KINDS[kind]["choices"]
        answers = [f"{WORDS[n]} option {'ABCD'[i]} of {qid}" for i in range(n)]
        if KINDS[kind]["several"]:
            text = f"Three choices, two to tick {qid}?"
            marks = ["~%50%", "~%50%", "~%-100%"]
        else:
            text = f"{WORDS[n]} choices {qid}?"
            marks = ["="] + ["~"] * (n - 1)
        body = " ".join(m + a for m, a in zip(marks, answers))
        lines.append(f"::{qid}:: {text} {{{body}}}")
        questions[qid] = (kind, answers)
    with open(path, "w") as out:
        out.write("\n\n".join(lines) + "\n")
    return questions


class ChoicesRoad(road.Road):
    def __init__(self, desk, program, shots):
        super().__init__(desk, program, "pro", shots, by="mouse")
        self.questions = {}
        self.seen.add("main")  # the main window's screenshot is the full road's

    def splash(self):
        # The imported bank brings no exam information of its own: the window is only looked at.
        frame = self.program.frame("Exam information")
        self.check_all_windows()
        self.audit(frame, "Exam information")
        self.layout(frame, "Exam information")
        return frame

    def run(self, questions):
        self.questions = questions
        self.look("Corvanti", maximised=True)
        self.start_exam(self.ed["exam_item"])
        exam = self.look(self.ed["exam_title"], maximised=True, texts=["Question No."])
        next_button = find(exam, role="push button", name="Next Question")
        seen, walked, shot = {}, set(), set()
        for number in range(1, DRAW + 1):
            self.number_reads(exam, str(number))
            kind = self.check_question(exam, number, walked)
            if kind == "three" and "three" not in shot:
                self.click_choice_c(exam)
                self.shoot("exam-three-choices.png")
                shot.add(kind)
            if kind == "true-false" and kind not in shot:
                self.shoot("exam-true-false.png")
                shot.add(kind)
            seen[kind] = seen.get(kind, 0) + 1
            if number >= MIN_QUESTIONS and len(seen) == len(KINDS):
                break
            d.do_action(next_button, ["Press", "press", "Click", "click"])
            self.number_reads(exam, str(number + 1))
        else:
            raise Failure(f"the draw of {DRAW} questions showed only the kinds {sorted(seen)}")
        self.click(exam, "End Exam", role="push button")
        self.program.window("Score Sheet")
        return seen

    def question_box(self, exam):
        return wait_for("the question box", lambda: next(
            (a for a in d.descendants(exam) if a.getRoleName() == "text" and
             re.match(r"question \d+ of \d+$", d.normalise(a.name))), None))

    def check_question(self, exam, number, walked):
        """The screen shows exactly the question's own choices; returns the question's kind.

        The first question of each kind (not yet in walked) is also walked by Tab."""
        P = pyatspi()
        box = self.question_box(exam)
        text = d.text_only(box).strip()
        kind, qid = next(((k, int(m.group(1))) for pattern, k in KIND_OF_TEXT
                          for m in [pattern.match(text)] if m), (None, None))
        if kind is None or qid not in self.questions or self.questions[qid][0] != kind:
            raise Failure(f"question {number} reads {text!r}, none of the imported questions")
        answers = self.questions[qid][1]
        n = len(answers)
        role = "check box" if KINDS[kind]["several"] else "radio button"
        what = f"question {number} ({text!r})"

        everything = list(d.descendants(exam, showing_only=False))
        choices = [a for a in everything if a.getRoleName() in ("radio button", "check box")
                   and re.match(r"^[A-D](: |$)", a.name or "")]
        shown = [a for a in choices if d.has_state(a, P.STATE_SHOWING) and
                 d.has_state(a, P.STATE_VISIBLE)]
        names = [a.name for a in shown]
        want = [f"{'ABCD'[i]}: {answers[i]}" for i in range(n)]
        if names != want or any(a.getRoleName() != role for a in shown):
            raise Failure(f"{what} shows the choices {[(a.getRoleName(), a.name) for a in shown]}"
                          f", not the {role}s {want}")
        for a in shown:
            if not (d.has_state(a, P.STATE_FOCUSABLE) and d.has_state(a, P.STATE_ENABLED)):
                raise Failure(f"{what}: the {role} {a.name!r} cannot be used")
        if kind == "true-false" and not ("True" in names[0] and "False" in names[1]):
            raise Failure(f"{what}: the true/false choices read {names}")
        texts = {a.name: d.text_only(a) for a in everything
                 if a.getRoleName() == "text" and re.match(r"^Choice \d text$", a.name or "")
                 and d.has_state(a, P.STATE_SHOWING)}
        if texts != {f"Choice {i + 1} text": answers[i] for i in range(n)}:
            raise Failure(f"{what} shows the choice texts {texts}, not {answers}")
        if kind not in walked:
            self.tab_walk(exam, box, shown, texts, what)
            walked.add(kind)
        return kind

    def focused(self, controls):
        P = pyatspi()
        return next((a for a in controls if d.has_state(a, P.STATE_FOCUSED)), None)

    def tab_walk(self, exam, box, shown, texts, what):
        """Tab from the question passes through only the shown choices, and the arrows move only
        among the shown option buttons."""
        P = pyatspi()
        controls = [a for a in d.descendants(exam) if d.has_state(a, P.STATE_FOCUSABLE)]
        self.click_inside(box)
        wait_for("the question box to take the focus", lambda: d.has_state(box, P.STATE_FOCUSED))
        reached, at = [], ("text", box.name)
        for _ in range(len(controls)):
            self.desk.key("Tab")
            at = wait_for("the focus to move on Tab", lambda: next(
                (key for a in [self.focused(controls)] if a is not None
                 for key in [(a.getRoleName(), a.name)] if key != at), None), 5)
            if at[0] == "push button":
                break
            reached.append(at)
        radio = shown[0].getRoleName() == "radio button"
        # An option group takes one Tab stop, at its first button when none is chosen.
        stops = [(a.getRoleName(), a.name) for a in (shown[:1] if radio else shown)]
        stops += [("text", name) for name in sorted(texts)]
        if sorted(reached) != sorted(stops):
            raise Failure(f"{what}: Tab from the question reaches {reached}, not {stops}")
        if not radio:
            return
        # The arrows move from A down to the last shown button and no further.
        self.click_inside(box)
        wait_for("the question box to take the focus", lambda: d.has_state(box, P.STATE_FOCUSED))
        self.desk.key("Tab")
        wait_for(f"Tab to reach {shown[0].name!r}",
                 lambda: d.has_state(shown[0], P.STATE_FOCUSED), 5)
        for a in shown[1:]:
            self.desk.key("Down")
            wait_for(f"Down to reach {a.name!r}", lambda: d.has_state(a, P.STATE_FOCUSED), 5)
        self.desk.key("Down")
        time.sleep(0.3)  # a move past the last shown button would land by now
        last = self.focused(controls)
        if last is None or last.name != shown[-1].name:
            raise Failure(f"{what}: Down from the last choice {shown[-1].name!r} moves to "
                          f"{last.name if last else 'nothing'!r}")

    def click_inside(self, target):
        """Clicks the middle of a control."""
        self.desk.click_at(*d.centre(target))

    def click_choice_c(self, exam):
        """A mouse click on choice C of a three-choice question chooses it, and only it."""
        P = pyatspi()
        shown = [a for a in d.descendants(exam) if a.getRoleName() == "radio button"]
        c = next(a for a in shown if a.name.startswith("C: "))
        if d.has_state(c, P.STATE_CHECKED):
            raise Failure(f"{c.name!r} is chosen before it is clicked")
        self.desk.click_at(*d.centre(c))
        wait_for(f"{c.name!r} to be chosen by a click", lambda: d.has_state(c, P.STATE_CHECKED))
        others = [a.name for a in shown if a.name != c.name and d.has_state(a, P.STATE_CHECKED)]
        if others:
            raise Failure(f"a click on {c.name!r} also leaves {others} chosen")

    def shoot(self, name):
        if self.shots:
            time.sleep(0.3)  # let the last paint reach the server
            self.desk.screenshot(os.path.join(self.shots, name))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--bin-dir", required=True)
    parser.add_argument("--bank-tool", required=True)
    parser.add_argument("--screenshots", help="a folder for PNGs of the two question screens")
    args = parser.parse_args()
    shots = os.path.abspath(args.screenshots) if args.screenshots else None
    if shots:
        os.makedirs(shots, exist_ok=True)
    start = time.monotonic()
    work = tempfile.mkdtemp(prefix="corvanti-choices-")
    log_path = os.path.join(work, "program.log")
    desk = program = None
    try:
        gift = os.path.join(work, "choices.gift")
        questions = write_gift(gift)
        subprocess.run([os.path.abspath(args.bank_tool), "import", "--exam", "1", "--edition",
                        "pro", gift, os.path.join(work, road.EDITIONS["pro"]["bank"])],
                       check=True, stdout=subprocess.DEVNULL)
        desk = d.Desktop().start()
        with open(log_path, "w") as log:
            program = d.Program(desk, [os.path.join(os.path.abspath(args.bin_dir), "tavro_pro")],
                                work, log=log)
            seen = ChoicesRoad(desk, program, shots).run(questions)
        print(f"choices: {sum(seen.values())} questions of the kinds "
              f"{', '.join(f'{k} x{v}' for k, v in sorted(seen.items()))} each show only their "
              f"own choices ({time.monotonic() - start:.1f} s)")
        return 0
    except Exception as error:
        print(f"choices: FAILED: {error}")
        traceback.print_exc()
        if desk is not None:
            failed = d.failure_picture("corvanti-choices-failed.png")
            try:
                desk.screenshot(failed)
                print(f"choices: the screen at the failure: {failed}")
            except Exception:
                pass
        if os.path.exists(log_path):
            with open(log_path) as log:
                sys.stdout.write(log.read())
        return 1
    finally:
        if program is not None:
            program.stop()
        if desk is not None:
            desk.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
