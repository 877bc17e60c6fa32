#!/usr/bin/env bash
# Builds with AddressSanitizer, UBSan and LeakSanitizer (GCC) into
# build-sanitize/ and runs tests on SQLite. Fails on any sanitizer report,
# even one from a child process whose exit code a test does not look at.
#
# By default only the suites of the readers of outside input, and the
# libraries they link: the bank files and the entity decoding (fees_tests,
# base_tests), the scan files and the scanning terminal (absences_tests), the
# platform's meal reservations (meals_tests), the kiosks' settings file,
# meal journal and offline table files (kiosks_tests, which links the
# platform's table file), the book labels' ZPL (library_tests), the devices'
# exchange files (devicesync_tests), the presence tablet's file and the
# teachers' presence lines (tablets_tests), the card-scan kiosk's files
# (cardscan_tests), the online platform's received files, downloads and
# recovery exports (platformsync_tests): about fifteen
# minutes on two cores from a clean folder, the whole tree over an hour. CI
# runs neither (docs/architecture.md, "Tests").
#   --all                  the whole tree and the whole suite
#   QUIO_SANITIZE_JOBS=n   parallel jobs (default: nproc)
#   QUIO_SANITIZE_DIR=dir  build folder (default: build-sanitize)
#   QUIO_SANITIZE_SUITES="a b"  the test executables built and run instead
#                          (e.g. add absences_scanner_tests for the terminal
#                          window's cancel, library_ui_tests for the label
#                          description, platform_tests for the table file's
#                          own tests)
#   other arguments        passed to ctest; they replace the default choice
#                          among the suites built (e.g. -R 'fees_tests')
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

all=0
ctest_args=()
for a in "$@"; do
  if [ "$a" = "--all" ]; then all=1; else ctest_args+=("$a"); fi
done
build="${QUIO_SANITIZE_DIR:-$root/build-sanitize}"
jobs="${QUIO_SANITIZE_JOBS:-$(nproc)}"

# The suites that feed the readers bad, random and hostile input; each links
# the reader it tests and what that reader stands on.
read -r -a suites <<< "${QUIO_SANITIZE_SUITES:-base_tests fees_tests absences_tests meals_tests internships_tests statistics_tests kiosks_tests library_tests devicesync_tests tablets_tests cardscan_tests platformsync_tests}"
if [ "$all" -eq 1 ]; then
  targets=(all)
else
  targets=("${suites[@]}")
  if [ ${#ctest_args[@]} -eq 0 ]; then
    # A long executable is several ctest entries, one per shard (name_1of9...).
    regex="^($(IFS='|'; echo "${suites[*]}"))(_[0-9]+of[0-9]+)?\$"
    ctest_args=(-R "$regex")
  fi
fi

# GCC leaves float-to-integer overflow out of "undefined": named apart, as the
# conversions of out-of-range doubles are among the faults looked for.
checks="address,undefined,float-cast-overflow"
# nonnull-attribute alone is made recoverable so that the UBSan suppressions
# file below can silence it in Qt's header (an unrecoverable check cannot be
# suppressed); halt_on_error=1 still stops the process at any other report.
flags="-fsanitize=$checks -fno-omit-frame-pointer -fno-sanitize-recover=undefined,float-cast-overflow -fsanitize-recover=nonnull-attribute"

export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
# GCC whatever the environment: the run was made clean, and its suppressions
# written, under GCC's checks; Clang's set differs. -O1 keeps the build and the stacks readable; the tests' own code is
# -O0 anyway.
CC=gcc CXX=g++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g" \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=$checks" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=$checks" >/dev/null
cmake --build "$build" -j"$jobs" --target "${targets[@]}"
build_time=$SECONDS

logs="$build/sanitizer-logs"
rm -rf "$logs"
mkdir -p "$logs"
export QT_QPA_PLATFORM=offscreen
# strict_string_checks is met by everything but libcurl's strtol on its FTP
# replies (asan-suppressions.txt): that interceptor alone is suppressed, the
# project calling no strtol, rather than all of libcurl, whose callbacks into
# our code would then be hidden too.
export ASAN_OPTIONS="log_path=$logs/asan:detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1:suppressions=$root/scripts/asan-suppressions.txt"
# Qt 6.4's QPodArrayOps::compare (qarraydataops.h) calls memcmp with a null
# pointer and a length of 0 when two empty lists of a trivial type are
# compared, one of them without storage: a fault of that Qt header, suppressed there by its file name (ubsan-suppressions.txt),
# for that check only; never our own code.
export UBSAN_OPTIONS="log_path=$logs/ubsan:print_stacktrace=1:halt_on_error=1:suppressions=$root/scripts/ubsan-suppressions.txt"
# Leaks are looked for too. The suite leaves none but two of Qt 6.4's own in
# QPdfView (lsan-suppressions.txt), suppressed by Qt's function names. Should
# another appear inside a library outside the project, suppress it there by
# name in that file and say so; never our own code.
# print_suppressions=0: the table of suppressed leaks would be a log file.
export LSAN_OPTIONS="suppressions=$root/scripts/lsan-suppressions.txt:print_suppressions=0"
unset QUIO_TEST_PGHOST

status=0
(cd "$build" && ctest --output-on-failure -j"$jobs" "${ctest_args[@]}") || status=$?

shopt -s nullglob
reports=("$logs"/*)
if [ ${#reports[@]} -gt 0 ]; then
  echo "=== Rapports des sanitizers ==="
  for f in "${reports[@]}"; do
    echo "--- $f"
    cat "$f"
  done
  status=1
fi
if [ "$status" -eq 0 ]; then
  echo "Aucun rapport des sanitizers."
fi
# Wall times: the build is most of the run, and CI has a time limit.
printf 'Compilation %d min %02d s, tests %d min %02d s\n' $((build_time / 60)) $((build_time % 60)) \
  $(((SECONDS - build_time) / 60)) $(((SECONDS - build_time) % 60))
exit "$status"
