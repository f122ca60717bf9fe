#!/usr/bin/env bash
# Builds both Debian packages from the build folder given, checks them with lintian, unpacks each
# into a temporary root, and runs its launcher as a user with an empty home: the working
# directory, the bank and the exhibits appear, the program starts, and a second run leaves the
# user's bank as it is.
set -euo pipefail
build="$1"
here="$(cd "$(dirname "$0")" && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
(cd "$build" && cpack -G DEB -B "$tmp/debs" >/dev/null)
for edition in pro demo; do
    case "$edition" in pro) bank=tavro09.mdb ;; demo) bank=tavro009.mdb ;; esac
    deb=$(ls "$tmp"/debs/tavro-"$edition"_*.deb)
    lintian --fail-on error "$deb" || {
        echo "package_test: lintian found errors in $deb"; exit 1; }
    root="$tmp/root-$edition"
    dpkg -x "$deb" "$root"
    home="$tmp/home-$edition"
    mkdir -p "$home"
    run() {
        env -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME="$home" QT_QPA_PLATFORM=offscreen \
            CORVANTI_QUIT_WHEN_SHOWN=1 \
            "$root/usr/bin/tavro-$edition"
    }
    run
    # The installed program, started from its menu entry's command on a real display, shows
    # every window of the road.
    if [ "$edition" = pro ]; then
        /usr/bin/python3 "$here/display/road.py" --installed "$root/usr/bin/tavro-$edition" \
            --home "$home" --edition "$edition"
    fi
    work="$home/.local/share/corvanti/$edition"
    [ -f "$work/$bank" ] || { echo "package_test: no bank in $work"; exit 1; }
    ls "$work"/*.png >/dev/null 2>&1 || { echo "package_test: no exhibits in $work"; exit 1; }
    for f in usr/share/applications/tavro-$edition.desktop usr/share/man/man1/tavro-$edition.1.gz \
             usr/share/icons/hicolor/256x256/apps/tavro-$edition.png \
             usr/share/icons/hicolor/scalable/apps/tavro-$edition.svg; do
        [ -f "$root/$f" ] || { echo "package_test: $f missing"; exit 1; }
    done
    # A bank of the user's own, opened from the Bank menu in an earlier run, is opened again
    # when the menu entry's command starts the program: it stays the remembered bank (one that
    # could not be opened would be forgotten).
    own="$home/own banks/own.mdb"
    settings="$home/.config/Corvanti/tavro_$edition.conf"
    mkdir -p "$(dirname "$own")" "$(dirname "$settings")"
    cp "$work/$bank" "$own"
    printf '[banks]\ninUse=%s\n' "$own" > "$settings"
    run
    grep -qxF "inUse=$own" "$settings" || {
        echo "package_test: the installed program did not open the user's own bank"; exit 1; }
    rm "$settings"
    # The user's bank is theirs: a second start does not replace it.
    printf 'edited' >> "$work/$bank"
    before=$(sha256sum "$work/$bank")
    run || true
    [ "$(sha256sum "$work/$bank")" = "$before" ] || { echo "package_test: the bank was replaced"; exit 1; }
    echo "package_test: tavro-$edition installs, starts and keeps the user's bank"
done
