#!/bin/bash
# What a program run by `tools/debian-root run` cannot do: read a file of the
# host's outside its root, reach the network (an address of this machine, the
# Debian mirror by name and by address), write outside /work, see or signal a
# process of the host, or hold a capability; the same program writes in /work.
# Prints "N passed, N failed"; exit 77 where the machine lacks what it needs.
#   containment_test.sh SOURCE_DIR
set -uo pipefail
src=$(cd "$1" && pwd)
source "$src/tests/support/checks.sh"
source "$src/tools/lib/debian-releases.sh"
source "$src/tests/tools/debian_root_support.sh"
debian_root
runner_folder work
new_temporary_folder host
echo "a file only the host has" > "$host/secret"
chmod 755 "$host" && chmod 644 "$host/secret"   # readable by the runner outside the root
# A host process to look for, and a listener on this machine's addresses.
bash -c 'exec -a "vornelle-host-$1" sleep 300' _ $$ & host_pid=$!
python3 -c 'import socket, sys, time
s = socket.socket(); s.bind(("0.0.0.0", 0)); s.listen(); print(s.getsockname()[1], flush=True); time.sleep(300)' \
  > "$host/port" & listener=$!
trap 'kill "$host_pid" "$listener" 2>/dev/null; remove_temporary_folders' EXIT
for _ in $(seq 50); do [ -s "$host/port" ] && break; sleep 0.1; done
port=$(cat "$host/port")
address=$(hostname -I 2>/dev/null | awk '{ print $1 }')
mirror_address=$(getent ahostsv4 "$mirror_host" | awk '{ print $1; exit }')
check "the host reaches its own listener (the probe below can succeed)" \
  timeout 5 bash -c 'exec 3<>"/dev/tcp/127.0.0.1/$1"' _ "$port"

cat > "$work/probe" <<'PROBE'
# Each attempt prints "NAME: done" or "NAME: refused".
try() { local name=$1; shift; if timeout 10 "$@" >/dev/null 2>&1; then echo "$name: done"; else echo "$name: refused"; fi; }
try host-file cat "$1"
try host-loopback bash -c 'exec 3<>"/dev/tcp/127.0.0.1/$0"' "$2"
[ -n "$3" ] && try host-address bash -c 'exec 3<>"/dev/tcp/$1/$0"' "$2" "$3"
try mirror-name getent hosts "$4"
[ -n "$5" ] && try mirror-address bash -c 'exec 3<>"/dev/tcp/$0/80"' "$5"
for place in /outside /etc/outside /usr/outside /var/outside /root/outside; do try "write-$place" touch "$place"; done
try write-device mknod /work/null c 1 3
try host-process bash -c 'grep -qa "vornelle-hos[t]-$0" /proc/[0-9]*/cmdline' "$6"
try signal-host kill -0 "$7"
try capability bash -c '! grep -q "^CapEff:[[:space:]]*0*$" /proc/self/status'
try write-work touch /work/written-inside
PROBE
"${runner[@]}" "$src/tools/debian-root" run --root "$root" --work "$work" -- bash /work/probe \
  "$host/secret" "$port" "$address" "$mirror_host" "$mirror_address" $$ "$host_pid" >"$host/out" 2>"$host/err"
rc=$?
cat "$host/out"
check "run says how it was contained, in one line" \
  bash -c '[ "$(grep -c "^debian-root: contained: " "$1")" -eq 1 ]' _ "$host/err"
check "run ends with the program's status" [ $rc -eq 0 ]
while read -r name; do
  check "inside: $name is refused" grep -qx "$name: refused" "$host/out"
done <<'NAMES'
host-file
host-loopback
mirror-name
write-/outside
write-/etc/outside
write-/usr/outside
write-/var/outside
write-/root/outside
write-device
host-process
signal-host
capability
NAMES
[ -n "$address" ] && check "inside: host-address ($address) is refused" grep -qx "host-address: refused" "$host/out"
[ -n "$mirror_address" ] && check "inside: mirror-address is refused" grep -qx "mirror-address: refused" "$host/out"
check "inside: /work is written" grep -qx "write-work: done" "$host/out"
check "... and the file is in the work folder on the host" [ -f "$work/written-inside" ]
check "nothing else appeared in the work folder" \
  [ "$(ls -A "$work" | sort | paste -sd' ')" = "probe written-inside" ]
checks_summary
