#!/usr/bin/env bash
# The display and Orca roads of a build folder, run RUNS times in a row (5 unless given) while
# stress-ng keeps every processor busy: a road that passes only on an idle machine fails here.
# Each run is a ctest run of its own, so that each has a fresh classroom server. Further options
# go to ctest (-R display_orca to run some roads only). Ends with each run's failures.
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
echo "under_load: $(nproc) processors kept busy by stress-ng; the roads $runs times in a row"
summary=() rc=0
for run in $(seq 1 "$runs"); do
    log="$(mktemp /tmp/corvanti-under-load.XXXXXX)"
    if ctest -L display -j2 --output-on-failure "$@" 2>&1 | tee "$log"; then
        summary+=("run $run: passed")
    else
        rc=1
        summary+=("run $run: $(sed -nE 's/^\s+[0-9]+ - ([^ ]+) .*/\1/p' "$log" | tr '\n' ' ')failed")
    fi
    rm -f "$log"
done
printf 'under_load: %s\n' "${summary[@]}"
exit "$rc"
