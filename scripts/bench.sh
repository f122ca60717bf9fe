#!/usr/bin/env bash
# Builds everything, runs every benchmark at every bank size and writes BENCHMARKS.md and
# benchmarks.png. Takes several minutes: the largest banks are built first.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh
bash scripts/build.sh "$root/build-release" -DCMAKE_BUILD_TYPE=Release -DTAVRO_BUILD_TESTS=OFF
out="$(mktemp -d)"
QT_QPA_PLATFORM=offscreen build-release/bench/bench_exam --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true --benchmark_out="$out/exam.json" --benchmark_out_format=json
build-release/bench/bench_startup --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_out="$out/startup.json" --benchmark_out_format=json
python3 bench/report.py "$out/exam.json" "$out/startup.json" BENCHMARKS.md benchmarks.png
echo "bench: wrote BENCHMARKS.md and benchmarks.png"
