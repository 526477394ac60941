#!/bin/bash
# `make reprotest` makes and probes nothing that another user may write: its
# FUSE probe folder and mount point, and what it leaves in BUILD/reprotest.
# Stand-ins for disorderfs (recording the folders it is given), reprotest and
# the other variations' programs keep it fast. Prints "N passed, N failed".
#   reprotest_probe_test.sh SOURCE_DIR
set -uo pipefail
src=$(cd "$1" && pwd)
source "$src/tests/support/checks.sh"
new_temporary_folder work
mkdir "$work/bin"
cat > "$work/bin/disorderfs" <<STANDIN
#!/bin/sh
# Records each folder it is given and the one above, then fails as without FUSE.
for a; do case \$a in /*) stat -c '%a %U %n' -- "\$a" "\$(dirname -- "\$a")" >> "$work/probed" ;; esac; done
exit 1
STANDIN
for program in reprotest faketime setarch fusermount; do printf '#!/bin/sh\nexit 0\n' > "$work/bin/$program"; done
chmod 755 "$work/bin"/*
PATH=$work/bin:$PATH BUILD=$work/build "$src/tools/reprotest" >"$work/out" 2>&1
check "the FUSE probe ran" [ -s "$work/probed" ]
check "no folder it probes may be written by another user" \
  bash -c '! grep -E "^[0-7]*[2367][0-7] |^[0-7]*[2367] " "$1"' _ "$work/probed"
others=$(find "$work/build/reprotest" ! -type l -perm /022 | head -n3)
check "nothing it leaves may be written by another user${others:+ ($others)}" [ -z "$others" ]
checks_summary
