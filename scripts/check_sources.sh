#!/usr/bin/env bash
# Checks that every source of the project compiles on its own, as a build without unity units
# compiles it: each is run through the compiler's syntax check with the flags its target gives it
# in the configured build folder (which must have been built, so the generated headers are
# there, and configured with -DCMAKE_EXPORT_COMPILE_COMMANDS=ON). A unity build would hide a
# source that leans on what another source of its unit included.
#   bash scripts/check_sources.sh <build folder>
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:?usage: bash scripts/check_sources.sh <build folder>}" && pwd)
[ -f "$build/compile_commands.json" ] || { echo "no compile_commands.json in $build" >&2; exit 2; }
commands=$(cmake -DBUILD_DIR="$build" -P scripts/SourceCommands.cmake 2>&1)
[ -n "$commands" ] || { echo "no source to check in $build" >&2; exit 2; }
check_one() {
  local folder=${1%%$'\t'*} command=${1#*$'\t'}
  (cd "$folder" && eval "$command -fsyntax-only") || { echo "FAILED: ${command##* }" >&2; return 1; }
}
export -f check_one
if ! printf '%s\n' "$commands" | xargs -d '\n' -P "$(nproc)" -n 1 bash -c 'check_one "$1"' _; then
  echo "Some sources do not compile on their own: each must include what it uses." >&2
  exit 1
fi
echo "$(printf '%s\n' "$commands" | wc -l) sources compile on their own."
