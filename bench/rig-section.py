#!/usr/bin/env python3
"""Edited copies of the reference synth's poly section, for synth_bench --replace-section.

rig-section.py <section.bin> <variant> <out.s>

Reads the section's machine code (`synth_bench --listing` writes it): one
voice group's code, run once per group in a loop (its head sets EBP to the
group's data from the group table and ECX to the group's sample count; the
Sawtooth's phase, index and four table loads; its interpolation; the filter
coefficients' every-fourth-sample test; the Biquad; the ADSR; the product's
add into the mix in xmm8; `dec ebx`, `jne` back, `ret`), and writes GNU as
source of the chosen variant. Untouched instructions are written as their
own bytes and jumps against labels, so "base" assembles to the bytes it read
(bench/rig-section.sh checks that). The section reaches the group table and
the wave tables at absolute addresses, so a variant runs only in a process
laid out as the listed one (the script runs both without address
randomisation).

Variants:
  base      the section as built
  pipeline  a software pipeline over the groups: the next group's Sawtooth
            front (its phase, index and four table loads, with EBP set to
            that group and back) runs before this group's interpolation and
            the rest, the three values it carries (the fraction and the two
            pairs of table values, xmm2, xmm4, xmm7) in xmm9-xmm11, taken
            over into xmm12-xmm14 at the top of the loop; the first group's
            front before the loop
  unroll2   two copies of the group's code in the loop (an odd count enters
            at the second)
  every     the coefficients' test made on every sample, not every fourth
            (`test ecx,3` becomes `test ecx,0`: the branch is never taken);
            with constant coefficient inputs the render is the same, with
            9 more instructions a group on three samples of four
  prefix    a redundant DS prefix (0x3E) before every SSE and AVX
            instruction: 15 % more bytes, the same instructions (whether
            instruction bytes are what limits the section)
"""
import re
import sys

sys.path.insert(0, __import__("os").path.dirname(__file__))
import rig  # noqa: E402

# The Sawtooth's carried values (fraction, pairs) and where the pipeline keeps
# the next group's and this group's.
CARRIED = (2, 4, 7)
NEXT_SLOTS = dict(zip(CARRIED, (9, 10, 11)))
THIS_SLOTS = dict(zip(CARRIED, (12, 13, 14)))
SSE_LEADS = (0x0F, 0x66, 0xF2, 0xF3, 0xC4, 0xC5)


def emit(e, insns, prefix, edit=None):
    """Instructions with their jump targets labelled prefix<address>."""
    targets = {x.target for x in insns if x.target is not None}
    for x in insns:
        if x.addr in targets:
            e.label("%s%x" % (prefix, x.addr))
        y = edit(x) if edit else x
        e.insn(y, jump_to="%s%x" % (prefix, y.target) if y.target is not None else None)
    end = insns[-1].addr + len(insns[-1].raw)
    if end in targets:
        e.label("%s%x" % (prefix, end))


# Forms whose first operand is written whole without being read (the
# VEX three-operand forms, loads, conversions); any other form reads it too.
WRITE_ONLY = re.compile(r"^(v\S+|movaps|movdqa|movups|movd|movq|cvt\S+|rcpps|rsqrtps|sqrtps|pshufd|pextrd|movmskps)$")


def effects(x):
    """The carried registers an instruction reads and writes."""
    op, _, rest = x.text.partition(" ")
    operands = rest.split(",") if rest else []
    regs = [int(m.group(1)) if m else None for m in (re.fullmatch(r"xmm(\d+)", o) for o in operands)]
    reads = {r for r in regs[1:] if r in CARRIED}
    writes = set()
    if regs and regs[0] in CARRIED:
        writes.add(regs[0])
        if not WRITE_ONLY.match(op) and not (op in ("movsd", "movss") and "PTR" in rest):
            reads.add(regs[0])
    return reads, writes


def reads_carried_first(tail):
    """The tail with each read of a carried register that must still hold
    the value the front left taken from this group's slot. The tail's jumps
    go forward, so one pass in order sees every path into an instruction;
    a read that holds the front's value on some paths only, or an
    instruction that reads and writes it, stops the script."""
    starts = [x.addr for x in tail]
    end = tail[-1].addr + len(tail[-1].raw)
    entry = {starts[0]: (set(CARRIED), set(CARRIED))}      # address -> (must, may) hold the front's value
    out = []
    for i, x in enumerate(tail):
        must, may = entry.get(x.addr, (set(), set()))
        reads, writes = effects(x)
        y = rig.Insn(x.addr, x.raw, x.text)
        y.target = x.target
        for r in reads:
            if r in may and r not in must:
                sys.exit("rig-section.py: xmm%d holds the front's value on some paths only: %s" % (r, x.text))
        if reads & must:
            op, _, rest = x.text.partition(" ")
            operands = rest.split(",")
            first = re.fullmatch(r"xmm(\d+)", operands[0])
            if first and int(first.group(1)) in must and not WRITE_ONLY.match(op):
                sys.exit("rig-section.py: the front's xmm%s read as a destination: %s" % (first.group(1), x.text))
            sources = [re.sub(r"^xmm(\d+)$", lambda m: "xmm%d" % THIS_SLOTS[int(m.group(1))]
                              if int(m.group(1)) in must else m.group(0), o) for o in operands[1:]]
            y.text = op + " " + ",".join(operands[:1] + sources)
            y.edited = True
        out.append(y)
        after = (must - writes, may - writes)
        successors = []
        if x.target is not None:
            if x.target != end and x.target not in starts:
                sys.exit("rig-section.py: a jump out of the tail: %s" % x.text)
            if x.target <= x.addr:
                sys.exit("rig-section.py: a backward jump in the tail: %s" % x.text)
            successors.append(x.target)
        if not x.text.startswith("jmp") and i + 1 < len(tail):
            successors.append(tail[i + 1].addr)
        for s in successors:
            if s in entry:
                entry[s] = (entry[s][0] & after[0], entry[s][1] | after[1])
            else:
                entry[s] = (set(after[0]), set(after[1]))
    return out


def build(insns, variant):
    texts = [x.text for x in insns]
    if not (texts[0].startswith("mov ebp,DWORD PTR [rbx*4+") and texts[1].startswith("mov ecx")
            and texts[2].startswith("sub ecx") and texts[-3:-1] == ["dec ebx", "jne 0x0"] and texts[-1] == "ret"):
        sys.exit("rig-section.py: not the section's shape (head, body, dec ebx, jne, ret)")
    table = int(re.search(r"\+0x([0-9a-f]+)\]", texts[0]).group(1), 16)
    e = rig.Emitter()
    if variant == "base":
        emit(e, insns, "B")
    elif variant == "prefix":
        def prefixed(x):
            if x.target is None and x.raw[0] in SSE_LEADS:
                e.lines.append(".byte 0x3e")
            return x
        emit(e, insns, "B", prefixed)
    elif variant == "every":
        hits = [i for i, x in enumerate(insns) if x.raw == [0xF7, 0xC1, 0x03, 0, 0, 0]]
        if len(hits) != 1:
            sys.exit("rig-section.py: not one test ecx,3 in the section")
        insns[hits[0]].raw = [0xF7, 0xC1, 0x00, 0, 0, 0]
        emit(e, insns, "B")
    elif variant == "unroll2":
        body = insns[:-2]                       # to and with dec ebx
        e.lines += ["test bl,1", "jnz second"]
        e.label("first")
        emit(e, body, "A")
        e.label("second")
        emit(e, body, "B")
        e.lines += ["jne first", "ret"]
    elif variant == "pipeline":
        split = next(i for i, t in enumerate(texts) if t.startswith("vshufps"))
        head, front, tail = insns[:3], insns[3:split], insns[split:-3]
        if not all("[rax*4" in t for t in texts[split - 1:split]):
            sys.exit("rig-section.py: the front does not end with a table load")
        to_next = lambda x: x.renamed(NEXT_SLOTS)   # noqa: E731
        e.many(head[:1])
        emit(e, front, "P", to_next)
        e.label("group")
        e.lines += ["movaps xmm%d,xmm%d" % (THIS_SLOTS[r], NEXT_SLOTS[r]) for r in CARRIED]
        e.lines += ["cmp ebx,1", "je last", "mov ebp,DWORD PTR [rbx*4+0x%x]" % (table - 4)]
        emit(e, front, "F", to_next)
        e.label("last")
        e.many(head)
        emit(e, reads_carried_first(tail), "T")
        e.lines += ["dec ebx", "jne group", "ret"]
    else:
        sys.exit("rig-section.py: unknown variant %s" % variant)
    return "\n".join(e.lines) + "\n"


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    insns = rig.disassemble(sys.argv[1], 0)
    with open(sys.argv[3], "w") as f:
        f.write(build(insns, sys.argv[2]))


if __name__ == "__main__":
    main()
