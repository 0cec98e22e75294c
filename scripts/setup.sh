#!/usr/bin/env bash
# Installs every Debian package that the build, the program and the tests need.
# Safe to run again: apt-get skips what is already installed.
#   bash scripts/setup.sh --list build|test|runtime   prints one list (the DEB package's
#                                                     dependencies are the runtime list)
set -euo pipefail

# What the build needs.
BUILD_PACKAGES=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libgl-dev
  libsqlite3-dev libsodium-dev libfluidsynth-dev libzip-dev libpugixml-dev
)

# What the tests and benchmarks need besides the other two lists.
TEST_PACKAGES=(
  libgtest-dev libgmock-dev libbenchmark-dev sqlite3
  poppler-utils cups printer-driver-cups-pdf
  desktop-file-utils appstream
)

# What the installed program needs to run.
RUNTIME_PACKAGES=(
  libqt6core6 libqt6gui6 libqt6widgets6 libqt6printsupport6 libqt6sql6-sqlite qt6-qpa-plugins
  libsqlite3-0 libsodium23 libfluidsynth3 libzip4 libpugixml1v5
  timgm6mb-soundfont qt6-translations-l10n
  libreoffice-writer libreoffice-l10n-zh-cn
  cups-client xdg-utils mupdf
  fonts-wqy-microhei fonts-wqy-zenhei fonts-arphic-ukai fonts-arphic-uming
  fonts-arphic-gbsn00lp fonts-liberation2 fonts-dejavu-core fonts-noto-cjk
)

if [ "${1:-}" = "--list" ]; then
  case "${2:-}" in
    build) printf '%s\n' "${BUILD_PACKAGES[@]}" ;;
    test) printf '%s\n' "${TEST_PACKAGES[@]}" ;;
    runtime) printf '%s\n' "${RUNTIME_PACKAGES[@]}" ;;
    *) echo "usage: $0 --list build|test|runtime" >&2; exit 2 ;;
  esac
  exit 0
fi

PACKAGES=("${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${RUNTIME_PACKAGES[@]}")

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
