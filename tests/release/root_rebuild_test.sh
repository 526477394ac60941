#!/bin/bash
# The release check's rebuild in a minimal root of the recorded Debian
# release, for real: a release packed here from a commit of these sources, its
# SHA256SUMS signed with a throwaway key and its exe with a throwaway CA, is
# "verified" with KEY, CA and REBUILD=root, the exe built in a root made by
# tools/debian-root as the check's unprivileged user, and the line says where and
# how it was contained; the same release signed again recording a version that
# the mirror lacks ends "NOT verified" naming the root it could not make. Needs
# mmdebstrap, bubblewrap, a user namespace, the vornelle-verify identity (as
# root) and a Debian mirror; exit 77, skipped, without them. A few minutes the
# first time; the root is cached.
#   root_rebuild_test.sh SOURCE_DIR WORK_DIR
set -uo pipefail
src=$(cd "$1" && pwd)
work=$2
source "$src/tests/support/checks.sh"
source "$src/tests/support/unprivileged_roots.sh"
fresh_work_folder "$work"
work=$(cd "$work" && pwd)
chmod 755 "$work"
reachable_work_folder work
quiet() { "$@" >/dev/null 2>&1; }

export GNUPGHOME
GNUPGHOME=$(mktemp -d /tmp/vornelle-gpg.XXXXXX)
trap 'gpgconf --kill all; rm -rf -- "$GNUPGHOME"; remove_temporary_folders' EXIT
quiet gpg --batch --pinentry-mode loopback --passphrase '' --quick-gen-key \
  "Vornelle Test Release <release@example.invalid>" rsa2048 sign 1d
key=$(gpg --batch --with-colons --list-keys | awk -F: '/^fpr/ {print $10; exit}')
keys=$work/keys
mkdir "$keys"
printf '[root]\nbasicConstraints = critical,CA:true\nkeyUsage = critical,keyCertSign\n[signer]\nbasicConstraints = critical,CA:false\nkeyUsage = critical,digitalSignature\nextendedKeyUsage = codeSigning\n' > "$keys/x509.cnf"
quiet openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=root -keyout "$keys/root.key" \
  -out "$keys/root.pem" -config "$keys/x509.cnf" -extensions root
quiet openssl req -newkey rsa:2048 -nodes -subj "/CN=Vornelle Test Signer" -keyout "$keys/signer.key" \
  -out "$keys/signer.csr"
quiet openssl x509 -req -in "$keys/signer.csr" -CA "$keys/root.pem" -CAkey "$keys/root.key" \
  -CAcreateserial -days 2 -extfile "$keys/x509.cnf" -extensions signer -out "$keys/signer.pem"

repo=$work/repo
quiet repository_of_sources "$src" "$repo"
make -C "$repo" dist BUILD="$work/build" DIST="$work/dist" SIGN_KEY="$keys/signer.key" \
  SIGN_CERT="$keys/signer.pem" SIGN_CA="$keys/root.pem" SIGN_GPG_KEY="$key" >"$work/dist.log" 2>&1 \
  || { cat "$work/dist.log"; exit 1; }
zip=$work/dist/$(python3 -I -B "$src/tools/lib/version.py" --zip-name)
debian=$(unzip -p "$zip" BUILDINFO | sed -n 's/^debian: \([a-z0-9]*\), archive dated .*/\1/p')
[ -n "$debian" ] || skip "this machine's tools came from no Debian archive its apt lists hold"
"$src/tools/debian-mirror" --suite "$debian" >/dev/null 2>&1 \
  || skip "no apt source of this machine names a Debian mirror for $debian"
mkdir "$work/tmp" && chmod 1777 "$work/tmp"
log=$work/verify.log
verify() {  # ZIP: with KEY, CA and REBUILD=root; $status, the output in $log
  status=0
  (cd "$repo" && TMPDIR=$work/tmp release/verify.py --zip "$1" --key "$key" \
     --ca "$keys/root.pem" --rebuild root) >"$log" 2>&1 || status=$?
}

start=$(date +%s)
verify "$zip"
echo "  (the check with its rebuild in a root took $(( $(date +%s) - start )) s)"
cat "$log"
if grep -q "debian-root: NOT contained\|could not make it: .*\(mirror\|Temporary failure\|resolve\)" "$log"; then
  skip "no root could be made here: $(tail -n 1 "$log")"
fi
check "the genuine release is verified (status 0) with the commit built in a root" \
  eval '[ $status -eq 0 ] && tail -n 1 "$log" | grep -q "^verified: .*: built from commit"'
check "... a root of Debian $debian, unprivileged and cut off, as its line says" \
  grep -q "rebuilt in a root of Debian $debian, archive dated .*(debian-root: contained: user namespace, no capability, no network" "$log"

# The same release, its BUILDINFO recording a cmake that no mirror holds, signed again.
rm -rf "$work/gone" && mkdir "$work/gone" && (cd "$work/gone" && unzip -q "$zip" \
  && sed -i 's/^package cmake: /package cmake: 0.0-gone~/' BUILDINFO \
  && sha256sum vornelle.exe README.md LICENSE BUILDINFO > SHA256SUMS && rm SHA256SUMS.asc \
  && quiet gpg --batch --local-user "$key" --armor --detach-sign --output SHA256SUMS.asc SHA256SUMS) \
  && python3 -I -B "$src/release/release_zip.py" pack "$work/gone" "$work/gone.zip"
verify "$work/gone.zip"
tail -n 1 "$log"
check "a recorded version the mirror lacks: NOT verified (status 3), naming the root it could not make" \
  eval '[ $status -eq 3 ] && tail -n 1 "$log" | grep -q "^NOT verified: .*not rebuilt in a Debian $debian root because .*cmake"'
check "nothing is left in the check's TMPDIR" [ -z "$(ls -A "$work/tmp")" ]
checks_summary
