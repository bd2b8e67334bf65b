#pragma once
// Text and number routines of the whole system: numbers to text and back
// (never dependent on the locale), items of delimited lines, small string
// edits, times and the bounded-parameter mapping.
//
// Files, scripts, settings lists and automation answers are written and read
// through these routines, so their exact output and acceptance rules are part
// of the file formats. Texts are UTF-8; character positions and item numbers
// count from 1.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// ---------------------------------------------------------------------------
// Program-wide number-format values
// ---------------------------------------------------------------------------

// The separator the system writes: always '.'.
inline constexpr char decimalseparator = '.';
// The decimal separator of the user's locale, taken once at start by
// capture_windows_decimalseparator(); '.' until then.
char windows_decimalseparator();
void set_windows_decimalseparator(char c);
// Reads the user's locale (LC_ALL / LC_NUMERIC / LANG) without changing the
// process locale, and keeps its decimal separator.
void capture_windows_decimalseparator();
// False at start; switches single_to_string_cs to the locale-style format.
bool use_country_specific_number_format();
void set_use_country_specific_number_format(bool on);

// ---------------------------------------------------------------------------
// Formatting
// ---------------------------------------------------------------------------

// The standard number text: decimals >= 0 give the fixed form with exactly
// that many decimals, negative decimals (or a magnitude above 2^119) the
// exponent form " d.dddE+0000" filling `size` (at least 10) characters.
// Right-aligned with blanks to `size`; a text that trims to "-0.0" becomes
// "0.0" without blanks.
std::string single_to_string(float number, int size, int decimals);
// As single_to_string without the "-0.0" rule; while
// use_country_specific_number_format() is set: `size` significant digits and
// `decimals` decimals (negative decimals: the general form with up to 15
// significant digits).
std::string single_to_string_cs(float number, int size, int decimals);
// Decimal text right-aligned with blanks to `size`; never cut.
std::string integer_to_string(std::int32_t number, int size);
std::string longint_to_string(std::int32_t number, int size);
// "h:mm:ss:mmm" of a time in milliseconds (a "-" in front for negative times).
std::string ms_to_hour_minute_second_string(std::int32_t the_time);
// Today's date "yyyy-mm-dd", and date, two blanks and time "hh:mm:ss".
std::string make_date_string();
std::string make_time_string();
// Whole seconds from dt2 to dt1 (positive when dt1 is not earlier).
float time_difference_seconds(std::chrono::system_clock::time_point dt1,
                              std::chrono::system_clock::time_point dt2);

// The run-time's general number text: up to `precision` significant digits,
// no trailing zeros, fixed unless the value is below 1e-5 or has more integer
// digits than `precision`; then "d.dddE-7" / "1E20" (no exponent padding).
// 98 gives "98", the Single 0.2 widened gives "0.200000002980232".
std::string general_number_text(double value, int precision = 15);

// ---------------------------------------------------------------------------
// Parsing. Number syntax: leading blanks (character 32 only), an optional sign,
// digits with an optional "." (digits may be missing on either side, "." is 0),
// an optional exponent "E"/"e" with optional sign and at least one digit, and
// nothing after it. The decimal separator is always ".".
// ---------------------------------------------------------------------------

// True and the value; false and 0 for an empty or invalid text, or a value
// beyond the Single range.
bool number_from_string(std::string_view text, float& value);
// The value, or NaN when invalid.
float single_from_string_nan(std::string_view text);
// The value, or the default when invalid.
double float_from_text(std::string_view text, double default_value);
// Double-precision reading with the same syntax.
bool double_from_string(std::string_view text, double& value);
// True when the text, with blanks and control characters removed at both
// ends, is a valid number.
bool string_is_number(std::string_view text);
// True when the text is one or more of the digits 0 to 9 and nothing else
// (the names of the processes and threads in /proc, for one).
bool all_digits(std::string_view text);

// Integer syntax: leading blanks, optional sign, decimal digits, or hex digits
// after "$", "x", "X", "0x" or "0X"; the value must fit 32 signed bits and
// nothing may follow. On failure the value is left unchanged.
bool integer_from_string(std::string_view text, std::int32_t& value);
std::int32_t integer_from_string_null_as_default(std::string_view text);
std::int32_t get_integer_from_string(std::string_view text);
std::int32_t integer_from_string_minus_one_as_default(std::string_view text);
// Count of characters after the only "." of the trimmed text (0 without a
// point or with several).
int get_decimals_from_string(std::string_view text);
// Between the system's "." and the locale's separator (see the .cpp).
void change_number_format_us_to_local(std::string& text);
void change_number_format_local_to_us(std::string& text);

// ---------------------------------------------------------------------------
// Items of delimited lines (index from 1; 1 or less gives the first item).
// ---------------------------------------------------------------------------

std::string item_from_string_comma(std::string_view text, int index);
std::string item_from_string_slash(std::string_view text, int index);
std::string item_from_string_semicolon(std::string_view text, int index);
std::string item_from_string_tab(std::string_view text, int index);
std::string item_from_string_user_separator(std::string_view text, std::string_view separator, int index);
// Runs of blanks count as one separator.
std::string item_from_string_blank(std::string_view text, int index);
// Separated by the first blank of the remaining text, or its first tab when
// it holds no blank; runs count as one.
std::string item_from_string(std::string_view text, int index);

int number_of_commas(std::string_view text);
int number_of_slashes(std::string_view text);
int number_of_semicolons(std::string_view text);
int number_of_tabs(std::string_view text);
int number_of_blanks(std::string_view text);

// "name(arg)": the name before the last "(" and the argument up to the first
// ")" after it, both trimmed; empty when missing.
std::string object_from_function_string(std::string_view text);
std::string argument_from_function_string(std::string_view text);
// True when the object part of "name(arg)" is `object_name`, both trimmed,
// in any case.
bool function_string_names(std::string_view function_string, std::string_view object_name);

// ---------------------------------------------------------------------------
// String edits
// ---------------------------------------------------------------------------

// Blanks and control characters (everything up to character 32) removed at
// both ends.
std::string trim(std::string_view text);
// ASCII letters in upper / lower case; every other byte stays, so UTF-8
// text keeps its multi-byte characters and no locale is consulted.
std::string upper_case(std::string_view text);
std::string lower_case(std::string_view text);
// The text trimmed and in lower case (ASCII letters), for comparing keys.
std::string lower_trimmed(std::string_view text);
// Equal but for the case of ASCII letters.
bool equal_ignoring_case(std::string_view a, std::string_view b);
std::string replace_comma_by_point(std::string_view text);
std::string replace_commas_by_periods(std::string_view text);
std::string remove_commas(std::string_view text);
std::string replace_blanks_by_underscores(std::string_view text);
std::string remove_double_blanks(std::string_view text);
std::string strip_curly_brackets(std::string_view text);
// Deletes every line feed (character 10); carriage returns stay.
std::string strip_carriage_returns(std::string_view text);
// Deletes every carriage return (character 13); line feeds stay.
std::string strip_line_feeds(std::string_view text);
// Index (from 0) of the first line at or after `start` that begins with
// `text` (case-sensitive), or -1.
int find_line_starting_with(std::string_view text, const std::vector<std::string>& list, int start);

// ---------------------------------------------------------------------------
// Bounded-parameter mapping
// ---------------------------------------------------------------------------

// (max - min)/pi * atan(x) + (max + min)/2: the real line onto (min, max).
double inf_to_finite(double x, double min, double max);
// tan((x - (max + min)/2) * pi / (max - min)): the inverse.
double finite_to_inf(double x, double min, double max);
