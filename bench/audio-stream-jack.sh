#!/usr/bin/env bash
# Audio Stream In on a private JACK dummy server (48 kHz, 1024-frame blocks):
# builds audio_stream_jack_bench and plays a file of one click a second for
# BENCH_SECONDS (60). Prints each figure beside its bound and exits 1 when
# one is missed. libjack's and libvlc's own messages go to
# $BUILD_DIR/bench-out/audio-stream-jack.log.
#   BENCH_SECONDS=s   length of the run (default 60, at least 3)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
LENGTH=${BENCH_SECONDS:-60}
mkdir -p "$BUILD_DIR/bench-out"
OUT="$(cd "$BUILD_DIR/bench-out" && pwd)"

if [ ! -f "$BUILD_DIR/build.ninja" ]; then
    cmake -S . -B "$BUILD_DIR" -G Ninja >/dev/null
fi
cmake --build "$BUILD_DIR" --target audio_stream_jack_bench >/dev/null
command -v jackd >/dev/null || { echo "bench: jackd is missing (Debian's jackd2)" >&2; exit 1; }

status=0
"$BUILD_DIR/bench/audio_stream_jack_bench" "$LENGTH" "$OUT/audio-stream-jack-clicks.wav" \
    2>"$OUT/audio-stream-jack.log" || status=$?
[ "$status" -eq 0 ] || echo "bench: a bound was missed (libraries' messages: $OUT/audio-stream-jack.log)" >&2
exit "$status"
