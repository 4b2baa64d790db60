#!/usr/bin/env bash
# Installs the library from a build into a scratch prefix, then builds a program outside the
# source tree against it, once with find_package and once with pkg-config, and runs both.
# ZELVOK_CONSUMER_FLAGS adds compiler flags to both (CI passes -fsanitize=thread).
# usage: run.sh BUILD_DIR CXX
set -euo pipefail
build=$1
cxx=$2
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
flags=${ZELVOK_CONSUMER_FLAGS:-}
expected="b Beta II IV I 01 01 01 22 VJNA AT BL DF GJ HM NW OP QY RZ VX"

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null

cmake -S "$here" -B "$scratch/cmake-build" -DCMAKE_PREFIX_PATH="$scratch/prefix" \
    -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" \
    >/dev/null
cmake --build "$scratch/cmake-build" >/dev/null
test "$("$scratch/cmake-build/consumer")" = "$expected"
echo "ok: find_package(zelvok) and two machines in two threads"

if command -v pkg-config >/dev/null; then
    export PKG_CONFIG_PATH="$scratch/prefix/lib/pkgconfig:$scratch/prefix/lib64/pkgconfig"
    # shellcheck disable=SC2046,SC2086  # the flags are words
    "$cxx" $flags -pthread "$here/main.cc" -o "$scratch/consumer-pc" \
        $(pkg-config --cflags --libs zelvok)
    test "$("$scratch/consumer-pc")" = "$expected"
    echo "ok: pkg-config --cflags --libs zelvok"
else
    echo "skipped: no pkg-config"
fi
