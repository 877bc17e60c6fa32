#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite twice: on the embedded
# SQLite database, then on a private PostgreSQL server started for the run.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

# Wall times, printed at the end even when a step fails: the run has a time
# limit, and this says which step is nearing it.
timings=()
step_start=0
step_begin() { step_start=$SECONDS; }
step_end() { timings+=("$(printf '%-22s %4d min %02d s' "$1" $(( (SECONDS - step_start) / 60 )) $(( (SECONDS - step_start) % 60 )))"); }
print_timings() {
  echo "=== Durées ==="
  local t
  for t in "${timings[@]}"; do echo "$t"; done
  printf '%-22s %4d min %02d s\n' "Total" $((SECONDS / 60)) $((SECONDS % 60))
}
on_exit() {
  local rc=$?
  if [ "$(type -t pg_test_server_stop)" = function ]; then pg_test_server_stop || true; fi
  print_timings
  exit $rc
}
trap on_exit EXIT

step_begin
bash scripts/setup.sh
step_end "Installation"

step_begin
rc=0
bash scripts/build.sh || rc=$?
step_end "Compilation"
[ "$rc" -eq 0 ] || exit "$rc"

export QT_QPA_PLATFORM=offscreen
jobs="$(nproc)"
# On PostgreSQL a test mostly waits for the server (a database copied from
# the template, then its statements): twice as many run as there are cores.
pg_jobs=$((jobs * 2))

echo "=== Tests sur SQLite ==="
step_begin
rc=0
(cd build && ctest --output-on-failure -j"$jobs") || rc=$?
step_end "Tests SQLite"
[ "$rc" -eq 0 ] || exit "$rc"

if [ "${QUIO_SKIP_PG:-0}" = "1" ]; then
  exit 0
fi

echo "=== Tests sur PostgreSQL ==="
source scripts/pg_test_server.sh
step_begin
pg_test_server_start
rc=0
(cd build && QUIO_TEST_PGHOST=127.0.0.1 QUIO_TEST_PGPORT="$PG_TEST_PORT" QUIO_TEST_PGUSER=quio \
   ctest --output-on-failure -j"$pg_jobs") || rc=$?
step_end "Tests PostgreSQL"
exit "$rc"
