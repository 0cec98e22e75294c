#!/usr/bin/env bash
# Holds every read of a file in src/ to the file layer's reads (Files::readWhole, Files::readHead):
# a read that fails there, or comes short, is told as a failure, where a bare QFile::readAll()
# gives an empty or cut file that the program would take as the file and write back, and a look
# that fails (QIODevice::getChar) reads as "nothing there". Reported is each line of src/ that
# reads a file another way, whichever library it calls:
#   - C and POSIX: read, pread, readv, fread, fgets, fgetc, getc, getline, getdelim, fscanf, mmap
#     and their kin, sendfile and copy_file_range, called as such, as ::read or as std::fgets (a
#     function of ours named so and called with its namespace, Profile::read, reads nothing);
#   - C++ streams: a std::ifstream, fstream, istream, iostream or filebuf named anywhere (their
#     get, peek, >> and getline go through such an object), std::cin, std::getline, rdbuf and
#     readsome;
#   - Qt: a device's read, readAll, readLine, readLineInto, getChar, peek and map; QTextStream,
#     QDataStream, QSettings, QXmlStreamReader, QImageReader, QMovie and QSvgRenderer; a load of
#     something (QImage::load, QPixmap::load, QTranslator::load); a hash fed a device;
#     QMimeDatabase::mimeTypeForFile, which reads the file's first bytes; QFile::copy;
#   - the libraries the program links: libzip's zip_open, zip_fopen, zip_fread and its sources
#     of a file, pugixml's load_file, fluidsynth's sfload and player_add, and the reads of
#     SQLite's file object (xRead) and of its blobs.
# Comments (after // or between /* and */) and the texts between quotes are no reads. A picture
# made from a file name (QImage, QPixmap or QIcon given a path) is not told from one made from a
# size: read a picture with QImageReader, which is held to this.
# The few reads allowed otherwise are listed below, each with its reason; a line that matches one
# is not reported, and an allowed read that no line makes any more is reported, so that the list
# keeps to the code.
#   bash scripts/check_reads.sh [source tree]    (the tree holding src/; this script's own by default)
set -euo pipefail
usage="usage: bash scripts/check_reads.sh [source tree]"
if [ $# -gt 1 ]; then
  echo "$usage" >&2
  exit 2
fi
root=${1:-$(dirname "$0")/..}
if [ ! -d "$root" ]; then
  echo "no folder $root; $usage" >&2
  exit 2
fi
root=$(cd "$root" && pwd)
if [ ! -d "$root/src" ]; then
  echo "no src/ in $root" >&2
  exit 2
fi
cd "$root"

# What reads a file (or a pipe) without the file layer, in a line without its comments and with
# its quoted texts emptied.
word='(^|[^A-Za-z0-9_])'
# Functions of C, POSIX and the linked libraries: called at the start of a word, plain, global
# (::read) or from std::, never as a member or a function of another namespace, nor declared (a
# type name before it).
functions='read|pread|pread64|readv|preadv|preadv2|fread|fread_unlocked|fgets|fgets_unlocked|fgetc|fgetc_unlocked'
functions+='|getc|getc_unlocked|getchar|getchar_unlocked|getw|fgetwc|fgetws|getwc|getwchar|getline|getdelim'
functions+='|fscanf|vfscanf|scanf|vscanf|fwscanf|wscanf|mmap|mmap64|sendfile|sendfile64|copy_file_range'
functions+='|zip_open|zip_fopen|zip_fopen_index|zip_fopen_encrypted|zip_fopen_index_encrypted|zip_fread'
functions+='|zip_source_file|zip_source_file_create|zip_source_filep|zip_source_filep_create|zip_source_zip'
functions+='|zip_source_zip_create|zip_source_read|fluid_synth_sfload|fluid_player_add|sqlite3_blob_read'
called="(^|[^A-Za-z0-9_.>:[:space:]]|[^:]:|${word}return)[[:space:]]*(::[[:space:]]*|std[[:space:]]*::[[:space:]]*)?($functions)[[:space:]]*\\("
# Members of a device, a stream or a document that read.
members='(\.|->)[[:space:]]*(read|peek|map|readsome|rdbuf|load_file|xRead)[[:space:]]*\('
# Any call of these names.
named="${word}(readAll|readLine|readLineInto|getChar|mimeTypeForFile|copy_file|QFile[[:space:]]*::[[:space:]]*copy)[[:space:]]*\\("
# A load given something to load (an atomic's load() is no read), a hash fed a device.
loads='(\.|->)[[:space:]]*load[[:space:]]*\([[:space:]]*[^)[:space:]]|addData[[:space:]]*\([[:space:]]*&'
# Classes that read (std::ofstream writes only).
classes="${word}(QTextStream|QDataStream|QSettings|QXmlStreamReader|QImageReader|QMovie|QSvgRenderer)"
classes+="|${word}((basic_|w)?i?fstream|(basic_|w)?io?stream|(basic_|w)?filebuf|(std[[:space:]]*::[[:space:]]*)w?cin([^A-Za-z0-9_]|\$))"
reads="$called|$members|$named|$loads|$classes"

# file|what the allowed line matches (an extended regular expression, "|" between alternatives, held
# to the line without its comments and quoted texts)|why
allowed=(
  'src/platform/FileSteps.cpp|::read\(|the read layer itself'
  'src/platform/CommitJournal.cpp|::read\(|the file layer: a content hash, each read checked'
  'src/platform/Database.cpp|->xRead\(|the database layer: SQLite'"'"'s reads of the file it holds locked, each checked'
  'src/platform/Process.cpp|::read\(fds|a child process pipe'
  'src/platform/Process.cpp|fgets\(|/proc/self/status, the kernel'"'"'s'
  'src/shell/Termination.cpp|::read\(g_pipe|the signal pipe'
  'src/platform/Office.cpp|process\.readAll|a child process pipe'
  'src/platform/Office.cpp|stat\.readAll|/proc/<pid>/stat, the kernel'"'"'s'
  'src/platform/Office.cpp|QFile::copy\(pristine|the office suite'"'"'s private profile: a copy that fails is a profile not made'
  'src/platform/OfficeSandbox.cpp|probe\.readAll|a child process pipe'
  'src/platform/Printer.cpp|process\.readAll|a child process pipe'
  'src/platform/WorkFolder.cpp|::read\(info|/proc/self/fdinfo, the kernel'"'"'s'
  'src/platform/Shell.cpp|mimeTypeForFile\(|the type of a file that the desktop opens; nothing written'
  'src/platform/Sound.cpp|fluid_synth_sfload\(|fluid_player_add\(|a sound played; a font or tune that cannot be read is told'
  'src/platform/WordProcessor.cpp|QDataStream|the filler child'"'"'s answer and request, bytes in memory'
  'src/platform/WordProcessor.cpp|zip_open\(.*ZIP_TRUNCATE|writes an archive'
  'src/platform/WordProcessor.cpp|zip_open\(.*ZIP_RDONLY|detectFormat'"'"'s look at the entries a template has; nothing written'
  'src/platform/WordProcessor.cpp|zip_fopen_index\(|zip_fread\(|an entry of an archive, each read checked: a template'"'"'s whole file comes from the file layer'
  'src/platform/WordProcessor.cpp|zip_source_read\(|an archive written into memory, read back'
  'src/platform/WordProcessor.cpp|xml->load\(|an XML part already in memory'
  'src/platform/WordStripDocx.cpp|xml\.load\(|an XML part already in memory'
  'src/platform/WordStripOdt.cpp|manifest\.load\(|an XML part already in memory'
  'src/platform/WordStripSvg.cpp|xml\.load\(|an XML part already in memory'
  'src/platform/WordXml.cpp|xml\.load\(|an XML part already in memory'
  'src/shell/ProgramStart.cpp|translator->load\(|Qt'"'"'s own translations: without them its dialogs speak English'
  'src/core/modGeneral_database.cpp|noted\.read\(|the clean-exit note: a short read only means a check'
  'src/core/modGeneral_database.cpp|file\.readAll|the schema compiled into the program (:/)'
  'src/registers/common/window/FileViewer.cpp|\.read\(|QImageReader|mimeTypeForFile\(|shows the clerk'"'"'s own linked file, nothing written'
  'src/registers/common/LeafMemory.cpp|::mmap\(.*MAP_ANONYMOUS|memory of its own, no file'
  'src/printing/designer/SheetPrinting.cpp|QImageReader|reader\.read\(|a picture printed, nothing written'
  'src/printing/word/modPrint2doc.cpp|QFile::copy\(templatePath|the template'"'"'s private copy: a copy that fails is told'
  'src/query/frmQuery.cpp|QFile::copy\(image|a picture beside an exported page: a copy that fails is told'
)

# Each line of the sources that reads, as "<file>:<line>:<the line without comments and quoted
# texts>\001<the line as written>". A quoted text ends at its closing quote (a backslash escapes
# the next character), a raw one (R"x(…)x") at its own end, on a later line too.
program=$(
  cat <<'AWK'
  FNR == 1 { block = 0; raw = "" }
  {
    line = $0; out = ""; n = length(line); i = 1
    while (i <= n) {
      if (block) {
        j = index(substr(line, i), "*/")
        if (!j) break
        i += j + 1; block = 0; out = out " "; continue
      }
      if (raw != "") {
        j = index(substr(line, i), raw)
        if (!j) break
        i += j - 1 + length(raw); raw = ""; out = out "\""; continue
      }
      c = substr(line, i, 1)
      if (c == "/" && substr(line, i + 1, 1) == "/") break
      if (c == "/" && substr(line, i + 1, 1) == "*") { block = 1; i += 2; continue }
      if (c == "\"" && substr(line, i - 1, 1) == "R") {
        j = index(substr(line, i + 1), "(")
        raw = ")" substr(line, i + 1, j - 1) "\""
        out = out "\""; i += j + 1; continue
      }
      # A quote, or an apostrophe that opens a character (u'"' too); in a number (1'000) it
      # parts digits.
      if (c == "'") {
        for (j = i - 1; j >= 1 && substr(line, j, 1) ~ /[A-Za-z0-9_]/; j--) continue
        digits = j < i - 1 && substr(line, j + 1, 1) ~ /[0-9]/
      }
      if (c == "\"" || (c == "'" && !digits)) {
        out = out c; i++
        while (i <= n && substr(line, i, 1) != c) i += (substr(line, i, 1) == "\\" ? 2 : 1)
        out = out c; i++; continue
      }
      out = out c; i++
    }
    if (out ~ ENVIRON["READS"]) print FILENAME ":" FNR ":" out "\001" $0
  }
AWK
)
hits=$(find src \( -name '*.cpp' -o -name '*.h' \) -type f | LC_ALL=C sort | READS=$reads xargs -r awk "$program")

found=0
bad=()
declare -A used
while IFS= read -r hit; do
  [ -n "$hit" ] || continue
  file=${hit%%:*}
  rest=${hit#*:}
  number=${rest%%:*}
  code=${rest#*:}
  code=${code%%$'\001'*}
  text=${hit#*$'\001'}
  found=$((found + 1))
  ok=0
  for entry in "${allowed[@]}"; do
    where=${entry%%|*}
    pattern=${entry#*|}
    pattern=${pattern%|*}
    if [ "$file" = "$where" ] && [[ $code =~ $pattern ]]; then
      ok=1
      used[$entry]=1
      break
    fi
  done
  [ "$ok" = 1 ] || bad+=("$file:$number: reads past the file layer (Files::readWhole/readHead):$text")
done <<<"$hits"

for entry in "${allowed[@]}"; do
  [ -n "${used[$entry]:-}" ] || bad+=("${entry%%|*}: no line reads as the allowed read '$(pattern=${entry#*|}; echo "${pattern%|*}")' any more: drop it from scripts/check_reads.sh")
done

if [ "${#bad[@]}" -gt 0 ]; then
  printf '%s\n' "${bad[@]}"
  echo "Some reads of files in src/ bypass the file layer: read them with Files::readWhole or Files::readHead," \
    "or list the read in scripts/check_reads.sh with its reason."
  exit 1
fi
echo "Every read of a file in src/ goes through the file layer ($found other reads allowed, each for its listed reason)."
