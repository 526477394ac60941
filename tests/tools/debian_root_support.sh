# For the tests of tools/debian-root: its runner (vornelle-verify when the test
# runs as root, as the release check runs it; else the caller), a copy of the
# maker it can reach, folders of the runner's, and a root of this machine's Debian
# release (made once, then cached).
# Source it after checks.sh; it exits 77 with the reason where the machine lacks something.
source "$src/tests/support/unprivileged_roots.sh"
# runner_folder VAR: a new folder of the runner's, mode 700, removed at the end.
runner_folder() {
  new_temporary_folder "$1"
  [ -z "${runner[*]}" ] || chown "$runner_name:" "${!1}"
}
# The maker as the runner reaches it, wherever the checkout is (/root is closed).
runner_folder copy
cp -r -- "$src/tools" "$copy/" || exit 1
[ -z "${runner[*]}" ] || chown -R "$runner_name:" "$copy"
debian_root_tool=$copy/tools/debian-root
# debian_root: sets suite, mirror and root (the tarball) for this machine's release.
debian_root() {
  suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  debian_version "$suite" >/dev/null || suite=$(debian_newest)
  mirror=$("$src/tools/debian-mirror" --suite "$suite" 2>/dev/null) || skip "no Debian mirror in this machine's apt sources"
  mirror_host=$(sed -E 's|^[a-z]+://([^/:]+).*|\1|' <<<"$mirror")
  timeout 10 bash -c 'exec 3<>"/dev/tcp/$1/80"' _ "$mirror_host" 2>/dev/null \
    || skip "no route to the Debian mirror $mirror"
  root=$("${runner[@]}" "$debian_root_tool" make --suite "$suite" --mirror "$mirror" \
           --cache "$runner_cache" | tail -n1) && [ -f "$root" ] \
    || { echo "debian-root make failed"; exit 1; }
}
