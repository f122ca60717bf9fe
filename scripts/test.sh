#!/usr/bin/env bash
# Builds everything and runs every test: a normal build, then a build under AddressSanitizer
# and UndefinedBehaviorSanitizer, then the formatting check. Fails when anything fails, and
# ends, failed or not, with a table of the seconds each phase took and the slowest tests.
#
# Which run covers which tests (every test runs at least once):
# - build/ (normal): every test. First the tests without a display (Qt Test on the offscreen
#   platform, the benchmarks once each, the classroom server, printing through CUPS), then the
#   tier labelled "display": the real-display roads, the Orca roads and the installed packages,
#   two at a time, each on an X server of its own (the Orca roads one after another, since
#   Orca ends any other Orca as it starts).
# - build-asan/ (sanitizers): every test except the display tier, which drives the same code as
#   the offscreen tests through a real X server and a screen reader. The sanitizer build is
#   compiled, at a lower priority, while build/'s tests run, and at full priority after them.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

logs="$(mktemp -d /tmp/corvanti-test.XXXXXX)"
phases="$logs/phases"
: >"$phases"
started=$(date +%s)

# Runs a phase and notes its seconds (and FAILED) in the table; keeps its exit status.
phase() {
    local name="$1" start rc=0
    shift
    start=$(date +%s)
    "$@" || rc=$?
    printf '%-52s %6d s%s\n' "$name" $(($(date +%s) - start)) \
        "$([ "$rc" -eq 0 ] || echo "  FAILED ($rc)")" >>"$phases"
    return "$rc"
}

# The slowest tests of a ctest log ("Test #3: name ....   Passed   12.34 sec").
slowest() {
    local log="$1" count="$2"
    sed -nE 's/^.*Test +#[0-9]+: ([^ ]+) \.*[^0-9]*([0-9.]+) sec$/\2 \1/p' "$log" |
        sort -rn | head -n "$count" |
        while read -r secs name; do printf '    %-48s %6.0f s\n' "$name" "$secs"; done
}

asan_build=
table() {
    local rc=$?
    # A sanitizer build still going when the command stops early stops with it.
    if [ -n "$asan_build" ] && kill -0 "$asan_build" 2>/dev/null; then
        kill -- -"$(cat "$logs/build-asan.group")" 2>/dev/null || true
    fi
    echo
    echo "== time table (seconds; load average now: $(cut -d' ' -f1-3 /proc/loadavg))"
    cat "$phases"
    printf '%-52s %6d s\n' "whole command" $(($(date +%s) - started))
    if [ -s "$logs/ctest-unit.log" ]; then
        echo "  slowest tests without a display (build/):"
        slowest "$logs/ctest-unit.log" 8
    fi
    if [ -s "$logs/ctest-display.log" ]; then
        echo "  each display road (build/):"
        slowest "$logs/ctest-display.log" 100
    fi
    if [ -s "$logs/ctest-asan.log" ]; then
        echo "  slowest tests under the sanitizers (build-asan/):"
        slowest "$logs/ctest-asan.log" 8
    fi
    echo "(logs in $logs)"
    exit "$rc"
}
trap table EXIT

asan_env=(ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
    LSAN_OPTIONS=suppressions="$root/tests/lsan.supp":print_suppressions=0
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1)

tier_env=()
ctest_tier() { # folder log ctest-options...
    local dir="$1" log="$2"
    shift 2
    (cd "$dir" && env "${tier_env[@]}" ctest --output-on-failure "$@") 2>&1 | tee "$log"
}

phase "install dependencies" bash scripts/install-deps.sh

echo "== build"
phase "build: normal (build/)" bash scripts/build.sh "$root/build"

# The sanitizer build goes on beside the normal build's tests, in a session of its own so that
# its priority can be raised again once they are done.
echo "== build under AddressSanitizer and UndefinedBehaviorSanitizer (beside the tests; log in $logs)"
setsid -w nice -n 10 bash -c '
    echo $$ >"$2/build-asan.group"
    start=$(date +%s) rc=0
    bash "$1/scripts/build.sh" "$1/build-asan" -DTAVRO_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug \
        >"$2/build-asan.log" 2>&1 || rc=$?
    echo "$rc $(($(date +%s) - start))" >"$2/build-asan.done"
    exit "$rc"' build-asan "$root" "$logs" &
asan_build=$!

rc=0
echo "== test: without a display (build/)"
phase "test: without a display (build/)" \
    ctest_tier build "$logs/ctest-unit.log" -LE display -j2 || rc=$?
echo "== test: the real display and Orca (build/)"
phase "test: display and Orca roads, two at a time (build/)" \
    ctest_tier build "$logs/ctest-display.log" -L display -j2 || rc=$?

renice -n 0 -g "$(cat "$logs/build-asan.group")" >/dev/null 2>&1 || true
echo "== waiting for the sanitizer build"
phase "  (waited for the sanitizer build)" wait "$asan_build" || true
read -r asan_rc asan_secs <"$logs/build-asan.done"
printf '%-52s %6d s%s\n' "build: sanitizers (build-asan/), beside the tests" "$asan_secs" \
    "$([ "$asan_rc" -eq 0 ] || echo "  FAILED ($asan_rc)")" >>"$phases"
if [ "$asan_rc" -ne 0 ]; then
    tail -n 60 "$logs/build-asan.log"
    exit "$asan_rc"
fi

echo "== test under AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/)"
tier_env=("${asan_env[@]}")
phase "test: sanitizers, without the display tier (build-asan/)" \
    ctest_tier build-asan "$logs/ctest-asan.log" -LE display -j2 || rc=$?

echo "== formatting"
phase "formatting" bash scripts/format.sh --check || rc=$?
exit "$rc"
