#!/usr/bin/env bash
# Checks that every source of the project compiles on its own: each is run through the
# compiler's syntax check with the flags its target gives it in a build folder configured with
# -DCMAKE_EXPORT_COMPILE_COMMANDS=ON, with unity units (a unity build would hide a source that
# leans on what another source of its unit included) or without. The folder need not have been
# built: the check first makes the one part of a build that sources read, the moc output (the
# target "autogen", with nothing to do in a built folder).
#   bash scripts/check_sources.sh [--after-build] <build folder>
#   --after-build  the folder has been built: the sources its build compiled on their own (each
#                  outside a unit, or first in its unit) are left to it, and only those a unit
#                  could hide are checked.
set -euo pipefail
cd "$(dirname "$0")/.."
leave_built=OFF
if [ "${1:-}" = --after-build ]; then
  leave_built=ON
  shift
fi
usage="usage: bash scripts/check_sources.sh [--after-build] <build folder>"
if [ $# -ne 1 ]; then
  echo "$usage" >&2
  exit 2
fi
if [ ! -d "$1" ]; then
  echo "no folder $1; $usage" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
[ -f "$build/compile_commands.json" ] ||
  { echo "no compile_commands.json in $build: configure it with -DCMAKE_EXPORT_COMPILE_COMMANDS=ON" >&2; exit 2; }
if ! made=$(cmake --build "$build" --target autogen 2>&1); then
  printf '%s\n' "$made" >&2
  echo "could not make the moc output in $build: configure it again (cmake -S $PWD -B $build)" >&2
  exit 2
fi
commands=$(cmake -DBUILD_DIR="$build" -DLEAVE_BUILT=$leave_built -P scripts/SourceCommands.cmake 2>&1)
if [ -z "$commands" ]; then
  [ "$leave_built" = ON ] || { echo "no source to check in $build" >&2; exit 2; }
  echo "The build compiled every source on its own."
  exit 0
fi
check_one() {
  local folder=${1%%$'\t'*} command=${1#*$'\t'}
  (cd "$folder" && eval "$command -fsyntax-only") || { echo "FAILED: ${command##* }" >&2; return 1; }
}
export -f check_one
if ! printf '%s\n' "$commands" | xargs -d '\n' -P "$(nproc)" -n 1 bash -c 'check_one "$1"' _; then
  echo "Some sources do not compile on their own: each must include what it uses." >&2
  exit 1
fi
checked=$(printf '%s\n' "$commands" | wc -l)
if [ "$leave_built" = ON ]; then
  echo "$checked sources compile on their own, and the build compiled the others so."
else
  echo "$checked sources compile on their own."
fi
