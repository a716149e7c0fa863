#!/bin/sh
# A Ruby script's view painting beside the ruby program drawing the same
# picture with cairo: installs the peer's binding (Debian's ruby-cairo) when
# ruby3.1 cannot load it (unless SKIP_PEER=1), builds ruby_draw_bench and
# runs it (RUNS draws, 50 by default). BUILD is the build folder (build).
set -e
cd "$(dirname "$0")/.."
BUILD="${BUILD:-build}"
if [ "${SKIP_PEER:-0}" != 1 ] && ! ruby3.1 -e "require 'cairo'" >/dev/null 2>&1; then
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    echo "bench: installing ruby-cairo"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends ruby-cairo >/dev/null
fi
cmake --build "$BUILD" --target ruby_draw_bench >/dev/null
"$BUILD/bench/ruby_draw_bench" "${RUNS:-50}"
