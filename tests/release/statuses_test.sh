#!/bin/bash
# What the release check promises beyond the hostile zips, on a release packed
# here from a commit of these sources (unsigned, checked without KEY, as root
# the way `make verify-release` runs after set-up): its statuses ("verified"
# only when wholly checked; REBUILD=no, other recorded tools and a BUILDINFO
# that is not the rebuild's each end otherwise), that an unsigned zip chooses
# no toolchain and starts no root, that a TMPDIR of another user's is refused
# by it and by `make dist`, that every process it starts after taking the
# caller's data runs as vornelle-verify, and that INT, TERM and HUP in the
# middle of a rebuild end every process of the check's with a line, not a
# traceback, leaving nothing outside its folder. Needs root, useradd and the
# vornelle-verify identity that set-up makes; exit 77 (skipped) without them.
#   statuses_test.sh SOURCE_DIR WORK_DIR
set -uo pipefail
src=$(cd "$1" && pwd)
work=$2
source "$src/tests/support/checks.sh"
skip() { echo "skipped: $*"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "the check drops root for vornelle-verify only when run as root"
id vornelle-verify >/dev/null 2>&1 || skip "no user vornelle-verify (set-up makes it: make setup)"
command -v useradd >/dev/null || skip "no useradd for a throwaway user"
fresh_work_folder "$work"
work=$(cd "$work" && pwd)
chmod 755 "$work"
reachable_work_folder work
trap remove_temporary_folders EXIT
quiet() { "$@" >/dev/null 2>&1; }

# A repository of these sources, and its release, unsigned.
repo=$work/repo
quiet repository_of_sources "$src" "$repo"
make -C "$repo" dist BUILD="$work/build" DIST="$work/dist" >"$work/dist.log" 2>&1 \
  || { cat "$work/dist.log"; exit 1; }
zip_name=$(python3 -I -B "$src/tools/lib/version.py" --zip-name)
zip=$work/dist/$zip_name
mkdir "$work/tmp" && chmod 1777 "$work/tmp"  # the check's TMPDIR, sticky as /tmp is
log=$work/verify.log
status=0
verify() {  # ZIP [OPTIONS...]: the check as make runs it, as root; $status, output in $log
  status=0
  (cd "$repo" && TMPDIR=$work/tmp release/verify.py --zip "$@") >"$log" 2>&1 || status=$?
}
ends_with() {  # STATUS PATTERN: the status and the last line
  [ "$status" -eq "$1" ] && tail -n 1 "$log" | grep -q -- "$2" || { cat "$log"; echo "(status $status)"; false; }
}
repacked() {  # NAME COMMAND: the genuine files changed by COMMAND (in their folder), resummed
  rm -rf "$work/$1" "$work/$1.zip" && mkdir "$work/$1" && (cd "$work/$1" && unzip -q "$zip" && eval "$2" \
    && sha256sum vornelle.exe README.md LICENSE BUILDINFO > SHA256SUMS) \
    && python3 -I -B "$src/release/release_zip.py" pack "$work/$1" "$work/$1.zip"
}

# Every process that the check starts, sampled while it runs: "USER COMMAND" per
# process that descends from it.
sample_start() {
  rm -f "$work/sampling"
  touch "$work/sampling"
  python3 -I - "$work/sampling" "$work/processes" "$work" <<'EOF' &
import os, pwd, sys, time
flag, out, work = sys.argv[1:]
seen = {}
while os.path.exists(flag):
    table = {}
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/stat" % pid) as file:
                fields = file.read().rsplit(")", 1)[1].split()
            if fields[0] == "Z":  # ended, its command line gone: seen while it ran
                continue
            with open("/proc/%s/cmdline" % pid, "rb") as file:
                command = file.read().replace(b"\0", b" ").decode(errors="replace")[:120]
            if not command:  # ending (its memory already gone): seen while it ran
                continue
            table[int(pid)] = (int(fields[1]), os.stat("/proc/%s" % pid).st_uid, command)
        except (OSError, IndexError):
            pass
    roots = [pid for pid, (_p, _u, c) in table.items() if "release/verify.py" in c and work in c]
    for pid, (ppid, uid, command) in table.items():
        up = pid
        while up in table and up not in roots and up > 1:
            up = table[up][0]
        if up in roots and pid not in roots:
            seen[(pid, command)] = pwd.getpwuid(uid).pw_name
    time.sleep(0.01)
with open(out, "w") as file:
    for (pid, command), user in sorted(seen.items()):
        file.write("%s %s\n" % (user, command))
EOF
  sampler=$!
}
sample_stop() { rm -f "$work/sampling"; wait "$sampler"; }

# --- Statuses -----------------------------------------------------------------
readme_lists() {  # each row of the table the check keeps, in README.md as it prints it
  local row
  while IFS= read -r row; do
    grep -qxF -- "$row" "$src/README.md" || { echo "README.md lacks: $row"; return 1; }
  done < <(python3 -I -B "$src/release/outcome.py" statuses)
}
check "README.md lists the check's statuses as release/outcome.py holds them" readme_lists
sample_start
verify "$zip"
sample_stop
check "the genuine zip without KEY and CA: status 4, NOT verified naming both" \
  ends_with 4 "^NOT verified: $zip_name: checksums' signer not checked (no KEY); exe not signed (checked: built from commit"
cat "$log"
echo "The processes the check started, with their users:"
sed 's/^/  /' "$work/processes"
check "it started processes as vornelle-verify (the rebuild among them)" \
  grep -q '^vornelle-verify cmake --preset i686' "$work/processes"
# As root it only takes the caller's data: git reads and packs the commit
# (bash runs the pipe to it). Everything else is vornelle-verify's.
root_processes() {
  grep '^root ' "$work/processes" \
    | grep -v -e '^root git ' -e '^root /usr/lib/git-core/git ' -e '^root bash -c echo "$1" | git '
}
check "no process it started ran as root but git reading and packing the caller's commit" \
  eval '[ -z "$(root_processes)" ] || { root_processes; false; }'
check "no process it started after reading the zip ran as root" \
  eval '! grep -q "^root .*\(osslsigncode\|sqv\|gpgv\|rebuild.sh\|cmake\|make\|diffoscope\|debian-root\)" "$work/processes"'

# A changed exe with a BUILDINFO that records another version, as an attacker
# would hand over to steer the check away from a rebuild.
other_tools='sed -i "s/^package cmake: .*/package cmake: 3.1.0-1/" BUILDINFO'
repacked patched 'printf "\x01" | dd of=vornelle.exe bs=1 seek=1280 conv=notrunc 2>/dev/null; '"$other_tools"
verify "$work/patched.zip" --rebuild no
check "REBUILD=no with a changed exe and other recorded tools: status 3, NOT verified, not rebuilt" \
  ends_with 3 "^NOT verified: patched.zip: vornelle.exe: not rebuilt because REBUILD=no"
repacked patched 'printf "\x01" | dd of=vornelle.exe bs=1 seek=1280 conv=notrunc 2>/dev/null'
verify "$work/patched.zip"
check "... and rebuilt on the recorded tools, the changed exe is refused: status 1" \
  eval 'ends_with 1 "FAILED: vornelle.exe without its signature differs from the rebuild"'

# An unsigned BUILDINFO naming other tools chooses nothing: no root is made,
# the build is this machine's, and the zip is not verified.
repacked other-tools "$other_tools"
for rebuild in auto root; do
  sample_start
  verify "$work/other-tools.zip" --rebuild "$rebuild" --mirror file:///nonexistent/debian
  sample_stop
  check "unsigned, other recorded tools, REBUILD=$rebuild: status 3, rebuilt here, nothing else" \
    ends_with 3 "^NOT verified: other-tools.zip: BUILDINFO: records other tools than this machine's (package cmake: 3.1.0-1)"
  check "... and no root maker ran" \
    eval '! grep -q "debian-root\|mmdebstrap\|debootstrap\|bwrap" "$work/processes"'
done

# Another CMake writes the build flags in other lines: on other recorded tools
# that leaves the zip not verified (status 3), on this machine's it is wrong.
other_flags='sed -i -e "s/^\(flags vornelle_runtime: CXX_FLAGS = .*\) -std=c++14\$/\1/" -e "/^flags vornelle_runtime: CXX_DEFINES/a flags vornelle_runtime: CXX_INCLUDES = -I<source>" BUILDINFO'
repacked other-flags "$other_tools; $other_flags"
verify "$work/other-flags.zip"
check "unsigned, other tools whose CMake writes other flags lines: status 3, NOT verified" \
  ends_with 3 "^NOT verified: other-flags.zip: BUILDINFO: records other tools than this machine's (package cmake: 3.1.0-1; the build flags its CMake writes)"
repacked same-tools-flags "$other_flags"
verify "$work/same-tools-flags.zip"
check "... the same change on this machine's tools: status 1, one line" \
  ends_with 1 "FAILED: BUILDINFO: not, byte for byte, what the rebuild on the same tools writes"
repacked flags-moved 'grep -v "^flags " BUILDINFO > moved; grep "^flags " BUILDINFO >> moved; mv moved BUILDINFO'
verify "$work/flags-moved.zip"
check "... and so is its flags lines moved, on this machine's tools: status 1" \
  ends_with 1 "FAILED: BUILDINFO: not, byte for byte, what the rebuild on the same tools writes"

# BUILDINFO is the rebuild's, line by line.
buildinfo_cases=(
  "an extra package line|sed -i 's/^\(package cmake: .*\)/\1\npackage evil-compiler: 1.0/' BUILDINFO|BUILDINFO: line [0-9]* (package evil-compiler: 1.0) is not the line the rebuild records there"
  "an archive dated in 2099|sed -i 's/archive dated [0-9]\{4\}/archive dated 2099/' BUILDINFO|BUILDINFO: its Debian archive is dated 2099-.*, after today"
  "a suite the project does not list|sed -i 's/^debian: [a-z]*,/debian: sid,/' BUILDINFO|BUILDINFO: Debian sid is not a release the project lists"
)
for case in "${buildinfo_cases[@]}"; do
  IFS='|' read -r what change expected <<<"$case"
  repacked buildinfo "$change"
  verify "$work/buildinfo.zip"
  check "BUILDINFO with $what: status 1, one line naming it" \
    eval 'ends_with 1 "FAILED: $expected" && [ "$(grep -c FAILED "$log")" -eq 1 ]'
done

# --- TMPDIR of another user's ---------------------------------------------------
other=vornelle-t$$
useradd --no-create-home --shell /usr/sbin/nologin "$other"
trap 'userdel "$other" 2>/dev/null; remove_temporary_folders' EXIT
mkdir -m 755 "$work/their-tmp" && chown "$other" "$work/their-tmp"
status=0
(cd "$repo" && TMPDIR=$work/their-tmp release/verify.py --zip "$zip") >"$log" 2>&1 || status=$?
check "a TMPDIR of another user's is refused by the check in one line, status 2" \
  ends_with 2 "FAILED: TMPDIR: $work/their-tmp, above it, belongs to user $other"
check "... and nothing is made in it" test -z "$(ls -A "$work/their-tmp")"
status=0
TMPDIR=$work/their-tmp make -C "$repo" dist BUILD="$work/build" DIST="$work/dist-theirs" \
  >"$log" 2>&1 || status=$?
check "make dist refuses it too, with no zip" \
  eval '[ $status -ne 0 ] && grep -q "^dist: TMPDIR: .*belongs to user $other" "$log" \
        && [ -z "$(ls -A "$work/their-tmp")" ] && [ ! -e "$work/dist-theirs/$zip_name" ]'
userdel "$other"
trap remove_temporary_folders EXIT

# --- INT, TERM and HUP in the middle of a rebuild --------------------------------
# The check's processes: any whose command or folder lies in its TMPDIR.
check_processes() {
  { pgrep -f -- "$work/tmp/"
    find /proc/[0-9]*/cwd -maxdepth 0 -lname "$work/tmp/*" 2>/dev/null | cut -d/ -f3; } | sort -u
}
rebuilding() { pgrep -f -- "$work/tmp/.*build" >/dev/null; }
before=$(git -C "$repo" status --porcelain | md5sum)
for signal in INT TERM HUP; do
  (cd "$repo" && TMPDIR=$work/tmp exec release/verify.py --zip "$zip") >"$log" 2>&1 &
  pid=$!
  for _ in $(seq 600); do rebuilding && break; sleep 0.05; done
  rebuilding && was=rebuilding || was="not yet rebuilding"
  kill -s "$signal" "$pid"
  status=0
  wait "$pid" || status=$?
  number=$(kill -l "$signal")
  check "$signal in the middle of a rebuild ($was): status $((128 + number)), a line, no traceback" \
    eval '[ "$was" = rebuilding ] && ends_with $((128 + number)) "^NOT verified: stopped by $signal" \
          && ! grep -q Traceback "$log"'
  sleep 0.5
  check "... no process of the check's is left" eval '[ -z "$(check_processes)" ]'
  check "... its folder is gone, and nothing was written outside it" \
    eval '[ -z "$(ls -A "$work/tmp")" ] && [ "$(git -C "$repo" status --porcelain | md5sum)" = "$before" ]'
done

checks_summary
