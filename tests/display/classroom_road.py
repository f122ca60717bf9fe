#!/usr/bin/python3
"""A classroom seat on a real X server, against the tests' own PostgreSQL server.

tavro_pro is started on a freshly built sample bank on a private desktop with its history set to
a libpq service of the seat's service file (the candidate "alice", her password only in the
password file). The service first points at a port where nothing listens: an exam is ended, the
score sheet comes up at once and a message says that the result is kept on this computer and
will be sent later. The service is then pointed at the server; the next exam's result is sent
after the kept one. Review > Progress must then show both attempts, read from the server, and
say that the history is kept on the classroom server as alice; and the instructor's report
(tavro_bank report, as ms_lee) must list alice with her two exams. The program is then started
as the instructor: Review > Class Progress... must list alice with her exams. Every window is
audited as in the other roads. With --screenshots, the Progress window is written to
classroom-progress.png and the Class Progress window to class-progress.png.

With --orca, the Orca screen reader listens instead while an exam is taken by keys with the
server away: the message that the result is kept on this computer and sent later must be heard
as the score sheet comes up.

  classroom_road.py --bin-dir DIR --bank-tool PATH --banks DIR [--screenshots DIR] [--orca]
  (TAVRO_PG_STATE names the test server's state file, as tests/classroom/server.sh writes it)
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
import orca_road  # noqa: E402
import road  # noqa: E402
from desktop import Failure, wait_for  # noqa: E402

KEPT = "The classroom server could not be reached, so this result is kept on this computer"


def server_state():
    state = {}
    with open(os.environ["TAVRO_PG_STATE"]) as f:
        for line in f:
            key, _, value = line.strip().partition("=")
            state[key] = value
    return state


def write_services(path, port):
    with open(path, "w") as f:
        for user in ("alice", "ms_lee", "tavro_admin"):
            f.write(f"[{user}_seat]\nhost=127.0.0.1\nport={port}\ndbname=classroom\n"
                    f"user={user}\n\n")


class InstructorRoad(road.Road):
    def run(self):
        self.look("Corvanti", maximised=True)
        self.menu("Review", "Class Progress...")
        window = self.look("Class Progress",
                           texts=["alice", "Read as: ms_lee", "Most missed across the class",
                                  "1 candidate."],
                           shot="class-progress")
        self.click(window, "Close", role="push button")
        self.program.no_window("Class Progress")
        self.menu("Exam", "Exit")
        self.answer_box("Do you really want to Quit?")
        wait_for("the program to end", self.program.exited, 15)


class ClassroomRoad(road.Road):
    def __init__(self, desk, program, shots, services, port):
        super().__init__(desk, program, "pro", shots)
        self.seen.add("main")
        self.services = services
        self.port = port

    def end_exam(self, item, title, kept):
        self.start_exam(item)
        exam = self.look(title, maximised=True, texts=["Question No.", "Time Left"])
        before = {w.id for w in self.program.windows()}
        started = time.monotonic()
        self.click(exam, "End Exam", role="push button")
        # A server away must not hold the program past its connect timeout (3 s), let alone
        # the network's own (minutes): timed to the program's next window on the X server (the
        # kept result's message, or the score sheet), not to this road's checks of it, which
        # take longer on a busy machine.
        wait_for("the program's next window after End Exam",
                 lambda: any(w.id not in before for w in self.program.windows()), 60)
        waited = time.monotonic() - started
        if waited > 20:
            raise Failure(f"the program waited {waited:.1f} s for the server")
        if kept:
            self.answer_box(KEPT)
        self.look("Score Sheet", maximised=True, texts=[road.CANDIDATE, "690/1000"])
        sheet = self.program.frame("Score Sheet")
        self.click(sheet, "Exit", role="push button")
        self.look("Corvanti", maximised=True)

    def run(self):
        self.look("Corvanti", maximised=True)
        # The server is away: the result waits beside the bank.
        self.end_exam("Pelnor Tavro Exam #2", "Exam #2", kept=True)
        # It answers again: the kept result goes first, then this one.
        write_services(self.services, self.port)
        self.end_exam("Pelnor Tavro Exam #3", "Exam #3", kept=False)
        self.menu("Review", "Progress...")
        progress = self.look("Progress", texts=[road.CANDIDATE,
                                                "kept on the classroom server",
                                                "as alice", "2 exams", "Latest: Exam #3"],
                             shot="classroom-progress")
        self.click(progress, "Close", role="push button")
        self.program.no_window("Progress")
        self.menu("Exam", "Exit")
        self.answer_box("Do you really want to Quit?")
        wait_for("the program to end", self.program.exited, 15)


def heard_offline(desk, program, ears):
    """An exam ended by keys while the server is away: the kept result is heard."""
    ears.wait("the program's start", ["Corvanti frame"], start=0, timeout=30)
    orca_road.Road(desk, program, ears, None, None).start_exam()
    ears.key("Return", ["Exam #1 frame", "Question 1 of"])
    ears.key("alt+e", [KEPT, "will be sent later"], timeout=20)
    ears.key("Return", ["Score Sheet"])
    ears.key("alt+e", ["Corvanti frame"])


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--bin-dir", required=True)
    parser.add_argument("--bank-tool", required=True)
    parser.add_argument("--banks", required=True)
    parser.add_argument("--screenshots")
    parser.add_argument("--orca", action="store_true", help="the kept result heard")
    args = parser.parse_args()
    state = server_state()
    work = tempfile.mkdtemp(prefix="corvanti-classroom-")
    services = os.path.join(work, "pg_service.conf")
    env = {"PGSERVICEFILE": services, "PGPASSFILE": state["TAVRO_PG_PASSFILE"],
           "TAVRO_CLASSROOM_SERVER": "alice_seat"}
    os.environ.update(PGSERVICEFILE=services, PGPASSFILE=state["TAVRO_PG_PASSFILE"])
    road.build_bank(argparse.Namespace(bank_tool=args.bank_tool, banks=args.banks), "pro", work)
    bank = os.path.join(work, "tavro09.mdb")
    # The tables, made by the owner's first report as the server's set-up says.
    write_services(services, state["TAVRO_PG_PORT"])
    subprocess.run([args.bank_tool, "report", "--service", "tavro_admin_seat", bank],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    write_services(services, "1")
    if args.screenshots:
        os.makedirs(args.screenshots, exist_ok=True)
    desk = d.Desktop().start()
    program = ears = None
    log_path = os.path.join(work, "program.log")
    try:
        if args.orca:
            ears = orca_road.start_speech(desk, work)
            with open(log_path, "w") as log:
                program = d.Program(desk, [os.path.join(args.bin_dir, "tavro_pro")], work,
                                    env=env, log=log)
                heard_offline(desk, program, ears)
            ears.print_transcript()
            print("classroom road with Orca: a result kept while the server was away heard")
            return 0
        with open(log_path, "w") as log:
            program = d.Program(desk, [os.path.join(args.bin_dir, "tavro_pro")], work, env=env,
                                log=log)
            ClassroomRoad(desk, program, args.screenshots, services,
                          state["TAVRO_PG_PORT"]).run()
        if os.path.exists(os.path.join(work, "tavro09-outbox.json")):
            raise Failure("the outbox is still there after the server took its result")
        report = subprocess.run([args.bank_tool, "report", "--service", "ms_lee_seat", bank],
                                capture_output=True, text=True, timeout=60)
        if report.returncode != 0 or "alice: 2 exams" not in report.stdout:
            raise Failure(f"the instructor's report: {report.stdout}{report.stderr}")
        program.stop()
        with open(log_path, "a") as log:
            program = d.Program(desk, [os.path.join(args.bin_dir, "tavro_pro")], work,
                                env=dict(env, TAVRO_CLASSROOM_SERVER="ms_lee_seat"), log=log)
            teacher = InstructorRoad(desk, program, "pro", args.screenshots)
            teacher.seen.add("main")
            teacher.run()
        print("classroom road: a result kept while the server was away and the next one both "
              "reached the server once, Progress read them from it, the report and Class "
              "Progress list them")
        return 0
    except Exception as error:
        print(f"classroom road FAILED: {error}")
        traceback.print_exc()
        if ears:
            ears.print_transcript()
        failed = d.failure_picture("corvanti-classroom-failed.png")
        try:
            desk.screenshot(failed)
            print(f"classroom road: the screen at the failure: {failed}")
        except Exception:
            pass
        with open(log_path) as log:
            sys.stdout.write(log.read())
        return 1
    finally:
        if program is not None:
            program.stop()
        desk.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
