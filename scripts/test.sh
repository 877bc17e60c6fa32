#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite twice: on the embedded
# SQLite database, then on a private PostgreSQL server started for the run.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/setup.sh
bash scripts/build.sh

export QT_QPA_PLATFORM=offscreen
jobs="$(nproc)"

echo "=== Tests sur SQLite ==="
(cd build && ctest --output-on-failure -j"$jobs")

if [ "${QUIO_SKIP_PG:-0}" = "1" ]; then
  exit 0
fi

echo "=== Tests sur PostgreSQL ==="
source scripts/pg_test_server.sh
pg_test_server_start
trap pg_test_server_stop EXIT
(cd build && QUIO_TEST_PGHOST=127.0.0.1 QUIO_TEST_PGPORT="$PG_TEST_PORT" QUIO_TEST_PGUSER=quio \
   ctest --output-on-failure -j"$jobs")
