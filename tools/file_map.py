#!/usr/bin/env python3
"""Writes docs/map.md: one line per product file (the sources and headers of
the subsystems and programs, tests, benchmarks and fuzz targets aside) with
its role, taken from the file's first comment (a source file without one
takes its header's), and for a renamed file its old name, from
tools/file_renames.txt ("old-path new-path" per line). A product file longer
than 1,200 lines must say in tools/long_files.txt ("path reason" per line)
why it is one file; the map lists those reasons.

    python3 tools/file_map.py           writes docs/map.md
    python3 tools/file_map.py --check   says where docs/map.md and the tree
                                        differ; exit status 1 when they do
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MAP = os.path.join(ROOT, "docs", "map.md")
RENAMES = os.path.join(ROOT, "tools", "file_renames.txt")
LONG_FILES = os.path.join(ROOT, "tools", "long_files.txt")
LONG_LIMIT = 1200
SKIPPED_FOLDERS = {"tests", "bench", "fuzz"}
ROLE_LIMIT = 220


def subsystems():
    """The subsystems in building order, as the top CMakeLists names them."""
    text = open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8").read()
    m = re.search(r"set\(SUBSYSTEMS\s+([^)]*)\)", text)
    return m.group(1).split() + ["apps"]


def product_files(top):
    found = []
    for folder, dirs, files in os.walk(os.path.join(ROOT, top)):
        dirs[:] = sorted(d for d in dirs if d not in SKIPPED_FOLDERS and not d.startswith("."))
        for name in sorted(files):
            if name.endswith((".cpp", ".h")):
                found.append(os.path.relpath(os.path.join(folder, name), ROOT))
    return sorted(found)


def first_comment(path):
    """The first paragraph of the comment that opens the file, in one line."""
    try:
        lines = open(os.path.join(ROOT, path), encoding="utf-8", errors="replace").read().split("\n")
    except OSError:
        return ""
    i = 0
    while i < len(lines) and (not lines[i].strip() or lines[i].startswith("#pragma")):
        i += 1
    words = []
    while i < len(lines) and lines[i].lstrip().startswith("//"):
        text = lines[i].lstrip()[2:].strip()
        if not text:
            if words:
                break
        else:
            words.append(text)
        i += 1
    return " ".join(words)


def short_role(text):
    """The first sentence, cut at a word boundary to a table cell's length."""
    m = re.match(r"(.+?[.:;])(\s|$)", text)
    role = m.group(1) if m else text
    role = role.rstrip(".:;").strip()
    if len(role) > ROLE_LIMIT:
        role = role[:ROLE_LIMIT].rsplit(" ", 1)[0] + " …"
    return role.replace("|", "\\|")


def role_of(path):
    text = first_comment(path)
    if not text and path.endswith(".cpp"):
        text = first_comment(path[:-4] + ".h")
    return short_role(text) if text else ""


def old_names():
    olds = {}
    if os.path.exists(RENAMES):
        for line in open(RENAMES, encoding="utf-8"):
            parts = line.split()
            if len(parts) == 2 and not line.startswith("#"):
                olds.setdefault(parts[1], []).append(parts[0])
    return olds


def line_count(path):
    with open(os.path.join(ROOT, path), "rb") as f:
        return sum(1 for _ in f)


def long_file_reasons():
    reasons = {}
    if os.path.exists(LONG_FILES):
        for line in open(LONG_FILES, encoding="utf-8"):
            parts = line.strip().split(None, 1)
            if len(parts) == 2 and not line.startswith("#"):
                reasons[parts[0]] = parts[1]
    return reasons


def render():
    olds = old_names()
    out = [
        "# File map",
        "",
        "Every product file (sources and headers of the subsystems and programs;",
        "tests, benchmarks and fuzz targets lie beside them in `tests/`, `bench/`",
        "and `fuzz/`), in building order, with its role from its first comment",
        "and, where it was renamed, its old name. Written by",
        "`python3 tools/file_map.py`; a test checks it against the tree.",
        "",
    ]
    missing = []
    long_files = []
    for top in subsystems():
        files = product_files(top)
        if not files:
            continue
        out += [f"## {top}", "", "| file | role | old name |", "|---|---|---|"]
        for path in files:
            role = role_of(path)
            if not role:
                missing.append(path)
            was = ", ".join(f"`{o}`" for o in olds.get(path, []))
            out.append(f"| `{path}` | {role} | {was} |")
            lines = line_count(path)
            if lines > LONG_LIMIT:
                long_files.append((path, lines))
        out.append("")
    reasons = long_file_reasons()
    problems = [f"{path} has {lines} lines: split it along its seams or say in tools/long_files.txt why it is one file"
                for path, lines in long_files if path not in reasons]
    listed = {path for path, _ in long_files}
    problems += [f"tools/long_files.txt names {path}, which is not a product file over {LONG_LIMIT} lines"
                 for path in reasons if path not in listed]
    if long_files:
        out += [f"## Files over {LONG_LIMIT:,} lines", "", "| file | lines | why it is one file |", "|---|---|---|"]
        out += [f"| `{path}` | {lines} | {reasons.get(path, '').replace('|', chr(92) + '|')} |" for path, lines in long_files]
        out.append("")
    return "\n".join(out), missing, problems


def main():
    text, missing, problems = render()
    if missing:
        print("These files open with no comment that says their role:", *missing, sep="\n  ")
        return 1
    if problems:
        print(*problems, sep="\n")
        return 1
    if "--check" in sys.argv[1:]:
        try:
            current = open(MAP, encoding="utf-8").read()
        except OSError:
            current = ""
        if current != text:
            now = set(current.split("\n"))
            new = set(text.split("\n"))
            for line in sorted(new - now):
                print("missing from docs/map.md:", line)
            for line in sorted(now - new):
                print("no longer true in docs/map.md:", line)
            print("docs/map.md differs from the tree: run python3 tools/file_map.py")
            return 1
        return 0
    with open(MAP + ".tmp", "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(MAP + ".tmp", MAP)
    return 0


if __name__ == "__main__":
    sys.exit(main())
