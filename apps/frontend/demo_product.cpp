// The demo product that ships with the station: a generator that builds a
// complete installation from this system's own model, and a measuring head
// stand-in that writes simulated measurements into it.
//
//   demo_product <root> [--product NAME] [--engine PATH] [--station PATH]
//                [--points N] [--time-limit S]
//       writes below <root> the folder tree of an installation with one
//       product (made the active one) of one measuring head "H1":
//         kalda_path.ini, kalda.ini, archive/
//         database/current_product/<NAME>
//         database/products/<NAME>/lumexa_inline.ini
//         database/products/<NAME>/H1/{info.txt, quor.oqd, fit_parameters.fps}
//         database/products/<NAME>/measurements/H1/{new, in progress, analyzed}
//         database/products/<NAME>/measurements/new_results/
//         config/AUTOMATION/automation_servers.ini
//                                  "quor.colors" -> the engine program (absolute
//                                  path) with its switch "--designer"; run the
//                                  station with XDG_CONFIG_HOME=<root>/config
//         lumexa_inline            link to the station program (its folder,
//                                  the root, is the station's program folder)
//
//   demo_product --measure <root> --samples N [--interval MS] [--first K]
//                [--product NAME] [--noise A] [--out FOLDER] [--prefix S]
//                [--flat V] [--film K]
//       writes N samples, one every MS milliseconds, into the head's "new"
//       folder (or FOLDER): per sample the files
//         <sample>___R___<x>___<y>___<z>.std and <sample>___T___...std,
//       simulated by the product's own engine configuration with the film
//       thicknesses and the plasma frequency set per sample and uniform
//       noise of amplitude A (default 0.002) added. Each file is complete
//       before it gets its name (written under a temporary name, then
//       renamed). The generating values are appended to <root>/demo_truth.txt
//       as "<sample> d_top d_tco omega_p" and printed.
//       With --flat V every value of both spectra is V (with the noise): a
//       sample that no film of the product explains, whose fit is rejected;
//       its line gives 0 for the three values.
//       With --film K every sample has the film values of sample K (its
//       noise stays its own): samples of one coating, whose fits take about
//       the same work whichever result they start from.
//
//   demo_product --help
//       prints the usage and ends with exit code 0. An option the program
//       does not know, a missing or bad value, or an option where the root
//       folder belongs prints the usage on the standard error and ends with
//       exit code 2 before anything is written.
//
// The configuration "quor.oqd" is a designer configuration:
//   air | top coat (n = 2.05) | conducting oxide (background 3.8 + Drude) |
//   4 mm glass (n = 1.52, incoherent) | air,
// R and T at normal incidence on 400 .. 2500 nm, named "R" and "T" as the
// head's spectrum channels; fit parameters "d_top" and "d_tco" (film
// thicknesses, nm) and "omega_p" (Drude plasma frequency, 1/cm); final
// numbers "total thickness" and "thickness ratio". It carries sample 1 as
// its measurement and opens on the start values (40 nm, 150 nm, 16000 1/cm),
// so the designer shows a fit to be made.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/file_io.h"
#include "core/folders.h"
#include "core/message_board.h"
#include "core/path_names.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "engine/designer_model.h"
#include "fitting/final_numbers.h"
#include "fitting/fit_parameter_list.h"
#include "fitting/fit_parameter.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "layers/layers.h"
#include "optical_constants/material_list.h"
#include "optical_constants/dielectric_model.h"
#include "optical_constants/susceptibility_background.h"
#include "optical_constants/susceptibility_free_carrier.h"
#include "simulation/rtatr_spectrum.h"
#include "simulation/spectra_list.h"
#include "spectra/spectrum_formats.h"

#ifndef OPTICS_ENGINE_PATH
#define OPTICS_ENGINE_PATH ""
#endif
#ifndef INLINE_STATION_PATH
#define INLINE_STATION_PATH ""
#endif

namespace fs = std::filesystem;

namespace {

constexpr const char* head_name = "H1";
constexpr float range_min_nm = 400.0f, range_max_nm = 2500.0f;

struct truth {
  float d_top = 40.0f, d_tco = 150.0f, omega_p = 16000.0f;
};

// The generating values of sample k: deterministic steps around the
// configuration's values, small enough that the previous result is a good
// start for the next fit.
truth truth_of_sample(int k) {
  truth t;
  t.d_top = 40.0f + 2.0f * static_cast<float>((k * 7) % 5) - 4.0f;         // 36 .. 44 nm
  t.d_tco = 150.0f + 3.0f * static_cast<float>((k * 3) % 7) - 9.0f;        // 141 .. 159 nm
  t.omega_p = 16000.0f + 150.0f * static_cast<float>((k * 5) % 3) - 150.0f;  // 15850 .. 16150 1/cm
  return t;
}

[[noreturn]] void fail(const std::string& text) {
  std::cerr << "demo_product: " << text << '\n';
  std::exit(1);
}

void write_text(const fs::path& p, const std::string& text) {
  std::error_code ec;
  fs::create_directories(p.parent_path(), ec);
  std::string error;
  if (!save_file_atomically(p.string(), std::string_view(text), &error)) fail(error);
}

void make_folder(const fs::path& p) {
  std::error_code ec;
  fs::create_directories(p, ec);
  if (ec) fail("cannot create " + p.string() + ": " + ec.message());
}

// A link at `link` to `target` (replacing an older link).
void make_link(const fs::path& target, const fs::path& link) {
  std::error_code ec;
  fs::remove(link, ec);
  fs::create_symlink(target, link, ec);
  if (ec) fail("cannot link " + link.string() + " to " + target.string() + ": " + ec.message());
}

fs::path product_path(const fs::path& root, const std::string& product) {
  return root / "database/products" / product;
}

// ---------------------------------------------------------------------------
// The engine configuration
// ---------------------------------------------------------------------------

nv_susceptibility_controller* terms_of(vexor_object* material) {
  if (auto* m = dynamic_cast<nv_df_model*>(material)) return m->suscept_list.get();
  if (auto* m = dynamic_cast<Tdf_model*>(material)) return m->suscept_list.get();
  return nullptr;
}

void set_material_range(vexor_object* material) {
  // Wavenumbers 3000 .. 27000 1/cm cover 370 .. 3333 nm.
  if (auto* m = dynamic_cast<nv_df_model*>(material)) m->set_range(3000.0f, 27000.0f, 241, spec_unit_type::wavenumber);
  if (auto* m = dynamic_cast<Tdf_model*>(material)) m->set_range(3000.0f, 27000.0f, 241, spec_unit_type::wavenumber);
}

// A model material with the given terms appended in order.
vexor_object* new_model_material(TVEXOR_98_main& m, const std::string& name) {
  vexor_object* material = m.the_df_list->new_item(type_name_df_model);
  if (!material || !terms_of(material)) fail("the material list cannot create a dielectric function model");
  material->change_name(name);
  set_material_range(material);
  return material;
}

susceptibility* append_term(vexor_object* material, const std::string& type) {
  nv_susceptibility_controller* list = terms_of(material);
  list->grid_row = list->term_count();
  susceptibility* term = list->new_term(type);
  if (!term) fail("the term \"" + type + "\" cannot be created");
  list->data_changed = true;
  return term;
}

int term_position(vexor_object* material, const susceptibility* term) {
  nv_susceptibility_controller* list = terms_of(material);
  for (int i = 0; i < list->term_count(); ++i)
    if (list->term(i) == term) return i;
  fail("a term is not in its material");
}

int material_position(TVEXOR_98_main& m, const vexor_object* material) {
  const int i = m.the_df_list->index_of(material);
  if (i < 0) fail("a material is not in the material list");
  return i;
}

int layer_position(TVEXOR_98_main& m, const generic_layer* layer) {
  for (int i = 0; i < m.stacks->no_layers(); ++i)
    if (m.stacks->get_layer(i) == layer) return i;
  fail("a layer is not in the stack list");
}

simple_layer* insert_layer(Tlayer_controller& stack, int row, const std::string& type, vexor_object* material,
                           float thickness_cm, bool coherent) {
  stack.grid_row = row;
  auto* layer = dynamic_cast<simple_layer*>(stack.new_item(type));
  if (!layer) fail("the layer \"" + type + "\" cannot be created");
  layer->df_ptr = dynamic_cast<dielectric_function_link*>(material);
  layer->thickness = thickness_cm;
  layer->coherent = coherent;
  return layer;
}

fit_parameter* add_fit_parameter(TVEXOR_98_main& m, std::int32_t kind, int object_index, int sub_index,
                                 int parameter, const std::string& name, float minimum, float maximum) {
  fit_parameter* p = m.the_fit_parameters->new_fit_parameter(kind, object_index, sub_index, -1, parameter);
  if (!p || p->mode < 0) fail("the fit parameter " + name + " cannot be bound");
  p->short_name = name;
  p->range_min = minimum;
  p->range_max = maximum;
  return p;
}

// Index (0-based) of the fit parameter of that name, -1 when none.
int fit_parameter_index(TVEXOR_98_main& m, const std::string& name) {
  for (int i = 0; i < m.the_fit_parameters->no_fit_parameters(); ++i)
    if (m.the_fit_parameters->fit_parameter_name(i) == name) return i;
  return -1;
}

void set_parameter(TVEXOR_98_main& m, const std::string& name, float value) {
  const int i = fit_parameter_index(m, name);
  if (i < 0) fail("the configuration has no fit parameter " + name);
  m.the_fit_parameters->set_fit_parameter_value_by_index(i, value);
  const float back = m.the_fit_parameters->fit_parameter_value(i);
  if (std::fabs(back - value) > 1e-3f * std::fabs(value)) fail("the fit parameter " + name + " does not take its value");
}

void build_configuration(TPallax_designer& m, int points) {
  // Materials.
  vexor_object* glass = new_model_material(m, "float glass");
  static_cast<const_refr_index*>(append_term(glass, "Constant refractive index"))->the_value = 1.52f;
  vexor_object* top = new_model_material(m, "top coat");
  static_cast<const_refr_index*>(append_term(top, "Constant refractive index"))->the_value = 2.05f;
  vexor_object* tco = new_model_material(m, "conducting oxide");
  static_cast<dielectric_background*>(append_term(tco, "Dielectric background"))->real_p = 3.8f;
  auto* drude = static_cast<drude_model*>(append_term(tco, "Drude model"));
  drude->omega_p = 16000.0f;
  drude->omega_tau = 1200.0f;
  for (vexor_object* material : {glass, top, tco}) {
    if (auto* model = dynamic_cast<nv_df_model*>(material)) model->update_data();
    if (auto* model = dynamic_cast<Tdf_model*>(material)) model->update_data();
  }

  // The stack between its two halfspaces (air), light from the coated side.
  Tlayer_controller* stack = m.stacks->stack(0);
  if (!stack || stack->item_count() != 2) fail("the configuration has no empty first layer stack");
  simple_layer* top_layer = insert_layer(*stack, 2, "Thin film", top, 40e-7f, true);
  simple_layer* tco_layer = insert_layer(*stack, 3, "Thin film", tco, 150e-7f, true);
  insert_layer(*stack, 4, "Thick layer", glass, 0.4f, false);

  // The spectra, named as the head's spectrum channels.
  while (m.the_spectra->count() < 2) m.the_spectra->new_item(type_name_rtatr);
  for (int i = 0; i < 2; ++i) {
    TSpectrum_simulation* s = m.the_spectra->spectrum(i);
    s->change_name(i == 0 ? "R" : "T");
    s->layer_stack = stack;
    s->spectrum_type = static_cast<std::uint8_t>(i);  // 0 R, 1 T
    s->incidence_angle = 0.0f;
    s->set_range(range_min_nm, range_max_nm, points, spec_unit_type::nanometer);
  }

  // Fit parameters: both film thicknesses and the plasma frequency.
  add_fit_parameter(m, fit_source_layer, layer_position(m, top_layer), -1, 1, "d_top", 5.0f, 100.0f);
  add_fit_parameter(m, fit_source_layer, layer_position(m, tco_layer), -1, 1, "d_tco", 50.0f, 300.0f);
  add_fit_parameter(m, fit_source_susceptibility, material_position(m, tco), term_position(tco, drude), 1,
                    "omega_p", 5000.0f, 30000.0f);

  // The configuration carries the first sample as its measurement (on the
  // spectra's grid and unit), so that it opens on a fit to be made: the
  // measured curves lie beside the simulated ones of the start values.
  const truth first = truth_of_sample(0);
  set_parameter(m, "d_top", first.d_top);
  set_parameter(m, "d_tco", first.d_tco);
  set_parameter(m, "omega_p", first.omega_p);
  m.update_data();
  for (int i = 0; i < 2; ++i) m.the_spectra->spectrum(i)->save_simulated_spectrum_as_measured_spectrum();
  set_parameter(m, "d_top", 40.0f);
  set_parameter(m, "d_tco", 150.0f);
  set_parameter(m, "omega_p", 16000.0f);

  final_number* total = m.final_numbers->new_user_function();
  total->name = "total thickness";
  total->formula = "FP(1)+FP(2)";
  final_number* ratio = m.final_numbers->new_user_function();
  ratio->name = "thickness ratio";
  ratio->formula = "FP(2)/FP(1)";

  // Stop rules of a production fit; the station sets the time limit.
  m.tolerance = 1e-6f;
  m.time_threshold = 20.0f;
  m.deviation_threshold = 0.0f;
  m.max_fit_iterations = 3000;
  m.no_fit_restarts = 1;
  m.engine_settings::sample_description = "demo";
  m.update_data();
}

// ---------------------------------------------------------------------------
// Product tree
// ---------------------------------------------------------------------------

struct product_options {
  fs::path root;
  std::string product = "demo_glass";
  std::string engine = OPTICS_ENGINE_PATH;
  std::string station = INLINE_STATION_PATH;
  int points = 60;
  float time_limit = 20.0f;
};

void write_product(const product_options& o) {
  const fs::path root = o.root;
  make_folder(root);
  // The station's program folder is the root (the station is linked there),
  // and "kalda_path.ini" names the root for a station started elsewhere.
  write_text(root / "kalda_path.ini", with_slash(root.string()) + "\n");
  if (!fs::exists(root / "kalda.ini"))
    write_text(root / "kalda.ini",
               "KALDA OLE server\nquor.colors\nArchive using date of measurement\n0\n"
               "Save result files to archive\n1\nSave scan files to archive\n1\n");
  make_folder(root / "archive");
  make_folder(root / "live_signals");

  // The active product: the only file in the marker folder.
  const fs::path marker = root / "database/current_product";
  std::error_code ec;
  fs::remove_all(marker, ec);
  write_text(marker / o.product, "");

  const fs::path pf = product_path(root, o.product);
  char limit[64];
  std::snprintf(limit, sizeof limit, "%.1f", static_cast<double>(o.time_limit));
  write_text(pf / "lumexa_inline.ini", std::string("Product info file of the inline station\n") + "Demo coated glass (" +
                                           o.product + ")\n-\n-\nNumber of measuring heads\n1\n" +
                                           "Head\n" + head_name + "\nPrevious head (start values)\n" + head_name +
                                           "\nFit time limit (s)\n" + limit + "\n");
  write_text(pf / head_name / "info.txt",
             "Number of spectra\n2\nSpectrum 1\nR\nSpectrum 2\nT\nSpectrum option 1\n1\nSpectrum option 2\n1\n"
             "Default extension\nstd\n");
  for (const char* sub : {"new", "in progress", "analyzed"}) make_folder(pf / "measurements" / head_name / sub);
  make_folder(pf / "measurements/new_results");

  TPallax_designer m;
  build_configuration(m, o.points);
  const std::string configuration = (pf / head_name / "quor.oqd").string();
  if (!m.save_configuration_file(configuration)) fail("the configuration " + configuration + " could not be saved");
  if (!m.store_fit_parameter_set((pf / head_name / "fit_parameters.fps").string()))
    fail("the fit parameter set could not be saved");

  // The list of automation servers maps the station's ProgID to the engine
  // program serving the designer.
  if (o.engine.empty() || !fs::exists(o.engine)) fail("the engine program \"" + o.engine + "\" does not exist");
  write_text(root / "config/AUTOMATION/automation_servers.ini",
             "quor.colors\n" + fs::absolute(o.engine).lexically_normal().string() +
                 "\nquor.colors arguments\n--designer\n");
  if (!o.station.empty() && fs::exists(o.station)) make_link(fs::absolute(o.station), root / "lumexa_inline");

  std::cout << "Demo product " << o.product << " written below " << root.string() << "\n";
  for (int i = 0; i < m.the_fit_parameters->no_fit_parameters(); ++i)
    std::cout << "  fit parameter " << m.the_fit_parameters->fit_parameter_name(i) << " = "
              << m.the_fit_parameters->fit_parameter_value(i) << "\n";
}

// ---------------------------------------------------------------------------
// Measurements
// ---------------------------------------------------------------------------

struct measure_options {
  fs::path root;
  std::string product;  // empty: the active product
  int samples = 1;
  int interval_ms = 0;
  int first = -1;  // -1: continue after the samples already written
  float noise = 0.002f;
  std::string out;
  std::string prefix = "S";
  std::optional<float> flat;  // every value of both spectra
  int film = -1;              // >= 0: every sample has the film values of this sample
};

std::uint32_t next_random(std::uint32_t& x) {
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return x;
}

std::string active_product(const fs::path& root) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(root / "database/current_product", ec))
    if (e.is_regular_file()) return e.path().filename().string();
  fail("no active product below " + root.string());
}

int samples_written_before(const fs::path& root) {
  std::ifstream in(root / "demo_truth.txt");
  int n = 0;
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) ++n;
  return n;
}

void measure(const measure_options& o) {
  const std::string product = o.product.empty() ? active_product(o.root) : o.product;
  const fs::path pf = product_path(o.root, product);
  const fs::path out = o.out.empty() ? pf / "measurements" / head_name / "new" : fs::path(o.out);
  make_folder(out);
  TPallax_designer m;
  if (!m.load_configuration_file((pf / head_name / "quor.oqd").string()))
    fail("the configuration of product " + product + " cannot be loaded");
  const int first = o.first >= 0 ? o.first : samples_written_before(o.root);
  for (int s = 0; s < o.samples; ++s) {
    if (s > 0 && o.interval_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(o.interval_ms));
    const int k = first + s;
    const truth t = truth_of_sample(o.film >= 0 ? o.film : k);
    set_parameter(m, "d_top", t.d_top);
    set_parameter(m, "d_tco", t.d_tco);
    set_parameter(m, "omega_p", t.omega_p);
    m.update_data();
    char sample[32];
    std::snprintf(sample, sizeof sample, "%s%04d", o.prefix.c_str(), k + 1);
    const int x = 10 * (k + 1), y = 20, z = 0;
    std::uint32_t seed = 2463534242u ^ static_cast<std::uint32_t>(k * 2654435761u);
    for (int i = 0; i < 2; ++i) {
      const TSpectrum_simulation* sp = m.the_spectra->spectrum(i);
      spectrum_record r;
      r.min = sp->min;
      r.max = sp->max;
      r.unit = sp->spectral_unit;
      r.comment = "demo measurement " + std::string(sample);
      for (float v : sp->y_data) {
        const float u = static_cast<float>(next_random(seed) % 20001u) / 10000.0f - 1.0f;
        r.values.push_back((o.flat ? *o.flat : v) + o.noise * u);
      }
      const std::string name = std::string(sample) + "___" + sp->object_name + "___" + std::to_string(x) + "___" +
                               std::to_string(y) + "___" + std::to_string(z) + ".std";
      // Complete under a temporary name, then renamed: a closed file.
      write_text(out / name, standard_text(r, 12, 7));
    }
    char line[160];
    if (o.flat)
      std::snprintf(line, sizeof line, "%s 0 0 0\n", sample);
    else
      std::snprintf(line, sizeof line, "%s %.4f %.4f %.2f\n", sample, static_cast<double>(t.d_top),
                    static_cast<double>(t.d_tco), static_cast<double>(t.omega_p));
    std::ofstream(o.root / "demo_truth.txt", std::ios::app) << line;
    std::cout << line << std::flush;
  }
}

bool number_argument(const std::string& text, int& value) {
  try {
    std::size_t used = 0;
    value = std::stoi(text, &used);
    return used == text.size();
  } catch (const std::exception&) {
    return false;
  }
}

bool real_argument(const std::string& text, float& value) {
  try {
    std::size_t used = 0;
    value = std::stof(text, &used);
    return used == text.size();
  } catch (const std::exception&) {
    return false;
  }
}

constexpr const char* usage_text =
    "usage: demo_product <root> [--product NAME] [--engine PATH] [--station PATH] [--points N] [--time-limit S]\n"
    "       demo_product --measure <root> --samples N [--interval MS] [--first K] [--product NAME] [--noise A]\n"
    "                    [--out FOLDER] [--prefix S] [--flat V] [--film K]\n"
    "       demo_product --help\n"
    "The first form writes a demo installation with one product below <root>; the second writes\n"
    "simulated measurements of its head into the head's \"new\" folder.\n";

// A wrong call: the usage on the standard error, nothing written.
[[noreturn]] void usage() {
  std::cerr << usage_text;
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> a(argv + 1, argv + argc);
  // Unattended: questions are answered by their defaults, errors are printed.
  show_error_message_popups = false;
  message_board().add_listener([](message_board_model::change, const std::string& line) {
    std::cerr << line << '\n';
  });
  if (a.empty()) usage();
  // Asked for help anywhere: the usage, and nothing else is done.
  if (std::find(a.begin(), a.end(), "--help") != a.end() || std::find(a.begin(), a.end(), "-h") != a.end()) {
    std::cout << usage_text;
    return 0;
  }
  // The root folder is never an option: "--x" as first argument is one this program does not know.
  auto is_option = [](const std::string& s) { return !s.empty() && s[0] == '-'; };
  auto value_after = [&](std::size_t& i) -> std::string {
    if (i + 1 >= a.size()) usage();
    return a[++i];
  };
  if (a[0] == "--measure") {
    measure_options o;
    if (a.size() < 2 || is_option(a[1])) usage();
    o.root = fs::absolute(a[1]);
    for (std::size_t i = 2; i < a.size(); ++i) {
      const std::string& k = a[i];
      if (k == "--samples") {
        if (!number_argument(value_after(i), o.samples) || o.samples < 0) usage();
      } else if (k == "--interval") {
        if (!number_argument(value_after(i), o.interval_ms) || o.interval_ms < 0) usage();
      } else if (k == "--first") {
        if (!number_argument(value_after(i), o.first) || o.first < 0) usage();
      } else if (k == "--product") {
        o.product = value_after(i);
      } else if (k == "--noise") {
        if (!real_argument(value_after(i), o.noise) || !(o.noise >= 0.0f)) usage();
      } else if (k == "--out") {
        o.out = value_after(i);
      } else if (k == "--prefix") {
        o.prefix = value_after(i);
      } else if (k == "--film") {
        if (!number_argument(value_after(i), o.film) || o.film < 0) usage();
      } else if (k == "--flat") {
        float v = 0.0f;
        if (!real_argument(value_after(i), v) || !std::isfinite(v)) usage();
        o.flat = v;
      } else {
        usage();
      }
    }
    measure(o);
    return 0;
  }
  if (is_option(a[0])) usage();
  product_options o;
  o.root = fs::absolute(a[0]);
  for (std::size_t i = 1; i < a.size(); ++i) {
    const std::string& k = a[i];
    if (k == "--product") {
      o.product = value_after(i);
    } else if (k == "--engine") {
      o.engine = value_after(i);
    } else if (k == "--station") {
      o.station = value_after(i);
    } else if (k == "--points") {
      if (!number_argument(value_after(i), o.points) || o.points < 3) usage();
    } else if (k == "--time-limit") {
      if (!real_argument(value_after(i), o.time_limit) || !(o.time_limit > 0.0f)) usage();
    } else {
      usage();
    }
  }
  if (o.product.empty() || o.product.find('/') != std::string::npos || o.product[0] == '.') usage();
  write_product(o);
  return 0;
}
