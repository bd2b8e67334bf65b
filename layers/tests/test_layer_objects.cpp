// Layer objects: grid cells, records at the generation gates, fit parameters,
// fluctuation, special types, measured coating data and gradient definition.

#include <gtest/gtest.h>

#include "core/generations.h"
#include "core/object_stream.h"
#include "core/user_interaction.h"
#include "layers/gradient_definition.h"
#include "layers/measured_coating_data.h"
#include "layers/tests/stack_fixtures.h"
#include "optical_constants/gas.h"

using namespace stack_testing;

// Checks layer objects mostly one at a time, through their text cells, binary records, fit
// parameters and special data; a stack_fixture supplies materials or a whole stack where one is
// needed. Tests that target a generation write under a scoped generation_override, rewind the
// stream with seek(0), set the global file_object_version to the same generation and then load, so
// that reader and writer pass the same gates. That global outlives a test, so it is set back to
// current_object_generation after the load. Tests that look at messages share one headless
// interaction service and clear its log before the step they judge.
TEST(LayerObjects, NewSimpleLayerCells) {
  simple_layer l;
  EXPECT_EQ(l.string_out(1), "Simple layer");
  EXPECT_EQ(l.string_out(2), "Not linked");
  EXPECT_EQ(l.string_out(3), "1.0000 micron");
  EXPECT_EQ(l.string_out(5), "Coherent");
  // The text is not a setting, yet the call succeeds and the coherence shown in cell 5 changes
  // from Coherent to Incoherent.
  EXPECT_TRUE(l.accept_value(2, "ignored"));
  EXPECT_EQ(l.string_out(5), "Incoherent");
  EXPECT_FALSE(l.ok());
}

TEST(LayerObjects, CellEditsTakeNumbersAndRefuseText) {
  thin_film f;
  EXPECT_TRUE(f.accept_value(3, "150"));
  // Thickness is held in cm while each layer type edits it in its own unit: 150 nm is 150e-7 =
  // 1.5e-5 cm here, and 4 mm is 0.4 cm for the thick layer below.
  EXPECT_FLOAT_EQ(f.thickness, 1.5e-5f);
  EXPECT_FALSE(f.accept_value(3, "abc"));
  // Refused text must leave the stored value untouched, not set it to zero.
  EXPECT_FLOAT_EQ(f.thickness, 1.5e-5f);
  EXPECT_EQ(f.string_out(3), "150.0 nm");
  thick_layer t;
  EXPECT_TRUE(t.accept_value(3, "4"));
  EXPECT_FLOAT_EQ(t.thickness, 0.4f);
  EXPECT_EQ(t.string_out(3), "4.000 mm");
  var_thick_layer v;
  v.accept_value(4, "0.25");
  v.accept_value(6, "2");
  // This cell is in microns, so 0.25 becomes 0.25e-4 cm.
  EXPECT_FLOAT_EQ(v.thickness_variation, 0.25e-4f);
  EXPECT_EQ(v.profile, 2);
  EXPECT_EQ(v.string_out(6), " 2");
  Plate_measured p;
  EXPECT_TRUE(p.accept_value(3, "2"));
  EXPECT_FLOAT_EQ(p.thickness, 0.2f);
  // The plate keeps an inverted twin, and an edit has to reach both or the two orientations would
  // differ in thickness.
  EXPECT_FLOAT_EQ(p.myself_inverted->thickness, 0.2f);
}

namespace {
// Measures a record by writing it to a throwaway stream; the override lives only in this function,
// so the caller's generation is back on return.
std::size_t record_size(simple_layer& l, float generation) {
  generation_override g(generation);
  object_stream s;
  l.store_config(s);
  return s.size();
}
}  // namespace

TEST(LayerObjects, RecordBlocksFollowTheGenerationGates) {
  simple_layer l;
  // The smallest record is 13 bytes. The cases probe just below and at each gate: 2.28 adds 29
  // bytes (42 in all) and 2.49 adds 12 more (54).
  const std::size_t base = 4 + 1 + 4 + 4;
  struct item {
    float generation;
    std::size_t size;
  };
  for (const item c : {item{2.27f, base}, item{2.28f, base + 29}, item{2.48f, base + 29}, item{2.49f, base + 41}}) {
    EXPECT_EQ(record_size(l, c.generation), c.size) << c.generation;
  }
  // Read back at the same generation; fields the file lacks keep their defaults.
  l.thickness = 0.5f;
  l.incoherent_reflection_factors[3] = 0.25f;
  l.fl_variation_range = 7;
  object_stream s;
  {
    // At 2.28 the reflection factors are written but fl_variation_range is not, so its 7 must come
    // back as the default 0.
    generation_override g(2.28f);
    l.store_config(s);
  }
  s.seek(0);
  // A halfspace reads what a simple_layer wrote, so the two must keep one record layout; at_end
  // below proves that no byte is left over.
  halfspace h;
  file_object_version = 2.28f;
  h.load_config(s);
  EXPECT_FLOAT_EQ(h.thickness, 0.0f);  // a halfspace has no thickness after loading
  EXPECT_FLOAT_EQ(h.incoherent_reflection_factors[3], 0.25f);
  EXPECT_FLOAT_EQ(h.fl_variation_range, 0.0f);
  EXPECT_TRUE(s.at_end());
  file_object_version = current_object_generation;
}

TEST(LayerObjects, FluctuationValues) {
  simple_layer l;
  l.thickness = 0.0001f;
  l.fl_variation_range = 10;
  l.fl_backup_values();
  // With the default range type the variation is a percentage: 10 % of 0.0001 gives 0.00011 and
  // 0.00009.
  EXPECT_NEAR(l.fl_hi_value(), 0.00011f, 1e-9);
  EXPECT_NEAR(l.fl_lo_value(), 0.00009f, 1e-9);
  l.fl_range_type = 1;
  l.fl_variation_range = 0.0002f;  // absolute, larger than the thickness
  // 0.0001 - 0.0002 would be negative, so the low value stops at 0.
  EXPECT_FLOAT_EQ(l.fl_lo_value(), 0.0f);
  l.fl_restore_values();
  EXPECT_FLOAT_EQ(l.thickness, 0.0001f);
  for (int k = 0; k < 50; ++k) {
    l.fl_random_values();
    EXPECT_GE(l.thickness, 0.0f);
    // The upper bound is 0.0001 + 0.0002. Repeated draws must stay within it, which they could
    // leave if each draw started from the previous one instead of the backed-up thickness.
    EXPECT_LE(l.thickness, 0.0003f + 1e-9f);
  }
}

TEST(LayerObjects, SheetResistanceAndGasLayers) {
  stack_fixture f;
  auto* m = constant_material(*f.materials, "gas-like", 1.0);
  simple_layer l;
  l.df_ptr = m;
  l.thickness = 1e-11f;
  EXPECT_FLOAT_EQ(l.sheet_resistance(), 1e30f);
  m->density = 0.001f;
  // The decision follows the density of the material: 0.001 is too low to count as a gas, 1.2 is
  // enough.
  EXPECT_FALSE(l.is_gas_layer());
  m->density = 1.2f;
  EXPECT_TRUE(l.is_gas_layer());
  auto* gas = dynamic_cast<nv_gas*>(f.materials->new_item("Gas"));
  ASSERT_TRUE(gas);
  simple_layer gap;
  gap.df_ptr = gas;
  EXPECT_FLOAT_EQ(gap.iso15099_density(283.0f), gas->iso15099_density(283.0f));
  EXPECT_GT(gap.iso15099_density(283.0f), 0.0f);
  // This layer passes is_gas_layer by its density, but its material is no nv_gas object, so there
  // is no gas density to report and the result is 0.
  EXPECT_FLOAT_EQ(l.iso15099_density(283.0f), 0.0f);  // not a gas
  simple_layer v;
  // get_vacuum takes no argument, so the layer must know its material list beforehand.
  v.list_of_df = f.materials.get();
  v.get_vacuum();
  EXPECT_TRUE(v.is_vacuum_layer());
}

TEST(LayerObjects, FitParameters) {
  stack_fixture f;
  auto* glass = f.material("glass", 1.5);
  auto* film = f.add<thin_film>("Thin film", glass, 120e-7);
  int decimals = 0;
  float value = 0;
  film->get_fit_parameter(1, decimals, value);
  // Fit parameter 1 of a thin film is its thickness in nm, so 120e-7 cm reads as 120, and setting
  // 80 stores 80e-7 cm.
  EXPECT_NEAR(value, 120.0f, 1e-3);
  EXPECT_EQ(decimals, 1);
  // The top halfspace counts as layer 1, which makes the film layer 2; the number is padded with a
  // blank.
  EXPECT_EQ(film->name_of_fit_parameter(1), "Stack 1 Layer  2 glass: Layer thickness");
  film->set_fit_parameter(1, 80.0f);
  EXPECT_NEAR(film->thickness, 80e-7f, 1e-12);
  EXPECT_TRUE(film->fit_parameter_is_level(1, 1));
  EXPECT_FALSE(film->fit_parameter_is_level(2, 1));

  begin_superlattice b;
  b.set_fit_parameter(1, 0.4f);
  // Repetitions are rounded to whole numbers and kept at 1 or more: 0.4 would round to 0 and
  // becomes 1, 2.6 becomes 3.
  EXPECT_EQ(b.no_of_repetitions, 1);
  b.set_fit_parameter(1, 2.6f);
  EXPECT_EQ(b.no_of_repetitions, 3);

  int d2 = 0;
  float v2 = 0;
  // The stack has six such parameters. Index 7 lies past them and must yield neutral results, not
  // read beyond the arrays.
  f.stack->get_fit_parameter(7, d2, v2);
  EXPECT_EQ(d2, 2);
  EXPECT_EQ(v2, 0.0f);
  EXPECT_EQ(f.stack->name_of_fit_parameter(7), "Noname");
  // The scattering-loss constants by their given names, else by their symbol.
  f.stack->scattering_loss_parameter_name[1] = "sigma";
  // Names are stored from index 0 while parameters count from 1, so entry 1 names parameter 2.
  EXPECT_EQ(f.stack->name_of_fit_parameter(2), "sigma");
  EXPECT_EQ(f.stack->name_of_fit_parameter(1), "Scattering loss C1");
  EXPECT_EQ(f.stack->name_of_fit_parameter(6), "Scattering loss C6");
}

TEST(LayerObjects, RoughInterfaceRecordsAndSaveWarning) {
  // A cast to a reference throws if another kind of service is installed, so the test cannot run
  // on against the wrong one.
  auto& ui = dynamic_cast<headless_interaction&>(user_interaction_service());
  roughness_layer r;
  ASSERT_TRUE(r.set_formula("C1*EXP(-C3*X)"));
  r.p = {0.5f, 2, 3, 4, 5, 6};
  r.names[2] = "width";
  ui.clear_log();
  object_stream old_form;
  {
    generation_override g(3.04f);
    r.store_config(old_form);
  }
  EXPECT_FALSE(ui.log().empty());  // the warning about parameters C3 to C6
  ui.clear_log();
  object_stream new_form;
  {
    generation_override g(3.05f);
    r.store_config(new_form);
  }
  EXPECT_TRUE(ui.log().empty());
  EXPECT_GT(new_form.size(), old_form.size() + 16);
  old_form.seek(0);
  file_object_version = 3.04f;
  roughness_layer two;
  two.load_config(old_form);
  EXPECT_TRUE(old_form.at_end());
  EXPECT_FLOAT_EQ(two.p[0], 0.5f);
  EXPECT_FLOAT_EQ(two.p[2], 1.0f);  // not carried by the old form
  new_form.seek(0);
  file_object_version = 3.05f;
  roughness_layer back;
  back.load_config(new_form);
  file_object_version = current_object_generation;
  EXPECT_EQ(back.formula, "C1*EXP(-C3*X)");
  EXPECT_FLOAT_EQ(back.p[3], 4.0f);
  EXPECT_EQ(back.names[2], "width");
  // The compiled function is not part of the record, so loading has to build it again from the
  // formula text.
  EXPECT_TRUE(back.func != nullptr);
  EXPECT_FALSE(back.accept_value(8, "(("));  // does not parse
}

TEST(LayerObjects, TheScreenPrintAreaFractionIsAskedUntilItIsANumberOfAtLeastZero) {
  auto& ui = dynamic_cast<headless_interaction&>(user_interaction_service());
  screen_print p;
  p.area_fraction = 0.25f;
  // Collects the messages from the log as it stands at each call, leaving out the input prompts.
  auto told = [&ui] {
    std::vector<std::string> out;
    for (const auto& q : ui.log())
      if (q.kind != "input") out.push_back(q.text);
    return out;
  };
  // A comma is the decimal point, as in the grid's cells.
  ui.clear_log();
  ui.queue_answer("0,35");
  p.edit();
  EXPECT_FLOAT_EQ(p.area_fraction, 0.35f);
  EXPECT_TRUE(told().empty());
  // Unattended, a negative answer and one that is no number are told why and
  // end with the value as it was (the negative one used to be asked for ever,
  // the other dropped without a word).
  for (const char* refused : {"-0,5", "half"}) {
    ui.clear_log();
    // Only one answer is queued, so a repeated question finds none and edit has to return by
    // itself.
    ui.queue_answer(refused);
    p.edit();
    EXPECT_FLOAT_EQ(p.area_fraction, 0.35f) << refused;
    EXPECT_EQ(told().size(), 1u) << refused;
  }
  // The log still holds the last pass of the loop, the one for "half".
  EXPECT_EQ(told(), std::vector<std::string>{"half could not be converted to a number. Try again!"});
  // A negative fraction from a damaged file, nobody to answer: nothing waits.
  p.area_fraction = -1.0f;
  ui.clear_log();
  p.edit();
  EXPECT_FLOAT_EQ(p.area_fraction, -1.0f);
  EXPECT_EQ(told(), std::vector<std::string>{"The number must be at least 0. Try again!"});
}

TEST(LayerObjects, ConcentrationGradientSublayers) {
  concentration_gradient g;
  g.gradient_definition->formula_editor = "X";
  g.gradient_definition->recalc();
  g.no_sublayers = 4;
  const float expected[] = {0.125f, 0.375f, 0.625f, 0.875f};
  // Each sublayer takes the profile at its centre, (i - 0.5) / 4, so sublayer 2 gives 0.375 for
  // the formula X.
  for (int i = 1; i <= 4; ++i) EXPECT_NEAR(g.volume_fraction(i), expected[i - 1], 1e-6) << i;
  g.thickness = 0.0004f;
  g.update_no_of_sublayers();
  ASSERT_EQ(g.sub_stack.size(), 4u);
  // The total is shared equally: 0.0004 / 4 = 0.0001.
  EXPECT_FLOAT_EQ(g.sub_stack[0]->thickness, 0.0001f);
  EXPECT_TRUE(g.sub_stack[0]->is_part_of_concentration_gradient);
  // Zero sublayers must empty the list without dividing by the count, and the colour then falls
  // back to silver.
  g.no_sublayers = 0;
  g.update_no_of_sublayers();
  EXPECT_TRUE(g.sub_stack.empty());
  EXPECT_EQ(g.layer_color(1), colour_silver);
}

TEST(LayerObjects, GradientDefinitionProfileAndRecord) {
  Tgradient_definition d;
  d.formula_editor = "C1";
  d.d[0] = 1.5f;
  d.recalc();
  for (float y : d.y_data) EXPECT_FLOAT_EQ(y, 1.0f);  // clamped to 0..1
  d.set_name(1, std::string(40, 'a'));
  EXPECT_EQ(d.names[0].size(), 30u);
  object_stream s;
  d.store_config(s);
  s.seek(0);
  Tgradient_definition back;
  back.load_config(s);
  EXPECT_EQ(back.names[0], std::string(30, 'a'));
  // The clamp applies to the calculated profile only; the constant itself is stored as 1.5.
  EXPECT_FLOAT_EQ(back.d[0], 1.5f);
  EXPECT_EQ(back.formula_editor, "C1");
  EXPECT_TRUE(s.at_end());
}

TEST(LayerObjects, MeasuredCoatingDataInterpolationAndRecord) {
  Tmeasured_coating_data m;
  m.set_range(1000.0f, 2000.0f, 3, spec_unit_type::wavenumber);
  m.change_no_points(3);
  m.transmittance = {0.1f, 0.3f, 0.5f};
  m.reflectance_top = {0.2f, 0.2f, 0.2f};
  m.reflectance_bottom = {0.0f, 0.5f, 1.0f};
  // The three points lie at 1000, 1500 and 2000, so 1250 is halfway between 0.1 and 0.3.
  EXPECT_FLOAT_EQ(m.interpol_transmittance(1250.0f), 0.2f);
  EXPECT_FLOAT_EQ(m.interpol_transmittance(5000.0f), 0.5f);  // beyond the last point
  // Continuing the first interval this far would give 0.1 - 900 * 0.0004 = -0.26, so the value of
  // the first point is used instead.
  EXPECT_FLOAT_EQ(m.interpol_transmittance(100.0f), 0.1f);   // far below the first point
  // The slope is 0.2 / 500 = 0.0004, and 125 below the first point that gives 0.1 - 0.05 = 0.05.
  EXPECT_NEAR(m.interpol_transmittance(875.0f), 0.05f, 1e-6);  // first interval continued
  m.change_no_points(5);
  // Growing the table keeps the values already there.
  EXPECT_FLOAT_EQ(m.transmittance[2], 0.5f);
  EXPECT_EQ(m.reflectance_bottom.size(), 5u);
  object_stream s;
  m.store_config(s);
  s.seek(0);
  Tmeasured_coating_data back;
  back.load_config(s);
  EXPECT_EQ(back.reflectance_bottom, m.reflectance_bottom);
  EXPECT_TRUE(s.at_end());
  m.divide_by_100();
  EXPECT_FLOAT_EQ(m.transmittance[0], 0.001f);
}

TEST(LayerObjects, MeasuredCoatingFlippedSwapsReflectances) {
  stack_fixture f;
  auto* air = f.material("air", 1.0);
  f.set_halfspaces(air, air);
  auto* c = f.add<measured_coating>("Measured coating");
  auto& d = *c->my_data;
  d.set_range(1000.0f, 30000.0f, 2, spec_unit_type::wavenumber);
  d.change_no_points(2);
  d.transmittance = {0.6f, 0.6f};
  d.reflectance_top = {0.1f, 0.1f};
  d.reflectance_bottom = {0.3f, 0.3f};
  const rt normal = compute(*f.stack, 10000, 0, 0);
  c->flipped = true;
  const rt flipped = compute(*f.stack, 10000, 0, 0);
  EXPECT_NEAR(normal.T, 0.6f, 1e-6);
  EXPECT_NEAR(flipped.T, 0.6f, 1e-6);
  // With air on both sides the two reflectances are 0.1 and 0.3 in some order. The sum 0.4
  // together with the inequality below shows that flipping exchanges them.
  EXPECT_NEAR(normal.R + flipped.R, 0.4f, 1e-6);
  EXPECT_NE(normal.R, flipped.R);
}
