#!/usr/bin/env bash
# Builds the benchmark programs in a release build and runs every one of them in one run: the
# exam's steps at every bank size, the start-up of both programs on an X server (Xvfb) with a
# window manager (openbox), the import of question files, practice sessions, the progress
# history, the due reviews, the question editor, the import preview, and 200 classroom seats
# against a classroom server of their own. Then writes BENCHMARKS.md and benchmarks.png from that
# run alone: medians with their spread, and every target marked met or missed from those figures
# (a target whose benchmark gave no figure is missed as not measured). Takes a long while (the
# largest banks and histories are built first, the classroom alone takes about five minutes).
# Run it on an otherwise idle machine; it warns when the machine is busy, and the report says so.
#
#   bash scripts/bench.sh           every benchmark; writes BENCHMARKS.md and benchmarks.png
#   bash scripts/bench.sh PART...   only these parts, of: exam startup import practice progress
#                                   review editor preview classroom; writes anew only their
#                                   sections and target rows in BENCHMARKS.md
#
#   BENCH_BUILD_DIR   the build folder (build-release by default)
#   BENCH_REPETITIONS how often each benchmark is repeated (5 by default)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
build="${BENCH_BUILD_DIR:-$root/build-release}"
repetitions="${BENCH_REPETITIONS:-5}"
all_parts=(exam startup import practice progress review editor preview classroom)

# Each part's benchmark program.
program_of() {
    case "$1" in
    classroom) echo bench_classroom_seat ;;
    *) echo "bench_$1" ;;
    esac
}

if [ $# -eq 0 ]; then
    parts=("${all_parts[@]}")
    only=()
else
    parts=()
    for part in "$@"; do
        case " ${all_parts[*]} " in
        *" $part "*) parts+=("$part") ;;
        *)
            echo "usage: bash scripts/bench.sh [PART...], a part being one of: ${all_parts[*]}" >&2
            exit 2
            ;;
        esac
    done
    only=(--only)
fi
wanted() { case " ${parts[*]} " in *" $1 "*) return 0 ;; *) return 1 ;; esac }

# A machine busy with other work gives slower and wider figures: say so now and in the report.
cores="$(nproc)"
load_start="$(cut -d' ' -f1 /proc/loadavg)"
if awk -v l="$load_start" -v c="$cores" 'BEGIN { exit !(l > c / 2) }'; then
    echo "bench: WARNING: the load average is $load_start on $cores cores; the machine is busy," \
        "so the figures will be slower and more spread than on an idle machine." >&2
fi

bash scripts/install-deps.sh
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
targets=()
for part in "${parts[@]}"; do
    targets+=("$(program_of "$part")")
done
cmake --build "$build" -j"$cores" --target "${targets[@]}"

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
inputs=()
# A benchmark program that fails leaves its targets not measured in the report, and the run
# ends with a failure once the report is written.
failed=()
run_offscreen() {
    local program="$1" json="$2"
    shift 2
    echo "bench: $program"
    if ! QT_QPA_PLATFORM=offscreen "$build/bench/$program" "${aggregates[@]}" \
        --benchmark_out="$json" "$@"; then
        failed+=("$program")
        rm -f "$json"
    fi
}

# The exam's steps at every bank size.
if wanted exam; then
    run_offscreen bench_exam "$out/exam.json"
    [ -s "$out/exam.json" ] && inputs+=(--exam "$out/exam.json")
fi
# Importing a question file of 10,000 questions in each format into a new bank.
if wanted import; then
    run_offscreen bench_import "$out/import.json"
    [ -s "$out/import.json" ] && inputs+=(--imports "$out/import.json")
fi
# Practice sessions, the progress history, the due reviews, the question editor and the import
# preview, each on its own large bank, history or file; their output is named after the program,
# as the report reads it.
for part in practice progress review editor preview; do
    if wanted "$part"; then
        run_offscreen "bench_$part" "$out/bench_$part.json"
        [ -s "$out/bench_$part.json" ] && inputs+=(--program "$out/bench_$part.json")
    fi
done

# The start-up is measured to the main window painted on a display server, as a person sees it:
# Xvfb on a free display number, with openbox managing the windows.
if wanted startup; then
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
    echo "bench: bench_startup"
    if DISPLAY="$display" QT_QPA_PLATFORM=xcb "$build/bench/bench_startup" "${aggregates[@]}" \
        --benchmark_min_time=1 --benchmark_out="$out/startup.json"; then
        inputs+=(--startup "$out/startup.json")
    else
        failed+=(bench_startup)
    fi
    stop_display
fi

# 200 seats of a classroom recording their exams' results within a minute on a classroom server
# of their own, once with the server up and once restarted half way through.
if wanted classroom; then
    echo "bench: bench/classroom_load.py"
    python3 bench/classroom_load.py --seat-program "$build/bench/bench_classroom_seat" \
        --json "$out/classroom.json" || failed+=(classroom_load.py)
    [ -s "$out/classroom.json" ] && inputs+=(--classroom "$out/classroom.json")
fi

load_end="$(cut -d' ' -f1 /proc/loadavg)"
if [ ${#only[@]} -eq 0 ]; then
    python3 bench/report.py --load "$load_start" "$load_end" --cores "$cores" "${inputs[@]}" \
        BENCHMARKS.md benchmarks.png
    echo "bench: wrote BENCHMARKS.md and benchmarks.png"
else
    python3 bench/report.py --load "$load_start" "$load_end" --cores "$cores" "${inputs[@]}" \
        --only BENCHMARKS.md
    echo "bench: wrote the sections of ${parts[*]} in BENCHMARKS.md"
fi
if [ ${#failed[@]} -gt 0 ]; then
    echo "bench: failed: ${failed[*]}; their targets are marked not measured" >&2
    exit 1
fi
