// The engine main window's presentation look and page selector, the
// parameter animation, the window arrangement, the tablet key panel and the
// option dialogs and small commands of its menus.

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "core/asked_numbers.h"
#include "core/drawing_surface.h"
#include "core/folders.h"
#include "core/generations.h"
#include "core/gui/pen_dialog.h"
#include "core/gui/small_dialogs.h"
#include "core/program_settings.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "core/word_table.h"
#include "engine/gui/fit_menu_entries.h"
#include "engine/gui/engine_dialogs.h"
#include "engine/gui/main_window.h"
#include "engine/designer_model.h"
#include "fitting/fit_parameter.h"
#include "fitting/gui/fit_dialog.h"
#include "fitting/gui/fit_parameter_list_window.h"
#include "views/view_pages.h"
#include "core/gui/qt_strings.h"

namespace {

// The buttons of the tablet key panel, top to bottom.
const char* const tablet_captions[] = {"F7",           "Shift",       "Shift-alt",      "Ctrl",         "Menu",
                                       "Button panel", "Presentation", "Fit start/stop", "Time",         "Statusbar",
                                       "Page down",    "Page up",     "Auto scale",     "Restore graph", "Snap to grid",
                                       "F4",           "F5"};

}  // namespace

// ----- presentation -----

void Tv_vexor_98_main::show_presentation() {
  auto folder = user_interaction_service().choose_folder("Select presentation folder", m_.presentation_path);
  if (!folder) return;
  m_.open_presentation(*folder);
  update_presentation_controls();
}

void Tv_vexor_98_main::update_presentation_controls() {
  if (!presentation_pages) return;
  const auto* d = dynamic_cast<const TPallax_designer*>(&m_);
  const bool visible =
      m_.presentation_controls_visible || (d && d->the_presentation && !m_.presentation_page_names.empty());
  presentation_previous->setVisible(visible);
  presentation_pages_action_->setVisible(visible);
  presentation_next->setVisible(visible);
  const QSignalBlocker block(presentation_pages);
  presentation_pages->clear();
  for (const std::string& page : m_.presentation_page_names) presentation_pages->addItem(qs(page));
  if (m_.presentation_page_selected >= 0 && m_.presentation_page_selected < presentation_pages->count())
    presentation_pages->setCurrentIndex(m_.presentation_page_selected);
}

void Tv_vexor_98_main::flip_presentation_state() {
  const bool shown = isVisible();
  if (!(windowFlags() & Qt::FramelessWindowHint)) {
    setWindowFlag(Qt::FramelessWindowHint, true);
    Panel2->setVisible(false);
    m_.menu_visible = false;
    menuBar()->setVisible(false);
    refresh_check_mark("appearance.menu_visible_at_start");
  } else {
    // Only the border comes back; toolbar and menu are switched on apart.
    setWindowFlag(Qt::FramelessWindowHint, false);
  }
  if (shown) show();
}

void Tv_vexor_98_main::presentation_style() {
  m_.statusbar_visible = false;
  statusBar()->setVisible(false);
  m_.menu_visible = false;
  refresh_check_mark("appearance.statusbar");
  refresh_check_mark("appearance.menu_visible_at_start");
  Panel2->setVisible(false);
  const bool shown = isVisible();
  setWindowFlag(Qt::FramelessWindowHint, true);
  if (shown) show();
  view_update();
}

void Tv_vexor_98_main::laptop_presentation_style() {
  presentation_style();
  setGeometry(1, 1, 1024, 768);
}

// ----- animation and arrangement -----

void Tv_vexor_98_main::parameter_animation() {
  if (!m_.the_fit_parameters || !m_.parameter_animation_the_parameter) return;
  Tfit_parameter_selector selector(this);
  selector.setWindowTitle(QStringLiteral("Parameter variation: Animation"));
  selector.variation_flag = true;
  selector.re_scale();
  selector.min_editor->setText(qs(general_number_text(m_.parameter_animation_min, 7)));
  selector.max_editor->setText(qs(general_number_text(m_.parameter_animation_max, 7)));
  selector.no_points_editor->setText(QString::number(m_.parameter_animation_np));
  if (!process_fp_selector_dialog(*m_.the_fit_parameters, selector, m_.parameter_animation_the_parameter.get()))
    return;
  m_.start_parameter_animation(selector.min_editor->text().toStdString(), selector.max_editor->text().toStdString(),
                               selector.no_points_editor->text().toStdString());
}

void Tv_vexor_98_main::arrange_spectra_windows_and_layer_stacks() {
  QScreen* s = screen() ? screen() : QApplication::primaryScreen();
  const QRect r = s ? s->geometry() : QRect(0, 0, 1920, 1080);
  write_geometry_to_model();
  m_.arrange_spectra_windows_and_layer_stacks(r.width(), r.height());
}

// ----- tablet key panel -----

void Tv_vexor_98_main::build_tablet_panel() {
  tablet_panel = new QWidget(client_host_);
  tablet_panel->setObjectName(QStringLiteral("tablet_panel"));
  tablet_panel->setAutoFillBackground(true);
  QPalette p = tablet_panel->palette();
  p.setColor(QPalette::Window, QColor(50, 50, 50));
  tablet_panel->setPalette(p);
  auto* layout = new QVBoxLayout(tablet_panel);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(2);
  for (const char* caption : tablet_captions) {
    auto* b = new QPushButton(QString::fromUtf8(caption), tablet_panel);
    b->setObjectName(QStringLiteral("tablet_") + QString::fromUtf8(caption));
    b->setFlat(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    layout->addWidget(b);
    connect(b, &QPushButton::clicked, this, [this, c = QString::fromUtf8(caption)] { tablet_button_click(c); });
  }
  static_cast<QHBoxLayout*>(client_host_->layout())->addWidget(tablet_panel);
  tablet_panel->hide();
  update_tablet_captions();
}

QPushButton* Tv_vexor_98_main::tablet_button(const QString& caption) const {
  return tablet_panel ? tablet_panel->findChild<QPushButton*>(QStringLiteral("tablet_") + caption) : nullptr;
}

void Tv_vexor_98_main::flip_tablet_panel_state() { tablet_panel->setVisible(!tablet_panel->isVisible()); }

void Tv_vexor_98_main::update_tablet_captions() {
  const drawing_state& d = drawing();
  for (const char* caption : tablet_captions) {
    QPushButton* b = tablet_button(QString::fromUtf8(caption));
    const QString c = QString::fromUtf8(caption);
    const bool latched = (c == "Shift" && d.tablet_shift_down) || (c == "Shift-alt" && d.tablet_shift_alt_down) ||
                         (c == "Ctrl" && d.tablet_ctrl_down);
    b->setStyleSheet(latched ? QStringLiteral("color: rgb(255, 0, 0); font-weight: bold;")
                             : QStringLiteral("color: white;"));
  }
}

void Tv_vexor_98_main::send_key(int key) { process_key_input(key, Qt::NoModifier); }

void Tv_vexor_98_main::tablet_button_click(const QString& c) {
  drawing_state& d = drawing();
  // A latch switched on releases the other two.
  auto latch = [&](bool& flag) {
    flag = !flag;
    if (flag) {
      d.tablet_shift_down = &flag == &d.tablet_shift_down;
      d.tablet_shift_alt_down = &flag == &d.tablet_shift_alt_down;
      d.tablet_ctrl_down = &flag == &d.tablet_ctrl_down;
    }
    update_tablet_captions();
  };
  if (c == "F7") {
    send_key(Qt::Key_F7);
  } else if (c == "Shift") {
    latch(d.tablet_shift_down);
  } else if (c == "Shift-alt") {
    latch(d.tablet_shift_alt_down);
  } else if (c == "Ctrl") {
    latch(d.tablet_ctrl_down);
    if (tree_shown() && last_object_ && embedded_) process_treeview_click(last_object_);
  } else if (c == "Menu") {
    send_key(Qt::Key_M);
  } else if (c == "Button panel") {
    send_key(Qt::Key_B);
  } else if (c == "Presentation") {
    send_key(Qt::Key_P);
  } else if (c == "Fit start/stop") {
    send_key(Qt::Key_F);
  } else if (c == "Time") {
    send_key(Qt::Key_T);
  } else if (c == "Statusbar") {
    send_key(Qt::Key_S);
  } else if (c == "Page down") {
    send_key(Qt::Key_PageDown);
  } else if (c == "Page up") {
    send_key(Qt::Key_PageUp);
  } else if (c == "Snap to grid") {
    send_key(Qt::Key_G);
  } else if (c == "Auto scale" || c == "Restore graph") {
    const bool restore = c == "Restore graph";
    if (!tree_shown()) {
      if (restore)
        m_.views->repair();
      else
        m_.views->modify_selected_field(m_.view_object_name, 1);
      view_update();
    } else if (last_object_ && embedded_) {
      if (restore)
        last_object_->restore_graphics_parameters();
      else
        last_object_->auto_scale_graphics(true, true);
      last_object_->show();
      if (object_window* w = last_object_->window()) w->refresh();
    }
  } else if (c == "F4" || c == "F5") {
    const int key = c == "F4" ? Qt::Key_F4 : Qt::Key_F5;
    if (!tree_shown()) {
      send_key(key);
    } else if (embedded_) {
      // The embedded editor takes the key as if typed into it.
      QWidget* target = embedded_->focusWidget() ? embedded_->focusWidget() : embedded_.data();
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
      QApplication::sendEvent(target, &press);
      if (last_object_) last_object_->show();
    }
  }
}

// ----- option dialogs -----

void Tv_vexor_98_main::edit_fit_parameters() { ::edit_fit_parameters(m_, this); }

void Tv_vexor_98_main::edit_rating() {
  TRATING_DIALOG dialog(this);
  dialog.threshold = m_.rating_threshold;
  dialog.description = m_.rating_description;
  dialog.show_rating = m_.show_rating_flag;
  if (!dialog.user_interaction()) return;
  m_.rating_threshold = dialog.threshold;
  m_.rating_description = dialog.description;
  m_.show_rating_flag = dialog.show_rating;
  m_.compute_rating();
  m_.data_changed = true;
  refresh_labels();
}

void Tv_vexor_98_main::edit_toolbar() {
  TToolbar_dialog dialog(this);
  dialog.method = m_.toolbar_method;
  dialog.import_ = m_.toolbar_import;
  dialog.start = m_.toolbar_start;
  dialog.export_ = m_.toolbar_export;
  dialog.workbook = m_.toolbar_workbook;
  dialog.view = m_.toolbar_view;
  dialog.autoscale = m_.toolbar_autoscale;
  dialog.menu = m_.toolbar_menu;
  dialog.acquire = m_.toolbar_acquire;
  dialog.toolbarvisible = !Panel2->isHidden();
  if (!dialog.user_interaction()) return;
  m_.toolbar_method = dialog.method;
  m_.toolbar_import = dialog.import_;
  m_.toolbar_start = dialog.start;
  m_.toolbar_export = dialog.export_;
  m_.toolbar_workbook = dialog.workbook;
  m_.toolbar_view = dialog.view;
  m_.toolbar_autoscale = dialog.autoscale;
  m_.toolbar_menu = dialog.menu;
  m_.toolbar_acquire = dialog.acquire;
  Panel2->setVisible(dialog.toolbarvisible);
  arrange_toolbar_buttons();
}

void Tv_vexor_98_main::set_timer_parameters() {
  Tautomation_dialog dialog(this);
  dialog.my_caption = QStringLiteral("Automation");
  dialog.my_description = QStringLiteral("Automation parameters");
  dialog.interval = m_.automation_time_interval;
  dialog.time_maximum = m_.automation_maximum_time;
  dialog.autostart = m_.automation_autostart;
  dialog.cycle = m_.automation_cycle;
  dialog.logging = m_.automation_logging;
  dialog.log_file = m_.automation_log_file;
  dialog.clear_log_file = m_.automation_clear_log_file;
  if (!dialog.user_interaction()) return;
  m_.automation_time_interval = dialog.interval;
  m_.automation_maximum_time = dialog.time_maximum;
  m_.automation_autostart = dialog.autostart;
  m_.automation_cycle = dialog.cycle;
  m_.automation_logging = dialog.logging;
  m_.automation_log_file = dialog.log_file;
  m_.automation_clear_log_file = dialog.clear_log_file;
  m_.data_changed = true;
}

void Tv_vexor_98_main::select_database() {
  auto folder = user_interaction_service().choose_folder("Select database", program_wide_settings().database_path);
  m_.select_database(folder.value_or(""));
}

void Tv_vexor_98_main::main_window_dimensions() {
  auto& ui = user_interaction_service();
  QRect g = geometry();
  const char* prompts[4] = {"Left", "Top", "Width", "Height"};
  for (int i = 0; i < 4; ++i) {
    const int current = i == 0 ? g.left() : i == 1 ? g.top() : i == 2 ? g.width() : g.height();
    const auto answer = ask_integer(ui, "Main window dimensions", prompts[i], std::to_string(current), 1);
    if (!answer) continue;
    const std::int32_t v = *answer;
    // Each accepted value takes effect at once.
    if (i == 0) g.moveLeft(v);
    if (i == 1) g.moveTop(v);
    if (i == 2) g.setWidth(v);
    if (i == 3) g.setHeight(v);
    setGeometry(g);
    g = geometry();
  }
}

void Tv_vexor_98_main::laptop_dimensions() { setGeometry(1, 1, 1024, 768); }

void Tv_vexor_98_main::edit_language() {
  auto& ui = user_interaction_service();
  const auto v = ask_integer(ui, "Appearance", "Language: ", std::to_string(language), 1, 255, refusals_not_accepted("Language"));
  if (!v) return;
  language = *v;
  translate_controls();
  update_object_tree();
}

void Tv_vexor_98_main::flip_automatic_graphics_title_generation() {
  bool& skip = program_wide_settings().skip_automatic_graphics_title_generation;
  skip = !skip;
  drawing().skip_automatic_graphics_title_generation = skip;
  refresh_check_mark("appearance.automatic_graphics_titles");
  user_interaction_service().show_message("Appearance",
                                          caption_translation(skip ? "Automatic graphics title generation switched off!"
                                                       : "Automatic graphics title generation switched on!"),
                                          message_kind::information);
}

void Tv_vexor_98_main::show_configuration_history() {
  Tsnapshot_history_window history(m_.configuration_history_list, [this](const std::string& line) {
    release_last_object();
    m_.load_history_file(line);
  }, this);
  history.exec();
}

void Tv_vexor_98_main::from_database_template() {
  auto& ui = user_interaction_service();
  const std::string file = program_wide_settings().database_path + "/config_templates/template_overview.vx2";
  std::error_code ec;
  if (program_wide_settings().database_path.empty() || !std::filesystem::is_regular_file(file, ec)) {
    ui.show_message("VEXOR", "No templates found in database!", message_kind::error);
    return;
  }
  if (ui.confirm("VEXOR", "Are you sure to start with a new configuration? (Current configuration will be lost!)",
                 false))
    load_configuration(file);
}

void Tv_vexor_98_main::show_about_box() {
  auto* box = new TAboutBox(application_name() + "\nObject generation " + generation_text(program_object_version) +
                                "\nFile object generation " + generation_text(m_.last_file_object_version),
                            this);
  box->setObjectName(QStringLiteral("about_box"));
  box->show();
}

void Tv_vexor_98_main::append_option_commands(command_table& t) {
  const QString database = QStringLiteral("File actions > Options > Database");
  const QString appearance = QStringLiteral("File actions > Options > Appearance");
  auto& settings = program_wide_settings();
  t.push_back({"options.database.select", "Select database", database, [this] { select_database(); }});
  t.push_back({"options.database.keep_when_loading", "Do not change database when loading a new configuration",
               database,
               [&settings] {
                 bool& keep = settings.do_not_change_database_when_loading_configuration;
                 keep = !keep;
                 user_interaction_service().show_message(
                     "Database",
                     caption_translation(keep ? "Database is not changed when a new configuration is loaded"
                                  : "Database is eventually changed when a new configuration is loaded"),
                     message_kind::information);
               },
               {}, {}, [&settings] { return settings.do_not_change_database_when_loading_configuration; }});

  t.push_back({"appearance.main_window_dimensions", "Main window dimensions", appearance,
               [this] { main_window_dimensions(); }});
  t.push_back({"appearance.laptop_dimensions", "Laptop dimensions", appearance, [this] { laptop_dimensions(); }});
  t.push_back({"appearance.menu_visible_at_start", "Menu visible at start", appearance,
               [this] {
                 m_.menu_visible = !m_.menu_visible;
                 refresh_check_mark("appearance.menu_visible_at_start");
               },
               {}, {},
               [this] { return m_.menu_visible; }});
  t.push_back({"appearance.presentation_style", "Presentation style", appearance, [this] { presentation_style(); }});
  t.push_back({"appearance.laptop_presentation_style", "Laptop presentation style", appearance,
               [this] { laptop_presentation_style(); }});
  t.push_back({"appearance.suppress_thickness", "Suppress thickness information in layer stack views", appearance,
               [this] {
                 ::suppress_thickness_information_flag = !::suppress_thickness_information_flag;
                 view_update();
               },
               {}, {}, [] { return ::suppress_thickness_information_flag; }});
  t.push_back({"appearance.suppress_material_names", "Suppress material names in layer stack views", appearance,
               [this] {
                 ::suppress_material_information_flag = !::suppress_material_information_flag;
                 view_update();
               },
               {}, {}, [] { return ::suppress_material_information_flag; }});
  t.push_back({"appearance.pens", "Pens", appearance, [] { set_pen_properties(); }});
  t.push_back({"appearance.language", "Language", appearance, [this] { edit_language(); }});
  t.push_back({"appearance.automatic_graphics_titles", "Automatic graphics title generation", appearance,
               [this] { flip_automatic_graphics_title_generation(); }, {}, {},
               [] { return !program_wide_settings().skip_automatic_graphics_title_generation; }});

  t.push_back({"options.parameter_animation_interval", "Parameter animation interval",
               QStringLiteral("File actions > Options > Animation"),
               [this] { m_.edit_parameter_animation_interval(); }});
  t.push_back({"options.timer_parameters", "Timer parameters", QStringLiteral("File actions > Options > Automation"),
               [this] { set_timer_parameters(); }});
}
