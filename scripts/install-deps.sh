#!/usr/bin/env bash
# Installs the Debian 12 packages that building, testing and running Corvanti need.
# Run as root (or through sudo); packages already installed are skipped.
set -euo pipefail

packages=(
    cmake g++ make pkg-config
    qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql libgl-dev
    # The classroom history's test server.
    postgresql-15 postgresql-client-15
    libbenchmark-dev
    fonts-dejavu-core
    clang-format
    sqlite3 libsqlite3-dev
    libcsv-dev
    libzip-dev libxml2-utils
    python3 gnuplot-nox
    clang libclang-rt-14-dev
    lintian
    poppler-utils
    # The real-display tests: an X server, a window manager, the session and accessibility
    # buses, real input, window and screen inspection, and a screen reader's view.
    xvfb openbox dbus at-spi2-core python3-pyatspi xdotool x11-utils imagemagick
    weston qt6-wayland
    # The screen reader heard in the tests, with its speech service (on its silent module).
    orca speech-dispatcher
    # A real print queue: CUPS with its PDF printer, which hands a page on as PostScript.
    cups cups-client cups-bsd printer-driver-cups-pdf ghostscript
)

# Welcome but never needed: ccache keeps compiled files between builds, and stress-ng keeps the
# processors busy while the display roads are tried under load. A machine without them (or
# without a way to install them) builds and tests all the same.
optional=(ccache stress-ng)

not_installed() {
    local p
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            echo "$p"
        fi
    done
}
mapfile -t missing < <(not_installed "${packages[@]}")
mapfile -t missing_optional < <(not_installed "${optional[@]}")
if [ ${#missing[@]} -eq 0 ] && [ ${#missing_optional[@]} -eq 0 ]; then
    echo "install-deps: every package is installed"
    exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -gt 0 ]; then
    echo "install-deps: installing ${missing[*]}"
    "${sudo_cmd[@]}" apt-get update -q
    "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
if [ ${#missing_optional[@]} -gt 0 ]; then
    echo "install-deps: installing, where possible, ${missing_optional[*]}"
    if [ ${#missing[@]} -eq 0 ]; then
        "${sudo_cmd[@]}" apt-get update -q || true
    fi
    "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing_optional[@]}" ||
        echo "install-deps: going on without ${missing_optional[*]}"
fi
