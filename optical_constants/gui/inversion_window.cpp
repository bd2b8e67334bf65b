/*
 * Carries out imports into complex fields and drives the inversion of R and T spectra from a
 * window. Menu entries and buttons are commands whose handlers call the field or the inversion
 * object, which holds the data; the window keeps only a thickness label of its own. Importing,
 * loading a configuration and calculating set the shared paint mode to 10 before they ask for a
 * redraw. The install functions register creators that choose a window by the dynamic type of the
 * object.
 */
#include "optical_constants/gui/inversion_window.h"

#include <QLabel>
#include <filesystem>
#include <QToolBar>

#include "core/gui/command_table.h"
#include "core/drawing_surface.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "core/workbook_service.h"
#include "optical_constants/nk_file_imports.h"
#include "spectra/field_graph.h"
#include "core/gui/qt_strings.h"

namespace {
constexpr const char* rtn_filter = "R and T inversion (*.rtn);;All files (*)";
}  // namespace

// ---------------------------------------------------------------------------
// The imports of the complex field windows

template <class Field>
void complex_import_window<Field>::after_import() {
  // The x axis names the unit the data came in, and the graph shows them.
  this->f_.set_spectrum_axis();
  this->f_.auto_scale_graphics(true, true);
  drawing().paint_mode = 10;
  this->f_.update_plot();
}

template <class Field>
void complex_import_window<Field>::import_from_file() {
  // Filters count from 1 in the order of the filter string: choosing "Data table" gives 2 and
  // leads to import_table, any other index is read as the standard format.
  const auto choice = user_interaction_service().open_file_of_type(
      this->windowTitle().toStdString() + ": Import", "Standard format (*.std);;Data table (x, real, imag) (*.txt)",
      "*.std", 1);
  // A cancelled dialog leaves the field as it was.
  if (!choice) return;
  bool ok = false;
  if (choice->filter_index == 2) {
    ok = import_table(this->f_, choice->path, 0);
  } else {
    ok = import_standard(this->f_, choice->path);
    // Only the standard format is followed by the range dialog here, and only once the read has
    // succeeded.
    if (ok) this->f_.do_range_dialog(1);
  }
  // After a failed import the window leaves axis, scaling and plot alone.
  if (ok) after_import();
}

template <class Field>
void complex_import_window<Field>::import_from_workbook() {
  workbook_service* book = report_window();
  // There may be no workbook window; the user is told so and the field is not touched.
  if (!book) {
    field_window_not_available("The workbook window");
    return;
  }
  if (!import_workbook_columns(this->f_, *book)) return;
  // form_based is a compile-time constant of the field class, so for such a field this call is not
  // even compiled in.
  if constexpr (!Field::form_based) this->f_.do_range_dialog(1);
  after_import();
}

// The member bodies live in this source file, so each field type must be instantiated here; a
// further type without its own line would fail at link time.
template class complex_import_window<Tgeneric_complex_field>;
template class complex_import_window<nv_generic_complex_field>;

// ---------------------------------------------------------------------------
// The direct inversion

Tv_direct_inversion::Tv_direct_inversion(TMainWindow& w)
    : complex_field_window<Tgeneric_complex_field>(w), inversion(w) {
  // The measured spectra come in through R and T; the field's own import
  // is hidden.
  Import1->menuAction()->setVisible(false);
  add_commands(
      {
          {"r", "R", "", [this] { inversion.R2Click(); }},
          {"t", "T", "", [this] { inversion.T2Click(); }},
          {"thickness", "Thickness", "",
           [this] {
             inversion.Thickness2Click();
             // The label holds a formatted copy of the thickness, so it has to be written again
             // after the dialog.
             update_thickness_label();
           }},
          {"calculate", "Calculate", "", [this] { calculate(); }},
          {"show_result_field", "Show result field", "",
           [this] {
             inversion.Showresultfield1Click();
             redraw_field(*inversion.the_df);
           }},
          {"database.connect", "Connect", "Database", [this] { inversion.Connect1Click(); }},
          {"database.open", "Open", "Database", [this] { inversion.Open2Click(); }},
          {"database.result_to_database", "result to Database", "Database", [this] { inversion.SpeedButton2Click(); }},
      },
      Export1->menuAction());
  add_toolbar_commands(
      {{"toolbar.result_to_database", "Export result to database", "", [this] { inversion.SpeedButton2Click(); }}});
  thickness_label = new QLabel(this);
  thickness_label->setContentsMargins(12, 0, 0, 0);
  Panel2->addWidget(thickness_label);
  // Open and save take the window's configuration files.
  for (const char* id : {"file.open", "toolbar.open"}) set_command_handler(id, [this] { open_rtn(); });
  set_command_handler("file.save", [this] { save_rtn(); });
  // The tool bar's save button shares the handler of "Save as" and asks for a name each time,
  // while the menu's "Save" can write straight to a known file.
  for (const char* id : {"file.save_as", "toolbar.save"}) set_command_handler(id, [this] { save_rtn_as(); });
  // "Update" runs the inversion as well.
  set_command_handler("update", [this] { calculate(); });
  // Needs the label created above; from here on the dialog and the loading of a file keep it
  // current.
  update_thickness_label();
}

void Tv_direct_inversion::update_thickness_label() {
  thickness_label->setText(QStringLiteral("Thickness: %1 µm").arg(qs(trim(single_to_string(static_cast<float>(inversion.thickness), 12, 3)))));
}

void Tv_direct_inversion::open_rtn() {
  const std::string suggested = inversion.configuration_filename.empty() ? "*.rtn" : inversion.configuration_filename;
  if (auto file = user_interaction_service().open_file("Load configuration from", rtn_filter, suggested)) {
    // load_configuration() takes no path, so the name must be stored before the call. Cancelling
    // keeps the previous name.
    inversion.configuration_filename = *file;
    inversion.load_configuration();
    update_thickness_label();
  }
  // Runs after a cancelled dialog as well, which then just repaints the present state.
  drawing().paint_mode = 10;
  inversion.update_plot();
}

void Tv_direct_inversion::save_rtn() {
  std::error_code ec;
  // The error_code form of exists() does not throw. An unreadable path counts as missing, so the
  // user is asked for a name instead.
  if (!inversion.configuration_filename.empty() && std::filesystem::exists(inversion.configuration_filename, ec))
    inversion.save_configuration();
  else
    save_rtn_as();
}

void Tv_direct_inversion::save_rtn_as() {
  const std::string suggested = inversion.configuration_filename.empty() ? "*.rtn" : inversion.configuration_filename;
  if (auto file = user_interaction_service().save_file("Save configuration to", rtn_filter, suggested)) {
    inversion.configuration_filename = *file;
    inversion.save_configuration();
  }
}

void Tv_direct_inversion::calculate() {
  // The inversion has to come first, because the scaling on the next line is fitted to the values
  // it produces.
  inversion.Calculate_df();
  inversion.auto_scale_graphics(true, true);
  drawing().paint_mode = 10;
  inversion.update_plot();
  // The result field may never have been given a window, hence the null test before visible(); a
  // hidden window is not redrawn.
  if (inversion.the_df->window() && inversion.the_df->window()->visible()) inversion.the_df->update_plot();
}

// ---------------------------------------------------------------------------

void install_complex_import_windows() {
  add_window_creator([](vexor_object& o) -> std::unique_ptr<object_window> {
    if (auto* f = dynamic_cast<Tgeneric_complex_field*>(&o))
      return std::make_unique<complex_import_window<Tgeneric_complex_field>>(*f);
    if (auto* f = dynamic_cast<nv_generic_complex_field*>(&o))
      return std::make_unique<complex_import_window<nv_generic_complex_field>>(*f);
    return nullptr;
  });
}

// TMainWindow is itself passed on as a Tgeneric_complex_field, so the creator for complex fields
// would accept it too. That is why these windows have to be registered after
// install_complex_import_windows().
void install_inversion_windows() {
  add_window_creator([](vexor_object& o) -> std::unique_ptr<object_window> {
    if (auto* w = dynamic_cast<TMainWindow*>(&o)) return std::make_unique<Tv_direct_inversion>(*w);
    if (auto* t = dynamic_cast<TT*>(&o)) return std::make_unique<Tv_measured_rt<TT>>(*t);
    if (auto* r = dynamic_cast<TReflectance*>(&o)) return std::make_unique<Tv_measured_rt<TReflectance>>(*r);
    return nullptr;
  });
}
