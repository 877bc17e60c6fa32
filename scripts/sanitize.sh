#!/usr/bin/env bash
# Builds the whole tree with AddressSanitizer and UBSan into build-sanitize/
# and runs the test suite on SQLite. Fails on any sanitizer report, even one
# from a child process whose exit code a test does not look at. For use
# before closing work that touches parsing or memory; not part of CI (the
# build takes several times the normal one).
#   QUIO_SANITIZE_JOBS=n   parallel jobs (default: nproc)
#   extra arguments        passed to ctest (e.g. -R base_tests)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
build="$root/build-sanitize"
jobs="${QUIO_SANITIZE_JOBS:-$(nproc)}"

# GCC leaves float-to-integer overflow out of "undefined": named apart, as the
# conversions of out-of-range doubles are among the faults looked for.
checks="address,undefined,float-cast-overflow"
# nonnull-attribute alone is made recoverable so that the UBSan suppressions
# file below can silence it in Qt's header (an unrecoverable check cannot be
# suppressed); halt_on_error=1 still stops the process at any other report.
flags="-fsanitize=$checks -fno-omit-frame-pointer -fno-sanitize-recover=undefined,float-cast-overflow -fsanitize-recover=nonnull-attribute"

export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
# -O1 keeps the build and the stacks readable; the tests' own code is -O0 anyway.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g" \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=$checks" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=$checks" >/dev/null
cmake --build "$build" -j"$jobs"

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
(cd "$build" && ctest --output-on-failure -j"$jobs" "$@") || status=$?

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
exit "$status"
