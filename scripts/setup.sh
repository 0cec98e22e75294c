#!/usr/bin/env bash
# Installs every Debian package that the build, the program and the tests need.
# Safe to run again: apt-get skips what is already installed.
#   bash scripts/setup.sh --list build|test|runtime|recommends
#       prints one list (the DEB package depends on the runtime list besides its shared
#       libraries, and recommends the last)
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
# driver of Qt SQL, Qt's Chinese translations, the General MIDI font, xdg-open and the fonts.
# The xcb platform plugin comes with libqt6gui6, which the executable links.
RUNTIME_PACKAGES=(
  libqt6sql6-sqlite qt6-translations-l10n timgm6mb-soundfont xdg-utils
  fonts-wqy-microhei fonts-wqy-zenhei fonts-arphic-ukai fonts-arphic-uming
  fonts-arphic-gbsn00lp fonts-liberation2 fonts-dejavu-core fonts-noto-cjk
)

# What only some features need (the DEB package recommends them): the word processor for the
# document templates and the sandbox it converts them in (without bubblewrap a template does
# not print), the spooler's client for printing, a PDF viewer for the help. An entry may name
# alternatives ("a | b"); this script installs the first.
RECOMMENDED_PACKAGES=(
  libreoffice-writer libreoffice-l10n-zh-cn bubblewrap
  cups-client "mupdf | pdf-viewer"
)

if [ "${1:-}" = "--list" ]; then
  case "${2:-}" in
    build) printf '%s\n' "${BUILD_PACKAGES[@]}" ;;
    test) printf '%s\n' "${TEST_PACKAGES[@]}" ;;
    runtime) printf '%s\n' "${RUNTIME_PACKAGES[@]}" ;;
    recommends) printf '%s\n' "${RECOMMENDED_PACKAGES[@]}" ;;
    *) echo "usage: $0 --list build|test|runtime|recommends" >&2; exit 2 ;;
  esac
  exit 0
fi

PACKAGES=("${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${RUNTIME_PACKAGES[@]}")
for p in "${RECOMMENDED_PACKAGES[@]}"; do
  PACKAGES+=("${p%% |*}")
done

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
