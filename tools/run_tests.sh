#!/usr/bin/env bash
# Runs the whole test suite: every test in the plain build one case a process
# (ctest), then every test program whole in shuffled order, in the plain
# build with a fixed seed and in the address/undefined sanitizer build with
# leak checking with a seed that changes daily, and the tests whose names
# start with "Tsan" in the thread sanitizer build. Fails when any of them
# fails. Two seeds give two orders a day; the plain build does not run the
# day's order as well, since the sanitizer build runs that very order. The
# sanitizer build runs each program whole rather than a case a process: it
# covers every case at a fraction of the start-up cost.
set -uo pipefail
plain=$1 asan=$2 tsan=$3
# The tests call python3 and other tools by name: the system's own, which
# tools/setup.sh installs, come first. A version manager's shim ahead of them
# on the PATH costs 0.4 s at every start of Python, and the engine's tests
# start it for every set they make.
export PATH="/usr/bin:/bin:$PATH"
here=$(cd "$(dirname "$0")" && pwd)
jobs=$(nproc)

run() {
  local dir=$1; shift
  echo "== ctest in $dir $*"
  (cd "$dir" && ctest --output-on-failure --timeout 900 -j "$jobs" "$@") || status=1
}

# gtest takes seeds from 1 to 99999; a day's number keeps a failure
# replayable all day.
fixed_seed=1
daily_seed=$(( $(date -u +%s) / 86400 % 99999 + 1 ))

all_tests() {
  status=0
  run "$plain"
  bash "$here/run_whole_tests.sh" "$plain" "$fixed_seed" || status=1
  # The runtime's guess at where a library's thread-local block begins
  # (intercept_tls_get_addr) misreads a block that happens to start 16 bytes
  # into a page: it takes the allocator's own header for a C library one, and
  # the leak check then crashes reading a made-up address (LLVM's later
  # runtimes ask the allocator instead). Without the guess nothing is lost:
  # the check counts every block the dynamic linker allocates, thread-local
  # ones among them, as reachable, and scans it.
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0 \
    LSAN_OPTIONS=suppressions=$here/lsan.supp:print_suppressions=0 \
    UBSAN_OPTIONS=print_stacktrace=1 \
    bash "$here/run_whole_tests.sh" "$asan" "$daily_seed" || status=1
  if [ -d "$tsan" ]; then
    # Only the tests written for it: the rest gains nothing from the slow build.
    TSAN_OPTIONS="halt_on_error=1 suppressions=$here/tsan.supp" run "$tsan" -R Tsan
  fi
  return $status
}

# A failure is repeated at the end, where a log cut short in the middle
# still shows it: the failed programs and cases, and each assertion.
output=$(mktemp)
trap 'rm -f "$output"' EXIT
all_tests 2>&1 | tee "$output"
status=${PIPESTATUS[0]}
if [ "$status" -ne 0 ]; then
  echo "== what failed: each assertion, then the programs and cases"
  grep -E -A4 ': Failure$|ERROR: .*Sanitizer|runtime error:' "$output" | head -80
  grep -E '^FAIL |^\[  FAILED  \] [A-Za-z]|\(Failed\)|\(Timeout\)|\*\*\*Exception' "$output" | sort -u
fi
exit "$status"
