#!/usr/bin/env bash
# Builds everything and runs a program on the bundled sample question bank.
#   scripts/run.sh pro     tavro_pro in run/pro (bank tavro09.mdb)
#   scripts/run.sh demo    tavro_demo in run/demo (bank tavro009.mdb)
# The working directory and its bank are made on the first run and kept afterwards, since the
# bank holds the program's working state and any edits made in the answer-key review.
# --fresh builds the bank anew.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
edition="${1:-pro}"
fresh="${2:-}"
case "$edition" in
    pro) bank=tavro09.mdb; source=tavro09 ;;
    demo) bank=tavro009.mdb; source=tavro009 ;;
    *) echo "usage: scripts/run.sh pro|demo [--fresh]" >&2; exit 2 ;;
esac

bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"

work="$root/run/$edition"
if [ ! -f "$work/$bank" ] || [ "$fresh" = "--fresh" ]; then
    "$root/build/tools/tavro_bank" build "$root/banks/$source" "$work/$bank"
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "run: no display found; starting on the offscreen platform (nothing will be visible)" >&2
    export QT_QPA_PLATFORM=offscreen
fi
cd "$work"
exec "$root/build/bin/tavro_$edition"
