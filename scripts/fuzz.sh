#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time (default 60 s each;
# FUZZ_SECONDS overrides). Crashes are written to fuzz/findings/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh
seconds="${FUZZ_SECONDS:-60}"
out="$root/build-fuzz"
mkdir -p "$out" fuzz/findings
qt_flags=$(pkg-config --cflags --libs Qt6Core)
for target in exam_source moodle_xml gift; do
    clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I"$root" \
        fuzz/fuzz_$target.cpp tools/BankSource.cpp tools/Exchange.cpp tools/HtmlText.cpp \
        tools/MoodleXml.cpp tools/Gift.cpp store/Schema.cpp store/Database.cpp \
        store/Recordset.cpp store/ConnectString.cpp -DTAVRO_BANK_PASSWORD='"fuzz"' \
        $qt_flags $(pkg-config --cflags --libs Qt6Sql) -o "$out/fuzz_$target"
    corpus="$out/corpus_$target"
    mkdir -p "$corpus"
    cp -n fuzz/corpus/$target/* "$corpus/" || true
    "$out/fuzz_$target" "$corpus" -max_total_time="$seconds" -artifact_prefix=fuzz/findings/ \
        -print_final_stats=1 2>&1 | tail -n 20
done
