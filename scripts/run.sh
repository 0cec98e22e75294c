#!/usr/bin/env bash
# Installs the dependencies, builds the program into build/ and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$(nproc)" --target ledgerkeeper
exec build/app/ledgerkeeper "$@"
