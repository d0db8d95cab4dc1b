#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the interoperability checks need.
# Safe to run again; asks nothing.
set -euo pipefail

packages=(
    build-essential cmake pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools qt6-translations-l10n
    libgl-dev libpugixml-dev libzip-dev zlib1g-dev libfreexl-dev
    libshp-dev libqt6sql6-odbc unixodbc unixodbc-dev libsqliteodbc
    libgtest-dev libgmock-dev libbenchmark-dev libzint-dev zbar-tools
    clang libfuzzer-14-dev llvm
    xvfb xauth fonts-dejavu-core fonts-liberation2
    fonts-crosextra-carlito fonts-crosextra-caladea fontconfig desktop-file-utils lintian file
    cups printer-driver-cups-pdf
    poppler-utils libreoffice-writer-nogui libreoffice-calc-nogui
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
    echo "install-deps: everything is installed"
    exit 0
fi

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq "${missing[@]}"
