#!/usr/bin/env python3
"""Sums up a slow-home session (slow-home-session.sh): per step, how long it took, the main
thread's longest gap (the longest a probe sent during the step waited) and the main thread's
calls on the home, with the paths they named."""
import collections
import os
import sys

out, pid = sys.argv[1], sys.argv[2]
home = os.path.join(out, "home")
steps = []
for line in open(os.path.join(out, "steps.log")):
    parts = line.strip().split(" ")
    # The name may hold spaces: then come the two times, then a note without spaces, if any.
    note = ""
    if not parts[-1].replace(".", "").isdigit():
        note = parts.pop()
    steps.append((" ".join(parts[:-2]), float(parts[-2]), float(parts[-1]), note))
probes = []
for line in open(os.path.join(out, "probe.log")):
    parts = line.split()
    probes.append((float(parts[0]), float(parts[1]), parts[2]))
calls = []
for line in open(os.path.join(out, "calls.log")):
    parts = line.rstrip("\n").split(" ", 4)
    if len(parts) < 5 or not parts[0][0].isdigit() or parts[1] != pid:
        continue
    calls.append((float(parts[0]), parts[2], parts[3], parts[4].replace(home, "~")))

print("%-28s %9s %12s %11s  %s" % ("step", "took (s)", "longest gap", "main calls", "main thread's calls on the home"))
for name, start, end, note in steps:
    gaps = [latency for sent, latency, kind in probes if start - 0.1 <= sent <= end and kind in ("ok", "waiting")]
    # A probe sent before the step that was still waiting in it counts for its time in the step.
    gaps += [sent + latency - start for sent, latency, kind in probes if sent < start < sent + latency]
    gap = max(gaps) if gaps else float("nan")
    mine = [c for c in calls if start <= c[0] <= end and c[1] == "main"]
    paths = collections.Counter("%s %s" % (c[2], c[3]) for c in mine)
    shown = ", ".join("%s ×%d" % (p, n) if n > 1 else p for p, n in paths.most_common(8))
    if len(paths) > 8:
        shown += ", …"
    print("%-28s %9.2f %12.2f %11d  %s %s" % (name, end - start, gap, len(mine), shown, note))
answered = [latency for _, latency, kind in probes if kind in ("ok", "waiting")]
print("longest gap over the run: %.2f s; main-thread calls on the home: %d; other threads: %d"
      % (max(answered) if answered else float("nan"), sum(1 for c in calls if c[1] == "main"),
         sum(1 for c in calls if c[1] != "main")))
