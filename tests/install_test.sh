#!/usr/bin/env bash
# Installs the build into a scratch prefix and packages it: the program, its manual page and
# its completion land where they should, the installed program runs, and the completion
# completes. usage: install_test.sh BUILD_DIR
set -euo pipefail
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
check() {  # description, then a command that must succeed
    local what=$1
    shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}

cmake --install "$build" --prefix "$scratch/p" >/dev/null
check "bin/zelvok is installed" test -x "$scratch/p/bin/zelvok"
check "the manual page is installed" test -f "$scratch/p/share/man/man1/zelvok.1"
check "the completion is installed" test -f "$scratch/p/share/bash-completion/completions/zelvok"
check "the installed zelvok runs" test "$(echo HELLO | "$scratch/p/bin/zelvok" -f)" = ILBDA

complete_words() {  # the completions offered for the words given, the last being completed
    bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _zelvok
             printf "%s\n" "${COMPREPLY[@]}"' bash "$scratch/p/share/bash-completion/completions/zelvok" "$@"
}
check "--k completes to --key" test "$(complete_words zelvok --k)" = --key
check "--f completes to --filter" test "$(complete_words zelvok --f)" = --filter
check "nothing after -k" test -z "$(complete_words zelvok -k "")"
touch "$scratch/message.txt"
check "file names for operands" test "$(cd "$scratch" && complete_words zelvok mess)" = message.txt

if command -v dpkg-deb >/dev/null; then
    (cd "$build" && cpack -G DEB -B "$scratch/deb" >/dev/null)
    deb=$(ls "$scratch"/deb/*.deb)
    contents=$(dpkg-deb -c "$deb")
    for f in ./usr/bin/zelvok ./usr/share/man/man1/zelvok.1 ./usr/share/bash-completion/completions/zelvok; do
        check "the package holds $f" grep -q " $f\$" <<<"$contents"
    done
    check "the package is version 1.04" test "$(dpkg-deb -f "$deb" Version)" = 1.04
    for field in Package Maintainer Description; do
        check "the package has a $field field" test -n "$(dpkg-deb -f "$deb" "$field")"
    done
else
    echo "skipped: no dpkg-deb to build and read the package"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures install checks failed"
    exit 1
fi
