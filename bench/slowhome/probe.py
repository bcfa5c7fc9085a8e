#!/usr/bin/env python3
"""The main thread's probe: every 100 ms it calls a method the running Zy's automation object
does not have, over the session bus: Qt answers "unknown method" on the object's thread, the
main thread, and nothing else happens. Logged per call: the time it was sent and how long the
answer took (seconds since 1970, seconds), "ok" for that answer, "error" for any other (Zy not
on the bus yet). A call still unanswered when the probe is stopped is logged with the time it
had waited by then."""
import signal
import subprocess
import sys
import time

out = open(sys.argv[1], "a", buffering=1)
interval = float(sys.argv[2]) if len(sys.argv) > 2 else 0.1
running = True


def stop(*_):
    global running
    running = False


signal.signal(signal.SIGTERM, stop)
signal.signal(signal.SIGINT, stop)
pending = []
command = ["gdbus", "call", "--session", "--dest", "app.zy.Zy", "--object-path", "/app/zy/Zy",
           "--method", "app.zy.Zy.Ping", "--timeout", "900"]
next_at = time.time()
while running:
    now = time.time()
    # While Zy does not answer, a few asks wait: the oldest tells how long it has been.
    if now >= next_at and len(pending) < 20:
        pending.append((now, subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)))
    if now >= next_at:
        next_at += interval
        if next_at < now:
            next_at = now + interval
    still = []
    for sent, process in pending:
        code = process.poll()
        if code is None:
            still.append((sent, process))
            continue
        error = process.stderr.read().decode(errors="replace").strip().replace("\n", " ")
        kind = "ok" if "UnknownMethod" in error else "error"
        out.write("%.3f %.3f %s %s\n" % (sent, time.time() - sent, kind, error[:120]))
    pending = still
    time.sleep(0.01)
for sent, process in pending:
    out.write("%.3f %.3f waiting\n" % (sent, time.time() - sent))
    process.kill()
