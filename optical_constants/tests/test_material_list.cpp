// The material list: creation by type name, lookup with the vacuum
// fallback, common ranges, updates, and the round trip of a list holding
// every available material type through a configuration stream.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "core/generations.h"
#include "core/message_board.h"
#include "core/tests/scoped_error_popups.h"
#include "core/type_registry.h"
#include "core/object_stream.h"
#include "optical_constants/material_list.h"
#include "optical_constants/dielectric_model.h"
#include "optical_constants/kramers_kronig_material.h"
#include "optical_constants/looyenga_mixture.h"
#include "optical_constants/maxwell_garnett_mixture.h"
#include "optical_constants/additive_mixture.h"
#include "optical_constants/bruggeman_mixture.h"
#include "optical_constants/susceptibility_brendel.h"
#include "optical_constants/susceptibility_free_carrier.h"
#include "optical_constants/gas.h"
#include "spectra/collector_main.h"
#include "optical_constants/interpolated_nk_tables.h"
#include "optical_constants/vacuum.h"

namespace {

// gtest builds a new fixture for each test, so popups_ is constructed before SetUp and lasts until
// the test is over. Failed lookups and creations are then checked through the message board.
struct MaterialList : testing::Test {
  const scoped_error_popups popups_{false};
  void SetUp() override {
    // The board is reached through a free function and is not part of the fixture. A line left by
    // an earlier test could otherwise satisfy board_has.
    message_board().clear();
  }
  // Compares whole lines, so a test has to give the complete message, blanks and punctuation
  // included.
  static bool board_has(const std::string& text) {
    for (const auto& l : message_board().lines())
      if (l == text) return true;
    return false;
  }
};

}  // namespace

TEST_F(MaterialList, NewListAndCreationByTypeName) {
  Tdf_list list;
  // A new list already holds the vacuum at index 0, so the first material a test adds sits at
  // index 1.
  ASSERT_EQ(list.item_count(), 1);
  EXPECT_EQ(list.the_list[0]->object_name, "Vacuum");
  EXPECT_EQ(list.the_list[0]->type_spec, "Vacuum");
  EXPECT_EQ(list.type_spec, "Dielectric function list");
  bool check = false;
  // The lookup ignores case and reports through check whether the name itself was found.
  EXPECT_EQ(list.pointer_to_df("VACUUM", check, false), list.the_list[0].get());
  EXPECT_TRUE(check);

  // New materials go to the end with their initial names.
  list.grid_row = 1;
  ASSERT_NE(list.new_item("Gas"), nullptr);
  ASSERT_NE(list.new_item("Imported dielectric function"), nullptr);
  EXPECT_EQ(list.the_list[1]->object_name, "Gas");
  EXPECT_EQ(list.the_list[2]->object_name, "Dummy name");
  // The list enters itself as owner of what it creates.
  EXPECT_EQ(list.the_list[2]->owner, &list);
  // Exact, case-sensitive type names; the separator line creates nothing.
  EXPECT_EQ(list.new_item(""), nullptr);
  // The requested type name stands between "type " and " could", so an empty name leaves two
  // blanks in the line.
  EXPECT_TRUE(board_has("Warning: Object of type  could not be created!"));
  EXPECT_EQ(list.new_item("gas"), nullptr);
  // Vacuum, gas and the imported material make 3; the two failed requests added nothing.
  EXPECT_EQ(list.item_count(), 3);

  // The list keeps its fixed name, unlike the materials in it.
  list.change_name("Other");
  EXPECT_EQ(list.object_name, "Materials");
}

TEST_F(MaterialList, LookupFallbackAndDuplicates) {
  Tdf_list list;
  list.new_item("Imported dielectric function")->change_name("Glass");
  list.new_item("Imported dielectric function")->change_name("Glass");
  list.new_item("Vacuum");
  // The list is now Vacuum, Glass, Glass, Vacuum. With duplicate names the first match wins, hence
  // 1 and not 2.
  EXPECT_EQ(list.object_index("glass"), 1);
  bool check = false;
  EXPECT_EQ(list.pointer_to_df("GLASS", check, true), list.the_list[1].get());
  EXPECT_TRUE(check);
  // The later of two vacuum materials stands in for a missing name.
  EXPECT_EQ(list.pointer_to_df("Unobtainium", check, true), list.the_list[3].get());
  EXPECT_FALSE(check);
  EXPECT_TRUE(board_has("DF Unobtainium not in list or database - used vacuum DF instead!"));
  // Exact names for requests, any case for lookups.
  float value = 0;
  EXPECT_TRUE(list.evaluate_string("Glass", "n at 500 nm", value));
  EXPECT_FALSE(list.evaluate_string("glass", "n at 500 nm", value));
  // Without any vacuum: both messages and no material.
  list.clear();
  // clear() takes the vacuum out as well, so the fallback has nothing to return and callers must
  // expect a null pointer.
  EXPECT_EQ(list.pointer_to_df("x", check, true), nullptr);
  EXPECT_TRUE(board_has("Internal error - no vacuum df!"));
}

TEST_F(MaterialList, RangesRatesAndClearing) {
  Tdf_list list;
  list.new_item("Imported dielectric function")->change_name("Table");
  list.new_item("Gas");
  list.new_item("Interpolate n and k tables");
  list.set_all_ranges(1000.0f, 5000.0f, 50, spec_unit_type::wavenumber);
  // These four types keep their 20 points although 50 were requested: the common range passes over
  // them.
  for (auto& m : list.the_list) EXPECT_EQ(dynamic_cast<field_base&>(*m).no_points, 20) << m->type_spec;
  // Addressing a material by name does reach a table that the common range leaves alone. The unit
  // comes as text here, and "eV" arrives as the electronvolt value of the enumeration.
  list.set_spectral_range_of_object("TABLE", 1.0f, 3.0f, 7, "eV");
  auto& table = dynamic_cast<nv_dielectric_function&>(*list.the_list[1]);
  EXPECT_EQ(table.no_points, 7);
  EXPECT_EQ(table.spectral_unit, spec_unit_type::electronvolt);

  list.set_deposition_rate("table", 0.25f);
  EXPECT_FLOAT_EQ(list.get_deposition_rate("Table"), 0.25f);
  // An unknown name yields a rate of 0 rather than an error.
  EXPECT_EQ(list.get_deposition_rate("nothing"), 0.0f);

  // The index counts from 1 here: 3 is the gas at the_list[2], not the tables at the_list[3]. The
  // surviving type at the end of the test confirms it.
  list.rename_material_by_index(3, "Vacuum");    // a gas named Vacuum stays
  list.the_list[0]->change_name("vacuum");      // a vacuum renamed goes
  // What stays is decided by the exact name "Vacuum", not by the type, so the renamed vacuum
  // "vacuum" is removed.
  list.clear_except_vacuum();
  ASSERT_EQ(list.item_count(), 1);
  EXPECT_EQ(list.the_list[0]->type_spec, "Gas");
}

TEST_F(MaterialList, DuplicateAndUpdateAll) {
  Tdf_list list;
  auto* tables = dynamic_cast<nv_interpolate_tables*>(list.new_item("Interpolate n and k tables"));
  tables->change_name("Alloy");
  // A dielectric function of 4 + 0i means n = 2 and k = 0, which is what the table added next
  // holds.
  tables->set_data(400.0f, 800.0f, {4, 4}, {0, 0});
  tables->add_current_data_as_table("t", 0.5f);
  // The row counts from 1: row 2 is "Alloy" at the_list[1], and its duplicate becomes the_list[2].
  list.grid_row = 2;
  list.duplicate_item();
  ASSERT_EQ(list.item_count(), 3);
  auto* copy = dynamic_cast<nv_interpolate_tables*>(list.the_list[2].get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->object_name, "Alloy");
  ASSERT_EQ(copy->n_tables->list->count(), 1);
  // Wiping the copy's result first makes the check meaningful: the 4 can only come back if
  // update_all_df recalculates it from the copy's own table, as n squared = 2 * 2.
  copy->real_data.assign(copy->real_data.size(), 0.0f);
  list.update_all_df();
  EXPECT_FLOAT_EQ(copy->real_data[0], 4.0f);
}

TEST_F(MaterialList, EveryTypeRoundTripsThroughAConfigurationStream) {
  Tdf_list list;
  // The types come from the registry, so a newly registered material type is covered without a
  // change here.
  const std::vector<std::string> types = object_types().type_names(material_family);
  // Without this guard an empty registry would let the loop below pass without testing anything.
  ASSERT_GE(types.size(), 4u);
  for (const auto& t : types) {
    vexor_object* m = list.new_item(t);
    ASSERT_NE(m, nullptr) << t;
    m->change_name("M " + t);
  }
  auto* gas = dynamic_cast<nv_gas*>(list.object_from_name("M Gas"));
  ASSERT_NE(gas, nullptr);
  gas->c_air = 25.0f;
  gas->c_argon = 75.0f;
  auto* table = dynamic_cast<nv_dielectric_function*>(list.object_from_name("M Imported dielectric function"));
  table->set_data(1.0f, 2.0f, {2.0f, 3.0f, 4.0f}, {0.5f, 0.25f, 0.125f});

  object_stream s;
  list.store_config(s);
  const auto first = s.bytes();
  // Writing left the position at the end of the stream; loading has to start at the first byte.
  s.seek(0);
  // The version to read by is a global set before the load. It must match the program version, in
  // whose layout the bytes were just written.
  file_object_version = program_object_version;
  Tdf_list back;
  back.load_config(s);
  // Bytes left over would mean that some type stores more than it loads.
  EXPECT_TRUE(s.at_end());
  ASSERT_EQ(back.item_count(), list.item_count());
  for (int i = 0; i < list.item_count(); ++i) {
    EXPECT_EQ(back.the_list[i]->type_spec, list.the_list[i]->type_spec);
    EXPECT_EQ(back.the_list[i]->object_name, list.the_list[i]->object_name);
  }
  EXPECT_FLOAT_EQ(dynamic_cast<nv_gas&>(*back.object_from_name("m gas")).c_air, 25.0f);
  EXPECT_EQ(dynamic_cast<nv_dielectric_function&>(*back.object_from_name("M Imported dielectric function")).real_data,
            table->real_data);
  object_stream again;
  back.store_config(again);
  // Storing the reloaded list again must give identical bytes. This catches a stored field of any
  // type that the checks above do not name.
  EXPECT_EQ(again.bytes(), first);

  // A stream naming an unknown type fails the whole load and keeps the list.
  auto bytes = first;
  const std::string gas_name = "Gas";
  // Looks for "Gas" with a zero byte behind it, which skips longer words that begin the same way.
  // The bound i + 3 keeps the look at that byte inside the buffer.
  for (std::size_t i = 0; i + 3 < bytes.size(); ++i)
    if (std::equal(gas_name.begin(), gas_name.end(), bytes.begin() + i) && bytes[i + 3] == 0) {
      // The name becomes "Xas", which no registered type has.
      bytes[i] = 'X';
      break;
    }
  object_stream bad(bytes);
  // The target already holds a full list, so the count checked next shows that the failed load did
  // not empty it.
  EXPECT_THROW(back.load_config(bad), stream_error);
  EXPECT_EQ(back.item_count(), list.item_count());
}

namespace {

// Adds an imported material whose dielectric function is re + i im at each of its points. The list
// owns it; the reference is good only while the material stays in the list.
nv_dielectric_function& constant_material(Tdf_list& list, const std::string& name, float re, float im) {
  auto& m = dynamic_cast<nv_dielectric_function&>(*list.new_item("Imported dielectric function"));
  m.change_name(name);
  std::fill(m.real_data.begin(), m.real_data.end(), re);
  std::fill(m.imag_data.begin(), m.imag_data.end(), im);
  return m;
}

}  // namespace

TEST_F(MaterialList, MixtureResolvesItsPartnersThroughTheListAfterAStreamRoundTrip) {
  Tdf_list list;
  constant_material(list, "Host", 2.25f, 0.0f);
  constant_material(list, "Filler", 1.0f, 0.0f);
  constant_material(list, "Metal", -10.0f, 1.0f);
  // Maxwell Garnett of Metal spheres in Host, the closed form at f = 0.3.
  auto* mwg = dynamic_cast<Tmwg_df*>(list.generate_effective_medium(1, "host", "METAL", 0.3f, "MG"));
  ASSERT_NE(mwg, nullptr);
  EXPECT_EQ(mwg->df_list, &list);
  // Positions count from 0 with the vacuum first: Host is 1, Filler 2, Metal 3.
  EXPECT_EQ(mwg->temp_matrix, 1);
  EXPECT_EQ(mwg->temp_particle, 3);
  EXPECT_EQ(mwg->para_mwg().vf_edit, "3.00000E-0001");
  EXPECT_EQ(mwg->parameters().matrix_name(), "Host");
  EXPECT_EQ(mwg->parameters().particle_name(), "Metal");
  EXPECT_EQ(mwg->parameters().matrix_label, "Host");
  mwg->update_data();
  const std::complex<double> em{2.25, 0.0}, ep{-10.0, 1.0};
  // With f = 0.3 the factor 0.6 is 2f. The numbers give 2.25 * (-12.85 + 1.6i) / (-1.825 + 0.7i),
  // about 14.47 + 3.58i.
  const std::complex<double> expected = em * (ep + 2.0 * em + 0.6 * (ep - em)) / (ep + 2.0 * em - 0.3 * (ep - em));
  // Both partners are constant, so the point chosen does not matter.
  EXPECT_NEAR(mwg->real_data[5], expected.real(), 1e-4);
  EXPECT_NEAR(mwg->imag_data[5], expected.imag(), 1e-4);

  // A Bruggeman mixture linked by hand; the list is then stored and read back.
  auto& brugge = dynamic_cast<nv_brugge_df&>(*list.new_item("Bruggeman model"));
  brugge.change_name("BR");
  EXPECT_EQ(brugge.df_list, &list);
  brugge.parameters().assign_matrix(dynamic_cast<dielectric_function_link*>(list.object_from_name("Filler")));
  // Restoring this link requires a mixture to be found as a partner just like a plain material.
  brugge.parameters().assign_particle(mwg);  // a mixture as partner of a mixture
  brugge.parameters().volume_fraction = 0.5f;

  object_stream s;
  list.store_config(s);
  s.seek(0);
  file_object_version = program_object_version;
  Tdf_list back;
  back.load_config(s);
  ASSERT_EQ(back.item_count(), list.item_count());
  auto* mwg2 = dynamic_cast<Tmwg_df*>(back.object_from_name("mg"));
  auto* brugge2 = dynamic_cast<nv_brugge_df*>(back.object_from_name("br"));
  ASSERT_NE(mwg2, nullptr);
  ASSERT_NE(brugge2, nullptr);
  // The links point into the reloaded list, not into the old one.
  EXPECT_EQ(mwg2->df_list, &back);
  // Addresses are compared, not names, since both lists hold a material called "Host".
  EXPECT_EQ(&mwg2->parameters().matrix_df->df_object(), back.object_from_name("Host"));
  EXPECT_EQ(&mwg2->parameters().particle_df->df_object(), back.object_from_name("Metal"));
  EXPECT_EQ(&brugge2->parameters().particle_df->df_object(), mwg2);
  EXPECT_EQ(brugge2->parameters().object_name, "BR parameters");
  EXPECT_FLOAT_EQ(mwg2->parameters().volume_fraction, 0.3f);
  back.update_all_df();
  EXPECT_NEAR(mwg2->real_data[5], expected.real(), 1e-4);
  // The original has not been calculated since its partners were linked. Both sides are updated so
  // that equal inputs can be compared value by value.
  brugge.update_data();
  brugge2->update_data();
  EXPECT_EQ(brugge2->real_data, brugge.real_data);
  EXPECT_EQ(brugge2->imag_data, brugge.imag_data);
  // The host of a mixture cannot be deleted from the list.
  EXPECT_FALSE(back.delete_ok(*back.object_from_name("Host")));
  EXPECT_FALSE(back.delete_ok(*back.object_from_name("Filler")));  // host of BR
  // The vacuum is no partner of either mixture, so it may go.
  EXPECT_TRUE(back.delete_ok(*back.the_list[0]));
}

TEST_F(MaterialList, GenerateEffectiveMedium) {
  Tdf_list list;
  constant_material(list, "A", 2.0f, 0.0f);
  constant_material(list, "B", 6.0f, 0.0f);
  const int before = list.item_count();
  // Kinds run from 1 to 3; 4 and 0 give a null pointer and leave the list as it was.
  EXPECT_EQ(list.generate_effective_medium(4, "A", "B", 0.5f, "none"), nullptr);
  EXPECT_EQ(list.generate_effective_medium(0, "A", "B", 0.5f, "none"), nullptr);
  EXPECT_EQ(list.item_count(), before);

  // Bruggeman with a host that is not in the list: position -1, no host link.
  auto* br = dynamic_cast<nv_brugge_df*>(list.generate_effective_medium(2, "nothing", "B", 0.25f, "BR"));
  ASSERT_NE(br, nullptr);
  EXPECT_EQ(br->object_name, "BR");
  EXPECT_EQ(br->temp_matrix, -1);
  EXPECT_EQ(br->temp_particle, 2);
  EXPECT_EQ(br->parameters().matrix_df, nullptr);
  EXPECT_EQ(br->parameters().particle_name(), "B");
  EXPECT_FLOAT_EQ(br->parameters().volume_fraction, 0.25f);
  EXPECT_EQ(br->parameters().object_name, "BR parameters");

  // Looyenga of two real materials: ((1 - f) A^(1/3) + f B^(1/3))^3.
  auto* lo = dynamic_cast<Tlooy_df*>(list.generate_effective_medium(3, "A", "B", 0.5f, "LO"));
  ASSERT_NE(lo, nullptr);
  EXPECT_EQ(lo->parameters().vf_edit, "5.00000E-0001");
  lo->update_data();
  // The mean of the cube roots 1.2599 and 1.8171 is 1.5385, and its cube is about 3.642.
  const double s = 0.5 * std::cbrt(2.0) + 0.5 * std::cbrt(6.0);
  EXPECT_NEAR(lo->real_data[0], s * s * s, 1e-4);
  // Only the two mixtures were added; the refused kinds left no entry.
  EXPECT_EQ(list.item_count(), before + 2);
}

TEST_F(MaterialList, RangesReachModelsAndMixturesOnly) {
  Tdf_list list;
  list.new_item("Imported dielectric function");
  list.new_item("Gas");
  list.new_item("Interpolate n and k tables");
  auto& model = dynamic_cast<nv_df_model&>(*list.new_item("Dielectric function model"));
  auto& kkr = dynamic_cast<nv_KKR_df&>(*list.new_item("KKR dielectric function"));
  auto& kkr2 = dynamic_cast<TKKR_df_zero&>(*list.new_item("KKR dielectric function (II)"));
  auto& add = dynamic_cast<nv_add_df&>(*list.new_item("Add susceptibilities"));
  auto& mwg = dynamic_cast<Tmwg_df&>(*list.new_item("Maxwell-Garnett model"));
  list.set_all_ranges(1000.0f, 5000.0f, 64, spec_unit_type::wavenumber);
  // Indices 0 to 3 are the vacuum, the imported material, the gas and the tables, which keep their
  // own ranges.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(dynamic_cast<field_base&>(*list.the_list[i]).no_points, 20) << i;
  for (field_base* f : std::initializer_list<field_base*>{&model, &kkr, &kkr2, &add, &mwg}) {
    EXPECT_EQ(f->no_points, 64);
    EXPECT_EQ(f->spectral_unit, spec_unit_type::wavenumber);
  }
  EXPECT_EQ(model.max, 5000.0f);
  // Changes the number of points alone and reaches the same types as the common range; the
  // imported material stays at 20.
  list.set_all_no_points(128);
  EXPECT_EQ(dynamic_cast<field_base&>(*list.the_list[1]).no_points, 20);
  EXPECT_EQ(model.no_points, 128);
  EXPECT_EQ(add.no_points, 128);
  EXPECT_EQ(kkr2.no_points, 128);
}

TEST_F(MaterialList, RemoveWeakOscillatorsOfAModelByName) {
  Tdf_list list;
  auto& model = dynamic_cast<nv_df_model&>(*list.new_item("Dielectric function model"));
  model.change_name("Oxide");
  auto& terms = *model.suscept_list;
  terms.grid_row = 0;
  dynamic_cast<kim_osc&>(*terms.new_term("Kim oscillator")).omega_p = 5.0f;
  dynamic_cast<drude_model&>(*terms.new_term("Drude model")).omega_p = 1.0f;
  list.new_item("Imported dielectric function")->change_name("Table");
  list.remove_weak_oscillators("Table", 10.0f);    // no model: nothing
  list.remove_weak_oscillators("nothing", 10.0f);  // no material: nothing
  // The Kim term's 5 is not below the limit of 5 and stays. The Drude term stays too, although its
  // 1 is below it.
  list.remove_weak_oscillators("oxide", 5.0f);     // strictly below only
  EXPECT_EQ(terms.term_count(), 2);
  // Now 5 < 10 removes the Kim term. The Drude term survives again, so a small omega_p alone does
  // not get a term removed.
  list.remove_weak_oscillators("OXIDE", 10.0f);
  ASSERT_EQ(terms.term_count(), 1);
  EXPECT_EQ(terms.term(0)->type_spec, "Drude model");
}
