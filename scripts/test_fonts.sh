#!/usr/bin/env bash
# Writes the font configuration the tests run under: the fonts of the font packages that
# scripts/setup.sh leaves on a fresh machine and no others, under the configuration those
# packages and fontconfig itself install (aliases, rendering settings). Fonts decide the height
# of a line of text and so the size of windows, so a machine with more fonts installed (a CJK
# family that wins the match) must not see other windows than a fresh one; nor may what a user
# or the machine's administrator configured for themselves (a preferred family, a pixel size):
# neither the user's files (~/.config/fontconfig, ~/.fonts.conf) nor /etc/fonts/local.conf are
# read, nor any piece of /etc/fonts/conf.d that no package of a fresh machine installed.
#   bash scripts/test_fonts.sh OUT.conf
# The build writes it into the build folder; the test runner points FONTCONFIG_FILE at it.
# Everything runs in this shell but a handful of commands, so that configuring stays quick.
set -euo pipefail
shopt -u patsub_replacement 2>/dev/null || true  # "&" in a replacement stays an ampersand
export LC_ALL=C  # conf.d is read in byte order, whatever the caller's locale sorts by
if [ $# -ne 1 ]; then
  echo "usage: bash scripts/test_fonts.sh OUT.conf" >&2
  exit 2
fi
out=$1
case $0 in
  */*) here=${0%/*} ;;
  *) here=. ;;
esac
system=/etc/fonts

# Sets xml to $1 written as XML text.
escape() {
  xml=${1//&/&amp;}
  xml=${xml//</&lt;}
  xml=${xml//>/&gt;}
}

# The font packages and the files they hold; owned holds every file of theirs and of
# fontconfig-config, the package of fontconfig's own configuration.
packages=()
mapfile -t packages < <(bash "$here/setup.sh" --list fonts)
files=()
declare -A folders=() owned=()
if command -v dpkg-query >/dev/null 2>&1; then
  while IFS= read -r file; do
    [ -n "$file" ] || continue
    owned[$file]=1
    case $file in
      /*.ttf | /*.ttc | /*.otf | /*.otc | /*.pfb | /*.pfa | /*.t1 | /*.pcf | /*.pcf.gz)
        files+=("$file")
        folders[${file%/*}]=1
        ;;
    esac
  done < <(dpkg-query -L "${packages[@]}" 2>/dev/null || true)
  fontconfig=$(dpkg-query -L fontconfig-config 2>/dev/null) || owned=()
  if [ ${#owned[@]} -gt 0 ]; then
    while IFS= read -r file; do [ -z "$file" ] || owned[$file]=1; done <<<"$fontconfig"
  fi
fi

# The pieces of the system's configuration: every piece of conf.d but those that pull in other
# files (the user's files and local.conf) and, where the package database tells, those that
# neither fontconfig-config (some of whose links in conf.d follow the answers given when it was
# installed: hinting, bitmap fonts) nor a font package of the list installed.
pieces=()
for piece in "$system"/conf.d/[0-9]*.conf; do
  [ -f "$piece" ] && pieces+=("$piece")
done
declare -A including=()
targets=()
if [ ${#pieces[@]} -gt 0 ]; then
  while IFS= read -r piece; do
    including[$piece]=1
  done < <(grep -l '<include' "${pieces[@]}" || true)
  mapfile -t targets < <(realpath -e -- "${pieces[@]}")
fi
included=()
for i in "${!pieces[@]}"; do
  piece=${pieces[$i]}
  [ -n "${including[$piece]:-}" ] && continue
  if [ ${#owned[@]} -gt 0 ] && [ -z "${owned[${targets[$i]}]:-}" ]; then continue; fi
  included+=("$piece")
done

mkdir -p "${out%/*}"
tmp=$(mktemp "$out.XXXXXX")
{
  echo '<?xml version="1.0"?>'
  echo '<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">'
  echo '<!-- Written by scripts/test_fonts.sh: the fonts a fresh machine has, and no others. -->'
  echo '<fontconfig>'
  # The rules of the system's fonts.conf (its spellings of the generic names), without its
  # comments, folders, caches and includes: those follow, chosen here.
  if [ -f "$system/fonts.conf" ]; then
    inside=0 comment=0
    while IFS= read -r line; do
      if [ "$comment" = 1 ]; then
        case $line in *'-->'*) comment=0 ;; esac
        continue
      fi
      case $line in
        *'<!--'*'-->'* | '') ;;
        *'<!--'*) comment=1 ;;
        *'<fontconfig>'*) inside=1 ;;
        *'</fontconfig>'*) inside=0 ;;
        *'<dir>'* | *'<dir '* | *'<cachedir'* | *'<include'* | *'<description>'*) ;;
        *) if [ "$inside" = 1 ]; then printf '%s\n' "$line"; fi ;;
      esac
    done <"$system/fonts.conf"
  fi
  if [ ${#files[@]} -gt 0 ]; then
    for d in "${!folders[@]}"; do
      escape "$d"
      echo "  <dir>$xml</dir>"
    done | sort
  else
    echo "  <!-- No package list could be read here: the machine's fonts are used as they are. -->"
    echo '  <dir>/usr/share/fonts</dir>'
  fi
  for piece in "${included[@]}"; do
    escape "$piece"
    echo "  <include ignore_missing=\"yes\">$xml</include>"
  done
  echo '  <cachedir>/var/cache/fontconfig</cachedir>'
  echo '  <cachedir prefix="xdg">fontconfig</cachedir>'
  if [ ${#files[@]} -gt 0 ]; then
    echo '  <selectfont>'
    echo '    <rejectfont><glob>*</glob></rejectfont>'
    echo '    <acceptfont>'
    for f in "${files[@]}"; do
      escape "$f"
      echo "      <glob>$xml</glob>"
    done
    echo '    </acceptfont>'
    echo '  </selectfont>'
  fi
  echo '</fontconfig>'
} >"$tmp"
mv -f "$tmp" "$out"
