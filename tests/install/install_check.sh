#!/usr/bin/env bash
# Checks what `cmake --install` and the DEB package deliver.
#   install_check.sh staging <cmake> <build folder>
#     installs into a staging folder (DESTDIR, prefix /usr), validates the desktop entry, the
#     AppStream metadata (its newest release the changelog's) and the manual page (its options
#     those of --help-all), asks the installed launcher for --version and --help without a window
#     system, and starts the installed program headless in an empty home: the login window has
#     to come up, its records go to the home's data folder and nothing is written into the
#     program folder; installed again, it puts the shipped settings file back but keeps one the
#     administrator edited (the shipped one beside it); the uninstall target then takes it all
#     away again but for edited settings.
#   install_check.sh deb <cpack> <build folder>
#     makes the DEB package and checks its dependencies against what the program loads, its
#     contents and, when lintian is installed, what lintian says of it.
#   install_check.sh fresh <cmake>
#     follows the README on a fresh copy of the source: scripts/run.sh (asked for --version, so
#     it ends without a window), then `cmake --install build --prefix /usr/local` (into a
#     staging folder), the uninstall target, and `cd build && cpack`: every step works, nothing
#     lands outside the prefix, the uninstall leaves nothing of ours, and the package builds what
#     it installs, not the tests or the benchmarks.
set -euo pipefail

mode=$1
tool=$2
build=${3:-}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
pid=""
# The record of a real install from the build folder, kept aside while the staging install's
# own record is made and taken away.
kept_record=""
cleanup() {
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  if [ -n "$kept_record" ]; then
    mv -f "$work/kept_record.txt" "$kept_record"
  fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Width and height of a PNG file, read from its header.
png_size() {
  od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }'
}

# Fails unless every file under the staging folder $1 is inside one of the folders $2…
# (relative to it).
check_contained() {
  local stage=$1
  shift
  local outside
  outside=$(cd "$stage" && find . ! -type d | grep -vE "^\./($(IFS='|'; echo "$*"))/" || true)
  [ -z "$outside" ] || fail "installed outside the prefix: $outside"
}

# Fails unless the program folder $1 records the machine's settings folder $2, holding the
# installation settings file.
check_settings_record() {
  local record="$1/machine-settings-folder"
  [ -f "$record" ] || fail "the program folder does not record its settings folder"
  local folder
  folder=$(cd "$1" && cd "$(cat "$record")" 2>/dev/null && pwd) || fail "the recorded settings folder $(cat "$record") is missing"
  [ "$folder" = "$2" ] || fail "the program folder records $folder, not $2"
  [ -f "$folder/ledgerkeeper.ini" ] || fail "no installation settings in $folder"
}

# Runs the uninstall target of the build folder $1 after an install staged in $2, and fails unless
# it removed every file the install put there and every folder of ours (a folder named
# ledgerkeeper and those in it), but for a file of the user's ($3, kept with its folder), left the
# shared folders (bin/ and share/applications/ under the prefix $4) and forgot the install.
check_uninstall() {
  local build_folder=$1 stage=$2 mine=$3 prefix=$4
  "$tool" --build "$build_folder" --target uninstall >"$work/uninstall.log" 2>&1 \
    || fail "the uninstall: $(tail -n 5 "$work/uninstall.log")"
  local left
  left=$(cd "$stage" && find . ! -type d ! -path "./${mine#"$stage"/}")
  [ -z "$left" ] || fail "the uninstall left: $left"
  [ -f "$mine" ] || fail "the uninstall removed a file it did not install: $mine"
  # Only the folders that hold the user's file stay.
  local folder
  while IFS= read -r folder; do
    case "$mine" in
      "$stage/$folder"/*) ;;
      *) fail "the uninstall left a folder of ours: $folder" ;;
    esac
  done < <(cd "$stage" && find . -type d -path '*/ledgerkeeper*' | cut -c3-)
  [ -d "$stage$prefix/bin" ] && [ -d "$stage$prefix/share/applications" ] || fail "the uninstall removed shared folders"
  if "$tool" --build "$build_folder" --target uninstall >"$work/uninstall-again.log" 2>&1; then
    fail "a second uninstall found something to remove"
  fi
  grep -q "Nothing to uninstall" "$work/uninstall-again.log" \
    || fail "a second uninstall said: $(tail -n 5 "$work/uninstall-again.log")"
}

check_staging() {
  if [ -e "$build/install_record.txt" ]; then
    kept_record="$build/install_record.txt"
    mv "$kept_record" "$work/kept_record.txt"
  fi
  stage_install
  local root="$work/stage/usr"
  local app="$root/lib/ledgerkeeper"
  # The /usr prefix keeps its configuration in /etc, as the package does.
  check_contained "$work/stage" usr etc/ledgerkeeper
  check_settings_record "$app" "$work/stage/etc/ledgerkeeper"
  for f in bin/ledgerkeeper lib/ledgerkeeper/ledgerkeeper lib/ledgerkeeper/kduserset lib/ledgerkeeper/file.dat lib/ledgerkeeper/ledgerkeeper.ini \
           lib/ledgerkeeper/tip.txt lib/ledgerkeeper/info.mid lib/ledgerkeeper/help/help.pdf \
           "lib/ledgerkeeper/sample template/kd_in.docx" "lib/ledgerkeeper/sample template/in_W.fmt" \
           lib/ledgerkeeper/media/about.htm \
           share/applications/ledgerkeeper.desktop share/metainfo/ledgerkeeper.metainfo.xml \
           share/man/man1/ledgerkeeper.1.gz share/doc/ledgerkeeper/copyright share/doc/ledgerkeeper/changelog.gz \
           ../etc/ledgerkeeper/ledgerkeeper.ini; do
    [ -f "$root/$f" ] || fail "not installed: $f"
  done
  # `man ledgerkeeper` finds the page, and it renders without a complaint.
  local page
  page=$(MANPATH="$root/share/man" man -w ledgerkeeper) || fail "man does not find the manual page"
  [ "$page" = "$root/share/man/man1/ledgerkeeper.1.gz" ] || fail "man found $page"
  local warnings
  warnings=$(MANWIDTH=200 man --warnings -l "$page" 2>&1 >"$work/page.txt")
  [ -z "$warnings" ] || fail "the manual page: $warnings"
  for word in --help --version "Unknown option" LEDGERKEEPER_HOME XDG_DATA_HOME /etc/ledgerkeeper/ledgerkeeper.ini \
              ledgerkeeper.log; do
    grep -qF -- "$word" "$work/page.txt" || fail "the manual page does not mention $word"
  done
  # The page lists the options --help-all lists, each with its value, and no other.
  local listed_by_page listed_by_help
  listed_by_page=$(sed -n '/^OPTIONS/,/^[A-Z]/p' "$work/page.txt" \
    | sed -nE 's/^ {7}(-[a-z], )?--([a-z-]+)( ([a-z]+))?$/\2 \4/p' | sort)
  listed_by_help=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/bin/ledgerkeeper" --help-all \
    | sed -nE 's/^ +(-[a-z], )?--([a-z-]+)( <([a-z]+)>)?.*/\2 \4/p' | sort)
  [ -n "$listed_by_help" ] || fail "--help-all lists no option"
  [ "$listed_by_page" = "$listed_by_help" ] \
    || fail "the manual page and --help-all list different options: $(diff <(echo "$listed_by_page") <(echo "$listed_by_help"))"
  # The AppStream metadata's newest release is the package changelog's newest entry, of the same day.
  local release entry
  release=$(sed -nE 's/.*<release version="([^"]+)" date="([^"]+)".*/\1 \2/p' \
    "$root/share/metainfo/ledgerkeeper.metainfo.xml" | head -n 1)
  entry="$(zcat "$root/share/doc/ledgerkeeper/changelog.gz" | sed -nE '1s/^ledgerkeeper \(([^)]+)\).*/\1/p')"
  entry+=" $(date -u -d "$(zcat "$root/share/doc/ledgerkeeper/changelog.gz" | sed -nE 's/^ -- .*>  (.*)$/\1/p' | head -n 1)" +%F)"
  [ "$release" = "$entry" ] || fail "the metadata's newest release is $release, the changelog's $entry"
  [ -x "$root/bin/ledgerkeeper" ] || fail "the launcher is not executable"
  [ -x "$app/kduserset" ] || fail "the account-setup program is not executable"
  for size in 16 22 24 32 48 64 128 256; do
    local icon="$root/share/icons/hicolor/${size}x${size}/apps/ledgerkeeper.png"
    [ -f "$icon" ] || fail "no ${size}x${size} icon"
    [ "$(png_size "$icon")" = "${size}x${size}" ] || fail "icon $icon is $(png_size "$icon")"
  done

  desktop-file-validate "$root/share/applications/ledgerkeeper.desktop" || fail "desktop entry"
  # The component id is the program's plain name: the project has no domain of its own to
  # build a reverse-domain id from.
  appstreamcli validate --no-net --override=cid-desktopapp-is-not-rdns=info \
    "$root/share/metainfo/ledgerkeeper.metainfo.xml" || fail "AppStream metadata"
  grep -qx 'Icon=ledgerkeeper' "$root/share/applications/ledgerkeeper.desktop" || fail "desktop entry icon"

  # Terminal answers need no window system.
  local version
  version=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/bin/ledgerkeeper" --version)
  [ "$version" = "Ledgerkeeper 3.1.0" ] || fail "--version said: $version"
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/bin/ledgerkeeper" --help | grep -q -- '--version' \
    || fail "--help does not list --version"
  # The usage line names the command as the user typed it: the launcher, not the program folder.
  local usage
  usage=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/bin/ledgerkeeper" --help | head -n 1)
  [ "$usage" = "Usage: $root/bin/ledgerkeeper [options]" ] || fail "--help said: $usage"

  # A first start in an empty home, headless.
  local home="$work/home"
  mkdir -p "$home" "$work/runtime"
  chmod 700 "$work/runtime"
  local before after
  before=$(cd "$app" && find . -printf '%p %s %T@\n' | sort)
  env -u LEDGERKEEPER_HOME -u XDG_DATA_HOME -u XDG_STATE_HOME -u XDG_CONFIG_HOME -u DISPLAY \
    HOME="$home" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=offscreen \
    "$root/bin/ledgerkeeper" >"$work/output" 2>&1 &
  pid=$!
  local log="$home/.local/state/ledgerkeeper/ledgerkeeper.log"
  local shown=""
  for _ in $(seq 1 600); do
    if grep -q 'lk.app: login window shown' "$log" 2>/dev/null; then
      shown=yes
      break
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$shown" ] || fail "the login window did not come up; the program said: $(cat "$work/output")"
  grep -q 'lk.app: login window shown' "$work/output" || fail "the start-up line is not on stderr"
  [ -d "$home/.local/share/ledgerkeeper" ] || fail "no data root in the home's data folder"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=""
  after=$(cd "$app" && find . -printf '%p %s %T@\n' | sort)
  [ "$before" = "$after" ] || fail "the program wrote into its program folder: $(diff <(echo "$before") <(echo "$after"))"

  # Installed again: settings as shipped are put in place again; settings the administrator
  # edited stay as they are, the shipped ones beside them (and the install says so).
  local settings="$work/stage/etc/ledgerkeeper/ledgerkeeper.ini"
  local shipped="$source_dir/resources/ledgerkeeper.ini"
  stage_install
  cmp -s "$settings" "$shipped" || fail "a second install changed the shipped settings"
  [ ! -e "$settings.new" ] || fail "a second install over the shipped settings put a copy beside them"
  printf '[Installation]\r\nDefaultSpecialPassword=edited\r\n' >"$work/edited.ini"
  cp "$work/edited.ini" "$settings"
  stage_install
  cmp -s "$settings" "$work/edited.ini" || fail "a second install replaced the administrator's edited settings"
  cmp -s "$settings.new" "$shipped" || fail "the shipped settings are not installed beside the edited ones"
  grep -q "Keeping: $settings" "$work/install.log" || fail "the install did not say it kept the settings"
  # Taken away again: the administrator's settings stay, with their folder, whether the install
  # kept them or they were edited after it; the shipped copy beside them goes.
  check_uninstall "$build" "$work/stage" "$settings" /usr
  rm "$settings"
  stage_install
  cp "$work/edited.ini" "$settings"
  check_uninstall "$build" "$work/stage" "$settings" /usr
  grep -q "Kept: $settings (edited since the install)" "$work/uninstall.log" \
    || fail "the uninstall did not say it kept the edited settings"
  check_relative_paths
}

# A relative prefix and a relative staging folder are resolved as CMake resolves them, against
# the folder the install was started from; the record names every file in full, so the uninstall
# (which runs in the build folder) finds them all. An uninstall that misses a recorded file says
# so, removes nothing and keeps the record.
check_relative_paths() {
  mkdir -p "$work/here"
  (cd "$work/here" && "$tool" --install "$build" --prefix relprefix) >"$work/install.log" 2>&1 \
    || fail "the install with a relative prefix: $(tail -n 5 "$work/install.log")"
  local root="$work/here/relprefix"
  check_settings_record "$root/lib/ledgerkeeper" "$root/etc/ledgerkeeper"
  grep -vE '^(settings [0-9a-f]+ )?/' "$build/install_record.txt" && fail "the install record names relative paths"
  echo mine >"$root/lib/ledgerkeeper/notes.txt"
  check_uninstall "$build" "$root" "$root/lib/ledgerkeeper/notes.txt" ""
  # The kept folder is told in the program's own words, never in rmdir's.
  grep -qxF -- "-- Kept: $root/lib/ledgerkeeper (it holds files the install did not put there)" "$work/uninstall.log" \
    || fail "the uninstall did not say which folder it kept: $(grep Kept "$work/uninstall.log")"
  grep -q "rmdir" "$work/uninstall.log" && fail "the uninstall spoke rmdir's words: $(grep rmdir "$work/uninstall.log")"

  (cd "$work/here" && DESTDIR=staged "$tool" --install "$build" --prefix /usr) >"$work/install.log" 2>&1 \
    || fail "the install into a relative staging folder: $(tail -n 5 "$work/install.log")"
  root="$work/here/staged"
  [ -x "$root/usr/lib/ledgerkeeper/ledgerkeeper" ] || fail "the relative staging folder is not where CMake put it"
  rm "$root/usr/share/man/man1/ledgerkeeper.1.gz"
  if "$tool" --build "$build" --target uninstall >"$work/uninstall.log" 2>&1; then
    fail "an uninstall that missed a recorded file succeeded"
  fi
  # CMake folds the message's lines.
  local said
  said=$(tr -s '\n ' '  ' <"$work/uninstall.log")
  [[ "$said" == *"not there; nothing was removed and the record is kept"* ]] \
    || fail "the uninstall did not say that it missed files: $said"
  [[ "$said" == *"$root/usr/share/man/man1/ledgerkeeper.1.gz"* ]] || fail "the uninstall did not name the missing file"
  [ -x "$root/usr/lib/ledgerkeeper/ledgerkeeper" ] && [ -f "$build/install_record.txt" ] \
    || fail "the uninstall removed files or the record after missing one"
  rm "$build/install_record.txt"
}

# Installs the build into the staging folder as the check began it, the output in install.log.
stage_install() {
  DESTDIR="$work/stage" "$tool" --install "$build" --prefix /usr >"$work/install.log" 2>&1 \
    || fail "the install: $(tail -n 5 "$work/install.log")"
}

# The package of an installed file, without its architecture; with /usr merged, the file may be
# known to dpkg under /lib or /usr/lib.
package_of() {
  local real
  real=$(readlink -f "$1")
  local path
  for path in "$1" "$real" "${real#/usr}" "/usr$1"; do
    if dpkg -S "$path" >/dev/null 2>&1; then
      dpkg -S "$path" | head -n1 | cut -d: -f1
      return
    fi
  done
  fail "no package holds $1"
}

# Package names of a relation field ("a (>= 1), b | c" gives a, b and c), one a line, sorted.
relation_names() {
  tr ',|' '\n\n' <<<"$1" | sed 's/(.*)//; s/[[:space:]]//g' | grep -v '^$' | sort -u
}

# The groups of a relation field, one a line, alternatives in their order and without version
# bounds ("a (>= 1) | b, c" gives "a | b" and "c").
relation_groups() {
  tr ',' '\n' <<<"$1" | sed -E 's/\([^)]*\)//g; s/[[:space:]]+//g; s/\|/ | /g' | grep -v '^$'
}

# Fails unless the relation field $2 (named $1) holds the group $3 as it stands.
has_group() {
  grep -qxF -- "$3" <(relation_groups "$2") || fail "$1 lacks \"$3\": $2"
}

check_deb() {
  "$tool" --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null
  local deb
  deb=$(ls "$work"/package/*.deb)
  [ "$(dpkg-deb -f "$deb" Package)" = "ledgerkeeper" ] || fail "package name"
  dpkg-deb -x "$deb" "$work/unpacked"
  local binary="$work/unpacked/usr/lib/ledgerkeeper/ledgerkeeper"
  local binaries=("$binary" "$work/unpacked/usr/lib/ledgerkeeper/kduserset")

  # Depends holds the package of every shared library the executables link (with the version
  # bound its package's symbols give: the C library and Qt always give one; a library whose
  # package declares none, such as the address sanitizer's runtime of an instrumented build, has none),
  # the package of each plugin the program loads, the runtime list, and nothing else.
  local depends
  depends=$(dpkg-deb -f "$deb" Depends)
  local libraries=""
  local lib path executable
  for executable in "${binaries[@]}"; do
    for lib in $(readelf -d "$executable" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
      # "name => path", or the dynamic loader's own line "path (address)".
      path=$(ldd "$executable" | awk -v l="$lib" '$1 == l { print $3 } $1 ~ ("/" l "$") { print $1 }' | head -n1)
      [ -n "$path" ] || fail "$lib is not found"
      libraries+="$(package_of "$path")"$'\n'
    done
  done
  grep -q '^libc6$' <<<"$libraries" || fail "the executable does not link the C library?"
  for p in $(sort -u <<<"$libraries"); do
    grep -qxF "$p" <(relation_names "$depends") || fail "Depends lacks $p: $depends"
  done
  for p in libc6 libqt6core6; do
    grep -qE "(^|, )$p \(>= [^)]+\)" <<<"$depends" || fail "Depends lacks $p with a version: $depends"
  done
  local plugins qtplugins
  qtplugins=$(dirname "$(dirname "$(dpkg -L libqt6gui6 | grep -m1 '/platforms/libqxcb.so$')")")
  plugins=$(printf '%s\n' "$(package_of "$qtplugins/platforms/libqxcb.so")" "$(package_of "$qtplugins/sqldrivers/libqsqlite.so")")
  for p in $plugins; do
    grep -qxF "$p" <(relation_names "$depends") || fail "Depends lacks $p: $depends"
  done
  local runtime group
  runtime=$(bash "$source_dir/scripts/setup.sh" --list runtime | paste -sd, | sed 's/,/, /g')
  while IFS= read -r group; do
    has_group Depends "$depends" "$group"
  done < <(relation_groups "$runtime")
  local extra
  extra=$(comm -23 <(relation_names "$depends") <(printf '%s\n' $libraries $plugins $(relation_names "$runtime") | sort -u))
  [ -z "$extra" ] || fail "Depends names what the program does not load: $extra"
  local recommends
  recommends=$(bash "$source_dir/scripts/setup.sh" --list recommends | paste -sd, | sed 's/,/, /g')
  [ "$(dpkg-deb -f "$deb" Recommends)" = "$recommends" ] || fail "Recommends: $(dpkg-deb -f "$deb" Recommends)"

  # What the program takes, as it takes it. The General MIDI font: the package of the first one
  # the program looks for, or any other such font (each registers the system's default-GM.sf2,
  # which the program reads next).
  has_group Depends "$depends" "$(package_of /usr/share/sounds/sf2/TimGM6mb.sf2) | sf2-soundfont-gm"
  # The one font the package must have is the CJK face every font list of the program ends in,
  # so Chinese text renders whatever else is there; every other face only improves the look.
  local fonts_code="$source_dir/src/platform/report/Fonts.cpp" fallback fallback_package
  fallback=$(sed -n 's/.*kFallback = QStringLiteral("\([^"]*\)").*/\1/p' "$fonts_code")
  [ -n "$fallback" ] || fail "no fallback face in $fonts_code"
  fallback_package=$(package_of "$(fc-list ":family=$fallback" file | head -n 1 | sed 's/: *$//')")
  local hard_fonts
  hard_fonts=$(relation_names "$depends" | grep '^fonts-' || true)
  [ "$hard_fonts" = "$fallback_package" ] \
    || fail "Depends should hold $fallback_package ($fallback) as its only font, not: $(echo $hard_fonts)"
  # The font table's faces (either face of 宋体 and of 黑体 serves, the one printed output takes
  # first named first; then 楷体_GB2312, 仿宋_GB2312, Arial, Arial Black) and the toolkit's Wayland
  # plugin, for a Wayland session without an X server, are recommended.
  for group in "fonts-arphic-uming | fonts-noto-cjk" "fonts-wqy-zenhei | fonts-noto-cjk" fonts-arphic-ukai \
               fonts-arphic-gbsn00lp fonts-liberation2 fonts-dejavu-core qt6-wayland; do
    has_group Recommends "$recommends" "$group"
  done

  local contents
  contents=$(dpkg-deb -c "$deb" | awk '{ print $NF }')
  for f in ./usr/bin/ledgerkeeper ./usr/lib/ledgerkeeper/ledgerkeeper ./usr/lib/ledgerkeeper/kduserset \
           ./usr/lib/ledgerkeeper/file.dat \
           ./usr/share/applications/ledgerkeeper.desktop ./usr/share/metainfo/ledgerkeeper.metainfo.xml \
           ./usr/share/icons/hicolor/48x48/apps/ledgerkeeper.png ./usr/share/man/man1/ledgerkeeper.1.gz \
           ./usr/share/doc/ledgerkeeper/copyright ./usr/share/doc/ledgerkeeper/changelog.gz \
           ./etc/ledgerkeeper/ledgerkeeper.ini; do
    grep -qxF "$f" <<<"$contents" || fail "not in the package: $f"
  done
  # Records of a run from the build folder never go into the package.
  if grep -qiE '/(system|default)/|kdnotice\.ini|ledgerkeeper\.lock' <<<"$contents"; then
    fail "the package holds records"
  fi
  # A local edit of the machine's settings survives an upgrade.
  dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles | grep -qx /etc/ledgerkeeper/ledgerkeeper.ini \
    || fail "the machine's settings file is not a configuration file"
  for executable in "${binaries[@]}"; do
    readelf -S "$executable" | grep -q '\.symtab' && fail "$(basename "$executable") is not stripped"
    # Stripped as a Debian package build strips: without the compiler's notes.
    readelf -S "$executable" | grep -qE '\.comment|\.note( |$)' && fail "$(basename "$executable") keeps .comment or .note"
  done

  # A packager's check: no error and no warning, even pedantic ones (what the package keeps on
  # purpose is overridden in it, with the reason).
  if command -v lintian >/dev/null; then
    lintian --pedantic --display-info --fail-on error,warning "$deb" || fail "lintian"
  else
    echo "lintian is not installed: the packager's check is skipped"
  fi
}

check_fresh() {
  # The source as a fresh clone has it: what git tracks, with the changes of the work tree.
  local clone="$work/clone"
  mkdir -p "$clone"
  (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$clone")
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM bash "$clone/scripts/run.sh" --version >"$work/run.log" 2>&1 \
    || fail "scripts/run.sh: $(tail -n 20 "$work/run.log")"
  [ "$(tail -n 1 "$work/run.log")" = "Ledgerkeeper 3.1.0" ] || fail "scripts/run.sh --version said: $(tail -n 1 "$work/run.log")"

  # The README's install, staged so that nothing outside the prefix could reach this machine.
  DESTDIR="$work/root" "$tool" --install "$clone/build" --prefix /usr/local >"$work/install.log" 2>&1 \
    || fail "the install after scripts/run.sh: $(tail -n 5 "$work/install.log")"
  check_contained "$work/root" usr/local
  check_settings_record "$work/root/usr/local/lib/ledgerkeeper" "$work/root/usr/local/etc/ledgerkeeper"
  # The README's uninstall: the install's record names the staging folder, as the files were written.
  mkdir -p "$work/root/usr/local/lib/ledgerkeeper/help"
  echo "notes" >"$work/root/usr/local/lib/ledgerkeeper/help/notes.txt"
  check_uninstall "$clone/build" "$work/root" "$work/root/usr/local/lib/ledgerkeeper/help/notes.txt" /usr/local

  local start=$SECONDS
  (cd "$clone/build" && cpack >"$work/cpack.log" 2>&1) || fail "cpack: $(tail -n 20 "$work/cpack.log")"
  echo "cd build && cpack after scripts/run.sh: $((SECONDS - start)) s"
  ls "$clone"/build/ledgerkeeper_*.deb >/dev/null 2>&1 || fail "cpack made no package"
  # The package's staging install is the package manager's: an uninstall must never reach /usr.
  [ ! -e "$clone/build/install_record.txt" ] || fail "cpack recorded its staging install for the uninstall"
  local built
  built=$(cd "$clone/build" && find . -maxdepth 1 -type f \( -name 'test_*' -o -name 'bench_*' \) -perm -u+x)
  [ -z "$built" ] || fail "cpack built what it does not package: $built"
}

case "$mode" in
  staging) check_staging ;;
  deb) check_deb ;;
  fresh) check_fresh ;;
  *) fail "unknown mode $mode" ;;
esac
echo "ok"
