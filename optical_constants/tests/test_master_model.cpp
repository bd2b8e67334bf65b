// The master model on its own: without the fit subsystem's slave list it
// keeps an empty list of the same stored form and refuses stored slaves.

#include <gtest/gtest.h>

#include "core/generations.h"
#include "core/object_stream.h"
#include "optical_constants/master_model.h"
#include "optical_constants/susceptibility_free_carrier.h"

TEST(MasterModelAlone, MastersStreamAndRefusedSlaves) {
  const master_slave_list_maker previous = set_master_slave_list_maker({});
  nv_master_model m("M");
  m.suscept_list->grid_row = 0;
  m.suscept_list->new_term("Drude model");
  EXPECT_EQ(m.no_of_fit_parameters(), 6 + 2);
  EXPECT_EQ(m.slave_parameters().slave_count(), 0);
  EXPECT_EQ(m.slave_parameters().list_object().type_spec, "Slave parameter list");
  m.d = {1, 2, 3, 4, 5, 6};
  m.names[0] = "first";

  // The master dialog's entries: each stored as read; a bad number refuses.
  EXPECT_TRUE(m.accept_master_entries({"0.5", "1", "2", "3", "4", "5"}, {"2", "2", "2", "2", "2", "2"},
                                      {"a", "b", "c", "d", "e", std::string(40, 'z')}));
  EXPECT_EQ(m.d[0], 0.5f);
  EXPECT_EQ(m.names[5], std::string(30, 'z'));
  EXPECT_EQ(m.master_value_texts()[0], "        0.50");
  EXPECT_FALSE(m.accept_master_entries({"7", "x", "2", "3", "4", "5"}, {"1", "1", "1", "1", "1", "1"},
                                       {"a", "b", "c", "d", "e", "f"}));
  EXPECT_EQ(m.d[0], 7.0f);  // taken before the bad entry
  EXPECT_EQ(m.dig[0], 1);

  object_stream s;
  m.store_config(s);
  std::vector<std::uint8_t> bytes = s.bytes();
  EXPECT_EQ(bytes.back(), 0);
  file_object_version = program_object_version;
  nv_master_model back("B");
  object_stream in(bytes);
  back.load_config(in);
  EXPECT_TRUE(in.at_end());
  EXPECT_EQ(back.d, m.d);
  EXPECT_EQ(back.names, m.names);
  EXPECT_EQ(back.suscept_list->term_count(), 1);

  // A stored slave (count 1 before the end byte) cannot be read here: the
  // load fails and the model stays as it was.
  bytes[bytes.size() - 3] = 1;
  nv_master_model other("O");
  other.d[0] = 9.0f;
  object_stream bad(bytes);
  EXPECT_ANY_THROW(other.load_config(bad));
  EXPECT_EQ(other.d[0], 9.0f);
  EXPECT_EQ(other.suscept_list->term_count(), 0);
  set_master_slave_list_maker(previous);
}
