// Configuration files and fit parameter set files of the engine main window:
// round trips at this and older generations, the generation gates, refused
// files that leave the open configuration as it was, the configuration lock,
// recent files, snapshots and the designer's files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "core/file_io.h"
#include "core/generations.h"
#include "core/message_board.h"
#include "core/tests/file_environment.h"
#include "core/program_settings.h"
#include "core/type_registry.h"
#include "engine/configuration_file.h"
#include "engine/fps_files.h"
#include "engine/designer_model.h"
#include "engine/engine_model.h"
#include "engine/tests/user_folders_environment.h"
#include "views/script_views.h"
#include "views/active_stack_views.h"
#include "views/device_views.h"
#include "acquisition/device_list.h"
#include "acquisition/speech_reader.h"
#include "core/text_routines.h"
#include "fitting/final_numbers.h"
#include "fitting/fit_parameter_list.h"
#include "fitting/fit_parameter_sets.h"
#include "fitting/optical_functions.h"
#include "fitting/master_list.h"
#include "integral_quantities/integral_quantities.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "optical_constants/material_list.h"
#include "simulation/rtatr_spectrum.h"
#include "simulation/spectra_list.h"
#include "views/password_hash.h"
#include "views/view_element.h"
#include "views/view_page.h"
#include "views/view_pages.h"

namespace {

// The file's tests keep their per-user files in one folder for the whole run.
const auto* const files_env = add_file_environment(new user_folders_environment("engine_files_"));

std::filesystem::path test_dir() { return files_env->dir; }

// A name used twice means the same file in the run's folder, so a later save replaces the earlier
// one. Loops such as the one over old generations rely on this and write one name again and again.
std::string file(const std::string& name) { return (test_dir() / name).string(); }

// A configuration with materials, stacks, spectra, fit parameters, fit
// parameter sets, final numbers, optical functions and views.
void build_configuration(TVEXOR_98_main& m, bool with_views = true, bool with_sets = true) {
  m.the_df_list->new_item("Vacuum");
  m.the_df_list->new_item("Imported dielectric function");
  // A new main window already has a stack with two layers. With the grid row at 2 the film lands
  // between them as item 1, so the stack then counts three layers. km_fit_layer below and the view
  // test rely on that position.
  Tlayer_controller* s = m.stacks->stack(0);
  s->grid_row = 2;
  s->new_item("Thin film");
  m.the_spectra->new_item("R,T,ATR");
  m.masters->create_master_parameter("ratio", 0.25f, 3);
  // The first argument becomes the mode of the parameter: the round trip test reads 3 back from
  // item 1. Tests that expect two fit parameters count these two calls.
  m.the_fit_parameters->new_fit_parameter(4, 0, -1, -1, 1);
  m.the_fit_parameters->new_fit_parameter(3, 1, -1, -1, 1);
  m.the_fit_parameters->item(0)->range_min = 0.1f;
  m.the_fit_parameters->item(0)->range_max = 0.9f;
  m.the_fit_parameters->item(0)->short_name = "r";
  // Sets can be left out because a generation at or below 1.6399 cannot hold them and would refuse
  // the save. The file name has no folder; the set run test stores its file beside the
  // configuration file.
  if (with_sets) {
    fp_set* set = m.fp_sets->new_fp_set();
    set->name = "first";
    set->filename = "first.fps";
  }
  final_number* n = m.final_numbers->new_user_function();
  n->name = "twice";
  n->formula = "FP(1)*2";
  m.the_functions->new_function("global(fit deviation)");
  // This page is page 0, to which the script and view tests add their elements. The oldest format
  // has no room for it, hence the switch.
  if (with_views) m.views->new_item("View list");
  m.parameter_variation_min = 0.25f;
  m.rating_description[2] = "Fine";
  // The qualified name picks the member that comes from the base engine_settings.
  m.engine_settings::sample_description = "sample 7";
  m.tolerance = 2e-5f;
  m.pre_fit_script = "before fit";
  m.after_loading_script = "";
  // This is a pointer into the stack of m. After loading it has to point to the matching layer of
  // the loaded configuration, which the round trip test checks.
  m.km_fit_layer = s->item(1);
  m.ado_connection_string = "Provider=X";
  // A recalculation gives the spectra their axis titles, as loading does.
  m.update_data();
  m.update_plot();
}

// Writes the configuration in memory at generation g. No file of that name is needed: its
// extension selects the form, so ".oqd" gives the designer's. An empty result means a refusal and
// is reported with its reason. EXPECT is used since a gtest ASSERT cannot return from a function
// with a result, so the caller goes on with the empty vector.
std::vector<std::uint8_t> bytes_at(TVEXOR_98_main& m, float g, const std::string& name = "x.vx2") {
  std::string why;
  auto b = m.configuration_bytes(g, name, &why);
  EXPECT_FALSE(b.empty()) << why;
  return b;
}

// Empty when equal, else where the two byte strings part.
std::string difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  if (a == b) return {};
  // The scan stops at the first unequal byte or at the end of the shorter string. If one string is
  // the beginning of the other, the position reported is the length of the shorter one.
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  auto context = [&](const std::vector<std::uint8_t>& v) {
    std::string t;
    // Shows up to 24 bytes on each side of the difference: position 100 gives bytes 76 to 123,
    // position 10 gives bytes 0 to 33. The test for 24 comes before the subtraction because an
    // unsigned i - 24 would wrap to a huge start. Bytes that are not printable ASCII appear as
    // dots.
    for (std::size_t k = i >= 24 ? i - 24 : 0; k < v.size() && k < i + 24; ++k)
      t += (v[k] >= 32 && v[k] < 127) ? static_cast<char>(v[k]) : '.';
    return t;
  };
  return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) + ", first difference at " +
         std::to_string(i) + " [" + context(a) + "] [" + context(b) + "]";
}

}  // namespace

// Samples a value from many blocks after a save and a load into a fresh window, so that a failure
// names the block. The byte comparison at the end then covers the fields that are not sampled.
TEST(EngineConfiguration, RoundTripAtThisGenerationRestoresEveryBlock) {
  TVEXOR_98_main m;
  build_configuration(m);
  const std::string f = file("round.vx2");
  ASSERT_TRUE(m.save_configuration_file(f));
  const auto written = *read_file_bytes(f);
  float g = 0;
  // A configuration file begins with its generation as a four-byte Single. Copying the bytes
  // avoids reading a float through a pointer that may not be aligned.
  std::memcpy(&g, written.data(), 4);
  EXPECT_EQ(g, program_object_version);

  TVEXOR_98_main r;
  ASSERT_TRUE(r.load_configuration_file(f));
  EXPECT_EQ(r.the_df_list->item_count(), m.the_df_list->item_count());
  EXPECT_EQ(r.stacks->stack(0)->item_count(), 3);
  EXPECT_EQ(r.the_spectra->count(), 2);
  EXPECT_EQ(r.the_fit_parameters->no_fit_parameters(), 2);
  EXPECT_EQ(r.the_fit_parameters->item(1)->mode, 3);
  EXPECT_EQ(r.fp_sets->no_fp_sets(), 1);
  EXPECT_EQ(r.final_numbers->final_number_name(1), "twice");
  // The file brings its own page, so loading adds none. A file without views gets one page when it
  // is loaded, as the oldest format test shows.
  EXPECT_EQ(r.views->page_count(), 1);
  EXPECT_FLOAT_EQ(r.parameter_variation_min, 0.25f);
  EXPECT_EQ(r.rating_description[2], "Fine");
  EXPECT_EQ(r.engine_settings::sample_description, "sample 7");
  EXPECT_FLOAT_EQ(r.tolerance, 2e-5f);
  EXPECT_EQ(r.pre_fit_script, "before fit");
  // The expected layer is taken from r: the link must be rebuilt to the loaded stack and not keep
  // pointing into m.
  EXPECT_EQ(r.km_fit_layer, r.stacks->stack(0)->item(1));
  EXPECT_EQ(r.ado_connection_string, "Provider=X");
  // Written again, the file is the same byte for byte.
  EXPECT_EQ(difference(bytes_at(r, program_object_version), bytes_at(m, program_object_version)), "");
}

TEST(EngineConfiguration, OlderGenerationsLoadBackEqual) {
  // The small addition puts the stamp just above 3.5 and 4.5. Singles in this range lie less than
  // 0.000001 apart, so 0.00001 survives the rounding.
  for (float g : {generation_2_2, generation_2_0, 3.5f + 1e-5f, 4.5f + 1e-5f}) {
    TVEXOR_98_main m;
    build_configuration(m);
    // Both sides of the later comparison are written at g. At the current generation they could
    // differ merely because the older file has no room for newer fields.
    const auto first = bytes_at(m, g);
    const std::string f = file("old.vx2");
    ASSERT_TRUE(save_file_atomically(f, first));
    TVEXOR_98_main r;
    ASSERT_TRUE(r.load_configuration_file(f)) << g;
    EXPECT_EQ(difference(bytes_at(r, g), first), "") << g;
    EXPECT_EQ(r.the_fit_parameters->no_fit_parameters(), 2) << g;
    // Saving for an older generation leaves the open configuration whole.
    EXPECT_EQ(m.fp_sets->no_fp_sets(), 1);
    // The generation of a save is passed as an argument and must not stay behind in the
    // program-wide value, which other tests pass on as the generation for their own saves.
    EXPECT_EQ(program_object_version, current_object_generation);
  }
}

// Three things have to go before the oldest format accepts the configuration: views and sets are
// never built here, and the fit and master parameters are cleared after the first, refused
// attempt.
TEST(EngineConfiguration, OldestFormatHoldsOneStack) {
  TVEXOR_98_main m;
  build_configuration(m, /*with_views=*/false, /*with_sets=*/false);
  // Master parameters cannot be stored below 1.5: the save is refused.
  std::string why;
  EXPECT_TRUE(m.configuration_bytes(generation_vx98, "a.vx98", &why).empty());
  EXPECT_FALSE(why.empty());
  m.the_fit_parameters->clear();
  m.masters->clear();
  const std::string f = file("old.vx98");
  // No generation is given here; the extension ".vx98" alone makes the file generation 1.0.
  ASSERT_TRUE(m.save_configuration_file(f));
  const auto written = *read_file_bytes(f);
  float g = 0;
  std::memcpy(&g, written.data(), 4);
  EXPECT_EQ(g, 1.0f);
  TVEXOR_98_main r;
  ASSERT_TRUE(r.load_configuration_file(f));
  ASSERT_EQ(r.stacks->item_count(), 1);
  EXPECT_EQ(r.stacks->stack(0)->item_count(), 3);
  // Loading gave the configuration a page of its spectra; without it the
  // configuration fits the oldest format again.
  EXPECT_EQ(r.views->page_count(), 1);
  r.views->clear();
  // The file was saved under another name with the same extension. Equal bytes therefore also show
  // that the base name does not enter the file.
  EXPECT_EQ(difference(r.configuration_bytes(1.0f, "b.vx98"), written), "");
}

TEST(EngineConfiguration, SavesThatCannotRepresentTheConfigurationAreRefused) {
  // configuration_save_refusal only answers whether a save is possible: an empty string means yes,
  // otherwise it is the message. With a set present, 1.6 lies below the bound and 1.7 above it.
  // Asking must not drop the sets from the configuration.
  TVEXOR_98_main m;
  build_configuration(m);
  // Fit parameter sets need a generation above 1.6399.
  EXPECT_FALSE(configuration_save_refusal(m, 1.6f).empty());
  EXPECT_TRUE(configuration_save_refusal(m, 1.7f).empty());
  EXPECT_EQ(m.fp_sets->no_fp_sets(), 1);
  m.stacks->clear();
  // Two reasons for a refusal hold now, since the sets are still there. The missing stack is the
  // one that has to be named.
  EXPECT_EQ(configuration_save_refusal(m, 1.6f), "Error exporting old file: No default layer stack found");
}

TEST(EngineConfiguration, GenerationGateEdges) {
  // The frame accepts a file up to 9.999e-05 newer than the program.
  TVEXOR_98_main m;
  build_configuration(m);
  auto b = bytes_at(m, program_object_version);
  struct edge {
    float generation;
    bool accepted;
  };
  // Measured from 4.98, the first stamp is 0.00005 newer and within the tolerance, the second is
  // 0.0002 newer and beyond it.
  for (const edge& e : {edge{4.98005f, true}, edge{4.9802f, false}, edge{4.98f, true}}) {
    // Only the four stamp bytes change. The body stays as the current generation wrote it, so
    // acceptance depends on the gate alone.
    std::memcpy(b.data(), &e.generation, 4);
    const std::string f = file("edge.vx2");
    ASSERT_TRUE(save_file_atomically(f, b));
    TVEXOR_98_main r;
    EXPECT_EQ(r.load_configuration_file(f), e.accepted) << e.generation;
  }
  // Filter index 3 writes the bits 4000002A; the program's generation stays.
  const std::string f3 = file("gen20.vx2");
  ASSERT_TRUE(m.save_configuration_file(f3, 3));
  const auto w = *read_file_bytes(f3);
  EXPECT_EQ((std::vector<std::uint8_t>{w[0], w[1], w[2], w[3]}), (std::vector<std::uint8_t>{0x2A, 0x00, 0x00, 0x40}));
  // The bytes stand lowest first, so index 2 gives 400CCCF7. That is 42 Single steps above 2.2,
  // about 2.20001, just as 4000002A is 42 steps above 2.0, about 2.00001. A plain 2.2 or 2.0 would
  // therefore fail these comparisons.
  ASSERT_TRUE(m.save_configuration_file(f3, 2));
  const auto w2 = *read_file_bytes(f3);
  EXPECT_EQ((std::vector<std::uint8_t>{w2[0], w2[1], w2[2], w2[3]}),
            (std::vector<std::uint8_t>{0xF7, 0xCC, 0x0C, 0x40}));
  EXPECT_EQ(program_object_version, current_object_generation);
}

TEST(EngineConfiguration, BlockThirteenStartsAt2101) {
  // Stamped exactly 2.1 the file lacks block 13 (its Single lies below 2.1);
  // stamped 2.101 it carries it.
  for (const auto& [g, carried] : {std::pair{2.1f, false}, std::pair{2.101f, true}}) {
    TVEXOR_98_main m;
    build_configuration(m);
    m.parameter_variation_max = 0.5f;
    const std::string f = file("b13.vx2");
    ASSERT_TRUE(save_file_atomically(f, bytes_at(m, g)));
    // The value is changed after the bytes were taken, and the file goes back into the same
    // window. If block 13 is in the file, 0.5 returns; if it is not, nothing touches the field and
    // 0.75 stays.
    m.parameter_variation_max = 0.75f;
    ASSERT_TRUE(m.load_configuration_file(f));
    EXPECT_FLOAT_EQ(m.parameter_variation_max, carried ? 0.5f : 0.75f) << g;
  }
}

TEST(EngineConfiguration, TruncatedOrNewerFilesLeaveTheOpenConfiguration) {
  TVEXOR_98_main source;
  build_configuration(source);
  const auto good = bytes_at(source, program_object_version);
  TVEXOR_98_main m;
  build_configuration(m);
  // The extra parameter makes the open configuration differ from the file, so a load that was
  // applied in part would show in the bytes.
  m.masters->create_master_parameter("extra", 1.0f, 2);
  const auto before = bytes_at(m, program_object_version);
  const std::string f = file("bad.vx2");
  // Three bytes do not even complete the stamp, 40 end early in the file, half ends in the middle,
  // and the last case lacks just the final byte.
  for (std::size_t cut : {std::size_t{3}, std::size_t{40}, good.size() / 2, good.size() - 1}) {
    auto b = good;
    b.resize(cut);
    ASSERT_TRUE(save_file_atomically(f, b));
    message_board().clear();
    EXPECT_FALSE(m.load_configuration_file(f)) << cut;
    EXPECT_EQ(difference(bytes_at(m, program_object_version), before), "") << cut;
  }
  auto extra = good;
  // A single byte too many is refused as well: the reader has to end exactly at the end of the
  // file.
  extra.push_back(7);
  ASSERT_TRUE(save_file_atomically(f, extra));
  EXPECT_FALSE(m.load_configuration_file(f));
  EXPECT_EQ(difference(bytes_at(m, program_object_version), before), "");
  EXPECT_FALSE(m.load_configuration_file(file("missing.vx2")));
}

// Every damaged form of a real configuration is refused and leaves the main
// window exactly as it was: its geometry, name, caption, file, settings and
// every list (the whole window written out again, byte for byte).
TEST(EngineConfiguration, RefusedFilesLeaveTheWholeMainWindowAsItWas) {
  TVEXOR_98_main source;
  build_configuration(source);
  // Name, geometry and parameter_variation_min all differ from those given to m below. Any one of
  // them taken over from a refused file is therefore visible, for example 0.5 in place of 0.25.
  source.change_name("Saved window");
  source.left = 11;
  source.top = 22;
  source.width = 333;
  source.height = 444;
  source.parameter_variation_min = 0.5f;
  const auto good = bytes_at(source, program_object_version);
  // Gives the offset of the first occurrence of the text in the good file, or npos when it is
  // absent.
  auto find = [&](const std::string& text) {
    const auto at = std::search(good.begin(), good.end(), text.begin(), text.end());
    return at == good.end() ? std::string::npos : static_cast<std::size_t>(at - good.begin());
  };

  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> damaged;
  // Cuts at every 48th part of the file, without the empty and the whole one. A file of 4800 bytes
  // would be cut at 100, 200 and so on up to 4700, so the breaks fall in many different blocks.
  for (std::size_t k = 1; k < 48; ++k) {
    auto b = good;
    b.resize(good.size() * k / 48);
    damaged.emplace_back("cut at " + std::to_string(b.size()), b);
  }
  // Four bytes are the stamp alone, five add one byte of the body.
  for (std::size_t cut : {std::size_t{4}, std::size_t{5}, good.size() - 1}) {
    auto b = good;
    b.resize(cut);
    damaged.emplace_back("cut at " + std::to_string(cut), b);
  }
  // An unknown object type in a list read after the root part (a material, a layer, a spectrum).
  for (const std::string type : {"Imported dielectric function", "Halfspace", "R,T,ATR"}) {
    const std::size_t at = find(type);
    ASSERT_NE(at, std::string::npos) << type;
    auto b = good;
    // Overwriting one letter keeps the length of the file, and "Halfspace" becomes "HQlfspace".
    // The data can still be read up to that point; it is the type name that is no longer known.
    b[at + 1] = 'Q';
    damaged.emplace_back("unknown type " + type, b);
  }
  // A newer program generation.
  {
    auto b = good;
    // One whole generation more is far beyond the tolerance of 9.999e-05 that the gate allows.
    const float newer = program_object_version + 1.0f;
    std::memcpy(b.data(), &newer, sizeof newer);
    damaged.emplace_back("newer generation", b);
  }
  {
    auto b = good;
    b.push_back(0);
    damaged.emplace_back("data after the last block", b);
  }

  TVEXOR_98_main m;
  build_configuration(m);
  m.masters->create_master_parameter("extra", 1.0f, 2);
  m.change_name("Open window");
  m.left = 5;
  m.top = 6;
  m.width = 700;
  m.height = 500;
  m.caption = "VEXOR open.vx2";
  m.configuration_file = "open.vx2";
  m.fp_set_timer_enabled = true;
  const auto before = bytes_at(m, program_object_version);
  // This value lives outside the window, so the byte comparison does not prove that it is kept. It
  // is remembered here and compared after each refusal.
  const float generation = file_object_version;
  const std::string f = file("damaged.vx2");
  // One window goes through all the cases without being rebuilt. A change left behind by one file
  // would also fail the cases after it, so the first label reported is the one to look at.
  for (const auto& [what, bytes] : damaged) {
    ASSERT_TRUE(save_file_atomically(f, bytes));
    message_board().clear();
    EXPECT_FALSE(m.load_configuration_file(f)) << what;
    EXPECT_EQ(difference(bytes_at(m, program_object_version), before), "") << what;
    EXPECT_EQ(m.object_name, "Open window") << what;
    EXPECT_EQ(std::vector<int>({m.left, m.top, m.width, m.height}), std::vector<int>({5, 6, 700, 500})) << what;
    EXPECT_EQ(m.caption, "VEXOR open.vx2") << what;
    EXPECT_EQ(m.configuration_file, "open.vx2") << what;
    EXPECT_TRUE(m.fp_set_timer_enabled) << what;
    EXPECT_FLOAT_EQ(m.parameter_variation_min, 0.25f) << what;
    EXPECT_EQ(file_object_version, generation) << what;
  }
  // The undamaged file is taken, geometry and name included.
  ASSERT_TRUE(save_file_atomically(f, good));
  // Success with the same window and path shows that the refusals came from the damage and not
  // from the state of m.
  ASSERT_TRUE(m.load_configuration_file(f));
  EXPECT_EQ(m.object_name, "Saved window");
  EXPECT_EQ(std::vector<int>({m.left, m.top, m.width, m.height}), std::vector<int>({11, 22, 333, 444}));
  EXPECT_FLOAT_EQ(m.parameter_variation_min, 0.5f);
}

// The configurations of these tests lie in a folder the user trusts: their
// after-loading scripts run.
struct trusted_test_folder {
  // The initializer runs before the constructor body, so it still sees the user's setting.
  // Reversing the two would save the test folder instead.
  std::string before = program_wide_settings().trusted_configuration_folders;
  trusted_test_folder() { program_wide_settings().trusted_configuration_folders = test_dir().string(); }
  // Restoring in the destructor also works when an ASSERT leaves the test early; the setting is
  // program-wide and would otherwise reach later tests.
  ~trusted_test_folder() { program_wide_settings().trusted_configuration_folders = before; }
};

TEST(EngineConfiguration, AfterLoadingScriptInAScriptElementRuns) {
  // Has to exist before the load and until the end of the test, since the setting is consulted
  // while loading.
  trusted_test_folder trusted;
  TVEXOR_98_main m;
  build_configuration(m);
  // The cast comes before the check, which is fine for a null pointer: it stays null and the
  // ASSERT catches it.
  auto* script = static_cast<script_view*>(m.views->page(0)->new_item("Script"));
  ASSERT_NE(script, nullptr);
  script->name = "Start";
  script->the_script = {"set sample description, Probe 42"};
  // The element is named "Start", so the script has to be found without regard to case.
  m.after_loading_script = "start";
  const std::string f = file("script_element.vx2");
  ASSERT_TRUE(m.save_configuration_file(f));
  TVEXOR_98_main r;
  // The file itself holds "sample 7". The final "Probe 42" can thus come neither from this value
  // nor from the file, only from a script that ran after the stored settings were in place.
  r.sample_description = "none";
  ASSERT_TRUE(r.load_configuration_file(f));
  EXPECT_EQ(r.sample_description, "Probe 42");
}

TEST(EngineConfiguration, AfterLoadingScriptRunsOnlyAfterSuccess) {
  trusted_test_folder trusted;
  TVEXOR_98_main m;
  build_configuration(m);
  auto* script = static_cast<script_view*>(m.views->page(0)->new_item("Script"));
  ASSERT_NE(script, nullptr);
  script->name = "Start";
  script->the_script = {"set sample description, Probe 42"};
  m.after_loading_script = "start";
  const std::string f = file("script.vx2");
  ASSERT_TRUE(m.save_configuration_file(f));
  TVEXOR_98_main r;
  r.sample_description = "none";
  ASSERT_TRUE(r.load_configuration_file(f));
  EXPECT_EQ(r.after_loading_script, "start");
  EXPECT_EQ(r.sample_description, "Probe 42");  // the script ran
  auto b = *read_file_bytes(f);
  // Three bytes off the end leave nearly everything readable, the script name included. The script
  // must still wait for the load to succeed as a whole.
  b.resize(b.size() - 3);
  ASSERT_TRUE(save_file_atomically(f, b));
  TVEXOR_98_main s;
  s.sample_description = "none";
  EXPECT_FALSE(s.load_configuration_file(f));
  // The name of the script is not taken over from the refused file either, so nothing can start it
  // later.
  EXPECT_EQ(s.after_loading_script, "");
  EXPECT_EQ(s.sample_description, "none");
  // A failed load keeps the model, whose own script does not run again.
  r.sample_description = "none";
  EXPECT_FALSE(r.load_configuration_file(f));
  EXPECT_EQ(r.sample_description, "none");
}

TEST(EngineConfiguration, LockIsStoredInItsOneWayForm) {
  TVEXOR_98_main m;
  build_configuration(m);
  m.vexor_password = "Zq7secretXY";  // a clear lock, as an older file holds it
  const std::string f = file("locked.vx2");
  ASSERT_TRUE(m.save_configuration_file(f));
  // Saving converts the lock in the open configuration too, not just the copy that goes into the
  // file.
  EXPECT_TRUE(is_password_hash_form(m.vexor_password));
  const auto b = *read_file_bytes(f);
  // Built from a range of bytes, the string keeps embedded zero bytes, so the search covers the
  // whole file and does not stop at the first zero.
  const std::string text(b.begin(), b.end());
  EXPECT_EQ(text.find("Zq7secretXY"), std::string::npos);
  TVEXOR_98_main r;
  ASSERT_TRUE(r.load_configuration_file(f));
  EXPECT_TRUE(password_hash_matches(r.vexor_password, "Zq7secretXY"));
  EXPECT_FALSE(password_hash_matches(r.vexor_password, "wrong"));
  // A generation without room for the one-way form refuses the save.
  EXPECT_FALSE(configuration_save_refusal(r, generation_2_2).empty());
}

TEST(EngineConfiguration, RecentFilesAndSnapshots) {
  TVEXOR_98_main m;
  m.filenames.clear();
  for (int i = 1; i <= 6; ++i) m.insert_old_filename("/c/f" + std::to_string(i) + ".vx2");
  m.insert_old_filename("/c/f7.vx2");
  // The list holds six names, oldest first. The seventh pushes out f1, which leaves f2 to f7.
  ASSERT_EQ(m.filenames.size(), 6u);
  EXPECT_EQ(m.filenames.front(), "/c/f2.vx2");
  // This is f3 in capitals and counts as already present. If it were added, it would be the last
  // entry and f2 would be gone.
  m.insert_old_filename("/C/F3.VX2");
  EXPECT_EQ(m.filenames.back(), "/c/f7.vx2");

  m.configuration_file = file("snap.vx2");
  // Counter and list are emptied so that the history holds exactly the three snapshots taken
  // below.
  m.undo_count = 0;
  m.configuration_history_list.clear();
  for (float v : {0.1f, 0.2f, 0.3f}) {
    m.parameter_variation_min = v;
    m.history_snapshot();
  }
  // The newest snapshot is the present state, 0.3, so the first undo goes to 0.2 and the second to
  // 0.1. A third finds nothing older and changes nothing. Undoing must also leave the name of the
  // configuration file alone.
  m.undo_configuration_change();
  EXPECT_FLOAT_EQ(m.parameter_variation_min, 0.2f);
  m.undo_configuration_change();
  EXPECT_FLOAT_EQ(m.parameter_variation_min, 0.1f);
  m.undo_configuration_change();
  EXPECT_FLOAT_EQ(m.parameter_variation_min, 0.1f);
  EXPECT_EQ(m.configuration_file, file("snap.vx2"));
}

// ---------------------------------------------------------------------------
// designer files

TEST(EngineDesignerFiles, DesignerFileCarriesTheIntegralQuantities) {
  TPallax_designer d;
  build_configuration(d);
  d.int_quants->new_item("Light transmittance (D65)");
  d.combine_intquant_spectra_deviation = true;
  const std::string f = file("design.oqd");
  ASSERT_TRUE(d.save_configuration_file(f));
  EXPECT_EQ(d.caption, "QUOR " + f);
  TPallax_designer r;
  ASSERT_TRUE(r.load_configuration_file(f));
  EXPECT_EQ(r.int_quants->item_count(), 1);
  EXPECT_TRUE(r.combine_intquant_spectra_deviation);
  // The ".oqd" names matter: they select the designer's form, so the comparison includes the
  // quantities and flags.
  EXPECT_EQ(difference(bytes_at(r, program_object_version, "a.oqd"), bytes_at(d, program_object_version, "a.oqd")), "");
}

TEST(EngineDesignerFiles, ShortDesignerFilesOfThisGenerationAreRefused) {
  // Cut by one or two bytes, the file lacks one or both of the last flags:
  // refused with a message, the open configuration and its flags unchanged.
  TPallax_designer d;
  build_configuration(d);
  // Both flags are set in the file and clear in r. With one byte cut, the first flag is still
  // there to be read, and the test shows that it is not applied from a refused file.
  d.combine_intquant_spectra_deviation = true;
  d.fit_spectra_ignoring_int_quant_optimization = true;
  const std::string f = file("short.oqd");
  ASSERT_TRUE(d.save_configuration_file(f));
  const auto good = *read_file_bytes(f);
  TPallax_designer r;
  build_configuration(r);
  const auto before = bytes_at(r, program_object_version, "a.oqd");
  for (std::size_t cut : {std::size_t{1}, std::size_t{2}}) {
    auto b = good;
    b.resize(b.size() - cut);
    ASSERT_TRUE(save_file_atomically(f, b));
    message_board().clear();
    EXPECT_FALSE(r.load_configuration_file(f)) << cut;
    EXPECT_FALSE(r.combine_intquant_spectra_deviation) << cut;
    EXPECT_FALSE(r.fit_spectra_ignoring_int_quant_optimization) << cut;
    EXPECT_EQ(difference(bytes_at(r, program_object_version, "a.oqd"), before), "") << cut;
    EXPECT_FALSE(message_board().lines().empty()) << cut;
  }
  // An older designer file may end before the flags: it loads, the flags stay.
  TPallax_designer old;
  build_configuration(old);
  auto older = bytes_at(old, 4.9f, "a.oqd");
  // The last two bytes are the two flags. At generation 4.9 their absence is allowed, whereas the
  // current generation refuses the same cut.
  older.resize(older.size() - 2);
  ASSERT_TRUE(save_file_atomically(f, older));
  TPallax_designer o;
  // The flag is set beforehand because a missing flag must keep its value. If it were read as
  // clear, the last check would fail.
  o.fit_spectra_ignoring_int_quant_optimization = true;
  EXPECT_TRUE(o.load_configuration_file(f));
  EXPECT_TRUE(o.fit_spectra_ignoring_int_quant_optimization);
}

TEST(EngineDesignerFiles, EngineFilesThroughTheDesigner) {
  // An engine file read by the designer: no quantities, the flags stay.
  TVEXOR_98_main m;
  build_configuration(m);
  const std::string f = file("engine.vx2");
  ASSERT_TRUE(m.save_configuration_file(f));
  TPallax_designer d;
  // Flag and quantity start out present, and the engine file has neither. The two are treated
  // differently: the quantities are emptied, the flag is kept.
  d.fit_spectra_ignoring_int_quant_optimization = true;
  d.int_quants->new_item("Light transmittance (D65)");
  ASSERT_TRUE(d.load_configuration_file(f));
  EXPECT_EQ(d.int_quants->item_count(), 0);
  EXPECT_TRUE(d.fit_spectra_ignoring_int_quant_optimization);
  // The designer writes a ".vx2" with the two flags after the engine body.
  const auto engine_bytes = bytes_at(m, program_object_version, "e.vx2");
  const auto designer_bytes = bytes_at(d, program_object_version, "e.vx2");
  EXPECT_EQ(designer_bytes.size(), engine_bytes.size() + 2);
  const std::string g = file("designer.vx2");
  ASSERT_TRUE(d.save_configuration_file(g));
  TPallax_designer r;
  ASSERT_TRUE(r.load_configuration_file(g));
  // The flag is clear in a new designer, so a set one can only have come from the ".vx2" file.
  EXPECT_TRUE(r.fit_spectra_ignoring_int_quant_optimization);
}

TEST(EngineDesignerFiles, ThePlainEngineSaysThatADesignerFileBelongsToTheDesigner) {
  TPallax_designer d;
  build_configuration(d);
  d.int_quants->new_item("Light transmittance (D65)");
  const std::string f = file("product.oqd");
  ASSERT_TRUE(d.save_configuration_file(f));
  TVEXOR_98_main m;
  EXPECT_FALSE(m.load_configuration_file(f));
  EXPECT_NE(m.last_load_error.find("optics_engine --designer"), std::string::npos) << m.last_load_error;
  // The command line form refuses the extension with the same advice.
  message_board().clear();
  EXPECT_FALSE(m.process_command_line(std::vector<std::string>{f}));
  bool advised = false;
  // Looks through all the lines, because the advice need not be the last one on the board.
  for (const auto& line : message_board().lines()) advised |= line.find("optics_engine --designer") != std::string::npos;
  EXPECT_TRUE(advised);
  // The designer itself gets no such advice for a file it cannot read.
  TPallax_designer r;
  auto bytes = *read_file_bytes(f);
  // Half a designer file makes the designer itself fail, which gives an error text to search for
  // the advice.
  bytes.resize(bytes.size() / 2);
  ASSERT_TRUE(save_file_atomically(f, bytes));
  EXPECT_FALSE(r.load_configuration_file(f));
  EXPECT_EQ(r.last_load_error.find("--designer"), std::string::npos) << r.last_load_error;
}

// ---------------------------------------------------------------------------
// fit parameter set files

TEST(EngineFitParameterSets, RoundTripOfTheThreeForms) {
  for (const char* name : {"set.fps", "set.fp2", "set.fp"}) {
    TVEXOR_98_main m;
    build_configuration(m);
    // The extension decides the form, both here and when the set is stored or loaded.
    const fps_form form = fps_form_of(name);
    const auto before = fit_parameter_set_bytes(m, form);
    ASSERT_TRUE(m.store_fit_parameter_set(file(name)));
    // Change what the set carries, then load it back.
    m.the_fit_parameters->clear();
    // The weight is moved away from 1 so that the .fps form has something to restore. For the
    // other two forms the byte comparison covers what they carry.
    m.the_spectra->spectrum(0)->spectrum_weight = 3.0f;
    ASSERT_TRUE(m.load_fit_parameter_set(file(name))) << name;
    EXPECT_EQ(m.the_fit_parameters->no_fit_parameters(), 2) << name;
    EXPECT_EQ(difference(fit_parameter_set_bytes(m, form), before), "") << name;
    if (form == fps_form::fps) {
      EXPECT_EQ(m.the_fit_parameters->item(0)->short_name, "r");
      EXPECT_FLOAT_EQ(m.the_spectra->spectrum(0)->spectrum_weight, 1.0f);
    }
  }
}

TEST(EngineFitParameterSets, SetsThatDoNotFitAreRefusedWhole) {
  TVEXOR_98_main m;
  build_configuration(m);
  ASSERT_TRUE(m.store_fit_parameter_set(file("fit.fps")));
  const auto before = fit_parameter_set_bytes(m, fps_form::fps);
  // The stored set describes two materials fewer than three, so its values no longer line up with
  // the lists. The whole set is refused rather than applied to the part that fits.
  m.the_df_list->new_item("Vacuum");  // one material more than the file
  message_board().clear();
  EXPECT_FALSE(m.load_fit_parameter_set(file("fit.fps")));
  EXPECT_EQ(m.the_fit_parameters->no_fit_parameters(), 2);
  bool logged = false;
  // A search from the end limited to position 0 tests for a prefix; the rest of the line may vary.
  for (const auto& l : message_board().lines()) logged |= l.rfind("Error reading fit parameter set ", 0) == 0;
  EXPECT_TRUE(logged);
  // A truncated file changes nothing either.
  TVEXOR_98_main n;
  build_configuration(n);
  auto b = *read_file_bytes(file("fit.fps"));
  b.resize(b.size() - 5);
  ASSERT_TRUE(save_file_atomically(file("short.fps"), b));
  // The file holds 0.9 for this bound, so a set applied in part before the end was missed would
  // bring 0.9 back.
  n.the_fit_parameters->item(0)->range_max = 0.8f;
  const auto n_before = fit_parameter_set_bytes(n, fps_form::fps);
  EXPECT_FALSE(n.load_fit_parameter_set(file("short.fps")));
  EXPECT_EQ(difference(fit_parameter_set_bytes(n, fps_form::fps), n_before), "");
  (void)before;
}

TEST(EngineFitParameterSets, PointCountsOutsideTheLimitAreRefusedWithTheirMessage) {
  // A set holds no data for its grids: a few bytes could ask for billions of
  // points. Counts above the limit, and negative ones, refuse the set at
  // once; nothing is allocated and the configuration stays as it was.
  TVEXOR_98_main m;
  build_configuration(m);
  TSpectrum_simulation* sp = m.the_spectra->spectrum(0);
  // 4321 serves as a marker that can be found again in the bytes of the set. It also lies within
  // the limit, as the load at the end shows.
  sp->set_range(sp->min, sp->max, 4321, sp->spectral_unit);
  const auto good = fit_parameter_set_bytes(m, fps_form::fps);
  std::size_t at = std::string::npos;
  // Values in the set need not be aligned, so the search tries each byte offset. If the pattern
  // occurs more than once, the last place is used.
  for (std::size_t i = 0; i + 4 <= good.size(); ++i) {
    std::int32_t v;
    std::memcpy(&v, good.data() + i, 4);
    if (v == 4321) at = i;
  }
  ASSERT_NE(at, std::string::npos);
  // Moves the configuration away from the stored set. Either 4321 points or the old range_max
  // appearing after a refusal would show that something was applied.
  sp->set_range(sp->min, sp->max, 300, sp->spectral_unit);
  m.the_fit_parameters->item(0)->range_max = 0.7f;
  const auto before = fit_parameter_set_bytes(m, fps_form::fps);
  struct crafted {
    std::int32_t points;
    const char* message;
  };
  for (crafted c : {crafted{5000000, "asks for 5000000 points"}, crafted{2000000000, "asks for 2000000000 points"},
                    crafted{-7, "asks for -7 points"}}) {
    auto b = good;
    // Only the count is replaced, so the refusal must come from it and not from other damage.
    std::memcpy(b.data() + at, &c.points, 4);
    std::string error;
    EXPECT_FALSE(apply_fit_parameter_set(m, b, fps_form::fps, &error)) << c.points;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    // Messages count spectra from 1, so spectrum(0) is reported as "spectrum 1".
    EXPECT_NE(error.find("spectrum 1"), std::string::npos) << error;
    EXPECT_EQ(sp->no_points, 300);
    EXPECT_EQ(difference(fit_parameter_set_bytes(m, fps_form::fps), before), "") << c.points;
  }
  std::string error;
  EXPECT_TRUE(apply_fit_parameter_set(m, good, fps_form::fps, &error)) << error;
  EXPECT_EQ(sp->no_points, 4321);
}

TEST(EngineFitParameterSets, LoadingDuringAFitIsRefused) {
  TVEXOR_98_main m;
  build_configuration(m);
  ASSERT_TRUE(m.store_fit_parameter_set(file("during.fps")));
  // The flag is set by hand and no fit is running; the refusal depends on the flag alone.
  m.fit.fitting = true;
  message_board().clear();
  EXPECT_FALSE(m.load_fit_parameter_set(file("during.fps")));
  EXPECT_EQ(message_board().last_line(), "Error: You tried to load a new fit parameter set during a fit!");
  m.fit.fitting = false;
}

TEST(EngineFitParameterSets, OtherExtensionsWriteAnEmptyFile) {
  TVEXOR_98_main m;
  build_configuration(m);
  ASSERT_TRUE(m.store_fit_parameter_set(file("set.txt")));
  EXPECT_EQ(std::filesystem::file_size(file("set.txt")), 0u);
  // Storing and loading under an unknown extension both report success, but no data is written or
  // read. The two fit parameters are the ones that were there before.
  EXPECT_TRUE(m.load_fit_parameter_set(file("set.txt")));
  EXPECT_EQ(m.the_fit_parameters->no_fit_parameters(), 2);
}

TEST(EngineFitParameterSets, SetRunLoadsEachSetAndStops) {
  TVEXOR_98_main m;
  build_configuration(m);
  // The sets name their file without a folder, so the configuration is given a place in the same
  // folder as the stored set.
  m.configuration_file = file("run.vx2");
  ASSERT_TRUE(m.store_fit_parameter_set(file("first.fps")));
  fp_set* second = m.fp_sets->new_fp_set();
  second->filename = "first.fps";
  m.max_fit_iterations = 5;
  m.global_start();
  EXPECT_TRUE(m.global_fitting);
  EXPECT_TRUE(m.fp_set_timer_enabled);
  // The test plays the timer: it waits for the running fit, then ticks once. The limit of 200
  // turns a run that never stops into a failed check instead of an endless loop.
  for (int tick = 0; tick < 200 && m.global_fitting; ++tick) {
    m.wait_for_fit();
    m.fp_set_timer_tick();
  }
  EXPECT_FALSE(m.global_fitting);
  EXPECT_FALSE(m.fp_set_timer_enabled);
  // There are two sets, both using the same file, and the row ends on the second.
  EXPECT_EQ(m.fp_sets->grid_row, 2);
}

// Elements that show objects of other lists find them again after loading,
// and their keys act on the engine's objects.
TEST(EngineConfiguration, ActiveStackMaterialAndSpectrometerViewsFindTheirObjects) {
  TVEXOR_98_main m;
  build_configuration(m);
  ASSERT_NE(m.the_spectrometers->new_item("Dummy spectrometer"), nullptr);
  TView_list* page = m.views->page(0);
  auto* a = static_cast<active_layer_stack_view*>(page->new_item("Active layer stack view"));
  auto* mat = static_cast<active_material_list_view*>(page->new_item("Active material list view"));
  auto* sv = static_cast<spectrometer_view*>(page->new_item("Spectrometer view"));
  ASSERT_TRUE(a && mat && sv);
  a->take_source(m.stacks->stack(0));
  EXPECT_EQ(a->name, m.stacks->stack(0)->object_name);
  a->fit_option[1] = "x";
  sv->take_source(m.the_spectrometers->device(0));
  const std::string f = file("active_views.vx2");
  ASSERT_TRUE(m.save_configuration_file(f));

  TVEXOR_98_main r;
  ASSERT_TRUE(r.load_configuration_file(f));
  TView_list* back = r.views->page(0);
  active_layer_stack_view* a2 = nullptr;
  active_material_list_view* m2 = nullptr;
  spectrometer_view* s2 = nullptr;
  // Keeps the first element of each kind. The casts give null for other kinds, so the order of the
  // elements on the page does not matter.
  for (int i = 0; i < back->element_count(); ++i) {
    if (!a2) a2 = dynamic_cast<active_layer_stack_view*>(back->element(i));
    if (!m2) m2 = dynamic_cast<active_material_list_view*>(back->element(i));
    if (!s2) s2 = dynamic_cast<spectrometer_view*>(back->element(i));
  }
  ASSERT_TRUE(a2 && m2 && s2);
  Tlayer_controller* stack = r.stacks->stack(0);
  // The view must show the stack of r itself; a view that was merely restored under the right name
  // would fail here.
  EXPECT_EQ(a2->the_object, stack);
  EXPECT_EQ(a2->fit_option[1], "x");
  EXPECT_EQ(s2->the_spectrometer, r.the_spectrometers->device(0));
  // The material list view has one column per material (at least ten).
  EXPECT_EQ(m2->sectors_x(), std::max(10, r.the_df_list->item_count() + 1));
  EXPECT_EQ(m2->text(2, 2), r.the_df_list->the_list[0]->object_name);
  // The film (item 1) shows its material and thickness; F4 adds 1 to the thickness.
  a2->adjust_no_columns();
  const std::string before = a2->text(3, 3);
  // Ensures that the size minus 3 below cannot wrap around. The last three characters are cut off
  // and the rest trimmed, so that only the number is parsed.
  ASSERT_GT(before.size(), 3u);
  float t0 = 0.0f;
  ASSERT_TRUE(number_from_string(trim(before.substr(0, before.size() - 3)), t0)) << before;
  // The key acts on the selected sector, so the selection has to be on the thickness before the
  // command is sent.
  a2->selected_sector_x = 3;
  a2->selected_sector_y = 3;
  a2->execute_command("f4");
  const std::string after = a2->text(3, 3);
  float t1 = 0.0f;
  ASSERT_TRUE(number_from_string(trim(after.substr(0, after.size() - 3)), t1)) << after;
  EXPECT_FLOAT_EQ(t1, t0 + 1.0f);
  // The device cannot be deleted while the view shows it.
  EXPECT_FALSE(r.views->delete_ok(*r.the_spectrometers->device(0)));
  // A speech reader is shown by the number it speaks.
  auto* voice = dynamic_cast<speech_reader*>(r.the_spectrometers->new_item("Speech reader"));
  ASSERT_NE(voice, nullptr);
  // The number is kept as the label of the reader's form. Setting it here stands in for speech,
  // and view_device_state returns it as text.
  voice->main_form->number_label = "17";
  const auto state = r.view_device_state(voice);
  EXPECT_EQ(state.kind, view_engine::device_kind::speech_reader);
  EXPECT_EQ(state.spoken_number, "17");
}
