/*
 * Adds two formula spectra to a dielectric function model and keeps their captions, records and
 * tree nodes in step with it. The constructor builds both spectra before it names the material,
 * because renaming writes through both pointers. Storing and loading run through the model part,
 * then qe, then emission, and this order is the record layout. A registry entry creates the
 * material by its type name.
 */
#include "optical_constants/fluorescent_material.h"

#include <utility>

#include "core/message_board.h"
#include "core/model_object.h"
#include "core/plot_parameters.h"
#include "core/text_routines.h"
#include "core/type_registry.h"
#include "optical_constants/material_list.h"

namespace {

// 300..800 nm with 100 points, computed from the formula, scaled, with the
// y axis 0..1 (ticks 0.2, 1 decimal) and the given texts.
std::unique_ptr<Ty_field> make_spectrum(vexor_object* owner, const std::string& formula, const std::string& title,
                                        const std::string& y_text) {
  auto f = std::make_unique<Ty_field>(title);
  f->owner = owner;
  f->set_range(300.0f, 800.0f, 100, spec_unit_type::nanometer);
  f->formula_editor = formula;
  f->recalc();
  // Scaling comes before the y axis settings, so that the fixed 0..1 range is what remains; the
  // backup then takes in the finished settings.
  f->auto_scale_graphics(true, true);
  f->plotpara->title = title;
  axis_object& y = *f->plotpara->y_axis;
  y.name = y.text = y_text;
  y.data_min = 0.0f;
  y.data_max = 1.0f;
  y.tick_length = 0.2f;
  y.decimals = 1;
  f->backup_plotparas();
  return f;
}

}  // namespace

Tfluorescent_material::Tfluorescent_material(std::string name) : Tdf_model(std::move(name)) {
  type_spec = type_name_fluorescent_material;
  qe = make_spectrum(this, "0.5", "Quantum efficiency", "QE");
  // The default peaks at 1 for x = 700 and falls to exp(-1), about 0.37, at 800, so it fits the
  // 0..1 axis.
  emission = make_spectrum(this, upper_case("exp(-((x-700)/100)^2)"), "Emitted radiation", "Probability");
  // An empty name becomes "Dummy name", so the captions always have a prefix.
  change_name(object_name.empty() ? std::string("Dummy name") : object_name);
}

Tfluorescent_material::~Tfluorescent_material() = default;

void Tfluorescent_material::change_name(const std::string& name) {
  Tdf_model::change_name(name);
  qe->object_name = object_name + ": Quantum efficient";
  emission->object_name = object_name + ": Spectral distribution of emitted radiation";
}

void Tfluorescent_material::Quantumefficiency1Click() {
  qe->object_name = object_name + ": Quantum efficiency";
  qe->show();
}

void Tfluorescent_material::Spectraldistributionofemittedradiation1Click() {
  emission->object_name = object_name + ": Spectral distribution of emitted radiation";
  emission->show();
}

void Tfluorescent_material::store_config(object_stream& s) {
  Tdf_model::store_config(s);
  qe->store_config(s);
  emission->store_config(s);
}

// The two spectra are read into new objects first, so a damaged record
// leaves them as they were (the object file reader restores the rest).
void Tfluorescent_material::load_config(object_stream& s) {
  // The model part is replaced directly, before either spectrum is read.
  Tdf_model::load_config(s);
  auto new_qe = std::make_unique<Ty_field>();
  auto new_emission = std::make_unique<Ty_field>();
  new_qe->load_config(s);
  new_emission->load_config(s);
  // The new spectra were built without an owner, so it is set before they replace the old ones.
  new_qe->owner = new_emission->owner = this;
  qe = std::move(new_qe);
  emission = std::move(new_emission);
}

void Tfluorescent_material::create_treeview_item(object_tree_node*& parent) {
  if (!use_treeview) return;
  Tdf_model::create_treeview_item(parent);
  // The spectra hang below the material's own node, which the base call is expected to have set;
  // without it they get no nodes.
  if (!my_tree_node) {
    message_board_message(object_name + ": No tree view item!");
    message_board_message(object_name + ": No tree view item!");
    return;
  }
  if (qe) qe->create_treeview_item(my_tree_node);
  else message_board_message(object_name + ": Quantum efficiency object missing!");
  if (emission) emission->create_treeview_item(my_tree_node);
  else message_board_message(object_name + ": Emission missing!");
}

void register_fluorescent_material_type(type_registry& registry) {
  registry.add(material_family, type_name_fluorescent_material,
               [](const std::string& name) -> std::unique_ptr<vexor_object> {
                 return std::make_unique<Tfluorescent_material>(name);
               });
}
