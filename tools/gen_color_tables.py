#!/usr/bin/env python3
"""Writes integral_quantities/color_tables_data.h and .cpp: the long
colorimetric and solar tables compiled into the program.

Usage: tools/gen_color_tables.py [DATA_DIR]
DATA_DIR holds the reference CSV files (default: the repository's data/
folder). Each table is taken from its CSV at the grid and number of
decimals the program uses; the source of every table is written beside it.
Run once after a table changes and commit both outputs.
"""

import csv
import os
import sys
from decimal import Decimal, ROUND_HALF_UP

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(HERE)
DATA = sys.argv[1] if len(sys.argv) > 1 else os.path.join(REPO, "data")
OUT_DIR = os.path.join(REPO, "integral_quantities")


def read_csv(name):
    with open(os.path.join(DATA, name), newline="") as f:
        rows = list(csv.reader(f))
    return rows[0], rows[1:]


def column(name, col):
    head, rows = read_csv(name)
    k = head.index(col)
    return [r[k] for r in rows]


def rounded(text, decimals):
    """Half-up rounding of the decimal text as it stands (no binary detour)."""
    q = Decimal(1).scaleb(-decimals)
    return str(Decimal(text).quantize(q, rounding=ROUND_HALF_UP))


def sig7(value):
    """A wavenumber typed in to seven significant digits."""
    return "%.7g" % value


def literal(text):
    t = str(text)
    if "e" in t or "E" in t:
        return t + "f"
    if "." not in t:
        t += ".0"
    return t + "f"


def check(cond, what):
    if not cond:
        raise SystemExit("table check failed: " + what)


tables = []  # (comment, name, dims, values)


def add(comment, name, values):
    tables.append((comment, name, [len(values)], values))


def add2(comment, name, rows):
    n = len(rows[0])
    assert all(len(r) == n for r in rows)
    tables.append((comment, name, [len(rows), n], rows))


# --- CIE colour-matching functions, 380..780 nm every 5 nm, 4 decimals -------
cmf = "cie_cmf_2deg_10deg_380_780_5nm.csv"
wl = column(cmf, "wavelength_nm")
check(wl == [str(380 + 5 * i) for i in range(81)], "colour grid")
cmf_cols = {}
for col in ["xbar_2deg", "ybar_2deg", "zbar_2deg", "xbar_10deg", "ybar_10deg", "zbar_10deg"]:
    cmf_cols[col] = [rounded(v, 4) for v in column(cmf, col)]
src_cmf = ("CIE 1931 2 degree and CIE 1964 10 degree standard colorimetric observers "
           "(CIE tables as distributed by CVRL, ISO/CIE 10527), taken from colour-science/colour "
           "@9d743142 (BSD-3-Clause) at every 5 nm, rounded to 4 decimals")
add2(src_cmf + "; [observer 0 = 2 deg, 1 = 10 deg][380 + 5 i nm]", "cmf_x",
     [cmf_cols["xbar_2deg"], cmf_cols["xbar_10deg"]])
add2("ybar of the same observers", "cmf_y", [cmf_cols["ybar_2deg"], cmf_cols["ybar_10deg"]])
add2("zbar of the same observers", "cmf_z", [cmf_cols["zbar_2deg"], cmf_cols["zbar_10deg"]])

# --- CIE illuminants in set order ------------------------------------------
ill = "cie_illuminants_380_780_5nm.csv"
check(column(ill, "wavelength_nm") == wl, "illuminant grid")
ill_decimals = [("A", 2), ("D65", 1), ("C", 2), ("D50", 3), ("D55", 3), ("D75", 3)] + \
               [("F%d" % k, 2) for k in range(1, 13)]
ill_rows = [[rounded(v, d) for v in column(ill, name)] for name, d in ill_decimals]
add2("CIE 15:2004 illuminants A, D65, C, D50, D55, D75, F1..F12 (colour-science/colour @9d743142, "
     "BSD-3-Clause); C divided by its 560 nm value 105.30 and multiplied by 100; decimals "
     "A 2, D65 1, C 2, D50/D55/D75 3, F 2; [set index 0..17][380 + 5 i nm]",
     "builtin_illuminants", ill_rows)

# --- EN 410 Table 1: D65 V dlambda, 380..780 nm every 10 nm -----------------
t1 = "en410_table1_d65_v_dlambda_380_780_10nm.csv"
check(column(t1, "wavelength_nm") == [str(380 + 10 * i) for i in range(41)], "light grid")
add("EN 410 Table 1 (= ISO 9050 Table 1), D65 x V(lambda) x dlambda, 380..780 nm every 10 nm; "
    "from LBNL-ETA/frads @49c3feaa (BSD-style), identical to Fraunhofer ISE building-envelope data (MIT)",
    "en410_table1_sv", column(t1, "D65_V_dlambda"))

# --- EN 410 Table 2: solar S dlambda, 56 wavelengths ------------------------
t2 = "en410_table2_solar_s_dlambda_56wl.csv"
t2wl = column(t2, "wavelength_nm")
check(len(t2wl) == 56, "EN 410 table 2 rows")
add("EN 410 Table 2, global solar radiation S x dlambda (air mass 1.0), wavelengths in nm; "
    "from LBNL-ETA/frads @49c3feaa (BSD-style), identical to Fraunhofer ISE data and LBNL WinCalc",
    "en410_table2_wavelength", t2wl)
add("weights of the same table", "en410_table2_sol", column(t2, "S_dlambda"))

# --- ISO 9050:2003 Table 2, 95 wavelengths ----------------------------------
i2 = "iso9050_2003_table2_solar_s_dlambda.csv"
i2wl = column(i2, "wavelength_nm") + ["2500"]
i2w = column(i2, "S_dlambda") + ["0.000475"]
grid95 = [300 + 5 * i for i in range(21)] + [410 + 10 * i for i in range(40)] + \
         [850 + 50 * i for i in range(34)]
check([int(v) for v in i2wl] == grid95, "ISO 9050 table 2 grid")
add("ISO 9050:2003 Table 2, global solar radiation S x dlambda, wavelengths in nm; rows 300..2450 nm "
    "from Fraunhofer ISE building-envelope data (c3rrolutions/hygrothermaldatabase @43fdce40, MIT); "
    "the 2500 nm row 0.000475 closes the sum to 0.999999", "iso9050_table2_wavelength", i2wl)
add("weights of the same table", "iso9050_table2_sldl", i2w)

# --- ASTM G173-03 direct + circumsolar, 280..2500 nm every 5 nm -------------
g = "astm_g173_03_direct_circumsolar_5nm_normalised.csv"
gwl = [int(v) for v in column(g, "wavelength_nm")]
check(gwl == [280 + 5 * i for i in range(445)], "G173 grid")
add("wavenumbers 1e7 / lambda (1/cm) of 280..2500 nm every 5 nm, seven significant digits",
    "astm_g173_wavenumber", [sig7(1e7 / w) for w in gwl])
add("ASTM G173-03 direct normal + circumsolar spectrum (pvlib/pvlib-python @6382338a, BSD-3-Clause, "
    "\"ASTM G173-03 Reference Spectra Derived from SMARTS v. 2.9.2\"), point values at 280..2500 nm "
    "every 5 nm divided by their sum, nine significant digits", "astm_g173_weight",
    column(g, "weight_point_sample"))

# --- ASTM E891-87 Table 1 ---------------------------------------------------
e = "astm_e891_87_direct_am15_121wl.csv"
ewl = column(e, "wavelength_um")
check(len(ewl) == 121, "E891 rows")
add("ASTM E891-87 Table 1 (= ISO 9845-1 Table 1 col. 2), direct normal irradiance at air mass 1.5: "
    "wavelengths in um; from LBNL-ETA/frads @49c3feaa (BSD-style), identical to LBNL Windows-CalcEngine",
    "astm_e891_wavelength", ewl)
add("wavenumbers 1e4 / lambda (1/cm), seven significant digits", "astm_e891_wavenumber",
    [sig7(1e4 / float(w)) for w in ewl])
add("spectral irradiance W m-2 um-1", "astm_e891_irradiance", column(e, "irradiance_W_m2_um"))

# --- P. Moon, air mass 2 ----------------------------------------------------
m = "p_moon_am2_solar_209wl.csv"
mwl = column(m, "wavelength_nm")
check([int(v) for v in mwl] == list(range(295, 321)) + [330 + 10 * i for i in range(183)], "Moon grid")
add("P. Moon, J. Franklin Inst. Nov. 1940, Table III, direct solar radiation at air mass 2: "
    "wavelengths in nm (LBNL-ETA/frads @49c3feaa, BSD-style)", "pmoon_wavelength", mwl)
add("irradiance W m-2 um-1; 296 and 298 nm carry the exponents lost in the published table "
    "(8.35e-4, 9.87e-3, on the steady rise of their neighbours); 1820..1890 and 2150 nm, "
    "absent from the source between zero neighbours, are 0", "pmoon_irradiance",
    column(m, "irradiance_W_m2_um_exponent_restored"))

# --- CIE test colour samples 1..8 -------------------------------------------
tcs = "cie_test_colour_samples_1_8_380_780_10nm.csv"
check(column(tcs, "wavelength_nm") == [str(380 + 10 * i) for i in range(41)], "TCS grid")
add2("CIE 13.3 test colour samples 1..8, spectral radiance factor at 380..780 nm every 10 nm "
     "(colour-science/colour @9d743142, BSD-3-Clause); [sample - 1][380 + 10 i nm]",
     "test_colour_samples", [column(tcs, "sample_%d" % k) for k in range(1, 9)])

# --- NFRC VTc: D65 (4 decimals) x 2 deg ybar (4 decimals), 385..760 nm -------
n = "nfrc_vtc_weights_derived_385_760_5nm.csv"
nwl = [int(v) for v in column(n, "wavelength_nm")]
check(nwl == [385 + 5 * i for i in range(76)], "NFRC grid")
nd65 = column(n, "D65_4dp")
ny = column(n, "ybar_2deg_4dp")
nw = column(n, "weight")
for k in range(76):
    check(Decimal(nd65[k]) * Decimal(ny[k]) == Decimal(nw[k]), "NFRC product at %d" % nwl[k])
    check(rounded(ny[k], 4) == cmf_cols["ybar_2deg"][k + 1], "NFRC ybar at %d" % nwl[k])
add("wavenumbers 1e7 / lambda (1/cm) of 385..760 nm every 5 nm, seven significant digits",
    "nfrc_vtc_wavenumber", [sig7(1e7 / w) for w in nwl])
add("VTc weights: CIE D65 relative power (4 decimals) x CIE 1931 ybar (4 decimals), "
    "exact products, 385..760 nm every 5 nm", "nfrc_vtc_weight", nw)

# --- output -------------------------------------------------------------------
HEADER_COMMENT = """// Generated by tools/gen_color_tables.py from the reference tables of the
// public sources named beside each table. Do not edit by hand: change the
// script or the source CSV and run it again.
"""


def cname(name):
    return "color_table_data::" + name


with open(os.path.join(OUT_DIR, "color_tables_data.h"), "w") as h:
    h.write("#pragma once\n" + HEADER_COMMENT + "//\n// The long tables of color_factors, as typed-in constants (Single).\n\n")
    h.write("namespace color_table_data {\n\n")
    for comment, name, dims, _ in tables:
        h.write("extern const float %s%s;\n" % (name, "".join("[%d]" % d for d in dims)))
    h.write("\n}  // namespace color_table_data\n")

with open(os.path.join(OUT_DIR, "color_tables_data.cpp"), "w") as c:
    c.write(HEADER_COMMENT + "\n#include \"integral_quantities/color_tables_data.h\"\n\n")
    c.write("namespace color_table_data {\n")
    for comment, name, dims, values in tables:
        c.write("\n")
        line = "//"
        for w in comment.split(" "):
            if len(line) + 1 + len(w) > 100:
                c.write(line + "\n")
                line = "//"
            line += " " + w
        c.write(line + "\n")
        c.write("const float %s%s = {\n" % (name, "".join("[%d]" % d for d in dims)))
        rows = values if len(dims) == 2 else [values]
        for r in rows:
            if len(dims) == 2:
                c.write("    {\n")
            for k in range(0, len(r), 8):
                c.write("        " + ", ".join(literal(v) for v in r[k:k + 8]) + ",\n")
            if len(dims) == 2:
                c.write("    },\n")
        c.write("};\n")
    c.write("\n}  // namespace color_table_data\n")

print("wrote %d tables" % len(tables))
