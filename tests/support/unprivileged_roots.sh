# Whether this machine can make Debian roots as the release check's unprivileged
# user does (tools/debian-root: mmdebstrap in unshare mode, bubblewrap): sets
# runner (the command prefix that runs as that user: vornelle-verify when the
# test runs as root, else the caller), runner_name and runner_cache, or exits
# 77, skipped, with the reason. Source it after checks.sh.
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
# mmdebstrap maps the subordinate ids through the set-uid newuidmap (refused, for
# one, inside a sandbox that sets no_new_privs).
why=$("${runner[@]}" timeout 20 unshare --map-auto --map-root-user true 2>&1) \
  || skip "user $runner_name cannot map its subordinate ids here (${why:-unshare failed})"

