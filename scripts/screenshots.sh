#!/usr/bin/env bash
# Takes the README's screenshots of tavro_pro on a real X server (Xvfb with a window manager):
# the display tests' road of an exam writes a PNG of each main screen, the road of questions with
# fewer choices one of a three-choice and of a true/false question, the practice road those of a
# new session's choice, the feedback after Check, a session's result and the Progress window's
# readiness and most missed questions, the bank road those of the import preview, the question
# editor and a bank's check, the classroom road (against a PostgreSQL server of its own) those of
# Progress read from the server and of the instructor's Class Progress, and they are copied into
# docs/screenshots/. Being taken from the real display, they show what a candidate sees.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh
bash scripts/build.sh
shots="$(mktemp -d)"
trap 'bash tests/classroom/server.sh stop "$shots/server.env"; rm -rf "$shots"' EXIT
/usr/bin/python3 tests/display/road.py --bin-dir build/bin --bank-tool build/tools/tavro_bank \
    --banks banks --edition pro --screenshots "$shots"
/usr/bin/python3 tests/display/choices_road.py --bin-dir build/bin \
    --bank-tool build/tools/tavro_bank --screenshots "$shots/pro"
/usr/bin/python3 tests/display/practice_road.py --bin-dir build/bin \
    --bank-tool build/tools/tavro_bank --banks banks --history-maker build/tests/crash_driver \
    --screenshots "$shots/pro"
/usr/bin/python3 tests/display/bank_road.py --bin-dir build/bin \
    --bank-tool build/tools/tavro_bank --banks banks --corpus tests/data/corpus \
    --screenshots "$shots/pro"
bash tests/classroom/server.sh start "$shots/server.env" >/dev/null
TAVRO_PG_STATE="$shots/server.env" /usr/bin/python3 tests/display/classroom_road.py \
    --bin-dir build/bin --bank-tool build/tools/tavro_bank --banks banks \
    --screenshots "$shots/pro"
mkdir -p docs/screenshots
for shot in "$shots"/pro/*.png; do
    # An 8-bit palette keeps the pictures small in the repository.
    convert "$shot" -colors 256 "PNG8:docs/screenshots/$(basename "$shot")"
done
ls docs/screenshots
