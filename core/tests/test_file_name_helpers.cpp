/*
 * Checks text helpers that take paths apart and rebuild them, read numbers and tab-separated
 * fields from lines, and shorten numbers to a given width. The path cases work on strings alone
 * and use backslash paths with drive letters. The line cases reuse one output array or vector
 * across calls, so leftovers from an earlier call would show up as failures. Unreadable numbers
 * are reported through the shared log behind ui(), which has to be emptied before its entries are
 * counted.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/file_name_helpers.h"
#include "core/path_names.h"
#include "core/tests/scripted_person.h"
#include "core/user_interaction.h"

namespace {

TEST(FileNames, TakingApartAndPuttingTogether) {
  EXPECT_TRUE(legal_filename("a/b.txt"));
  EXPECT_FALSE(legal_filename("a\\b.txt"));
  EXPECT_EQ(remove_extension("C:\\d\\f.b.txt"), "C:\\d\\f.b");
  EXPECT_EQ(get_extension("C:\\d\\f.b.txt"), ".txt");
  EXPECT_EQ(remove_extension("C:\\my.dir\\file"), "C:\\my");  // the last point anywhere
  EXPECT_EQ(get_extension("C:\\my.dir\\file"), ".dir\\file");
  EXPECT_EQ(remove_extension("noext"), "noext");
  EXPECT_EQ(get_extension("noext"), "");
  EXPECT_EQ(extract_filename("C:\\a\\b\\f.txt"), "f.txt");
  EXPECT_EQ(extract_filename("f.txt"), "f.txt");
  EXPECT_EQ(extract_filename("C:\\a\\"), "");

  EXPECT_EQ(extract_drive("C:\\x"), 'C');
  EXPECT_EQ(extract_drive("\\\\server\\x"), '-');
  EXPECT_EQ(extract_drive(""), '-');
  // A drive counts only when the colon is the second character; here it is the third, so the
  // result is '-', the same mark as for no drive.
  EXPECT_EQ(extract_drive("ab:c"), '-');
  EXPECT_EQ(extract_directory("C:\\a\\b"), "a\\b");
  EXPECT_EQ(extract_directory("C:"), "C:");
  EXPECT_EQ(extract_directory("a\\b"), "a\\b");

  // '-' as the drive means no drive prefix, and a missing backslash between folder and name is
  // added.
  EXPECT_EQ(convert_to_complete_filename('-', "dir", "f.txt"), "dir\\f.txt");
  EXPECT_EQ(convert_to_complete_filename('D', "", "f.txt"), "D:\\f.txt");
  EXPECT_EQ(convert_to_complete_filename('D', "a\\b\\", "f.txt"), "D:\\a\\b\\f.txt");
}

TEST(Lines, RemoveComment) {
  std::string a = "1 2 # note";
  EXPECT_TRUE(remove_comment(a));
  EXPECT_EQ(a, "1 2 ");
  std::string b = "# only";
  EXPECT_FALSE(remove_comment(b));
  EXPECT_EQ(b, "");
  std::string c = "plain";
  EXPECT_TRUE(remove_comment(c));
  EXPECT_EQ(c, "plain");
}

TEST(Lines, EvaluateLine) {
  ui().set_log_to_board(false);
  ui().clear_log();
  line_values v;
  // The 9s are stale values: v[3] must come back as 0, which proves that unused positions are
  // cleared.
  v.fill(9);
  // Point and comma both work as the decimal separator, and the 4 and 5 after # are not counted.
  EXPECT_EQ(evaluate_line("1.5  2,5\t3 # 4 5", v), 3);
  EXPECT_EQ(v[0], 1.5);
  EXPECT_EQ(v[1], 2.5);
  EXPECT_EQ(v[2], 3.0);
  EXPECT_EQ(v[3], 0.0);
  EXPECT_TRUE(ui().log().empty());

  v.fill(9);
  EXPECT_EQ(evaluate_line("", v), 0);
  for (double x : v) EXPECT_EQ(x, 0.0);

  // An unreadable item is reported and takes no position.
  EXPECT_EQ(evaluate_line("1 abc -2e1", v), 2);
  EXPECT_EQ(v[0], 1.0);
  EXPECT_EQ(v[1], -20.0);
  ASSERT_EQ(ui().log().size(), 1u);
  EXPECT_EQ(ui().log()[0].text, "Not able to read line!\n\rabc");
  ui().clear_log();

  // Past position 500 numbers are dropped.
  std::string many;
  for (int i = 0; i < 510; ++i) many += std::to_string(i) + " ";
  // Positions 0 to 500 hold 501 numbers, so the last nine of the 510 are dropped without raising
  // the count.
  EXPECT_EQ(evaluate_line(many, v), 501);
  EXPECT_EQ(v[500], 500.0);
}

TEST(Lines, SplitLine) {
  std::vector<std::string> st = {"old"};
  // Adjacent tabs count as one separator, and the vector ends with an extra empty string that the
  // returned count leaves out.
  EXPECT_EQ(split_line("a b\tc\t\td", st), 3);
  EXPECT_EQ(st, (std::vector<std::string>{"a b", "c", "d", ""}));
  EXPECT_EQ(split_line("  x \t  y  ", st), 2);
  EXPECT_EQ(st, (std::vector<std::string>{"x ", "y", ""}));
  EXPECT_EQ(split_line(" \t ", st), 0);
  EXPECT_EQ(st, (std::vector<std::string>{""}));
}

TEST(Numbers, ReduceValidDigits) {
  // The limit counts characters, with sign and point included: "123.45" and "-0.012" are both six
  // long.
  EXPECT_DOUBLE_EQ(reduce_valid_digits(6, 123.456789), 123.45);
  EXPECT_DOUBLE_EQ(reduce_valid_digits(6, -0.0123456), -0.012);
  EXPECT_DOUBLE_EQ(reduce_valid_digits(6, 42.0), 42.0);
  EXPECT_DOUBLE_EQ(reduce_valid_digits(4, 123456.0), 1234.0);  // the text is cut, not rounded
  EXPECT_DOUBLE_EQ(reduce_valid_digits(6, 1.23456789e-7), 1.2345e-7);  // exponent kept
  EXPECT_DOUBLE_EQ(reduce_valid_digits(0, 3.75), 3.75);
  // One character leaves only the minus sign, which gives 0; two leave "-3".
  EXPECT_DOUBLE_EQ(reduce_valid_digits(1, -3.75), 0.0);
  EXPECT_DOUBLE_EQ(reduce_valid_digits(2, -3.75), -3.0);
}

TEST(Numbers, NullArrayAndFileList) {
  line_values v;
  v.fill(1);
  null_array(v);
  for (double x : v) EXPECT_EQ(x, 0.0);
  TFileListElement e;
  e.filename.push_back("a.txt");
  e.exist.push_back(false);
  EXPECT_EQ(e.filename.size(), e.exist.size());
}

}  // namespace
