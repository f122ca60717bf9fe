#!/usr/bin/env bash
# Builds everything and runs every test: a normal build, then a build under AddressSanitizer
# and UndefinedBehaviorSanitizer, then the formatting check. Fails when anything fails.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

bash scripts/install-deps.sh

echo "== build and test"
bash scripts/build.sh "$root/build"
(cd build && ctest --output-on-failure -j2)

echo "== build and test under AddressSanitizer and UndefinedBehaviorSanitizer"
bash scripts/build.sh "$root/build-asan" -DTAVRO_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
(cd build-asan &&
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
    LSAN_OPTIONS=suppressions="$root/tests/lsan.supp":print_suppressions=0 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --output-on-failure -j2)

echo "== formatting"
bash scripts/format.sh --check
