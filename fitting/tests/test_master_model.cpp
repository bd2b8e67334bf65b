// The master model with the fit subsystem's slave parameter list: running
// numbers through masters and free term parameters, slaves computed from
// formulas and tables, streams of the model and of a material list holding it.

#include <gtest/gtest.h>

#include "core/generations.h"
#include "core/message_board.h"
#include "core/object_stream.h"
#include "core/tests/scoped_error_popups.h"
#include "fitting/master_model_slaves.h"
#include "optical_constants/material_list.h"
#include "optical_constants/kramers_kronig_material.h"
#include "optical_constants/susceptibility_free_carrier.h"
#include "optical_constants/susceptibility_harmonic.h"
#include "test_support.h"

namespace {

struct MasterModel : testing::Test {
  void SetUp() override { previous_ = set_master_slave_list_maker({}), register_master_model_slaves(); }
  void TearDown() override { set_master_slave_list_maker(previous_); }

  static master_model_slave_list& slaves(nv_master_model& m) {
    return dynamic_cast<master_model_slave_list&>(m.slave_parameters());
  }
  static susceptibility* add(nv_master_model& m, const std::string& type) {
    m.suscept_list->grid_row = 0;
    return m.suscept_list->new_term(type);
  }

  master_slave_list_maker previous_;
};

}  // namespace

TEST_F(MasterModel, NewModelHasItsSixMasters) {
  nv_master_model m("M");
  EXPECT_EQ(m.type_spec, "Master model");
  EXPECT_EQ(m.no_points, 500);
  EXPECT_EQ(m.spectral_unit, spec_unit_type::nanometer);
  ASSERT_NE(dynamic_cast<master_model_slave_list*>(&m.slave_parameters()), nullptr);
  EXPECT_EQ(m.slave_parameters().list_object().owner, &m);
  EXPECT_EQ(m.slave_parameters().list_object().object_name, "Slave parameters");
  EXPECT_EQ(m.no_of_fit_parameters(), 6);
  for (int n = 1; n <= 6; ++n) {
    int decimals = 0;
    float value = 1;
    m.get_fit_parameter(n, decimals, value);
    EXPECT_EQ(decimals, 4);
    EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(m.get_parameter_color(n), 0x00C0C0C0u);
  }
  EXPECT_EQ(m.name_of_fit_parameter(7), "");
  EXPECT_EQ(m.name_of_fit_parameter(0), "Test");
  m.data_changed = false;
  m.set_fit_parameter(3, 2.5f);
  EXPECT_EQ(m.d[2], 2.5f);
  EXPECT_TRUE(m.data_changed);
  m.color_in_list = 0x00112233;
  EXPECT_EQ(m.get_parameter_color(0), 0x00112233u);
  EXPECT_EQ(m.get_parameter_color(7), 0u);
  EXPECT_EQ(m.cell_color(1, 1), 0x00112233u);
  EXPECT_EQ(m.cell_color(2, 1), 0x00C0C0C0u);
}

TEST_F(MasterModel, RunningNumbersSkipSlaveParameters) {
  nv_master_model m("M");
  auto* drude = dynamic_cast<drude_model*>(add(m, "Drude model"));
  drude->name = "D";
  slaves(m).new_slave_parameter(0, 2);  // the damping is driven
  EXPECT_TRUE(m.parameter_is_slave(0, 2));
  EXPECT_FALSE(m.parameter_is_slave(0, 1));
  EXPECT_EQ(m.number_of_fit_parameters_of_susceptibility(0), 1);
  EXPECT_EQ(m.no_of_fit_parameters(), 7);
  EXPECT_EQ(m.name_of_fit_parameter(7), drude->name_of_fit_parameter(1));
  EXPECT_EQ(m.name_of_fit_parameter(8), "");
  EXPECT_EQ(m.get_parameter_index_counted_through(1, drude), 7);
  EXPECT_EQ(m.get_parameter_index_counted_through(4, nullptr), 4);
  EXPECT_EQ(m.name_of_fit_parameter_of_susceptibility(0, 1), drude->name_of_fit_parameter(1));
  EXPECT_EQ(m.name_of_fit_parameter_of_susceptibility(0, 2), "");
  m.data_changed = false;
  m.set_fit_parameter(7, 1234.0f);
  EXPECT_EQ(drude->omega_p, 1234.0f);
  EXPECT_FALSE(m.data_changed);  // a term parameter: the fit parameter marks the list
  EXPECT_EQ(m.value_of_fit_parameter_of_susceptibility(0, 1), 1234.0f);
  EXPECT_EQ(m.get_parameter_color(7), drude->color_in_list);

  // An oscillator with a slave on its position: 7 and 8 are its strength
  // and damping, and the two conversions are each other's inverse.
  nv_master_model h("H");
  auto* osc = add(h, "Harmonic oscillator");
  slaves(h).new_slave_parameter(0, 1);
  susceptibility* term = nullptr;
  susceptibility* inner = nullptr;
  int number = 0;
  h.get_subobject_and_parameter_index(7, term, inner, number);
  EXPECT_EQ(term, osc);
  EXPECT_EQ(inner, nullptr);
  EXPECT_EQ(number, 2);
  h.get_subobject_and_parameter_index(8, term, inner, number);
  EXPECT_EQ(number, 3);
  EXPECT_EQ(h.get_parameter_index_counted_through(3, osc), 8);
  h.get_subobject_and_parameter_index(4, term, inner, number);
  EXPECT_EQ(term, nullptr);
  EXPECT_EQ(number, 4);
}

TEST_F(MasterModel, RunningNumbersReachIntoKramersKronigTerms) {
  nv_master_model m("M");
  add(m, "Drude model");
  auto* kkr = dynamic_cast<KKR_suscept*>(add(m, "KKR susceptibility"));
  ASSERT_NE(kkr, nullptr);
  auto& inner_list = *kkr->kkr_df().suscept_list;
  inner_list.new_term("Tauc-Lorentz model");
  susceptibility* cc = inner_list.new_term("Campi-Coriasso model");
  EXPECT_EQ(m.no_of_fit_parameters(), 6 + 2 + 8);
  susceptibility* term = nullptr;
  susceptibility* inner = nullptr;
  int number = 0;
  m.get_subobject_and_parameter_index(6 + 2 + 6, term, inner, number);
  EXPECT_EQ(term, kkr);
  EXPECT_EQ(inner, cc);
  EXPECT_EQ(number, 2);
}

TEST_F(MasterModel, SlavesFollowTheMastersAtEveryRecalculation) {
  nv_master_model m("M");
  auto* drude = dynamic_cast<drude_model*>(add(m, "Drude model"));
  auto* osc = dynamic_cast<damp_harm_osc*>(add(m, "Harmonic oscillator"));
  slave_parameter_item* by_formula = slaves(m).new_slave_parameter(0, 1);
  ASSERT_TRUE(by_formula->accept_value(3, "c1*2"));
  slave_parameter_item* by_table = slaves(m).new_slave_parameter(1, 2);
  by_table->record.lut_x = {0.0f, 1.0f};
  by_table->record.lut_y = {10.0f, 20.0f};
  m.d[0] = 1.5f;
  m.recalc();
  EXPECT_EQ(drude->omega_p, 3.0f);
  m.d[0] = 0.5f;
  m.recalc();
  EXPECT_FLOAT_EQ(osc->omega_p, 15.0f);
  EXPECT_EQ(drude->omega_p, 1.0f);
  m.d[0] = 2.0f;
  float re = 0, im = 0;
  m.calculate_explicitly(5000.0f, re, im);  // the slaves run here too
  EXPECT_FLOAT_EQ(osc->omega_p, 20.0f);
  float dr, di, hr, hi;
  drude->calc(5000.0f, dr, di);
  osc->calc(5000.0f, hr, hi);
  EXPECT_FLOAT_EQ(re, dr + hr);
  // The grid follows the masters through update_data.
  m.set_fit_parameter(1, 3.0f);
  m.update_data();
  EXPECT_EQ(drude->omega_p, 6.0f);
  float gr, gi;
  m.interpol(m.wavenumber_from_point(10), gr, gi);
  drude->calc(m.wavenumber_from_point(10), dr, di);
  osc->calc(m.wavenumber_from_point(10), hr, hi);
  EXPECT_NEAR(gr, dr + hr, 1e-4f * std::abs(dr + hr));
}

TEST_F(MasterModel, StreamRestoresMastersNamesAndSlaves) {
  Tdf_list list;
  auto* m = dynamic_cast<nv_master_model*>(list.new_item("Master model"));
  ASSERT_NE(m, nullptr);
  m->change_name("Coating");
  add(*m, "Drude model");
  add(*m, "Harmonic oscillator");
  m->d = {1.5f, -2.0f, 0.0f, 4.0f, 5.0f, 6.25f};
  m->dig = {1, 2, 3, 4, 5, 6};
  m->names = {"thickness", "gap", "", "x", "y", "a name of exactly thirty chars"};
  slaves(*m).new_slave_parameter(1, 3)->accept_value(3, "C2+1");
  slaves(*m).new_slave_parameter(0, 1);

  object_stream s;
  list.store_config(s);
  const auto bytes = s.bytes();
  EXPECT_EQ(bytes.back(), 0);  // the model's end byte closes the last material
  s.seek(0);
  file_object_version = program_object_version;
  Tdf_list back;
  back.load_config(s);
  auto* b = dynamic_cast<nv_master_model*>(back.object_from_name("coating"));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->d, m->d);
  EXPECT_EQ(b->dig, m->dig);
  EXPECT_EQ(b->names, m->names);
  ASSERT_EQ(b->slave_parameters().slave_count(), 2);
  EXPECT_TRUE(b->parameter_is_slave(1, 3));
  EXPECT_TRUE(b->parameter_is_slave(0, 1));
  EXPECT_EQ(slaves(*b).slave(1)->record.the_function, "C2+1");
  EXPECT_EQ(slaves(*b).slave(1)->suscept, b->suscept_list->term(1));
  object_stream again;
  back.store_config(again);
  EXPECT_EQ(again.bytes(), bytes);

  // A stream cut inside the slave list fails and leaves the model as it was.
  nv_master_model c("C");
  c.d[0] = 7.0f;
  std::vector<std::uint8_t> part;
  {
    object_stream one;
    m->store_config(one);
    part.assign(one.bytes().begin(), one.bytes().end() - 12);
  }
  object_stream cut(part);
  EXPECT_THROW(c.load_config(cut), stream_error);
  EXPECT_EQ(c.d[0], 7.0f);
  EXPECT_EQ(c.suscept_list->term_count(), 0);
  EXPECT_EQ(c.slave_parameters().slave_count(), 0);
  EXPECT_EQ(c.object_name, "C");
}

// The lookup tables of the slaves go to and come from the workbook at its
// cursor: columns (x, y), rows (x row, one y row per slave), sorted by x.
TEST_F(MasterModel, SlaveLookupTablesExchangeWithTheWorkbook) {
  ui();
  nv_master_model m("M");
  auto* drude = dynamic_cast<drude_model*>(add(m, "Drude model"));
  drude->name = "D";
  master_model_slave_list& list = slaves(m);
  slave_parameter_item* a = list.new_slave_parameter(0, 1);
  slave_parameter_item* b = list.new_slave_parameter(0, 2);
  cursor_workbook book;
  book.r = 2;  // cursor on C3
  book.c = 2;
  // Columns: x in C, y in D from row 3, unsorted; reading stops at the empty x.
  const double xs[] = {3, 1, 2}, ys[] = {30, 10, 20};
  for (int i = 0; i < 3; ++i) {
    book.put(3 + i, 3, xs[i]);
    book.put(3 + i, 4, ys[i]);
  }
  ASSERT_TRUE(a->import_workbook(book));
  EXPECT_EQ(a->record.lut_x, (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(a->record.lut_y, (std::vector<float>{10, 20, 30}));
  EXPECT_FLOAT_EQ(a->record.lut(2.5f), 25.0f);  // linear between the points

  // One point only: a warning and the old table.
  cursor_workbook one;
  one.put(1, 1, 5);
  one.put(1, 2, 7);
  ui().clear_log();
  EXPECT_FALSE(a->import_workbook(one));
  EXPECT_EQ(a->record.lut_x.size(), 3u);
  ASSERT_FALSE(ui().log().empty());
  EXPECT_EQ(ui().log().back().text, "Warning: not enough data points to create lookup table!");

  // Written in rows: caption, x row and the name in front of each y row.
  b->record.lut_x = {1, 2, 3};
  b->record.lut_y = {-1, -2, -3};
  cursor_workbook rows;
  ASSERT_TRUE(list.export_all_rows(rows));
  EXPECT_EQ(rows.at("Sheet1", 1, 1).text, "Slave parameter lookup table");
  EXPECT_EQ(rows.at("Sheet1", 2, 1).text, a->name());
  EXPECT_EQ(rows.at("Sheet1", 3, 1).text, b->name());
  EXPECT_EQ(rows.at("Sheet1", 1, 4).number, 3.0);
  EXPECT_EQ(rows.at("Sheet1", 3, 3).number, -2.0);
  // ... and read back into fresh tables in the same layout.
  a->record.lut_x.clear();
  b->record.lut_x.clear();
  list.import_all_rows(rows);
  EXPECT_EQ(a->record.lut_y, (std::vector<float>{10, 20, 30}));
  EXPECT_EQ(b->record.lut_y, (std::vector<float>{-1, -2, -3}));
  EXPECT_TRUE(list.x_grid_ok());

  // Differing x grids: the warning, nothing written.
  b->record.lut_x = {1, 2, 4};
  cursor_workbook refused;
  ui().clear_log();
  EXPECT_FALSE(list.export_all_rows(refused));
  EXPECT_TRUE(refused.cells.empty());
  ASSERT_FALSE(ui().log().empty());
  EXPECT_EQ(ui().log().back().text,
            "Warning: For this action all slave parameters must have the same range and number of x-values\n\r"
            "in their lookup table. This is not the case - output of table interrupted!");
}

TEST_F(MasterModel, SlaveSelectorLinesNameTermsAndTheirParameters) {
  nv_master_model m("M");
  add(m, "Drude model")->name = "Free";
  add(m, "Harmonic oscillator")->name = "Osc";
  master_model_slave_list& list = slaves(m);
  const auto lines = list.selector_lines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0].text, "Free");
  EXPECT_EQ(lines[0].parameter, 0);
  EXPECT_EQ(lines[1].text, "> " + m.suscept_list->term(0)->name_of_fit_parameter(1));
  // Term lines make nothing; each parameter line one slave of its term.
  std::vector<int> picked;
  for (int i = 0; i < static_cast<int>(lines.size()); ++i)
    if (lines[static_cast<std::size_t>(i)].term_position == 1) picked.push_back(i);
  list.apply_selector_selection(lines, picked);
  ASSERT_EQ(list.item_count(), m.suscept_list->term(1)->no_of_fit_parameters());
  EXPECT_EQ(list.slave(1)->suscept, m.suscept_list->term(1));
  EXPECT_EQ(list.slave(1)->parameter, 1);
  EXPECT_TRUE(m.parameter_is_slave(1, 2));
}

// A slave writes into the term whose parameter it drives: the term grid's
// delete and "remove weak oscillators" freed that term under the slave.
// The model still reads its own file, slaves and all.
TEST_F(MasterModel, ATermASlaveDrivesStays) {
  const scoped_error_popups popups(false);
  nv_master_model m("M");
  auto* weak = dynamic_cast<damp_harm_osc*>(add(m, "Harmonic oscillator"));
  ASSERT_NE(weak, nullptr);
  weak->omega_p = 1.0f;
  slaves(m).new_slave_parameter(0, 1)->accept_value(3, "C1*2");
  nv_susceptibility_controller& terms = *m.suscept_list;
  message_board().clear();
  terms.grid_row = 1;
  terms.delete_item();
  terms.remove_weak_oscillators(100.0f);
  ASSERT_EQ(terms.term_count(), 1);
  EXPECT_EQ(terms.term(0), weak);
  EXPECT_NE(message_board().last_line().find("driven by a slave parameter"), std::string::npos)
      << message_board().last_line();
  m.d[0] = 21.0f;
  m.update_data();
  int decimals = 0;
  float value = 0.0f;
  weak->get_fit_parameter(1, decimals, value);
  EXPECT_EQ(value, 42.0f);

  const std::vector<std::uint8_t> bytes = m.object_file_bytes();
  ASSERT_TRUE(m.read_object_file_bytes(bytes));
  ASSERT_EQ(terms.term_count(), 1);
  EXPECT_EQ(slaves(m).slave(1)->suscept, terms.term(0));

  // A term no slave drives goes.
  ASSERT_NE(add(m, "Drude model"), nullptr);
  ASSERT_EQ(terms.term_count(), 2);
  terms.grid_row = 2;
  terms.delete_item();
  EXPECT_EQ(terms.term_count(), 1);
  EXPECT_EQ(slaves(m).slave(1)->suscept, terms.term(0));
}

// The term grid's window opens a term list file over the term list by
// itself, outside the model's reading: the slaves, which only the model
// reads anew, kept pointing at the freed terms.
TEST_F(MasterModel, TheTermListReadByItselfKeepsTheTermsSlavesDrive) {
  const scoped_error_popups popups(false);
  nv_master_model m("M");
  auto* driven = dynamic_cast<damp_harm_osc*>(add(m, "Harmonic oscillator"));
  ASSERT_NE(driven, nullptr);
  nv_susceptibility_controller& terms = *m.suscept_list;
  const std::vector<std::uint8_t> term_file = terms.object_file_bytes();
  slaves(m).new_slave_parameter(0, 1)->accept_value(3, "C1*2");
  ASSERT_EQ(slaves(m).slave(1)->suscept, driven);

  message_board().clear();
  std::string reason;
  EXPECT_FALSE(terms.read_object_file_bytes(term_file, &reason));
  EXPECT_NE(reason.find("still in use"), std::string::npos) << reason;
  ASSERT_EQ(terms.term_count(), 1);
  EXPECT_EQ(terms.term(0), driven);
  m.d[0] = 21.0f;
  m.update_data();
  int decimals = 0;
  float value = 0.0f;
  driven->get_fit_parameter(1, decimals, value);
  EXPECT_EQ(value, 42.0f);

  // The model reads itself, slaves and all; without slaves the list reads anew.
  ASSERT_TRUE(m.read_object_file_bytes(m.object_file_bytes()));
  EXPECT_EQ(slaves(m).slave(1)->suscept, terms.term(0));
  slaves(m).grid_row = 1;
  slaves(m).delete_item();
  ASSERT_EQ(slaves(m).slave_count(), 0);
  EXPECT_TRUE(terms.read_object_file_bytes(term_file));
  EXPECT_EQ(terms.term_count(), 1);
}
