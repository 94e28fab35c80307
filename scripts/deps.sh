#!/usr/bin/env bash
# Installs what the build needs and this machine lacks: the one list of the
# project's packages, used by scripts/run.sh, scripts/test.sh and .ci/run.
#   bash scripts/deps.sh         the compiler, CMake, Ninja, GoogleTest and the
#                                sparse LU library (SuiteSparse's KLU)
#   bash scripts/deps.sh --ci    and what CI adds: clang with its fuzzer
#                                run-time, clang-format, python3 (the check of
#                                the spreadsheet files), gdb (the test of a
#                                breakpoint across the commit's guardian)
# Packages are Debian's. As root (or with sudo that needs no password) the
# missing ones are installed with apt-get; otherwise the script names them
# and the command that installs them, and exits with 1.
set -euo pipefail

build_pkgs=(g++ cmake ninja-build libgtest-dev libsuitesparse-dev)
ci_pkgs=(clang libclang-rt-14-dev clang-format python3 gdb)

pkgs=("${build_pkgs[@]}")
case "${1:-}" in
  --ci) pkgs+=("${ci_pkgs[@]}") ;;
  "") ;;
  *) echo "usage: bash scripts/deps.sh [--ci]" >&2; exit 2 ;;
esac

if ! command -v dpkg-query >/dev/null; then
  # Not a Debian system: check by what the build looks for.
  miss=""
  for t in g++ cmake ninja; do command -v "$t" >/dev/null || miss="$miss $t"; done
  for h in /usr/include/suitesparse/klu.h /usr/include/gtest/gtest.h; do
    [ -f "$h" ] || [ -f "/usr/local/include/${h#/usr/include/}" ] || miss="$miss $(basename "$h")"
  done
  if [ -n "$miss" ]; then
    echo "The build needs:$miss (a C++20 compiler, CMake, Ninja, GoogleTest, SuiteSparse's KLU)." >&2
    exit 1
  fi
  exit 0
fi

need=()
for p in "${pkgs[@]}"; do
  [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" = "install ok installed" ] || need+=("$p")
done
[ ${#need[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
  sudo=(sudo -n)
else
  echo "The build needs these packages, which are not installed: ${need[*]}" >&2
  echo "Install them with:" >&2
  echo "  sudo apt-get update && sudo apt-get install -y ${need[*]}" >&2
  exit 1
fi
echo "Installing ${need[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${need[@]}" >/dev/null
