// The engine main window's menus and toolbar: the menu bar's entries,
// the toolbar's buttons and the designer's presentation menu.

#include "engine/gui/main_window.h"

#include "engine/gui/fit_menu_entries.h"
#include "engine/gui/tool_dialogs.h"

#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QMenuBar>
#include <QToolBar>
#include <filesystem>

#include "core/gui/message_board_window.h"
#include "engine/script_commands_automation.h"
#include "engine/cloud_access.h"
#include "engine/gui/presentation_output.h"
#include "engine/gui/cloud_access_window.h"
#include "engine/gui/config_db_window.h"
#include "engine/gui/customer_form_windows.h"
#include "engine/gui/report_list_window.h"
#include "engine/gui/trusted_folders_dialog.h"
#include "core/message_board.h"
#include "core/numeric_routines.h"
#include "core/program_settings.h"
#include "core/type_registry.h"
#include "core/user_interaction.h"
#include "optical_constants/data_factory.h"
#include "engine/drag_drop_routing.h"
#include "integral_quantities/gui/int_quant_windows.h"
#include "engine/gui/view_output.h"
#include "engine/gui/config_db_window.h"
#include "core/gui/object_window.h"
#include "engine/designer_model.h"
#include "engine/password_files.h"
#include "engine/engine_model.h"
#include "acquisition/device_list.h"
#include "fitting/distribution_list.h"
#include "fitting/fit_parameter_list.h"
#include "fitting/fit_parameter_sets.h"
#include "fitting/optical_functions.h"
#include "fitting/master_list.h"
#include "fitting/special_computations.h"
#include "layers/layer_stack.h"
#include "optical_constants/material_list.h"
#include "simulation/spectra_list.h"
#include "engine/tec5_settings.h"
#include "views/view_element.h"
#include "views/view_pages.h"
#include "engine/engine_automation.h"
#include "core/gui/qt_strings.h"

namespace {

// Tip given to view menu entries whose element type the type registry does not know. It is shown
// together with the greyed-out entry, so the user learns why nothing can be clicked.
const char* const not_built_tip = "Not available: this command is not built yet.";

// The menus of the menu bar, by path.
constexpr int recent_file_entries = 6;

// Each constant spells the whole path from the menu bar down, with the levels joined by " > " and
// the mnemonic ampersands included. A submenu therefore repeats its parent's text exactly: "&Fit >
// Fit &parameter set" belongs under "&Fit". Changing the wording of a parent means changing each
// constant that starts with it, or the children end up under a different path.
const QString file_menu = QStringLiteral("File actions");
const QString new_menu = QStringLiteral("File actions > New");
const QString options_menu = QStringLiteral("File actions > Options");
const QString automation_menu = QStringLiteral("File actions > Options > Automation");
const QString acquisition_menu = QStringLiteral("File actions > Options > Data acquisition");
const QString tec5_menu = QStringLiteral("File actions > Options > Data acquisition > Tec5");
const QString fit_options_menu = QStringLiteral("File actions > Options > Fit");
const QString appearance_menu = QStringLiteral("File actions > Options > Appearance");
const QString optical_model_menu = QStringLiteral("File actions > Options > Optical model");
const QString board_menu = QStringLiteral("File actions > Options > Message board");
const QString debug_menu = QStringLiteral("File actions > Options > Debug info");
const QString report_menu = QStringLiteral("File actions > report");
const QString objects_menu = QStringLiteral("&Objects");
const QString range_menu = QStringLiteral("&Range");
const QString fit_menu = QStringLiteral("&Fit");
const QString fp_set_menu = QStringLiteral("&Fit > Fit &parameter set");
const QString actions_menu = QStringLiteral("Actions");
const QString view_menu = QStringLiteral("Actions > View");
const QString fit_settings_menu = QStringLiteral("Actions > Fit settings");
const QString spectra_menu = QStringLiteral("Actions > Spectra");
const QString spectra_import_menu = QStringLiteral("Actions > Spectra > Import");
const QString spectra_export_menu = QStringLiteral("Actions > Spectra > Export");
const QString tools_menu = QStringLiteral("Tools");
const QString hidden_help_menu = QStringLiteral("Help");
const QString snapshot_menu = QStringLiteral("Snapshot");
const QString help_menu = QStringLiteral("?");

// A row that only makes the menu `path` at this place among its parent's
// entries.
window_command menu_row(const QString& path) { return {.menu = path, .submenu = true}; }

}  // namespace

// Builds the rows as plain data; no action or menu exists until build_menus hands the table to
// add_menu_commands. Row order matters, because entries and submenus take their place from it. The
// handlers capture this and run much later, so they must read the model through m_ at click time
// and must not hold references to locals of this function. Ids are also lookup keys for
// command_action, so they have to stay distinct.
command_table Tv_vexor_98_main::menu_commands() {
  command_table t;
  // File actions
  t.push_back(menu_row(new_menu));
  t.push_back({"file.new.start", "Start configuration", new_menu, [this] { start_configuration(); }});
  t.push_back({"file.new.empty", "Empty configuration", new_menu, [this] { empty_configuration(); }});
  t.push_back({"file.new.database_template", "From database template", new_menu,
               [this] { from_database_template(); }});
  t.push_back({"file.new.website_template", "From Orvane website template", new_menu, [this] {
                 release_last_object();
                 // The designer model brings its own way of loading a website template, while any
                 // other model goes through the shared loader with explicit file names. The last
                 // object is released before either branch replaces the configuration, and
                 // after_configuration_change follows both of them.
                 if (auto* d = dynamic_cast<TPallax_designer*>(&m_))
                   d->from_website_template();
                 else
                   load_website_template(m_, "vexor/", "template_overview.vx2", "___configuration_download.vx2");
                 after_configuration_change();
               }});
  t.push_back({"file.open", "&Open...", file_menu, [this] { open_configuration(); }, QKeySequence::Open});
  t.push_back({"file.save", "&Save", file_menu, [this] { save_configuration(); }, QKeySequence::Save});
  t.push_back({"file.save_as", "Save &as...", file_menu, [this] { save_configuration_as(); }});
  t.push_back({"file.reload", "Reload configuration", file_menu, [this] { reload_configuration(); }});
  t.push_back({"file.cloud", "Cloud (websites)", file_menu, [this] {
                 Tcloud_access_dialog& sites = cloud_access_dialog();
                 // The dialog data comes from cloud_access_dialog() as a reference, so its my_boss
                 // is set to this window's model on every opening, before the dialog window is
                 // built around it. exec() blocks until the user closes the dialog. Its result is
                 // not looked at: the configuration is treated as changed and the title is taken
                 // from the caption again in either case.
                 sites.my_boss = &m_;
                 Tv_cloud_access_dialog dialog(sites, &m_, this);
                 dialog.exec();
                 after_configuration_change();
                 setWindowTitle(qs(m_.caption));
               }});
  t.push_back({"file.mysql_database", "MySQL database", file_menu, [this] {
                 // One configuration database window, kept while the main window lives.
                 auto* w = findChild<config_db_window*>();
                 // The lookup goes by type among this window's children, which works because the
                 // new window gets this as its parent. The parent also deletes it, so no pointer
                 // is stored. Creating it without the parent would produce another window on each
                 // click.
                 if (!w) {
                   w = new config_db_window(m_, this);
                   // A widget with a parent is normally drawn inside that parent. The flag turns
                   // it into a top-level window while ownership stays with the main window. It is
                   // set before show(), since changing window flags hides a widget that is already
                   // visible.
                   w->setWindowFlag(Qt::Window);
                 }
                 // For a window that is already open, show() changes nothing visible and raise()
                 // brings it in front of the others.
                 w->show();
                 w->raise();
               }});
  t.push_back({"options.password", "Password", options_menu, [this] {
                 // The password is handed over to be changed in place, and only a true result
                 // marks the configuration as changed.
                 if (change_password(m_.vexor_password)) m_.data_changed = true;
               }});
  t.push_back({"options.username", "Username", options_menu, [this] {
                 if (auto a = user_interaction_service().input_box("Username", "Enter user name:", m_.username))
                   m_.username = *a;
               }});
  t.push_back({"options.home_configuration", "Default home configuration", options_menu, [] {
                 // This path lives in the program-wide settings and not in the model, which is why
                 // the lambda captures nothing. If the input box returns no value, the old path
                 // stays.
                 std::string& home = program_wide_settings().default_home_configuration;
                 if (auto a = user_interaction_service().input_box("Home configuration",
                                                                   "Enter path to home configuration: ", home))
                   home = *a;
               }});
  t.push_back({"options.sample_description", "Sample description", options_menu, [this] {
                 if (auto a = user_interaction_service().input_box("Sample ID", "Enter the sample description",
                                                                   m_.engine_settings::sample_description)) {
                   // The qualified name selects the member that belongs to the engine_settings
                   // base. The text is stored before sample_description_has_changed() is called,
                   // so whatever reacts to the change already finds the new description; the
                   // labels are refreshed last.
                   m_.engine_settings::sample_description = *a;
                   m_.sample_description_has_changed();
                   refresh_labels();
                 }
               }});
  // Pattern of the checkable entries: the fourth field flips the flag, the two empty braces skip
  // the shortcut and the field after it, and the last lambda reports the current state for the
  // check mark. The mark is read from the flag itself, so no second copy of the state has to be
  // kept in step.
  t.push_back({"options.merge_sample_name", "Merge sample name and index", options_menu,
               [this] { m_.merge_sample_name_and_index = !m_.merge_sample_name_and_index; },
               {}, {}, [this] { return m_.merge_sample_name_and_index; }});
  t.push_back({"options.trusted_folders", "Trusted folders", options_menu, [this] {
                 trusted_folders_dialog dialog(this);
                 dialog.exec();
               }});
  t.push_back({"options.after_loading_script", "Set script to be executed after loading", automation_menu,
               [this] { m_.script_operations().set_after_loading_script(); }});
  // The check marks follow the configuration (a loaded one sets them anew).
  t.push_back({"options.save_acquired_spectra", "Save acquired spectra", acquisition_menu,
               [this] { m_.save_acquired_spectra = !m_.save_acquired_spectra; }, {}, {},
               [this] { return m_.save_acquired_spectra; }});
  t.push_back({"options.acquire_at_automation_steps", "Acquire spectra at automation steps", acquisition_menu,
               [this] { m_.automation_acquire = !m_.automation_acquire; }, {}, {},
               [this] { return m_.automation_acquire; }});
  t.push_back({"options.fit_after_acquiring", "Start fit after acquiring new spectra", acquisition_menu,
               [this] { m_.start_fit_after_acquire = !m_.start_fit_after_acquire; }, {}, {},
               [this] { return m_.start_fit_after_acquire; }});
  t.push_back({"options.tec5.ini_mode", "Set initialization mode", tec5_menu, [] { set_tec5_ini_mode(); }});
  t.push_back({"options.tec5.default_ini_file", "Set default ini file", tec5_menu,
               [] { set_tec5_default_ini_file(); }});
  // This ini file belongs to the configuration, so a successful choice marks the configuration as
  // changed. The two Tec5 entries above capture nothing and leave the change flag alone.
  t.push_back({"options.tec5.specific_ini_file", "Set ini file specific for this configuration", tec5_menu, [this] {
                 if (set_tec5_specific_ini_file()) m_.data_changed = true;
               }});
  t.push_back({"options.toolbar", "Toolbar", options_menu, [this] { edit_toolbar(); }});
  // Placed ahead of the rows that fill it, so the position of the Fit submenu within Options is
  // fixed here and does not depend on what fit_commands returns first.
  t.push_back(menu_row(fit_options_menu));
  // fit_commands takes three menu paths and is called twice in this function. Here it gets the two
  // option menus and an empty path for the actions menu; the later call passes two empty paths and
  // the actions menu. Each of the three menus is thus handed over exactly once. Filling in a path
  // in both calls would risk the same ids appearing twice in the table.
  append_commands(t, fit_commands(m_, this, fit_options_menu, options_menu, QString()));
  append_external_fit_commands(t);
  t.push_back({"options.rating", "Rating", options_menu, [this] { edit_rating(); }});
  t.push_back({"options.show_rating_settings", "Show rating settings", options_menu,
               [this] { show_rating_settings(); }});
  t.push_back(menu_row(appearance_menu));
  append_option_commands(t);
  t.push_back({"appearance.statusbar", "Statusbar", appearance_menu, [this] { toggle_statusbar(); }, {}, {},
               [this] { return m_.statusbar_visible; }});
  t.push_back({"appearance.automatic_update_after_loading", "Automatic update after loading", appearance_menu, [] {
                 // The handler and the check-mark function both go through
                 // program_wide_settings(), so this choice holds for the program and is not kept
                 // in the model, unlike the statusbar flag just above it.
                 program_wide_settings().automatic_update_after_loading =
                     !program_wide_settings().automatic_update_after_loading;
               }, {}, {}, [] { return program_wide_settings().automatic_update_after_loading; }});
  append_appearance_commands(t);
  append_text_commands(t);
  t.push_back({"options.minimum_ojl_gamma", "Set minimum value for gamma in OJL models", optical_model_menu,
               [this] { set_minimum_ojl_gamma(); }});
  t.push_back({"options.message_board.show", "Show", board_menu, [this] { show_message_board(true); }});
  t.push_back({"options.message_board.hide", "Hide", board_menu, [this] { show_message_board(false); }});
  t.push_back({"options.do_not_ask_exit", "Do not ask if the user really wants to exit", options_menu, [] {
                 program_wide_settings().do_not_ask_if_exit = !program_wide_settings().do_not_ask_if_exit;
               }, {}, {}, [] { return program_wide_settings().do_not_ask_if_exit; }});
  // On and Off set two flags together through one chained assignment: read_debug_info first, then
  // debug_info_in_message_board. Neither entry touches one flag alone, so after either click both
  // have the same value.
  t.push_back({"options.debug_info.on", "On", debug_menu,
               [] { debug_info_in_message_board = read_debug_info = true; }});
  t.push_back({"options.debug_info.off", "Off", debug_menu,
               [] { debug_info_in_message_board = read_debug_info = false; }});
  t.push_back({"file.report.configuration_information", "Configuration information", report_menu,
               [this] { configuration_information(); }});
  t.push_back({"file.report.views_to_pdf", "views to PDF file", report_menu, [this] { save_all_views_as_pdf(); }});
  t.push_back({"file.report.object_data_to_workbook", "Object data to workbook", report_menu,
               [this] { m_.object_data_to_workbook(); }});
  t.push_back({"file.exit", "Exit", file_menu, [this] { close(); }});
  // The presentation rows exist only when the model is a designer. The cast is made once, while
  // the table is built, and the rows keep referring to that same object. They are inserted after
  // the other File actions rows and before the rows for recent files and Objects.
  if (auto* d = dynamic_cast<TPallax_designer*>(&m_)) append_presentation_commands(t, *d);
  // Creates fixed slots whose ids count from 1 while the handler's index counts from 0: k = 0
  // gives "file.recent1" and load_recent(0), k = 5 gives "file.recent6" and load_recent(5).
  // build_menus composes the same ids to find the actions again, so both loops must keep the same
  // formula and the same limit. The caption is only a placeholder, and k == 0 puts a single
  // separator in front of the whole group.
  for (int k = 0; k < recent_file_entries; ++k)
    t.push_back({.id = "file.recent" + std::to_string(k + 1),
                 .caption = QStringLiteral("---"),
                 .menu = file_menu,
                 .handler = [this, k] { load_recent(k); },
                 .separator_before = k == 0});

  // Objects
  auto show_list = [this](auto get) {
    // Returns the real handler and keeps the getter, not the object. The getter runs at each
    // click, so a list that was replaced since the menus were built is still found. The lock is
    // asked first, and a list that does not exist (null) simply opens nothing. Each getter casts
    // to the common base vexor_object, which lets one body serve all the object lists.
    return [this, get] {
      if (!lock_allows()) return;
      if (vexor_object* o = get()) o->show_in_new_window();
    };
  };
  t.push_back({"objects.materials", "&Materials", objects_menu,
               show_list([this] { return static_cast<vexor_object*>(m_.the_df_list.get()); })});
  t.push_back({"objects.spectra", "&Spectra", objects_menu,
               show_list([this] { return static_cast<vexor_object*>(m_.the_spectra.get()); })});
  t.push_back({"objects.fit_parameters", "&Fit parameters", objects_menu,
               show_list([this] { return static_cast<vexor_object*>(m_.the_fit_parameters.get()); })});
  t.push_back({"objects.distributions", "Distributions", objects_menu,
               show_list([this] { return static_cast<vexor_object*>(m_.distributions.get()); })});
  t.push_back({"objects.layer_stacks", "Layer stacks", objects_menu,
               show_list([this] { return static_cast<vexor_object*>(m_.stacks.get()); })});
  t.push_back({"objects.master_parameters", "Master parameters", objects_menu,
               show_list([this] { return static_cast<vexor_object*>(m_.masters.get()); })});
  t.push_back({"objects.views", "Views", objects_menu,
               show_list([this] { return static_cast<vexor_object*>(m_.views.get()); })});
  t.push_back({"objects.fit_parameter_sets", "Fit parameter sets", objects_menu,
               show_list([this] { return static_cast<vexor_object*>(m_.fp_sets.get()); })});
  t.push_back({"objects.spectrometers", "Spectrometers", objects_menu,
               show_list([this] { return static_cast<vexor_object*>(m_.the_spectrometers.get()); })});
  t.push_back({"objects.optical_functions", "Optical functions", objects_menu,
               show_list([this] { return static_cast<vexor_object*>(m_.the_functions.get()); })});
  t.push_back({"objects.special_computations", "Special computations", objects_menu,
               show_list([this] { return static_cast<vexor_object*>(m_.the_special_computations.get()); })});
  // The message board is not one of the model's object lists, so it cannot go through show_list
  // and has to ask the lock itself.
  t.push_back({"objects.message_board", "Message board", objects_menu, [this] {
                 if (lock_allows()) show_message_board(true);
               }});

  // Range and fit
  t.push_back({"range.range", "&Range", range_menu, [this] {
                 m_.set_global_range();
                 view_update();
               }});
  t.push_back({"fit.start", "&Start", fit_menu, [this] {
                 // A start request during a running fit is ignored, so a second click does not
                 // call global_start again. The labels are refreshed in both cases.
                 if (!m_.fitting()) m_.global_start();
                 refresh_labels();
               }});
  t.push_back({"fit.stop", "St&op", fit_menu, [this] {
                 m_.global_stop();
                 refresh_labels();
               }});
  t.push_back({"fit.parameter_set.load", "&Load", fp_set_menu, [this] {
                 if (auto f = user_interaction_service().open_file(
                         "Load fit parameter set", "Fit parameter sets (*.fps *.fp2 *.fp);;All files (*)", "")) {
                   // The order counts: the new parameter values are loaded, then the model data
                   // are brought up to date, then the view is redrawn. Redrawing before
                   // update_data would show results of the previous set. Without a chosen file
                   // none of the three steps runs.
                   m_.load_fit_parameter_set(*f);
                   m_.update_data();
                   view_update();
                 }
               }});
  t.push_back({"fit.parameter_set.store", "&Store", fp_set_menu, [this] {
                 if (auto f = user_interaction_service().save_file("Store fit parameter set",
                                                                   "Fit parameter sets (*.fps);;All files (*)", ""))
                   m_.store_fit_parameter_set(*f);
               }});

  // Actions
  // "&Acquire" is kept hidden, as the toolbar's button does the same.
  t.push_back({.id = "actions.acquire",
               .caption = QStringLiteral("&Acquire"),
               .menu = actions_menu,
               .handler = [this] { acquire_new_spectra(); },
               .hidden = true});
  t.push_back({"actions.copy_to_clipboard", "&Copy to clipboard", actions_menu, [this] { copy_to_clipboard(); }});
  t.push_back({"actions.copy_bitmap", "Copy bitmap", actions_menu, [this] { copy_bitmap(); }});
  t.push_back({"actions.save_bitmap", "Save bitmap", actions_menu, [this] { save_bitmap(); }});
  t.push_back({"actions.save_view_as_pdf", "Save view as PDF", actions_menu, [this] { save_view_as_pdf(); }});
  t.push_back({"actions.save_all_views_as_pdf", "Save all views in one PDF", actions_menu,
               [this] { save_all_views_as_pdf(); }});
  t.push_back({"actions.print", "Print", actions_menu, [this] { print_view(); }, QKeySequence::Print});
  t.push_back({"view.edit_current", "Edit current view", view_menu, [this] {
                 if (lock_allows()) m_.views->edit_current_view();
               }});
  // Element types whose kind is not built grey their entry out and say so.
  struct view_type {
    const char* id;
    // Name of the element type in the registry. The same text is used to ask whether the type is
    // known and to create the element, so it must match the registered name exactly. The caption
    // beside it is for display and can be worded freely.
    const char* type;
    const char* caption;
  };
  static constexpr view_type view_types[] = {
      {"view.add_lines", "Lines", "Add lines"},
      {"view.add_text_line", "Text view", "Add text line"},
      {"view.add_metafile_view", "Metafile view", "Add metafile view"},
      {"view.add_workbook_columns", "Workbook graph (columns)", "Add workbook display (columns)"},
      {"view.add_workbook_rows", "Workbook graph (rows)", "Add workbook display (rows)"},
      {"view.add_jump", "Jump to configuration", "Add jump"}};
  for (const view_type& v : view_types) {
    // Asked once per type, while the table is built, and the answer is stored in the row. A type
    // registered after that point stays greyed out until the menus are built again. The same value
    // decides both the enabled state and the tip, so the two cannot disagree: a known "Lines" is
    // enabled with an empty tip, an unknown one is disabled and carries the explanation.
    const bool built = object_types().knows(view_element_family, v.type);
    // The handler stores its own string copy of the type name, because the loop reference v is
    // gone by the time the entry is clicked.
    t.push_back({.id = v.id,
                 .caption = QString::fromUtf8(v.caption),
                 .menu = view_menu,
                 .handler = [this, type = std::string(v.type)] {
                   m_.views->add_view_object(type);
                   view_update();
                 },
                 .enabled_when = [built] { return built; },
                 .tip = built ? QString() : QString::fromUtf8(not_built_tip)});
  }
  t.push_back({"view.create_of_spectra", "Create view of spectra", view_menu, [this] {
                 // After the view is created its first field is selected, and only then are the
                 // object tree and the display refreshed, so both show the final selection. The
                 // autoscale, snap and repair entries below leave the tree alone and only redraw.
                 m_.views->create_view_of_spectra();
                 m_.views->select_first_field();
                 update_object_tree();
                 view_update();
               }});
  t.push_back({"view.create_of_optical_constants", "Create view of optical constants", view_menu, [this] {
                 m_.views->create_view_of_optical_constants();
                 m_.views->select_first_field();
                 update_object_tree();
                 view_update();
               }});
  t.push_back({"view.autoscale", "Autoscale view graphs", view_menu, [this] {
                 m_.views->autoscale_fields();
                 view_update();
               }});
  t.push_back({"view.snap_to_grid", "Snap to grid points", view_menu, [this] {
                 m_.views->snap_to_grids();
                 view_update();
               }});
  t.push_back({"view.repair", "Repair current view", view_menu, [this] {
                 m_.views->repair();
                 view_update();
               }});
  t.push_back({"view.open_external", "Open external view", view_menu, [this] { open_external_view(); }});
  t.push_back({"view.show_presentation", "Show presentation", view_menu, [this] { show_presentation(); }});
  t.push_back({"view.next", "Next view", view_menu, [this] { show_next_view(); }});
  t.push_back({"view.previous", "Previous view", view_menu, [this] { show_previous_view(); }});
  t.push_back({"fit_settings.freeze_all", "Freeze all fit parameters", fit_settings_menu,
               [this] { m_.the_fit_parameters->freeze_all(); }});
  // Second call of fit_commands: the option menus were served further up, so they are left empty
  // here and only the entries meant for the actions menu are asked for.
  append_commands(t, fit_commands(m_, this, QString(), QString(), actions_menu));
  append_fit_setting_commands(t);
  t.push_back({"actions.parameter_animation", "Parameter animation", actions_menu,
               [this] { parameter_animation(); }});
  t.push_back({"actions.repeat_parameter_animation", "Repeat parameter animation", actions_menu,
               [this] { m_.repeat_parameter_animation(); }});
  t.push_back({"actions.arrange_windows", "Arrange spectra windows and layer stacks", actions_menu,
               [this] { arrange_spectra_windows_and_layer_stacks(); }});
  t.push_back({"spectra.show_windows", "Show spectra windows", spectra_menu, [this] { m_.show_spectra(); }});
  t.push_back({"spectra.hide_windows", "Hide spectra windows", spectra_menu, [this] { m_.hide_spectra(); }});
  t.push_back(menu_row(spectra_import_menu));
  t.push_back(menu_row(spectra_export_menu));
  // One follow-up shared by the tool commands and the customer database commands, so that an
  // import from either source refreshes labels and view in the same way. It captures only this, so
  // it can be copied into the handlers and called later.
  auto after_import = [this] {
    refresh_labels();
    view_update();
  };
  append_commands(t, tool_commands(m_, actions_menu, spectra_import_menu, spectra_export_menu, after_import));
  append_commands(t, customer_database_commands(m_, this, spectra_import_menu, spectra_export_menu, options_menu,
                                        after_import));
  append_spectra_commands(t);
  t.push_back({"actions.clear_error_messages", "Clear error messages", actions_menu,
               [] { error_messages_clear(); }});
  t.push_back({"actions.recover_script_execution", "Recover script execution", actions_menu,
               [this] { m_.script_operations().recover_script_execution(); }});
  t.push_back({"actions.update", "Update", actions_menu, [this] {
                 m_.update_data();
                 view_update();
               }});

  // Tools, snapshots and help
  t.push_back({"tools.data_factory", "Data Factory", tools_menu, [this] {
                 // Created on the first click and then kept by the main window, so later clicks
                 // show the same object again. The owner is set once, right after creation and
                 // before the first show().
                 if (!y_field1_) {
                   y_field1_ = std::make_unique<Ty_field1>();
                   y_field1_->owner = &m_;
                 }
                 y_field1_->show();
               }});
  // This row makes the menu exist, which build_menus relies on when it looks the menu up to hide
  // it.
  t.push_back(menu_row(hidden_help_menu));
  append_tool_commands(t);
  t.push_back({"snapshot.take", "Snapshot", snapshot_menu, [this] { m_.history_snapshot(); }});
  t.push_back({"snapshot.last", "Last snapshot", snapshot_menu, [this] { m_.back_to_last_snapshot(); }});
  t.push_back({"snapshot.history", "Snapshot history", snapshot_menu, [this] { show_configuration_history(); }});
  append_help_commands(t);
  return t;
}

// The table has to be complete and turned into actions before command_menu and command_action can
// find anything by path or id. The assignment replaces the whole of commands_, so build_toolbar,
// which appends its own rows, must run after this method or its rows are lost. recent_entries is
// only appended to here, so the method is meant to run once per window.
void Tv_vexor_98_main::build_menus() {
  QMenuBar* bar = menuBar();
  commands_ = menu_commands();
  add_menu_commands(this, bar, commands_);
  // A menu in the menu bar is shown or hidden through its menu action; calling setVisible on the
  // QMenu itself would act on the popup.
  command_menu(bar, hidden_help_menu)->menuAction()->setVisible(false);
  // Collects the actions in slot order, so that recent_entries[0] is the entry whose handler calls
  // load_recent(0).
  for (int k = 0; k < recent_file_entries; ++k)
    recent_entries.push_back(command_action(this, "file.recent" + std::to_string(k + 1)));
}

// Shared by the hidden menu entry and the toolbar button, so both acquire through the model's
// automation target and redraw the view afterwards.
void Tv_vexor_98_main::acquire_new_spectra() {
  m_.automation_target().acquire_spectra();
  view_update();
}

// Fills the toolbar strictly from left to right, since each call appends at the end. The member
// pointers to the buttons are set along the way, and the two calls at the end use them, so those
// calls must stay last.
void Tv_vexor_98_main::build_toolbar() {
  Panel2 = addToolBar(QStringLiteral("Toolbar"));
  Panel2->setMovable(false);
  // The button carries no action of its own: disabled, its tip says where
  // a method (a configuration) is opened.
  const command_table buttons{
      {.id = "toolbar.method",
       .caption = QStringLiteral("Method"),
       .enabled_when = [] { return false; },
       .tip = QStringLiteral("No action of its own: a method (configuration) is opened with File actions > Open")},
      {.id = "toolbar.acquire", .caption = QStringLiteral("Acquire"), .handler = [this] { acquire_new_spectra(); },
       .tip = QStringLiteral("Acquire new spectra")},
      {.id = "toolbar.import", .caption = QStringLiteral("Import"), .handler = [this] { import_button_click(); },
       .tip = QStringLiteral("Import measured spectra")},
      {.id = "toolbar.start", .caption = QStringLiteral("Start"), .handler = [this] { start_button_click(); },
       .tip = QStringLiteral("Start the automatic fit")},
      {.id = "toolbar.export", .caption = QStringLiteral("Export"), .handler = [this] { export_button_click(); },
       .tip = QStringLiteral("Export the results of the fit to the workbook")},
      {.id = "toolbar.workbook", .caption = QStringLiteral("Workbook"), .handler = [this] { show_workbook(); },
       .tip = QStringLiteral("Open the workbook"), .separator_before = true},
      {.id = "toolbar.view", .caption = QStringLiteral("View"), .handler = [this] { show_next_view(); },
       .tip = QStringLiteral("Jump to next view")},
      {.id = "toolbar.autoscale",
       .caption = QStringLiteral("Autoscale"),
       .handler =
           [this] {
             m_.views->autoscale_fields();
             view_update();
           },
       .tip = QStringLiteral("Autoscale all graphs in the current view")}};
  // From here on the actions exist, so the lookups by id below can find them. An id changed in the
  // table must be changed in its lookup too.
  add_toolbar_commands(this, Panel2, buttons);
  method_button_ = command_action(this, "toolbar.method");
  acquire_button = command_action(this, "toolbar.acquire");
  import_button = command_action(this, "toolbar.import");
  start_button = command_action(this, "toolbar.start");
  the_export_button = command_action(this, "toolbar.export");
  workbook_button = command_action(this, "toolbar.workbook");
  view_button = command_action(this, "toolbar.view");
  autoscale_button = command_action(this, "toolbar.autoscale");
  // The presentation's page selector and step buttons sit in the middle.
  auto* spacer = new QWidget(Panel2);
  // Two expanding spacers, this one and spacer2, share the free width. That holds the page
  // controls between them near the middle and pushes the Menu button to the right end.
  spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  Panel2->addWidget(spacer);
  const command_table previous{{.id = "toolbar.presentation_previous",
                                .caption = QStringLiteral("<"),
                                .handler = [this] { m_.presentation_previous(); },
                                .tip = QStringLiteral("Previous presentation page")}};
  // The previous button is added on its own, as the page selector has to follow it directly. The
  // call returns the actions it added, and index 0 is the only one here.
  presentation_previous = add_toolbar_commands(this, Panel2, previous)[0];
  presentation_pages = new QComboBox(Panel2);
  presentation_pages->setObjectName(QStringLiteral("presentation_pages"));
  presentation_pages->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  // The selector grows with its captions but keeps room for at least 16 characters, so it does not
  // collapse while the list is empty or the names are short.
  presentation_pages->setMinimumContentsLength(16);
  // The returned action is kept because a widget placed in a QToolBar is shown and hidden through
  // its action, not through the widget.
  presentation_pages_action_ = Panel2->addWidget(presentation_pages);
  // QComboBox emits activated only when the user picks an entry, not when code sets the current
  // index. Filling or moving the selector from the program therefore does not select a
  // presentation page again.
  connect(presentation_pages, &QComboBox::activated, this, [this](int index) { m_.presentation_select(index); });
  const command_table right{{.id = "toolbar.presentation_next",
                             .caption = QStringLiteral(">"),
                             .handler = [this] { m_.presentation_next(); },
                             .tip = QStringLiteral("Next presentation page")},
                            {.id = "toolbar.menu", .caption = QStringLiteral("Menu"), .handler = [this] {
                               // Hiding the menu bar is allowed at any time, while bringing it
                               // back needs lock_allows(). If the lock refuses, the bar stays
                               // hidden.
                               if (menuBar()->isVisible()) {
                                 menuBar()->setVisible(false);
                               } else if (lock_allows()) {
                                 menuBar()->setVisible(true);
                               }
                             }}};
  // Both rows sit in one table but are added by separate calls, because the second spacer has to
  // come between the next button and the Menu button.
  presentation_next = add_toolbar_commands(this, Panel2, {right[0]})[0];
  auto* spacer2 = new QWidget(Panel2);
  spacer2->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  Panel2->addWidget(spacer2);
  menu_button = add_toolbar_commands(this, Panel2, {right[1]})[0];
  // Appends the toolbar rows to the menu rows already in commands_, so the window holds a single
  // table of all its commands. The local tables end with this function; the copies remain.
  for (const command_table* rows : {&buttons, &previous, &right}) commands_.insert(commands_.end(), rows->begin(), rows->end());
  arrange_toolbar_buttons();
  update_presentation_controls();
}

// Applies the model's toolbar flags to the buttons and changes nothing but visibility, so it can
// be repeated whenever the flags change. It needs all the button pointers to be set. The page
// selector and its step buttons are not handled here; build_toolbar leaves them to
// update_presentation_controls().
void Tv_vexor_98_main::arrange_toolbar_buttons() {
  method_button_->setVisible(m_.toolbar_method);
  acquire_button->setVisible(m_.toolbar_acquire);
  import_button->setVisible(m_.toolbar_import);
  start_button->setVisible(m_.toolbar_start);
  the_export_button->setVisible(m_.toolbar_export);
  workbook_button->setVisible(m_.toolbar_workbook);
  view_button->setVisible(m_.toolbar_view);
  autoscale_button->setVisible(m_.toolbar_autoscale);
  menu_button->setVisible(m_.toolbar_menu);
}

// ----- the designer's presentation and report -----

void Tv_vexor_98_main::append_presentation_commands(command_table& t, TPallax_designer& d) {
  // Gives the designer a way to fetch the picture of the main view without knowing the window. The
  // callback captures this, so it may only be called while the window exists.
  d.main_view_metafile = [this] { return main_view_metafile(); };
  // The handlers below capture ui and d by reference. Both names are themselves references, so the
  // handlers reach the service and the designer directly and stay valid after this function
  // returns, as long as those two objects live. The filter is a pointer to a string literal and is
  // copied.
  auto& ui = user_interaction_service();
  const QString menu = QStringLiteral("Presentation");
  const char* filter = "QUOR project (*.mvq);;Text file (*.txt);;All files (*)";
  t.push_back({"presentation.new", "New", menu, [&d, &ui, filter] {
                 if (auto f = ui.save_file("New presentation", filter, "")) d.new_presentation(*f);
               }});
  t.push_back({"presentation.load", "Load", menu, [this, &d, &ui, filter] {
                 if (auto f = ui.open_file_of_type("Load presentation", filter, "", 1)) {
                   // Passes on the index of the filter chosen in the dialog along with the path,
                   // so the loader knows which kind of file the user selected and does not have to
                   // rely on the path alone.
                   d.load_presentation(f->path, f->filter_index);
                   after_configuration_change();
                 }
               }});
  t.push_back({"presentation.save_as", "Save as ...", menu, [&d, &ui, filter] {
                 // Without a presentation there is nothing to save, so the handler returns before
                 // a file dialog appears. The other handlers that need a presentation start with
                 // the same test.
                 if (!d.the_presentation) return;
                 if (auto f = ui.save_file("Save presentation", filter, ""))
                   if (!d.the_presentation->save_presentation(*f))
                     show_error_message("Error: " + *f + " could not be written.");
               }});
  t.push_back({"presentation.add_configuration", "Add configuration to presentation", menu, [this, &d, &ui] {
                 if (!d.the_presentation) return;
                 // Proposes the file name without its folder: for a configuration file
                 // "data/glass.vx2" the input box starts with "glass.vx2".
                 const std::string proposed = std::filesystem::path(d.configuration_file).filename().string();
                 if (auto name =
                         ui.input_box("New presentation page", "Enter name of new presentation page: ", proposed)) {
                   d.add_configuration_to_presentation(*name);
                   setWindowTitle(qs(d.caption));
                 }
               }});
  // The check-mark function tests the pointer first, because it can be asked while no presentation
  // exists; the mark is then off.
  t.push_back({"presentation.automatic_save", "Automatically save configuration when presentation page changes", menu,
               [&d] { d.presentation().automatic_save_option = !d.presentation().automatic_save_option; }, {}, {},
               [&d] { return d.the_presentation && d.the_presentation->automatic_save_option; }});
  t.push_back({"presentation.pdf_document", "Generate PDF document of whole presentation", menu, [this, &d, &ui] {
                 if (!d.the_presentation) return;
                 if (auto f = ui.save_file("PDF document", "PDF document (*.pdf)", "")) {
                   std::string error;
                   const QRect r = Image1->page_rect();
                   // Passes the width-to-height ratio of the displayed page, so the PDF pages can
                   // match the screen. A page of 1600 by 1000 gives 1.6. The cast to double avoids
                   // integer division, which would give 1, and the height test avoids dividing by
                   // zero before the page has a size; 1.4 is used then.
                   if (!generate_pdf_presentation(d, *f, true, r.height() > 0 ? double(r.width()) / r.height() : 1.4,
                                                  &error))
                     show_error_message(error);
                   // Runs after a failed export as well, once the error has been shown.
                   after_configuration_change();
                 }
               }});
  t.push_back({.id = "presentation.prepare_report",
               .caption = QStringLiteral("Prepare PDF report of project"),
               .menu = menu,
               .handler =
                   [this, &d] {
                     if (!d.the_presentation) return;
                     // Walks through all presentation pages and, within each, all views of the
                     // configuration loaded for it. Two presentation pages with 3 and 1 views make
                     // 3 + 1 = 4 calls of add_page_to_report. The last presentation page is the
                     // one left selected.
                     for (int i = 0; i < static_cast<int>(d.presentation_page_names.size()); ++i) {
                       d.presentation_page_selected = i;
                       // The selected index takes effect only through this call, and the window
                       // must follow before the views are counted, since each presentation page
                       // can bring a different number of views.
                       d.update_presentation();
                       after_configuration_change();
                       for (int v = 0; v < d.views->page_count(); ++v) {
                         // grid_row counts from 1 while v counts from 0, so three views are
                         // visited as rows 1, 2 and 3. The view is redrawn before the page is
                         // added, so the report receives the current view and not the previous
                         // one.
                         d.views->grid_row = v + 1;
                         view_update();
                         d.add_page_to_report();
                       }
                     }
                   },
               .separator_before = true});
  t.push_back({"presentation.add_page_to_report", "Add page to PDF report", menu, [&d] { d.add_page_to_report(); }});
  t.push_back({"presentation.report_title", "Report title", menu, [&d] { d.the_report->edit_title(); }});
  t.push_back({"presentation.new_report", "New report", menu, [&d] { d.the_report->new_report(); }});
  t.push_back({"presentation.show_report", "Show PDF report", menu, [this, &d] {
                 auto* w = new Tv_report_list_window(d, false, this);
                 // Every click opens a new window, so each must delete itself when closed;
                 // otherwise closed windows would pile up as children of the main window until it
                 // ends.
                 w->setAttribute(Qt::WA_DeleteOnClose);
                 w->show();
               }});
  t.push_back({"presentation.show_presentation", "Show presentation", menu, [this, &d] {
                 // Same window class as for the report above; the second argument switches it to
                 // the presentation.
                 auto* w = new Tv_report_list_window(d, true, this);
                 w->setAttribute(Qt::WA_DeleteOnClose);
                 w->show();
               }});
  t.push_back({"presentation.generate_report", "Generate PDF report", menu, [&d, &ui] {
                 // With no views the handler ends before asking for a file name.
                 if (d.views->page_count() == 0) return;
                 if (auto f = ui.save_file("PDF report", "PDF document (*.pdf)", "")) {
                   QApplication::setOverrideCursor(Qt::WaitCursor);
                   std::string error;
                   const bool ok = generate_pdf_report(d, *f, &error);
                   // The cursor is restored before the result is examined, so an error message
                   // appears with the normal pointer. Override cursors are stacked by Qt, so each
                   // set needs exactly one restore.
                   QApplication::restoreOverrideCursor();
                   if (!ok) show_error_message(error);
                 }
               }});
}
