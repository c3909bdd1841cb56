#!/bin/busybox sh
# /init of the system-test guest: loads the HID modules, runs every check against uhid virtual
# adapters, prints one PASS or FAIL line per check and a final "N passed, M failed", and powers
# the machine off. The host decides on those lines alone.

/bin/busybox --install -s /bin
export PATH=/bin:/opt/varnel/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
dmesg -n 1

bin=/opt/varnel/bin
work=/work
passed=0
failed=0
reason=

pass() { passed=$((passed + 1)); echo "PASS $1"; }
fail() { failed=$((failed + 1)); echo "FAIL $1: $2"; }
info() { echo "INFO $*"; }

# check NAME COMMAND...: the command sets $reason when it fails.
check() {
  name=$1
  shift
  reason=
  check_started=$(date +%s)
  if "$@"; then
    pass "$name ($(($(date +%s) - check_started)) s)"
  else
    fail "$name" "${reason:-failed}"
  fi
}

finish() {
  echo "$passed passed, $failed failed"
  sync
  poweroff -f
}

for module in hid hid-generic uhid; do
  if ! insmod /modules/$module.ko; then
    fail "load $module.ko" "insmod failed"
    finish
  fi
done

node_count() { ls /sys/class/hidraw 2>/dev/null | wc -l; }

# Waits until exactly $1 hidraw nodes exist, in sysfs and in /dev.
wait_nodes() {
  tries=0
  while [ "$(node_count)" -ne "$1" ] || [ "$(ls /dev/hidraw* 2>/dev/null | wc -l)" -ne "$1" ]; do
    tries=$((tries + 1))
    [ $tries -gt 200 ] && return 1
    usleep 50000
  done
}

# start_adapter NODES [OPTIONS...]: the virtual adapter in the background, at real-time priority.
start_adapter() {
  want=$1
  shift
  rm -f $work/memory $work/adapter.err
  $bin/varnel-uhid-adapter --realtime --dump $work/memory "$@" 2>$work/adapter.err &
  adapter_pid=$!
  if ! wait_nodes "$want"; then
    reason="expected $want hidraw nodes, found $(node_count): $(cat $work/adapter.err)"
    kill -TERM $adapter_pid 2>/dev/null
    wait $adapter_pid
    return 1
  fi
}

# Ends the adapter (unless it ended by itself) and waits for its nodes to vanish. Fails when the
# adapter saw a protocol error or traffic on the foreign device.
stop_adapter() {
  kill -TERM $adapter_pid 2>/dev/null
  wait $adapter_pid
  adapter_status=$?
  if ! wait_nodes 0; then
    reason="hidraw nodes left behind: $(ls /sys/class/hidraw)"
    return 1
  fi
  if [ $adapter_status -ne 0 ]; then
    reason="adapter exit $adapter_status: $(tr '\n' ';' <$work/adapter.err)"
    return 1
  fi
}

# HID_ID of the lowest-numbered hidraw node, the first one that discovery examines.
first_node_hid_id() {
  first=$(ls /sys/class/hidraw | sed 's/^hidraw//' | sort -n | head -n 1)
  sed -n 's/^HID_ID=//p' /sys/class/hidraw/hidraw$first/device/uevent
}

make_image() { head -c "$1" /dev/urandom >"$2"; }

# run_cli SECONDS IMAGE: varnel-cli bounded in time; sets $cli_status and $cli_seconds.
run_cli() {
  started=$(date +%s)
  timeout "$1" $bin/varnel-cli "$2" >$work/cli.out 2>$work/cli.err
  cli_status=$?
  cli_seconds=$(($(date +%s) - started))
}

cli_said() { tr '\n' '|' <$work/cli.out; tr '\n' '|' <$work/cli.err; }

# The target memory holds the image from address 0.
memory_holds() {
  size=$(wc -c <"$1")
  head -c "$size" $work/memory >$work/memory.head
  cmp -s $work/memory.head "$1"
}

# job SIZE REPORT_LENGTH [ADAPTER OPTIONS...]: a whole job programmed and verified.
job() {
  size=$1
  length=$2
  shift 2
  make_image "$size" $work/image.bin
  nodes=2
  case " $* " in *" --foreign "*) nodes=4 ;; esac
  start_adapter $nodes --report-length "$length" "$@" || return 1
  first_node_id=$(first_node_hid_id)
  run_cli 240 $work/image.bin
  stop_adapter || return 1
  if [ $cli_status -ne 0 ]; then
    reason="exit $cli_status after ${cli_seconds}s: $(cli_said)"
    return 1
  fi
  if ! grep -q "^Program OK!" $work/cli.out || ! grep -q "^Verify Successfully!" $work/cli.out; then
    reason="unexpected output: $(cli_said)"
    return 1
  fi
  if ! memory_holds $work/image.bin; then
    reason="target memory differs from the image"
    return 1
  fi
  info "$size bytes, report length $length: ${cli_seconds}s"
}

for size in 1 100 4096 262144; do
  check "job of $size bytes, report length 65" job $size 65
done
for size in 100 4096; do
  check "job of $size bytes, report length 33" job $size 33
done

# The foreign device is created first: discovery meets it before the adapter.
foreign_first() {
  job 4096 65 --foreign || return 1
  case $first_node_id in
    *:00001130:00000203) ;;
    *)
      reason="discovery did not meet the foreign device first (first node $first_node_id)"
      return 1
      ;;
  esac
  grep -q "foreign device: 0 reports" $work/adapter.err || {
    reason="the foreign device was used: $(cat $work/adapter.err)"
    return 1
  }
}
check "a device with another product id beside the adapter is passed by" foreign_first

# mid_job_fault FAULT_OPTION EXPECTED_STATUS_TEXT LINK_MESSAGE: the adapter fails mid-job; the
# job must end, bounded, with exit 1, its failure text and the link library's message.
mid_job_fault() {
  fault=$1
  expected=$2
  message=$3
  make_image 4096 $work/image.bin
  start_adapter 2 $fault || return 1
  run_cli 120 $work/image.bin
  kill -TERM $adapter_pid 2>/dev/null
  wait $adapter_pid
  case $fault in
    --unplug*)
      if ! grep -q ", unplugged" $work/adapter.err; then
        reason="the adapter was never unplugged: $(cat $work/adapter.err)"
        return 1
      fi
      ;;
  esac
  wait_nodes 0 || { reason="nodes still present after the adapter ended"; return 1; }
  if [ $cli_status -ne 1 ]; then
    reason="exit $cli_status after ${cli_seconds}s (want 1): $(cli_said)"
    return 1
  fi
  if ! grep -q "^$expected" $work/cli.out || ! grep -q "$message" $work/cli.err; then
    reason="want '$expected' and '$message': $(cli_said)"
    return 1
  fi
  info "$fault: failed cleanly after ${cli_seconds}s"
}
# 5 packets precede the image (lead-in, 3 preparation, program header); 64 image packets follow.
check "adapter unplugged during the program pass" \
  mid_job_fault "--unplug-after-writes 20" "Program fail!" "Write device failed."
check "adapter unplugged during the verify pass (a feature read in progress)" \
  mid_job_fault "--unplug-during-read 10" "Verify false!" "Read device failed!"
check "a feature read answered with 33 of 65 bytes is a failed read" \
  mid_job_fault "--short-read 10" "Verify false!" "Read device failed!"

# no_adapter [ADAPTER OPTIONS...]: exit 3, and not a word from the link library.
no_adapter() {
  make_image 100 $work/image.bin
  if [ $# -gt 0 ]; then start_adapter 2 "$@" || return 1; fi
  run_cli 60 $work/image.bin
  if [ $# -gt 0 ]; then stop_adapter || return 1; fi
  if [ $cli_status -ne 3 ]; then
    reason="exit $cli_status (want 3): $(cli_said)"
    return 1
  fi
  if grep -v "^varnel-cli: " $work/cli.err | grep -q .; then
    reason="the link library spoke: $(tr '\n' '|' <$work/cli.err)"
    return 1
  fi
}
check "no adapter: silent discovery failure, exit 3" no_adapter
check "only a foreign device present: silent discovery failure, exit 3" no_adapter --foreign --no-adapter

# The adapter's summary line: "adapter: W packets written, R read, N resets".
adapter_counts() { sed -n 's/^adapter: \([0-9]*\) packets written, \([0-9]*\) read.*/\1 \2/p' $work/adapter.err; }

# Two jobs started together on one adapter: one programs and verifies its image, the other is
# told the adapter is busy (exit 4) and sends nothing: the adapter saw exactly one job's packets
# (7 + 64 written and 64 read for 4096 bytes) and no protocol error.
two_jobs_at_once() {
  make_image 4096 $work/image-a.bin
  make_image 4096 $work/image-b.bin
  start_adapter 2 || return 1
  timeout 240 $bin/varnel-cli $work/image-a.bin >$work/cli-a.out 2>&1 &
  job_a=$!
  timeout 240 $bin/varnel-cli $work/image-b.bin >$work/cli-b.out 2>&1 &
  job_b=$!
  wait $job_a
  status_a=$?
  wait $job_b
  status_b=$?
  stop_adapter || return 1
  said="a: $status_a $(tr '\n' '|' <$work/cli-a.out) b: $status_b $(tr '\n' '|' <$work/cli-b.out)"
  case "$status_a $status_b" in
    "0 4") winner=a loser=b ;;
    "4 0") winner=b loser=a ;;
    *) reason="want exit 0 and 4: $said"; return 1 ;;
  esac
  if ! grep -q "^Verify Successfully!" $work/cli-$winner.out ||
    ! grep -q "adapter busy" $work/cli-$loser.out; then
    reason="unexpected output: $said"
    return 1
  fi
  memory_holds $work/image-$winner.bin || { reason="the chip does not hold job $winner's image"; return 1; }
  [ "$(adapter_counts)" = "71 64" ] || { reason="adapter saw more than one job: $(cat $work/adapter.err)"; return 1; }
}
check "two jobs at once: one programs, the other finds the adapter busy and sends nothing" two_jobs_at_once

# Three adapters from one program, each its two uhid devices on a physical path of its own:
# --list-adapters names each once with its own two hidraw nodes, and a job programs one chip
# while the other two adapters see nothing at all.
several_adapters() {
  make_image 4096 $work/image.bin
  start_adapter 6 --adapters 3 || return 1
  $bin/varnel-cli --list-adapters >$work/list.out 2>&1
  list_status=$?
  run_cli 240 $work/image.bin
  stop_adapter || return 1
  listed=$(tr '\n' '|' <$work/list.out)
  [ $list_status -eq 0 ] && [ "$(wc -l <$work/list.out)" -eq 3 ] ||
    { reason="list exit $list_status: $listed"; return 1; }
  for n in 1 2 3; do
    grep -qx "uhid-varnel-$adapter_pid-$n  /dev/hidraw[0-9]* /dev/hidraw[0-9]*" $work/list.out ||
      { reason="adapter $n not listed with its two nodes: $listed"; return 1; }
  done
  [ $cli_status -eq 0 ] || { reason="job exit $cli_status: $(cli_said)"; return 1; }
  holders=0
  for n in 1 2 3; do
    head -c 4096 $work/memory.$n >$work/memory.head
    cmp -s $work/memory.head $work/image.bin && holders=$((holders + 1))
  done
  [ $holders -eq 1 ] || { reason="$holders chips hold the image"; return 1; }
  [ "$(grep -c ': 0 packets written, 0 read, 0 resets' $work/adapter.err)" -eq 2 ] ||
    { reason="more than one adapter was used: $(tr '\n' '|' <$work/adapter.err)"; return 1; }
}
check "three adapters: each listed with its own nodes, a job reaches one of them only" several_adapters

# --adapter with each ID programs that adapter's chip alone; an ID that is not attached sends
# nothing and names the attached ones.
adapter_by_id() {
  start_adapter 6 --adapters 3 || return 1
  statuses=
  for n in 1 2 3; do
    make_image 4096 $work/image-$n.bin
    timeout 240 $bin/varnel-cli --adapter uhid-varnel-$adapter_pid-$n $work/image-$n.bin \
      >$work/cli-$n.out 2>&1
    statuses="$statuses $?"
  done
  timeout 60 $bin/varnel-cli --adapter uhid-varnel-$adapter_pid-9 $work/image-1.bin \
    >$work/cli-x.out 2>&1
  missing_status=$?
  ids="uhid-varnel-$adapter_pid-1, uhid-varnel-$adapter_pid-2, uhid-varnel-$adapter_pid-3"
  stop_adapter || return 1
  [ "$statuses" = " 0 0 0" ] ||
    { reason="exit statuses$statuses: $(cat $work/cli-[123].out | tr '\n' '|')"; return 1; }
  for n in 1 2 3; do
    head -c 4096 $work/memory.$n >$work/memory.head
    cmp -s $work/memory.head $work/image-$n.bin || { reason="chip $n lacks its image"; return 1; }
  done
  [ $missing_status -eq 3 ] && grep -q "no adapter uhid-varnel-$adapter_pid-9 attached (attached: $ids;" \
    $work/cli-x.out || { reason="unknown ID: exit $missing_status: $(tr '\n' '|' <$work/cli-x.out)"; return 1; }
}
check "--adapter with each ID programs that chip alone; an unknown ID lists the attached ones" adapter_by_id

# Jobs on two adapters run side by side; two on one adapter: one finds it busy.
jobs_side_by_side() {
  make_image 65536 $work/image-1.bin
  make_image 65536 $work/image-2.bin
  make_image 65536 $work/image-3.bin
  start_adapter 4 --adapters 2 || return 1
  first=uhid-varnel-$adapter_pid-1
  second=uhid-varnel-$adapter_pid-2
  timeout 240 $bin/varnel-cli --adapter $first $work/image-1.bin >$work/cli-1.out 2>&1 &
  job_1=$!
  timeout 240 $bin/varnel-cli --adapter $second $work/image-2.bin >$work/cli-2.out 2>&1 &
  job_2=$!
  wait $job_1
  status_1=$?
  wait $job_2
  status_2=$?
  timeout 240 $bin/varnel-cli --adapter $first $work/image-3.bin >$work/cli-3.out 2>&1 &
  job_3=$!
  timeout 240 $bin/varnel-cli --adapter $first $work/image-3.bin >$work/cli-4.out 2>&1 &
  job_4=$!
  wait $job_3
  status_3=$?
  wait $job_4
  status_4=$?
  stop_adapter || return 1
  [ "$status_1 $status_2" = "0 0" ] ||
    { reason="two adapters: exit $status_1 and $status_2: $(cat $work/cli-[12].out | tr '\n' '|')"; return 1; }
  case "$status_3 $status_4" in
    "0 4" | "4 0") ;;
    *) reason="one adapter: want exit 0 and 4, got $status_3 $status_4"; return 1 ;;
  esac
  grep -q "adapter busy" $work/cli-3.out $work/cli-4.out || { reason="no busy line"; return 1; }
  head -c 65536 $work/memory.1 >$work/memory.head
  cmp -s $work/memory.head $work/image-3.bin || { reason="chip 1 lacks the last image"; return 1; }
  head -c 65536 $work/memory.2 >$work/memory.head
  cmp -s $work/memory.head $work/image-2.bin || { reason="chip 2 lacks its image"; return 1; }
}
check "jobs on two adapters at once both pass; two on one adapter: one is busy" jobs_side_by_side

# gang_job NAME ADAPTER_OPTIONS...: varnel-cli --gang with a 64 KiB image on three adapters;
# sets $gang_status and leaves the transcript in $work/gang-NAME.out.
gang_job() {
  gang_name=$1
  shift
  make_image 65536 $work/gang.bin
  start_adapter 6 --adapters 3 "$@" || return 1
  started=$(date +%s)
  timeout 300 $bin/varnel-cli --gang $work/gang.bin >$work/gang-$gang_name.out 2>&1
  gang_status=$?
  gang_seconds=$(($(date +%s) - started))
  stop_adapter || return 1
}

# gang_line N: adapter N's result line.
gang_line() { grep "^uhid-varnel-$adapter_pid-$1  [a-z-]*  " $work/gang-$gang_name.out; }

gang_chip_holds_image() {
  head -c 65536 $work/memory.$1 >$work/memory.head
  cmp -s $work/memory.head $work/gang.bin
}

gang_said() { tr '\n' '|' <$work/gang-$gang_name.out; }

# --gang programs the three chips at once, each adapter in a process of its own.
gang_all_pass() {
  gang_job all || return 1
  while IFS= read -r line; do info "gang: $line"; done <$work/gang-all.out
  info "gang: exit $gang_status after ${gang_seconds}s"
  [ $gang_status -eq 0 ] || { reason="exit $gang_status: $(gang_said)"; return 1; }
  for n in 1 2 3; do
    gang_line $n | grep -q "  success  Verify Successfully!$" ||
      { reason="adapter $n: $(gang_said)"; return 1; }
    gang_chip_holds_image $n || { reason="chip $n lacks the image"; return 1; }
  done
}
check "--gang on three adapters: every chip holds the image, a success line each" gang_all_pass

# A flipped cell on adapter 2 fails that chip alone.
gang_flip() {
  gang_job flip --faulty-adapter 2 --flip 100:0x04 || return 1
  [ $gang_status -eq 1 ] || { reason="exit $gang_status: $(gang_said)"; return 1; }
  gang_line 2 | grep -q "  verify-false  Verify false! 1 .*First difference at address 0x000064" ||
    { reason="adapter 2: $(gang_said)"; return 1; }
  for n in 1 3; do
    gang_line $n | grep -q "  success  " || { reason="adapter $n: $(gang_said)"; return 1; }
    gang_chip_holds_image $n || { reason="chip $n lacks the image"; return 1; }
  done
}
check "--gang with a flipped cell on adapter 2: it fails alone (exit 1), the others pass" gang_flip

# Adapter 3 unplugged during the program pass fails its own chip; the gang does not hang.
gang_unplug() {
  gang_job unplug --faulty-adapter 3 --unplug-after-writes 300 || return 1
  [ $gang_status -eq 1 ] || { reason="exit $gang_status after ${gang_seconds}s: $(gang_said)"; return 1; }
  line=$(gang_line 3)
  [ -n "$line" ] && ! echo "$line" | grep -q "  success  " ||
    { reason="adapter 3: $(gang_said)"; return 1; }
  for n in 1 2; do
    gang_line $n | grep -q "  success  " || { reason="adapter $n: $(gang_said)"; return 1; }
    gang_chip_holds_image $n || { reason="chip $n lacks the image"; return 1; }
  done
  info "gang, adapter 3 unplugged: $line (exit $gang_status after ${gang_seconds}s)"
}
check "--gang with adapter 3 unplugged mid-program: it fails alone, no hang" gang_unplug

# A worker SIGKILLed in the middle of its chip writes no log line: the gang writes that chip's,
# once; the other chips are programmed and logged as usual.
gang_worker_killed() {
  gang_name=killed
  make_image 65536 $work/gang.bin
  rm -f $work/gang.log
  start_adapter 6 --adapters 3 || return 1
  timeout 300 $bin/varnel-cli --gang --log $work/gang.log $work/gang.bin \
    >$work/gang-killed.out 2>&1 &
  gang=$!
  victim=""
  tries=0
  # One grep over every process's command line: only adapter 2's worker names its ID there.
  while [ -z "$victim" ] && [ $tries -lt 400 ] && kill -0 $gang 2>/dev/null; do
    if grep -q "^uhid-varnel-$adapter_pid-2  Program\.\.\." $work/gang-killed.out; then
      victim=$(grep -l "uhid-varnel-$adapter_pid-2" /proc/[0-9]*/cmdline 2>/dev/null |
        sed -n 's|^/proc/\([0-9]*\)/cmdline$|\1|p' | head -n 1)
    fi
    tries=$((tries + 1))
    [ -z "$victim" ] && usleep 25000
  done
  [ -n "$victim" ] && kill -KILL $victim
  wait $gang
  gang_status=$?
  if ! stop_adapter; then
    # A job killed between two packets may leave its adapter a transfer it never finished.
    [ "$(node_count)" -eq 0 ] && [ "$adapter_status" -ne 0 ] || return 1
    info "gang, worker killed: the adapter said $(tr '\n' ';' <$work/adapter.err)"
  fi
  [ -n "$victim" ] || { reason="no worker of adapter 2 seen: $(gang_said)"; return 1; }
  [ $gang_status -eq 1 ] || { reason="exit $gang_status: $(gang_said)"; return 1; }
  gang_line 2 | grep -q "  ended-early  .*ended by signal 9" ||
    { reason="adapter 2: $(gang_said)"; return 1; }
  for n in 1 3; do
    gang_line $n | grep -q "  success  " || { reason="adapter $n: $(gang_said)"; return 1; }
    gang_chip_holds_image $n || { reason="chip $n lacks the image"; return 1; }
  done
  [ "$(wc -l <$work/gang.log)" -eq 3 ] ||
    { reason="log: $(tr '\n' '|' <$work/gang.log)"; return 1; }
  for n in 1 2 3; do
    [ "$(grep -c "\"adapter\":\"uhid-varnel-$adapter_pid-$n\"" $work/gang.log)" -eq 1 ] ||
      { reason="log lines of adapter $n: $(tr '\n' '|' <$work/gang.log)"; return 1; }
  done
  grep "\"adapter\":\"uhid-varnel-$adapter_pid-2\"" $work/gang.log |
    grep -q '"outcome":"ended-early"' || { reason="adapter 2's log line"; return 1; }
}
check "--gang with one worker SIGKILLed mid-program: one log line per adapter, the others hold the image" gang_worker_killed

# With standard output and error closed, a device opened by the job must not become either of
# them: the job must still end well and the adapter see no stray bytes.
closed_output() {
  make_image 4096 $work/image.bin
  start_adapter 2 || return 1
  timeout 240 $bin/varnel-cli $work/image.bin >&- 2>&-
  cli_status=$?
  stop_adapter || return 1
  [ $cli_status -eq 0 ] || { reason="exit $cli_status"; return 1; }
  memory_holds $work/image.bin || { reason="target memory differs from the image"; return 1; }
}
check "a job with standard output and error closed keeps the adapter's protocol intact" closed_output

fd_flat() {
  start_adapter 2 || return 1
  timeout 300 $bin/varnel-fd-probe $bin/libquorlink.so 500 >$work/probe.out 2>&1
  probe_status=$?
  stop_adapter || return 1
  info "$(cat $work/probe.out)"
  [ $probe_status -eq 0 ] || { reason="$(cat $work/probe.out)"; return 1; }
}
check "open file descriptors flat over 500 loads of the link library" fd_flat

bench() {
  start_adapter 2 || return 1
  timeout 300 $bin/varnel-hidraw-bench $bin/libquorlink.so 2000 10 >$work/bench.out 2>&1
  bench_status=$?
  stop_adapter || return 1
  echo "BENCH $(cat $work/bench.out)"
  [ $bench_status -eq 0 ] || { reason="$(cat $work/bench.out)"; return 1; }
}
check "benchmark against hidapi ran and read back what it wrote" bench

queue_never_full() {
  if dmesg | grep -q "Output queue is full"; then
    reason="the adapter fell behind: $(dmesg | grep -c 'Output queue is full') times"
    return 1
  fi
}
check "uhid never dropped an output report" queue_never_full

finish
