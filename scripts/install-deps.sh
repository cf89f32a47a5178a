#!/usr/bin/env bash
# Installs the Debian packages needed to build, run and test the client.
# Idempotent: only missing packages are installed.
set -euo pipefail

packages=(
    build-essential cmake pkg-config git
    clang-14 libclang-rt-14-dev clang-format-14
    libgtk-4-dev libwebkitgtk-6.0-dev libenchant-2-dev
    hunspell-ru hunspell-en-us  # the dictionaries spell checking is tested with
    libwebkitgtk-6.0-4  # also ships MiniBrowser, the baseline of scripts/bench.sh
    libicu-dev libbrotli-dev nlohmann-json3-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    python3 openssl
    xvfb xauth xdotool x11-utils x11-xkb-utils imagemagick dbus dbus-x11
    openbox wmctrl weston  # the window manager and the Wayland compositor of the e2e suite
    desktop-file-utils appstream dpkg-dev lintian librsvg2-bin  # the package checks
    scdoc  # the manual page
)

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
