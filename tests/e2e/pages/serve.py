#!/usr/bin/env python3
"""Serves one folder on 127.0.0.1, on a free port written to a file once it listens.

    serve.py FOLDER PORT_FILE
"""
import functools
import http.server
import os
import sys


class Quiet(http.server.SimpleHTTPRequestHandler):
    def end_headers(self):
        # Every load comes from here, never from a cache of an earlier run.
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_message(self, format, *args):
        sys.stderr.write("%s\n" % (format % args))


def main():
    folder, port_file = sys.argv[1], sys.argv[2]
    handler = functools.partial(Quiet, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    # Written whole under another name first, so a reader never sees half a number.
    with open(port_file + ".new", "w") as out:
        out.write("%d\n" % server.server_address[1])
    os.rename(port_file + ".new", port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
