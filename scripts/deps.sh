#!/usr/bin/env bash
# Installs, from Debian's packages, what the named parts of the build need and
# the machine lacks: linux (default), windows, arm64, package, bench.
set -euo pipefail

packages=(cmake ninja-build g++ libgtest-dev strace binutils valgrind clang libclang-rt-14-dev
  clang-format clang-tidy git liburing-dev zsh
  python3-dev pybind11-dev python3-pytest python3-distributed python3-setuptools python3-pip
  python3-venv bash-completion
  fp-compiler mono-mcs mono-runtime)
for part in "$@"; do
  case "$part" in
    linux) ;;
    windows) packages+=(g++-mingw-w64-x86-64-posix wine wine64 googletest python3) ;;
    # A cross build for 64-bit Arm, its tests run under qemu-user; GoogleTest
    # from its sources, as for Windows.
    arm64) packages+=(g++-aarch64-linux-gnu qemu-user-static googletest) ;;
    package) packages+=(mandoc unzip pkg-config groff-base dpkg-dev lintian devscripts
      diffoscope-minimal faketime) ;;
    bench) packages+=(hyperfine valgrind xxhash b3sum gnuplot-nox libbenchmark-dev python3 time) ;;
    *) echo "deps.sh: unknown part '$part'" >&2; exit 2 ;;
  esac
done

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed' ||
    missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "deps.sh: installing ${missing[*]}" >&2
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
