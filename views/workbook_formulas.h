#pragma once
// The values of formula cells of a worksheet, computed as spreadsheets
// compute them. A formula holds numbers, references to cells of the same
// worksheet (A1, $B$2), the operators + - * / ^ with signs and brackets (a
// sign binds before ^, ^ before * and /, those before + and -; ^ is taken
// from the left, so -2^2 = 4 and 2^3^2 = 64), and the functions SUM,
// AVERAGE, MIN, MAX and COUNT of ranges (B2:B9) and values, ABS and SQRT. An empty cell counts 0, a text cell makes an arithmetic formula
// fail; SUM, AVERAGE, MIN, MAX and COUNT pass over empty and text cells of a
// range. References to other worksheets, other functions, a division by 0,
// a reference cycle and formulas nested deeper than 64 levels have no
// value here.

#include <optional>
#include <string>

class worksheet;

// The value of the formula `formula` (without its leading "=") on `sheet`.
std::optional<double> evaluate_cell_formula(const worksheet& sheet, const std::string& formula);
