#!/bin/bash
# The life of `tools/debian-root run` is its caller's: INT to the caller's
# process group (Ctrl+C), TERM, HUP or KILL to the caller alone, in the middle
# of a long command, leave no process of the run and no file outside /work (the
# unpacked root in TMPDIR is gone). Prints "N passed, N failed"; exit 77 where
# the machine lacks what it needs.
#   debian_root_signals_test.sh SOURCE_DIR
set -uo pipefail
src=$(cd "$1" && pwd)
source "$src/tests/support/checks.sh"
source "$src/tools/lib/debian-releases.sh"
source "$src/tests/tools/debian_root_support.sh"
debian_root
runner_folder base
source "$src/tools/lib/processes.sh"
descendants() {  # PID: it and every process below it
  local pid=$1 child
  echo "$pid"
  for child in $(cat /proc/"$pid"/task/*/children 2>/dev/null); do descendants "$child"; done
}
alive() { local p; for p in "$@"; do [ -e "/proc/$p" ] && ! grep -q '^State:.*Z' "/proc/$p/status" 2>/dev/null && return 0; done; return 1; }
none_alive() { ! alive "$@"; }
marked() { grep -qa "vornelle-lon[g]-$$" /proc/[0-9]*/cmdline 2>/dev/null; }
unmarked() { ! marked; }
for signal in INT TERM HUP KILL; do
  work=$base/work-$signal tmp=$base/tmp-$signal
  "${runner[@]}" mkdir -m 700 "$work" "$tmp"
  # With INT as a terminal leaves it (a script's background job would ignore it).
  start_child setsid "${runner[@]}" TMPDIR="$tmp" bash -c 'echo $$ >"$1/caller"; shift
    "$@"; echo "the caller goes on"' _ "$base" "$src/tools/debian-root" run --root "$root" --work "$work" \
    -- bash -c 'touch /work/started; exec -a "vornelle-long-$0" sleep 300' $$ >/dev/null 2>&1 &
  wait_until 120 test -e "$work/started"
  caller=$(cat "$base/caller")
  mapfile -t run < <(descendants "$caller")
  check "$signal: the long command runs, in ${#run[@]} processes" marked
  if [ $signal = INT ]; then kill -INT -- "-$caller"; else kill "-$signal" "$caller"; fi
  wait_until 30 none_alive "${run[@]:1}"
  check "$signal: no process of the run is left" none_alive "${run[@]:1}"
  check "$signal: the long command is gone" unmarked
  check "$signal: nothing is left in TMPDIR" [ -z "$(ls -A "$tmp")" ]
  check "$signal: /work holds only what the command wrote" [ "$(ls -A "$work")" = started ]
  kill -KILL "${run[@]:1}" 2>/dev/null   # by id, whatever a failure above left
  wait
done
checks_summary
