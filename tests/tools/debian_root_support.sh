# For the tests of tools/debian-root: its runner (vornelle-verify when the test
# runs as root, as the release check runs it; else the caller), a folder of the
# runner's, and a root of this machine's Debian release (made once, then cached).
# Source it after checks.sh; it exits 77 with the reason where the machine lacks something.
skip() { echo "skipped: $*"; exit 77; }
for program in bwrap mmdebstrap newuidmap setpriv; do
  command -v "$program" >/dev/null || skip "$program is not installed (tools/setup brings it)"
done
runner=() runner_name=$(id -un) runner_cache=${XDG_CACHE_HOME:-$HOME/.cache}/vornelle/roots
if [ "$(id -u)" -eq 0 ]; then
  getent passwd vornelle-verify >/dev/null || skip "there is no user vornelle-verify (tools/setup makes it)"
  runner_name=vornelle-verify runner_cache=/var/lib/vornelle-verify/.cache/vornelle/roots
  # setpriv, not runuser: it forks nothing, so the runner's process is the caller's.
  runner=(setpriv --reuid=vornelle-verify --regid=vornelle-verify --clear-groups
          env HOME=/var/lib/vornelle-verify)
fi
grep -q "^$runner_name:" /etc/subuid || skip "user $runner_name has no subordinate id range (/etc/subuid)"
why=$("${runner[@]}" timeout 20 bwrap --unshare-all --ro-bind / / true 2>&1) \
  || skip "no user namespace can be made here (${why:-bwrap failed})"

# runner_folder VAR: a new folder of the runner's, mode 700, removed at the end.
runner_folder() {
  new_temporary_folder "$1"
  [ -z "${runner[*]}" ] || chown "$runner_name:" "${!1}"
}
# debian_root: sets suite, mirror and root (the tarball) for this machine's release.
debian_root() {
  suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  debian_version "$suite" >/dev/null || suite=$(debian_newest)
  mirror=$("$src/tools/debian-mirror" --suite "$suite" 2>/dev/null) || skip "no Debian mirror in this machine's apt sources"
  mirror_host=$(sed -E 's|^[a-z]+://([^/:]+).*|\1|' <<<"$mirror")
  timeout 10 bash -c 'exec 3<>"/dev/tcp/$1/80"' _ "$mirror_host" 2>/dev/null \
    || skip "no route to the Debian mirror $mirror"
  root=$("${runner[@]}" "$src/tools/debian-root" make --suite "$suite" --mirror "$mirror" \
           --cache "$runner_cache" | tail -n1) && [ -f "$root" ] \
    || { echo "debian-root make failed"; exit 1; }
}
