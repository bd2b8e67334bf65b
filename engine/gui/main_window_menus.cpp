// The engine main window's menus and toolbar: the menu bar's entries,
// the toolbar's buttons and the designer's presentation menu.

#include "engine/gui/main_window.h"

#include "engine/gui/fit_menu_entries.h"
#include "engine/gui/tool_dialogs.h"
#include "engine/gui/engine_dialogs.h"

#include <QAction>
#include <QComboBox>
#include <QScreen>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCursor>
#include <QDesktopServices>
#include <QDrag>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QDragEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

#include "core/drawing_surface.h"
#include "core/folders.h"
#include "core/generations.h"
#include "core/gui/message_board_window.h"
#include "core/gui/qt_drawing_surface.h"
#include "engine/script_commands_automation.h"
#include "engine/cloud_access.h"
#include "engine/gui/presentation_output.h"
#include "engine/gui/cloud_access_window.h"
#include "engine/gui/config_db_window.h"
#include "engine/gui/customer_form_windows.h"
#include "engine/gui/report_list_window.h"
#include "engine/gui/trusted_folders_dialog.h"
#include "views/report_and_presentation.h"
#include "core/message_board.h"
#include "core/numeric_routines.h"
#include "core/program_settings.h"
#include "core/type_registry.h"
#include "core/user_interaction.h"
#include "optical_constants/data_factory.h"
#include "simulation/rtatr_spectrum.h"
#include "core/word_table.h"
#include "engine/config_db_engine.h"
#include "engine/drag_drop_routing.h"
#include "integral_quantities/gui/int_quant_windows.h"
#include "engine/gui/view_output.h"
#include "engine/gui/config_db_window.h"
#include "views/gui/video_player.h"
#include "views/gui/view_page_window.h"
#include "fitting/gui/slider_window.h"
#include "views/gui/workbook_window.h"
#include "core/gui/object_window.h"
#include "engine/designer_model.h"
#include "engine/password_files.h"
#include "engine/engine_model.h"
#include "acquisition/device_list.h"
#include "fitting/distribution_list.h"
#include "fitting/final_numbers.h"
#include "fitting/fit_parameter_list.h"
#include "fitting/fit_parameter_sets.h"
#include "fitting/optical_functions.h"
#include "fitting/master_list.h"
#include "fitting/special_computations.h"
#include "layers/layer_stack.h"
#include "optical_constants/material_list.h"
#include "layers/layer_stack_list.h"
#include "simulation/spectra_list.h"
#include "engine/tec5_settings.h"
#include "views/view_element.h"
#include "views/view_page.h"
#include "views/view_pages.h"
#include "engine/engine_automation.h"
#include "engine/parameter_fluctuation.h"

namespace {

const char* const not_built_tip = "Not available: this command is not built yet.";

QString qs(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

QAction* Tv_vexor_98_main::add(QMenu* menu, const QString& text, std::function<void()> action) {
  QAction* a = menu->addAction(text);
  connect(a, &QAction::triggered, this, [action = std::move(action)] { action(); });
  return a;
}

QAction* Tv_vexor_98_main::unbuilt(QMenu* menu, const QString& text) {
  QAction* a = menu->addAction(text);
  a->setEnabled(false);
  a->setToolTip(QString::fromUtf8(not_built_tip));
  a->setStatusTip(QString::fromUtf8(not_built_tip));
  return a;
}

void Tv_vexor_98_main::build_menus() {
  QMenuBar* bar = menuBar();
  auto redraw = [this] { view_update(); };

  File1 = bar->addMenu(QStringLiteral("File actions"));
  File1->setToolTipsVisible(true);
  QMenu* new_menu = File1->addMenu(QStringLiteral("New"));
  new_menu->setToolTipsVisible(true);
  add(new_menu, QStringLiteral("Start configuration"), [this] { start_configuration(); });
  add(new_menu, QStringLiteral("Empty configuration"), [this] { empty_configuration(); });
  add(new_menu, QStringLiteral("From database template"), [this] { from_database_template(); });
  add(new_menu, QStringLiteral("From Orvane website template"), [this] {
    release_last_object();
    if (auto* d = dynamic_cast<TPallax_designer*>(&m_))
      d->from_website_template();
    else
      load_website_template(m_, "vexor/", "template_overview.vx2", "___configuration_download.vx2");
    after_configuration_change();
  });
  add(File1, QStringLiteral("&Open..."), [this] { open_configuration(); })->setShortcut(QKeySequence::Open);
  add(File1, QStringLiteral("&Save"), [this] { save_configuration(); })->setShortcut(QKeySequence::Save);
  add(File1, QStringLiteral("Save &as..."), [this] { save_configuration_as(); });
  add(File1, QStringLiteral("Reload configuration"), [this] { reload_configuration(); });
  add(File1, QStringLiteral("Cloud (websites)"), [this] {
    Tcloud_access_dialog& sites = cloud_access_dialog();
    sites.my_boss = &m_;
    Tv_cloud_access_dialog dialog(sites, &m_, this);
    dialog.exec();
    after_configuration_change();
    setWindowTitle(qs(m_.caption));
  });
  add(File1, QStringLiteral("MySQL database"), [this] {
    // One configuration database window, kept while the main window lives.
    auto* w = findChild<config_db_window*>();
    if (!w) {
      w = new config_db_window(m_, this);
      w->setWindowFlag(Qt::Window);
    }
    w->show();
    w->raise();
  });
  QMenu* options = File1->addMenu(QStringLiteral("Options"));
  options->setToolTipsVisible(true);
  add(options, QStringLiteral("Password"), [this] {
    if (change_password(m_.vexor_password)) m_.data_changed = true;
  });
  add(options, QStringLiteral("Username"), [this] {
    if (auto a = user_interaction_service().input_box("Username", "Enter user name:", m_.username)) m_.username = *a;
  });
  add(options, QStringLiteral("Default home configuration"), [this] {
    std::string& home = program_wide_settings().default_home_configuration;
    if (auto a = user_interaction_service().input_box("Home configuration", "Enter path to home configuration: ",
                                                      home))
      home = *a;
  });
  add(options, QStringLiteral("Sample description"), [this] {
    if (auto a = user_interaction_service().input_box("Sample ID", "Enter the sample description",
                                                      m_.engine_settings::sample_description)) {
      m_.engine_settings::sample_description = *a;
      m_.sample_description_has_changed();
      refresh_labels();
    }
  });
  QAction* merge = add(options, QStringLiteral("Merge sample name and index"),
                       [this] { m_.merge_sample_name_and_index = !m_.merge_sample_name_and_index; });
  merge->setCheckable(true);
  merge->setChecked(m_.merge_sample_name_and_index);
  add(options, QStringLiteral("Trusted folders"), [this] {
    trusted_folders_dialog dialog(this);
    dialog.exec();
  });
  QMenu* automation = options->addMenu(QStringLiteral("Automation"));
  add(automation, QStringLiteral("Set script to be executed after loading"),
      [this] { m_.script_operations().set_after_loading_script(); });
  QMenu* acquisition = options->addMenu(QStringLiteral("Data acquisition"));
  QAction* save_acquired = add(acquisition, QStringLiteral("Save acquired spectra"),
                               [this] { m_.save_acquired_spectra = !m_.save_acquired_spectra; });
  QAction* acquire_at_steps = add(acquisition, QStringLiteral("Acquire spectra at automation steps"),
                                  [this] { m_.automation_acquire = !m_.automation_acquire; });
  QAction* fit_after_acquire = add(acquisition, QStringLiteral("Start fit after acquiring new spectra"),
                                   [this] { m_.start_fit_after_acquire = !m_.start_fit_after_acquire; });
  for (QAction* a : {save_acquired, acquire_at_steps, fit_after_acquire}) a->setCheckable(true);
  // The check marks follow the configuration (a loaded one sets them anew).
  connect(acquisition, &QMenu::aboutToShow, this, [this, save_acquired, acquire_at_steps, fit_after_acquire] {
    save_acquired->setChecked(m_.save_acquired_spectra);
    acquire_at_steps->setChecked(m_.automation_acquire);
    fit_after_acquire->setChecked(m_.start_fit_after_acquire);
  });
  QMenu* tec5 = acquisition->addMenu(QStringLiteral("Tec5"));
  add(tec5, QStringLiteral("Set initialization mode"), [] { set_tec5_ini_mode(); });
  add(tec5, QStringLiteral("Set default ini file"), [] { set_tec5_default_ini_file(); });
  add(tec5, QStringLiteral("Set ini file specific for this configuration"), [this] {
    if (set_tec5_specific_ini_file()) m_.data_changed = true;
  });
  add(options, QStringLiteral("Toolbar"), [this] { edit_toolbar(); });
  QMenu* fit_options = options->addMenu(QStringLiteral("Fit"));
  fit_options->setToolTipsVisible(true);
  add_fit_menu_entries(m_, this, fit_options, options, nullptr);
  add_external_fit_entries(fit_options);
  add(options, QStringLiteral("Rating"), [this] { edit_rating(); });
  add(options, QStringLiteral("Show rating settings"), [this] { show_rating_settings(); });
  QMenu* appearance = options->addMenu(QStringLiteral("Appearance"));
  appearance->setToolTipsVisible(true);
  build_option_menus(options, appearance);
  Statusbar1 = add(appearance, QStringLiteral("Statusbar"), [this] {
    statusBar()->setVisible(Statusbar1->isChecked());
    m_.statusbar_visible = Statusbar1->isChecked();
  });
  Statusbar1->setCheckable(true);
  Statusbar1->setChecked(m_.statusbar_visible);
  QAction* auto_update = add(appearance, QStringLiteral("Automatic update after loading"), [] {
    program_wide_settings().automatic_update_after_loading = !program_wide_settings().automatic_update_after_loading;
  });
  auto_update->setCheckable(true);
  auto_update->setChecked(program_wide_settings().automatic_update_after_loading);
  add_appearance_entries(appearance);
  add_text_entries(appearance);
  QMenu* optical_model = options->addMenu(QStringLiteral("Optical model"));
  add(optical_model, QStringLiteral("Set minimum value for gamma in OJL models"), [this] { set_minimum_ojl_gamma(); });
  QMenu* board = options->addMenu(QStringLiteral("Message board"));
  add(board, QStringLiteral("Show"), [this] { show_message_board(true); });
  add(board, QStringLiteral("Hide"), [this] { show_message_board(false); });
  QAction* ask = add(options, QStringLiteral("Do not ask if the user really wants to exit"), [] {
    program_wide_settings().do_not_ask_if_exit = !program_wide_settings().do_not_ask_if_exit;
  });
  ask->setCheckable(true);
  ask->setChecked(program_wide_settings().do_not_ask_if_exit);
  QMenu* debug = options->addMenu(QStringLiteral("Debug info"));
  add(debug, QStringLiteral("On"), [] { debug_info_in_message_board = read_debug_info = true; });
  add(debug, QStringLiteral("Off"), [] { debug_info_in_message_board = read_debug_info = false; });
  QMenu* report = File1->addMenu(QStringLiteral("report"));
  report->setToolTipsVisible(true);
  add(report, QStringLiteral("Configuration information"), [this] { configuration_information(); });
  add(report, QStringLiteral("views to PDF file"), [this] { save_all_views_as_pdf(); });
  add(report, QStringLiteral("Object data to workbook"), [this] { m_.object_data_to_workbook(); });
  add(File1, QStringLiteral("Exit"), [this] { close(); });
  if (auto* d = dynamic_cast<TPallax_designer*>(&m_)) build_presentation_menu(*d);
  File1->addSeparator();
  for (int k = 0; k < 6; ++k) recent_entries.push_back(add(File1, QStringLiteral("---"), [this, k] { load_recent(k); }));

  Objects1 = bar->addMenu(QStringLiteral("&Objects"));
  auto show_list = [this](auto get) {
    return [this, get] {
      if (!lock_allows()) return;
      if (vexor_object* o = get()) o->show_in_new_window();
    };
  };
  add(Objects1, QStringLiteral("&Materials"), show_list([this] { return static_cast<vexor_object*>(m_.the_df_list.get()); }));
  add(Objects1, QStringLiteral("&Spectra"), show_list([this] { return static_cast<vexor_object*>(m_.the_spectra.get()); }));
  add(Objects1, QStringLiteral("&Fit parameters"),
      show_list([this] { return static_cast<vexor_object*>(m_.the_fit_parameters.get()); }));
  add(Objects1, QStringLiteral("Distributions"),
      show_list([this] { return static_cast<vexor_object*>(m_.distributions.get()); }));
  add(Objects1, QStringLiteral("Layer stacks"), show_list([this] { return static_cast<vexor_object*>(m_.stacks.get()); }));
  add(Objects1, QStringLiteral("Master parameters"),
      show_list([this] { return static_cast<vexor_object*>(m_.masters.get()); }));
  add(Objects1, QStringLiteral("Views"), show_list([this] { return static_cast<vexor_object*>(m_.views.get()); }));
  add(Objects1, QStringLiteral("Fit parameter sets"),
      show_list([this] { return static_cast<vexor_object*>(m_.fp_sets.get()); }));
  add(Objects1, QStringLiteral("Spectrometers"),
      show_list([this] { return static_cast<vexor_object*>(m_.the_spectrometers.get()); }));
  add(Objects1, QStringLiteral("Optical functions"),
      show_list([this] { return static_cast<vexor_object*>(m_.the_functions.get()); }));
  add(Objects1, QStringLiteral("Special computations"),
      show_list([this] { return static_cast<vexor_object*>(m_.the_special_computations.get()); }));
  add(Objects1, QStringLiteral("Message board"), [this] {
    if (lock_allows()) show_message_board(true);
  });

  QMenu* range = bar->addMenu(QStringLiteral("&Range"));
  range->setToolTipsVisible(true);
  add(range, QStringLiteral("&Range"), [this] {
    m_.set_global_range();
    view_update();
  });
  QMenu* fit = bar->addMenu(QStringLiteral("&Fit"));
  add(fit, QStringLiteral("&Start"), [this] {
    if (!m_.fitting()) m_.global_start();
    refresh_labels();
  });
  add(fit, QStringLiteral("St&op"), [this] {
    m_.global_stop();
    refresh_labels();
  });
  QMenu* fp_set = fit->addMenu(QStringLiteral("Fit &parameter set"));
  add(fp_set, QStringLiteral("&Load"), [this] {
    if (auto f = user_interaction_service().open_file("Load fit parameter set",
                                                      "Fit parameter sets (*.fps *.fp2 *.fp);;All files (*)", "")) {
      m_.load_fit_parameter_set(*f);
      m_.update_data();
      view_update();
    }
  });
  add(fp_set, QStringLiteral("&Store"), [this] {
    if (auto f = user_interaction_service().save_file("Store fit parameter set",
                                                      "Fit parameter sets (*.fps);;All files (*)", ""))
      m_.store_fit_parameter_set(*f);
  });

  Actions1 = bar->addMenu(QStringLiteral("Actions"));
  Actions1->setToolTipsVisible(true);
  // "&Acquire" is kept hidden, as the toolbar's button does the same.
  add(Actions1, QStringLiteral("&Acquire"), [this] { acquire_new_spectra(); })->setVisible(false);
  add(Actions1, QStringLiteral("&Copy to clipboard"), [this] { copy_to_clipboard(); });
  add(Actions1, QStringLiteral("Copy bitmap"), [this] { copy_bitmap(); });
  add(Actions1, QStringLiteral("Save bitmap"), [this] { save_bitmap(); });
  add(Actions1, QStringLiteral("Save view as PDF"), [this] { save_view_as_pdf(); });
  add(Actions1, QStringLiteral("Save all views in one PDF"), [this] { save_all_views_as_pdf(); });
  add(Actions1, QStringLiteral("Print"), [this] { print_view(); })->setShortcut(QKeySequence::Print);
  View1 = Actions1->addMenu(QStringLiteral("View"));
  View1->setToolTipsVisible(true);
  add(View1, QStringLiteral("Edit current view"), [this] {
    if (lock_allows()) m_.views->edit_current_view();
  });
  for (const char* type : {"Lines", "Text view", "Metafile view", "Workbook graph (columns)",
                           "Workbook graph (rows)", "Jump to configuration"}) {
    static const std::map<std::string, std::string> captions{
        {"Lines", "Add lines"},
        {"Text view", "Add text line"},
        {"Metafile view", "Add metafile view"},
        {"Workbook graph (columns)", "Add workbook display (columns)"},
        {"Workbook graph (rows)", "Add workbook display (rows)"},
        {"Jump to configuration", "Add jump"}};
    const QString caption = qs(captions.at(type));
    if (object_types().knows(view_element_family, type)) {
      add(View1, caption, [this, t = std::string(type)] {
        m_.views->add_view_object(t);
        view_update();
      });
    } else {
      unbuilt(View1, caption);
    }
  }
  add(View1, QStringLiteral("Create view of spectra"), [this] {
    m_.views->create_view_of_spectra();
    m_.views->select_first_field();
    update_object_tree();
    view_update();
  });
  add(View1, QStringLiteral("Create view of optical constants"), [this] {
    m_.views->create_view_of_optical_constants();
    m_.views->select_first_field();
    update_object_tree();
    view_update();
  });
  add(View1, QStringLiteral("Autoscale view graphs"), [this] {
    m_.views->autoscale_fields();
    view_update();
  });
  add(View1, QStringLiteral("Snap to grid points"), [this] {
    m_.views->snap_to_grids();
    view_update();
  });
  add(View1, QStringLiteral("Repair current view"), [this] {
    m_.views->repair();
    view_update();
  });
  add(View1, QStringLiteral("Open external view"), [this] { open_external_view(); });
  add(View1, QStringLiteral("Show presentation"), [this] { show_presentation(); });
  add(View1, QStringLiteral("Next view"), [this] { show_next_view(); });
  add(View1, QStringLiteral("Previous view"), [this] { show_previous_view(); });
  QMenu* fit_settings = Actions1->addMenu(QStringLiteral("Fit settings"));
  add(fit_settings, QStringLiteral("Freeze all fit parameters"), [this] { m_.the_fit_parameters->freeze_all(); });
  add_fit_menu_entries(m_, this, nullptr, nullptr, Actions1);
  add_fit_setting_entries(fit_settings, Actions1);
  add(Actions1, QStringLiteral("Parameter animation"), [this] { parameter_animation(); });
  add(Actions1, QStringLiteral("Repeat parameter animation"), [this] { m_.repeat_parameter_animation(); });
  add(Actions1, QStringLiteral("Arrange spectra windows and layer stacks"),
      [this] { arrange_spectra_windows_and_layer_stacks(); });
  QMenu* spectra_menu = Actions1->addMenu(QStringLiteral("Spectra"));
  add(spectra_menu, QStringLiteral("Show spectra windows"), [this] { m_.show_spectra(); });
  add(spectra_menu, QStringLiteral("Hide spectra windows"), [this] { m_.hide_spectra(); });
  QMenu* spectra_import = spectra_menu->addMenu(QStringLiteral("Import"));
  QMenu* spectra_export = spectra_menu->addMenu(QStringLiteral("Export"));
  add_tool_menu_entries(m_, Actions1, spectra_import, spectra_export, [this] {
    refresh_labels();
    view_update();
  });
  add_customer_database_menu_entries(m_, this, spectra_import, spectra_export, options, [this] {
    refresh_labels();
    view_update();
  });
  add_spectra_entries(spectra_menu);
  add(Actions1, QStringLiteral("Clear error messages"), [] { error_messages_clear(); });
  add(Actions1, QStringLiteral("Recover script execution"), [this] { m_.script_operations().recover_script_execution(); });
  add(Actions1, QStringLiteral("Update"), [this, redraw] {
    m_.update_data();
    redraw();
  });

  QMenu* tools = bar->addMenu(QStringLiteral("Tools"));
  tools->setToolTipsVisible(true);
  add(tools, QStringLiteral("Data Factory"), [this] {
    if (!y_field1_) {
      y_field1_ = std::make_unique<Ty_field1>();
      y_field1_->owner = &m_;
    }
    y_field1_->show();
  });
  QMenu* hidden_help = bar->addMenu(QStringLiteral("Help"));
  hidden_help->menuAction()->setVisible(false);
  add_tool_entries(tools, hidden_help);

  QMenu* snapshots = bar->addMenu(QStringLiteral("Snapshot"));
  add(snapshots, QStringLiteral("Snapshot"), [this] { m_.history_snapshot(); });
  add(snapshots, QStringLiteral("Last snapshot"), [this] { m_.back_to_last_snapshot(); });
  add(snapshots, QStringLiteral("Snapshot history"), [this] { show_configuration_history(); });

  add_help_entries(bar->addMenu(QStringLiteral("?")));
}

void Tv_vexor_98_main::acquire_new_spectra() {
  m_.automation_target().acquire_spectra();
  view_update();
}

void Tv_vexor_98_main::build_toolbar() {
  Panel2 = addToolBar(QStringLiteral("Toolbar"));
  Panel2->setMovable(false);
  // The button carries no action of its own: disabled, its tip says where
  // a method (a configuration) is opened.
  method_button_ = Panel2->addAction(QStringLiteral("Method"));
  method_button_->setEnabled(false);
  method_button_->setToolTip(QStringLiteral("No action of its own: a method (configuration) is opened with File actions > Open"));
  acquire_button = Panel2->addAction(QStringLiteral("Acquire"), this, [this] { acquire_new_spectra(); });
  acquire_button->setToolTip(QStringLiteral("Acquire new spectra"));
  import_button = Panel2->addAction(QStringLiteral("Import"), this, [this] { import_button_click(); });
  import_button->setToolTip(QStringLiteral("Import measured spectra"));
  start_button = Panel2->addAction(QStringLiteral("Start"), this, [this] { start_button_click(); });
  start_button->setToolTip(QStringLiteral("Start the automatic fit"));
  the_export_button = Panel2->addAction(QStringLiteral("Export"), this, [this] { export_button_click(); });
  the_export_button->setToolTip(QStringLiteral("Export the results of the fit to the workbook"));
  Panel2->addSeparator();
  workbook_button = Panel2->addAction(QStringLiteral("Workbook"), this, [this] { show_workbook(); });
  workbook_button->setToolTip(QStringLiteral("Open the workbook"));
  view_button = Panel2->addAction(QStringLiteral("View"), this, [this] { show_next_view(); });
  view_button->setToolTip(QStringLiteral("Jump to next view"));
  autoscale_button = Panel2->addAction(QStringLiteral("Autoscale"), this, [this] {
    m_.views->autoscale_fields();
    view_update();
  });
  autoscale_button->setToolTip(QStringLiteral("Autoscale all graphs in the current view"));
  // The presentation's page selector and step buttons sit in the middle.
  auto* spacer = new QWidget(Panel2);
  spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  Panel2->addWidget(spacer);
  presentation_previous = Panel2->addAction(QStringLiteral("<"), this, [this] { m_.presentation_previous(); });
  presentation_previous->setToolTip(QStringLiteral("Previous presentation page"));
  presentation_pages = new QComboBox(Panel2);
  presentation_pages->setObjectName(QStringLiteral("presentation_pages"));
  presentation_pages->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  presentation_pages->setMinimumContentsLength(16);
  presentation_pages_action_ = Panel2->addWidget(presentation_pages);
  connect(presentation_pages, &QComboBox::activated, this, [this](int index) { m_.presentation_select(index); });
  presentation_next = Panel2->addAction(QStringLiteral(">"), this, [this] { m_.presentation_next(); });
  presentation_next->setToolTip(QStringLiteral("Next presentation page"));
  auto* spacer2 = new QWidget(Panel2);
  spacer2->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  Panel2->addWidget(spacer2);
  menu_button = Panel2->addAction(QStringLiteral("Menu"), this, [this] {
    if (menuBar()->isVisible()) {
      menuBar()->setVisible(false);
    } else if (lock_allows()) {
      menuBar()->setVisible(true);
    }
  });
  arrange_toolbar_buttons();
  update_presentation_controls();
}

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

void Tv_vexor_98_main::build_presentation_menu(TPallax_designer& d) {
  d.main_view_metafile = [this] { return main_view_metafile(); };
  auto& ui = user_interaction_service();
  QMenu* menu = menuBar()->addMenu(QStringLiteral("Presentation"));
  const char* filter = "QUOR project (*.mvq);;Text file (*.txt);;All files (*)";
  add(menu, QStringLiteral("New"), [this, &d, &ui, filter] {
    if (auto f = ui.save_file("New presentation", filter, "")) d.new_presentation(*f);
  });
  add(menu, QStringLiteral("Load"), [this, &d, &ui, filter] {
    if (auto f = ui.open_file_of_type("Load presentation", filter, "", 1)) {
      d.load_presentation(f->path, f->filter_index);
      after_configuration_change();
    }
  });
  add(menu, QStringLiteral("Save as ..."), [&d, &ui, filter] {
    if (!d.the_presentation) return;
    if (auto f = ui.save_file("Save presentation", filter, ""))
      if (!d.the_presentation->save_presentation(*f)) show_error_message("Error: " + *f + " could not be written.");
  });
  add(menu, QStringLiteral("Add configuration to presentation"), [this, &d, &ui] {
    if (!d.the_presentation) return;
    const std::string proposed = std::filesystem::path(d.configuration_file).filename().string();
    if (auto name = ui.input_box("New presentation page", "Enter name of new presentation page: ", proposed)) {
      d.add_configuration_to_presentation(*name);
      setWindowTitle(qs(d.caption));
    }
  });
  QAction* automatic = add(menu, QStringLiteral("Automatically save configuration when presentation page changes"),
                           [&d] { d.presentation().automatic_save_option = !d.presentation().automatic_save_option; });
  automatic->setCheckable(true);
  connect(menu, &QMenu::aboutToShow, this, [automatic, &d] {
    automatic->setChecked(d.the_presentation && d.the_presentation->automatic_save_option);
  });
  add(menu, QStringLiteral("Generate PDF document of whole presentation"), [this, &d, &ui] {
    if (!d.the_presentation) return;
    if (auto f = ui.save_file("PDF document", "PDF document (*.pdf)", "")) {
      std::string error;
      const QRect r = Image1->page_rect();
      if (!generate_pdf_presentation(d, *f, true, r.height() > 0 ? double(r.width()) / r.height() : 1.4, &error))
        show_error_message(error);
      after_configuration_change();
    }
  });
  menu->addSeparator();
  add(menu, QStringLiteral("Prepare PDF report of project"), [this, &d] {
    if (!d.the_presentation) return;
    for (int i = 0; i < static_cast<int>(d.presentation_page_names.size()); ++i) {
      d.presentation_page_selected = i;
      d.update_presentation();
      after_configuration_change();
      for (int v = 0; v < d.views->page_count(); ++v) {
        d.views->grid_row = v + 1;
        view_update();
        d.add_page_to_report();
      }
    }
  });
  add(menu, QStringLiteral("Add page to PDF report"), [&d] { d.add_page_to_report(); });
  add(menu, QStringLiteral("Report title"), [&d] { d.the_report->edit_title(); });
  add(menu, QStringLiteral("New report"), [&d] { d.the_report->new_report(); });
  add(menu, QStringLiteral("Show PDF report"), [this, &d] {
    auto* w = new Tv_report_list_window(d, false, this);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
  });
  add(menu, QStringLiteral("Show presentation"), [this, &d] {
    auto* w = new Tv_report_list_window(d, true, this);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
  });
  add(menu, QStringLiteral("Generate PDF report"), [&d, &ui] {
    if (d.views->page_count() == 0) return;
    if (auto f = ui.save_file("PDF report", "PDF document (*.pdf)", "")) {
      QApplication::setOverrideCursor(Qt::WaitCursor);
      std::string error;
      const bool ok = generate_pdf_report(d, *f, &error);
      QApplication::restoreOverrideCursor();
      if (!ok) show_error_message(error);
    }
  });
}
