#!/usr/bin/env python3
# Serves a built site on 127.0.0.1 (a free port, printed) with the headers its _headers file
# names for every path (the Content-Security-Policy with frame-ancestors, X-Content-Type-Options),
# as a static host should send them, and the types of its files.
#   tools/web-serve.py SITE
import functools
import http.server
import os
import sys

site = sys.argv[1]


def read_headers(path):
    """The headers of the `/*` block of a _headers file: lines 'Name: value' indented under it."""
    headers = []
    within = False
    with open(path) as f:
        for line in f:
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            if not line[0].isspace():
                within = line.strip() == "/*"
            elif within and ":" in line:
                name, value = line.strip().split(":", 1)
                headers.append((name.strip(), value.strip()))
    return headers


headers = read_headers(os.path.join(site, "_headers"))


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".js": "text/javascript", ".mjs": "text/javascript", ".wasm": "application/wasm",
                      ".json": "application/json", ".webmanifest": "application/manifest+json"}

    def end_headers(self):
        for name, value in headers:
            self.send_header(name, value)
        super().end_headers()


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=site))
print(f"Serving {site} at http://127.0.0.1:{server.server_address[1]}/", flush=True)
server.serve_forever()
