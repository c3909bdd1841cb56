# shellcheck shell=bash
# Sourced by the test scripts: their steps, each with its outcome and time in one summary, and the
# virtual X server that the window tests run on. A script that uses step or step_after sources
# result-counts.sh first, whose counts the steps keep.

results=()     # the summary: a line per step
failures=()    # the names of the steps that failed
declare -A step_passed

step() {  # step NAME COMMAND...: runs one step, records its outcome and time
  local name=$1 status=0
  shift
  local begin=$SECONDS
  echo "== $name"
  step_began
  "$@" || status=$?
  step_ended "$status"
  if ((status == 0)); then
    results+=("ok      $name ($((SECONDS - begin)) s)")
    step_passed[$name]=1
  else
    results+=("FAILED  $name ($((SECONDS - begin)) s)")
    failures+=("$name")
  fi
}

# A step that cannot run without earlier ones: when one of them did not pass it is skipped, told
# as such and counted neither as passed nor as failed (the step it needed has failed already).
step_after() {  # step_after NEEDED_STEP... -- NAME COMMAND...
  local needed=() missing=()
  while [[ $1 != -- ]]; do
    needed+=("$1")
    shift
  done
  shift
  local step_name
  for step_name in "${needed[@]}"; do
    [[ -n ${step_passed[$step_name]:-} ]] || missing+=("$step_name")
  done
  if ((${#missing[@]})); then
    echo "== $1: skipped, it needs: ${missing[*]}"
    results+=("skipped $1 (needs: $(printf '%s; ' "${missing[@]}" | sed 's/; $//'))")
    return 0
  fi
  step "$@"
}

# The virtual X server: VARNEL_TEST_DISPLAY names the display to use; by default Xvfb picks a free
# one. Sets virtual_display (":N") once the server answers; stop_virtual_display ends it.
virtual_display=""
virtual_display_pid=""
start_virtual_display() {
  local number_file
  number_file=$(mktemp)
  if [[ -n ${VARNEL_TEST_DISPLAY:-} ]]; then
    Xvfb "$VARNEL_TEST_DISPLAY" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    virtual_display_pid=$!
    echo "${VARNEL_TEST_DISPLAY#:}" >"$number_file"
  else
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
    virtual_display_pid=$!
  fi
  for _ in $(seq 200); do
    [[ -s $number_file ]] && DISPLAY=:$(<"$number_file") xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
  done
  virtual_display=:$(<"$number_file")
  rm -f "$number_file"
  DISPLAY=$virtual_display xdpyinfo >/dev/null 2>&1 ||
    { echo "Xvfb did not start on $virtual_display" >&2; return 1; }
}
stop_virtual_display() {
  if [[ -n $virtual_display_pid ]]; then
    kill "$virtual_display_pid" 2>/dev/null
    wait "$virtual_display_pid" 2>/dev/null
  fi
  virtual_display_pid=""
  return 0
}
