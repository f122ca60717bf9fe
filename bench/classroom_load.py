#!/usr/bin/env python3
"""A classroom's seats finishing their exams against the classroom server at once.

Starts a PostgreSQL server of its own with fsync on (tests/classroom/server.sh ... durable),
gives it a login role seat001, seat002, ... in tavro_candidate for each seat, with its password in
the server's password file, and has tavro_admin make the tables as the program does. Then two
runs, each with every seat a process of its own (bench_classroom_seat) with its own account, its
own service file and its own bank folder, each recording one exam of 60 questions through the
program's ServerHistory at a random moment within the run's seconds:

  run A  the server stays up: the record() times (p50, p99), the server's processor time over
         the run, and a check on the server that every result is there exactly once;
  run B  the same with the server restarted (pg_ctl restart -m fast) half way through: the results
         that went to the seats' outboxes, and again every result exactly once.

Each seat process is started a moment (--spawn-lead-ms) before its turn and waits the rest
itself, so that the start-up of 200 programs does not pile up at the beginning. The server's
processor time is the user and system time of its processes read from /proc: the postmaster's
own and its exited children's (cutime, cstime), and its live children's, sampled during the run
so that a restarted server's time is counted too.

  python3 bench/classroom_load.py                      200 seats over 60 s, both runs
  python3 bench/classroom_load.py --seats 5 --seconds 3 a quick run (the test command's)

The seat program is taken from --seat-program, else $BENCH_BUILD_DIR/bench (build-release by
default). Ends with status 0 when every result reached the server exactly once in every run,
1 otherwise, 2 on wrong arguments. Every wait is bounded; the server is stopped by its PID at the
end, also on a failure or an interruption (and by a watchdog process if this one is killed).
"""

import argparse
import json
import os
import random
import resource
import secrets
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SERVER_SH = os.path.join(ROOT, "tests", "classroom", "server.sh")
PG_BIN = "/usr/lib/postgresql/15/bin"
TICK = os.sysconf("SC_CLK_TCK")
DATABASE = "classroom"
CATEGORIES = 5  # as bench_classroom_seat makes its exams


class Failure(Exception):
    pass


def log(text):
    print(text, flush=True)


def read_state(path):
    state = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            key, _, value = line.strip().partition("=")
            if key:
                state[key] = value
    return state


def as_owner(command):
    """The command as the server's owner runs it: "nobody" when we are root, as server.sh does."""
    return ["runuser", "-u", "nobody", "--"] + command if os.geteuid() == 0 else command


def psql(state, sql, timeout=120):
    """Runs `sql` (from standard input, so that passwords stay off command lines) as the
    superuser tavro_super through the server's socket; returns the rows, tab-separated."""
    command = ["psql", "-X", "-q", "-A", "-t", "-F", "\t", "-v", "ON_ERROR_STOP=1",
               "-h", state["TAVRO_PG_SOCKET"], "-p", state["TAVRO_PG_PORT"],
               "-U", "tavro_super", "-d", DATABASE]
    done = subprocess.run(command, input=sql, capture_output=True, text=True, timeout=timeout)
    if done.returncode != 0:
        raise Failure("psql failed: " + done.stderr.strip())
    return [line.split("\t") for line in done.stdout.splitlines() if line]


def postmaster_pid(state):
    try:
        with open(os.path.join(state["TAVRO_PG_DIR"], "data", "postmaster.pid")) as f:
            return int(f.readline().strip())
    except (OSError, ValueError):
        return None


def proc_times(pid):
    """(ppid, utime + stime, cutime + cstime) of a process in clock ticks, or None."""
    try:
        with open(f"/proc/{pid}/stat", "rb") as f:
            text = f.read().decode("ascii", "replace")
    except OSError:
        return None
    fields = text[text.rfind(")") + 2:].split()
    # After the name: state, ppid, ... utime is field 14 of the line, the 12th after the name.
    ppid = int(fields[1])
    own = int(fields[11]) + int(fields[12])
    children = int(fields[13]) + int(fields[14])
    return ppid, own, children


def server_ticks(postmaster):
    """The processor time of a postmaster and everything it started, exited or not, in ticks."""
    mine = proc_times(postmaster)
    if mine is None:
        return None
    total = mine[1] + mine[2]
    for name in os.listdir("/proc"):
        if name.isdigit() and int(name) != postmaster:
            t = proc_times(int(name))
            if t is not None and t[0] == postmaster:
                total += t[1] + t[2]
    return total


class CpuSampler:
    """Samples the server's processor time while a run goes on. Each postmaster seen counts from
    its first sample (one that was already there) or from nothing (one started during the run, as
    a restart does) to its last sample."""

    def __init__(self, state, interval=0.5, most_seconds=3600):
        self.state = state
        self.interval = interval
        self.most_seconds = most_seconds
        self.seen = {}  # pid: [first, last]
        self.stop_event = threading.Event()
        self.lock = threading.Lock()
        self.thread = threading.Thread(target=self._loop, daemon=True)

    def sample(self, existing=False):
        pid = postmaster_pid(self.state)
        if pid is None:
            return
        ticks = server_ticks(pid)
        if ticks is None:
            return
        with self.lock:
            if pid not in self.seen:
                self.seen[pid] = [ticks if existing else 0, ticks]
            self.seen[pid][1] = max(self.seen[pid][1], ticks)

    def _loop(self):
        start = time.monotonic()
        while not self.stop_event.wait(self.interval):
            if time.monotonic() - start > self.most_seconds:
                break
            self.sample()

    def start(self):
        self.sample(existing=True)
        self.thread.start()

    def stop(self):
        self.sample()
        self.stop_event.set()
        self.thread.join(timeout=10)
        with self.lock:
            return sum(last - first for first, last in self.seen.values()) / TICK


def percentile(values, p):
    """The nearest-rank percentile of `values`."""
    ordered = sorted(values)
    if not ordered:
        return float("nan")
    rank = max(1, -(-len(ordered) * p // 100))
    return ordered[int(rank) - 1]


def load_average():
    with open("/proc/loadavg") as f:
        return float(f.read().split()[0])


class Server:
    """The load test's own server, started with fsync on, and the watchdog that stops it should
    this process be killed without a chance to."""

    def __init__(self, work, most_seconds):
        self.work = work
        self.state_file = os.path.join(work, "server.env")
        self.most_seconds = most_seconds
        self.state = None
        self.watchdog = None

    def start(self):
        subprocess.run(["bash", SERVER_SH, "start", self.state_file, "durable"], check=True,
                       timeout=180, stdout=subprocess.DEVNULL)
        self.state = read_state(self.state_file)
        # Stops the server and removes the work folder when this process is gone, or at the latest
        # after the longest this test may take.
        self.watchdog = subprocess.Popen(
            ["bash", "-c",
             'for _ in $(seq "$2"); do kill -0 "$1" 2>/dev/null || break; sleep 1; done; '
             'bash "$3" stop "$4"; rm -rf "$5"',
             "watchdog", str(os.getpid()), str(int(self.most_seconds)), SERVER_SH,
             self.state_file, self.work],
            start_new_session=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def restart(self):
        """pg_ctl restart -m fast, as the server's owner; returns the seconds it took."""
        data = os.path.join(self.state["TAVRO_PG_DIR"], "data")
        started = time.monotonic()
        subprocess.run(as_owner([os.path.join(PG_BIN, "pg_ctl"), "-D", data, "-m", "fast", "-w",
                                 "-t", "60", "-l",
                                 os.path.join(self.state["TAVRO_PG_DIR"], "server.log"),
                                 "restart"]),
                       check=True, timeout=120, cwd=self.state["TAVRO_PG_DIR"],
                       stdout=subprocess.DEVNULL)
        return time.monotonic() - started

    def stop(self):
        if os.path.exists(self.state_file):
            subprocess.run(["bash", SERVER_SH, "stop", self.state_file], timeout=60)
        if self.watchdog is not None:
            self.watchdog.kill()
            self.watchdog.wait(timeout=10)
            self.watchdog = None


def make_accounts(server, seats):
    """Login roles seat001... in tavro_candidate, their passwords in the server's password file."""
    state = server.state
    names = [f"seat{k:03d}" for k in range(1, seats + 1)]
    passwords = {name: secrets.token_urlsafe(18) for name in names}
    psql(state, "".join(f"CREATE ROLE {name} LOGIN PASSWORD '{passwords[name]}' "
                        f"IN ROLE tavro_candidate;\n" for name in names))
    with open(state["TAVRO_PG_PASSFILE"], "a", encoding="utf-8") as f:
        for name in names:
            f.write(f"127.0.0.1:{state['TAVRO_PG_PORT']}:*:{name}:{passwords[name]}\n")
    return names


def seat_folder(work, run, account, port):
    """A seat's folder: its service file, naming its own account, and its bank folder."""
    folder = os.path.join(work, run, account)
    os.makedirs(folder)
    with open(os.path.join(folder, "pg_service.conf"), "w", encoding="utf-8") as f:
        f.write(f"[classroom]\nhost=127.0.0.1\nport={port}\ndbname={DATABASE}\n"
                f"user={account}\n")
    return folder


def seat_environment(server, folder):
    env = dict(os.environ)
    env["PGSERVICEFILE"] = os.path.join(folder, "pg_service.conf")
    env["PGPASSFILE"] = server.state["TAVRO_PG_PASSFILE"]
    env.pop("TAVRO_CLASSROOM_SERVER", None)
    return env


def make_tables(server, work, program):
    folder = seat_folder(work, "admin", "tavro_admin", server.state["TAVRO_PG_PORT"])
    done = subprocess.run([program, "--setting", "classroom", "--prepare"], cwd=folder,
                          env=seat_environment(server, folder), capture_output=True, text=True,
                          timeout=60)
    if done.returncode != 0:
        raise Failure("the tables were not made: " + done.stderr.strip())


def parse_line(text):
    values = {}
    for part in text.split():
        key, _, value = part.partition("=")
        values[key] = float(value)
    return values


def run_seats(args, server, work, accounts, run, bank, seed, restart_at=None):
    """One run: every seat records one exam at a random moment; returns what was measured."""
    rng = random.Random(seed)
    port = server.state["TAVRO_PG_PORT"]
    plan = []
    for account in accounts:
        turn_ms = rng.uniform(0, args.seconds * 1000)
        spawn_ms = max(0.0, turn_ms - args.spawn_lead_ms)
        plan.append((spawn_ms, turn_ms, account, rng.getrandbits(63)))
    plan.sort()

    restart = {}

    def restart_later(t0):
        delay = t0 + restart_at - time.monotonic()
        if delay > 0:
            time.sleep(delay)
        restart["at"] = time.monotonic() - t0
        try:
            restart["seconds"] = server.restart()
        except (subprocess.SubprocessError, OSError) as e:
            restart["error"] = str(e)

    seats = []
    sampler = CpuSampler(server.state)
    children_before = resource.getrusage(resource.RUSAGE_CHILDREN)
    load_start = load_average()
    sampler.start()
    t0 = time.monotonic()
    restarter = None
    if restart_at is not None:
        restarter = threading.Thread(target=restart_later, args=(t0,), daemon=True)
        restarter.start()
    try:
        for spawn_ms, turn_ms, account, seat_seed in plan:
            wait = t0 + spawn_ms / 1000 - time.monotonic()
            if wait > 0:
                time.sleep(wait)
            folder = seat_folder(work, run, account, port)
            delay_ms = max(0, round(turn_ms - (time.monotonic() - t0) * 1000))
            out = open(os.path.join(folder, "seat.out"), "w+", encoding="utf-8")
            err = open(os.path.join(folder, "seat.err"), "w+", encoding="utf-8")
            command = [args.seat_program, "--setting", "classroom",
                       "--bank", os.path.join(folder, bank), "--delay-ms", str(delay_ms),
                       "--questions", str(args.questions), "--seed", str(seat_seed),
                       "--deliver-seconds", str(args.deliver_seconds)]
            if args.parts:
                command.append("--parts")
            process = subprocess.Popen(command, cwd=folder, env=seat_environment(server, folder),
                                       stdout=out, stderr=err, stdin=subprocess.DEVNULL)
            seats.append((account, process, out, err))
        # Each seat ends within its delivery time and the libpq limits; wait that long at most.
        deadline = t0 + args.seconds + args.deliver_seconds + 30
        for account, process, _, _ in seats:
            try:
                process.wait(timeout=max(0.1, deadline - time.monotonic()))
            except subprocess.TimeoutExpired:
                pass
        if restarter is not None:
            restarter.join(timeout=max(0.1, deadline + 120 - time.monotonic()))
    finally:
        for _, process, _, _ in seats:
            if process.poll() is None:
                process.kill()
                process.wait(timeout=10)
    wall = time.monotonic() - t0
    server_cpu = sampler.stop()
    children_after = resource.getrusage(resource.RUSAGE_CHILDREN)
    seats_cpu = (children_after.ru_utime - children_before.ru_utime +
                 children_after.ru_stime - children_before.ru_stime)

    records, problems = {}, []
    for account, process, out, err in seats:
        out.seek(0)
        err.seek(0)
        line, error = out.read().strip(), err.read().strip()
        out.close()
        err.close()
        if process.returncode != 0 or not line:
            problems.append(f"{account}: status {process.returncode}: {error or line}")
            continue
        records[account] = parse_line(line)
    if "error" in restart:
        problems.append("the restart failed: " + restart["error"])
    if restart_at is not None and "seconds" not in restart and "error" not in restart:
        problems.append("the restart did not end in time")
    return {"records": records, "problems": problems, "wall": wall, "server_cpu": server_cpu,
            "seats_cpu": seats_cpu, "restart": restart, "load": (load_start, load_average())}


def check_server(server, bank, accounts, questions):
    """Every seat's result on the server exactly once, with its asked questions and categories."""
    state = server.state
    quoted = bank.replace("'", "''")
    per_account = {row[0]: int(row[1]) for row in psql(
        state, f"SELECT account, count(*) FROM tavro.result WHERE bank = '{quoted}' "
               f"GROUP BY account;")}
    [[results, ids]] = psql(
        state, f"SELECT count(*), count(DISTINCT id) FROM tavro.result WHERE bank = '{quoted}';")
    [[asked]] = psql(
        state, f"SELECT count(*) FROM tavro.asked_question q JOIN tavro.result r "
               f"ON r.id = q.result_id WHERE r.bank = '{quoted}';")
    [[categories]] = psql(
        state, f"SELECT count(*) FROM tavro.result_category c JOIN tavro.result r "
               f"ON r.id = c.result_id WHERE r.bank = '{quoted}';")
    [[standings, times_asked]] = psql(
        state, f"SELECT count(*), coalesce(sum(asked), 0) FROM tavro.question_standing "
               f"WHERE bank = '{quoted}';")
    seats = len(accounts)
    found = {
        "results": int(results), "distinct ids": int(ids), "accounts": len(per_account),
        "asked questions": int(asked), "categories": int(categories),
        "standings": int(standings), "times asked": int(times_asked)}
    wanted = {
        "results": seats, "distinct ids": seats, "accounts": seats,
        "asked questions": seats * questions, "categories": seats * CATEGORIES,
        "standings": seats * questions, "times asked": seats * questions}
    problems = [f"{key}: {found[key]} where {wanted[key]} were wanted"
                for key in wanted if found[key] != wanted[key]]
    twice = sorted(a for a, n in per_account.items() if n != 1)
    missing = sorted(set(accounts) - set(per_account))
    if twice:
        problems.append("more than one result: " + ", ".join(twice[:10]))
    if missing:
        problems.append("no result: " + ", ".join(missing[:10]))
    return found, problems


def summary(label, run, found, check_problems, seats, questions):
    records = list(run["records"].values())
    times = [r["record_ms"] for r in records]
    outbox = [r for r in records if r["outbox"]]
    lines = [f"run {label}: {seats} seats, {questions} questions each, "
             f"{run['wall']:.1f} s from the first seat started to the last one ended"]
    if times:
        lines.append(f"  record(): p50 {percentile(times, 50):.1f} ms, "
                     f"p99 {percentile(times, 99):.1f} ms, max {max(times):.1f} ms, "
                     f"mean {sum(times) / len(times):.1f} ms ({len(times)} seats)")
    parts = [key for key in ("driver_ms", "connect_ms", "prepare_ms", "write_ms", "again_ms")
             if records and key in records[0]]
    for key in parts:
        values = [r[key] for r in records]
        what = ("then once more on the open connection" if key == "again_ms"
                else f"of it {key[:-3]}")
        lines.append(f"    {what}: p50 {percentile(values, 50):.1f} ms, "
                     f"p99 {percentile(values, 99):.1f} ms")
    if run["restart"]:
        r = run["restart"]
        if "seconds" in r:
            lines.append(f"  server restarted at {r['at']:.1f} s, back after {r['seconds']:.2f} s")
    delivered = [r["delivered_ms"] for r in outbox]
    lines.append(f"  through the outbox: {len(outbox)}"
                 + (f", delivered after p50 {percentile(delivered, 50):.0f} ms, "
                    f"max {max(delivered):.0f} ms, "
                    f"{sum(int(r['tries']) for r in outbox)} tries of deliverPending"
                    if outbox else ""))
    lines.append(f"  server CPU: {run['server_cpu']:.2f} s over {run['wall']:.1f} s "
                 f"({100 * run['server_cpu'] / run['wall']:.1f}% of one core, "
                 f"{1000 * run['server_cpu'] / max(1, len(records)):.1f} ms a result); "
                 f"the seat processes' own: {run['seats_cpu']:.2f} s")
    lines.append(f"  on the server: {found['results']} results of {found['accounts']} accounts, "
                 f"{found['distinct ids']} distinct, {found['asked questions']} asked questions, "
                 f"{found['categories']} categories, {found['standings']} standings "
                 f"({found['times asked']} times asked)")
    ok = not run["problems"] and not check_problems
    lines.append("  every result exactly once: " + ("yes" if ok else "NO"))
    for p in (run["problems"] + check_problems)[:20]:
        lines.append("    " + p)
    lines.append(f"  load average {run['load'][0]:.2f} at the start, {run['load'][1]:.2f} at the "
                 f"end, on {os.cpu_count()} cores")
    return "\n".join(lines), ok


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--seats", type=int, default=200)
    parser.add_argument("--seconds", type=float, default=60,
                        help="the seats record at random moments within this many seconds")
    parser.add_argument("--questions", type=int, default=60)
    parser.add_argument("--runs", default="AB", choices=["A", "B", "AB"])
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--deliver-seconds", type=int, default=60,
                        help="how long a seat sends its outbox again at most")
    parser.add_argument("--spawn-lead-ms", type=float, default=1000,
                        help="how long before its turn a seat's process is started")
    parser.add_argument("--parts", action="store_true",
                        help="time the driver's loading, the connection, the tables' check and "
                             "the write apart, and a second result on the open connection "
                             "(run A only)")
    parser.add_argument("--seat-program",
                        default=os.path.join(os.environ.get(
                            "BENCH_BUILD_DIR", os.path.join(ROOT, "build-release")),
                            "bench", "bench_classroom_seat"))
    parser.add_argument("--json", help="also write the figures to this file")
    args = parser.parse_args()
    args.seat_program = os.path.abspath(args.seat_program)
    if not (1 <= args.seats <= 999 and 0 < args.seconds <= 3600 and 1 <= args.questions <= 10000
            and 0 <= args.deliver_seconds <= 600 and args.spawn_lead_ms >= 0):
        parser.error("a value out of range")
    if args.parts and "B" in args.runs:
        parser.error("--parts goes with --runs A")
    if not os.access(args.seat_program, os.X_OK):
        parser.error(f"no seat program at {args.seat_program} (build bench_classroom_seat)")

    # An interruption or a stop ends the runs through the clean-up below.
    def interrupted(signum, _frame):
        raise SystemExit(128 + signum)

    for s in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(s, interrupted)

    work = tempfile.mkdtemp(prefix="tavro-load.")
    os.chmod(work, 0o700)
    runs = len(args.runs)
    most = 300 + runs * (args.seconds + args.deliver_seconds + 200)
    server = Server(work, most)
    ok = True
    figures = {}
    try:
        server.start()
        log(f"server on 127.0.0.1:{server.state['TAVRO_PG_PORT']} (fsync on), "
            f"postmaster {postmaster_pid(server.state)}")
        accounts = make_accounts(server, args.seats)
        make_tables(server, work, args.seat_program)
        for index, label in enumerate(args.runs):
            bank = f"room-{label.lower()}.mdb"
            restart_at = args.seconds / 2 if label == "B" else None
            run = run_seats(args, server, work, accounts, label, bank, args.seed + index,
                            restart_at)
            found, check_problems = check_server(server, bank, accounts, args.questions)
            text, run_ok = summary(label, run, found, check_problems, args.seats,
                                   args.questions)
            log(text)
            ok = ok and run_ok
            figures[label] = {"seats": args.seats, "seconds": args.seconds,
                              "questions": args.questions,
                              "records": run["records"], "server_cpu_s": run["server_cpu"],
                              "seats_cpu_s": run["seats_cpu"], "wall_s": run["wall"],
                              "restart": run["restart"], "load": run["load"],
                              "found": found, "problems": run["problems"] + check_problems}
    except (Failure, subprocess.SubprocessError, OSError) as e:
        log(f"classroom_load: {e}")
        ok = False
    finally:
        server.stop()
        shutil.rmtree(work, ignore_errors=True)
    if args.json:
        with open(args.json, "w", encoding="utf-8") as f:
            json.dump(figures, f, indent=1)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
