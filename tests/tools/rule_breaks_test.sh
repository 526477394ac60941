#!/bin/bash
# The table of rule breaks (tools/rule-breaks, read by make mutants): on this
# tree every change stands exactly once and every test it names exists, so the
# table cannot go stale unseen; a change that no longer applies, or stands
# twice, and a test that is gone are each named and fail; a change is made in
# the copy it is given and nowhere else. Prints "N passed, N failed".
#   rule_breaks_test.sh SOURCE_DIR
set -uo pipefail
src=$(cd "$1" && pwd)
source "$src/tests/support/checks.sh"
new_temporary_folder work
tool=$src/tools/rule-breaks
out=$work/out

check "every change of the table stands once in this tree and names tests that exist" \
  "$tool" check "$src"

# A copy of the tree's files that the table names, and of its tests.
copy=$work/copy
mkdir -p "$copy"
(cd "$src" && tar -cf - tests app toolkit passphrase process runtime) | tar -C "$copy" -xf -
first_file=$(python3 -c "import sys; sys.path.insert(0, '$src/tools/lib'); \
from rule_breaks import RULE_BREAKS as R; print(R[0]['file'])")
before=$(python3 -c "import sys; sys.path.insert(0, '$src/tools/lib'); \
from rule_breaks import RULE_BREAKS as R; print(R[0]['before'])")

cp "$src/$first_file" "$work/as-it-was"
check "change 1 is made in the copy, which it names" \
  bash -c '[ "$("$1" apply "$2" 1)" = "$3" ]' _ "$tool" "$copy" "$first_file"
differs() { ! cmp -s "$1" "$2"; }
check "the copy's file differs from the tree's" differs "$src/$first_file" "$copy/$first_file"
check "the tree's own file is as it was" cmp -s "$src/$first_file" "$work/as-it-was"
fails() { ! "$tool" "$@" >"$out" 2>&1; }
check "made once, it no longer applies and says so" fails apply "$copy" 1
check "... naming the file" grep -q "no longer applies to $first_file" "$out"
check "the check names the change that no longer stands" fails check "$copy"
check "... as change 1, standing 0 times" grep -q "change 1 (.*): its text stands 0 times" "$out"

cp "$src/$first_file" "$copy/$first_file"
printf '%s\n' "$before" >> "$copy/$first_file"
check "a change that stands twice fails the check" fails check "$copy"
check "... standing 2 times" grep -q "change 1 (.*): its text stands 2 times" "$out"
cp "$src/$first_file" "$copy/$first_file"

test_name=$(python3 -c "import sys; sys.path.insert(0, '$src/tools/lib'); \
from rule_breaks import RULE_BREAKS as R; print(R[0]['tests'][0])")
grep -rl "${test_name#*.}" "$copy/tests" | xargs sed -i "s/${test_name#*.}/Renamed/"
check "a named test that is gone fails the check" fails check "$copy"
check "... naming it" grep -q "no test $test_name in tests/" "$out"

check "a change outside the table is refused" fails apply "$copy" 0
check "the tests of a change are one exact expression for ctest" \
  bash -c '[[ $("$1" tests 1) == "^("*")\$" ]]' _ "$tool"
checks_summary
