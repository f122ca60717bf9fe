#!/usr/bin/python3
"""The candidate's own bank made, filled, edited and used on a real X server.

tavro_pro is started on a freshly built sample bank on a private desktop (Xvfb, a window manager,
D-Bus and the accessibility bus), with settings of its own. From the Bank menu:

- New Bank...: a bank made in a folder of its own, with an exam name; the main window's title
  then names it;
- Import Questions... twice, through Qt's file dialog: a public GIFT file (Moodle's own sample,
  whose essay, matching, numerical and short-answer questions the preview must list as left out
  with their reasons), then a CSV file written here with a header as spreadsheets have it
  (Question, Option A..., Correct Answer), appended after them; each preview is read and OK
  pressed, and the count imported is confirmed. The CSV file's preview shows each column with
  the field it is read as, read through AT-SPI; a column left out is given its field by keys
  (Tab to its list, Down until the field shows), and the bank must hold what that column holds;
- Edit Questions...: one question found by the search, its text, a choice and its correct choice
  changed and a picture chosen through the file dialog, then saved;
- Open Bank...: the bank checked, its verdict read (usable with warnings: it has fewer questions
  than an exam draws), and Cancel.

The program is then ended and started again: it must come back on the same bank, and a practice
session is taken on its questions. Last, on a 2560x1600 screen at twice the size
(QT_SCALE_FACTOR=2), the CSV file's preview must fit the screen with its columns laid out.

Every window must be mapped, usable, on the screen, not blank, laid out and readable by a screen
reader. With --screenshots, bank-import-preview.png, bank-import-columns.png (the CSV file's
columns), bank-editor.png, bank-check.png, and at twice the size bank-import-columns-scaled.png
and bank-import-doubt-scaled.png are written there.

With --orca, the Orca screen reader listens instead, on a bank made by the bank tool: Open
Bank's check must be heard with its window and verdict as it opens, and Open Bank then named by
Tab; the import preview of a CSV file without a header must be heard with its window and what
detection was unsure of, each column's list by Tab with its column and field, a field changed
by Down and back by Up, and the summary read where Tab reaches it.

  bank_road.py --bin-dir DIR --bank-tool PATH --banks DIR --corpus DIR [--screenshots DIR]
               [--orca]
"""

import argparse
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop as d  # noqa: E402
import orca_road  # noqa: E402
import practice_road  # noqa: E402
import road  # noqa: E402
from desktop import Failure, find, wait_for  # noqa: E402

GIFT = "moodle-questions.gift.txt"
# A table as a spreadsheet exports it: the columns named as people name them, the last one by a
# name that says nothing of what it holds (it is left out until given its field by hand).
CSV = """Question,Option A,Option B,Option C,Option D,Correct Answer,Topic,Notes
Which sign tells a driver to give way at a Roadside junction?,Yield,Stop,Speed limit,,A,Roads,A yield sign asks the driver to give way.
Which of these are road surfaces?,Asphalt,Concrete,Glass,,"A,B",Roads,Asphalt and concrete carry traffic.
What colour is a stop sign?,Red,Blue,,,A,Roads,Stop signs are red.
"""
# Each column of the CSV file as the preview names its list, and the field it shows.
CSV_COLUMNS = [("Column 1, Question", "Question"), ("Column 2, Option A", "Choice A"),
               ("Column 3, Option B", "Choice B"), ("Column 4, Option C", "Choice C"),
               ("Column 5, Option D", "Choice D"), ("Column 6, Correct Answer", "Answer"),
               ("Column 7, Topic", "Category"), ("Column 8, Notes", "Left out")]
# The column given its field by keys, and what the bank must then hold for the first question.
CHANGED = ("Column 8, Notes", "Explanation")
FIRST_EXPLANATION = "A yield sign asks the driver to give way."
# The same questions without a header, as the Orca road hears them: what each column holds is
# guessed from its values, and the preview says so.
UNNAMED_CSV = """Which sign tells a driver to give way at a Roadside junction?,Yield,Stop,Speed limit,A
Which of these are road surfaces?,Asphalt,Concrete,Glass,"A,B"
What colour is a stop sign?,Red,Blue,Green,A
"""
UNNAMED_COLUMNS = [("Column 1", "Question"), ("Column 2", "Choice A"), ("Column 3", "Choice B"),
                   ("Column 4", "Choice C"), ("Column 5", "Answer")]
EDITED = "Which sign makes a driver give way at a junction beside the road?"


def pyatspi():
    import pyatspi as module

    return module


def list_value(combo):
    """The choice a list (combo box) shows: Qt on Linux gives it as the list's own name, which a
    screen reader reads as its value after the label tied to it."""
    return combo.name


def list_name(combo):
    """The name a screen reader gives a list: the label tied to it (on Linux Qt gives a list
    its value as its own name), else its own name."""
    P = pyatspi()
    for relation in combo.getRelationSet():
        if relation.getRelationType() == P.RELATION_LABELLED_BY and relation.getNTargets():
            return relation.getTarget(0).name
    return combo.name


def column_of(combo):
    """The column a list of the preview is named by ("column 2, option a"), without the first
    value its name goes on with."""
    return d.normalise(list_name(combo)).split(", first value")[0]


def column_lists(frame):
    """The preview's lists of the columns' fields, in order: [(column, field shown)]."""
    lists = [a for a in d.descendants(frame) if a.getRoleName() == "combo box"]
    return [(column_of(a), d.normalise(list_value(a))) for a in lists
            if column_of(a).startswith("column ")]


def expect_columns(frame, expected):
    want = [(d.normalise(n), d.normalise(v)) for n, v in expected]
    shown = wait_for("the columns' lists", lambda: column_lists(frame) or None)
    if shown != want:
        raise Failure(f"the preview's columns read {shown}, not {want}")


class BankRoad(road.Road):
    def __init__(self, desk, program, shots, work):
        super().__init__(desk, program, "pro", shots, by="mouse")
        self.work = work
        self.seen.add("main")

    def shoot(self, name):
        if self.shots:
            time.sleep(0.3)  # let the last paint reach the server
            self.desk.screenshot(os.path.join(self.shots, name))

    def type_into(self, frame, name, text, role="text", replace=True):
        """Clicks a text field and types into it, as a person does."""
        field = find(frame, role=role, name=name)
        self.desk.click_at(*d.centre(field))
        wait_for(f"{name!r} to take the focus",
                 lambda: d.has_state(field, pyatspi().STATE_FOCUSED))
        if replace:
            self.desk.key("ctrl+a")
        self.desk.type(text)
        return field

    def file_dialog(self, title, path):
        """Qt's own file dialog: the whole path typed into its file name field, then Enter."""
        def dialog():
            for f in self.program.app():
                if f is not None and d.normalise(f.name) == d.normalise(title) and any(
                        a.getRoleName() == "push button" and
                        d.normalise(a.name) in ("open", "save", "choose")
                        for a in d.descendants(f)):
                    return f
            return None

        frame = wait_for(f"the file dialog {title!r}", dialog)
        name_field = wait_for("the dialog's file name field", lambda: next(
            (a for a in d.descendants(frame) if a.getRoleName() == "text" and
             d.has_state(a, pyatspi().STATE_FOCUSED)), None))
        self.desk.type(path)
        wait_for("the path typed", lambda: path in d.text_only(name_field))
        self.desk.key("Return")
        wait_for(f"the file dialog {title!r} to close", lambda: dialog() is None)

    def new_bank(self, path):
        self.menu("Bank", "New Bank...")
        frame = self.look("New Bank", texts=["Pass mark"])
        self.type_into(frame, "Bank file", path)
        self.type_into(frame, "Exam name", "Road Safety")
        self.type_into(frame, "Description", "Signs and surfaces.")
        self.click(frame, "Create", role="push button")
        self.program.no_window("New Bank")
        self.main_title = f"Corvanti - {os.path.basename(path)}"
        self.look(self.main_title, maximised=True)

    def preview(self, path, texts=()):
        """The import preview of the file at `path`, chosen from the Bank menu."""
        self.menu("Bank", "Import Questions...")
        self.file_dialog("Import Questions", path)
        frame = wait_for("the import preview", lambda: next(
            (f for f in self.program.app() if f is not None and f.name == "Import Questions" and
             any(a.getRoleName() == "table" and a.name == "Questions to import"
                 for a in d.descendants(f))), None))
        self.look("Import Questions", texts=texts)
        return frame

    def choose_field(self, frame, name, field):
        """Gives a column its field by keys: Tab to the column's list, Up or Down until it
        shows; the focus stays on the list."""
        P = pyatspi()
        target = wait_for(f"the list {name!r}", lambda: next(
            (a for a in d.descendants(frame) if a.getRoleName() == "combo box" and
             column_of(a) == d.normalise(name)), None))
        items = [d.normalise(i.name) for i in d.descendants(target, showing_only=False)
                 if i.getRoleName() == "list item"]
        if d.normalise(field) not in items:
            raise Failure(f"the list {name!r} does not offer {field!r}: {items}")
        self.focus(target)
        for _ in range(len(items)):
            at = items.index(d.normalise(list_value(target)))
            want = items.index(d.normalise(field))
            if at == want:
                break
            self.desk.key("Down" if want > at else "Up")
            wait_for(f"{name!r} to show the next field",
                     lambda: d.normalise(list_value(target)) != items[at], 5)
        if d.normalise(list_value(target)) != d.normalise(field):
            raise Failure(f"the arrows never show {field!r} in {name!r}")
        if not d.has_state(target, P.STATE_FOCUSED):
            raise Failure(f"the focus left {name!r} when its field changed")

    def import_table(self, path, expect_in):
        """The CSV file's preview: its columns read, shown, one given its field by keys, then
        appended by OK."""
        frame = self.preview(path, texts=["Comma-separated, UTF-8, with a header",
                                          "Left out: 0"])
        expect_columns(frame, CSV_COLUMNS)
        self.shoot("bank-import-columns.png")
        self.choose_field(frame, *CHANGED)
        wait_for("the summary after the change", lambda: f"{expect_in} questions will be added"
                 in d.all_text(frame))
        self.layout(frame, "Import Questions")
        incoming = find(frame, role="table", name="Questions to import")
        if incoming.queryTable().nRows != expect_in:
            raise Failure(f"after the change the preview lists {incoming.queryTable().nRows} "
                          f"questions, not {expect_in}")
        self.tick(find(frame, role="radio button", name="Append after them"))
        self.click(frame, "OK", role="push button")
        self.answer_box(f"Imported {expect_in} ")
        self.program.no_window("Import Questions")

    def scaled_preview(self, path, columns, found, shot):
        """A CSV file's preview at twice the size: on the screen, laid out, then Cancel."""
        frame = self.preview(path, texts=[found])
        expect_columns(frame, columns)
        self.shoot(shot)
        self.click(frame, "Cancel", role="push button")
        self.program.no_window("Import Questions")

    def import_file(self, path, expect_in, expect_out, append, shot=None):
        frame = self.preview(path, texts=[f"Left out: {expect_out}"])
        incoming = find(frame, role="table", name="Questions to import")
        rows = incoming.queryTable().nRows
        if rows != expect_in:
            raise Failure(f"the preview lists {rows} questions to import, not {expect_in}")
        if expect_out:
            left = find(frame, role="table", name="Left out")
            table = left.queryTable()
            reasons = " ".join(d.text_of(table.getAccessibleAt(r, c))
                               for r in range(table.nRows) for c in range(table.nColumns))
            if "essay" not in reasons.lower() or "matching" not in reasons.lower():
                raise Failure(f"the left-out questions' reasons read {reasons!r}")
        if append:
            self.tick(find(frame, role="radio button", name="Append after them"))
        if shot:
            self.shoot(shot)
        self.click(frame, "OK", role="push button")
        self.answer_box(f"Imported {expect_in} ")
        self.program.no_window("Import Questions")

    def edit_question(self, picture):
        P = pyatspi()
        self.menu("Bank", "Edit Questions...")
        frame = self.look("Edit Questions", texts=["Question text"])
        self.type_into(frame, "Search", "Roadside")
        table = wait_for("the search to leave one question", lambda: next(
            (a for a in d.descendants(frame) if a.getRoleName() == "table" and
             a.queryTable().nRows == 1), None))
        self.desk.click_at(*d.centre(table.queryTable().getAccessibleAt(0, 3)))
        question = wait_for("the found question in the pane", lambda: next(
            (a for a in d.descendants(frame) if a.getRoleName() == "text" and
             a.name == "Question text" and "Roadside" in d.text_only(a)), None))
        self.type_into(frame, "Question text", EDITED)
        wait_for("the new text typed", lambda: d.text_only(question).strip() == EDITED)
        self.type_into(frame, "Choice 2", "Stop sign")
        self.tick(find(frame, role="radio button", name="Choice 2 is correct"))
        self.click(frame, "Choose Picture...", role="push button")
        self.file_dialog("Choose Picture", picture)
        self.click(frame, "Save", role="push button")
        wait_for("the question saved", lambda: "saved" in d.all_text(frame))
        if not d.has_state(find(frame, role="radio button", name="Choice 2 is correct"),
                           P.STATE_CHECKED):
            raise Failure("the correct choice did not stay on choice 2 after Save")
        self.look("Edit Questions", shot=None)
        self.shoot("bank-editor.png")
        self.click(frame, "Close", role="push button")
        self.program.no_window("Edit Questions")

    def check_bank(self, path):
        self.menu("Bank", "Open Bank...")
        self.file_dialog("Open Bank", path)
        frame = self.look("Bank Check", texts=["Usable with warnings", "fewer than"])
        self.shoot("bank-check.png")
        self.click(frame, "Cancel", role="push button")
        self.program.no_window("Bank Check")


def stored(bank, picture_name):
    """The edited question as the bank holds it, in the exam table and the answer key, with the
    explanation of the column given its field in the preview."""
    with sqlite3.connect(f"file:{bank}?mode=ro", uri=True) as db:
        exam = db.execute("SELECT question, answer2 FROM exam1 WHERE question = ?",
                          (EDITED,)).fetchall()
        key = db.execute("SELECT correctanswer1, correctanswer2, diagram1, explanation "
                         "FROM exam11 WHERE question = ?", (EDITED,)).fetchall()
    if len(exam) != 1 or exam[0][1] != "Stop sign" or len(key) != 1 or \
            (bool(key[0][0]), bool(key[0][1])) != (False, True) or not key[0][2]:
        raise Failure(f"the edited question is stored as {exam} / {key}")
    if not os.path.isfile(os.path.join(os.path.dirname(bank), key[0][2])):
        raise Failure(f"the picture {key[0][2]!r} is not beside the bank")
    if key[0][3] != FIRST_EXPLANATION:
        raise Failure(f"the column given its field by keys did not come in: the explanation "
                      f"stored is {key[0][3]!r}")


def heard_bank(desk, program, ears, bank, csv):
    """Open Bank's verdict and the import preview of `csv`, heard through Orca."""
    ears.wait("the program's start", ["Corvanti frame"], start=0, timeout=30)

    def bank_item(item):
        # Qt's menu closes at once when opened by keys while Orca listens on this desktop (see
        # orca_road.py): the item is pressed through AT-SPI.
        main = program.frame(program_title[0])
        bar = find(main, role="menu item", name="Bank")
        entry = find(bar, role="menu item", name=item, showing_only=False)
        start = len(ears.heard())
        d.do_action(entry, ["Press", "Click"], wait=False)
        return start

    def choose(title, path, start):
        ears.wait(f"the file dialog {title!r}", [title], start=start)
        start = len(ears.heard())
        desk.type(path)
        ears.wait("the path typed", start=start)
        return ears.key("Return", [])

    program_title = ["Corvanti"]
    start = bank_item("Open Bank...")
    choose("Open Bank", bank, start)
    ears.wait("the check's window and verdict",
              ["Bank Check", "Usable with warnings: the bank opens"], start=start)
    said = ""
    for _ in range(6):
        said = ears.key("Tab")
        if words_in("Open Bank push button", said):
            break
    else:
        raise Failure(f"Tab never reaches Open Bank; last heard {said!r}")
    ears.key("Return", ["Corvanti - road.mdb"])
    program_title[0] = "Corvanti - road.mdb"

    # The preview of a table without a header: the window and what detection guessed, heard as
    # it opens, where the focus starts.
    start = bank_item("Import Questions...")
    choose("Import Questions", csv, start)
    ears.wait("the preview's window and its doubt", ["Import Questions", "Check the columns:"],
              start=start)
    # Each column's list by Tab: its column with its first value, then its field.
    for name, field in UNNAMED_COLUMNS:
        ears.key("Tab", [f"{name}, first value:", f"combo box. {field}."])
    # A field changed by keys is heard at once with what it did, and changed back.
    ears.key("Down", ["Column 5 is read as the right choice."])
    ears.key("Up", ["Column 5 is read as the answer. 3 questions will be added"])
    summary = "3 questions will be added to exam 1"
    for _ in range(25):
        said = ears.key("Tab")
        if words_in(summary, said) or words_in("OK push button", said):
            break
    if not words_in(summary, said):
        raise Failure(f"the preview's summary is not heard where Tab reaches OK: {said!r}")
    ears.key("Escape", [])


def words_in(phrase, said):
    return orca_road.words(phrase) in orca_road.words(said)


def prepare(args, work):
    """The sample bank in the working folder, the files to import and a folder for own banks."""
    subprocess.run([args.bank_tool, "build", os.path.join(args.banks, "tavro09"),
                    os.path.join(work, "tavro09.mdb")], check=True, stdout=subprocess.DEVNULL)
    files = os.path.join(work, "files")
    os.makedirs(files)
    os.makedirs(os.path.join(work, "mine"))
    shutil.copy(os.path.join(args.corpus, GIFT), files)
    with open(os.path.join(files, "roads.csv"), "w") as f:
        f.write(CSV)
    with open(os.path.join(files, "unnamed.csv"), "w") as f:
        f.write(UNNAMED_CSV)
    return files


def run_orca(args, work, files):
    desk = d.Desktop().start()
    ears = program = None
    bank = os.path.join(work, "mine", "road.mdb")
    csv = os.path.join(files, "roads.csv")
    # The bank tool makes the bank from the CSV file; the preview then offers it again.
    subprocess.run([args.bank_tool, "import", csv, bank], check=True, stdout=subprocess.DEVNULL)
    try:
        ears = orca_road.start_speech(desk, work)
        with open(os.path.join(work, "program.log"), "w") as log:
            program = d.Program(desk, [os.path.join(args.bin_dir, "tavro_pro")], work, log=log)
            heard_bank(desk, program, ears, bank, os.path.join(files, "unnamed.csv"))
        ears.print_transcript()
        print("bank road with Orca: the check's verdict and the import preview heard")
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


def report_failure(desk, picture, log_path):
    """Prints the failure, a screenshot of the screen at it and the program's log."""
    traceback.print_exc()
    failed = d.failure_picture(picture)
    try:
        if desk is not None:
            desk.screenshot(failed)
            print(f"bank road: the screen at the failure: {failed}")
    except Exception:
        pass
    if os.path.exists(log_path):
        with open(log_path) as log:
            sys.stdout.write(log.read())


def run_scaled(args, work, files):
    """The CSV file's preview with QT_SCALE_FACTOR=2 on a 2560x1600 screen, on the sample bank."""
    desk = d.Desktop(size=(2560, 1600)).start()
    d.ATSPI_SCALE = 2
    program = None
    log_path = os.path.join(work, "program.log")
    try:
        with open(log_path, "w") as log:
            program = d.Program(desk, [os.path.join(args.bin_dir, "tavro_pro")], work,
                                env={"QT_SCALE_FACTOR": "2"}, log=log)
            trip = BankRoad(desk, program, args.screenshots, work)
            trip.look(trip.main_title, maximised=True)
            # The widest columns, then the tallest part: a doubt over the columns.
            trip.scaled_preview(os.path.join(files, "roads.csv"), CSV_COLUMNS,
                                "Comma-separated, UTF-8, with a header",
                                "bank-import-columns-scaled.png")
            trip.scaled_preview(os.path.join(files, "unnamed.csv"), UNNAMED_COLUMNS,
                                "Check the columns:", "bank-import-doubt-scaled.png")
        return 0
    except Exception:
        report_failure(desk, "corvanti-bank-scaled-failed.png", log_path)
        return 1
    finally:
        if program is not None:
            program.stop()
        desk.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--bin-dir", required=True)
    parser.add_argument("--bank-tool", required=True)
    parser.add_argument("--banks", required=True)
    parser.add_argument("--corpus", required=True)
    parser.add_argument("--screenshots")
    parser.add_argument("--orca", action="store_true", help="the check and preview heard")
    parser.add_argument("--scaled", action="store_true",
                        help="only the CSV file's preview at twice the size")
    args = parser.parse_args()
    for path in ("bin_dir", "bank_tool", "banks", "corpus", "screenshots"):
        if getattr(args, path):
            setattr(args, path, os.path.abspath(getattr(args, path)))
    if args.screenshots:
        os.makedirs(args.screenshots, exist_ok=True)
    began = time.monotonic()
    work = tempfile.mkdtemp(prefix="corvanti-bank-")
    if args.scaled:
        try:
            status = run_scaled(args, work, prepare(args, work))
        finally:
            shutil.rmtree(work, ignore_errors=True)
        return status
    if args.orca:
        try:
            files = prepare(args, work)
            status = run_orca(args, work, files)
        finally:
            shutil.rmtree(work, ignore_errors=True)
        print(f"bank road with Orca: {'passed' if status == 0 else 'FAILED'} in "
              f"{time.monotonic() - began:.0f} s")
        return status
    desk = d.Desktop().start()
    program = None
    log_path = os.path.join(work, "program.log")
    status = 1
    try:
        files = prepare(args, work)
        picture = next(os.path.join(work, n) for n in sorted(os.listdir(work))
                       if n.endswith(".png"))
        bank = os.path.join(work, "mine", "road.mdb")
        with open(log_path, "w") as log:
            def start():
                return d.Program(desk, [os.path.join(args.bin_dir, "tavro_pro")], work, log=log)

            program = start()
            trip = BankRoad(desk, program, args.screenshots, work)
            steps = (("a new bank", lambda: trip.new_bank(bank)),
                     ("a public GIFT file imported",
                      lambda: trip.import_file(os.path.join(files, GIFT), 5, 4, False,
                                               "bank-import-preview.png")),
                     ("a CSV file's columns read, one given its field by keys, appended",
                      lambda: trip.import_table(os.path.join(files, "roads.csv"), 3)),
                     ("a question edited", lambda: trip.edit_question(picture)),
                     ("the bank checked", lambda: trip.check_bank(bank)))
            for what, step in steps:
                at = time.monotonic()
                step()
                print(f"bank road: {what} ({time.monotonic() - at:.0f} s)", flush=True)
            stored(bank, picture)

            # The next start comes back on the same bank.
            program.stop()
            program = start()
            trip = BankRoad(desk, program, args.screenshots, work)
            trip.main_title = "Corvanti - road.mdb"
            trip.look(trip.main_title, maximised=True)
            at = time.monotonic()
            session = practice_road.PracticeRoad(desk, program, None, "mouse")
            session.main_title = trip.main_title
            line = session.session(3, 0)
            print(f"bank road: after a restart, a practice session on the bank: {line!r} "
                  f"({time.monotonic() - at:.0f} s)", flush=True)
        program.stop()
        program = None
        desk.stop()
        desk = None
        # The accessibility bus is bound once a process has used it: a desktop of another size
        # is read by a process of its own.
        at = time.monotonic()
        argv = [sys.executable, os.path.abspath(__file__), "--scaled", "--bin-dir", args.bin_dir,
                "--bank-tool", args.bank_tool, "--banks", args.banks, "--corpus", args.corpus]
        if args.screenshots:
            argv += ["--screenshots", args.screenshots]
        if subprocess.run(argv).returncode != 0:
            raise Failure("the CSV file's preview at twice the size failed (above)")
        print(f"bank road: the CSV file's preview at twice the size on a 2560x1600 screen "
              f"({time.monotonic() - at:.0f} s)", flush=True)
        status = 0
    except Exception:
        report_failure(desk, "corvanti-bank-failed.png", log_path)
    finally:
        if program is not None:
            program.stop()
        if desk is not None:
            desk.stop()
        shutil.rmtree(work, ignore_errors=True)
    print(f"bank road: {'passed' if status == 0 else 'FAILED'} in "
          f"{time.monotonic() - began:.0f} s")
    return status


if __name__ == "__main__":
    sys.exit(main())
