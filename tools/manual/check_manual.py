#!/usr/bin/env python3
"""Checks that the manual opens offline wherever it is installed: each folder
holds index.html and the same files as the manual the build made, and every
picture, typeface and link of the page that is not a web address lies inside
that folder; nothing of the page is fetched from the network (no script, no
remote picture, typeface or style sheet).

    check_manual.py MANUAL_DIR INSTALLED_DIR...

Prints one line per failure and "N passed, N failed".
"""
import os
import re
import sys


def files(folder):
    found = {}
    for base, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(base, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, folder)] = f.read()
    return found


def problems(made, folder):
    page = os.path.join(folder, "index.html")
    if not os.path.isfile(page):
        return ["%s has no index.html" % folder]
    found = []
    if files(folder) != made:
        found.append("%s differs from the manual the build made" % folder)
    with open(page, encoding="utf-8") as f:
        text = f.read()
    if re.search(r"<script|<link\b|<iframe|@import", text, re.I):
        found.append("%s loads a script, a style sheet or a frame" % page)
    references = re.findall(r'(?:src|href)="([^"]*)"', text) + re.findall(r"url\('?([^')]*)'?\)", text)
    for ref in references:
        if ref.startswith("#") or ref.startswith("url(#"):
            continue
        if re.match(r"[a-z]+:", ref):
            # A web address is a link to follow, never something the page fetches itself.
            if not re.search(r'<a [^>]*href="%s"' % re.escape(ref), text):
                found.append("%s fetches %s" % (page, ref))
            continue
        target = os.path.normpath(os.path.join(folder, ref))
        if not target.startswith(os.path.normpath(folder) + os.sep) or not os.path.isfile(target):
            found.append("%s refers to %s, which is not in its folder" % (page, ref))
    return found


def main():
    if len(sys.argv) < 3:
        sys.stderr.write("usage: check_manual.py MANUAL_DIR INSTALLED_DIR...\n")
        return 2
    made = files(sys.argv[1])
    passed = failed = 0
    for folder in sys.argv[1:]:
        found = problems(made, folder)
        for line in found:
            print("FAIL " + line)
        passed, failed = passed + (not found), failed + bool(found)
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
