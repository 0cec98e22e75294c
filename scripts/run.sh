#!/usr/bin/env bash
# Installs the dependencies, builds the program into build/ and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# Sixteen sources a unit (a unity build, as the tests build): the toolkit's headers are read once
# a unit instead of once a file, most of a build's time.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=16
# The program with the account-setup program kduserset beside it, and what an install copies
# besides them (icons, manual page), so that `cmake --install build` works next.
cmake --build build -j"$(nproc)" --target ledgerkeeper kduserset lk_install_parts
exec build/app/ledgerkeeper "$@"
