#!/usr/bin/env python3
"""Writes BENCHMARKS.md and a plot from one run of every benchmark program's JSON output.

Every figure is the median of the repetitions, with their spread (fastest to slowest); every
target is marked met or missed by comparing the medians in its own table with its limits. A
target whose benchmark gave no figure in the run is marked missed as not measured, so a part
left out of the run, or a benchmark that failed, shows in the targets table. Nothing of an
earlier OUT_MD is kept: every section is written from the run.

usage: report.py [--load START END] [--cores N] [--exam EXAM_JSON] [--startup STARTUP_JSON]
                 [--imports IMPORT_JSON] [--program PROGRAM_JSON]... [--classroom CLASSROOM_JSON]
                 OUT_MD [OUT_PNG]
       report.py --only [the same inputs, some of them] OUT_MD

--program takes the output of one of the benchmark programs bench_practice, bench_progress,
bench_review, bench_editor and bench_preview, its file named after it (bench_practice.json and so
on); each gets a section of its own. --classroom takes the figures bench/classroom_load.py writes
with --json. With --only, the sections and target rows of the parts given are written anew in an
existing OUT_MD and the rest of the file stays as it is (`bash scripts/bench.sh import`).
"""
import argparse
import json
import os
import platform
import statistics
import subprocess

# Each benchmark of the exam's steps (bench_exam): its title, and its limits in ms by bank size
# ("every" for every size; a size between two named ones is held to the larger one's limit), or
# None when it has no target.
TARGETS = {
    "BM_Draw": ("The draw of the exam's questions, the first of a run", {"every": 2.0}),
    "BM_DrawAgain": ("The draw of the exam's questions, later in the same run", {"every": 2.0}),
    "BM_DrawRefused": ("The refusal of a request larger than the bank", None),
    "BM_OpenExamScreen": ("Opening the exam screen to the first question", {60: 10.0, 100000: 16.0}),
    "BM_NextWithAnswer": ("One Next or Previous with a changed answer committed", {"every": 1.0}),
    "BM_JumpWholeSet": ("Next over the whole set and Previous back (120 moves)", None),
    "BM_ComputeScore": ("Scoring with the category rows written", {60: 5.0, 100000: 16.0}),
    "BM_ResetAnswerFlags": ("Exit's reset of the answer flags", {100000: 16.0}),
    "BM_OpenReview": ("Opening the answer-key review", {100000: 16.0}),
    "BM_ReviewStep": ("One step of the answer-key review", {"every": 1.0}),
    "BM_OpenBank": ("Opening the bank anew, with every check of the file and its schema", None),
    "BM_BankGuards": ("The checks of the bank's files and schema alone", {"every": 1.0}),
}
EXAM_SIZES = [60, 1000, 10000, 100000]


class Limit:
    """A target of a benchmark program's measurement: at most `ms` milliseconds.

    With `at`, it holds for those arguments only (each must be measured); otherwise for every
    argument measured, and the arguments in `need` must be among them (the largest bank, say),
    so that a run on small banks alone cannot meet it."""

    def __init__(self, ms, at=None, need=None):
        self.ms, self.at, self.need = ms, list(at or []), list(need or [])

    def holds_at(self, arg):
        return not self.at or arg in self.at

    def required(self):
        return self.at or self.need

    def describe(self):
        said = f"at most {self.ms:g} ms"
        if self.at:
            return said + " with " + ", ".join(show(a) for a in self.at)
        if self.need and all(isinstance(a, int) for a in self.need):
            return said + f" at every size, to {show(max(self.need))}"
        if self.need:
            return said + " for each of " + ", ".join(show(a) for a in self.need)
        return said


# How an argument that names a variant rather than a size is shown.
LABELS = {"gift": "GIFT", "csv": "CSV", "moodle_xml": "Moodle XML"}


def show(arg):
    return f"{arg:,}" if isinstance(arg, int) else LABELS.get(arg, str(arg))


# The benchmark programs given with --program: their section's title, a few lines on what they
# measure (the size column's meaning among them), and each benchmark's title with its Limit, or
# None when it has no target (a part of another, or measured to show how it grows).
PROGRAMS = {
    "bench_practice": (
        "Practice sessions, from `bench_practice`",
        ["Banks of the given number of questions per exam table (the size) over 10 categories,",
         "with a history of a tenth as many finished sessions of 60 questions. The session asked",
         "for: exam 1, half the categories, the questions answered wrong before, 60 of them."],
        {
            "BM_BuildSession": ("Building a practice session from nothing",
                                Limit(20.0, need=[100000])),
            "BM_ReadPool": ("of it: the bank's questions by category", None),
            "BM_ReadQuestionHistory": ("of it: where each question stands in the history", None),
            "BM_StartFromRead": ("Starting a practice session from what its window read",
                                 Limit(20.0, need=[100000])),
            "BM_PracticeMove": ("A practice move with its write", Limit(1.0, need=[100000])),
            "BM_Check": ("Practice: Check with its write", Limit(1.0, need=[100000])),
        }),
    "bench_progress": (
        "The progress history with 10,000 practice sessions, from `bench_progress`",
        ["A history of 1,000 finished exams, and one of 10,000 finished practice sessions of 60",
         "questions over 100,000 distinct questions of the three exam tables (600,000 asked",
         "questions), each session with 10 categories. A record's time includes its commit's",
         "waits for the disk."],
        {
            "BM_OpenProgressWindow": ("Opening the Progress window on 1,000 finished exams", None),
            "BM_QuestionHistory": ("Where each question stands (100,000 questions)", None),
            "BM_RecordPracticeSession": ("Recording a finished practice session of 60 questions",
                                         Limit(20.0)),
            "BM_OpenProgressWindowOnPractice": (
                "Opening the Progress window on 10,000 practice sessions", Limit(100.0)),
        }),
    "bench_review": (
        "Due reviews on a history of 1,000,000 asked questions, from `bench_review`",
        ["A year of exams and practice sessions of 60 questions on the three exams of a bank of",
         "10,000 or 100,000 questions per exam table (the size). The due count is held to its",
         "target at both sizes, the others at 10,000. The record's time includes its commit's",
         "waits for the disk."],
        {
            "BM_DueCount": ("The count of questions due for review",
                            Limit(10.0, need=[10000, 100000])),
            "BM_Standings": ("of it: where each question stands, read whole", None),
            "BM_OpenHistory": ("of it: a read's fixed cost (checks, connection, version)", None),
            "BM_EngineWalk": ("of it: the engine's walk over the standings alone", None),
            "BM_DueSession": ("A due review's 20 questions with their texts",
                              Limit(10.0, at=[10000])),
            "BM_OpenProgressWindow": ("Opening the Progress window on that history and bank",
                                      Limit(100.0, at=[10000])),
            "BM_ReadAttempts": ("of it: every attempt with its categories", None),
            "BM_ReadBankPool": ("of it: the bank's questions by category", None),
            "BM_Readiness": ("of it: readiness and the most missed, from what was read", None),
            "BM_RecordExam": ("Recording an exam of 60 questions with their review states",
                              Limit(10.0, at=[10000])),
            "BM_RecordExamNoDiskWait": ("of it: the same where a commit waits for no disk", None),
        }),
    "bench_editor": (
        "The question editor on exams of up to 100,000 questions, from `bench_editor`",
        ["The pro edition's bench banks of the given number of questions per exam table (the",
         "size): four choices of about 100 characters, a text of about 330 and an explanation of",
         "about 600 a question, ten categories. The opening includes the window painted; each key",
         "press and filter change includes the table filled anew and painted. The texts are read",
         "for the search after the window shows, a part at each idle turn of the event loop; their",
         "whole read is measured apart. A key press is the mean over typing \"word123\" a letter",
         "at a time and clearing it, a word of which every question holds near misses."],
        {
            "BM_EditorOpen": ("Opening the question editor to its first paint",
                              Limit(100.0, need=[100000])),
            "BM_EditorReadTexts": ("Reading every text for the search, after the window shows",
                                   None),
            "BM_EditorSearchKey": ("A key press in the question editor's search field",
                                   Limit(16.0, need=[100000])),
            "BM_EditorCategoryFilter": ("A change of the question editor's category filter",
                                        Limit(16.0, need=[100000])),
        }),
    "bench_preview": (
        "The import preview of a question file of 10,000 questions, from `bench_preview`",
        ["From the file chosen to the preview window shown with both tables filled and painted",
         "once: the file read (`readExchangeFile`), the dry run of an import into exam 1 of a bank",
         "of 60 questions per exam table (`importQuestions` with `dryRun`, which writes nothing)",
         "and the window. The read alone and the dry run alone are measured beside it. The files",
         "are written by the formats' own writers: 10,000 questions of about 300 characters, 2 to",
         "4 choices of about 40, an explanation of about 300, in 8 of the bank's categories. The",
         "size is the file's format."],
        {
            "BM_ImportPreview": ("The import preview of 10,000 questions, to the window shown",
                                 Limit(1000.0, need=["gift", "csv", "moodle_xml"])),
            "BM_ReadFile": ("of it: the file read", None),
            "BM_DryRun": ("of it: the dry run of the import", None),
        }),
}

STARTUP_RATIO = 1.25
STARTUP_EXTRA_MIB = 2.0
STARTUP_TITLE = "Start-up to the main window on the screen"

# The classroom server's load: the seats, the time they finish in, and the record's limit at the
# 99th percentile with the server up.
CLASSROOM_SEATS = 200
CLASSROOM_SECONDS = 60
CLASSROOM_P99_MS = 50.0
CLASSROOM_TITLE = "The classroom server with 200 seats, from `bench/classroom_load.py`"
CLASSROOM_RECORD = "Recording a finished exam on the classroom server, 200 seats in a minute"
CLASSROOM_ONCE = "Every seat's result on the classroom server exactly once, also across a restart"

parser = argparse.ArgumentParser()
parser.add_argument("--load", nargs=2, type=float, metavar=("START", "END"))
parser.add_argument("--cores", type=int, default=os.cpu_count())
parser.add_argument("--exam", metavar="EXAM_JSON")
parser.add_argument("--startup", metavar="STARTUP_JSON")
parser.add_argument("--imports", metavar="IMPORT_JSON")
parser.add_argument("--program", action="append", default=[], metavar="PROGRAM_JSON")
parser.add_argument("--classroom", metavar="CLASSROOM_JSON")
parser.add_argument("--only", action="store_true")
parser.add_argument("out_md", metavar="OUT_MD")
parser.add_argument("out_png", metavar="OUT_PNG", nargs="?")
args = parser.parse_args()
for path in args.program:
    if os.path.splitext(os.path.basename(path))[0] not in PROGRAMS:
        parser.error(f"{path}: no program of that name ({', '.join(PROGRAMS)})")
if args.only and args.out_png:
    parser.error("--only writes OUT_MD alone")


def load(path):
    with open(path) as f:
        return json.load(f)


def ms(b):
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
    return b["real_time"] * scale


def cpu_ms(b):
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
    return b["cpu_time"] * scale


class Figure:
    """The repetitions of one measurement: median and spread."""

    def __init__(self, values):
        self.values = sorted(values)

    @property
    def median(self):
        return statistics.median(self.values)

    def spread(self, fmt="{:.2f}"):
        return (fmt + "–" + fmt).format(self.values[0], self.values[-1])


def repetitions(data):
    """Run name -> list of per-repetition benchmark entries (aggregates and errors left out)."""
    runs = {}
    for b in data["benchmarks"]:
        if b.get("run_type") == "aggregate" or b.get("error_occurred"):
            continue
        runs.setdefault(b["run_name"], []).append(b)
    return runs


def errors(data):
    """The benchmarks that ended with an error, with the message."""
    return sorted({f"{b['run_name']}: {b.get('error_message', '')}" for b in data["benchmarks"]
                   if b.get("error_occurred")})


# The parts of a run name that say how it was run rather than what it measured.
RUN_OPTIONS = ("real_time", "manual_time", "process_time", "iterations:", "min_time:",
               "repeats:", "threads:", "min_warmup_time:")


def split_run_name(run_name):
    """A run name's benchmark and its argument: "BM_X/questions:1000/real_time" gives
    ("BM_X", 1000), "BM_Y/gift" ("BM_Y", "gift"), "BM_Z" ("BM_Z", None)."""
    parts = run_name.split("/")
    for part in parts[1:]:
        if part.startswith(RUN_OPTIONS):
            continue
        value = part.split(":", 1)[-1]
        return parts[0], int(value) if value.isdigit() else value
    return parts[0], None


def limit_for(limits, size):
    if "every" in limits:
        return limits["every"]
    named = sorted(limits)
    for s in named:
        if size <= s:
            return limits[s]
    return limits[named[-1]]


def describe(limits):
    if "every" in limits:
        return f"at most {limits['every']:g} ms at every size"
    return ", ".join(f"at most {v:g} ms with {k:,}" for k, v in sorted(limits.items())) + \
        (" (a size between two named ones is held to the larger limit)" if len(limits) > 1 else
         " and at every smaller size")


def machine():
    model = "unknown processor"
    try:
        for line in open("/proc/cpuinfo"):
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    except OSError:
        pass
    mem = os.sysconf("SC_PAGE_SIZE") * os.sysconf("SC_PHYS_PAGES") / 2**30
    return f"{os.cpu_count()} cores, {model}, {mem:.0f} GiB memory, {platform.platform()}"


def busy(start, end):
    # The benchmarks keep one core busy themselves, so the load at the end counts one more.
    return start > args.cores / 2 or end > args.cores / 2 + 1


def load_note():
    if not args.load:
        return "The load average was not recorded."
    start, end = args.load
    said = (f"Load average {start:.2f} at the start and {end:.2f} at the end (which includes "
            f"the benchmarks' own core), on {args.cores} cores: ")
    if busy(start, end):
        return said + ("**the machine was not idle**. Other work ran beside the benchmarks, so "
                       "these figures are slower and more spread than an idle machine gives.")
    return said + "the machine was idle."


def not_measured(title, whats, why):
    """A part missing from the run: each of its targets missed as not measured, and a section
    that says why."""
    rows = [(what, False, "not measured: " + why) for what in whats]
    return rows, [f"## {title}", "", f"**Not measured** in this run: {why}.", ""]


def failed_note(data):
    failed = errors(data)
    if not failed:
        return []
    return ["Benchmarks that failed in this run (their targets are not measured):", ""] + \
        [f"- {line}" for line in failed] + [""]


# ---------------------------------------------------------------------------------------------
# The exam's steps (bench_exam), with the plot of their growth.

def exam_whats():
    return [title for title, limits in TARGETS.values() if limits]


def exam_report(data):
    """The exam's target rows and sections, and what the plot draws."""
    times = {}   # name -> {(size, gaps): Figure}
    memory = {}  # (size, gaps) -> Figure of KiB
    for run_name, runs in repetitions(data).items():
        parts = run_name.split("/")
        name = parts[0]
        size = int(parts[1].split(":")[1])
        gaps = parts[2].split(":")[1] == "1"
        if name == "BM_ExamMemory":
            memory[(size, gaps)] = Figure([b.get("rss_kib", 0) for b in runs])
        else:
            times.setdefault(name, {})[(size, gaps)] = Figure([ms(b) for b in runs])
    sizes = sorted({k[0] for r in times.values() for k in r})

    verdicts, sections = [], []
    for name, (title, limits) in TARGETS.items():
        rows = times.get(name, {})
        lines = [f"## {title}", ""]
        misses = []
        header = "| questions per exam | dense IDs (ms) | spread | 90% gaps (ms) | spread |"
        rule = "|---:|---:|---:|---:|---:|"
        if limits:
            header += " limit (ms) | met |"
            rule += "---:|:---:|"
        lines += [header, rule]
        for s in sizes:
            d, g = rows.get((s, False)), rows.get((s, True))
            if d is None or g is None:
                continue
            line = f"| {s:,} | {d.median:.2f} | {d.spread()} | {g.median:.2f} | {g.spread()} |"
            if limits:
                lim = limit_for(limits, s)
                worst = max(d.median, g.median)
                ok = worst <= lim
                if not ok:
                    misses.append(f"{s:,} ({worst:.2f} ms)")
                line += f" {lim:g} | {'yes' if ok else '**no**'} |"
            lines.append(line)
        lines.append("")
        if limits:
            # Every size up to the largest one a limit names must be measured.
            largest = max((k for k in limits if k != "every"), default=EXAM_SIZES[-1])
            missing = [f"{s:,} (not measured)" for s in EXAM_SIZES
                       if s <= largest and ((s, False) not in rows or (s, True) not in rows)]
            misses += missing
            met = not misses
            detail = describe(limits)
            verdicts.append((title, met,
                             detail if met else detail + "; missed at " + ", ".join(misses)))
            lines.insert(2, f"Target: {detail}. **{'Met' if met else 'Missed'}**" +
                         ("." if met else ": the median is over the limit at " +
                          ", ".join(misses) + "."))
            lines.insert(3, "")
        else:
            lines.insert(2, "No target: measured to show how it grows with the bank.")
            lines.insert(3, "")
        sections += lines

    sections += ["## Memory during an exam", "",
                 "Resident size with the exam screen open after a walk over every question.", "",
                 "| questions per exam | dense IDs (MiB) | 90% gaps (MiB) |", "|---:|---:|---:|"]
    for s in sizes:
        d, g = memory.get((s, False)), memory.get((s, True))
        if d is not None and g is not None:
            sections.append(f"| {s:,} | {d.median/1024:.1f} | {g.median/1024:.1f} |")
    sections.append("")
    sections += failed_note(data)
    return verdicts, sections, (times, sizes)


def exam_titles():
    return {title for title, _ in TARGETS.values()} | {"Memory during an exam"}


def plot(times, sizes, out_png):
    names = [n for n in TARGETS if n in times]
    data = out_png + ".dat"
    with open(data, "w") as f:
        for s in sizes:
            f.write(str(s) + " " + " ".join(
                f"{times[n][(s, True)].median:.4f}" if (s, True) in times[n] else "0"
                for n in names) + "\n")
    lines = ", ".join(f"'{data}' using 1:{i+2} with linespoints title '{n[3:]}'"
                      for i, n in enumerate(names))
    script = (f"set terminal pngcairo size 900,560; set output '{out_png}'; set logscale x; "
              "set logscale y; set xlabel 'questions per exam table (90% gaps)'; "
              "set ylabel 'ms (median)'; set key outside right; set grid; plot " + lines)
    try:
        subprocess.run(["gnuplot", "-e", script], check=True)
    finally:
        os.remove(data)


# ---------------------------------------------------------------------------------------------
# The start-up of both programs beside a minimal Qt program (bench_startup).

def startup_detail():
    return (f"at most {STARTUP_RATIO:g} times the minimal program's time and at most "
            f"{STARTUP_EXTRA_MIB:g} MiB more memory")


def startup_report(data):
    st = {}
    platform_name = "?"
    for run_name, runs in repetitions(data).items():
        st[run_name.split("/")[1]] = (Figure([ms(b) for b in runs]),
                                      Figure([b.get("peak_rss_kib", 0) / 1024 for b in runs]))
        platform_name = runs[0].get("label", platform_name) or platform_name
    programs = ["tavro_pro", "tavro_demo"]
    if "minimal_qt" not in st or any(p not in st for p in programs):
        return not_measured(STARTUP_TITLE, [STARTUP_TITLE],
                            "the minimal program or a program did not run")
    base_t, base_m = st["minimal_qt"]
    where = ("an X server (Xvfb, 1280x1024) with a window manager (openbox)"
             if platform_name == "xcb" else f"the {platform_name} platform")
    start_misses = []
    rows = []
    for name in ["minimal_qt"] + programs:
        t, m = st[name]
        ratio = t.median / base_t.median
        extra = m.median - base_m.median
        ok = name == "minimal_qt" or (ratio <= STARTUP_RATIO and extra <= STARTUP_EXTRA_MIB)
        if not ok:
            start_misses.append(f"{name} ({ratio:.2f} times, {extra:+.1f} MiB)")
        rows.append(f"| {name} | {t.median:.1f} | {t.spread('{:.1f}')} | {ratio:.2f} | "
                    f"{m.median:.1f} | {m.spread('{:.1f}')} | {extra:+.1f} | "
                    f"{'-' if name == 'minimal_qt' else ('yes' if ok else '**no**')} |")
    met = not start_misses
    detail = startup_detail()
    verdict = (STARTUP_TITLE, met,
               detail if met else detail + "; missed by " + ", ".join(start_misses))
    lines = [
        f"## {STARTUP_TITLE}", "",
        f"Target: {detail}. **{'Met' if met else 'Missed'}**" +
        ("." if met else ": " + ", ".join(start_misses) + "."), "",
        "A whole process, from its start until its main window, mapped by the server, has painted",
        f"itself (the program ends at that first paint under `CORVANTI_QUIT_WHEN_SHOWN`), on {where};",
        "beside a minimal Qt Widgets program with a window and a menu bar, measured the same way.",
        "The peak memory is the process's peak resident size.", "",
        "| program | time (ms) | spread | ratio | peak memory (MiB) | spread | above minimal (MiB) "
        "| met |",
        "|---|---:|---:|---:|---:|---:|---:|:---:|"] + rows + [""]
    return [verdict], lines


# ---------------------------------------------------------------------------------------------
# Importing a question file: each format's limits, and how each variant is named.
IMPORT_LIMIT_MS = 1000.0
IMPORT_LIMIT_MB = 200.0  # megabytes of 10^6 bytes
IMPORT_VARIANTS = {
    "moodle": "Moodle XML",
    "moodle_pictures": "Moodle XML, 1% of questions with a PNG exhibit",
    "gift": "GIFT",
    "csv": "CSV",
    "qti": "QTI 2.1 content package",
    "spreadsheet_csv": "CSV as a spreadsheet saves it (semicolons, named columns, detected)",
    "workbook": "Excel workbook (.xlsx, shared strings, detected)",
}
IMPORT_SECTION = "## Importing a question file of 10,000 questions"
IMPORT_ROW = "Importing 10,000 questions: "


def import_report(data):
    """The import benchmarks' target rows and section."""
    timed, peaks = {}, {}
    for run_name, runs in repetitions(data).items():
        name, variant = run_name.split("/")[:2]
        if name == "BM_Import":
            timed[variant] = runs
        elif name == "BM_ImportPeak":
            peaks[variant] = Figure([b.get("peak_rss_kib", 0) / 1024 for b in runs])
    limit_mib = IMPORT_LIMIT_MB * 1e6 / 2**20
    detail = (f"at most {IMPORT_LIMIT_MS / 1000:g} s and at most {IMPORT_LIMIT_MB:g} MB "
              f"({limit_mib:.1f} MiB) peak memory")
    rows, table, misses = [], [], []
    for variant, label in IMPORT_VARIANTS.items():
        if variant not in timed or variant not in peaks:
            misses.append(f"{label} (not measured)")
            rows.append((IMPORT_ROW + label, False, "not measured: " + detail))
            continue
        runs = timed[variant]
        t = Figure([ms(b) for b in runs])
        read = Figure([b.get("read_ms", 0) for b in runs])
        write = Figure([b.get("write_ms", 0) for b in runs])
        m = peaks[variant]
        size = runs[0].get("file_kib", 0) / 1024
        ok_t, ok_m = t.median <= IMPORT_LIMIT_MS, m.median <= limit_mib
        ok = ok_t and ok_m
        why = ", ".join(w for w, bad in [(f"{t.median:.0f} ms", not ok_t),
                                          (f"{m.median:.1f} MiB", not ok_m)] if bad)
        if not ok:
            misses.append(f"{label} ({why})")
        rows.append((IMPORT_ROW + label, ok, detail if ok else detail + "; missed: " + why))
        table.append(f"| {label} | {size:.1f} | {t.median:.0f} | {t.spread('{:.0f}')} | "
                     f"{read.median:.0f} | {write.median:.0f} | {m.median:.1f} | "
                     f"{m.spread('{:.1f}')} | {'yes' if ok else '**no**'} |")
    if not table:
        return rows, [IMPORT_SECTION, "", "**Not measured** in this run.", ""] + failed_note(data)
    met = not misses
    lines = [IMPORT_SECTION, "",
             f"Target: each format {detail}. **{'Met' if met else 'Missed'}**" +
             ("." if met else ": " + "; ".join(misses) + "."), "",
             "The whole road of the bank tool's import: the file read (`readExchangeFile`) and its",
             "questions written into exam 1 of a new bank in a fresh folder (`importQuestions`, the pro",
             "edition's settings). The files are written once by the formats' own writers: 10,000",
             "questions of about 300 characters, 2 to 4 choices of about 40, an explanation of about",
             "300, single and multiple answer mixed, in 8 categories. The time is the median of the",
             "repetitions, with the read and the write apart; the peak memory is the peak resident",
             "size of a process doing one import (`bench_import_once`), as it reports it.", "",
             load_note(), "",
             "| format | file (MiB) | time (ms) | spread | read (ms) | write (ms) | peak memory (MiB) "
             "| spread | met |",
             "|---|---:|---:|---:|---:|---:|---:|---:|:---:|"] + table + [""] + \
        failed_note(data)
    return rows, lines


def import_whats():
    return [IMPORT_ROW + label for label in IMPORT_VARIANTS.values()]



# ---------------------------------------------------------------------------------------------
# The benchmark programs of practice, progress, due reviews, the editor and the import preview.

def program_whats(program):
    return [what for what, limit in PROGRAMS[program][2].values() if limit]


def arg_order(arg):
    return (arg is None, isinstance(arg, str), arg if arg is not None else 0)


def program_report(program, data):
    """One program's target rows and section."""
    title, about, benchmarks = PROGRAMS[program]
    figures = {}  # benchmark -> {argument: run entries}
    for run_name, runs in repetitions(data).items():
        name, arg = split_run_name(run_name)
        figures.setdefault(name, {})[arg] = runs
    rows, table = [], []
    for name, (what, limit) in benchmarks.items():
        found = figures.get(name, {})
        if program == "bench_preview":
            args_in_order = list(found)  # the order the program measures the formats in
        else:
            args_in_order = sorted(found, key=arg_order)
        misses = []
        for arg in args_in_order:
            t = Figure([ms(b) for b in found[arg]])
            cpu = Figure([cpu_ms(b) for b in found[arg]])
            lim = limit.ms if limit and limit.holds_at(arg) else None
            met = "-"
            if lim is not None:
                met = "yes" if t.median <= lim else "**no**"
                if t.median > lim:
                    misses.append(f"{t.median:.2f} ms" + ("" if arg is None else f" with {show(arg)}"))
            fmt = "{:.3f}" if t.median < 1 else "{:.2f}"
            table.append(f"| {what} | {'' if arg is None else show(arg)} | "
                         f"{fmt.format(t.median)} | {t.spread(fmt)} | {fmt.format(cpu.median)} | "
                         f"{'' if lim is None else f'{lim:g}'} | {met} |")
        if not limit:
            continue
        if not found:
            misses.append("not measured")
        misses += [f"not measured with {show(a)}" for a in limit.required() if a not in found]
        detail = limit.describe()
        rows.append((what, not misses, detail if not misses else
                     detail + "; missed: " + ", ".join(misses)))
    lines = [f"## {title}", ""] + about + [""]
    if table:
        lines += ["| what | size | time (ms) | spread | CPU (ms) | limit (ms) | met |",
                  "|---|---:|---:|---:|---:|---:|:---:|"] + table + [""]
    else:
        lines += ["**Not measured** in this run.", ""]
    return rows, lines + failed_note(data)


def program_titles(program):
    return {PROGRAMS[program][0]}


# ---------------------------------------------------------------------------------------------
# The classroom server under a classroom's seats (bench/classroom_load.py --json).

def percentile(values, p):
    """The nearest-rank percentile of `values`, as classroom_load.py gives it."""
    ordered = sorted(values)
    rank = max(1, -(-len(ordered) * p // 100))
    return ordered[int(rank) - 1]


def classroom_whats():
    return [CLASSROOM_RECORD, CLASSROOM_ONCE]


def classroom_report(figures):
    record_detail = (f"at most {CLASSROOM_P99_MS:g} ms at the 99th percentile with the server up, "
                     f"{CLASSROOM_SEATS} seats finishing within {CLASSROOM_SECONDS} s")
    once_detail = "each result there once, with the server up and restarted half way"
    if "A" not in figures:
        return not_measured(CLASSROOM_TITLE, classroom_whats(), "run A (the server up) is missing")
    table, once_misses = [], []
    record_verdict = None
    for label, what in [("A", "A: server up"), ("B", "B: server restarted half way")]:
        run = figures.get(label)
        if run is None:
            once_misses.append(f"run {label} not measured")
            continue
        seats = run.get("seats", len(run["records"]))
        seconds = run.get("seconds", CLASSROOM_SECONDS)
        records = list(run["records"].values())
        times = [r["record_ms"] for r in records]
        outbox = [r for r in records if r.get("outbox")]
        once = not run["problems"]
        if not once:
            once_misses.append(f"run {label}: " + "; ".join(run["problems"][:3]))
        restart = run.get("restart") or {}
        if "seconds" in restart:
            what += f", back after {restart['seconds']:.2f} s"
        cpu, wall = run["server_cpu_s"], run["wall_s"]
        load_start, load_end = run["load"]
        p50 = percentile(times, 50) if times else float("nan")
        p99 = percentile(times, 99) if times else float("nan")
        table.append(
            f"| {what} | {seats} in {seconds:g} s | {p50:.1f} | {p99:.1f} | "
            f"{max(times) if times else float('nan'):.1f} | {len(outbox)} | "
            f"{cpu:.2f} s over {wall:.1f} s ({100 * cpu / wall:.1f}% of one core) | "
            f"{1000 * cpu / max(1, len(records)):.1f} | {load_start:.2f} to {load_end:.2f} | "
            f"{'yes' if once else '**no**'} |")
        if label == "A":
            if seats < CLASSROOM_SEATS or seconds > CLASSROOM_SECONDS:
                record_verdict = (CLASSROOM_RECORD, False, record_detail +
                                  f"; not measured: the run had {seats} seats in {seconds:g} s")
            elif not times:
                record_verdict = (CLASSROOM_RECORD, False, record_detail + "; no record timed")
            else:
                ok = p99 <= CLASSROOM_P99_MS
                record_verdict = (CLASSROOM_RECORD, ok, record_detail if ok else
                                  record_detail + f"; missed: {p99:.1f} ms")
    once_verdict = (CLASSROOM_ONCE, not once_misses, once_detail if not once_misses else
                    once_detail + "; missed: " + "; ".join(once_misses))
    verdicts = [record_verdict, once_verdict]
    lines = [f"## {CLASSROOM_TITLE}", "",
             f"Targets: {record_detail}; {once_detail}. " +
             " ".join(f"{what.split(',')[0]}: **{'met' if met else 'missed'}**."
                      for what, met, _ in verdicts), "",
             "`classroom_load.py` starts a PostgreSQL server of its own on this machine, with fsync",
             "and synchronous commit on, gives each seat a login role and a bank folder of its own,",
             "and starts each seat (`bench_classroom_seat`) as a process of its own a moment before",
             "its turn; the seat connects as the program does at its start, then at a random moment",
             "within the run records one finished exam of 60 questions through the program's own",
             "`ServerHistory` (the time is that of the `record()` call). A result that went to the",
             "seat's outbox is sent again until the server holds it. Then the server is asked for",
             "each run's results, asked questions, categories and review states. The server's",
             "processor time is that of all its processes over the run.", "",
             "| run | seats | p50 (ms) | p99 (ms) | max (ms) | through the outbox | server CPU "
             "| per result (ms) | load average | exactly once |",
             "|---|---|---:|---:|---:|---:|---|---:|---|:---:|"] + table + [""]
    return verdicts, lines


# ---------------------------------------------------------------------------------------------
# The whole file, or the parts given written anew in it.

GROWS = ["## What grows with the bank", "",
         "- The bank stays open for the program's run: the draw finds the connection open and pays no",
         "  open and no close-time checkpoint; the log is copied into the bank at quiet moments (the",
         "  end of an exam or a review) and when the program ends.",
         "- The draw looks up each new candidate ID once, in batches sized by the share of candidates",
         "  found so far, in an index of the IDs (with 90% gaps it tries about ten candidates for",
         "  each question kept). The exam menu reads that index into the kept connection while the",
         "  name prompt shows, so even the first draw of a run finds its pages in the cache.",
         "- Between the steps of a benchmark the events the screens posted are delivered, as the",
         "  event loop does between a person's clicks; the step itself is what is timed.",
         "- Opening the exam screen is the draw, the reset of answered rows (a partial index finds",
         "  them) and the 60 drawn rows, joined from the draw table: flat.",
         "- Moves write one row by key and read nothing else: flat.",
         "- Scoring joins from the draw table (60 rows) to the exam table and key by key: flat.",
         "- The reset writes only the rows with a flag set, found through the partial index: flat.",
         "- The answer-key review reads one record per step by key and never loads the whole key: flat.",
         "- A refused draw counts up to the request through the small category index: it grows with the",
         "  request, which is the bank's size in this measurement.", ""]


def parts():
    """Each part of the report in the file's order: (given, whats, titles, make), where `make`
    gives the part's target rows and section lines from its input, or says it is missing."""
    programs = {os.path.splitext(os.path.basename(p))[0]: p for p in args.program}
    result = [
        (args.exam, exam_whats(), exam_titles(),
         lambda: exam_report(load(args.exam))[:2] if args.exam else
         not_measured("The exam's steps", exam_whats(), "`bench_exam` did not run")),
        (args.startup, [STARTUP_TITLE], {STARTUP_TITLE},
         lambda: startup_report(load(args.startup)) if args.startup else
         not_measured(STARTUP_TITLE, [STARTUP_TITLE], "`bench_startup` did not run")),
        (args.imports, import_whats(), {IMPORT_SECTION[3:]},
         lambda: import_report(load(args.imports)) if args.imports else
         not_measured(IMPORT_SECTION[3:], import_whats(), "`bench_import` did not run")),
    ]
    for program in PROGRAMS:
        path = programs.get(program)
        result.append((path, program_whats(program), program_titles(program),
                       (lambda program=program, path=path: program_report(program, load(path))
                        if path else not_measured(PROGRAMS[program][0], program_whats(program),
                                                  f"`{program}` did not run"))))
    result.append((args.classroom, classroom_whats(), {CLASSROOM_TITLE},
                   lambda: classroom_report(load(args.classroom)) if args.classroom else
                   not_measured(CLASSROOM_TITLE, classroom_whats(),
                                "`bench/classroom_load.py` did not run")))
    return result


def target_row(what, met, detail):
    return f"| {what} | {detail} | {'yes' if met else '**no**'} |"


def write_whole():
    verdicts, sections = [], []
    reps = 0
    for given, _, _, make in parts():
        rows, lines = make()
        verdicts += rows
        sections += lines
    exam_plot = None
    if args.exam:
        data = load(args.exam)
        reps = max((len(r) for r in repetitions(data).values()), default=0)
        exam_plot = exam_report(data)[2]
    lines = ["# Benchmarks", "",
             "Written by `bash scripts/bench.sh` from one run of every benchmark program: each figure is",
             f"the median of {reps} repetition{'' if reps == 1 else 's'}, with their spread from the "
             "fastest to the slowest.",
             "The exam's steps run offscreen through the same code the screens run. Banks hold the",
             "given number of questions per exam table, with dense IDs or with one ID in ten used",
             "(90% gaps). Each target is marked met or missed from the medians in its own table; a",
             "target whose benchmark gave no figure is missed as not measured.", "",
             f"Machine: {machine()}.", "", load_note(), "",
             "## Targets", "", "| what | target | met |", "|---|---|:---:|"]
    lines += [target_row(*v) for v in verdicts]
    met = sum(1 for v in verdicts if v[1])
    lines += ["", f"{met} of {len(verdicts)} targets met.", ""]
    if args.out_png and exam_plot:
        lines += ["![time against bank size](benchmarks.png)", ""]
    lines += sections + GROWS
    with open(args.out_md, "w") as f:
        f.write("\n".join(lines))
    if args.out_png and exam_plot:
        plot(*exam_plot, args.out_png)


def replace_part(lines, whats, titles, rows, section):
    """OUT_MD's lines with one part's target rows and sections replaced by these."""
    prefixes = tuple("| " + what + " |" for what in whats)
    at = next((i for i, l in enumerate(lines) if l.startswith(prefixes)), None)
    lines = [l for l in lines if not l.startswith(prefixes)]
    if at is None:  # after the last row of the targets table
        start = lines.index("## Targets")
        at = start + 1
        while at < len(lines) and not lines[at].startswith("|"):
            at += 1
        while at < len(lines) and lines[at].startswith("|"):
            at += 1
    lines[at:at] = [target_row(*r) for r in rows]
    kept, first = [], None
    skipping = False
    for line in lines:
        if line.startswith("## "):
            skipping = line[3:] in titles
            if skipping and first is None:
                first = len(kept)
        if not skipping:
            kept.append(line)
    if first is None:
        first = kept.index("## What grows with the bank") if "## What grows with the bank" in kept \
            else len(kept)
    kept[first:first] = section
    return kept


def write_only():
    with open(args.out_md) as f:
        lines = f.read().split("\n")
    for given, whats, titles, make in parts():
        if given:
            rows, section = make()
            if section is not None and section[0] != IMPORT_SECTION:
                # Measured apart from the rest of the file: its own load beside it.
                section = section[:2] + [load_note(), ""] + section[2:]
            lines = replace_part(lines, whats, titles, rows, section)
    # The count of targets met follows the table as it now stands.
    rows = [l for l in lines if l.startswith("| ") and (l.endswith("| yes |") or
                                                     l.endswith("| **no** |"))]
    start = lines.index("## Targets")
    end = next((i for i in range(start + 1, len(lines)) if lines[i].startswith("## ")), len(lines))
    table = [l for l in lines[start:end] if l in rows]
    met = sum(1 for l in table if l.endswith("| yes |"))
    lines = [l if not (start < i < end and l.endswith("targets met.")) else
             f"{met} of {len(table)} targets met." for i, l in enumerate(lines)]
    with open(args.out_md, "w") as f:
        f.write("\n".join(lines))


if args.only:
    write_only()
else:
    write_whole()
