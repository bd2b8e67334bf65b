#!/usr/bin/env python3
"""Checks the parts of tools/file_map.py that read a file's first comment and
its declarations, on small fixtures: the role is the whole first sentence
(not cut at a colon or an abbreviation, ended by a full stop or by a table
below its line), and a header's classes and models are those it defines.

    python3 tools/test_file_map.py      exit status 1 on a failed check
"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import file_map  # noqa: E402

failures = []


def check(what, got, wanted):
    if got != wanted:
        failures.append(f"{what}:\n  got    {got!r}\n  wanted {wanted!r}")


def role(comment_lines):
    return file_map.short_role(comment_lines)


check("a colon does not end the sentence",
      role(["Absorption across a band gap: the OJL interband transition, the",
            "Tauc-Lorentz and the Campi-Coriasso model. All four give Im chi."]),
      "Absorption across a band gap: the OJL interband transition, the Tauc-Lorentz and the Campi-Coriasso model")
check("an abbreviation does not end the sentence",
      role(["Small helpers, e.g. the line routines. More text."]),
      "Small helpers, e.g. the line routines")
check("a full stop at a line's end ends the sentence",
      role(["The exports of a field: texts end with CR LF.", "standard   the first format"]),
      "The exports of a field: texts end with CR LF")
check("a table below a line ends the sentence",
      role(["The thermal quantities (U-value by EN 673), all from the stack:",
            "  u          U-value", "  g          g-value"]),
      "The thermal quantities (U-value by EN 673), all from the stack")
check("a decimal number does not end the sentence",
      role(["Gas data at 273.15 K and 1.5 bar. Next."]),
      "Gas data at 273.15 K and 1.5 bar")
check("bars are escaped for the table",
      role(["Filters of the form text|pattern."]),
      "Filters of the form text\\|pattern")

with tempfile.TemporaryDirectory() as folder:
    header = os.path.join(folder, "sample.h")
    with open(header, "w", encoding="utf-8") as f:
        f.write("#pragma once\n// A sample.\n\nclass forward_only;\n"
                "inline constexpr const char* type_name_sample = \"Sample model\";\n"
                "class sample_term : public base {\n public:\n  struct nested {\n  };\n};\n"
                "template <class T>\nstruct holder final {\n};\n"
                "// class in_a_comment {\n")
    saved = file_map.ROOT
    file_map.ROOT = folder
    try:
        check("classes and models of a header", file_map.declarations("sample.h"),
              (["sample_term", "holder"], ["Sample model"]))
        check("a source file declares nothing", file_map.declarations("sample.cpp"), ([], []))
    finally:
        file_map.ROOT = saved

if failures:
    print(*failures, sep="\n")
    sys.exit(1)
