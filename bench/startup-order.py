#!/usr/bin/env python3
"""Writes the run-time's start-up order (app/startup-order.txt) from two
profiles of one headless exported program: the functions it ran (a callgrind
file made with --demangle=no) and the data it read or wrote (lackey's
--trace-mem addresses inside the program's image, "hex-address count" a
line). The link (cmake/StartupOrder.cmake) gathers those functions' and
variables' sections (every object is built with -ffunction-sections
-fdata-sections) at the front of the program's code, read-only data and
relocated tables.

    startup-order.py <program> <callgrind.out> <data-addresses> <out.txt>
    startup-order.py --data-range <program>
        prints the first and the end address of the data to profile, as
        lackey writes addresses (8 hex digits: the program is linked at a
        fixed address below 4 GB, so a string comparison orders them)
"""
import bisect
import os
import re
import subprocess
import sys

# Sections the data can sit in, and the prefix of one variable's section.
DATA_SECTIONS = {
    ".rodata": [".rodata."],
    ".data.rel.ro": [".data.rel.ro.local.", ".data.rel.ro."],
}
# Names that are no function's own section: the loader's entry points and
# what the linker already places (static constructors go to .text.startup).
SKIPPED_FUNCTIONS = re.compile(r"^(0x[0-9a-f]+|_start|_init|_fini|\(below main\)|_GLOBAL__sub_I_.*)$")


def ran_functions(callgrind_path, program):
    """Names of the functions of `program` that ran, in the order first met."""
    objects, names, seen = {}, {}, {}
    current_object = None

    def compressed(table, text):
        match = re.match(r"\((\d+)\)\s*(.*)", text)
        if not match:
            return text
        if match.group(2):
            table[match.group(1)] = match.group(2)
        return table.get(match.group(1), "")

    with open(callgrind_path) as profile:
        for line in profile:
            if line.startswith("ob="):
                current_object = os.path.realpath(compressed(objects, line[3:].strip()))
            elif line.startswith(("cob=",)):
                compressed(objects, line[4:].strip())
            elif line.startswith("cfn="):
                compressed(names, line[4:].strip())
            elif line.startswith("fn="):
                # Callgrind marks a function's recursion levels "'2", "'3".
                name = re.sub(r"'\d+$", "", compressed(names, line[3:].strip()))
                if current_object == os.path.realpath(program) and not SKIPPED_FUNCTIONS.match(name):
                    seen.setdefault(name, None)
    return list(seen)


def with_aliases(functions, program):
    """The functions and every other name of their code: a complete
    constructor or destructor (C1, D1) is an alias of the base one (C2, D2),
    whose name the section carries."""
    names_at, address_of = {}, {}
    out = subprocess.run(["nm", "--defined-only", program], check=True, capture_output=True, text=True).stdout
    for line in out.splitlines():
        fields = line.split()
        if len(fields) == 3 and fields[1] in "tTwW":
            names_at.setdefault(fields[0], []).append(fields[2])
            address_of[fields[2]] = fields[0]
    found = set(functions)
    for name in functions:
        found.update(names_at.get(address_of.get(name), []))
    return sorted(found)


def image_sections(program):
    """(start, size, name) of the image's sections."""
    found = []
    out = subprocess.run(["readelf", "-SW", program], check=True, capture_output=True, text=True).stdout
    for match in re.finditer(r"\]\s+(\.\S+)\s+\S+\s+([0-9a-f]+)\s+[0-9a-f]+\s+([0-9a-f]+)", out):
        found.append((int(match.group(2), 16), int(match.group(3), 16), match.group(1)))
    return found


def touched_variables(addresses_path, program):
    """Per data section, the names of the variables that were read or
    written, in address order."""
    symbols = []
    out = subprocess.run(["nm", "-S", "--defined-only", program], check=True, capture_output=True, text=True).stdout
    for line in out.splitlines():
        fields = line.split()
        if len(fields) == 4 and fields[2] in "rRdDvV":
            symbols.append((int(fields[0], 16), max(int(fields[1], 16), 1), fields[3]))
    symbols.sort()
    starts = [s[0] for s in symbols]
    sections = [s for s in image_sections(program) if s[2] in DATA_SECTIONS]
    touched = {name: {} for name in DATA_SECTIONS}
    with open(addresses_path) as addresses:
        for line in addresses:
            address = int(line.split()[0], 16)
            i = bisect.bisect_right(starts, address) - 1
            if i < 0 or address >= symbols[i][0] + symbols[i][1]:
                continue
            for start, size, section in sections:
                if start <= address < start + size:
                    touched[section].setdefault(symbols[i][0], symbols[i][2])
    return {section: [names[a] for a in sorted(names)] for section, names in touched.items()}


def data_range(program):
    sections = [s for s in image_sections(program) if s[2] in DATA_SECTIONS]
    first = min(start for start, _, _ in sections)
    end = max(start + size for start, size, _ in sections)
    return "%08x %08x" % (first, end)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--data-range":
        print(data_range(sys.argv[2]))
        return
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    program, callgrind_path, addresses_path, out_path = sys.argv[1:]
    functions = with_aliases(ran_functions(callgrind_path, program), program)
    variables = touched_variables(addresses_path, program)
    lines = [
        "# Generated by bench/startup-order.sh: do not edit. What a headless exported",
        "# program runs and touches from its start to the end of a 1 s offline render:",
        "# per line the output section and one input section that the run-time's link",
        "# (cmake/StartupOrder.cmake) puts at its front. A name that no longer exists",
        "# matches nothing; new code lands where the linker puts it by default.",
        "# %d functions, %d read-only variables, %d relocated tables."
        % (len(functions), len(set(variables[".rodata"])), len(set(variables[".data.rel.ro"]))),
    ]
    lines += [".text .text." + f for f in functions]
    for section, prefixes in DATA_SECTIONS.items():
        lines += ["%s %s" % (section, p + n) for n in sorted(set(variables[section])) for p in prefixes]
    with open(out_path, "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
