#!/usr/bin/env bash
# Installs the dependencies, builds the program into build/ and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
# The program, and what an install copies besides it (icons, manual page), so that
# `cmake --install build` works next.
cmake --build build -j"$(nproc)" --target ledgerkeeper lk_install_parts
exec build/app/ledgerkeeper "$@"
