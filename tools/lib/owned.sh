# Whether a folder from outside is the caller's to act on (build root, DIST, Wine
# prefix, GnuPG home, TMPDIR, a root cache): one that the caller owns, not a link,
# that neither group nor others may write, below folders each owned by root or
# the caller and not writable by others unless sticky (as /tmp: others can then
# neither rename nor replace what the caller owns there); a link above counts
# when root or the caller made it. A folder not there yet is the caller's when
# those above are. A mark (MARK, a file in it) counts only as a regular file so
# held, of at most 64 bytes. Source it, or run tools/lib/owned.sh FOLDER [MARK]:
# it prints the refusal, exit 1.

# owned_refusal FOLDER: nothing and true when FOLDER is the caller's to act on,
# else one line saying why and false.
owned_refusal() {
  local path=$1 above up real
  [[ $path = /* ]] || path=$PWD/$path
  if [ -e "$path" ] || [ -L "$path" ]; then _owned_entry "$path" folder || return 1; fi
  # The folders above, each as it is named and as it lies on disk.
  above=$(dirname -- "$path")
  while [ ! -e "$above" ]; do above=$(dirname -- "$above"); done
  real=$(cd -P -- "$above" 2>/dev/null && pwd) || { echo "$above cannot be entered by you"; return 1; }
  for up in "$above" "$real"; do
    while _owned_entry "$up" above || return 1; [ "$up" != / ]; do up=$(dirname -- "$up"); done
  done
}

# private_folder BASE PREFIX: makes and prints a new folder BASE/PREFIX.XXXXXX
# (mode 700) when BASE may hold one by the rule above (TMPDIR, a cache; /tmp
# serves, being sticky); else one line and false.
private_folder() {
  owned_refusal "$1/$2.new" || return 1
  mktemp -d -- "$1/$2.XXXXXX" 2>/dev/null || { echo "$1: no folder can be made there"; return 1; }
}

# mark_content FOLDER MARK: the mark's content, when it is a mark that counts.
mark_content() {
  local mark=$1/$2
  [ -f "$mark" ] && ! [ -L "$mark" ] && _owned_entry "$mark" mark >/dev/null \
    && [ "$(stat -c %s -- "$mark")" -le 64 ] && cat -- "$mark"
}

# _owned_entry PATH folder|above|mark: the rule for one entry.
_owned_entry() {
  local path=$1 kind=$2 me owner mode type
  me=$(id -u)
  # Of a link, its own owner (stat does not follow it).
  read -r owner mode type < <(stat -c '%u %a %F' -- "$path" 2>/dev/null) || { echo "$path cannot be read"; return 1; }
  mode=$((8#$mode))
  if [ "$kind" = folder ]; then
    [ -L "$path" ] && { echo "$path is a link, not a folder"; return 1; }
    [ "$type" = directory ] || { echo "$path is not a folder"; return 1; }
  fi
  if [ "$kind" = above ]; then
    if [ -L "$path" ]; then
      [ "$owner" = 0 ] || [ "$owner" = "$me" ] || { echo "$path, above it, is a link of user $(_owned_name "$owner")"; return 1; }
      return 0
    fi
    [ "$owner" = 0 ] || [ "$owner" = "$me" ] \
      || { echo "$path, above it, belongs to user $(_owned_name "$owner"), not to root or you"; return 1; }
    (( mode & 8#022 )) && ! (( mode & 8#1000 )) && { echo "$path, above it, may be written by others (and is not sticky)"; return 1; }
    return 0
  fi
  [ "$owner" = "$me" ] || { echo "$path belongs to user $(_owned_name "$owner"), not to you"; return 1; }
  (( mode & 8#022 )) && { echo "$path may be written by others"; return 1; }
  return 0
}
_owned_name() { getent passwd "$1" | cut -d: -f1 | grep . || echo "$1"; }

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  [ $# -ge 1 ] || { echo "usage: tools/lib/owned.sh FOLDER [MARK]" >&2; exit 2; }
  owned_refusal "$1" || exit 1
  [ $# -lt 2 ] || mark_content "$1" "$2" >/dev/null || { echo "$1/$2 is not a mark that counts"; exit 1; }
fi
