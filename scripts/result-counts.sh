# shellcheck shell=bash
# Sourced by the test scripts: adds up the results that their test programs report, so that a
# script can close with one line "N passed, M failed" over all of its steps. Passes come only from
# test programs' own results; a step that fails without a failed test of its own (a build, a check
# without counts, a program cut short before it reported) counts as one failure.

results_passed=0
results_failed=0

add_results() {  # add_results PASSED FAILED
  results_passed=$((results_passed + $1))
  results_failed=$((results_failed + $2))
}

results_line() {
  echo "$results_passed passed, $results_failed failed"
}

# Marks where a step begins; step_ended then tells whether it counted a failure of its own.
step_began() {
  failed_before_step=$results_failed
}
step_ended() {  # step_ended STATUS
  if (($1 != 0 && results_failed == ${failed_before_step:-0})); then add_results 0 1; fi
}

# CTest's closing line: "95% tests passed, 3 tests failed out of 60".
add_ctest_results() {  # add_ctest_results LOG
  local line
  line=$(tr -d '\r' <"$1" | sed -nE '/^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+$/p' |
    tail -n 1)
  [[ $line =~ ([0-9]+)\ tests?\ failed\ out\ of\ ([0-9]+) ]] || return 0
  add_results $((BASH_REMATCH[2] - BASH_REMATCH[1])) "${BASH_REMATCH[1]}"
}

# A googletest program's "[==========] 10 tests from 4 test suites ran." and, when some failed,
# "[  FAILED  ] 2 tests, listed below:". A program that ended before the first line counts nothing.
add_gtest_results() {  # add_gtest_results LOG
  local text ran failed=0
  text=$(tr -d '\r' <"$1")
  ran=$(sed -nE 's/^\[==========\] ([0-9]+) tests? from .* ran\..*/\1/p' <<<"$text" | tail -n 1)
  [[ -n $ran ]] || return 0
  failed=$(sed -nE 's/^\[  FAILED  \] ([0-9]+) tests?, listed below:$/\1/p' <<<"$text" | tail -n 1)
  add_results $((ran - ${failed:-0})) "${failed:-0}"
}

# Checks that print one line each, "PASS ..." or "FAIL ...".
add_pass_fail_lines() {  # add_pass_fail_lines LOG
  local text
  text=$(tr -d '\r' <"$1")
  add_results "$(grep -acE '^PASS( |$)' <<<"$text")" "$(grep -acE '^FAIL( |$)' <<<"$text")"
}

# A test script run by another hands its counts over in the file that VARNEL_TEST_RESULTS names.
save_results() {
  [[ -z ${VARNEL_TEST_RESULTS:-} ]] || echo "$results_passed $results_failed" >"$VARNEL_TEST_RESULTS"
}
add_saved_results() {  # add_saved_results FILE: fails when the script left no counts
  local passed failed
  [[ -f $1 ]] && read -r passed failed <"$1" && [[ $passed =~ ^[0-9]+$ && $failed =~ ^[0-9]+$ ]] ||
    return 1
  add_results "$passed" "$failed"
}

# Runs a test program with its output shown as usual, then counts its results with COUNTER (one of
# the add_*_results functions above). Returns the program's exit status.
run_counted() {  # run_counted COUNTER COMMAND...
  local counter=$1 log status=0
  shift
  log=$(mktemp)
  "$@" | tee "$log" || status=$?
  "$counter" "$log"
  rm -f "$log"
  return "$status"
}
