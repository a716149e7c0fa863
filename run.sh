#!/usr/bin/env bash
# Sets up, builds and starts the run-time executable.
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh
BUILD_DIR=${BUILD_DIR:-build}
exec "$BUILD_DIR/app/runtime" "$@"
