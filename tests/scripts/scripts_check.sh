#!/usr/bin/env bash
# Checks the checks that scripts/test.sh runs beside the build.
#   scripts_check.sh includes
#     scripts/check_includes.sh passes on this source tree, passes on a small tree whose includes
#     keep to its README's map (subfolders, a row of several folders, folders named in words and
#     main.cpp among them) and, on the same tree with breaches added, fails naming each breach
#     and nothing else, breaches written as <core/…>, "../core/…", "x/../core/…" and
#     "report/../../core/…" among them; it holds the pieces a row sets in order to that order,
#     this tree's file layer and a small tree's pieces, which fail it when one includes a piece
#     beside it or above it, however written; and a header counts with what it includes, so an
#     include that leads up or out of the map through other headers fails, naming the chain. A
#     map whose folders allow one another in a loop, however far round and through the words of
#     a row, is refused naming each loop (the registers' rows as one folder); without the loops
#     it passes.
#   scripts_check.sh usage
#     scripts/check_sources.sh and scripts/test_fonts.sh called without their argument, and they
#     and scripts/check_includes.sh and scripts/check_reads.sh given a folder that is not there
#     or an argument too many, print their own one line and end with status 2, never bash's
#     words for an unset parameter or a failed cd.
#   scripts_check.sh reads
#     scripts/check_reads.sh passes on this source tree and on a copy of its src/, and fails on
#     that copy with reads added of every kind (a bare QFile read, a QTextStream, a QDataStream,
#     a std::fstream, std::getline, a device's peek and map, libzip's zip_fread, ::read, plain
#     read(fd, …) and "read (" with a space), naming each line and nothing else; comments (line
#     and block), quoted texts, Profile::read and a declared read are no reads; an allowed read
#     whose line is gone is named too.
#   scripts_check.sh source-commands
#     scripts/SourceCommands.cmake gives each source of the project once, with its own command,
#     from a compile_commands.json of a build without unity units as of one with them, and
#     leaves generated files and files outside the source out; after the build, it gives only
#     the sources that a unit hides.
#   scripts_check.sh test-fonts
#     the font configuration of scripts/test_fonts.sh shows the fonts of the packages that
#     scripts/setup.sh leaves on a fresh machine, and no font of another folder of the machine;
#     a user's own font configuration changes nothing under it.
#   scripts_check.sh fresh-fonts
#     the font packages `scripts/setup.sh --list fonts` names are the ones apt installs with the
#     packages of setup.sh on a machine that has none of them; skipped (status 77) where apt
#     cannot tell.
set -euo pipefail

mode=$1
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Writes file $1 (under $work) with the lines $2…
put() {
  local file=$work/$1
  shift
  mkdir -p "$(dirname "$file")"
  printf '%s\n' "$@" >"$file"
}

includes() {
  local out status
  out=$(bash "$source_dir/scripts/check_includes.sh" "$source_dir" 2>&1) || fail "this tree breaks its map: $out"
  [[ $out == *" includes between the pieces of src/platform/ keep to their order." ]] ||
    fail "the order of the file layer's pieces is not checked: $out"

  local tree=$work/tree
  put tree/README.md \
    "# A tree" "" "## Finding your way in the code" "" \
    "| folder | what lives there | may include |" \
    "|---|---|---|" \
    '| `src/platform/` | layers; `report/` the reports | `platform/` only: nothing here knows a window |' \
    '| `src/core/` | state | `platform/` |' \
    '| `src/registers/common/` | shared; `window/` its base | `core/`, `platform/` |' \
    '| `src/registers/incoming/`, `outgoing/`, `drawing/` | one each | `registers/common/`, `core/` |' \
    '| `src/config/` | settings | `registers/common/`, `core/` |' \
    '| `src/query/` | the query | the registers (`registers/`), `core/` |' \
    '| `src/tools/` | desk tools | `core/` |' \
    "" "## Next" "" '| `src/tools/` | not the map | `query/` |'
  put tree/src/main.cpp '#include "query/Query.h"' '#include "config/Options.h"'
  put tree/src/platform/Profile.h '#include <QString>' '#include "platform/report/Report.h"'
  put tree/src/platform/report/Report.cpp '#include "platform/Profile.h"' '#include "QtCore/qglobal.h"'
  put tree/src/core/State.cpp '#include "platform/Profile.h"'
  put tree/src/registers/common/Tree.cpp '#include "core/State.h"'
  put tree/src/registers/common/window/Base.cpp '#include "registers/common/Tree.h"' '#include "core/State.h"'
  put tree/src/registers/incoming/In.cpp '#include "registers/common/window/Base.h"' '#include "core/State.h"'
  put tree/src/registers/outgoing/Out.cpp '#include "registers/common/Tree.h"'
  put tree/src/registers/drawing/Drawing.cpp '#include "core/State.h"' '#include "registers/drawing/Rows.h"'
  put tree/src/config/Options.cpp '#include "registers/common/Tree.h"'
  put tree/src/query/Query.cpp '#include "registers/outgoing/Out.h"' '#include "registers/common/Tree.h"'
  put tree/src/tools/Quick.cpp '#include "core/State.h"'
  out=$(bash "$source_dir/scripts/check_includes.sh" "$tree" 2>&1) || fail "a tree that keeps its map fails: $out"
  [[ $out == "15 includes between folders keep to the map of README.md." ]] || fail "unexpected report: $out"

  # The same tree with a breach of each kind.
  put tree/src/printing/Labels.cpp '#include "core/State.h"'
  put tree/src/platform/report/Preview.cpp '#include "core/State.h"'
  put tree/src/registers/common/window/Store.cpp '#include "registers/incoming/In.h"'
  put tree/src/registers/outgoing/Sheet.cpp '#include "registers/common/Tree.h"' '' '  #  include "config/Lists.h"'
  put tree/src/tools/Alarm.cpp '#include "query/Query.h"'
  put tree/src/config/Pages.cpp '#include "registers/drawing/Rows.h"'
  # Includes written otherwise than from src/ in quotes are held to the map by where they lead.
  put tree/src/platform/report/Chart.cpp '#include <core/State.h>' '#include "../Profile.h"' \
    '#include "../../core/State.h"' '#  include <QtCore/qglobal.h>' '#include "platform/../core/State.h"'
  put tree/src/tools/Notes.cpp '#include "core/../query/Query.h"' '#include "./Quick.h"' '#include "../core/State.h"' \
    '#include "../../../elsewhere/Outside.h"'
  put tree/src/registers/incoming/Report.cpp '#include <registers/common/Tree.h>' '#include "../drawing/Rows.h"'
  # Found beside the includer first: from src/platform/, "report/../../" is src/.
  put tree/src/platform/Layout.cpp '#include "report/../../core/State.h"' '#include "report/../Profile.h"'
  rm -r "$tree/src/core"
  status=0
  out=$(bash "$source_dir/scripts/check_includes.sh" "$tree" 2>&1) || status=$?
  [ "$status" = 1 ] || fail "a tree that breaks its map ends with $status: $out"
  local expected
  expected=$(printf '%s\n' \
    'src/printing/ is in no row of the map' \
    'src/platform/report/Preview.cpp:1: includes "core/State.h"; src/platform/ may include platform/' \
    'src/registers/common/window/Store.cpp:1: includes "registers/incoming/In.h"; src/registers/common/ may include core/, platform/' \
    'src/registers/outgoing/Sheet.cpp:3: includes "config/Lists.h"; src/registers/outgoing/ may include registers/common/, core/' \
    'src/tools/Alarm.cpp:1: includes "query/Query.h"; src/tools/ may include core/' \
    'src/config/Pages.cpp:1: includes "registers/drawing/Rows.h"; src/config/ may include registers/common/, core/' \
    'src/platform/report/Chart.cpp:1: includes <core/State.h>; src/platform/ may include platform/' \
    'src/platform/report/Chart.cpp:3: includes "../../core/State.h" (src/core/State.h); src/platform/ may include platform/' \
    'src/platform/report/Chart.cpp:5: includes "platform/../core/State.h" (src/core/State.h); src/platform/ may include platform/' \
    'src/tools/Notes.cpp:1: includes "core/../query/Query.h" (src/query/Query.h); src/tools/ may include core/' \
    'src/registers/incoming/Report.cpp:2: includes "../drawing/Rows.h" (src/registers/drawing/Rows.h); src/registers/incoming/ may include registers/common/, core/' \
    'src/platform/Layout.cpp:1: includes "report/../../core/State.h" (src/core/State.h); src/platform/ may include platform/' \
    'the map names src/core/, which holds no source' | sort)
  diff <(printf '%s\n' "$out" | grep -v '^Some includes' | sort) <(printf '%s\n' "$expected") >&2 ||
    fail "the breaches reported are not the ones made"

  # Pieces in order, from the bottom up: Names, then Steps and Bounds side by side, then Writes
  # and the entry point Files.h; Other is no piece and may include any of them.
  local ordered=$work/ordered
  put ordered/README.md "## Finding your way in the code" "" "| folder | what lives there | may include |" "|---|---|---|" \
    '| `src/platform/` | layers (`Profile`, `Clock`), the file layer: `Names` → `Steps`, `Bounds` → `Writes` → `Files.h` | `platform/` only |' \
    '| `src/core/` | state | `platform/` |'
  put ordered/src/platform/Names.h '#include <QString>'
  put ordered/src/platform/Steps.h '#include "platform/Names.h"'
  put ordered/src/platform/Steps.cpp '#include "platform/Steps.h"' '#include "Names.h"'
  put ordered/src/platform/Bounds.h '#include "platform/Names.h"'
  put ordered/src/platform/Writes.h '#include "platform/Bounds.h"'
  put ordered/src/platform/Writes.cpp '#include "platform/Writes.h"' '#include "platform/Steps.h"' '#include "./Bounds.h"'
  put ordered/src/platform/Files.h '#include "platform/Writes.h"' '#include "platform/Steps.h"'
  put ordered/src/platform/Other.cpp '#include "platform/Files.h"' '#include "platform/Names.h"'
  put ordered/src/core/State.cpp '#include "platform/Files.h"'
  out=$(bash "$source_dir/scripts/check_includes.sh" "$ordered" 2>&1) || fail "pieces in order fail: $out"
  [ "$out" = "$(printf '%s\n' "12 includes between folders keep to the map of README.md." \
    "8 includes between the pieces of src/platform/ keep to their order.")" ] || fail "unexpected report: $out"

  # Each piece including one beside it or above it, however written, and a piece that is gone.
  put ordered/src/platform/Names.cpp '#include "platform/Names.h"' '#include "platform/Writes.h"'
  put ordered/src/platform/Bounds.cpp '#include "Steps.h"' '#include "report/../Files.h"' '#include <platform/Writes.h>'
  put ordered/src/platform/Steps.h '#include "platform/Names.h"' '#include "../platform/Bounds.h"'
  rm "$ordered/src/platform/Writes.cpp" "$ordered/src/platform/Writes.h"
  put ordered/src/platform/Writes.cpp '#include "platform/Files.h"'
  status=0
  out=$(bash "$source_dir/scripts/check_includes.sh" "$ordered" 2>&1) || status=$?
  [ "$status" = 1 ] || fail "pieces out of order end with $status: $out"
  expected=$(printf '%s\n' \
    'src/platform/Names.cpp:2: includes "platform/Writes.h"; Writes stands above Names in the order of src/platform/' \
    'src/platform/Bounds.cpp:1: includes "Steps.h"; Steps stands beside Bounds in the order of src/platform/' \
    'src/platform/Bounds.cpp:2: includes "report/../Files.h"; Files stands above Bounds in the order of src/platform/' \
    'src/platform/Bounds.cpp:3: includes <platform/Writes.h>; Writes stands above Bounds in the order of src/platform/' \
    'src/platform/Steps.h:2: includes "../platform/Bounds.h"; Bounds stands beside Steps in the order of src/platform/' \
    'src/platform/Writes.cpp:1: includes "platform/Files.h"; Files stands above Writes in the order of src/platform/' \
    'the order of src/platform/ names Writes, which has no header there' | sort)
  diff <(printf '%s\n' "$out" | grep -v '^Some includes' | sort) <(printf '%s\n' "$expected") >&2 ||
    fail "the breaches of the order reported are not the ones made"

  # What a header includes counts for every file that includes it: a header of no piece (Tools.h,
  # Helper.h) that leads up, and one of another folder (shell/Main.h) that leads where the
  # includer may not, are told with their chain. A header whose own include breaks the rule
  # (Steps.h, core/Config.h) is told once, not again for each file that includes it.
  local through=$work/through
  put through/README.md "## Finding your way in the code" "" "| folder | what lives there | may include |" "|---|---|---|" \
    '| `src/platform/` | layers, the file layer: `Names` → `Steps`, `Bounds` → `Writes` → `Files.h` | `platform/` only |' \
    '| `src/core/` | state | `platform/` |' \
    '| `src/tools/` | desk tools | `core/`, `platform/` |' \
    '| `src/shell/` | the main window | `tools/`, `core/`, `platform/` |' \
    '| `src/query/` | the query | `shell/`, `core/`, `platform/` |'
  put through/src/platform/Names.h '#include <QString>'
  put through/src/platform/Helper.h '#include "platform/Writes.h"'
  put through/src/platform/Tools.h '#include "Helper.h"'
  put through/src/platform/Other.h '#include "platform/Names.h"'
  put through/src/platform/Steps.h '#include "platform/Names.h"' '#include "platform/Tools.h"'
  put through/src/platform/Steps.cpp '#include "platform/Steps.h"'
  put through/src/platform/Bounds.h '#include "platform/Names.h"'
  put through/src/platform/Bounds.cpp '#include "platform/Bounds.h"' '#include "platform/Other.h"'
  put through/src/platform/Writes.h '#include "platform/Bounds.h"'
  put through/src/platform/Writes.cpp '#include "platform/Writes.h"' '#include "platform/Helper.h"'
  put through/src/platform/Files.h '#include "platform/Writes.h"'
  put through/src/core/State.h '#include "platform/Files.h"'
  put through/src/core/Config.h '#include "tools/Ring.h"'
  put through/src/core/State.cpp '#include "core/State.h"' '#include "core/Config.h"'
  put through/src/tools/Ring.h '#include "core/State.h"'
  put through/src/tools/Ring.cpp '#include "tools/Ring.h"'
  put through/src/shell/Main.h '#include "tools/Ring.h"'
  put through/src/shell/Main.cpp '#include "shell/Main.h"'
  put through/src/query/Query.cpp '#include "shell/Main.h"'
  status=0
  out=$(bash "$source_dir/scripts/check_includes.sh" "$through" 2>&1) || status=$?
  [ "$status" = 1 ] || fail "includes that lead up through a header end with $status: $out"
  expected=$(printf '%s\n' \
    'src/core/Config.h:1: includes "tools/Ring.h"; src/core/ may include platform/' \
    'src/platform/Steps.h:2: includes "platform/Tools.h", which leads to src/platform/Writes.h (src/platform/Tools.h → src/platform/Helper.h → src/platform/Writes.h); Writes stands above Steps in the order of src/platform/' \
    'src/query/Query.cpp:1: includes "shell/Main.h", which leads to src/tools/Ring.h (src/shell/Main.h → src/tools/Ring.h); src/query/ may include shell/, core/, platform/' | sort)
  diff <(printf '%s\n' "$out" | grep -v '^Some includes' | sort) <(printf '%s\n' "$expected") >&2 ||
    fail "the includes that lead up through a header are not the ones told"

  # A map whose folders allow one another in a loop is refused, each loop named once: shell/ and
  # tools/ allow each other, and a register allows config/ (in the words of its row), config/
  # maintenance/, maintenance/ query/ and query/ the registers. The registers' rows are one
  # folder, registers/common/ allowing a register or a register registers/common/ no loop.
  local loops=$work/loops rows
  rows=('| `src/core/` | state | `core/` only |'
    '| `src/registers/common/` | shared | `core/`, `shell/`, `registers/drawing/` |'
    '| `src/registers/incoming/`, `drawing/` | one each | `registers/common/`, `core/` (drawing also `config/`) |'
    '| `src/config/` | settings | `maintenance/`, `core/` |'
    '| `src/maintenance/` | backup | `query/`, `core/` |'
    '| `src/query/` | the query | the registers (`registers/`), `core/` |'
    '| `src/shell/` | the main window | `tools/`, `core/` |'
    '| `src/tools/` | desk tools | `core/`, `shell/` |')
  put loops/README.md "## Finding your way in the code" "" "| folder | what lives there | may include |" "|---|---|---|" \
    "${rows[@]}"
  local folder
  for folder in core registers/common registers/incoming registers/drawing config maintenance query shell tools; do
    put "loops/src/$folder/Part.cpp" '#include "core/State.h"'
  done
  status=0
  out=$(bash "$source_dir/scripts/check_includes.sh" "$loops" 2>&1) || status=$?
  [ "$status" = 1 ] || fail "a map with loops ends with $status: $out"
  expected=$(printf 'the map lets folders include one another in a loop: %s\n' \
    'src/shell/ → src/tools/ → src/shell/' \
    'src/registers/ → src/config/ → src/maintenance/ → src/query/ → src/registers/' | sort)
  diff <(printf '%s\n' "$out" | grep -v '^The folder map' | sort) <(printf '%s\n' "$expected") >&2 ||
    fail "the loops reported are not the ones the map makes"
  # The same map with tools/ no longer allowing shell/, and drawing/ no longer config/.
  rows[2]='| `src/registers/incoming/`, `drawing/` | one each | `registers/common/`, `core/` |'
  rows[7]='| `src/tools/` | desk tools | `core/` |'
  put loops/README.md "## Finding your way in the code" "" "| folder | what lives there | may include |" "|---|---|---|" \
    "${rows[@]}"
  out=$(bash "$source_dir/scripts/check_includes.sh" "$loops" 2>&1) || fail "a map without loops fails: $out"
  [ "$out" = "9 includes between folders keep to the map of README.md." ] || fail "unexpected report: $out"
}

source_commands() {
  local build=$work/build unit=$work/build/CMakeFiles/core.dir/Unity/unity_0_cxx.cxx
  local tool_unit=$work/build/CMakeFiles/tool.dir/Unity/unity_0_cxx.cxx
  local src=$source_dir/src
  local flags="/usr/bin/c++ -DX -I$src -O2"
  put build/CMakeFiles/core.dir/Unity/unity_0_cxx.cxx "/* generated */" "#include \"$src/a.cpp\"" \
    "#include \"$src/b.cpp\"" "#include \"$src/d.cpp\"" "#include \"$build/core_autogen/moc_a.cpp\""
  # d.cpp follows others in the first unit, and opens the second, which comes later in the list.
  put build/CMakeFiles/tool.dir/Unity/unity_0_cxx.cxx "/* generated */" "#include \"$src/d.cpp\"" \
    "#include \"$src/e.cpp\""
  # A unity unit, a source outside any unit (as every source of a build without units is), the
  # same source compiled by a second target, a generated source and one outside the project.
  entry() { printf '{"directory": "%s", "command": "%s -o %s.o -c %s", "file": "%s"}' "$1" "$flags" "$2" "$2" "$2"; }
  {
    echo "["
    entry "$build" "$unit"
    echo ","
    entry "$build" "$src/c.cpp"
    echo ","
    entry "$build/tool" "$src/a.cpp"
    echo ","
    entry "$build" "$build/core_autogen/mocs_compilation.cpp"
    echo ","
    entry "$build" "/usr/share/doc/example.cpp"
    echo ","
    entry "$build" "$tool_unit"
    echo "]"
  } >"$build/compile_commands.json"
  local out expected
  out=$(cmake -DBUILD_DIR="$build" -P "$source_dir/scripts/SourceCommands.cmake" 2>&1) ||
    fail "SourceCommands.cmake failed: $out"
  expected=$(printf '%s\t%s\n' \
    "$build" "$flags -c $src/a.cpp" \
    "$build" "$flags -c $src/b.cpp" \
    "$build" "$flags -c $src/d.cpp" \
    "$build" "$flags -c $src/c.cpp" \
    "$build" "$flags -c $src/e.cpp")
  [ "$out" = "$expected" ] || fail "commands given:"$'\n'"$out"$'\n'"expected:"$'\n'"$expected"
  # After the build only what a unit hides is left: not a source outside a unit, nor one that
  # opens a unit, wherever else it is compiled.
  out=$(cmake -DBUILD_DIR="$build" -DLEAVE_BUILT=ON -P "$source_dir/scripts/SourceCommands.cmake" 2>&1) ||
    fail "SourceCommands.cmake -DLEAVE_BUILT=ON failed: $out"
  expected=$(printf '%s\t%s\n' "$build" "$flags -c $src/b.cpp" "$build" "$flags -c $src/e.cpp")
  [ "$out" = "$expected" ] ||
    fail "commands given after the build:"$'\n'"$out"$'\n'"expected:"$'\n'"$expected"
  # A build folder without a source compiled.
  echo "[]" >"$build/compile_commands.json"
  out=$(cmake -DBUILD_DIR="$build" -P "$source_dir/scripts/SourceCommands.cmake" 2>&1) ||
    fail "SourceCommands.cmake failed on an empty list: $out"
  [ -z "$out" ] || fail "commands given for no source: $out"
}

usage() {
  local gone=$work/gone
  # The script, its arguments (a space between them) and the beginning of the one line it says.
  local rows=(
    "check_sources.sh||usage: bash scripts/check_sources.sh "
    "test_fonts.sh||usage: bash scripts/test_fonts.sh "
    "check_sources.sh|$gone|no folder $gone; usage: bash scripts/check_sources.sh "
    "check_includes.sh|$gone|no folder $gone; usage: bash scripts/check_includes.sh "
    "check_reads.sh|$gone|no folder $gone; usage: bash scripts/check_reads.sh "
    "check_includes.sh|$source_dir $source_dir|usage: bash scripts/check_includes.sh "
    "check_reads.sh|$source_dir $source_dir|usage: bash scripts/check_reads.sh "
  )
  local row script arguments begins out status
  for row in "${rows[@]}"; do
    IFS='|' read -r script arguments begins <<<"$row"
    read -ra arguments <<<"$arguments"
    status=0
    out=$(bash "$source_dir/scripts/$script" "${arguments[@]}" 2>&1) || status=$?
    [ "$status" = 2 ] || fail "$script ${arguments[*]} ended with status $status: $out"
    [[ $out == "$begins"* ]] || fail "$script ${arguments[*]} said: $out"
    [[ "$out" == *"line "* || "$out" == *"cd:"* || "$(wc -l <<<"$out")" != 1 ]] && fail "$script ${arguments[*]} said: $out"
  done
  return 0
}

test_fonts() {
  local conf=$work/fonts/test-fonts.conf sample
  bash "$source_dir/scripts/test_fonts.sh" "$conf" || fail "scripts/test_fonts.sh wrote no configuration"
  # A font the machine has beyond a fresh one's: any face, in a folder of its own.
  sample=$(fc-list : file | sed 's/: *$//' | awk 'NR == 1')
  [ -n "$sample" ] || fail "this machine lists no font at all"
  mkdir -p "$work/extra"
  cp "$sample" "$work/extra/"
  put plain.conf '<?xml version="1.0"?>' '<fontconfig>' \
    '  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>' "  <dir>$work/extra</dir>" \
    "  <cachedir>$work/cache</cachedir>" '</fontconfig>'
  put tested.conf '<?xml version="1.0"?>' '<fontconfig>' "  <include>$conf</include>" \
    "  <dir>$work/extra</dir>" "  <cachedir>$work/cache</cachedir>" '</fontconfig>'
  local seen
  seen=$(FONTCONFIG_FILE=$work/plain.conf fc-list : file)
  grep -q "^$work/extra/" <<<"$seen" || fail "the extra font is not seen even without the test configuration"
  local listed
  listed=$(FONTCONFIG_FILE=$work/tested.conf fc-list : file | sed 's/: *$//' | sort)
  [ -n "$listed" ] || fail "the test configuration shows no font"
  if grep -q "^$work/extra/" <<<"$listed"; then
    fail "the test configuration shows a font of another folder"
  fi
  # Every font shown is a file of a package of the fresh machine's list.
  local allowed
  allowed=$(bash "$source_dir/scripts/setup.sh" --list fonts | xargs dpkg-query -L 2>/dev/null | sort -u)
  local stray
  stray=$(comm -23 <(printf '%s\n' "$listed") <(printf '%s\n' "$allowed"))
  [ -z "$stray" ] || fail "the test configuration shows fonts of no package of the list: $stray"
  # The microhei face, which every font list of the program ends in, is among them, and so is a
  # font of every package of the list.
  grep -q 'wqy-microhei' <<<"$listed" || fail "the fallback face is not shown: $listed"
  local package owned
  while IFS= read -r package; do
    owned=$(dpkg-query -L "$package" 2>/dev/null) || continue  # not installed here
    grep -qxF -f <(printf '%s\n' "$owned") <<<"$listed" || fail "no font of $package is shown"
  done < <(bash "$source_dir/scripts/setup.sh" --list fonts)

  # A user's own configuration, which prefers another of the fonts shown for sans-serif, moves
  # sans-serif under the machine's configuration but not under the test configuration, which
  # reads no file of the user's.
  local home=$work/home usual preferred
  usual=$(FONTCONFIG_FILE=$conf fc-match -f '%{family[0]}' sans-serif)
  preferred=$(FONTCONFIG_FILE=$conf fc-list : family | sed 's/,.*//' | grep -vxF "$usual" | sort | awk 'NR == 1')
  [ -n "$preferred" ] || fail "the test configuration shows no family besides $usual"
  put home/.config/fontconfig/fonts.conf '<?xml version="1.0"?>' '<fontconfig>' \
    '  <match target="pattern"><test name="family"><string>sans-serif</string></test>' \
    "    <edit name=\"family\" mode=\"prepend\" binding=\"strong\"><string>$preferred</string></edit>" \
    '  </match>' '</fontconfig>'
  as_user() { HOME=$home XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$work/cache "$@"; }
  [ "$(as_user env FONTCONFIG_FILE=/etc/fonts/fonts.conf fc-match -f '%{family[0]}' sans-serif)" = "$preferred" ] ||
    fail "the user's configuration does not prefer $preferred even without the test configuration"
  local matched
  matched=$(as_user env FONTCONFIG_FILE="$conf" fc-match -f '%{family[0]}' sans-serif)
  [ "$matched" = "$usual" ] || fail "the user's configuration moves sans-serif from $usual to $matched"
  local read
  read=$(as_user env FONTCONFIG_FILE="$conf" fc-conflist | grep '^+ ')
  if grep -qF "+ $home/" <<<"$read"; then
    fail "the test configuration reads the user's files: $(grep -F "+ $home/" <<<"$read")"
  fi
}

fresh_fonts() {
  skip() {
    echo "skipped: $*; the fonts of a fresh machine are not checked"
    exit 77
  }
  command -v apt-get >/dev/null 2>&1 || skip "apt-get is not here"
  local packages=()
  mapfile -t packages < <(bash "$source_dir/scripts/setup.sh" --list install)
  # apt plans the install on a machine with nothing installed (an empty package status); its
  # caches stay in memory, so nothing of the machine's apt changes.
  : >"$work/status"
  local plan
  plan=$(apt-get -s -o Dir::State::status="$work/status" -o Dir::Cache::pkgcache= \
    -o Dir::Cache::srcpkgcache= -o APT::Install-Recommends=false install "${packages[@]}" 2>&1) ||
    skip "apt cannot plan the install of setup.sh's packages here (are its package lists fetched? apt-get update); it says: $(tail -n 1 <<<"$plan")"
  # Font packages are the ones named fonts-… (fontconfig and the X encodings, also in the fonts
  # section, hold no font).
  local planned listed
  planned=$(awk '$1 == "Inst" && $2 ~ /^fonts-/ { print $2 }' <<<"$plan" | sort)
  listed=$(bash "$source_dir/scripts/setup.sh" --list fonts | sort)
  [ "$planned" = "$listed" ] ||
    fail "setup.sh --list fonts differs from what apt installs (< listed, > installed):"$'\n'"$(diff <(echo "$listed") <(echo "$planned") | grep '^[<>]')"
}

reads() {
  local out status
  out=$(bash "$source_dir/scripts/check_reads.sh" "$source_dir" 2>&1) || fail "this tree reads past the file layer: $out"
  [[ $out == "Every read of a file in src/ goes through the file layer ("* ]] || fail "unexpected report: $out"

  # This tree's src/ with reads added that bypass the layer: each is named, nothing else is.
  local tree=$work/reads
  mkdir -p "$tree"
  cp -r "$source_dir/src" "$tree/src"
  out=$(bash "$source_dir/scripts/check_reads.sh" "$tree" 2>&1) || fail "a copy of this tree fails: $out"
  put reads/src/tools/Bare.cpp '#include <QFile>' '// f.readAll() would take a failed read as an empty file' \
    'QByteArray bare(QFile& f)' '{' '    return f.readAll();' '}' \
    'QString setting() { return Profile::read(QString(), QString(), QString()); }' \
    '/* A bare' '   f.readAll(), f.read(8) or ::read(fd, …) takes a failed read for an empty file */ int n = 0;' \
    'const char* hint = "f.readAll( is no read: f.readAll("; // nor is ::read(fd, &c, 1)' \
    'QString read(const QString& path);' 'static Lists read (const Document& document);'
  put reads/src/core/Streams.cpp '#include <QTextStream>' 'int n(int fd) { char c; return ::read(fd, &c, 1); }'
  # A read of each other kind, one a line.
  local kinds=(
    'QDataStream in(&file);'
    'std::fstream stream(name);'
    'while (std::getline(stream, line)) {'
    'const char next = device->peek();'
    'uchar* bytes = file.map(0, size);'
    'const zip_int64_t n = zip_fread(entry, buffer, sizeof buffer);'
    'const ssize_t n = read(fd, buffer, sizeof buffer);'
    'while (read (fd, &c, 1) == 1) {'
  )
  put reads/src/query/Kinds.cpp "${kinds[@]}"
  status=0
  out=$(bash "$source_dir/scripts/check_reads.sh" "$tree" 2>&1) || status=$?
  [ "$status" = 1 ] || fail "a tree with a bare read ends with $status: $out"
  local expected i
  expected=$(
    printf '%s\n' \
      'src/core/Streams.cpp:1: reads past the file layer (Files::readWhole/readHead):#include <QTextStream>' \
      'src/core/Streams.cpp:2: reads past the file layer (Files::readWhole/readHead):int n(int fd) { char c; return ::read(fd, &c, 1); }' \
      'src/tools/Bare.cpp:5: reads past the file layer (Files::readWhole/readHead):    return f.readAll();'
    for i in "${!kinds[@]}"; do
      echo "src/query/Kinds.cpp:$((i + 1)): reads past the file layer (Files::readWhole/readHead):${kinds[i]}"
    done
  )
  diff <(printf '%s\n' "$out" | grep -v '^Some reads' | sort) <(printf '%s\n' "$expected" | sort) >&2 ||
    fail "the reads reported are not the ones added"

  # An allowed read whose line is gone is named, so that the list keeps to the code.
  rm -f "$tree/src/tools/Bare.cpp" "$tree/src/core/Streams.cpp" "$tree/src/query/Kinds.cpp"
  sed -i '/::read(g_pipe/d' "$tree/src/shell/Termination.cpp"
  status=0
  out=$(bash "$source_dir/scripts/check_reads.sh" "$tree" 2>&1) || status=$?
  [ "$status" = 1 ] || fail "a tree without an allowed read ends with $status: $out"
  [[ $out == "src/shell/Termination.cpp: no line reads as the allowed read"*"drop it from scripts/check_reads.sh"* ]] ||
    fail "the allowed read that is gone is not named: $out"
}

case "$mode" in
  includes) includes ;;
  reads) reads ;;
  test-fonts) test_fonts ;;
  usage) usage ;;
  fresh-fonts) fresh_fonts ;;
  source-commands) source_commands ;;
  *) fail "unknown mode $mode" ;;
esac
echo "passed: $mode"
