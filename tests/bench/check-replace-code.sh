#!/usr/bin/env bash
# engine_bench --replace-code: the program's own bytes put back render the
# same file byte for byte; other bytes do run (a lone "ret" leaves the output
# silent); a file that is empty, missing or longer than the program's block is
# refused with a message and no frame rendered. Where python3 and binutils are at hand,
# bench/rig.py's untouched program reassembles to the built bytes and its
# schedules render the same file.
# Usage: check-replace-code.sh <engine_bench> <bench folder> <work folder>
set -u
bench=$1
rig=$2/rig.py
work=$3
mkdir -p "$work"
status=0
fail() { echo "$*" >&2; status=1; }

# The program without the engine's own scheduling of table reads: the one
# bench/rig.py cuts into chains.
listing=$("$bench" --ahead 0 --listing bank "$work/built.wav" 1) || { echo "the listed render failed" >&2; exit 1; }
code="$work/built.wav.main.bin"
address=$(sed -n 's/^machine code: .* at \(0x[0-9a-f]*\))$/\1/p' <<<"$listing")
[ -s "$code" ] && [ -n "$address" ] || { echo "the listing wrote no machine code or address" >&2; exit 1; }

# The same bytes: the same render.
"$bench" --replace-code "$code" bank "$work/same.wav" 1 >/dev/null || fail "the program's own bytes were refused"
cmp -s "$work/built.wav" "$work/same.wav" || fail "the program's own bytes rendered another file"

# Other bytes run: a lone ret never writes the output, so the file is silent.
printf '\303' >"$work/ret.bin"
"$bench" --replace-code "$work/ret.bin" bank "$work/ret.wav" 1 >/dev/null || fail "a one-byte program was refused"
if "$bench" check "$work/ret.wav" 1 >/dev/null; then
    fail "the replaced program did not run: the render still sounds"
fi

# Refused: empty, missing, one byte past the block the build measured.
: >"$work/empty.bin"
room=$("$bench" --replace-code "$code" bank "$work/room.wav" 0.01 | sed -n 's/.*block of \([0-9]*\)).*/\1/p')
[ -n "$room" ] || fail "the replacement names no block size"
head -c $((${room:-0} + 1)) /dev/zero >"$work/long.bin"
for bad in "$work/empty.bin" "$work/missing.bin" "$work/long.bin"; do
    rm -f "$work/refused.wav"
    message=$("$bench" --replace-code "$bad" bank "$work/refused.wav" 1 2>&1)
    result=$?
    [ $result -ne 0 ] || fail "$bad was not refused"
    grep -q -- "--replace-code: " <<<"$message" || fail "$bad: no message saying why: $message"
    # The driver writes the file's header when it starts; no frame follows.
    [ "$(stat -c %s "$work/refused.wav" 2>/dev/null || echo 0)" -le 44 ] || fail "$bad: rendered anyway"
done

# The rig's pipeline, where its tools are installed.
if command -v python3 >/dev/null && command -v as >/dev/null && command -v objcopy >/dev/null &&
    command -v objdump >/dev/null; then
    for variant in base pairs ahead2; do
        python3 "$rig" "$code" "$address" "$variant" "$work/$variant.s" &&
            as -o "$work/$variant.o" "$work/$variant.s" &&
            objcopy -O binary -j .text "$work/$variant.o" "$work/$variant.bin" || { fail "$variant: not made"; continue; }
        if [ "$variant" = base ]; then
            cmp -s "$code" "$work/base.bin" || fail "base does not reassemble to the built bytes"
        else
            cmp -s "$code" "$work/$variant.bin" && fail "$variant: the same bytes as the program"
        fi
        "$bench" --replace-code "$work/$variant.bin" bank "$work/$variant.wav" 1 >/dev/null || fail "$variant was refused"
        cmp -s "$work/built.wav" "$work/$variant.wav" || fail "$variant rendered another file"
    done
else
    echo "python3 or binutils missing: the rig's schedules not checked"
fi
exit $status
