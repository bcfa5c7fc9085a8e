#!/usr/bin/env python3
"""Classes that two tests linked into one program both define.

Usage: GroupedNames.py NM TESTS_SOURCE_DIR GROUPED_OBJECTS_DIR

Each test of a folder program keeps its own object (tests/CMakeLists.txt). A class of the same
name defined in two of them is one class in the program: the linker keeps one definition of each
of its inline members and drops the other without a word, so one test would run the other's
helper. A class defined in an unnamed namespace is its test's own (its members are local names),
and one from a shared header is the same code in both. So a class is reported when two tests of
one program each define it in their own source and both objects define its members for others.
A function of the same name in two tests that is not inline is a link error already.
"""
import collections
import os
import re
import subprocess
import sys


def definitions(nm, obj):
    out = subprocess.run([nm, '-C', '--defined-only', obj], capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        parts = line.split(' ', 2)
        if len(parts) < 3:
            continue
        kind, name = parts[1], parts[2]
        # Local names (lower case, but for the weak and unique ones) are each object's own.
        if kind.islower() and kind not in 'uvw':
            continue
        yield name, kind


def owner(name):
    """The class (or function) a demangled name belongs to: "Rig" for "Rig::start()"."""
    for prefix in ('vtable for ', 'typeinfo for ', 'typeinfo name for ', 'VTT for ', 'guard variable for '):
        if name.startswith(prefix):
            name = name[len(prefix):]
    depth = 0
    cut = len(name)
    for i, c in enumerate(name):
        if c in '<(':
            if depth == 0 and c == '(':
                cut = i
                break
            depth += 1
        elif c in '>)':
            depth -= 1
    head = name[:cut]
    # A template function's name starts with its result type: the name is the last word.
    words = re.split(r'\s+(?![^<]*>)', head.strip())
    head = words[-1] if words else head
    return re.split(r'::|<', head)[0]


def main():
    nm, sources, grouped = sys.argv[1:4]
    folder_of = {}
    for folder in os.listdir(sources):
        path = os.path.join(sources, folder)
        if os.path.isdir(path):
            for name in os.listdir(path):
                if name.startswith('Test') and name.endswith('.cpp'):
                    folder_of[name[:-4]] = folder
    programs = collections.defaultdict(list)
    for name in sorted(os.listdir(grouped)):
        if name.endswith('.o') and name[:-2] in folder_of:
            programs[folder_of[name[:-2]]].append(os.path.join(grouped, name))
    if not programs:
        print('no grouped test objects in ' + grouped)
        return 1
    problems = 0
    defined = re.compile(r'^\s*(?:class|struct|union)\s+(\w+)\b[^;]*$', re.M)
    for folder, objects in sorted(programs.items()):
        # Classes that two of the program's tests each define in their own source.
        defining = collections.defaultdict(set)
        for obj in objects:
            test = os.path.basename(obj)[:-2]
            with open(os.path.join(sources, folder, test + '.cpp'), encoding='utf-8') as text:
                for name in set(defined.findall(text.read())):
                    defining[name].add(test)
        shared = {name: tests for name, tests in defining.items() if len(tests) > 1}
        if not shared:
            continue
        # Those whose members the objects define for others: outside an unnamed namespace.
        involved = set().union(*shared.values())
        outside = collections.defaultdict(set)
        for obj in objects:
            test = os.path.basename(obj)[:-2]
            if test not in involved:
                continue
            for name, kind in definitions(nm, obj):
                belongs = owner(name)
                if belongs in shared and test in shared[belongs]:
                    outside[belongs].add(test)
        for name, tests in sorted(outside.items()):
            if len(tests) > 1:
                problems += 1
                print(f'{folder}: {name} is defined by ' + ', '.join(sorted(tests)))
    print(f'{problems} class(es) defined twice in {len(programs)} program(s)')
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
