#include <gtest/gtest.h>

#include "core/text_routines.h"
#include "fitting/fit_parameter_sets.h"
#include "test_support.h"

TEST(FpSet, NewSetShowsDefaults) {
  nv_fp_set_list list;
  list.new_fp_set();
  EXPECT_EQ(list.cell_name(1, 1), "");
  EXPECT_EQ(trim(list.cell_name(1, 2)), "10.00");
  EXPECT_EQ(trim(list.cell_name(1, 3)), "0.0001000");
  EXPECT_EQ(trim(list.cell_name(1, 4)), "0.0000100");
  EXPECT_EQ(list.cell_name(1, 5), "");
  EXPECT_EQ(list.row_count, 2);
}

TEST(FpSet, GridEdits) {
  nv_fp_set_list list;
  list.new_fp_set();
  list.data_changed = false;
  EXPECT_FALSE(list.gridSetEditText(2, 1, "12x"));
  EXPECT_FALSE(list.data_changed);
  EXPECT_FLOAT_EQ(list.set(1)->time_threshold, 10.0f);
  EXPECT_TRUE(list.gridSetEditText(2, 1, "25.5"));
  EXPECT_TRUE(list.data_changed);
  EXPECT_FLOAT_EQ(list.set(1)->time_threshold, 25.5f);
  EXPECT_TRUE(list.gridSetEditText(1, 1, std::string(40, 'n')));
  EXPECT_EQ(list.set(1)->name.size(), 30u);
  EXPECT_FALSE(list.gridSetEditText(6, 1, "x"));
  EXPECT_FALSE(list.gridSetEditText(1, 2, "no such row"));
}

TEST(FpSet, OneBasedAccessorsAndStopReasons) {
  nv_fp_set_list list;
  list.new_fp_set()->name = "first";
  list.new_fp_set()->name = "second";
  EXPECT_EQ(list.fp_set_name(2), "second");
  EXPECT_EQ(list.fp_set_name(0), "");
  EXPECT_EQ(list.fp_set_name(3), "");
  list.grid_row = 0;
  list.fit_stop_reason("ignored");
  list.grid_row = 2;
  list.fit_stop_reason("time");
  EXPECT_EQ(list.reason_to_stop(2), "time");
  EXPECT_EQ(list.reason_to_stop(1), "");
  EXPECT_EQ(list.reason_to_stop(0), "");
  EXPECT_EQ(list.reason_to_stop(3), "");
}

TEST(FpSet, ListRoundTripAndColourGate) {
  nv_fp_set_list out;
  fp_set* a = out.new_fp_set();
  a->name = "stage 1";
  a->time_threshold = 30;
  a->deviation_threshold = 0.002f;
  a->tolerance = 1e-4f;
  a->filename = "stage1.fps";
  a->color_in_list = 0x00FF00;
  a->reason_to_stop = "not stored";
  out.new_fp_set()->filename = "caf\u00e9.fps";

  for (float g : {current_object_generation, 2.27f, 2.26f}) {
    nv_fp_set_list in;
    round_trip_at(g, [&](object_stream& s) { out.store_config(s); }, [&](object_stream& s) { in.load_config(s); });
    ASSERT_EQ(in.no_fp_sets(), 2) << g;
    EXPECT_EQ(in.set(1)->name, "stage 1");
    EXPECT_FLOAT_EQ(in.set(1)->time_threshold, 30);
    EXPECT_FLOAT_EQ(in.set(1)->deviation_threshold, 0.002f);
    EXPECT_FLOAT_EQ(in.set(1)->tolerance, 1e-4f);
    EXPECT_EQ(in.set(1)->filename, "stage1.fps");
    EXPECT_EQ(in.set(1)->reason_to_stop, "");
    EXPECT_EQ(in.set(2)->filename, "caf\u00e9.fps");  // Latin-1 characters survive
    EXPECT_EQ(in.set(1)->color_in_list, g == 2.26f ? 0xC0C0C0u : 0x00FF00u) << g;
  }
}

TEST(FpSet, RecordLayout) {
  fp_set s;
  s.name = "ab";
  s.filename = "x\u0141";  // a character beyond 8 bits keeps its low byte only
  const auto bytes = bytes_at(current_object_generation, [&](object_stream& st) { s.store_config(st); });
  ASSERT_EQ(bytes.size(), 31u + 12u + 256u + 4u);
  EXPECT_EQ(bytes[0], 2);
  EXPECT_EQ(bytes[1], 'a');
  EXPECT_EQ(bytes[43], 'x');
  EXPECT_EQ(bytes[44], 0x41);
  EXPECT_EQ(bytes[45], 0);
}

TEST(FpSet, FailedLoadKeepsThePreviousSets) {
  nv_fp_set_list out;
  out.new_fp_set()->name = "new one";
  out.new_fp_set()->name = "new two";
  auto bytes = bytes_at(current_object_generation, [&](object_stream& s) { out.store_config(s); });
  bytes.resize(bytes.size() - 10);

  nv_fp_set_list list;
  list.new_fp_set()->name = "old";
  object_stream s(bytes);
  file_object_version = current_object_generation;
  EXPECT_THROW(list.load_config(s), stream_error);
  ASSERT_EQ(list.no_fp_sets(), 1);
  EXPECT_EQ(list.fp_set_name(1), "old");
}

TEST(FpSet, DeleteSelectedSet) {
  nv_fp_set_list list;
  list.new_fp_set()->name = "a";
  list.new_fp_set()->name = "b";
  list.grid_row = 1;
  list.delete_item();
  EXPECT_EQ(list.no_fp_sets(), 1);
  EXPECT_EQ(list.fp_set_name(1), "b");
  EXPECT_EQ(list.row_count, 2);
  list.grid_row = 5;
  list.delete_item();
  EXPECT_EQ(list.no_fp_sets(), 1);
}
