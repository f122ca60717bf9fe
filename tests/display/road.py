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

  road.py --bin-dir DIR --bank-tool PATH --banks DIR [--no-wm] [--edition pro] [--edition demo]
          [--screenshots DIR]
  road.py --installed LAUNCHER --edition pro ...   (the launcher of an installed package)
"""

import argparse
import os
import shutil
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
START = time.monotonic()


def _pyatspi():
    import pyatspi

    return pyatspi


class Road:
    def __init__(self, desk, program, edition, shots=None):
        self.desk = desk
        self.program = program
        self.ed = EDITIONS[edition]
        self.name = edition
        self.shots = shots
        self.seen = set()

    # What a person sees.
    def look(self, title, maximised=False, texts=(), shot=None):
        """Checks the window with this title as a person would see it; returns its frame."""
        if os.environ.get("ROAD_TRACE"):
            print(f"{time.monotonic() - START:7.1f} look {title}", flush=True)
        win = self.program.window(title)
        self.check_all_windows()
        if maximised and (win.w < d.SCREEN_W - 20 or win.h < d.SCREEN_H - 80):
            raise Failure(f"{win} should fill the {d.SCREEN_W}x{d.SCREEN_H} screen")
        frame = self.program.frame(title)
        self.audit(frame, title)
        for text in texts:
            wait_for(f"{text!r} readable in {title!r}", lambda: text in d.all_text(frame))
        if shot and self.shots:
            time.sleep(0.3)  # let the last paint reach the server
            self.desk.screenshot(os.path.join(self.shots, f"{shot}.png"))
        self.seen.add(title)
        return frame

    def check_all_windows(self):
        """Every window on show is mapped, usable, on the screen, and not blank."""
        time.sleep(0.2)
        for win in self.program.windows():
            least_w, least_h = max(win.min_w, d.USABLE_W), max(win.min_h, d.USABLE_H)
            if win.w < least_w or win.h < least_h:
                raise Failure(f"{win} is smaller than {least_w}x{least_h}")
            if win.x < 0 or win.y < 0 or win.x + win.w > d.SCREEN_W or \
                    win.y + win.h > d.SCREEN_H:
                raise Failure(f"{win} does not lie on the {d.SCREEN_W}x{d.SCREEN_H} screen")
            self.not_blank(win)

    def audit(self, frame, title):
        """Every control a person can use is one a screen reader can name and press."""
        pressable = {"push button", "check box", "radio button", "menu item", "link",
                     "toggle button"}
        named = pressable | {"text", "image", "table", "page tab", "combo box", "spin button"}
        findings = []
        for a in d.descendants(frame):
            role = a.getRoleName()
            if role in ("unknown", "invalid"):
                findings.append(f"a control without a role: {a.name!r}")
            elif role in named and not d.normalise(a.name):
                findings.append(f"a {role} without a name")
            elif role in pressable and not d.actions(a) and \
                    not a.getState().contains(_pyatspi().STATE_READ_ONLY):
                findings.append(f"a {role} {a.name!r} that cannot be pressed")
        if findings:
            raise Failure(f"{title!r} to a screen reader: " + "; ".join(findings))

    def not_blank(self, win):
        def colours():
            with tempfile.NamedTemporaryFile(suffix=".png") as shot:
                self.desk.screenshot(shot.name, win.geometry)
                out = self.desk.run(["convert", shot.name, "-format", "%k", "info:"]).stdout
                return int(out.strip() or 0) > 4

        wait_for(f"{win} to show something other than one colour", colours, 5)

    # What a person does.
    def click(self, frame, name, role=None):
        target = find(frame, role=role, name=name)
        self.desk.click_at(*d.centre(target))
        return target

    def menu(self, title, item):
        main = self.program.frame("Corvanti")
        bar_item = find(main, role="menu item", name=title)
        self.desk.click_at(*d.centre(bar_item))
        entry = find(bar_item, role="menu item", name=item)
        wait_for("the menu to open", lambda: d.centre(entry))
        if self.shots and title == "Exam" and "main" not in self.seen:
            time.sleep(0.3)
            self.desk.screenshot(os.path.join(self.shots, "main-window.png"))
            self.seen.add("main")
        self.desk.click_at(*d.centre(entry))

    def answer_box(self, text):
        """Answers the message box that says text with its Yes (or OK) button."""
        def box():
            for child in self.program.app():
                if child is not None and text in d.all_text(child):
                    return child
            return None

        frame = wait_for(f"a message saying {text!r}", box)
        self.check_all_windows()
        for button in ("Yes", "OK"):
            try:
                self.click(frame, button, role="push button")
                return
            except Failure:
                continue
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
        self.click(prompt, "Please Type your Name", role="text")
        self.desk.key("ctrl+a")
        self.desk.type(CANDIDATE)
        self.click(prompt, "OK", role="push button")
        splash = self.splash()
        self.click(splash, "Next", role="push button")
        notice = self.look("Please Note...", texts=[ed["notice"]])
        self.click(notice, "OK", role="push button")

    def splash(self):
        # The exam information window has no frame of its own; the screen reader knows it by
        # its accessible name.
        frame = self.program.frame("Exam information")
        self.check_all_windows()
        for text in ("Pelnor Tavro Practice Exam", "Version 3.1.0", str(self.ed["draw"])):
            wait_for(f"{text!r} on the exam information",
                     lambda: text in d.all_text(frame))
        return frame

    def take_exam(self, first):
        ed = self.ed
        title = ed["exam_title"] if first else "Exam #2"
        self.start_exam(ed["exam_item"] if first else "Pelnor Tavro Exam #2")
        exam = self.look(title, maximised=True, texts=["Question No.", "Time Left"])
        if first:
            self.number_reads(exam, "1")
            self.answer_right(exam, title)
            self.click(exam, "Next Question", role="push button")
            self.number_reads(exam, "2")
            self.open_exhibit(exam, title)
            self.overview(exam, title)
        self.click(exam, "End Exam", role="push button")
        sheet = self.look("Score Sheet", maximised=True,
                          texts=[CANDIDATE, "690/1000", "Sorry, please try again!"],
                          shot="score-sheet" if first else None)
        if first:
            # One question of the draw answered right, the rest left unanswered.
            score = 1000 // ed["draw"]
            wait_for(f"the score {score}/1000", lambda: f"{score}/1000" in d.all_text(sheet))
            self.wrong_answers(sheet)
            sheet = self.look("Score Sheet", maximised=True)
        self.click(sheet, "Exit", role="push button")
        self.look("Corvanti", maximised=True)

    def number_reads(self, exam, number):
        wait_for(f"question number {number} readable",
                 lambda: any(a.getRoleName() == "label" and d.text_of(a).strip() == number
                             for a in d.descendants(exam)))

    def answer_right(self, exam, title):
        """Looks up the right choices in the show-answer window and clicks them."""
        ed = self.ed
        self.click(exam, "Show Answer Now", role="push button")
        shown = self.look(ed["show_answer"], maximised=True, texts=["Explanation"],
                          shot="show-answer" if self.shots else None)
        import pyatspi

        right = wait_for("the correct choices", lambda: [
            n for n in range(1, 5)
            if find(shown, name=f"Correct choice {n}").getState().contains(
                pyatspi.STATE_CHECKED)])
        self.click(shown, "Return", role="push button")
        exam = self.look(title, maximised=True)
        for n in right:
            choice = find(exam, name=f"Choice {n}")
            self.desk.click_at(*d.centre(choice))
            wait_for(f"choice {n} to be ticked",
                     lambda: choice.getState().contains(pyatspi.STATE_CHECKED))
        if self.shots:
            time.sleep(0.3)
            self.desk.screenshot(os.path.join(self.shots, "exam-screen.png"))

    def open_exhibit(self, exam, title):
        """Moves on to a question that refers to an exhibit and opens the exhibit."""
        ed = self.ed
        # The question box and the Next button stay where they are from question to question.
        question = find(exam, role="text", name="Question")
        next_at = d.centre(find(exam, role="push button", name="Next Question"))
        for _ in range(ed["draw"]):
            if "exhibit" in d.text_of(question).lower():
                break
            before = d.text_of(question)
            self.desk.click_at(*next_at)
            wait_for("the next question", lambda: d.text_of(question) != before, 5)
        else:
            raise Failure("no question of the draw refers to an exhibit")
        button = wait_for("the exhibit button", lambda: next(
            (a for a in d.descendants(exam)
             if d.normalise(a.name) in ("diagram", "exhibit", "e x h i b i t")
             and "Press" in d.actions(a)), None))
        self.desk.click_at(*d.centre(button))
        shown = self.look(ed["exhibit"], maximised=True, shot="exhibit")
        find(shown, name="Exhibit picture")
        self.click(shown, "Return", role="push button")
        self.program.no_window(ed["exhibit"])
        self.look(title, maximised=True)

    def overview(self, exam, title):
        """Marks the question on show, finds it marked in the overview, and jumps to the first."""
        self.click(exam, "Mark for review", role="check box")
        self.click(exam, "Overview", role="push button")
        table = self.look("Overview", texts=["Marked", "Not answered"], shot="overview")
        first = wait_for("the first row of the overview", lambda: next(
            a for a in d.descendants(table) if a.getRoleName() == "table cell"))
        self.desk.click_at(*d.centre(first))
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
    args = parser.parse_args()
    for path in ("bin_dir", "bank_tool", "banks", "installed", "screenshots"):
        if getattr(args, path):
            setattr(args, path, os.path.abspath(getattr(args, path)))
    editions = args.edition or ["pro", "demo"]
    if args.screenshots:
        os.makedirs(args.screenshots, exist_ok=True)

    desk = d.Desktop(window_manager=not args.no_wm).start()
    failures = 0
    try:
        for edition in editions:
            work = tempfile.mkdtemp(prefix=f"corvanti-road-{edition}-")
            log_path = os.path.join(work, "program.log")
            program = None
            try:
                env = {}
                if args.installed:
                    argv, cwd = [args.installed], work
                    env = {"HOME": args.home or work, "XDG_DATA_HOME": ""}
                else:
                    build_bank(args, edition, work)
                    argv, cwd = [os.path.join(args.bin_dir, f"tavro_{edition}")], work
                with open(log_path, "w") as log:
                    program = d.Program(desk, argv, cwd, env=env, log=log)
                    shots = os.path.join(args.screenshots, edition) if args.screenshots \
                        else None
                    if shots:
                        os.makedirs(shots, exist_ok=True)
                    Road(desk, program, edition, shots).run()
                print(f"road: {edition} {'without' if args.no_wm else 'with'} a window manager:"
                      " every window mapped, usable, on the screen, not blank and readable")
            except Exception as error:  # report, and go on with the next edition
                failures += 1
                print(f"road: {edition} FAILED: {error}")
                traceback.print_exc()
                failed = os.path.join(tempfile.gettempdir(), f"corvanti-road-{edition}-failed.png")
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
