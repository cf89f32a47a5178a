#!/usr/bin/env bash
# Installs the Debian packages the client needs.
#   --run   what building and running the client need (scripts/run.sh)
#   --test  the test tool chain on top (scripts/test.sh): compilers and tools of the
#           checks, the test libraries, the displays, window manager and compositor
# No option installs both. Idempotent: only missing packages are installed.
set -euo pipefail

run_packages=(
    build-essential cmake pkg-config git
    libgtk-4-dev libwebkitgtk-6.0-dev libenchant-2-dev
    hunspell-ru hunspell-en-us  # the dictionaries of spell checking (recommended by the package)
    libicu-dev libbrotli-dev nlohmann-json3-dev
    scdoc  # the manual page, built with the executable
    dbus-daemon  # a private session bus where the session has none (recommended by the package)
)

test_packages=(
    clang-14 libclang-rt-14-dev clang-format-14
    libwebkitgtk-6.0-4  # also ships MiniBrowser, the baseline of scripts/bench.sh
    libgtest-dev libgmock-dev libbenchmark-dev librapidcheck-dev
    python3 openssl
    xvfb xauth xdotool x11-utils x11-xkb-utils imagemagick dbus dbus-x11
    x11-apps  # xwd: the e2e suite's captures fast enough to see a single frame
    libxtst-dev  # the input driver of scripts/bench.sh: keys and wheel notches at a steady pace
    openbox wmctrl weston  # the window manager and the Wayland compositor of the e2e suite
    at-spi2-core python3-pyatspi libglib2.0-bin  # the accessibility bus, the reader of the e2e suite, gdbus
    desktop-file-utils appstream dpkg-dev lintian librsvg2-bin  # the package checks
)

packages=()
case "${1:-}" in
    --run) packages=("${run_packages[@]}") ;;
    --test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
    "") packages=("${run_packages[@]}" "${test_packages[@]}") ;;
    *)
        echo "usage: $0 [--run | --test]" >&2
        exit 2
        ;;
esac

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
