#!/usr/bin/env bash
# Holds every read of a file in src/ to the file layer's reads (Files::readWhole, Files::readHead):
# a read that fails there, or comes short, is told as a failure, where a bare QFile::readAll()
# gives an empty or cut file that the program would take as the file and write back. Reported is
# each line of src/ that reads otherwise: QFile's readAll/read/readLine, a QTextStream, a
# std::ifstream, fread/fgets, ::read/::pread. The few reads allowed otherwise are listed below,
# each with its reason; a line that matches one is not reported.
#   bash scripts/check_reads.sh [source tree]    (the tree holding src/; this script's own by default)
set -euo pipefail
root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
if [ ! -d "$root/src" ]; then
  echo "no src/ in $root" >&2
  exit 2
fi
cd "$root"

# What reads a file (or a pipe) without the file layer; ::read and pread at the start of a word
# only (Profile::read and StoredLists::read are no reads of a file).
reads='readAll\(|\.read\(|->read\(|readLine\(|QTextStream|ifstream|\bfread\(|\bfgets\(|(^|[^A-Za-z0-9_])::read\(|\bpread\('

# file|what the allowed line matches|why
allowed=(
  'src/platform/FileSteps.cpp|::read\(|the read layer itself'
  'src/platform/CommitJournal.cpp|::read\(|the file layer: a content hash, each read checked'
  'src/platform/Process.cpp|::read\(fds|a child process pipe'
  'src/platform/Process.cpp|fgets\(|/proc/self/status, the kernel'"'"'s'
  'src/shell/Termination.cpp|::read\(g_pipe|the signal pipe'
  'src/platform/Office.cpp|process\.readAll|a child process pipe'
  'src/platform/Office.cpp|stat\.readAll|/proc/<pid>/stat, the kernel'"'"'s'
  'src/platform/OfficeSandbox.cpp|probe\.readAll|a child process pipe'
  'src/platform/Printer.cpp|process\.readAll|a child process pipe'
  'src/platform/WorkFolder.cpp|::read\(info|/proc/self/fdinfo, the kernel'"'"'s'
  'src/core/modGeneral_database.cpp|noted\.read\(|the clean-exit note: a short read only means a check'
  'src/core/modGeneral_database.cpp|file\.readAll|the schema compiled into the program (:/)'
  'src/registers/common/window/FileViewer.cpp|\.read\(|shows the clerk'"'"'s own linked file, nothing written'
  'src/printing/designer/SheetPrinting.cpp|reader\.read\(|a picture printed, nothing written'
)

found=0
bad=()
declare -A used
while IFS= read -r hit; do
  file=${hit%%:*}
  rest=${hit#*:}
  text=${rest#*:}
  # Comments say what code does; they read nothing.
  [[ $text =~ ^[[:space:]]*// ]] && continue
  found=$((found + 1))
  ok=0
  for entry in "${allowed[@]}"; do
    IFS='|' read -r where pattern _ <<<"$entry"
    if [ "$file" = "$where" ] && grep -qE -- "$pattern" <<<"$text"; then
      ok=1
      used[$entry]=1
      break
    fi
  done
  [ "$ok" = 1 ] || bad+=("$file:${rest%%:*}: reads past the file layer (Files::readWhole/readHead):$text")
done < <(grep -rnE --include='*.cpp' --include='*.h' -- "$reads" src | sort -t: -k1,1 -k2,2n)

# An allowed read that no line makes any more is dropped from the list, so that the list says
# what the code does.
for entry in "${allowed[@]}"; do
  [ -n "${used[$entry]:-}" ] || bad+=("${entry%%|*}: no line reads as the allowed read '$(cut -d'|' -f2 <<<"$entry")' any more: drop it from scripts/check_reads.sh")
done

if [ "${#bad[@]}" -gt 0 ]; then
  printf '%s\n' "${bad[@]}"
  echo "Some reads of files in src/ bypass the file layer: read them with Files::readWhole or Files::readHead," \
    "or list the read in scripts/check_reads.sh with its reason."
  exit 1
fi
echo "Every read of a file in src/ goes through the file layer ($found allowed reads of pipes, databases and displays)."
