# Sourced: starts and stops a throw-away PostgreSQL cluster on 127.0.0.1
# for the tests (trust authentication, data in a private temporary folder).
PG_TEST_PORT="${PG_TEST_PORT:-55432}"

pg_bin_dir() {
  local d
  d="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)"
  [ -n "$d" ] || { echo "PostgreSQL introuvable" >&2; return 1; }
  echo "$d"
}

pg_as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

pg_test_server_start() {
  PG_TEST_PORT="${PG_TEST_PORT:-55432}"
  local bin; bin="$(pg_bin_dir)" || return 1
  PG_TEST_DIR="$(mktemp -d /tmp/quio-pg.XXXXXX)"
  if [ "$(id -u)" -eq 0 ]; then chown postgres: "$PG_TEST_DIR"; fi
  pg_as_owner "$bin/initdb" -D "$PG_TEST_DIR/data" -U quio --auth=trust -E UTF8 --locale=C.UTF-8 >/dev/null
  pg_as_owner "$bin/pg_ctl" -D "$PG_TEST_DIR/data" -l "$PG_TEST_DIR/log" -w \
    -o "-p $PG_TEST_PORT -k $PG_TEST_DIR -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=100" start >/dev/null \
    || { echo "Le serveur PostgreSQL de test n'a pas démarré (voir $PG_TEST_DIR/log)" >&2; return 1; }
  export PG_TEST_DIR PG_TEST_PORT
}

pg_test_server_stop() {
  [ -n "${PG_TEST_DIR:-}" ] || return 0
  local bin; bin="$(pg_bin_dir)"
  pg_as_owner "$bin/pg_ctl" -D "$PG_TEST_DIR/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$PG_TEST_DIR"
  PG_TEST_DIR=""
}
