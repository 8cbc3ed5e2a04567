#!/usr/bin/env bash
# Installs what the build, the tests and the program need on Debian 12 (one package list).
set -euo pipefail
packages=(
    cmake ninja-build g++ ccache pkg-config
    qt6-base-dev libqt6sql6-psql qt6-translations-l10n
    libgtest-dev libgmock-dev
    postgresql-15 postgresql-client-15 libpq-dev libssl-dev
    xvfb xauth fonts-wqy-zenhei imagemagick poppler-utils
    libxlsxwriter-dev libzint-dev libfreexl-dev python3-xlwt
    cups-client rime-data-wubi
    clang libclang-rt-14-dev
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo_cmd=""
    [ "$(id -u)" = 0 ] || sudo_cmd="sudo"
    echo "installing: ${missing[*]}"
    $sudo_cmd apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
