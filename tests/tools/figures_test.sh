#!/bin/bash
# The blocks of measured figures in the docs (tools/figures): a write replaces
# its block's text and nothing else, headed by the commit and the machine, but
# only at the settings and from the architecture that the block's heading
# publishes (or with FIGURES=publish, or into a block with no heading yet);
# any other write leaves the page byte for byte as it was and says so in one
# line. The check fails, naming the block, when a marker is missing, doubled or
# out of order, when a block names no commit or one that is not in the history,
# and when a page holds a marker of no known block. Prints "N passed, N failed".
#   figures_test.sh SOURCE_DIR
set -uo pipefail
src=$(cd "$1" && pwd)
source "$src/tests/support/checks.sh"
command -v git >/dev/null || { echo "skipped: git is not installed"; exit 77; }
new_temporary_folder work

# A repository of its own holding the tool and the pages as committed.
repo="$work/a repo"
mkdir -p "$repo/tools" "$repo/docs"
cp "$src/tools/figures" "$repo/tools/"
cp "$src/docs/performance.md" "$src/docs/security.md" "$src/docs/coverage.md" "$repo/docs/"
cp "$src/README.md" "$repo/"
git() { command git -C "$repo" -c user.name=test -c user.email=test@example.invalid "$@"; }
git init -q && git add -A && git commit -qm pages || exit 1
head=$(git rev-parse HEAD)
# The blocks name this repository's commit, as if measured here.
sed -i "s/^Measured at commit \`[0-9a-f]*\`/Measured at commit \`$head\`/" "$repo"/docs/*.md "$repo/README.md"
figures() { "$repo/tools/figures" "$@" >"$work/out" 2>"$work/err"; }
outside_blocks() { sed '/^<!-- .*: begin -->$/,/^<!-- .*: end -->$/d' "$1"; }

check "the project's pages pass the check" figures check

block_of() { sed -n "/^<!-- $1: begin -->\$/,/^<!-- $1: end -->\$/p" "$repo/docs/$2"; }
# The settings a block's heading names, read here on their own.
settings_of() { block_of "$1" "$2" | sed -nE 's/^Measured at .*, [0-9]+ cores; (.*)\.$/\1/p'; }
bench_settings=$(settings_of "bench i686" performance.md)
soak_settings=$(settings_of soak performance.md)
check "the pages' blocks name their settings" [ -n "$bench_settings" -a -n "$soak_settings" ]

outside_blocks "$repo/docs/performance.md" > "$work/before"
printf '| a | b |\n|---|---|\n| 1 \\n | 2 |\n' | VORNELLE_ARCH=i686 figures write "bench i686" "$bench_settings"
block=$(block_of "bench i686" performance.md)
check "a write at the published settings puts the text into its block" grep -qxF '| 1 \n | 2 |' <<<"$block"
heading=$(grep '^Measured at ' <<<"$block")
headed() { [[ $heading == "Measured at commit \`$head\` on "*": i686 build under "*" cores; $bench_settings." ]]; }
check "... headed by the commit, the machine and the settings" headed
check "... which name the settings as they were" [ "$(settings_of "bench i686" performance.md)" = "$bench_settings" ]
check "... and changes nothing outside it" cmp -s "$work/before" <(outside_blocks "$repo/docs/performance.md")
check "... which then passes the check" figures check

# Writes that must leave the page as it is: what differs, the block, the
# session's architecture and the settings.
unwritten=(
  "other settings|bench i686|i686|RUNS=3 alternating runs, an idle window of IDLE_SECONDS=1 s"
  "the published settings from a session of another architecture|soak|x86_64|$soak_settings"
  "other settings from another architecture|soak|x86_64|PRESSES=2000, WARMUP=100"
  "the published settings and a word more|soak|i686|$soak_settings, more"
)
for entry in "${unwritten[@]}"; do
  IFS='|' read -r what name arch settings <<<"$entry"
  cp "$repo/docs/performance.md" "$work/page"
  echo "| other | figures |" | VORNELLE_ARCH=$arch figures write "$name" "$settings"
  check "a write with $what succeeds" [ $? -eq 0 ]
  check "... and leaves the page byte for byte as it was" cmp -s "$work/page" "$repo/docs/performance.md"
  check "... saying so in one line" [ "$(wc -l < "$work/out")" = 1 ]
  check "... that names the page and what it publishes" \
    grep -qF "docs/performance.md left as it is: block '$name' publishes" "$work/out"
done

echo "| new | figures |" | VORNELLE_ARCH=i686 FIGURES=publish figures write "bench i686" "RUNS=3"
check "with FIGURES=publish a write at other settings is written" \
  grep -qxF '| new | figures |' <<<"$(block_of "bench i686" performance.md)"
check "... and its settings become the published ones" [ "$(settings_of "bench i686" performance.md)" = "RUNS=3" ]
echo "| again |" | VORNELLE_ARCH=i686 figures write "bench i686" "$bench_settings"
check "... so that the settings before are other settings now" \
  grep -qxF '| new | figures |' <<<"$(block_of "bench i686" performance.md)"

sed -i '/^<!-- soak: begin -->$/,/^<!-- soak: end -->$/{//!d}' "$repo/docs/performance.md"
echo "| first |" | VORNELLE_ARCH=x86_64 figures write soak "PRESSES=7"
check "a block with no heading yet takes any first write" \
  grep -qxF '| first |' <<<"$(block_of soak performance.md)"
git checkout -q -- docs/performance.md
sed -i "s/^Measured at commit \`[0-9a-f]*\`/Measured at commit \`$head\`/" "$repo/docs/performance.md"

echo "# a change" >> "$repo/tools/figures"
echo x | VORNELLE_ARCH=i686 figures write "bench i686" "$bench_settings"
check "a write in a changed tree says so" grep -qF "\`$head\` with changes not committed" "$repo/docs/performance.md"
git checkout -q -- tools/figures

cp "$repo/docs/security.md" "$work/security.md"
sed -i '/^<!-- memory i686 Wine 8: begin -->$/d' "$repo/docs/security.md"
echo x | figures write "memory i686 Wine 8" "RUNS=1"
check "a write to a block without its markers fails" [ $? -ne 0 ]
check "... as it was, but for the marker removed" \
  cmp -s <(sed '/^<!-- memory i686 Wine 8: begin -->$/d' "$work/security.md") "$repo/docs/security.md"
cp "$work/security.md" "$repo/docs/security.md"

# Each broken page: what breaks it (a sed script on docs/performance.md), and
# the words the check's complaint must hold.
cases=(
  'the begin marker gone|/^<!-- soak: begin -->$/d|block '"'soak'"' needs one begin and one end'
  'the end marker doubled|/^<!-- soak: end -->$/p|block '"'soak'"' needs one begin and one end'
  'the markers swapped|s/^<!-- soak: begin -->$/<!-- soak: TMP -->/; s/^<!-- soak: end -->$/<!-- soak: begin -->/; s/^<!-- soak: TMP -->$/<!-- soak: end -->/|block '"'soak'"' ends before it begins'
  'a commit not in the history|s/^Measured at commit `[0-9a-f]*`/Measured at commit `'"$(printf '%040d' 0 | tr 0 a)"'`/|which is not in the history'
  'no commit named|s/^Measured at commit `[0-9a-f]*`/Measured by hand/|names no commit'
  'a marker of no known block|$a <!-- bench sparc: begin -->|a marker of no known block'
)
for entry in "${cases[@]}"; do
  IFS='|' read -r what script words <<<"$entry"
  git show HEAD:docs/performance.md \
    | sed "s/^Measured at commit \`[0-9a-f]*\`/Measured at commit \`$head\`/" \
    | sed -e "$script" > "$repo/docs/performance.md"
  figures check
  check "the check fails with $what" [ $? -ne 0 ]
  check "... naming it" grep -qF -- "$words" "$work/err"
done

checks_summary
