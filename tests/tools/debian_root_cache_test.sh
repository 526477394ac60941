#!/bin/bash
# The cache of `tools/debian-root make`: a root's origin beside it names its
# suite, archive date, mirror, pinned packages and hash; the same inputs take the
# cached root, a tarball changed by one byte is not used but made again, a
# version the mirror lacks exits 3 naming it, and a cache folder others may
# write is refused. Prints "N passed, N failed"; exit 77 where the machine lacks
# what it needs (makes two roots: a few minutes).
#   debian_root_cache_test.sh SOURCE_DIR
set -uo pipefail
src=$(cd "$1" && pwd)
source "$src/tests/support/checks.sh"
source "$src/tools/lib/debian-releases.sh"
source "$src/tests/tools/debian_root_support.sh"
debian_root
runner_folder work
runner_folder cache
origin() { sed -n "s/^$1: //p" "${2%.tar}.origin"; }
make_root() {  # ARGS...: the tarball's path in $made, exit in $status, messages in $work/err
  made=$("${runner[@]}" "$src/tools/debian-root" make --suite "$suite" --mirror "$mirror" \
           --cache "$cache" "$@" 2>"$work/err")
  status=$? made=${made##*$'\n'}
}
check "the origin names the suite" [ "$(origin suite "$root")" = "$suite" ]
check "... the mirror" [ "$(origin mirror "$root")" = "$mirror" ]
check "... the archive date" grep -qE '^archive date: [0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]{8}Z$' "${root%.tar}.origin"
check "... and the tarball's hash" [ "$(origin sha256 "$root")" = "$(sha256sum <"$root" | cut -d' ' -f1)" ]

version=$("${runner[@]}" "$src/tools/debian-root" run --root "$root" --work "$work" -- \
            dpkg-query -W -f='${Version}' make 2>/dev/null)
make_root --package "make=$version"
check "a pinned root is made (make $version)" grep -q "making" "$work/err"
check "... its origin names the package as installed" [ "$(origin package "$made")" = "make=$version" ]
first=$made
make_root --package "make=$version"
check "the same inputs take the cached root" bash -c '[ "$1" = "$2" ] && ! grep -q making "$3"' _ "$made" "$first" "$work/err"
printf '\x5a' | "${runner[@]}" dd of="$made" bs=1 seek=100000 conv=notrunc status=none
printf '\xa5' | "${runner[@]}" dd of="$made" bs=1 seek=100001 conv=notrunc status=none
make_root --package "make=$version"
check "a tarball changed by a byte is not used: the root is made again" grep -q "making" "$work/err"
check "... and matches its origin's hash" [ "$(origin sha256 "$made")" = "$(sha256sum <"$made" | cut -d' ' -f1)" ]
make_root --package make=0.0-vornelle
check "a version the mirror lacks exits 3" [ "$status" -eq 3 ]
check "... naming it" grep -qx "missing: make 0.0-vornelle" "$work/err"
chmod 777 "$cache"
make_root
check "a cache folder others may write is refused in one line" \
  bash -c '[ "$1" -eq 1 ] && [ "$(wc -l <"$2")" -eq 1 ] && grep -q "may be written by others" "$2"' _ "$status" "$work/err"
checks_summary
