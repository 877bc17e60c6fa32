#!/usr/bin/env bash
# Sets up, builds and starts the program on the embedded database.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/setup.sh
bash scripts/build.sh
exec "$root/build/bin/quio" "$@"
