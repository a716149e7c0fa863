#!/usr/bin/env python3
"""Edited copies of the bank's per-sample program, for engine_bench --replace-code.

rig.py <main.bin> <address> <variant> <out.s>

Reads the machine code `engine_bench --listing bank` wrote (its address as
the listing printed it), cuts it into the prologue, one chain per summed
group (the Pack, the Sawtooth with its skip of the frequency work, the
Unpack, the adds into the running sum in xmm6 and its store) and the tail, and
writes GNU as source of the chosen schedule. Instructions a variant leaves as
they were are written as their own bytes and jumps as their opcode with a
label difference, so "base" assembles to the very bytes it read (bench/rig.sh
checks that); only renamed instructions are written as text.

Variants (joined with "+", e.g. "pairs+nostores"):
  base       the program as built
  pairs      chains interleaved two by two, unit by unit: the second chain's
             registers xmm0-xmm7 (but the sum's xmm6) renamed xmm8-xmm15, each
             eax-setting extraction kept right before its table load, both
             frequency tests and their skips first, the sums' adds after the
             interleaved rest in link order
  ahead      each chain's table reads one chain ahead: chain k+1's Pack,
             frequency test, phase and table loads before chain k's
             interpolation, Unpack and adds, the sum's adds still in link
             order; the values a chain carries from its table reads to its
             interpolation (xmm2, xmm4, xmm7) kept in a slot of its own
             (xmm8-xmm10 for odd chains)
  ahead2     the same two chains ahead (three slots, xmm11-xmm13 the third)
  onerow     a diagnostic, other bits: every chain reads the table rows of
             the first chain (its row vector added in place of its own), so
             the bank's table reads touch four rows (time it against
             RIG_BASE=onerow)
  zeroreg    every read of the data area's cell 0 (the zero stream that
             unlinked inputs read; nothing in the bank writes it) taken from
             a register: a plain load becomes xorps of its register, an
             operation's memory operand becomes xmm15, zeroed once after the
             prologue (combines with base, ahead and ahead2; a measurement of
             what those loads cost)
  splitsum   a diagnostic, other bits: the running sum kept in three
             registers (xmm6, xmm14, xmm15, chain k in the (k mod 3)th),
             joined after the last chain, so its adds form three chains of a
             third of the length (a measurement of what the one chain of
             adds in link order costs; time it against RIG_BASE=splitsum
             to check its render, or alone: its render differs)
  nounpack, nosaw, nosum
             the Unpack's four output stores, the Sawtooth's output store,
             every partial store of the sum but the last, left out
             ("nostores": all three; a measurement only: whether a store is
             dead depends on who reads the slot)
"""
import re
import subprocess
import sys

XMM = re.compile(r"\bxmm([0-9]|1[0-5])\b")
# xmm0-xmm7 but the sum's xmm6 to xmm8-xmm15.
HIGH_BANK = {r: r + 8 for r in range(8) if r != 6}
# The registers a chain's interpolation reads from its table reads: the
# fraction (xmm2) and the two pairs of table values (xmm4, xmm7).
CARRIED = (2, 4, 7)
# Registers a chain uses only within its table reads or within its
# interpolation and Unpack: shared by all chains of a pipelined schedule.
TEMPORARIES = {0: 0, 1: 1, 3: 3, 5: 5}
# Where chain k keeps its carried registers: slot k % 3.
CARRY_SLOTS = ((2, 4, 7), (8, 9, 10), (11, 12, 13))


class Insn:
    def __init__(self, addr, raw, text):
        self.addr = addr
        self.raw = raw
        self.text = text
        self.edited = False
        self.target = None          # a jump's target address
        m = re.match(r"(j[a-z]+)\s+0x([0-9a-f]+)$", text)
        if m:
            self.target = int(m.group(2), 16)

    def regs_written(self):
        """The xmm register an instruction writes (its first operand), if any."""
        m = re.match(r"\S+\s+(xmm\d+),", self.text)
        return m.group(1) if m else None

    def is_store(self):
        return re.match(r"movaps\s+XMMWORD PTR \[rbp\+0x[0-9a-f]+\],(xmm\d+)$", self.text) is not None

    def stored_reg(self):
        m = re.match(r"movaps\s+XMMWORD PTR \[rbp\+0x[0-9a-f]+\],(xmm\d+)$", self.text)
        return m.group(1) if m else None

    def sets_eax(self):
        return re.match(r"(movd|pextrd)\s+eax,", self.text) is not None

    def renamed(self, mapping=HIGH_BANK):
        """A copy with its xmm registers renamed by mapping (number -> number)."""
        copy = Insn(self.addr, self.raw, self.text)
        copy.target = self.target
        copy.text = XMM.sub(lambda m: "xmm%d" % mapping.get(int(m.group(1)), int(m.group(1))), self.text)
        copy.edited = self.edited or copy.text != self.text
        return copy


def disassemble(path, address):
    out = subprocess.run(["objdump", "-D", "-b", "binary", "-m", "i386:x86-64", "-M", "intel",
                          "--adjust-vma=0x%x" % address, path], check=True, capture_output=True, text=True).stdout
    insns = []
    line_re = re.compile(r"^\s*([0-9a-f]+):\t([0-9a-f ]+?)\s*(?:\t(.*))?$")
    for line in out.splitlines():
        m = line_re.match(line)
        if not m:
            continue
        raw = [int(b, 16) for b in m.group(2).split()]
        if m.group(3) is None:          # the bytes of a long instruction go on
            insns[-1].raw += raw
        else:
            insns.append(Insn(int(m.group(1), 16), raw, re.sub(r"\s+", " ", m.group(3).strip())))
    return insns


class Chain:
    """head (to its jump), skip (the frequency work), body (to the sum), sum."""

    def __init__(self, insns):
        jump = next(i for i, x in enumerate(insns) if x.target is not None)
        target = insns[jump].target
        join = next(i for i, x in enumerate(insns) if x.addr == target)
        sum_start = next(i for i, x in enumerate(insns) if i > join and "xmm6" in x.text)
        self.head = insns[:jump + 1]
        self.skip = insns[jump + 1:join]
        self.body = insns[join:sum_start]
        self.sum = insns[sum_start:]
        self.name = "c%x" % insns[0].addr

    def renamed(self, mapping=HIGH_BANK):
        copy = Chain.__new__(Chain)
        copy.name = self.name
        for part in ("head", "skip", "body", "sum"):
            setattr(copy, part, [x.renamed(mapping) for x in getattr(self, part)])
        return copy


def split(insns):
    """Prologue, chains, tail: each chain ends with the store of the sum."""
    sum_stores = [i for i, x in enumerate(insns) if x.stored_reg() == "xmm6"]
    prologue_end = 2
    chains = []
    start = prologue_end
    for end in sum_stores:
        chains.append(Chain(insns[start:end + 1]))
        start = end + 1
    return insns[:prologue_end], chains, insns[start:]


def units(insns):
    """Scheduling units: an eax-setting extraction stays with what uses eax
    after it (its table load, a prefetch of the next line and its address)."""
    out = []
    i = 0
    while i < len(insns):
        end = i + 1
        if insns[i].sets_eax():
            while end < len(insns) and re.search(r"\b[er]ax\b", insns[end].text) and not insns[end].sets_eax():
                end += 1
        out.append(insns[i:end])
        i = end
    return out


def interleave(a, b):
    ua, ub = units(a), units(b)
    out = []
    for k in range(max(len(ua), len(ub))):
        if k < len(ua):
            out += ua[k]
        if k < len(ub):
            out += ub[k]
    return out


class Emitter:
    def __init__(self):
        self.lines = [".intel_syntax noprefix", ".text"]
        self.jump_labels = {}       # jump target address -> label

    def label(self, name):
        self.lines.append("%s:" % name)

    def insn(self, x, jump_to=None):
        if x.target is not None:
            label = jump_to or "L%x" % x.target
            if x.raw[0] == 0xE9:        # jmp rel32
                self.lines.append(".byte 0xe9; .long %s - . - 4" % label)
            elif x.raw[0] == 0x0F:      # jcc rel32
                self.lines.append(".byte 0x%02x,0x%02x; .long %s - . - 4" % (x.raw[0], x.raw[1], label))
            else:                       # jcc or jmp rel8
                self.lines.append(".byte 0x%02x; .byte %s - . - 1" % (x.raw[0], label))
        elif x.edited:
            self.lines.append(x.text.replace(" PTR ", " ptr "))
        else:
            self.lines.append(".byte " + ",".join("0x%02x" % b for b in x.raw))

    def many(self, xs):
        for x in xs:
            self.insn(x)


def emit_chain_front(e, c):
    """The head, its skip and the join its jump lands on."""
    for x in c.head:
        e.insn(x, jump_to=c.name + "_join" if x.target is not None else None)
    e.many(c.skip)
    e.label(c.name + "_join")


def drop_stores(chains, flags):
    """The Unpack's, the Sawtooth's, all but the last partial sum store out."""
    for n, c in enumerate(chains):
        kept = []
        for i, x in enumerate(c.body):
            reg = x.stored_reg()
            before = c.body[i - 1] if i > 0 else None
            after = c.body[i + 1] if i + 1 < len(c.body) else None
            unpack_out = reg and before is not None and before.text.startswith("vinsertps") and \
                before.regs_written() == reg
            saw_out = reg and after is not None and re.match(r"movaps xmm\d+,%s$" % reg, after.text)
            if not ((unpack_out and "nounpack" in flags) or (saw_out and "nosaw" in flags)):
                kept.append(x)
        c.body = kept
        if n + 1 < len(chains) and "nosum" in flags:
            c.sum = [x for x in c.sum if x.stored_reg() != "xmm6"]


def one_row(chains):
    """Every chain's row vector read from the first chain's slot."""
    row = re.compile(r"^(paddd xmm\d+,XMMWORD PTR )\[rbp\+0x[0-9a-f]+\]$")
    first = next(x.text for x in chains[0].body if row.match(x.text))
    slot = first[first.index("["):]
    for c in chains:
        for x in c.body:
            if row.match(x.text):
                x.text = row.match(x.text).group(1) + slot
                x.edited = True


def zero_reg(chains):
    """Reads of cell 0 from a zeroed register (xmm15) or a zeroing idiom."""
    cell0 = re.compile(r"^(\S+) (xmm\d+),XMMWORD PTR \[rbp\+0x0\]$")
    for c in chains:
        for part in (c.head, c.skip, c.body, c.sum):
            for x in part:
                m = cell0.match(x.text)
                if not m:
                    continue
                op, reg = m.groups()
                x.text = "xorps %s,%s" % (reg, reg) if op == "movaps" else "%s %s,xmm15" % (op, reg)
                x.edited = True


def split_sum(chains):
    """Chain k's adds into the (k mod 3)th of xmm6, xmm14, xmm15."""
    accumulators = ("xmm6", "xmm14", "xmm15")
    for k, c in enumerate(chains):
        reg = accumulators[k % 3]
        for n, x in enumerate(c.sum):
            text = x.text.replace("xmm6", reg)
            if k in (1, 2) and n == 0:
                text = text.replace("addps", "movaps", 1)
            if text != x.text:
                x.text = text
                x.edited = True


def fetch_split(body):
    """A body's table reads (to its last table load) and the rest."""
    last = max(i for i, x in enumerate(body) if "[rax*" in x.text)
    return body[:last + 1], body[last + 1:]


def build(insns, variant):
    flags = set(variant.split("+"))
    if "nostores" in flags:
        flags |= {"nounpack", "nosaw", "nosum"}
    unknown = flags - {"base", "pairs", "ahead", "ahead2", "onerow", "zeroreg", "nostores", "nounpack", "nosaw",
                       "nosum", "splitsum"}
    if unknown:
        sys.exit("rig.py: unknown variant %s" % ",".join(sorted(unknown)))
    prologue, chains, tail = split(insns)
    drop_stores(chains, flags)
    if "onerow" in flags:
        one_row(chains)
    if "splitsum" in flags:
        if flags & {"pairs", "zeroreg"}:
            sys.exit("rig.py: splitsum uses xmm14 and xmm15; pairs and zeroreg do too")
        split_sum(chains)
        tail = [Insn(0, [], "addps xmm6,xmm14"), Insn(0, [], "addps xmm6,xmm15")] + tail
        for x in tail[:2]:
            x.edited = True
    e = Emitter()
    targets = {x.target for x in insns if x.target is not None}
    e.many(prologue)
    if "zeroreg" in flags:
        if "pairs" in flags:
            sys.exit("rig.py: pairs uses xmm15; zeroreg does not combine with it")
        zero_reg(chains)
        e.lines.append("xorps xmm15,xmm15")
    if "pairs" in flags and flags & {"ahead", "ahead2"}:
        sys.exit("rig.py: pairs and ahead do not combine")
    if "pairs" in flags:
        for k in range(0, len(chains) - 1, 2):
            a, b = chains[k], chains[k + 1].renamed()
            emit_chain_front(e, a)
            emit_chain_front(e, b)
            e.many(interleave(a.body, b.body))
            e.many(a.sum)
            e.many(b.sum)
        if len(chains) % 2:
            c = chains[-1]
            emit_chain_front(e, c)
            e.many(c.body + c.sum)
    elif "ahead" in flags or "ahead2" in flags:
        # Chain k's table reads before the interpolations of the chains
        # still pending; a chain's carried registers stay in its own slot
        # until its interpolation, everything else is a shared temporary.
        depth = 2 if "ahead2" in flags else 1
        pending = []
        for k, c in enumerate(chains):
            mapping = dict(TEMPORARIES)
            mapping.update(zip(CARRIED, CARRY_SLOTS[k % (depth + 1)]))
            c = c.renamed(mapping)
            fetch, rest = fetch_split(c.body)
            emit_chain_front(e, c)
            e.many(fetch)
            pending.append(rest + c.sum)
            if len(pending) > depth:
                e.many(pending.pop(0))
        for rest in pending:
            e.many(rest)
    else:
        for c in chains:
            for part in (c.head, c.skip, c.body, c.sum):
                for x in part:
                    if x.addr in targets:
                        e.label("L%x" % x.addr)
                    e.insn(x)
    e.many(tail)
    return "\n".join(e.lines) + "\n"


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    insns = disassemble(sys.argv[1], int(sys.argv[2], 0))
    with open(sys.argv[4], "w") as f:
        f.write(build(insns, sys.argv[3]))


if __name__ == "__main__":
    main()
