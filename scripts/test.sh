#!/usr/bin/env bash
# Installs the dependencies, builds from scratch into build-test/ and runs every test headless.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
rm -rf build-test
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Release -DLEDGERKEEPER_BENCH=OFF
cmake --build build-test -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build-test --output-on-failure -j"$(nproc)"
