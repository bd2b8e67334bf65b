#!/usr/bin/env python3
"""Writes docs/map.md: one line per product file (the sources and headers of
the subsystems and programs, tests, benchmarks and fuzz targets aside) with
its role, the whole first sentence of the file's first comment (a source
file without one takes its header's), the classes and the models (the type
names objects are created by) a header declares, and for a renamed file its
old name, from tools/file_renames.txt ("old-path new-path" per line). A
product file longer than 1,200 lines must say in tools/long_files.txt ("path
reason" per line) why it is one file; the map lists those reasons. The
subsystems come in the building order of the top CMakeLists, which must name
each subsystem after the libraries its model library depends on.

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
# Words whose full stop does not end a sentence.
ABBREVIATIONS = ("e.g.", "i.e.", "etc.", "cf.", "vs.", "approx.", "No.", "Fig.", "Eq.", "ca.")


def building_order():
    """The subsystems in building order, as the top CMakeLists names them."""
    text = open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8").read()
    m = re.search(r"set\(SUBSYSTEMS\s+([^)]*)\)", text)
    return m.group(1).split()


def subsystems():
    return building_order() + ["apps"]


def model_dependencies(top):
    """The subsystems whose model libraries the model library of `top` links
    (the DEPENDS of its add_subsystem)."""
    try:
        text = open(os.path.join(ROOT, top, "CMakeLists.txt"), encoding="utf-8").read()
    except OSError:
        return []
    m = re.search(r"add_subsystem\(([^)]*)\)", text)
    if not m:
        return []
    words = re.sub(r"#[^\n]*", "", m.group(1)).split()
    keywords = {"NAME", "DEPENDS", "GUI_DEPENDS", "TEST_DEPENDS", "QT_MODEL"}
    found, taking = [], False
    for word in words:
        if word in keywords:
            taking = word == "DEPENDS"
        elif taking:
            found.append(word)
    return found


def order_problems():
    """Where the building order names a subsystem before one its model
    library depends on."""
    order = building_order()
    problems = []
    for i, top in enumerate(order):
        for dependency in model_dependencies(top):
            if dependency in order and order.index(dependency) > i:
                problems.append(f"CMakeLists.txt builds {top} before {dependency}, on which it depends: "
                                "list the subsystems in SUBSYSTEMS in their dependency order")
    return problems


def product_files(top):
    found = []
    for folder, dirs, files in os.walk(os.path.join(ROOT, top)):
        dirs[:] = sorted(d for d in dirs if d not in SKIPPED_FOLDERS and not d.startswith("."))
        for name in sorted(files):
            if name.endswith((".cpp", ".h")):
                found.append(os.path.relpath(os.path.join(folder, name), ROOT))
    return sorted(found)


def first_comment(path):
    """The first paragraph of the comment that opens the file, line by line
    (the text after "//", its indentation kept)."""
    try:
        lines = open(os.path.join(ROOT, path), encoding="utf-8", errors="replace").read().split("\n")
    except OSError:
        return []
    i = 0
    while i < len(lines) and (not lines[i].strip() or lines[i].startswith("#pragma")):
        i += 1
    paragraph = []
    while i < len(lines) and lines[i].lstrip().startswith("//"):
        text = lines[i].lstrip()[2:].rstrip()
        if text.startswith(" "):
            text = text[1:]
        if not text.strip():
            if paragraph:
                break
        else:
            paragraph.append(text)
        i += 1
    return paragraph


def ends_sentence(text, stop):
    """Whether the full stop at index `stop` of `text` ends a sentence: it is
    followed by a space and a word that starts a sentence, and it is not the
    stop of an abbreviation."""
    if not re.match(r"\s+[A-Z\"'(`]", text[stop + 1:]):
        return False
    return not text[: stop + 1].endswith(ABBREVIATIONS)


def first_sentence(paragraph):
    """The first sentence of a comment's paragraph in one line: up to the
    first full stop (or question or exclamation mark) that ends a sentence; a
    line that ends in a full stop ends it, and so does a line above an
    indented table or a list."""
    words = []
    for k, line in enumerate(paragraph):
        text = line.strip()
        for m in re.finditer(r"[.?!]", text):
            if m.end() < len(text) and ends_sentence(text, m.start()):
                return " ".join(words + [text[: m.end()]])
        words.append(text)
        following = paragraph[k + 1] if k + 1 < len(paragraph) else None
        if following is None:
            break
        if text.endswith((".", "?", "!")) and not text.endswith(ABBREVIATIONS):
            break
        if following.startswith(" ") or following.lstrip().startswith(("- ", "* ")):
            break
    return re.sub(r"\s+", " ", " ".join(words))


def short_role(paragraph):
    """The first sentence whole, without its closing stop or colon, fit for a
    table cell."""
    role = first_sentence(paragraph).strip().rstrip(".:").strip()
    return role.replace("|", "\\|")


def declarations(path):
    """The classes (and structs) a header defines at its outer level, and the
    models: the type names declared as `type_name_... = "..."`."""
    if not path.endswith(".h"):
        return [], []
    try:
        text = open(os.path.join(ROOT, path), encoding="utf-8", errors="replace").read()
    except OSError:
        return [], []
    text = re.sub(r"//[^\n]*", "", text)
    classes = re.findall(r"^(?:template\s*<[^;{]*>\s*)?(?:class|struct)\s+(?:\[\[[^\]]*\]\]\s*)?(\w+)"
                         r"(?:\s+final)?\s*(?::[^;{]*)?\{", text, re.M)
    models = re.findall(r"^\s*inline\s+constexpr\s+const\s+char\s*\*\s*(?:const\s+)?type_name_\w+\s*=\s*"
                        r"\"([^\"]*)\"", text, re.M)
    return list(dict.fromkeys(classes)), list(dict.fromkeys(models))


def declared(path):
    classes, models = declarations(path)
    cells = []
    if classes:
        cells.append("classes " + ", ".join(f"`{c}`" for c in classes))
    if models:
        cells.append("models " + ", ".join(f"\"{m}\"" for m in models))
    return "; ".join(cells).replace("|", "\\|")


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
        "and `fuzz/`), in building order (each subsystem after those it depends",
        "on), with its role, the first sentence of its first comment, what a",
        "header declares (its classes and the models, the type names objects",
        "are made by) and, where it was renamed, its old name. Written by",
        "`python3 tools/file_map.py`; a test checks it against the tree.",
        "",
    ]
    missing = []
    long_files = []
    for top in subsystems():
        files = product_files(top)
        if not files:
            continue
        out += [f"## {top}", "", "| file | role | declares | old name |", "|---|---|---|---|"]
        for path in files:
            role = role_of(path)
            if not role:
                missing.append(path)
            was = ", ".join(f"`{o}`" for o in olds.get(path, []))
            out.append(f"| `{path}` | {role} | {declared(path)} | {was} |")
            lines = line_count(path)
            if lines > LONG_LIMIT:
                long_files.append((path, lines))
        out.append("")
    reasons = long_file_reasons()
    problems = order_problems()
    problems += [f"{path} has {lines} lines: split it along its seams or say in tools/long_files.txt why it is one file"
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
