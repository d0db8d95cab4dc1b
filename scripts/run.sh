#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program on its bundled sample data in
# build/dist. Without a display it runs a headless demonstration instead.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec build/dist/pricella
fi
echo "Нет дисплея: показываю работу программы без окон (build/dist)."
exec build/dist/pricella-cli demo --dir build/dist
