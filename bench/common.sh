# Shared by run.sh and run-synth.sh (sourced after PATCH is set): installs
# the peer (Debian's puredata) unless SKIP_PEER=1 and defines the peer's
# render, CPU-time measurement and median. Sets PEER to 1 or 0.

PEER=1
[ "${SKIP_PEER:-0}" = 1 ] && PEER=0
if [ "$PEER" = 1 ] && ! command -v pd >/dev/null; then
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    echo "bench: installing puredata"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends puredata >/dev/null
fi

peer() {    # peer <file> <seconds>: the peer renders $PATCH into <file>
    pd -batch -nogui -noaudio -nomidi -stderr -open "$PATCH" -send "bench-run $1 $(( $2 * 1000 ))" >/dev/null 2>&1
}
cpu_seconds() {  # cpu_seconds <command...>: user + system CPU seconds of the command
    local TIMEFORMAT='%U %S'
    local t
    t=$( { time "$@" >/dev/null 2>&1; } 2>&1 )
    awk '{ printf "%.3f", $1 + $2 }' <<<"$t"
}
median() {
    sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
