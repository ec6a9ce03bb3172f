#!/bin/sh
# Installs the Debian packages named on the command line that are not installed yet:
# apt-get update first, non-interactive, with a lock wait and retries; sudo only when not root.
#
#   scripts/install-packages.sh [PACKAGE...]
#
# Without arguments: what building Lystrel and running its whole test suite need.
set -eu

if [ "$#" -eq 0 ]; then
    set -- build-essential cmake pkgconf qt6-base-dev qt6-base-dev-tools \
        libgl-dev libxkbcommon-dev libxcb1-dev qt6-translations-l10n qt6-qpa-plugins \
        fonts-ipafont-gothic fonts-motoya-l-maruberi \
        xvfb openbox xdotool x11-utils xdg-utils libfile-mimeinfo-perl \
        desktop-file-utils appstream imagemagick python3 clang-format \
        dpkg-dev file lintian debootstrap
fi

missing=""
for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
[ -n "$missing" ] || exit 0

echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then
    as_root=""
elif command -v sudo >/dev/null 2>&1; then
    as_root="sudo"
else
    echo "Lystrel set-up: these packages are missing and neither root nor sudo is available:$missing" >&2
    exit 1
fi
apt_opts="-o DPkg::Lock::Timeout=600 -o Acquire::Retries=5"
# shellcheck disable=SC2086
$as_root env DEBIAN_FRONTEND=noninteractive apt-get $apt_opts update
# shellcheck disable=SC2086
$as_root env DEBIAN_FRONTEND=noninteractive apt-get $apt_opts install -y --no-install-recommends $missing
