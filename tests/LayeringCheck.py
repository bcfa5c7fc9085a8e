#!/usr/bin/env python3
"""Fails when a source folder includes a header of a folder above it.

Usage: LayeringCheck.py SRC_DIR ARCHITECTURE_MD

The order of the folders and the allowed exceptions are read from the architecture page, so
the page and the check cannot drift apart:
  - the first fenced block after the heading "## Layers" lists the folders, bottom first;
  - the table after "## Shared value types" names headers any folder may include;
  - the table after "## Exceptions" names single includes (file, header) that may point up.
Every finding is printed as file:line with both folders; the exit code is 1 when there is any.
"""

import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
CODE_CELL = re.compile(r"`([^`]+)`")


def section(lines, heading):
    """The lines after `heading` up to the next heading of the same or a higher level."""
    level = len(heading) - len(heading.lstrip("#"))
    for index, line in enumerate(lines):
        if line.strip() == heading:
            body = []
            for rest in lines[index + 1 :]:
                stripped = rest.lstrip()
                if stripped.startswith("#"):
                    depth = len(stripped) - len(stripped.lstrip("#"))
                    if depth <= level:
                        break
                body.append(rest)
            return body
    raise SystemExit(f"architecture page: no section {heading!r}")


def read_order(lines):
    body = section(lines, "## Layers")
    inside = False
    order = []
    for line in body:
        if line.startswith("```"):
            if inside:
                break
            inside = True
            continue
        if inside:
            name = line.split("#", 1)[0].strip()
            if name:
                order.append(name.rstrip("/"))
    if not order:
        raise SystemExit("architecture page: the Layers section has no fenced list of folders")
    return order


def table_rows(lines, heading):
    """Each table row's code cells (the names written in backticks), one list per cell."""
    rows = []
    for line in section(lines, heading):
        if not line.startswith("|") or set(line.replace("|", "").strip()) <= {"-", ":", " "}:
            continue
        cells = [CODE_CELL.findall(cell) for cell in line.strip().strip("|").split("|")]
        if cells and cells[0]:
            rows.append(cells)
    return rows


def layer_of(path, order):
    """The folder of `path` (relative to src/) in the order: the longest listed prefix."""
    best = None
    for folder in order:
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(best):
                best = folder
    return best


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    src = pathlib.Path(sys.argv[1])
    lines = pathlib.Path(sys.argv[2]).read_text(encoding="utf-8").splitlines()

    order = read_order(lines)
    rank = {folder: index for index, folder in enumerate(order)}
    value_types = {name for cells in table_rows(lines, "## Shared value types") for name in cells[0]}
    exceptions = set()
    for cells in table_rows(lines, "## Exceptions"):
        if len(cells) < 2 or len(cells[0]) != 1 or not cells[1]:
            raise SystemExit(f"architecture page: an exception row needs one file and its headers: {cells}")
        for header in cells[1]:
            exceptions.add((cells[0][0], header))

    problems = []
    used = set()
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        relative = path.relative_to(src).as_posix()
        own = layer_of(relative, order)
        if own is None:
            problems.append(f"src/{relative}: folder not in the layer order")
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match or "/" not in match.group(1):
                continue
            header = match.group(1)
            theirs = layer_of(header, order)
            if theirs is None:
                problems.append(f"src/{relative}:{number}: includes {header}, whose folder is not in the layer order")
                continue
            if rank[theirs] <= rank[own]:
                continue
            if header in value_types:
                used.add(("value", header))
                continue
            if (relative, header) in exceptions:
                used.add((relative, header))
                continue
            problems.append(f"src/{relative}:{number}: {own} includes {header} from {theirs}, which is above it")

    # A listed allowance that nothing needs any more is a stale line in the page.
    for header in sorted(value_types):
        if ("value", header) not in used and not (src / header).is_file():
            problems.append(f"architecture page: shared value type {header} does not exist")
    for relative, header in sorted(exceptions):
        if (relative, header) not in used:
            problems.append(f"architecture page: exception {relative} -> {header} is not needed any more")

    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} layering problem(s); the order and the allowed exceptions are in {sys.argv[2]}")
        return 1
    print(f"layering: {len(order)} folders, every include points down or is listed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
