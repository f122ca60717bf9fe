#!/usr/bin/env bash
# The display and Orca roads of a build folder, each run RUNS times in a row (5 unless given)
# while stress-ng keeps every processor busy: a road that passes only on an idle machine fails
# here. Further options go to ctest (-R display_orca to run some roads only).
#
#   tests/display/under_load.sh BUILD [RUNS] [ctest options...]
set -euo pipefail
build="${1:?the build folder}"
runs="${2:-5}"
shift $(($# < 2 ? $# : 2))
if ! command -v stress-ng >/dev/null; then
    echo "under_load: stress-ng is not installed (bash scripts/install-deps.sh installs it)" >&2
    exit 77
fi
stress-ng --cpu "$(nproc)" --quiet &
stress=$!
trap 'kill "$stress" 2>/dev/null || true; wait "$stress" 2>/dev/null || true' EXIT
cd "$build"
echo "under_load: $(nproc) processors kept busy by stress-ng; every road $runs times in a row"
ctest -L display -j2 --repeat until-fail:"$runs" --output-on-failure "$@"
