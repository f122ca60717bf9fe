#!/usr/bin/python3
"""What a blind candidate hears: an exam taken by keys with the Orca screen reader listening.

On a private desktop (Xvfb, openbox, a D-Bus session and the accessibility bus), Orca runs with
speech-dispatcher on its silent "dummy" module, and every utterance Orca sends to speech is read
back from its debug file (the lines "SPEECH OUTPUT: '...'"; the rest of Orca's debug printing is
held back to warnings, so Orca keeps up with the keys). The pro edition is started on a freshly
built sample bank and driven with keys only, waiting after each key until the speech settles, and
what was spoken is checked against the bank: the notice, the question number and first line after
Next and Previous, the second line of a multi-line question after Down, the exhibit's text
alternative, the chosen answer on coming back, the correct choice in show-answer, the score, the
verdict and the sections on the score sheet, and the wrong-answer review's steps.

One step is not a key: Qt's menu closes at once when opened from the keyboard while Orca listens
on this desktop (its popup cannot take the keyboard grab), so the Exam menu's item is pressed
through AT-SPI. The transcript of everything heard is printed at the end, and on a failure.

  orca_road.py --bin-dir DIR --bank-tool PATH --banks DIR
"""

import argparse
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
from desktop import Failure, wait_for  # noqa: E402

CANDIDATE = "Ada Lovelace"
DRAW = 60
NOTICE = "You will have 60 questions and 75 minutes or less to answer."

# Loaded by Orca from its preferences folder: no key echo and no braille, and of its debug
# printing only the speech and warnings, written at once.
ORCA_CUSTOMIZATIONS = '''
import orca.debug as debug
import orca.settings as settings

settings.enableKeyEcho = False
settings.enableBraille = False
debug.debugLevel = debug.LEVEL_WARNING
_println = debug.println


def println(level, text="", timestamp=False):
    if isinstance(text, str) and text.startswith("SPEECH OUTPUT"):
        level = debug.LEVEL_SEVERE
    _println(level, text, timestamp)
    if debug.debugFile and level >= debug.debugLevel:
        debug.debugFile.flush()


debug.println = println
'''

SPEECH_LINE = re.compile(r"SPEECH OUTPUT: '(.*)'\s*(\{.*\})?\s*$")


def words(text):
    return re.sub(r"\s+", " ", text or "").strip()


class Ears:
    """Orca's speech, as its debug file logs it, and the keys that caused it."""

    def __init__(self, desk, log_path):
        self.desk = desk
        self.log_path = log_path
        self.transcript = []  # (what was done, [utterances])

    def heard(self):
        try:
            with open(self.log_path, errors="replace") as log:
                lines = log.read().splitlines()
        except FileNotFoundError:
            return []
        spoken = []
        for line in lines:
            m = SPEECH_LINE.search(line)
            if m:
                spoken.append(m.group(1))
        return spoken

    def wait(self, what, expect=(), absent=(), start=None, timeout=40.0, settle=0.6):
        """Waits until every phrase of `expect` was heard since `start` and the speech has been
        quiet for `settle` seconds; fails naming what was heard.

        The timeout is only a ceiling: what is expected ends the wait as soon as it is heard,
        and a busy machine gets the time it needs to read the events of a whole screen's
        change."""
        start = len(self.heard()) if start is None else start
        deadline = time.monotonic() + timeout
        last_count, quiet_since = -1, time.monotonic()
        while True:
            new = self.heard()[start:]
            if len(new) != last_count:
                last_count, quiet_since = len(new), time.monotonic()
            said = words(" ".join(new))
            missing = [e for e in expect if words(e) not in said]
            if not missing and time.monotonic() - quiet_since >= settle:
                break
            if time.monotonic() > deadline:
                self.transcript.append((what, new))
                raise Failure(f"after {what}, never heard {missing!r}; heard {said!r}")
            time.sleep(0.1)
        self.transcript.append((what, new))
        wrong = [a for a in absent if words(a) in said]
        if wrong:
            raise Failure(f"after {what}, heard {wrong!r} in {said!r}")
        return said

    def key(self, key, expect=(), absent=(), **kw):
        start = len(self.heard())
        self.desk.key(key)
        return self.wait(f"key {key}", expect, absent, start=start, **kw)

    def print_transcript(self):
        print("orca road: what was heard")
        for what, spoken in self.transcript:
            print(f"  [{what}]")
            for utterance in spoken:
                print(f"      {utterance}")


class Bank:
    """The bank the program runs on, read beside it: what the draw put where."""

    def __init__(self, path):
        self.path = path

    def _rows(self, sql, args=()):
        db = sqlite3.connect(f"file:{self.path}?mode=ro", uri=True, timeout=10)
        try:
            return db.execute(sql, args).fetchall()
        finally:
            db.close()

    def sections(self):
        return [r[0] for r in self._rows("SELECT cat_desc FROM cat ORDER BY sl_no")]

    def drawn(self):
        """The drawn questions of exam 1 in the order asked."""
        rows = self._rows("SELECT e.ID, e.question, e.answer1, e.answer2, e.answer3, e.answer4, "
                          "e.question_type, e.diagram1, k.correctanswer1, k.correctanswer2, "
                          "k.correctanswer3, k.correctanswer4 FROM tblRandom r "
                          "JOIN exam1 e ON e.ID = r.ID JOIN exam11 k ON k.ID = r.ID "
                          "ORDER BY r.sl_no")
        return [dict(id=r[0], question=r[1] or "", answers=list(r[2:6]), type=r[6] or "",
                     diagram=r[7] or "", key=[bool(int(x or 0)) for x in r[8:12]])
                for r in rows]


def first_line(text):
    """The beginning of a text's first line: a screen reader reads a line as the box wraps it,
    so only its beginning is sure to be heard at once."""
    line = next((line for line in (text or "").splitlines() if line.strip()), "")
    return words(line)[:40]


def start_speech(desk, work):
    """speech-dispatcher on its dummy module with no sound at all, then Orca."""
    conf = os.path.join(work, "speechd")
    os.makedirs(os.path.join(conf, "modules"))
    with open(os.path.join(conf, "speechd.conf"), "w") as f:
        f.write('AddModule "dummy" "sd_dummy" ""\nDefaultModule dummy\n'
                f'AudioOutputMethod "libao"\nLogDir "{work}"\n')
    # libao's null driver: the dummy module would otherwise fail to open a sound device.
    home = os.path.join(work, "home")
    os.makedirs(home)
    with open(os.path.join(home, ".libao"), "w") as f:
        f.write("default_driver=null\n")
    env = dict(desk.env, HOME=home)
    speechd = subprocess.Popen(["speech-dispatcher", "--run-single", "--timeout", "0",
                                "--config-dir", conf], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, start_new_session=True)
    desk.pids.append(speechd.pid)
    socket = os.path.join(desk.runtime, "speech-dispatcher", "speechd.sock")
    wait_for("speech-dispatcher's socket", lambda: os.path.exists(socket), 15)

    prefs = os.path.join(work, "orca")
    os.makedirs(prefs)
    with open(os.path.join(prefs, "orca-customizations.py"), "w") as f:
        f.write(ORCA_CUSTOMIZATIONS)
    log_path = os.path.join(work, "orca-debug.log")
    orca = subprocess.Popen(["orca", "--replace", "--user-prefs", prefs, "--debug-file", log_path],
                            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            start_new_session=True)
    desk.pids.append(orca.pid)
    ears = Ears(desk, log_path)
    ears.wait("Orca's start", ["Screen reader on"], start=0, timeout=30)
    return ears


class Road:
    def __init__(self, desk, program, ears, bank, work):
        self.desk, self.program, self.ears, self.bank, self.work = desk, program, ears, bank, work
        self.at = 1  # the question on screen

    def run(self):
        ears = self.ears
        ears.wait("the program's start", ["Corvanti frame"], start=0, timeout=30)
        self.start_exam()
        # The notice's OK starts the exam: its draw is read from the bank once it is made.
        said = ears.key("Return", [f"Exam #1 frame", f"Question 1 of {DRAW}"])
        drawn = self.bank.drawn()
        if len(drawn) != DRAW:
            raise Failure(f"{len(drawn)} questions drawn, not {DRAW}")
        if words(first_line(drawn[0]["question"])) not in said:
            raise Failure(f"the first question's first line is not in {said!r}")

        # An answer chosen, Next and Previous, and the answer heard on coming back.
        first = drawn[0]
        chosen = self.choose_first_answer(first)
        self.go_to(2, drawn)
        self.go_to(1, drawn)
        self.tab_to(chosen["name"], chosen["checked"], absent=chosen["unchecked"])
        # Next from an answer's text box is heard as well.
        ears.key("Tab", ["Choice 1 text"])
        self.go_to(2, drawn)

        # Every line of a multi-line question can be read with the arrows.
        multi = next(n for n, q in enumerate(drawn, 1)
                     if len([line for line in q["question"].splitlines() if line.strip()]) > 1
                     and n > 1)
        self.go_to(multi, drawn)
        second = words([line for line in drawn[multi - 1]["question"].splitlines()
                        if line.strip()][1])[:40]
        for _ in range(6):  # the first line may wrap: Down reads on, line by line
            if second in ears.key("Down"):
                break
        else:
            raise Failure(f"Down never reads the question's second line {second!r}")

        # The exhibit's text alternative.
        exhibit = next(n for n, q in enumerate(drawn, 1) if q["diagram"])
        self.go_to(exhibit, drawn)
        text_name = os.path.splitext(drawn[exhibit - 1]["diagram"])[0] + ".txt"
        with open(os.path.join(self.work, text_name), encoding="utf-8") as f:
            description = first_line(f.read())
        ears.key("alt+x", ["Exhibit description", description])
        ears.key("alt+r", [f"Question {exhibit} of {DRAW}"])

        # Show-answer: the correct choices are reached by Tab and read as correct.
        shown = drawn[exhibit - 1]
        self.tab_to("Show Answer Now", "push button")
        ears.key("space", ["Show Answer"])
        right = shown["key"].index(True)
        letter = "ABCD"[right]
        self.tab_to(f"Correct choice {letter}: {first_line(shown['answers'][right])}", "checked",
                    absent=["not checked"])
        # Back where the candidate left the exam: on the button that opened the answer.
        ears.key("alt+r", ["Exam #1 frame", "Show Answer Now push button"])

        # The score sheet: the score where it opens, then the verdict and the sections by Tab.
        ears.key("alt+e", ["Score Sheet", "Your Score", "/1000"])
        self.tab_to("Sorry, please try again!", "")
        sections = self.bank.sections()
        # Each grid is read row by row with the arrows, every cell saying its section.
        ears.key("Tab", ["Sections", "table with"])
        ears.key("Down", [sections[1]])
        ears.key("Tab", ["Percent correct by section", "table with"])
        ears.key("Down", [f"{sections[1]}: ", "% correct"])

        # The wrong-answer review speaks each step.
        ears.key("alt+v", ["Question 1 of"])
        ears.key("alt+n", ["Question 2 of"])
        # Alt+P is both Previous Question and Print Question here: it moves between the two
        # buttons, and Space presses the one reached.
        ears.key("alt+p", ["Previous Question push button"])
        ears.key("space", ["Question 1 of"])
        ears.key("alt+s", ["Score Sheet"])
        ears.key("alt+e", ["Corvanti frame"])

    def start_exam(self):
        main = self.program.frame("Corvanti")
        bar = d.find(main, role="menu item", name="Exam")
        entry = d.find(bar, role="menu item", name="Pelnor Tavro Exam #1", showing_only=False)
        start = len(self.ears.heard())
        d.do_action(entry, ["Press", "Click"], wait=False)
        self.ears.wait("Exam, Pelnor Tavro Exam #1 (through AT-SPI)",
                       ["Type_Name dialog", "Please Type your Name"], start=start)
        start = len(self.ears.heard())
        self.desk.key("ctrl+a")
        self.desk.type(CANDIDATE)
        self.ears.wait(f"typing {CANDIDATE!r}", start=start)
        self.ears.key("Return", ["Exam information", "Next push button"])
        self.ears.key("alt+n", ["Please Note", NOTICE])

    def choose_first_answer(self, question):
        """Tabs from the question to choice A and chooses it; gives what it is heard as."""
        name = f"A: {first_line(question['answers'][0])}"
        single = question["type"] == "single_answer"
        if single:
            said = {"checked": "selected radio button", "unchecked": ["not selected"]}
        else:
            said = {"checked": "check box checked", "unchecked": ["not checked"]}
        self.ears.key("Tab", [name])
        self.ears.key("space", ["selected" if single else "checked"])
        return dict(name=name, **said)

    def go_to(self, number, drawn):
        while self.at != number:
            key = "alt+n" if number > self.at else "alt+p"
            self.at += 1 if number > self.at else -1
            self.ears.key(key, [f"Question {self.at} of {DRAW}",
                                first_line(drawn[self.at - 1]["question"])])

    def tab_to(self, name, then, absent=(), tabs=25):
        """Tabs until `name` is heard, and checks what is said of it."""
        for _ in range(tabs):
            said = self.ears.key("Tab")
            if words(name) in said:
                if words(then) not in said:
                    raise Failure(f"{name!r} heard as {said!r}, without {then!r}")
                for a in absent:
                    if words(a) in said:
                        raise Failure(f"{name!r} heard as {said!r}")
                return said
        raise Failure(f"Tab never reaches {name!r}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--bin-dir", required=True)
    parser.add_argument("--bank-tool", required=True)
    parser.add_argument("--banks", required=True)
    args = parser.parse_args()
    for path in ("bin_dir", "bank_tool", "banks"):
        setattr(args, path, os.path.abspath(getattr(args, path)))
    began = time.monotonic()
    desk = d.Desktop().start()
    work = tempfile.mkdtemp(prefix="corvanti-orca-")
    ears = program = None
    try:
        subprocess.run([args.bank_tool, "build", os.path.join(args.banks, "tavro09"),
                        os.path.join(work, "tavro09.mdb")], check=True,
                       stdout=subprocess.DEVNULL)
        ears = start_speech(desk, work)
        with open(os.path.join(work, "program.log"), "w") as log:
            program = d.Program(desk, [os.path.join(args.bin_dir, "tavro_pro")], work, log=log)
            Road(desk, program, ears, Bank(os.path.join(work, "tavro09.mdb")), work).run()
        ears.print_transcript()
        print(f"orca road: every step heard, in {time.monotonic() - began:.0f} s")
        return 0
    except Exception as error:
        print(f"orca road FAILED: {error}")
        traceback.print_exc()
        if ears:
            ears.print_transcript()
        failed = d.failure_picture("corvanti-orca-failed.png")
        try:
            desk.screenshot(failed)
            print(f"orca road: the screen at the failure: {failed}")
        except Exception:
            pass
        return 1
    finally:
        if program is not None:
            program.stop()
        desk.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
