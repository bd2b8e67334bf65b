// The engine main window's entries that act on the model's lists and on
// program-wide settings: the fit settings, the spectra list's measured and
// target data, the rating overview, the minimum damping of OJL models, the
// appearance switches, the toolbar's export of the fit results, the way
// from object windows back to the main window, materials dropped onto the
// object tree, and the tools (companion programs, stack protection,
// quality check).

#include <QAction>
#include <QDropEvent>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QProcess>
#include <QUrl>
#include <filesystem>

#include "core/asked_numbers.h"
#include "core/drawing_surface.h"
#include "core/folders.h"
#include "core/gui/help_pages.h"
#include "core/numeric_routines.h"
#include "core/program_settings.h"
#include "core/text_routines.h"
#include "core/gui/object_window.h"
#include "core/user_interaction.h"
#include "core/word_table.h"
#include "engine/automation_client.h"
#include "engine/automation_protocol.h"
#include "engine/external_instances.h"
#include "engine/gui/main_window.h"
#include "engine/gui/view_output.h"
#include "engine/designer_model.h"
#include "engine/stack_protection.h"
#include "engine/engine_model.h"
#include "engine/workbook_exports.h"
#include "views/script_views.h"
#include "fitting/fit_parameter_list.h"
#include "optical_constants/material_list.h"
#include "optical_constants/gui/material_windows.h"
#include "fitting/gui/slider_window.h"
#include "engine/drag_drop_routing.h"
#include "optical_constants/susceptibility_band_gap.h"
#include "fitting/master_list.h"
#include "layers/layer_stack_list.h"
#include "simulation/spectra_list.h"
#include "views/view_page.h"
#include "views/view_pages.h"

// The window title and workbook are refreshed only after a successful export, so a refused one
// leaves both as they were.
void Tv_vexor_98_main::export_button_click() {
  // A refusal (a sheet whose header the user does not let replace) has told the user already.
  if (!export_fit_results_to_workbook(m_)) return;
  setWindowTitle(QString::fromStdString(m_.caption));
  show_workbook();
}

// The limit lives in a global variable, so it holds for the whole program and not just for this
// model. The range check excludes zero itself: 0 is refused while 0.001 passes.
void Tv_vexor_98_main::set_minimum_ojl_gamma() {
  const auto refused = [](const std::string& answer) {
    return "Error! " + answer + " could not be converted to a valid number for the minimum of gamma.\n\r" +
           "The value must be positive.   Try again!";
  };
  const auto value = ask_single("OJL models", "Set minimum of gamma [1/cm]: ",
                                single_to_string(::ojl_model_minimum_gamma, 6, 1),
                                {.minimum = 0.0, .minimum_excluded = true}, refusals_saying(refused));
  // Without an accepted value the function leaves before the global is touched, so the
  // configuration is neither marked as changed nor recalculated.
  if (!value) return;
  ::ojl_model_minimum_gamma = *value;
  // The new limit is stored first, then the model is updated and last the view redrawn, so that
  // the drawing follows from the new value.
  m_.data_changed = true;
  m_.update_data();
  view_update();
}

void Tv_vexor_98_main::show_rating_settings() {
  user_interaction_service().show_message("Rating", m_.rating_settings_text(), message_kind::information);
}

// The handlers capture this window and run long after the function has returned, so the window has
// to outlive the entries it puts into the table.
void Tv_vexor_98_main::append_fit_setting_commands(command_table& t) {
  const QString fit_settings = QStringLiteral("Actions > Fit settings");
  const QString actions = QStringLiteral("Actions");
  // The three flags are switched together so that the two menu entries are exact opposites: true
  // leaves optical functions and integral quantities out of the fit, false brings both back. The
  // handlers hold a copy of this lambda, because the local one is gone by the time a menu entry is
  // chosen.
  auto exclusions = [this](bool on) {
    m_.fit_spectra_ignoring_int_quant_optimization = on;
    m_.exclude_optical_functions_from_fit = on;
    m_.exclude_int_quants_from_fit = on;
    m_.data_changed = true;
  };
  t.push_back({"fit_settings.fit_spectra_only",
               "Fit spectra, do not compute optical functions and integral quantities", fit_settings,
               [exclusions] { exclusions(true); }});
  t.push_back({"fit_settings.optimize_integral_quantities", "Optimize integral quantities, ignore measured spectra",
               fit_settings, [exclusions] { exclusions(false); }});
  t.push_back({"fit_settings.all_to_downhill_simplex", "Set all fit parameters to downhill simplex", fit_settings,
               [this] {
                 m_.the_fit_parameters->set_all_to_downhill_simplex();
                 m_.data_changed = true;
               }});
  t.push_back({"actions.clear_fit_statistics", "Clear fit statistics", actions, [this] {
                 m_.fit_label.clear();
                 refresh_labels();
               }});
  // Clears the program's busy flag left set by a script or computation that
  // did not end; kept out of sight.
  t.push_back({.id = "actions.clear_busy_flag",
               .caption = QStringLiteral("Clear busy flag"),
               .menu = actions,
               .handler = [] { doing_something = false; },
               .hidden = true});
}

// Deleting or flipping spectra replaces data the model works with, so these handlers call
// update_data before redrawing. Saving the simulated spectra as targets only redraws.
void Tv_vexor_98_main::append_spectra_commands(command_table& t) {
  const QString spectra = QStringLiteral("Actions > Spectra");
  t.push_back({"spectra.delete_all_measurements", "Delete all measurements", spectra, [this] {
                 m_.the_spectra->delete_all_measurements();
                 m_.update_data();
                 view_update();
               }});
  t.push_back({"spectra.simulated_as_target", "Save simulated spectra as target spectra", spectra, [this] {
                 m_.the_spectra->save_simulated_spectra_as_target_spectra();
                 view_update();
               }});
  t.push_back({"spectra.flip_target_and_measured", "Flip target and measured spectra", spectra, [this] {
                 m_.the_spectra->flip_measured_and_target_spectra();
                 m_.update_data();
                 view_update();
               }});
}

// Each entry flips a flag of the model, and its last function reports that flag for the check
// mark. The two empty braces hold the places of fields in between that are not used here; without
// them the state function would land in the wrong field.
void Tv_vexor_98_main::append_appearance_commands(command_table& t) {
  const QString appearance = QStringLiteral("File actions > Options > Appearance");
  t.push_back({"appearance.show_sliders_after_loading", "Show sliders after loading", appearance,
               [this] { m_.show_sliders_after_loading = !m_.show_sliders_after_loading; }, {}, {},
               [this] { return m_.show_sliders_after_loading; }});
  t.push_back({"appearance.show_spectra_after_loading", "Show spectra after loading", appearance,
               [this] { m_.show_spectra_after_loading = !m_.show_spectra_after_loading; }, {}, {},
               [this] { return m_.show_spectra_after_loading; }});
}

// The window is shown before it is raised and activated, since a hidden window can't come to the
// front. The button gets the focus only if visible, and the object tree is brought up last.
void Tv_vexor_98_main::show_view() {
  show();
  raise();
  activateWindow();
  if (main_view_button->isVisible()) main_view_button->setFocus();
  show_object_tree();
}

// Returns true when the event was a material drag and has been dealt with here, and false when it
// should go on to other handling. A drag without the material format is left untouched, neither
// accepted nor ignored.
bool Tv_vexor_98_main::material_dropped_on_tree(QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
  // The cast is valid only after the type check above: Qt's drag enter and drag move events both
  // derive from QDropEvent, other event types don't.
  auto* e = static_cast<QDropEvent*>(event);
  const QMimeData* data = e->mimeData();
  if (!data || !data->hasFormat(QString::fromUtf8(material_mime_type))) return false;
  // Accepting has to happen on enter and move as well, because Qt delivers a drop only to a target
  // that has accepted the drag before.
  e->acceptProposedAction();
  if (type != QEvent::Drop) return true;
  const std::string name = QString::fromUtf8(data->data(QString::fromUtf8(material_mime_type))).toStdString();
  // The dropped bytes are a material name in UTF-8. If the import fails, model and tree stay as
  // they are, but the event still counts as handled.
  if (m_.the_df_list->database_import_flexible(name)) {
    m_.data_changed = true;
    update_object_tree();
    m_.update_data();
    view_update();
  }
  return true;
}

// Handles susceptibility parameters dragged onto a widget. False passes the event on; true means
// it was consumed, which includes a drop that found no use at its position. The dragged text is
// resolved to a source on each enter, move and drop, so a source that can't be found is turned
// away before the drop.
bool Tv_vexor_98_main::term_parameters_dropped(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
  // The watched object need not be a widget; the cast then gives null and the event is passed on
  // below.
  auto* target = qobject_cast<QWidget*>(watched);
  auto* e = static_cast<QDropEvent*>(event);
  const QString format = QString::fromUtf8(susceptibility_parameter_mime_type);
  if (!target || !e->mimeData() || !e->mimeData()->hasFormat(format)) return false;
  const drag_source source = term_parameters_source(m_, e->mimeData()->data(format).toStdString());
  if (!source.source || !m_.the_fit_parameters) return false;
  if (type != QEvent::Drop) {
    e->acceptProposedAction();
    return true;
  }
  Tfit_parameter_list& list = *m_.the_fit_parameters;
  // The number of parameters is taken before routing, since a higher number afterwards is the only
  // sign that the drop created a new one. With 3 before and 4 after, the new parameter is item(3),
  // the last in the list.
  const int before = list.no_fit_parameters();
  // The event position is relative to the target widget. Routing and the placing of the slider
  // both get it in screen coordinates, because the slider may belong to another window.
  const QPoint global = target->mapToGlobal(e->position().toPoint());
  // The drop is marked as ignored for the drag source, yet true is returned so that no other
  // handler tries it again.
  if (!route_drop_at(source, target, global)) {
    e->ignore();
    return true;
  }
  e->acceptProposedAction();
  // A slider made for the drop goes to the drop point.
  if (list.no_fit_parameters() > before)
    if (auto* slider = dynamic_cast<Tslider*>(list.item(list.no_fit_parameters() - 1)->the_slider.get()))
      place_dropped_slider(*slider, qobject_cast<Tslider*>(target->window()), global);
  return true;
}

// Starts a program from the program's own directory, which is also its working directory. It is
// detached, so it keeps running when this program ends. A missing file and a failed start lead to
// the same message.
void Tv_vexor_98_main::start_companion_program(const std::string& file_name) {
  const std::string path = file_in_executable_directory(file_name);
  // With an error code the file test reports trouble as false instead of throwing, so an
  // unreadable path ends in the message below.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec) ||
      !QProcess::startDetached(QString::fromStdString(path), {}, QString::fromStdString(executable_directory())))
    user_interaction_service().show_message("Tools", "Tool " + file_name + " not found in program directory!",
                                            message_kind::error);
}

// The quality check and its window are created on the first call and reused afterwards, so the
// check keeps its state between calls. The check must exist before the window, which is built on a
// reference to it.
Tv_report_window* Tv_vexor_98_main::show_quality_check_window() {
  if (!quality_check_) {
    quality_check_ = std::make_unique<Tquality_check_window>(executable_directory());
    quality_check_->my_quor = &m_;
  }
  if (!quality_check_window_) {
    quality_check_window_ = new Tv_report_window(*quality_check_, this);
    // A widget with a parent would be embedded in it; the window flag makes it a separate window
    // that still belongs to the main window.
    quality_check_window_->setWindowFlag(Qt::Window);
    quality_check_window_->setWindowTitle(QStringLiteral("Quality check control window"));
    Tv_report_window* w = quality_check_window_;
    // Wraps a step so that the grid, the object tree and the view are refreshed once it has run.
    // The step is copied into the returned handler, because the temporary lambda passed in doesn't
    // live until the command is used.
    auto after = [this, w](auto&& step) {
      return [this, w, step] {
        step();
        w->grid_update();
        update_object_tree();
        view_update();
      };
    };
    const QString check = QStringLiteral("Quality check");
    w->add_commands({{"file.set_directory", QStringLiteral("Set directory"), QStringLiteral("File"),
                      after([this] { quality_check_->set_directory(); })},
                     {"quality_check.do_it", QStringLiteral("Do it"), check,
                      after([this] { quality_check_->quality_check(); })},
                     {"quality_check.add_configuration", QStringLiteral("Add current configuration"), check,
                      after([this] { quality_check_->add_configuration(); })}});
  }
  // This runs on every call, so a window that already existed also shows the current contents when
  // it is brought back.
  quality_check_window_->grid_update();
  quality_check_window_->show();
  quality_check_window_->raise();
  return quality_check_window_;
}

void Tv_vexor_98_main::append_tool_commands(command_table& t) {
  const QString tools = QStringLiteral("Tools");
  t.push_back({"tools.spectra_collector", "Spectra collector", tools,
               [this] { start_companion_program("spectra_collector"); }});
  t.push_back({"tools.file_converter", "File converter", tools, [this] { start_companion_program("file_converter"); }});
  t.push_back({"tools.digitizer", "Digitizer", tools, [this] { start_companion_program("digitizer"); }});
  t.push_back({.id = "tools.direct_optical_constants",
               .caption = QStringLiteral("Direct optical constants"),
               .menu = tools,
               .handler = [this] { start_companion_program("direct_optical_constants"); },
               .hidden = true});
  // The kind of model is tested while the table is built, so for other models these two entries
  // don't exist at all. The graphics help entry below is always there and picks its file when it
  // is chosen.
  if (dynamic_cast<TPallax_designer*>(&m_)) {
    t.push_back({"tools.protect_stacks", "Protect stored stacks in folder", tools,
                 [this] { protect_stacks_menu_itemClick(m_); }});
    t.push_back({"tools.quality_check", "QUOR quality check", tools, [this] { show_quality_check_window(); }});
  }
  t.push_back({"help.graphics_help", "Graphics help", QStringLiteral("Help"), [this] {
                 const std::string file =
                     file_in_executable_directory(dynamic_cast<TPallax_designer*>(&m_) ? "graphics.chm" : "graphics.hlp");
                 // A missing file and a desktop that can't open it give the same message. The path
                 // is passed on as an encoded file URL, so that blanks survive: a folder "my
                 // tools" becomes "my%20tools".
                 std::error_code ec;
                 if (!std::filesystem::is_regular_file(file, ec) ||
                     !user_interaction_service().open_with_desktop(
                         "Graphics help",
                         QUrl::fromLocalFile(QString::fromStdString(file)).toString(QUrl::FullyEncoded).toStdString()))
                   user_interaction_service().show_message("Graphics help", "Help file " + file + " not found!",
                                                           message_kind::error);
               }});
}

void Tv_vexor_98_main::append_help_commands(command_table& t) {
  const QString help = QStringLiteral("?");
  // The entries and their pages in the help folder beside the program.
  struct help_entry {
    const char* id;
    const char* caption;
    const char* page;
  };
  static constexpr help_entry news_and_guides[] = {
      {"help.news", "News", "news.html"},
      {"help.first_steps", "First steps (flash animation, internet connection required)", "first_steps.html"},
      {"help.faq", "FAQ (internet connection required)", "faq.html"},
      {"help.things_to_read", "Things to read ... (internet connection required)", "things_to_read.html"},
      {"help.video_tutorials", "Video tutorials (internet connection required)", "video_tutorials.html"}};
  static constexpr help_entry manuals[] = {
      {"help.manual", "VEXOR online manual (internet connection required)", "manual.html"},
      {"help.designer_manual", "QUOR online manual (internet connection required)", "designer_manual.html"}};
  // The references to the table and the menu name are used only while this function runs. The
  // handler that stays in the table owns a copy of the page name, so it doesn't depend on the
  // entry, which may be a temporary as for the help start page.
  auto open_page = [&t, &help](const help_entry& e) {
    t.push_back({e.id, QString::fromUtf8(e.caption), help, [page = std::string(e.page)] { show_help_page(page); }});
  };
  t.push_back({"help.about", "&About VEXOR", help, [this] { show_about_box(); }});
  for (const help_entry& e : news_and_guides) open_page(e);
  open_page({"help.help", "VEXOR &help", help_start_page});
  for (const help_entry& e : manuals) open_page(e);
  t.push_back({"help.error_messages", "Show error messages", help, [] { error_messages_show_messages(); }});
}

// Does nothing without a program workbook. The sheet is created if needed before it is selected,
// and the workbook is shown only after the report has been written.
void Tv_vexor_98_main::configuration_information() {
  Treport_window* book = m_.program_workbook.get();
  if (!book) return;
  book->make_sure_sheet_exists("Object info");
  book->select_sheet("Object info");
  m_.write_report(book, 1);
  show_workbook();
}

// Changes only the drawing state. It neither redraws nor marks the configuration as changed;
// choose_default_font does both after calling it.
void Tv_vexor_98_main::set_default_font(const std::string& face) { drawing().font_string = face; }

void Tv_vexor_98_main::choose_default_font() {
  // The modal dialog would wait for an answer that nobody can give when the program runs without a
  // user.
  if (!user_interaction_service().interactive()) return;
  QFontDialog dialog(QFont(QString::fromStdString(drawing().font_string)), this);
  dialog.setWindowTitle(QStringLiteral("Font"));
  if (dialog.exec() != QDialog::Accepted) return;
  // Only the family is taken over; a size or style picked in the dialog has no effect.
  set_default_font(dialog.selectedFont().family().toStdString());
  m_.data_changed = true;
  view_update();
}

// Choosing the configuration entry flips the configuration's own switch and lifts the program-wide
// override, whereas always and never set the override and leave that switch alone. Example: with
// "always" in force and the configuration's switch on, choosing the configuration entry turns the
// switch off, so control characters are no longer interpreted.
void Tv_vexor_98_main::set_use_control_characters(control_characters choice) {
  drawing_state& d = drawing();
  program_settings& settings = program_wide_settings();
  std::string text;
  switch (choice) {
    case control_characters::configuration:
      d.use_subscript_superscript_control_chars = !d.use_subscript_superscript_control_chars;
      d.ignore_control_char_file_setting = false;
      m_.data_changed = true;
      text = d.use_subscript_superscript_control_chars
                 ? "Control characters for superscripts and subscripts are switched on for this configuration."
                 : "Control characters for superscripts and subscripts are switched off for this configuration.";
      break;
    case control_characters::always:
    case control_characters::never:
      // The override doesn't belong to the configuration, so the model isn't marked as changed
      // here.
      d.ignore_control_char_file_setting = true;
      d.always_use_control_chars = choice == control_characters::always;
      text = d.always_use_control_chars
                 ? "Control characters for superscripts and subscripts are switched on, independent of "
                   "configuration setting."
                 : "Control characters for superscripts and subscripts are switched off, independent of "
                   "configuration setting.";
      break;
  }
  // The program-wide settings are kept equal to the drawing state. This and the check marks must
  // come after the switch, since both read the values it has just set.
  settings.ignore_control_char_file_setting = d.ignore_control_char_file_setting;
  settings.always_use_control_chars = d.always_use_control_chars;
  update_use_control_characters();
  view_update();
  user_interaction_service().show_message("Appearance", text, message_kind::information);
}

// At most one of the three choices is true. None is when there is no override and the
// configuration's own switch is off, so the menu then shows no check mark in this group.
bool Tv_vexor_98_main::use_control_characters_is(control_characters choice) const {
  const drawing_state& d = drawing();
  switch (choice) {
    case control_characters::configuration:
      return !d.ignore_control_char_file_setting && d.use_subscript_superscript_control_chars;
    case control_characters::always:
      return d.ignore_control_char_file_setting && d.always_use_control_chars;
    case control_characters::never:
      return d.ignore_control_char_file_setting && !d.always_use_control_chars;
  }
  // Reached only for a value that is none of the three cases above.
  return false;
}

// One choice can change the mark of the others, so all three are refreshed. The ids must match
// those in append_text_commands, because the actions are looked up by them.
void Tv_vexor_98_main::update_use_control_characters() {
  for (const char* id : {"appearance.control_characters.configuration", "appearance.control_characters.always",
                         "appearance.control_characters.never"})
    refresh_check_mark(id);
}

void Tv_vexor_98_main::refresh_check_mark(const std::string& id) { refresh_command(command_action(this, id)); }

// The flag in the model keeps the user's wish, while the bar itself appears only if the object
// tree isn't shown. Switching it on with the tree in view therefore sets the flag and leaves the
// bar hidden.
void Tv_vexor_98_main::toggle_statusbar() {
  m_.statusbar_visible = !m_.statusbar_visible;
  statusBar()->setVisible(m_.statusbar_visible && !tree_shown());
  refresh_check_mark("appearance.statusbar");
}

void Tv_vexor_98_main::append_text_commands(command_table& t) {
  const QString appearance = QStringLiteral("File actions > Options > Appearance");
  const QString control =
      QStringLiteral("File actions > Options > Appearance > Interpret control characters when drawing text in graphics");
  t.push_back({"appearance.font", "Font", appearance, [this] { choose_default_font(); }});
  // A loaded configuration brings its own switch: the check marks follow it.
  struct choice_entry {
    const char* id;
    const char* caption;
    control_characters choice;
  };
  static constexpr choice_entry choices[] = {
      {"appearance.control_characters.configuration", "Do it in this configuration", control_characters::configuration},
      {"appearance.control_characters.always", "Always", control_characters::always},
      {"appearance.control_characters.never", "Never", control_characters::never}};
  // Each handler and state function keeps its own copy of the choice, so that the three entries
  // stay distinct after the loop.
  for (const choice_entry& e : choices)
    t.push_back({e.id, QString::fromUtf8(e.caption), control,
                 [this, choice = e.choice] { set_use_control_characters(choice); }, {}, {},
                 [this, choice = e.choice] { return use_control_characters_is(choice); }});
}

// Without loaded translations the captions stay as they are. Otherwise this window's commands come
// first, then the open windows of the model's lists. A list that is missing, or has no window of
// the expected type, is skipped.
void Tv_vexor_98_main::translate_controls() {
  if (!translations) return;
  translate_commands(this);
  for (vexor_object* list :
       {static_cast<vexor_object*>(m_.the_df_list.get()), static_cast<vexor_object*>(m_.stacks.get()),
        static_cast<vexor_object*>(m_.the_spectra.get()), static_cast<vexor_object*>(m_.the_fit_parameters.get()),
        static_cast<vexor_object*>(m_.masters.get()), static_cast<vexor_object*>(m_.views.get())})
    if (auto* w = list ? dynamic_cast<Tv_generic_vexor_object*>(list->window()) : nullptr) w->translate_controls();
}

void Tv_vexor_98_main::append_external_fit_commands(command_table& t) {
  const QString external = QStringLiteral("File actions > Options > Fit > External fit (OLE automation)");
  // Each entry works on the instances and the method file of the model; a
  // failed call of an instance is reported and the entry ends.
  auto with_instances = [this](auto&& step) {
    return [this, step] {
      external_instances instances(m_.external_ole_servers, m_.external_ole_servers_method,
                                   [this] { return m_.new_ole_server_instance(); });
      try {
        step(instances);
      } catch (const automation_error& e) {
        user_interaction_service().show_message("External fit",
                                                std::string("External engine instances: ") + e.what(),
                                                message_kind::error);
      }
    };
  };
  t.push_back({"external_fit.number_of_instances", "Number of instances", external,
               with_instances([](external_instances& i) { i.edit_number_of_ole_servers(); })});
  t.push_back({"external_fit.show_all", "Show all instances", external, with_instances([this](external_instances& i) {
                 // A window may have no screen, in which case a fixed size stands in. Only width
                 // and height are handed on, not the position of the screen.
                 const QRect r = screen() ? screen()->geometry() : QRect(0, 0, 1920, 1080);
                 i.show_all(r.width(), r.height());
               })});
  t.push_back({"external_fit.hide_all", "Hide all instances", external,
               with_instances([](external_instances& i) { i.hide_all(); })});
  // The kind of automation server is fixed in this program: the entry stays
  // hidden and has no command.
  t.push_back({.id = "external_fit.server_type",
               .caption = QStringLiteral("Type of server"),
               .menu = external,
               .enabled_when = [] { return false; },
               .hidden = true});
  // The change is marked between choosing the method and loading it, so it stays marked even if
  // loading fails with an automation error.
  t.push_back({"external_fit.method_file", "Method file", external, with_instances([this](external_instances& i) {
                 i.select_fit_method_of_ole_servers();
                 m_.data_changed = true;
                 i.load_default_method();
               })});
  t.push_back({"external_fit.show_first", "Show first instance", external,
               with_instances([](external_instances& i) { i.show_first(); })});
  t.push_back({"external_fit.show_specific", "Show specific instance", external,
               with_instances([](external_instances& i) { i.show_specific(); })});
}

// The external view is created on the first call and shown again later, so a size the user has
// given it is not reset to the initial 800 by 560.
page_canvas* Tv_vexor_98_main::open_external_view() {
  if (!external_view_) {
    external_view_ = new page_canvas(*this, m_);
    external_view_->setParent(this, Qt::Window);
    external_view_->setObjectName(QStringLiteral("external_view"));
    external_view_->setWindowTitle(QStringLiteral("External view"));
    external_view_->resize(800, 560);
  }
  external_view_->show();
  external_view_->raise();
  // The redraw comes after showing, so that a newly created or reopened view gets the current
  // contents.
  view_update();
  return external_view_;
}

// Draws the current view page into the caller's image, scaled to that image's own width and
// height. With no current page or a null image it returns before a painter is opened, leaving the
// image unchanged.
void Tv_vexor_98_main::external_view_update(QImage& image) {
  TView_list* page = m_.views ? m_.views->current_page() : nullptr;
  if (!page || image.isNull()) return;
  QPainter painter(&image);
  draw_view_page(*page, painter, image.width(), image.height());
}

// Builds the row of three buttons and four bars for the selected graph. Qt's parent relation owns
// the widgets; the members are only pointers to them.
void Tv_vexor_98_main::build_selected_graph_panel() {
  auto* panel = new QWidget(this);
  panel->setObjectName(QStringLiteral("selected_graph_panel"));
  auto* row = new QHBoxLayout(panel);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  auto speed_button = [panel, row](const char* caption, const char* hint) {
    auto* b = new QPushButton(QString::fromUtf8(caption), panel);
    b->setToolTip(QString::fromUtf8(hint));
    b->setFixedWidth(24);
    // Clicking a button this way doesn't take the keyboard focus from the widget the user is
    // working in.
    b->setFocusPolicy(Qt::NoFocus);
    row->addWidget(b);
    return b;
  };
  restore_graph_button = speed_button("R", "Restore graphics parameters");
  autoscale_graph_button = speed_button("A", "Autoscale graph");
  edit_graph_button = speed_button("E", "Edit graphics parameters");
  // Bars run from 0 to 100. The neutral positions are 50 for the move bars, which can go both
  // ways, and 100 for the scale bars, which show the full range.
  auto bar = [panel, row](const char* hint, int position) {
    auto* b = new QScrollBar(Qt::Horizontal, panel);
    b->setRange(0, 100);
    b->setValue(position);
    b->setToolTip(QString::fromUtf8(hint));
    b->setFixedWidth(70);
    row->addWidget(b);
    return b;
  };
  x_move_bar = bar("Move along x-axis", 50);
  x_scale_bar = bar("Scale the x-axis from 0 to 100%", 100);
  y_scale_bar = bar("Scale the y-axis from 0 to 100%", 100);
  y_move_bar = bar("Move along y-axis", 50);
  // The bars are connected only after their start values have been set, so building the panel
  // triggers no rescaling.
  for (QScrollBar* b : {x_move_bar, x_scale_bar, y_scale_bar, y_move_bar})
    connect(b, &QScrollBar::valueChanged, this, [this] { rescale_selected_field_view(); });
  // The mode selects the action on the selected field: 1 autoscales, 2 edits and 3 restores the
  // graphics parameters. The view is redrawn after each.
  auto modify = [this](int mode) {
    m_.views->modify_selected_field(m_.view_object_name, mode);
    view_update();
  };
  connect(restore_graph_button, &QPushButton::clicked, this, [modify] { modify(3); });
  connect(edit_graph_button, &QPushButton::clicked, this, [modify] { modify(2); });
  connect(autoscale_graph_button, &QPushButton::clicked, this, [this, modify] {
    for (QScrollBar* b : {x_move_bar, x_scale_bar, y_scale_bar, y_move_bar}) {
      // The bars are put back to neutral with their signals blocked. Otherwise a scale bar going
      // from 40 to 100 would call rescale_selected_field_view, and up to four such rescalings
      // would run before the autoscale.
      const QSignalBlocker block(b);
      b->setValue(b == x_move_bar || b == y_move_bar ? 50 : 100);
    }
    modify(1);
  });
  // The status bar takes over the panel, so hiding the status bar also hides these controls.
  statusBar()->addWidget(panel);
}

// All four bars are read whichever one moved, so the field is scaled from their combined positions
// and not from a single change.
void Tv_vexor_98_main::rescale_selected_field_view() {
  m_.views->rescale(m_.view_object_name, x_scale_bar->value(), x_move_bar->value(), y_scale_bar->value(),
                    y_move_bar->value());
  view_update();
}
