#!/usr/bin/env bash
# Writes the font configuration the tests run under: the machine's own configuration (its font
# folders, aliases and rendering settings), with every font rejected except the files of the font
# packages scripts/setup.sh leaves on a fresh machine. Fonts decide the height of a line of text
# and so the size of windows, so a machine with more fonts installed (a CJK family that wins
# the match) must not see other windows than a fresh one.
#   bash scripts/test_fonts.sh OUT.conf
# The build writes it into the build folder; the test runner points FONTCONFIG_FILE at it.
set -euo pipefail
out=${1:?usage: bash scripts/test_fonts.sh OUT.conf}
here=$(cd "$(dirname "$0")" && pwd)

files=()
if command -v dpkg-query >/dev/null 2>&1; then
  while IFS= read -r package; do
    while IFS= read -r file; do
      case "$file" in
        *.ttf | *.ttc | *.otf | *.otc | *.pfb | *.pfa | *.t1 | *.pcf | *.pcf.gz) files+=("$file") ;;
      esac
    done < <(dpkg-query -L "$package" 2>/dev/null || true)
  done < <(bash "$here/setup.sh" --list fonts)
fi

# Folders are held to the same lists as files while fontconfig scans them: each folder on the way
# to an accepted file is accepted too (its other files stay rejected).
folders=()
for f in "${files[@]}"; do
  d=$(dirname "$f")
  while [ "$d" != / ] && [ "$d" != . ]; do
    folders+=("$d")
    d=$(dirname "$d")
  done
done
if [ ${#folders[@]} -gt 0 ]; then
  mapfile -t folders < <(printf '%s\n' "${folders[@]}" | sort -u)
fi

escape() { sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g' <<<"$1"; }

mkdir -p "$(dirname "$out")"
tmp=$(mktemp "$out.XXXXXX")
{
  echo '<?xml version="1.0"?>'
  echo '<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">'
  echo '<!-- Written by scripts/test_fonts.sh: the fonts a fresh machine has, and no others. -->'
  echo '<fontconfig>'
  echo '  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>'
  if [ ${#files[@]} -gt 0 ]; then
    echo '  <selectfont>'
    echo '    <rejectfont><glob>*</glob></rejectfont>'
    echo '    <acceptfont>'
    for f in "${folders[@]}" "${files[@]}"; do
      echo "      <glob>$(escape "$f")</glob>"
    done
    echo '    </acceptfont>'
    echo '  </selectfont>'
  else
    echo '  <!-- No package list could be read here: the machine fonts are used as they are. -->'
  fi
  echo '</fontconfig>'
} >"$tmp"
mv -f "$tmp" "$out"
