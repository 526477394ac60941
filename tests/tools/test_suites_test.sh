#!/bin/bash
# `make test`'s options to ctest (tools/test-suites, tools/run-suite): CTEST_ARGS
# from the environment is split into words with the quotes honoured, as the
# README shows them (CTEST_ARGS="-L 'a|b'"), and nothing in it is expanded or
# run; options that select no test make the run fail, in one line. Runs the
# real scripts on a native CTest project of three tests, with a stand-in for the
# Wine session (the session itself is not under test). Prints "N passed, N failed".
#   test_suites_test.sh SOURCE_DIR
set -uo pipefail
src=$(cd "$1" && pwd)
source "$src/tests/support/checks.sh"
for program in cmake ctest python3; do
  command -v "$program" >/dev/null || { echo "skipped: $program is not installed"; exit 77; }
done
new_temporary_folder work

# The scripts as the tree has them, and stand-ins for the Wine session and for
# the machine's answer: every architecture runs, and a session runs its
# command at once in the build folder of its architecture.
repo="$work/a repo"
mkdir -p "$repo/tools/lib"
cp "$src/tools/test-suites" "$src/tools/run-suite" "$src/tools/leftovers" "$repo/tools/"
cp "$src/tools/lib/processes.sh" "$src/tools/lib/wait.sh" "$repo/tools/lib/"
printf '#!/bin/bash\nexit 0\n' > "$repo/tools/can-run"
cat > "$repo/tools/in-session" <<'STAND_IN'
#!/bin/bash
arch=$1; shift
while [ "$1" != -- ]; do [ "$1" = --build ] && { root=$2; shift; }; shift; done
shift
VORNELLE_BUILD=$root/$arch exec "$@"
STAND_IN
chmod +x "$repo/tools/can-run" "$repo/tools/in-session"

# Three tests labelled a, b and c; each leaves a file named after its label.
ran="$work/ran"
mkdir -p "$work/project" "$ran"
cat > "$work/project/CMakeLists.txt" <<'PROJECT'
cmake_minimum_required(VERSION 3.16)
project(labels NONE)
enable_testing()
foreach(label a b c)
  add_test(NAME t.${label} COMMAND ${CMAKE_COMMAND} -E touch ${RAN}/${label})
  set_tests_properties(t.${label} PROPERTIES LABELS ${label})
endforeach()
PROJECT
timeout 120 cmake -S "$work/project" -B "$work/build root/x86_64" -DRAN="$ran" >/dev/null \
  || { echo "FAIL - the CTest project could not be configured"; exit 1; }

# Each case: what it shows, CTEST_ARGS, the exit status expected (0 or not),
# the labels whose tests ran, and words the output must hold.
evil="$work/expanded"
# Each case (fields split at ";"): what it shows, CTEST_ARGS, the exit status
# expected (0 or not), the labels whose tests ran, and words the output holds.
evil="$work/expanded"
export SELECT=t.a
cases=(
  "the README's quoting selects both labels;-L 'a|b';0;a b;test: x86_64: tested, passed"
  "double quotes;-L \"a|c\";0;a c;test: x86_64: tested, passed"
  "a backslash keeps a character;-L a\\|b;0;a b;test: x86_64: tested, passed"
  "several words;-L b -L 'b|c';0;b;test: x86_64: tested, passed"
  "nothing set runs everything;;0;a b c;test: x86_64: tested, passed"
  "a regular expression that selects nothing fails;-R 'no such test';1;;test: no test ran"
  "a label that selects nothing fails;-L d;1;;test: no test ran"
  "a quotation not closed fails before running;-L 'a;2;;CTEST_ARGS cannot be split into words"
  "a command in it is never run;-R '\$(touch $evil)|t.b' -L \"\`touch $evil\`|b\";0;b;test: x86_64: tested, passed"
  "a variable in it is never expanded;-R \"t.b|\$SELECT\";0;b;test: x86_64: tested, passed"
)
for entry in "${cases[@]}"; do
  IFS=';' read -r what args status labels words <<<"$entry"
  rm -f "$ran"/*
  CTEST_ARGS=$args "$repo/tools/test-suites" "$work/build root" x86_64 >"$work/out" 2>&1
  rc=$?
  if [ "$status" = 0 ]; then check "$what: it passes" [ $rc -eq 0 ]
  else check "$what: it fails" [ $rc -ne 0 ]
  fi
  check "... running the tests labelled '${labels:-none}' and no other" \
    [ "$(cd "$ran" && printf '%s ' * | sed 's/\* $//; s/ $//')" = "$labels" ]
  check "... saying '$words'" grep -qF -- "$words" "$work/out"
  [ $rc -ne 0 ] && check "... in one line" [ "$(grep -c "^test: no test ran\|cannot be split" "$work/out")" = 1 ]
  check "... and nothing it holds is run" [ ! -e "$evil" ]
done

checks_summary
