#include <gtest/gtest.h>

#include "core/stream_strings.h"
#include "fitting/fit_parameter_record.h"
#include "test_support.h"

namespace {

fit_parameter_record sample() {
  fit_parameter_record r;
  r.best_value = 12.5f;
  r.range_min = 10.0f;
  r.range_max = 15.0f;
  r.var_mode = 1;
  r.decimals = 3;
  r.formula = "THICK*2";
  r.short_name = "d1";
  r.factor = 1000.0f;
  r.honey_mode_mobility = 0.05f;
  return r;
}

}  // namespace

TEST(FitParameterRecord, RoundTripsAtTheCurrentGeneration) {
  for (std::int32_t kind : {-1, 0, 4}) {
    fit_parameter_record out = sample(), in;
    round_trip_at(current_object_generation, [&](object_stream& s) { out.store_config(s, kind); },
                  [&](object_stream& s) {
                    in.load_config(s, kind);
                    EXPECT_TRUE(s.at_end());
                  });
    EXPECT_EQ(in, out) << "kind " << kind;
  }
}

// Byte sizes of the record (var mode 1, a source bound, formula of 7 characters):
// 20 fixed bytes, the var-mode formula, then the gated fields. Stream strings
// are 8-bit blocks up to generation 3.18 and UTF-16 above.
TEST(FitParameterRecord, GatesDecideWhichFieldsAreStored) {
  const fit_parameter_record r = sample();
  struct row {
    float generation;
    std::size_t size;
  } rows[] = {
      {1.6f, 20 + 256},                           // short string formula, nothing gated
      {1.62f, 20 + 260},                          // the Single 1.62 is above 1.62: stream string (8-bit blocks)
      {1.645f, 20 + 260},                         // the Single 1.645 lies below 1.645: no short name
      {1.65f, 20 + 260 + 35},                     // short name and factor
      {3.62f, 20 + 18 + 35},                      // the Single 3.62 lies below 3.62: no second formula
      {3.63f, 20 + 18 + 35 + 18},                 // formula again
      {3.92f, 20 + 18 + 35 + 18 + 4},             // the Single 3.92 lies above 3.92: mobility
  };
  for (const row& x : rows)
    EXPECT_EQ(bytes_at(x.generation, [&](object_stream& s) { r.store_config(s, 0); }).size(), x.size)
        << x.generation;
}

TEST(FitParameterRecord, OldFilesGetDefaultsForMissingFields) {
  fit_parameter_record out = sample(), in;
  in.short_name = "keep";
  round_trip_at(1.645f, [&](object_stream& s) { out.store_config(s, 0); },
                [&](object_stream& s) { in.load_config(s, 0); });
  EXPECT_EQ(in.formula, "THICK*2");
  EXPECT_EQ(in.short_name, "keep");  // not in the file
  EXPECT_FLOAT_EQ(in.honey_mode_mobility, 0.02f);

  // A file of generation 3.9 has no mobility: 0.02 replaces what was there.
  fit_parameter_record old;
  old.honey_mode_mobility = 0.5f;
  round_trip_at(3.9f, [&](object_stream& s) { out.store_config(s, 0); },
                [&](object_stream& s) { old.load_config(s, 0); });
  EXPECT_FLOAT_EQ(old.honey_mode_mobility, 0.02f);
  EXPECT_EQ(old.short_name, "d1");
}

TEST(FitParameterRecord, ShortStreamLeavesTheRecordUnchanged) {
  const fit_parameter_record out = sample();
  auto bytes = bytes_at(current_object_generation, [&](object_stream& s) { out.store_config(s, 0); });
  bytes.pop_back();
  fit_parameter_record in;
  const fit_parameter_record before = in;
  object_stream s(bytes);
  file_object_version = current_object_generation;
  EXPECT_THROW(in.load_config(s, 0), stream_error);
  EXPECT_EQ(in, before);
}

TEST(FitParameterRecord, BindingIsFiveIntegers) {
  const fit_parameter_binding b{1, 3, 2, -1, 9};
  object_stream s;
  b.store(s);
  EXPECT_EQ(s.size(), 20u);
  s.seek(0);
  EXPECT_EQ(fit_parameter_binding::read(s), b);
}

TEST(SlaveParameterRecord, LookupTable) {
  slave_parameter_record r;
  EXPECT_EQ(r.lut(1.0f), 0.0f);
  r.lut_x = {1.0f};
  r.lut_y = {5.0f};
  EXPECT_EQ(r.lut(1.0f), 0.0f);  // one point gives 0
  r.lut_x = {1, 2, 4};
  r.lut_y = {10, 20, 40};
  struct {
    float x, y;
  } cases[] = {{0, 10}, {1, 10}, {1.5f, 15}, {2, 20}, {3, 30}, {4, 40}, {5, 40}};
  for (auto c : cases) EXPECT_FLOAT_EQ(r.lut(c.x), c.y) << c.x;
}

TEST(SlaveParameterRecord, TableStoredFromGeneration259) {
  slave_parameter_record out;
  out.the_function = "C1*2";
  out.lut_x = {0, 1};
  out.lut_y = {10, 20};
  slave_parameter_record in;
  round_trip_at(current_object_generation, [&](object_stream& s) { out.store_config(s, 1); },
                [&](object_stream& s) { in.load_config(s, 1); });
  EXPECT_EQ(in, out);

  slave_parameter_record old;
  round_trip_at(2.58f, [&](object_stream& s) { out.store_config(s, 1); },
                [&](object_stream& s) {
                  old.load_config(s, 1);
                  EXPECT_TRUE(s.at_end());
                });
  EXPECT_EQ(old.the_function, "C1*2");
  EXPECT_EQ(old.lut_n(), 0);
}
