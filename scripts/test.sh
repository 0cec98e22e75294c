#!/usr/bin/env bash
# Installs the dependencies, builds from scratch into build-test/ and runs every test headless.
#   --sanitize   a Debug build with AddressSanitizer and UndefinedBehaviorSanitizer in
#                build-sanitize/ instead; the first report stops the test that made it.
set -euo pipefail
cd "$(dirname "$0")/.."
sanitize=0
case "${1:-}" in
  "") ;;
  --sanitize) sanitize=1 ;;
  *) echo "usage: bash scripts/test.sh [--sanitize]" >&2; exit 2 ;;
esac
bash scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
# Both builds compile the sources sixteen at a time (a unity build): the toolkit's headers are
# then read once per unit instead of once per file, which is most of the build's time. The normal
# run then checks that every source compiles on its own as well.
unity=(-DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=16)
if [ "$sanitize" = 1 ]; then
  # Leak checking stays off: the toolkit, fontconfig and the offscreen platform keep caches
  # until the process ends, which would bury our own reports. The build also runs the test
  # programs (to list their tests), so the options hold from here on.
  export ASAN_OPTIONS=halt_on_error=1:detect_leaks=0:strict_string_checks=1:detect_stack_use_after_return=1
  export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
  rm -rf build-sanitize
  # -O1 keeps the instrumented tests quick enough for CI; benchmarks measure nothing here.
  # Line tables (-g1) are all a report's stack needs, at a fraction of full debug information's
  # compile and link time.
  cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" \
    -DLEDGERKEEPER_BENCH=OFF -DLEDGERKEEPER_SANITIZE=ON "${unity[@]}"
  cmake --build build-sanitize -j"$(nproc)"
  ctest --test-dir build-sanitize --output-on-failure -j"$(nproc)"
  exit 0
fi
rm -rf build-test
# The benchmarks are built with the tests (not run), so that one that no longer compiles shows.
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Release -DCMAKE_EXPORT_COMPILE_COMMANDS=ON "${unity[@]}"
cmake --build build-test -j"$(nproc)"
# The unity build would hide a source that leans on another's includes: each source compiles on
# its own too, checked with the compiler's syntax pass. The build compiled the first source of
# each unit, and those outside units, on their own already; the check takes the rest.
bash scripts/check_sources.sh --after-build build-test
# Every include between the folders of src/ keeps to the folder map of README.md.
bash scripts/check_includes.sh
# Every read of a file in src/ goes through the file layer, which tells a failed read as one.
bash scripts/check_reads.sh
ctest --test-dir build-test --output-on-failure -j"$(nproc)"
