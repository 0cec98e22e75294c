#!/usr/bin/env bash
# Installs every Debian package that the build, the program and the tests need.
# Safe to run again: apt-get skips what is already installed.
#   bash scripts/setup.sh --list build|test|runtime|recommends|install|fonts
#       prints one list (the DEB package depends on the runtime list besides its shared
#       libraries, and recommends the fourth), one entry a line; an entry may be a group of
#       alternatives ("a | b"); install lists the packages this script asks apt for, fonts the
#       font packages it leaves on a fresh machine, one package a line
set -euo pipefail

# What the build needs.
BUILD_PACKAGES=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libgl-dev
  libsqlite3-dev libsodium-dev libfluidsynth-dev libzip-dev libpugixml-dev zlib1g-dev
)

# What the tests and benchmarks need besides the other lists.
TEST_PACKAGES=(
  libgtest-dev libgmock-dev libbenchmark-dev sqlite3
  poppler-utils cups printer-driver-cups-pdf
  desktop-file-utils appstream lintian dpkg-dev
)

# What the installed program loads besides the shared libraries it links (the build list's
# development packages bring those; the DEB package finds them in the executable): the SQLite
# driver of Qt SQL, Qt's Chinese translations, a General MIDI font (the program reads
# TimGM6mb.sf2, else the system's default-GM.sf2, which every font of that kind registers),
# xdg-open and the CJK font that every font list of the program ends in, so Chinese text renders
# whatever else is installed. The xcb platform plugin comes with libqt6gui6, which the executable
# links. An entry may name alternatives ("a | b"); this script installs the first.
RUNTIME_PACKAGES=(
  libqt6sql6-sqlite qt6-translations-l10n "timgm6mb-soundfont | sf2-soundfont-gm" xdg-utils
  fonts-wqy-microhei
)

# What only some features need or what only improves the look (the DEB package recommends
# them): the faces the report layouts' fonts are drawn with in place of 宋体 and 黑体 (either face
# of a pair serves; the first is the one printed output prefers), 楷体_GB2312, 仿宋_GB2312, Arial
# and Arial Black (without them the CJK font above stands in), the word processor for the
# document templates and the sandbox it converts them in (without bubblewrap a template does not
# print), the spooler's client for printing, a PDF viewer for the help.
RECOMMENDED_PACKAGES=(
  "fonts-arphic-uming | fonts-noto-cjk" "fonts-wqy-zenhei | fonts-noto-cjk"
  fonts-arphic-ukai fonts-arphic-gbsn00lp fonts-liberation2 fonts-dejavu-core
  libreoffice-writer libreoffice-l10n-zh-cn bubblewrap
  cups-client "mupdf | pdf-viewer"
)

# Recommended as well, for a clerk's desktop, but not installed here: the toolkit's Wayland
# platform plugin, without which a Wayland session that offers no X server cannot show the
# program. The tests run headless, and the start's answer to its absence is tested where it is
# absent.
DESKTOP_PACKAGES=(qt6-wayland)

# The font packages that the packages above bring along on a fresh machine, as apt resolves
# their dependencies without recommends (libreoffice-writer brings OpenSymbol, the PDF tools
# the URW faces). With the first choice of each font entry above they are the fonts a fresh
# machine has, the only ones the tests see (scripts/test_fonts.sh), since fonts decide the size
# of text and so of windows. The test Scripts.FreshMachineFonts holds this list to apt's answer.
BROUGHT_FONT_PACKAGES=(fonts-opensymbol fonts-urw-base35)

# What this script asks apt for: every list but the desktop's, the first of each group of
# alternatives.
PACKAGES=("${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}")
for p in "${RUNTIME_PACKAGES[@]}" "${RECOMMENDED_PACKAGES[@]}"; do
  PACKAGES+=("${p%% |*}")
done

if [ "${1:-}" = "--list" ]; then
  case "${2:-}" in
    build) printf '%s\n' "${BUILD_PACKAGES[@]}" ;;
    test) printf '%s\n' "${TEST_PACKAGES[@]}" ;;
    runtime) printf '%s\n' "${RUNTIME_PACKAGES[@]}" ;;
    recommends) printf '%s\n' "${RECOMMENDED_PACKAGES[@]}" "${DESKTOP_PACKAGES[@]}" ;;
    install) printf '%s\n' "${PACKAGES[@]}" ;;
    fonts)
      for p in "${RUNTIME_PACKAGES[@]}" "${RECOMMENDED_PACKAGES[@]}"; do
        case "$p" in fonts-*) echo "${p%% |*}" ;; esac
      done
      printf '%s\n' "${BROUGHT_FONT_PACKAGES[@]}" ;;
    *) echo "usage: $0 --list build|test|runtime|recommends|install|fonts" >&2; exit 2 ;;
  esac
  exit 0
fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
