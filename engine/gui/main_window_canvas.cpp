// The engine main window's page canvas, which draws the current view page
// and takes clicks, drags and drops on it, and the window's view commands:
// stepping through views, view commands of the page, and the view's output
// to PDF, bitmaps, the clipboard, the printer and the presentation.

#include "engine/gui/main_window.h"

#include "engine/gui/fit_menu_entries.h"
#include "engine/gui/tool_dialogs.h"
#include "engine/gui/engine_dialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QDragEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/drawing_surface.h"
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
#include "core/program_settings.h"
#include "core/user_interaction.h"
#include "core/word_table.h"
#include "engine/config_db_engine.h"
#include "engine/drag_drop_routing.h"
#include "integral_quantities/gui/int_quant_windows.h"
#include "engine/gui/view_output.h"
#include "engine/gui/config_db_window.h"
#include "views/gui/video_player.h"
#include "views/gui/view_page_window.h"
#include "core/gui/object_window.h"
#include "engine/password_files.h"
#include "engine/engine_model.h"
#include "views/view_element.h"
#include "views/view_page.h"
#include "views/view_pages.h"
#include "engine/engine_automation.h"
#include "engine/parameter_fluctuation.h"
#include "core/gui/qt_strings.h"

drag_source layer_row_of(TVEXOR_98_main& m, const QMimeData* data) {
  if (!data || !data->hasFormat(QStringLiteral("application/x-layer-parameters"))) return {};
  const QList<QByteArray> items = data->data(QStringLiteral("application/x-layer-parameters")).split(' ');
  bool ok = false;
  const int index = items.isEmpty() ? -1 : items[0].toInt(&ok);
  if (!ok || index < 0) return {};
  return layer_row_source(m, index);
}

// ---------------------------------------------------------------------------
// main view

page_canvas::page_canvas(Tv_vexor_98_main& window, TVEXOR_98_main& model)
    : QWidget(&window), window_(window), m_(model) {
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(320, 220);
  setAcceptDrops(true);
}

QRect page_canvas::page_rect() const {
  QRect r = rect();
  if (m_.views && m_.views->scaling_mode() > 0 && m_.views->aspect_ratio() > 0.0f) {
    const double a = m_.views->aspect_ratio();
    if (static_cast<double>(r.width()) / std::max(1, r.height()) > a) {
      const int w = static_cast<int>(std::lround(a * r.height()));
      r = QRect((r.width() - w) / 2, 0, w, r.height());
    } else {
      const int h = static_cast<int>(std::lround(r.width() / a));
      r = QRect(0, (r.height() - h) / 2, r.width(), h);
    }
  }
  return r;
}

void page_canvas::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  if (loading_configuration || !m_.views) return;
  TView_list* page = m_.views->current_page();
  const QRect r = page_rect();
  if (!page) {
    painter.fillRect(r, Qt::white);
    return;
  }
  painter.translate(r.topLeft());
  draw_view_page(*page, painter, r.width(), r.height());
}

QPoint page_canvas::page_point(const QPoint& p) {
  const QRect r = page_rect();
  pixel_factor_x = 0.0001f * static_cast<float>(r.width());
  pixel_factor_y = 0.0001f * static_cast<float>(r.height());
  return p - r.topLeft();
}

void page_canvas::mousePressEvent(QMouseEvent* e) {
  const QPoint p = page_point(e->position().toPoint());
  const Qt::KeyboardModifiers k = e->modifiers();
  window_.view_command.clear();
  window_.view_command_parameter.clear();
  shift_sector = false;
  const bool pages = m_.views->page_count() > 0;
  if ((k & Qt::ControlModifier) || drawing().tablet_ctrl_down) {
    if (pages && window_.lock_allows()) m_.views->edit_object_at(p.x(), p.y());
    window_.view_update();
  } else if ((k & Qt::AltModifier) && !(k & Qt::ShiftModifier)) {
    if (pages && window_.lock_allows()) m_.views->paste_object_at(p.x(), p.y());
    window_.view_update();
  } else if ((k & Qt::ShiftModifier) || drawing().tablet_shift_down || drawing().tablet_shift_alt_down) {
    shift_action = m_.vexor_password.empty();
    shift_sector = (k & Qt::AltModifier) != 0 || drawing().tablet_shift_alt_down;
    shift_start_x = p.x();
    shift_start_y = p.y();
  } else if (e->button() == Qt::RightButton) {
    if (window_.lock_allows()) window_.show_object_tree();
  } else {
    slider_action = true;
    m_.views->object_click(p.x(), p.y(), false);
    window_.process_view_command();
    window_.refresh_labels();
    update();
  }
}

void page_canvas::mouseMoveEvent(QMouseEvent* e) {
  if (display_blocked) return;
  const QPoint p = page_point(e->position().toPoint());
  if (shift_action) {
    if (m_.views->page_count() > 0)
      m_.views->shift_object(shift_start_x, shift_start_y, p.x(), p.y(), shift_sector);
    shift_start_x = p.x();
    shift_start_y = p.y();
    update();
  } else if (slider_action) {
    m_.views->object_click(p.x(), p.y(), true);
    update();
  } else {
    m_.views->cursor(p.x(), p.y());
    window_.refresh_labels();
  }
}

void page_canvas::mouseReleaseEvent(QMouseEvent* e) {
  if (shift_action) {
    const QPoint p = page_point(e->position().toPoint());
    if (m_.views->page_count() > 0)
      m_.views->shift_object(shift_start_x, shift_start_y, p.x(), p.y(), shift_sector);
    shift_action = false;
    update();
  }
  slider_action = false;
}

void page_canvas::mouseDoubleClickEvent(QMouseEvent*) { window_.flip_tablet_panel_state(); }

void page_canvas::dragEnterEvent(QDragEnterEvent* event) {
  // Tree drags end in the tree's own routing; stack windows' layer rows land here.
  if (layer_row_of(m_, event->mimeData()).source || event->mimeData()->hasFormat("application/x-optics-object"))
    event->acceptProposedAction();
}

void page_canvas::dragMoveEvent(QDragMoveEvent* event) {
  if (layer_row_of(m_, event->mimeData()).source || event->mimeData()->hasFormat("application/x-optics-object"))
    event->acceptProposedAction();
}

void page_canvas::dropEvent(QDropEvent* event) {
  const drag_source source = layer_row_of(m_, event->mimeData());
  if (!source.source) return;
  event->acceptProposedAction();
  window_.route_drop_at(source, this, mapToGlobal(event->position().toPoint()));
}

// ----- main view -----

void Tv_vexor_98_main::view_update() {
  if (external_view_) external_view_->update();
  refresh_labels();
  if (m_.views->page_count() == 0) {
    Image1->update();
    return;
  }
  Image1->update();
}

void Tv_vexor_98_main::show_next_view() {
  const int n = m_.views->page_count();
  const int r = m_.views->grid_row;
  if (r < 1 || r > n) return;
  const int next = r == n ? 1 : r + 1;
  if (!m_.views->ok_to_show_view(next - 1)) return;
  m_.views->grid_row = next;
  m_.update_plot();
  m_.view_object_name.clear();
  m_.views->select_first_field();
  view_update();
}

void Tv_vexor_98_main::show_previous_view() {
  const int n = m_.views->page_count();
  const int r = m_.views->grid_row;
  if (r < 1 || r > n) return;
  const int previous = r == 1 ? n : r - 1;
  if (!m_.views->ok_to_show_view(previous - 1)) return;
  m_.views->grid_row = previous;
  m_.update_plot();
  m_.view_object_name.clear();
  m_.views->select_first_field();
  view_update();
}

void Tv_vexor_98_main::process_view_command() {
  // Elements leave their command in the model.
  if (view_command.empty()) view_command = m_.view_command;
  if (view_command_info.empty()) view_command_info = m_.view_command_info;
  m_.view_command.clear();
  m_.view_command_info.clear();
  const std::string c = view_command;
  if (c == "Automation") {
    m_.toggle_automation_timer();
  } else if (c == "Start button action") {
    start_button_click();
  } else if (c.size() > 5 && c.rfind("Load ", 0) == 0) {
    const std::string file = c.substr(5);
    if (std::filesystem::exists(file)) {
      load_configuration(file);
    } else {
      user_interaction_service().show_message(
          "VEXOR", "Error: the wanted configuration file \n\r" + file + "\n\rcould not be found.",
          message_kind::error);
    }
  } else if (c.rfind("SQL_load", 0) == 0) {
    // A configuration from the configuration database, left in a file.
    if (process_sql_load_command(m_, c)) {
      view_command_info = m_.view_command_info;
      m_.view_command_info.clear();
      after_configuration_change();
    }
  } else if (c.rfind("Shellexecute ", 0) == 0) {
    // The file (or web address) opens in the desktop's program for it; no
    // shell ever sees the text.
    const std::string target = c.substr(13);
    const QString t = qs(target);
    const bool address = t.startsWith("http://", Qt::CaseInsensitive) || t.startsWith("https://", Qt::CaseInsensitive);
    if (const std::string refusal = m_.external_file_refusal(target); !refusal.empty()) {
      message_board_message(refusal);
      user_interaction_service().show_message("VEXOR", refusal, message_kind::error);
    } else if (!user_interaction_service().open_with_desktop(
                   "VEXOR", (address ? QUrl(t) : QUrl::fromLocalFile(t)).toString(QUrl::FullyEncoded).toStdString()))
      user_interaction_service().show_message("VEXOR", "Error processing the command below:\n\r" + c,
                                              message_kind::error);
  } else if (c == "Variation") {
    m_.run_parameter_variation();
    view_update();
  } else if (c == "Fluctuation") {
    Repeatparameterfluctuation1Click(m_);
    view_update();
  } else if (c == "Acquire") {
    m_.automation_target().acquire_spectra();
    view_update();
  } else if (c == "Animation") {
    m_.repeat_parameter_animation();
  } else if (c == "Next presentation page") {
    m_.presentation_next();
  } else if (c == "Previous presentation page") {
    m_.presentation_previous();
  } else if (c == "Presentation start") {
    m_.presentation_start();
  }
  if (!view_command_info.empty()) {
    m_.caption = view_command_info;
    setWindowTitle(qs(view_command_info));
  }
  view_command.clear();
  view_command_parameter.clear();
  view_command_info.clear();
}

void Tv_vexor_98_main::activate_next_active_grid() {
  if (!m_.active_view_object())
    m_.views->find_first_active_grid();
  else
    m_.views->find_next_active_grid(m_.active_view_object());
  view_update();
}

// ----- view output -----

void Tv_vexor_98_main::save_view_as_pdf() {
  auto f = user_interaction_service().save_file("Save view as PDF", "PDF document (*.pdf)", "");
  if (!f) return;
  const QRect r = Image1->page_rect();
  output_view_to_pdf(m_, m_.views->grid_row, *f, static_cast<double>(r.width()) / std::max(1, r.height()));
}

void Tv_vexor_98_main::save_all_views_as_pdf() {
  if (m_.views->page_count() == 0) return;
  auto f = user_interaction_service().save_file("Save all views in one PDF", "PDF document (*.pdf)", "");
  if (!f) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  std::string error;
  const bool ok = output_all_views_to_pdf(m_, *f, &error);
  QApplication::restoreOverrideCursor();
  if (!ok) show_error_message(error);
}

void Tv_vexor_98_main::save_bitmap() {
  auto f = user_interaction_service().save_file("Save bitmap", "Jpeg file (*.jpg);;PNG file (*.png)", "");
  if (!f) return;
  std::string message;
  if (!save_view_to_picture(m_, *f, Image1->page_rect().size(), &message)) show_error_message(message);
}

void Tv_vexor_98_main::copy_to_clipboard() {
  const QByteArray svg = view_svg(m_, Image1->page_rect().size());
  if (svg.isEmpty()) return;
  auto* data = new QMimeData;
  data->setData(QStringLiteral("image/svg+xml"), svg);
  QApplication::clipboard()->setMimeData(data);
}

void Tv_vexor_98_main::copy_bitmap() {
  TView_list* page = m_.views->current_page();
  if (!page) return;
  QApplication::clipboard()->setImage(render_view_image(*page, Image1->page_rect().size()));
}

void Tv_vexor_98_main::print_view() {
  if (!m_.views->current_page()) {
    show_error_message("No view defined yet - nothing to print!");
    return;
  }
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageOrientation(m_.views->set_printer_orientation() == page_orientation::landscape
                                 ? QPageLayout::Landscape
                                 : QPageLayout::Portrait);
  if (user_interaction_service().interactive()) {
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted) return;
  }
  print_view_on(printer);
}

bool Tv_vexor_98_main::print_view_on(QPrinter& printer) {
  std::string message;
  if (::print_view(m_, printer, &message)) return true;
  show_error_message(message);
  return false;
}

// ----- the designer's presentation and report -----

std::vector<std::uint8_t> Tv_vexor_98_main::main_view_metafile() {
  TView_list* page = m_.views->current_page();
  if (!page) return {};
  m_.update_plot();
  const QRect r = Image1->page_rect();
  QImage measure(8, 8, QImage::Format_RGB32);
  QPainter painter(&measure);
  qt_drawing_surface surface(painter);
  return view_page_metafile(*page, std::max(1, r.width()), std::max(1, r.height()), &surface);
}
