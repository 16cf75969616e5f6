#!/bin/bash
# Installs what building and testing the extender needs on Debian 12 (as root, or with
# sudo): the i386 architecture, mingw-w64, wine32, the -m32 compilers, GoogleTest sources,
# clang's runtimes for the fuzzers, coverage and plotting tools, and for the sort's
# benchmark Boost.Sort (headers only) and a word list; then initialises wine.
set -euo pipefail

PACKAGES=(
  cmake ninja-build make g++ g++-multilib gcc-multilib
  mingw-w64 binutils-mingw-w64-i686
  wine wine32 libwine:i386
  googletest
  clang libclang-rt-14-dev
  valgrind libc6-dbg:i386
  gcovr gnuplot-nox zip unzip file python3
  libboost-dev wamerican # zorbelbench only: Boost.Sort's peers, /usr/share/dict/american-english
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
  fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A wine prefix, made once; no Mono or Gecko prompts.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "${WINEPREFIX:-$HOME/.wine}/system.reg" ]; then
  echo "setup: initialising wine"
  wineboot --init >/dev/null 2>&1 || true
  wineserver -w || true
fi
echo "setup: ready"
