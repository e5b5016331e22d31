#!/usr/bin/env python3
# Stamps a built site with its version: writes SITE/files.json (every file of the site but
# files.json and sw.js, sorted, with "version", the first 16 hex digits of the SHA-256 of each
# name, a zero byte and its bytes in that order) and puts that version into SITE/sw.js, so that
# a new build is a new service worker and the worker can check that it holds one build's files.
#   tools/site-version.py SITE
import hashlib
import json
import os
import re
import sys

site = sys.argv[1]
files = sorted(
    os.path.relpath(os.path.join(folder, name), site).replace(os.sep, "/")
    for folder, _, names in os.walk(site)
    for name in names
    if os.path.relpath(os.path.join(folder, name), site) not in ("files.json", "sw.js")
)
files.sort(key=lambda f: f.encode())
digest = hashlib.sha256()
for name in files:
    with open(os.path.join(site, name), "rb") as f:
        digest.update(name.encode() + b"\0" + f.read())
version = digest.hexdigest()[:16]
with open(os.path.join(site, "files.json"), "w") as f:
    json.dump({"version": version, "files": files}, f, indent=1)
sw = os.path.join(site, "sw.js")
with open(sw) as f:
    text = f.read()
stamped, count = re.subn(r"^const version = '[^']*';$", f"const version = '{version}';", text, flags=re.M)
if count != 1:
    sys.exit(f"{sw}: no version line to stamp")
with open(sw, "w") as f:
    f.write(stamped)
print(version)
