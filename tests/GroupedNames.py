#!/usr/bin/env python3
"""Functions of the same name that two tests of one unit define.

Usage: GroupedNames.py OBJDUMP ADDR2LINE TESTS_BUILD_DIR

The tests of a folder are compiled as one unit (tests/CMakeLists.txt, tests/GroupedTest.h). Two
tests that each define a class or a variable of the same name do not compile. Two tests that each
define a function of the same name do, as overloads of one another: a call in the second test
may then reach the first test's function when its arguments fit that one better. So a function
name (its parameters left out) defined in the sources of two tests of a unit is reported: the
unit's object lists the functions it keeps to itself (binutils' objdump), and its line tables
name each one's source (addr2line). Overloads that the type of their argument picks among
(toString, qHash, operators) are left out.
"""
import collections
import glob
import os
import re
import subprocess
import sys


def base_name(name):
    """A demangled function's name without its parameters: "ns::status" for "ns::status(int)"."""
    depth = 0
    for i, c in enumerate(name):
        if c == '<':
            depth += 1
        elif c == '>':
            depth -= 1
        elif c == '(' and depth == 0 and not name.startswith('(anonymous namespace)', i):
            return name[:i]
    return name


def local_functions(objdump, unit):
    """(address, section, demangled name) of each function the unit keeps to itself."""
    out = subprocess.run([objdump, '-t', '-C', unit], capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        match = re.match(r'^([0-9a-f]+) l     F (\S+)\t[0-9a-f]+ (.*)$', line)
        if match:
            yield int(match.group(1), 16), match.group(2), match.group(3)


def main():
    objdump, addr2line, build = sys.argv[1:4]
    units = sorted(glob.glob(os.path.join(build, 'CMakeFiles', 'zy_tests_*_unit.dir', 'grouped', '*Unit.cpp.o')))
    if not units:
        print('no test units in ' + build)
        return 1
    test_source = re.compile(r'/tests/\w+/(Test\w+)\.cpp:\d+')
    by_type = re.compile(r'(^|::)(toString|qHash|operator\W.*|operator \w.*)$')
    problems = 0
    for unit in units:
        # Only a name that more than one function of the unit has can be two tests' (a helper in
        # an unnamed namespace or a static one is a local symbol); each of those is looked up in
        # the line tables for the source that defines it.
        by_name = collections.defaultdict(list)
        for address, section, name in local_functions(objdump, unit):
            key = base_name(name)
            if not by_type.search(key):
                by_name[key].append((section, address))
        candidates = {key: places for key, places in by_name.items() if len(places) > 1}
        by_section = collections.defaultdict(list)
        for key, places in candidates.items():
            for section, address in places:
                by_section[section].append((address, key))
        defined = collections.defaultdict(set)
        for section, entries in by_section.items():
            out = subprocess.run([addr2line, '-e', unit, '-j', section] + [hex(a) for a, _ in entries],
                                 capture_output=True, text=True, check=True).stdout.splitlines()
            for (_, key), where in zip(entries, out):
                test = test_source.search(where)
                if test:
                    defined[key].add(test.group(1))
        for name, tests in sorted(defined.items()):
            if len(tests) > 1:
                problems += 1
                print(f'{os.path.basename(unit)[:-2]}: {name} is defined by ' + ', '.join(sorted(tests)))
    print(f'{problems} function name(s) defined by two tests of a unit, in {len(units)} unit(s)')
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
