#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the interoperability checks need.
# Safe to run again; asks nothing.
set -euo pipefail

packages=(
    build-essential cmake pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools qt6-translations-l10n
    libgl-dev libpugixml-dev libzip-dev zlib1g-dev libfreexl-dev
    libqt6sql6-odbc libqt6sql6-sqlite unixodbc unixodbc-dev libsqliteodbc
    libgtest-dev libgmock-dev libbenchmark-dev libzint-dev zbar-tools
    clang libfuzzer-14-dev llvm
    xvfb xauth fonts-dejavu-core fonts-liberation2 fonts-crosextra-carlito fonts-crosextra-caladea
    fontconfig desktop-file-utils lintian file locales
    cups printer-driver-cups-pdf
    poppler-utils libreoffice-writer-nogui libreoffice-calc-nogui
)

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

# The Russian locale the locale-sensitive tests also run under.
ensure_russian_locale() {
    locale -a 2>/dev/null | grep -qi '^ru_RU\.utf-\?8$' && return 0
    $sudo sed -i 's/^# *\(ru_RU\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -q '^ru_RU\.UTF-8 UTF-8' /etc/locale.gen || echo 'ru_RU.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
    $sudo locale-gen >/dev/null
}

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
    ensure_russian_locale
    echo "install-deps: everything is installed"
    exit 0
fi

export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq "${missing[@]}"
ensure_russian_locale
