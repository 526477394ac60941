#!/bin/bash
# `tools/debian-root make` takes a root only from an archive that Debian's
# keyring signs: a mirror (a folder here, no network) whose Release is signed
# by another key, or not signed, is refused with exit 1, and no root is cached.
# Prints "N passed, N failed"; exit 77 where the machine lacks what it needs.
#   debian_root_keyring_test.sh SOURCE_DIR
set -uo pipefail
src=$(cd "$1" && pwd)
source "$src/tests/support/checks.sh"
source "$src/tools/lib/debian-releases.sh"
source "$src/tests/tools/debian_root_support.sh"
command -v gpg >/dev/null || skip "gpg is not installed"
runner_folder cache
new_temporary_folder mirror
new_temporary_folder gnupg
chmod 755 "$mirror"   # the maker reads it as the runner's subordinate root
suite=$(debian_newest) arch=$(dpkg --print-architecture)
export GNUPGHOME=$gnupg
timeout 60 gpg --batch --quiet --passphrase '' --quick-gen-key "Not Debian <not-debian@example.invalid>" \
  default default never 2>/dev/null || { echo "gpg cannot make a key"; exit 1; }
# archive SIGNED|UNSIGNED: a mirror that holds SUITE and SUITE-updates, empty.
archive() {
  local s dir
  rm -rf -- "$mirror/dists"
  for s in "$suite" "$suite-updates"; do
    dir=$mirror/dists/$s
    mkdir -p "$dir/main/binary-$arch" && : > "$dir/main/binary-$arch/Packages"
    { printf '%s\n' "Origin: Debian" "Suite: $s" "Codename: $s" "Date: $(date -uR)" \
        "Architectures: $arch" "Components: main" "SHA256:"
      printf ' %s 0 main/binary-%s/Packages\n' "$(sha256sum <"$dir/main/binary-$arch/Packages" | cut -d' ' -f1)" "$arch"
    } > "$dir/Release"
    [ "$1" = SIGNED ] && timeout 60 gpg --batch --quiet --clearsign -o "$dir/InRelease" "$dir/Release"
  done
  chmod -R a+rX "$mirror"
}
for kind in SIGNED UNSIGNED; do
  archive $kind
  out=$("${runner[@]}" "$debian_root_tool" make --suite "$suite" --mirror "file://$mirror" \
          --cache "$cache" 2>"$gnupg/err")
  rc=$?
  what=$([ $kind = SIGNED ] && echo "signed by another key" || echo "not signed")
  check "a Release $what is refused: exit 1" [ $rc -eq 1 ]
  check "... apt says why" grep -qE "NO_PUBKEY|is not signed" "$gnupg/err" || cat "$gnupg/err"
  check "... and no root is cached" [ -z "$out$(ls -A "$cache")" ]
done
checks_summary
