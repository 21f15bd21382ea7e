#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, and only those that
# are missing. Usage: tools/install-deps.sh [build|test|bench|fuzz|package|windows]...
set -euo pipefail

packages=(
  cmake ninja-build g++ clang make pkg-config
  libicu-dev libgtest-dev libgmock-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev
  fonts-arphic-uming fonts-wqy-microhei libfontconfig-dev qt6-translations-l10n dbus locales
  desktop-file-utils appstream dpkg-dev file qt6-qpa-plugins
)
for extra in "$@"; do
  case "$extra" in
    build) ;;
    test) packages+=(g++-mingw-w64-x86-64-posix lintian devscripts xvfb x11-utils xdotool xclip
                     groff-base bash-completion) ;;
    bench) packages+=(libbenchmark-dev xxd time util-linux xvfb xauth manpages-zh fortunes-zh git) ;;
    fuzz) packages+=(clang libclang-rt-14-dev) ;;
    package) ;;
    # The cross compiler and GoogleTest's sources for the Windows build, Wine to test it in,
    # NSIS and zip for its installer and .zip; an X server, xdotool, xclip and ImageMagick to
    # drive the window and look at it.
    windows) packages+=(g++-mingw-w64-x86-64-posix googletest wine64 wine nsis zip
                        xvfb x11-utils xdotool xclip imagemagick) ;;
    *) echo "install-deps: unknown group '$extra'" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" != "install ok installed" ]; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
