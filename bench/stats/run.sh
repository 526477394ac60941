#!/bin/bash
# Statistical checks, on demand:
#  1. chi_squared: 10^6 pass phrases from the secure source, per position and
#     overall (must pass); the same count from the time-seeded generator, for
#     comparison.
#  2. dieharder on the secure source's draw stream (must pass: no FAILED) and,
#     with the same tests, on the time-seeded generator's draws (the negative
#     control: must fail at least one test).
# Environment: COUNT (pass phrases, default 1000000), TESTS (dieharder test
# list, default below). The figures go into docs/security.md as the block
# "stats" (tools/figures: only at the settings the block publishes). Runs
# inside the Wine session of a build folder, as
# `make stats` starts it (tools/setup stats installs dieharder):
#   tools/in-session ARCH --build build/bench --setup stats chi_squared draw_stream \
#     -- bench/stats/run.sh
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${VORNELLE_BUILD:?run through make stats (tools/in-session)}
COUNT=${COUNT:-1000000}
# Chosen to finish in minutes on the secure stream (about 30 MB/s under Wine):
# birthdays, OPERM5, 32x32 and 6x8 binary rank, count-the-1s stream, runs,
# STS monobit, runs and serial (n = 1..16), RGB bit distribution (n = 4),
# byte distribution, DAB DCT, DAB monobit 2.
TESTS=${TESTS:-"0 1 2 3 8 15 100 101 102 200:4 205 206 209"}
[[ $COUNT =~ ^[1-9][0-9]{0,8}$ ]] || { echo "stats: COUNT is a number from 1 to 999999999" >&2; exit 2; }
[[ $TESTS =~ ^[0-9:\ ]+$ ]] || { echo "stats: TESTS holds dieharder test numbers (N or N:n), separated by spaces" >&2; exit 2; }

bin=$BUILD/bench/stats
logs=$BUILD/bench/stats/logs
mkdir -p "$logs"
status=0

echo "== chi-squared, $COUNT pass phrases, 61 degrees of freedom"
for source in secure lcg; do
  wine "$bin/chi_squared.exe" --count "$COUNT" --source "$source" > "$logs/chi_squared.$source.log"
  rc=$?
  sed 's/^/  /' "$logs/chi_squared.$source.log"
  [ "$source" = secure ] && [ $rc != 0 ] && status=1
done

run_dieharder() {  # SOURCE -> log, one dieharder run per test
  local source=$1 t d n
  : > "$logs/dieharder.$source.log"; : > "$logs/dieharder.$source.final"
  for t in $TESTS; do
    d=${t%%:*}; n=()
    [ "$t" != "$d" ] && n=(-n "${t#*:}")
    wine "$bin/draw_stream.exe" "$source" 2>/dev/null \
      | dieharder -g 200 -d "$d" "${n[@]}" -Y 1 > "$logs/one.log" 2>&1
    cat "$logs/one.log" >> "$logs/dieharder.$source.log"
    # -Y 1 prints every round of a re-run; the verdict is the last round, the
    # one with the most p-samples. A test that gave no result (or ran out of
    # input) counts as failed.
    if ! grep -qE 'PASSED|WEAK|FAILED' "$logs/one.log" || grep -q 'Error' "$logs/one.log"; then
      echo "  | no result for test $t |||| FAILED" >> "$logs/dieharder.$source.final"
    else
      awk -F'|' '/PASSED|WEAK|FAILED/ {line[NR] = $0; ps[NR] = $4 + 0; if ($4 + 0 > max) max = $4 + 0}
                 END {for (i in line) if (ps[i] == max) print line[i]}' "$logs/one.log" \
        | sort -t'|' -k2,2n >> "$logs/dieharder.$source.final"
    fi
  done
  rm -f "$logs/one.log"
}
summary() {  # LOG -> "P passed, W weak, F failed"
  awk -F'|' '/PASSED|WEAK|FAILED/ {gsub(/ /, "", $6); c[$6]++}
             END {printf "%d passed, %d weak, %d failed\n", c["PASSED"], c["WEAK"], c["FAILED"]}' "$1"
}

# The names of the tests with a FAILED final verdict, each with its count.
failed_tests() {
  grep -E 'FAILED' "$1" | awk -F'|' '{n = $1 ~ /^ *$/ ? $2 : $1; gsub(/^ +| +$/, "", n); print n}' \
    | sort | uniq -c
}

declare -A seconds
for source in secure lcg; do
  start=$(date +%s)
  run_dieharder "$source"
  seconds[$source]=$(( $(date +%s) - start ))
  echo "== dieharder -g 200 -Y 1, tests: $TESTS; $source draws (${seconds[$source]} s)"
  echo "  final verdicts: $(summary "$logs/dieharder.$source.final")"
  echo "  every round of -Y 1: $(summary "$logs/dieharder.$source.log")"
  failed_tests "$logs/dieharder.$source.final" | sed 's/^/  failed: /'
done
secure_failed=$(grep -c FAILED "$logs/dieharder.secure.final")
lcg_failed=$(grep -c FAILED "$logs/dieharder.lcg.final")
secure_results=$(grep -cE 'PASSED|WEAK' "$logs/dieharder.secure.final")
if [ "$secure_failed" != 0 ] || [ "$secure_results" = 0 ]; then
  echo "FAIL: the secure source failed dieharder"; status=1
fi
if [ "$lcg_failed" = 0 ]; then
  echo "FAIL: the negative control passed: the harness cannot tell"; status=1
fi
echo "logs: $logs"
[ $status = 0 ] && echo "result PASS" || echo "result FAIL"

# The block: written only from complete figures, whatever they show.
chi() { awk -v k="$2" '$1 == k {print $2}' "$logs/chi_squared.$1.log" | tr -d '\r'; }
for source in secure lcg; do
  [ -n "$(chi "$source" result)" ] && [ -n "$(chi "$source" overall_chi2)" ] \
    || { echo "stats: no chi-squared figures from the $source source; docs/security.md is left as it is" >&2; exit 1; }
  grep -qE 'PASSED|WEAK|FAILED' "$logs/dieharder.$source.final" \
    || { echo "stats: no dieharder result for the $source draws; docs/security.md is left as it is" >&2; exit 1; }
done
chi_row() {
  echo "| $2 | $(chi "$1" overall_chi2) | $(chi "$1" overall_p) | $(chi "$1" position_chi2_mean) ($(chi "$1" position_chi2_min) … $(chi "$1" position_chi2_max)) | $(chi "$1" position_p_min) (× 63 = $(chi "$1" position_p_min_bonferroni)) | $(chi "$1" positions_p_below_0.01) | $(chi "$1" result) |"
}
die_row() {
  local failed verdict
  failed=$(failed_tests "$logs/dieharder.$1.final" | awk '{printf "%s%s (%d)", (NR > 1 ? ", " : ""), $2, $1}')
  verdict="**passes**"
  grep -q FAILED "$logs/dieharder.$1.final" && verdict="**fails**"
  echo "| $2 | $(summary "$logs/dieharder.$1.final") — $verdict | $(summary "$logs/dieharder.$1.log") | ${failed:-none} | ${seconds[$1]} s |"
}
{
  echo "Chi-squared over the characters of COUNT pass phrases (61 degrees of freedom):"
  echo
  echo "| source | overall χ² | overall p | per-position χ² mean (min … max) | smallest per-position p | positions with p < 0.01 | result |"
  echo "|---|---|---|---|---|---|---|"
  chi_row secure "secure (the product)"
  chi_row lcg "time-seeded LCG (for comparison)"
  echo
  echo "dieharder on the draws (the TESTS of the heading, one \`dieharder -g 200 -d N -Y 1\` each):"
  echo
  echo "| source | final verdicts | every round of \`-Y 1\` | tests failed (final verdicts) | time |"
  echo "|---|---|---|---|---|"
  die_row secure "secure draws"
  die_row lcg "time-seeded LCG draws (negative control: must fail)"
} | "$root/tools/figures" write stats "COUNT=$COUNT pass phrases, dieharder TESTS=$TESTS" || exit 1
exit $status
