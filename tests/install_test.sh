#!/usr/bin/env bash
# Installs the build into a scratch prefix and packages it: the programs, their manual pages and
# completions land where they should, the installed program runs, a stripped install keeps no
# symbols, and the Debian package holds what it should, built as it should, and passes lintian
# where lintian is installed. usage: install_test.sh BUILD_DIR VERSION hardened|unhardened
set -euo pipefail
build=$1
version=$2
hardening=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
check() {  # description, then a command that must succeed
    local what=$1
    shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
lacks_sections() {  # ELF file, then the sections it must not have
    local file=$1 section
    shift
    for section; do
        if readelf -SW "$file" | grep -qF " $section "; then return 1; fi
    done
}
lacks_match() {  # extended regular expression, file
    ! grep -qE "$1" "$2"
}

cmake --install "$build" --prefix "$scratch/p" >/dev/null
for f in bin/zelvok share/man/man1/zelvok.1.gz share/bash-completion/completions/zelvok \
         share/doc/zelvok/copyright share/doc/zelvok/changelog.gz; do
    check "$f is installed" test -f "$scratch/p/$f"
done
for f in share/zelvok/zelvok-search-parallel share/zelvok/zelvok-search-slurm; do
    check "$f is installed, executable" test -x "$scratch/p/$f"
done
check "the installed zelvok runs" test "$(echo HELLO | "$scratch/p/bin/zelvok" -f)" = ILBDA
check "the manual page names version $version" \
    grep -q "^\.Os zelvok $version\$" <(gzip -dc "$scratch/p/share/man/man1/zelvok.1.gz")

cmake --install "$build" --prefix "$scratch/s" --strip >/dev/null
for program in "$scratch"/s/bin/*; do
    check "--strip leaves ${program##*/} no symbol table and no .comment" \
        lacks_sections "$program" .symtab .comment
done

if ! command -v dpkg-deb >/dev/null; then
    echo "skipped: no dpkg-deb to build and read the package"
    exit $((failures != 0))
fi
(cd "$build" && cpack -G DEB -B "$scratch/deb" >/dev/null)
deb=$(ls "$scratch"/deb/*.deb)
dpkg-deb -x "$deb" "$scratch/x"
check "the package is version $version" test "$(dpkg-deb -f "$deb" Version)" = "$version"
for field in Package Maintainer Description Section Depends; do
    check "the package has a $field field" test -n "$(dpkg-deb -f "$deb" "$field")"
done
dpkg-deb -f "$deb" Description >"$scratch/description"
check "the description's lines fit in 80 columns" lacks_match ".{81}" "$scratch/description"
doc=$scratch/x/usr/share/doc/zelvok
check "the copyright file is machine-readable" \
    grep -q "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$" \
    "$doc/copyright"
check "the changelog's latest entry is version $version" \
    test "$(gzip -dc "$doc/changelog.gz" | head -n 1 | cut -d ' ' -f 2)" = "($version)"
for page in "$scratch"/x/usr/share/man/man*/*; do
    check "${page#"$scratch/x"} is compressed" gzip -t "$page"
done
for program in "$scratch"/x/usr/bin/*; do
    name=${program#"$scratch/x"}
    check "$name has its manual page" \
        test -f "$scratch/x/usr/share/man/man1/${program##*/}.1.gz"
    check "$name is stripped, .comment too" lacks_sections "$program" .symtab .comment
    check "$name is position-independent" grep -q "DYN (Position-Independent" \
        <(readelf -hW "$program")
    if [ "$hardening" = hardened ]; then
        check "$name binds at start" grep -q "BIND_NOW" <(readelf -dW "$program")
        check "$name has read-only relocations" grep -q "GNU_RELRO" <(readelf -lW "$program")
        check "$name calls fortified functions" grep -q "_chk@" <(readelf --dyn-syms -W "$program")
    fi
done
check "the packaged zelvok runs" test "$(echo HELLO | "$scratch/x/usr/bin/zelvok" -f)" = ILBDA

if command -v lintian >/dev/null; then
    lintian -I -E --pedantic "$deb" 2>/dev/null | tee "$scratch/lintian"
    check "lintian finds no error or warning" lacks_match "^[EW]: " "$scratch/lintian"
else
    echo "skipped: no lintian to check the package"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures install checks failed"
    exit 1
fi
