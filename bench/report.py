#!/usr/bin/env python3
"""Writes BENCHMARKS.md and a plot from the benchmark programs' JSON output."""
import json
import os
import platform
import subprocess
import sys

exam_json, startup_json, out_md, out_png = sys.argv[1:5]

TARGETS = {
    "BM_Draw": ("The draw of the exam's questions", "at most 2 ms at every size"),
    "BM_DrawRefused": ("The refusal of a request larger than the bank", "-"),
    "BM_OpenExamScreen": ("Opening the exam screen to the first question", "10 ms with 60, 16 ms with 100,000"),
    "BM_NextWithAnswer": ("One Next or Previous with a changed answer committed", "at most 1 ms"),
    "BM_JumpWholeSet": ("Next over the whole set and Previous back (120 moves)", "-"),
    "BM_ComputeScore": ("Scoring with the category rows written", "5 ms with 60, 16 ms with 100,000"),
    "BM_ResetAnswerFlags": ("Exit's reset of the answer flags", "16 ms with 100,000"),
    "BM_OpenReview": ("Opening the answer-key review", "16 ms with 100,000"),
    "BM_ReviewStep": ("One step of the answer-key review", "at most 1 ms"),
}


def load(path):
    with open(path) as f:
        return json.load(f)


exam = load(exam_json)
startup = load(startup_json)

rows = {}  # name -> {(size, gaps): ms}
memory = {}
for b in exam["benchmarks"]:
    if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
        continue
    parts = b["run_name"].split("/")
    name = parts[0]
    size = int(parts[1].split(":")[1])
    gaps = parts[2].split(":")[1] == "1"
    ms = b["real_time"] if b["time_unit"] == "ms" else b["real_time"] / 1e6
    if name == "BM_ExamMemory":
        memory[(size, gaps)] = b.get("rss_kib", 0)
        continue
    rows.setdefault(name, {})[(size, gaps)] = ms

sizes = sorted({k[0] for r in rows.values() for k in r})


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


lines = ["# Benchmarks", "",
         "Medians of Google Benchmark runs (`bash scripts/bench.sh`), offscreen, through the same code",
         "the screens run. Banks hold the given number of questions per exam table, with dense IDs or",
         "with one ID in ten used (90% gaps).", "",
         f"Machine: {machine()}.", "", "![time against bank size](benchmarks.png)", ""]
for name, (title, target) in TARGETS.items():
    if name not in rows:
        continue
    lines += [f"## {title}", "", f"Target: {target}.", "",
              "| questions per exam | dense IDs (ms) | 90% gaps (ms) |", "|---:|---:|---:|"]
    for s in sizes:
        d = rows[name].get((s, False))
        g = rows[name].get((s, True))
        lines.append(f"| {s:,} | {d:.2f} | {g:.2f} |" if d is not None and g is not None else f"| {s:,} | - | - |")
    lines.append("")

lines += ["## Memory during an exam", "",
          "Resident size with the exam screen open after a walk over every question.", "",
          "| questions per exam | dense IDs (MiB) | 90% gaps (MiB) |", "|---:|---:|---:|"]
for s in sizes:
    d, g = memory.get((s, False)), memory.get((s, True))
    if d is not None and g is not None:
        lines.append(f"| {s:,} | {d/1024:.1f} | {g/1024:.1f} |")
lines.append("")

st = {}
for b in startup["benchmarks"]:
    if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
        continue
    st[b["run_name"].split("/")[1]] = (b["real_time"], b.get("peak_rss_kib", 0))
if "minimal_qt" in st:
    base_t, base_m = st["minimal_qt"]
    lines += ["## Start-up to the main window shown", "",
              "A whole process on the offscreen platform, beside a minimal Qt Widgets program with a",
              "window and a menu bar. Target: at most 1.25 times its time, at most 10 MiB more memory.", "",
              "| program | time (ms) | ratio | peak memory (MiB) | above minimal (MiB) |",
              "|---|---:|---:|---:|---:|"]
    for name in ["minimal_qt", "tavro_pro", "tavro_demo"]:
        if name in st:
            t, m = st[name]
            lines.append(f"| {name} | {t:.1f} | {t/base_t:.2f} | {m/1024:.1f} | {(m-base_m)/1024:+.1f} |")
    lines.append("")

lines += ["## What grows with the bank", "",
          "- The draw looks up candidate IDs by key, in batches, in an index of the IDs; its cost grows",
          "  only with the number of index pages a fresh connection reads. With 90% gaps it tries about",
          "  ten candidates for each question kept, so a large gapped bank reads most of that index.",
          "- Opening the exam screen is the draw, the reset of answered rows (a partial index finds",
          "  them) and the 60 drawn rows, joined from the draw table: flat.",
          "- Moves write one row by key and read nothing else: flat.",
          "- Scoring joins from the draw table (60 rows) to the exam table and key by key: flat.",
          "- The reset writes only the rows with a flag set, found through the partial index: flat.",
          "- The answer-key review reads one record per step by key and never loads the whole key: flat.",
          "- A refused draw counts up to the request through the small category index: it grows with the",
          "  request, which is the bank's size in this measurement.", ""]

with open(out_md, "w") as f:
    f.write("\n".join(lines))

data = out_png + ".dat"
with open(data, "w") as f:
    for s in sizes:
        f.write(str(s) + " " + " ".join(f"{rows[n].get((s, True), 0):.4f}" for n in TARGETS if n in rows) + "\n")
names = [n for n in TARGETS if n in rows]
plot = "; ".join(f"'{data}' using 1:{i+2} with linespoints title '{n[3:]}'" for i, n in enumerate(names))
script = (f"set terminal pngcairo size 900,560; set output '{out_png}'; set logscale x; "
          "set xlabel 'questions per exam table (90% gaps)'; set ylabel 'ms (median)'; "
          "set key outside right; set grid; plot " + plot.replace("; '", ", '"))
subprocess.run(["gnuplot", "-e", script], check=True)
os.remove(data)
