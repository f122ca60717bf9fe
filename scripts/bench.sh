#!/usr/bin/env bash
# Builds the benchmark programs in a release build, runs every benchmark at every bank size with
# repetitions (the exam's steps, the import, practice sessions, the progress history and the due
# reviews), and the start-up of both programs on an X server (Xvfb) with a window manager
# (openbox), then writes BENCHMARKS.md and benchmarks.png: medians with their spread, and each
# target marked met or missed from those figures; the sections of BENCHMARKS.md written by hand
# are kept. Takes several minutes: the largest banks and histories are built first. Run it on an
# otherwise idle machine; it warns when the machine is busy.
#
#   bash scripts/bench.sh          every benchmark; writes BENCHMARKS.md and benchmarks.png
#   bash scripts/bench.sh import   only the import of question files; writes anew only its
#                                  section and target rows in BENCHMARKS.md
#
#   BENCH_BUILD_DIR   the build folder (build-release by default)
#   BENCH_REPETITIONS how often each benchmark is repeated (5 by default)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
build="${BENCH_BUILD_DIR:-$root/build-release}"
repetitions="${BENCH_REPETITIONS:-5}"
part="${1:-all}"
case "$part" in
all | import) ;;
*) echo "usage: bash scripts/bench.sh [import]" >&2; exit 2 ;;
esac

# A machine busy with other work gives slower and wider figures: say so now and in the report.
cores="$(nproc)"
load_start="$(cut -d' ' -f1 /proc/loadavg)"
if awk -v l="$load_start" -v c="$cores" 'BEGIN { exit !(l > c / 2) }'; then
    echo "bench: WARNING: the load average is $load_start on $cores cores; the machine is busy," \
        "so the figures will be slower and more spread than on an idle machine." >&2
fi

bash scripts/install-deps.sh
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
if [ "$part" = import ]; then
    cmake --build "$build" -j"$cores" --target bench_import
else
    cmake --build "$build" -j"$cores" --target bench_exam bench_startup bench_import \
        bench_practice bench_progress bench_review
fi

out="$(mktemp -d)"
xvfb_pid=""
wm_pid=""
# Stops the window manager, then the X server, each by its own process ID.
stop_display() {
    local pid
    for pid in "$wm_pid" "$xvfb_pid"; do
        if [ -n "$pid" ]; then
            kill "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
        fi
    done
    wm_pid=""
    xvfb_pid=""
}
trap 'stop_display; rm -rf "$out"' EXIT

aggregates=(--benchmark_repetitions="$repetitions" --benchmark_display_aggregates_only=true
    --benchmark_out_format=json)
# Importing a question file of 10,000 questions in each format into a new bank.
QT_QPA_PLATFORM=offscreen "$build/bench/bench_import" "${aggregates[@]}" \
    --benchmark_out="$out/import.json"
if [ "$part" = import ]; then
    load_end="$(cut -d' ' -f1 /proc/loadavg)"
    python3 bench/report.py --load "$load_start" "$load_end" --cores "$cores" \
        --imports "$out/import.json" --only-imports BENCHMARKS.md
    echo "bench: wrote the import section of BENCHMARKS.md"
    exit 0
fi
QT_QPA_PLATFORM=offscreen "$build/bench/bench_exam" "${aggregates[@]}" \
    --benchmark_out="$out/exam.json"
# Practice sessions, the progress history and the due reviews, each on its own large bank and
# history; their output is named after the program, as the report reads it.
programs=()
for program in bench_practice bench_progress bench_review; do
    QT_QPA_PLATFORM=offscreen "$build/bench/$program" "${aggregates[@]}" \
        --benchmark_out="$out/$program.json"
    programs+=(--program "$out/$program.json")
done

# The start-up is measured to the main window painted on a display server, as a person sees it:
# Xvfb on a free display number, with openbox managing the windows.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$out/display" 2>"$out/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$out/display" ] && break
    sleep 0.1
done
[ -s "$out/display" ] || { echo "bench: Xvfb did not start" >&2; cat "$out/xvfb.log" >&2; exit 1; }
display=":$(cat "$out/display")"
DISPLAY="$display" openbox >"$out/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 100); do
    DISPLAY="$display" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break
    sleep 0.1
done
DISPLAY="$display" QT_QPA_PLATFORM=xcb "$build/bench/bench_startup" "${aggregates[@]}" \
    --benchmark_min_time=1 --benchmark_out="$out/startup.json"
stop_display

load_end="$(cut -d' ' -f1 /proc/loadavg)"
python3 bench/report.py --load "$load_start" "$load_end" --cores "$cores" \
    --imports "$out/import.json" "${programs[@]}" "$out/exam.json" "$out/startup.json" \
    BENCHMARKS.md benchmarks.png
echo "bench: wrote BENCHMARKS.md and benchmarks.png"
