/*
 * Builds the menus of a material's graph window, keeps that graph scaled to its data, and edits
 * mixtures of two materials. The menu handlers reach the material through access_, which hides the
 * field template it is built on. The constructors, refresh and show_quantity share
 * followed_scale_, scaled_by_hand_ and following_ to tell the window's own scaling from one made
 * by the person. In a mixture, a typed fraction or a dropped material goes into the mixture's
 * parameters first, and parameters_changed then recalculates, redraws and announces the edit. The
 * install function at the end registers the creators that choose a window for an object.
 */
#include "optical_constants/gui/dielectric_function_window.h"

#include <algorithm>
#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFormLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>

#include "core/gui/command_table.h"
#include "core/object_edits.h"
#include "core/drawing_surface.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "core/workbook_service.h"
#include "optical_constants/material_list.h"
#include "optical_constants/effective_medium.h"
#include "optical_constants/gui/material_windows.h"
#include "optical_constants/material_workbook.h"
#include "optical_constants/nk_file_imports.h"
#include "optical_constants/bergman_representation.h"
#include "spectra/complex_field_exports.h"
#include "spectra/gui/y_field_window.h"
#include "core/gui/qt_strings.h"

namespace {


// Adapter from the window's virtual interface to one instantiation of basic_dielectric_function.
// The two instantiations are distinct types, so the menu code is written once against the
// interface. Only a reference is held, so the material has to outlive the window.
template <class Field>
struct access_of final : Tv_dielectric_function::material_access {
  explicit access_of(basic_dielectric_function<Field>& m) : m(m) {}
  basic_dielectric_function<Field>& m;
  int display_quantity() const override { return m.display_quantity; }
  void set_display_quantity(int q) override { m.set_display_quantity(q); }
  bool enter_property(material_property p) override { return m.enter_property(p); }
  void export_all(workbook_service& book) override { export_all_to_workbook(m, book); }
  void export_xnk(workbook_service& book) override { export_xnk_to_workbook(m, book); }
  bool import_xnk(workbook_service& book) override { return import_xnk_from_workbook(m, book); }
  // The range dialog follows only a successful import; a failed one returns false first, and the
  // menu handler then skips after_import.
  bool import_columns(workbook_service& book) override {
    if (!import_workbook_columns(m, book)) return false;
    m.do_range_dialog(1);
    return true;
  }
  void export_columns(workbook_service& book) override { export_workbook(m, book); }
  bool import_dialog(const std::string& caption) override { return material_import_dialog(m, caption); }
  // The index is the one-based position in the filter string of export_action, whose fifth entry
  // is the x, n, k table. The other positions go to the complex field export, so reordering that
  // string changes which format gets written.
  bool export_file(const std::string& file, int index) override {
    if (index == 5) return export_table_x_n_k(m, file);
    return export_complex_by_filter_index(m, file, index);
  }
  void auto_scale() override { m.auto_scale_graphics(true, true); }
  bool form_based() const override { return basic_dielectric_function<Field>::form_based; }
  // Collects up to eight floats in a fixed order: real before imaginary part, x before y axis,
  // data_min before data_max. Missing plots or axes are skipped, which shortens the vector.
  // refresh compares two such vectors for exact equality, so the order must stay the same from
  // call to call.
  std::vector<float> scale() const override {
    std::vector<float> ends;
    for (const xy_plotparameter_object* p : {m.plotpara_real.get(), m.plotpara_imag.get()})
      if (p)
        for (const axis_object* a : {p->x_axis.get(), p->y_axis.get()})
          if (a) ends.insert(ends.end(), {a->data_min, a->data_max});
    return ends;
  }
};

void no_workbook() { field_window_not_available("The workbook window"); }

}  // namespace

namespace {
// A graph whose stored x scale shows none of the material's points (a scale
// left from another range, or an empty one) is scaled to the data when the
// window opens, so the first look shows the curves.
template <class Field>
void scale_when_no_data_shows(basic_dielectric_function<Field>& material) {
  if (material.real_data.empty() || !material.plotpara_real) return;
  const axis_object& x = *material.plotpara_real->x_axis;
  // The ends are sorted here and in the next step because an axis or a data range may run
  // downwards.
  const float lo = std::min(x.data_min, x.data_max), hi = std::max(x.data_min, x.data_max);
  const float first = std::min(material.min, material.max), last = std::max(material.min, material.max);
  // Any overlap keeps the stored scale. With data from 400 to 1000, an axis from 900 to 2000
  // stays, while one from 2000 to 3000 is rescaled because lo 2000 exceeds last 1000. Written as
  // !(hi > lo), the first test also catches equal ends and NaN.
  if (!(hi > lo) || hi < first || lo > last) material.auto_scale_graphics(true, true);
}
}  // namespace

// The order of steps matters. build_menus already asks access_ for form_based and
// display_quantity, so access_ must exist by then. followed_scale_ is taken after the opening
// rescale; taken before it, the first refresh would find different axes and count them as set by
// hand.
Tv_dielectric_function::Tv_dielectric_function(basic_dielectric_function<nv_generic_field>& material)
    : Tv_generic_field(material, material),
      access_(std::make_unique<access_of<nv_generic_field>>(material)) {
  build_menus();
  scale_when_no_data_shows(material);
  followed_scale_ = access_->scale();
}

Tv_dielectric_function::Tv_dielectric_function(basic_dielectric_function<Tgeneric_field>& material)
    : Tv_generic_field(material, material),
      access_(std::make_unique<access_of<Tgeneric_field>>(material)) {
  build_menus();
  scale_when_no_data_shows(material);
  followed_scale_ = access_->scale();
}

Tv_dielectric_function::~Tv_dielectric_function() = default;

void Tv_dielectric_function::refresh() {
  // The material's autoscale repaints through this refresh again.
  if (!scaled_by_hand_ && !following_) {
    // Axes that differ from the last recorded scaling were moved by the person, and from then on
    // the flag stays set. If x was recorded as 0 to 10 and is now 2 to 10, the flag is set and
    // nothing is scaled; if it is still 0 to 10, the graph is fitted and its new ends are
    // recorded.
    if (access_->scale() != followed_scale_) {
      scaled_by_hand_ = true;
    } else {
      // With following_ set, the refresh nested in auto_scale skips this block and just repaints.
      // Without it the nested call would scale again, or take the freshly changed axes for a scale
      // set by hand.
      following_ = true;
      access_->auto_scale();
      following_ = false;
      followed_scale_ = access_->scale();
    }
  }
  Tv_generic_field::refresh();
}

void Tv_dielectric_function::build_menus() {
  add_commands(
      {
          {"import.from_file", "from file", "Import", [this] { import_action(); }},
          {"export.to_file", "to file", "Export", [this] { export_action(); }},
      },
      range_action);
  const char* quantities[4][2] = {{"property.dielectric_function", "Dielectric function"},
                                  {"property.refractive_index", "Refractive index"},
                                  {"property.absorption_coefficient", "Absorption coefficient"},
                                  {"property.energy_loss_function", "Energy loss function"}};
  command_table rows;
  // The index q is passed on as the display_quantity value, so the order of the table above is
  // tied to the material's numbering. The handlers copy q because they run after the loop has
  // ended.
  for (int q = 0; q < 4; ++q)
    rows.push_back({.id = quantities[q][0],
                    .caption = quantities[q][1],
                    .menu = "Property",
                    .handler = [this, q] { show_quantity(q); },
                    .checked_when = [this, q] { return access_->display_quantity() == q; }});
  auto property_item = [this](const char* id, const char* caption, material_property p, bool separator = false) {
    return window_command{.id = id,
                          .caption = caption,
                          .menu = "Property",
                          .handler = [this, p] { access_->enter_property(p); },
                          .separator_before = separator};
  };
  // The workbook is looked up when the item is triggered, not when the menu is built, so one that
  // becomes available later is still found. fn is captured by copy because the handler outlives
  // this call.
  auto book = [this](const char* id, const char* caption, std::function<void(workbook_service&)> fn,
                     bool separator = false) {
    return window_command{.id = id,
                          .caption = caption,
                          .menu = "Workbook",
                          .handler =
                              [fn] {
                                if (workbook_service* book = report_window()) fn(*book);
                                else no_workbook();
                              },
                          .separator_before = separator};
  };
  append_commands(
      rows,
      {
          property_item("property.thermal_conductivity", "Thermal conductivity",
                        material_property::thermal_conductivity, true),
          property_item("property.density", "Density", material_property::density),
          property_item("property.dynamic_viscosity", "Dynamic viscosity", material_property::dynamic_viscosity),
          property_item("property.specific_heat", "Specific heat", material_property::specific_heat),
          property_item("property.electrical_conductivity",
                        access_->form_based() ? "Electrical conductivity" : "Eletrical conductivity",
                        material_property::electrical_conductivity),
          property_item("property.deposition_rate", "Deposition rate", material_property::deposition_rate, true),
          property_item("property.etching_rate", "Etching rate", material_property::etch_rate),
          book("workbook.import_complex", "Import x, real part, imaginary part",
               [this](workbook_service& b) {
                 if (access_->import_columns(b)) after_import();
               }),
          book("workbook.export_complex", "Export x, real part, imaginary part",
               [this](workbook_service& b) { access_->export_columns(b); }),
          book("workbook.open", "Open workbook", [](workbook_service& b) { b.show_as_form(); }),
          book("workbook.export_all", "Export x, e1, e2, n, k, alpha, energy loss",
               [this](workbook_service& b) { access_->export_all(b); }, true),
          book("workbook.import_xnk", "Import x, n, k",
               [this](workbook_service& b) {
                 if (access_->import_xnk(b)) after_import();
               }),
          book("workbook.export_xnk", "Export x, n, k", [this](workbook_service& b) { access_->export_xnk(b); }),
      });
  add_commands(std::move(rows));
  // The actions can be looked up by id only after add_commands has created them, and the check
  // update that follows dereferences all four entries.
  for (int q = 0; q < 4; ++q) display_items[q] = command_action(this, quantities[q][0]);
  update_display_quantity_checks();
}

void Tv_dielectric_function::update_display_quantity_checks() {
  const int q = access_->display_quantity();
  // For quantity 2 only display_items[2] is ticked; a value outside 0 to 3 clears all four.
  for (int i = 0; i < 4; ++i) display_items[i]->setChecked(i == q);
}

void Tv_dielectric_function::show_quantity(int quantity) {
  access_->set_display_quantity(quantity);
  update_display_quantity_checks();
  // Unlike refresh, this scales even after a scale was set by hand, since the old axes belong to
  // another quantity. The new ends are recorded only while the window still follows the data;
  // otherwise refresh no longer compares them.
  following_ = true;
  access_->auto_scale();
  following_ = false;
  if (!scaled_by_hand_) followed_scale_ = access_->scale();
  drawing().paint_mode = 10;
  my_nv_object->update_plot();
}

void Tv_dielectric_function::after_import() {
  drawing().paint_mode = 10;
  my_nv_object->update_plot();
}

void Tv_dielectric_function::import_action() {
  // A false return leaves title and plot as they were. After an import the title is read again
  // from object_name, so a name changed by the import shows up.
  if (!access_->import_dialog(windowTitle().toStdString() + ": Import")) return;
  setWindowTitle(qs(my_nv_object->object_name));
  after_import();
}

void Tv_dielectric_function::export_action() {
  const std::string filter = std::string("Standard format (*.std);;Table: x, real part, imaginary part (*.xy);;") +
                             (access_->form_based() ? "NanoCalc format (*.txt);;" : "NanoCalc format (*.dat);;") +
                             "DDSCAT format (*.tab);;Table: x, n, k (*.txt)";
  // The 2 preselects the second filter entry, the *.xy table. Without a choice nothing is written.
  if (auto choice = user_interaction_service().save_file_of_type(windowTitle().toStdString() + ": Export", filter,
                                                                  "*.xy", 2))
    access_->export_file(choice->path, choice->filter_index);
}

// ---------------------------------------------------------------------------
// Mixtures

material_drop_label::material_drop_label(QWidget* parent) : QLabel(QStringLiteral("none"), parent) {
  setAcceptDrops(true);
  setFrameShape(QFrame::Panel);
  setFrameShadow(QFrame::Sunken);
  setMinimumWidth(180);
}

// Accepting the drag here is what makes Qt deliver the later drop to dropEvent; a drag without the
// material format stays unaccepted.
void material_drop_label::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasFormat(material_mime_type)) event->acceptProposedAction();
}

void material_drop_label::dropEvent(QDropEvent* event) {
  const QString name = QString::fromUtf8(event->mimeData()->data(material_mime_type));
  // Calling an empty std::function would throw, so a label without a handler skips the call.
  if (dropped) dropped(name);
  event->acceptProposedAction();
}

// Picks the captions by type_spec, and a type not tested below keeps the three defaults. para
// belongs to the mixture and is edited in place, so the mixture has to outlive the form.
Tmix_parameter_form::Tmix_parameter_form(vexor_object& m, mixture_material_parts& parts, QWidget* parent)
    : QWidget(parent), mixture(m), para(parts.mix_para()), list(parts.material_list()) {
  const std::string& type = m.type_spec;
  const char* vf = "Volume fraction :";
  const char* host = "Matrix material : ";
  const char* guest = "Particle material : ";
  if (type == "Maxwell-Garnett model" || type == "Looyenga model" || type == type_name_bergman_df) {
    vf = "Volume fraction f:";
  } else if (type == "Bruggeman model") {
    vf = "Volume fraction:";
    host = "Matrix material: ";
    guest = "Particle material: ";
  } else if (type == "Add susceptibilities") {
    vf = "Volume fraction:";
    host = "Material 1:";
    guest = "Material 2: ";
  }
  auto* layout = new QFormLayout(this);
  vf_edit = new QLineEdit(QStringLiteral("0.0"), this);
  vf_edit->setObjectName(QStringLiteral("vf_edit"));
  matrix_label = new material_drop_label(this);
  particle_label = new material_drop_label(this);
  vf_caption = new QLabel(QString::fromUtf8(vf), this);
  matrix_caption = new QLabel(QString::fromUtf8(host), this);
  particle_caption = new QLabel(QString::fromUtf8(guest), this);
  layout->addRow(vf_caption, vf_edit);
  layout->addRow(matrix_caption, matrix_label);
  layout->addRow(particle_caption, particle_label);
  // textEdited fires for typing but not for setText, so neither the correction below nor
  // update_labels triggers this handler again.
  connect(vf_edit, &QLineEdit::textEdited, this, [this](const QString& text) {
    const std::string shown = para.fraction_entry(text.toStdString());
    // The text is replaced only if fraction_entry returned something else, because setText moves
    // the cursor to the end and would disturb normal typing.
    if (shown != text.toStdString()) vf_edit->setText(qs(shown));
    // The flag has to be set before parameters_changed, which starts the recalculation. For other
    // mixtures the cast gives null and nothing is flagged.
    if (auto* b = dynamic_cast<TPara_bergman_df*>(&para)) b->topology_changed = true;
    parameters_changed();
  });
  matrix_label->dropped = [this](const QString& name) { drop_material(true, name); };
  particle_label->dropped = [this](const QString& name) { drop_material(false, name); };
  update_labels();
}

bool Tmix_parameter_form::drop_material(bool host, const QString& name) {
  if (!list) return false;
  auto* df = dynamic_cast<dielectric_function_link*>(list->object_from_name(name.toStdString()));
  // An unknown name, or an object that is no material link, gives null from the cast. The mixture
  // itself is refused because its calculation would then need its own result.
  if (!df || &df->df_object() == &mixture) return false;
  // Read before the assignment, as it decides on the rescale below. With a host set and no
  // particle, dropping a particle completes the pair and fits the graph; replacing that particle
  // later leaves the scale to the window.
  const bool complete_before = para.matrix && para.particle;
  if (host) para.assign_matrix(df);
  else para.assign_particle(df);
  update_labels();
  parameters_changed();
  // The first complete pair: the graph is fitted to the mixture's curves.
  if (!complete_before && para.matrix && para.particle) mixture.auto_scale_graphics(true, true);
  return true;
}

void Tmix_parameter_form::update_labels() {
  // While the person types, the edit keeps its text; writing the formatted number back would
  // overwrite a half-finished entry.
  if (!vf_edit->hasFocus()) vf_edit->setText(qs(trim(single_to_string(para.volume_fraction, 14, -1))));
  matrix_label->setText(para.matrix ? qs(para.matrix_name()) : QStringLiteral("none"));
  particle_label->setText(para.particle ? qs(para.particle_name()) : QStringLiteral("none"));
}

void Tmix_parameter_form::parameters_changed() {
  // The change is marked even if a material is still missing, but update_data runs only with both
  // linked. The redraw and the notification follow in either case, after the data are current.
  mixture.data_changed = true;
  if (para.matrix && para.particle) mixture.update_data();
  drawing().paint_mode = 10;
  mixture.update_plot();
  notify_object_edited(mixture);
}

void Tv_mix_df::add_parameters_item() {
  add_commands({{"parameters", "Parameters", "", [this] { show_parameters(); }}}, range_action);
}

void Tv_mix_df::show_parameters() {
  // The form is created on first use and then kept, owned by this window as its Qt parent.
  // Qt::Tool turns the child widget into a window of its own. The labels are refreshed at each
  // opening, so changes made elsewhere appear.
  if (!form_) {
    form_ = new Tmix_parameter_form(*my_nv_object, parts_, this);
    form_->setWindowFlags(Qt::Tool);
    form_->setWindowTitle(qs(my_nv_object->object_name + " parameters"));
  }
  form_->update_labels();
  form_->show();
}

// ---------------------------------------------------------------------------

void install_dielectric_function_windows() {
  // Plain materials (tables, n,k interpolations and the rest): the material window.
  add_window_creator([](vexor_object& o) -> std::unique_ptr<object_window> {
    if (auto* m = dynamic_cast<basic_dielectric_function<nv_generic_field>*>(&o))
      return std::make_unique<Tv_dielectric_function>(*m);
    if (auto* m = dynamic_cast<basic_dielectric_function<Tgeneric_field>*>(&o))
      return std::make_unique<Tv_dielectric_function>(*m);
    return nullptr;
  });
  add_window_creator([](vexor_object& o) -> std::unique_ptr<object_window> {
    // Whatever this creator accepts also passes the casts of the one above, so check how
    // add_window_creator ranks its entries before swapping the two registrations.
    auto* parts = dynamic_cast<mixture_material_parts*>(&o);
    if (!parts) return nullptr;
    if (auto* m = dynamic_cast<basic_dielectric_function<nv_generic_field>*>(&o))
      return std::make_unique<Tv_mix_df>(*m, *parts);
    if (auto* m = dynamic_cast<basic_dielectric_function<Tgeneric_field>*>(&o))
      return std::make_unique<Tv_mix_df>(*m, *parts);
    return nullptr;
  });
}
