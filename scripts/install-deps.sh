#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need,
# but only those that are missing, so a second run costs nothing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6svg6
  qt6-image-formats-plugins qt6-translations-l10n
  libsodium-dev libhpdf-dev nlohmann-json3-dev libsqlite3-dev
  libbenchmark-dev libgl-dev
  # Qt Charts' CMake package needs Qt's OpenGL one, which qt6-charts-dev doesn't bring.
  libminizip-dev libxlsxwriter-dev libqrencode-dev qt6-charts-dev libqt6opengl6-dev
  # The first page of a PDF document as its thumbnail.
  libpoppler-qt6-dev
  python3-openpyxl zbar-tools
  poppler-utils fonts-dejavu-core fonts-noto-color-emoji
  # A stand-in for the Windows fallback font, of its metrics: the PDF test sets
  # the text outside WinAnsi in it as well as in the Debian one.
  fonts-liberation2
  dpkg-dev file
)
# Extra groups, any number of them:
#   --with-dev-tools   screenshots under Xvfb and artwork
#   --with-fuzzing     clang with libFuzzer and the sanitizer runtimes
#   --with-windows     MinGW-w64 and clang for the Windows syntax guard
for group in "$@"; do
  case "$group" in
    --with-dev-tools) packages+=(xvfb xauth x11-apps xdotool imagemagick python3-pil) ;;
    --with-fuzzing) packages+=(clang libclang-rt-14-dev) ;;
    --with-windows) packages+=(g++-mingw-w64-x86-64-posix clang) ;;
    *) echo "install-deps.sh: unknown option $group" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
