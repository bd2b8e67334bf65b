/*
 * Provides the list window of the special computations, the canvas that draws one of them and the
 * dialogs that edit them. The list window sends edits, exports and updates to the list or to its
 * current item. The canvas sets up a page that fits the computation's axes and lets the
 * computation draw itself there. The colour box dialog serves plain boxes and two fluctuation
 * kinds with one set of controls, hiding what a kind does not use. The install function registers
 * the window and an editor callback that chooses a dialog by the computation's type and writes
 * values back after the dialog is accepted.
 */
#include "fitting/gui/special_computation_windows.h"

#include "fitting/gui/edit_values.h"

#include <algorithm>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTableWidget>

#include "core/gui/command_table.h"
#include "core/drawing_surface.h"
#include "core/gui/qt_drawing_surface.h"
#include "core/plot_parameters.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "fitting/gui/parameter_list_windows.h"
#include "fitting/gui/variation_dialog.h"
#include "fitting/parameter_variation.h"
#include "spectra/formula_field.h"

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

// ---------------------------------------------------------------------------
// list window

Tv_special_computations_list::Tv_special_computations_list(nv_special_computations_list& list)
    : Tv_generic_list(list, list), computations(list) {
  // Replaces the entries the generic window put there. The empty strings are entries too, so they
  // count in the combo's index: "Parameter variation" has index 4, not 3.
  Type_selection->clear();
  for (const char* t : {"Color box", "Optical function fluctuation", "Function fluctuation", "", "Parameter variation",
                        "2 parameter variation", "", "Polynomial fit"})
    Type_selection->addItem(QString::fromUtf8(t));
  Type_selection->setCurrentIndex(0);
  add_commands({
      {"export.to_workbook", "to workbook", "Export",
       [this] {
         // Without a current computation the export commands do nothing.
         if (generic_special_computation* c = current_item()) c->export_to_workbook();
       }},
      {"export.to_ascii_file", "to ASCII file", "Export",
       [this] {
         if (generic_special_computation* c = current_item()) c->export_to_file();
       }},
  });
  // Update: the generic update, then every computation anew.
  update_also(*this, [this] {
    computations.explicit_update_data();
    set_grid();
  });
  // Room for names and type names.
  if (computations.col_widths.size() < 3) computations.col_widths.resize(3, 64);
  // A list without stored widths ends up with 64, 200 and 220, while a wider column keeps its
  // width. The widths belong to the list object and are set before set_grid() builds the grid from
  // it.
  computations.col_widths[1] = std::max(computations.col_widths[1], 200);
  computations.col_widths[2] = std::max(computations.col_widths[2], 220);
  // Cell edits go to the item's accept_value (in place of the generic rename).
  take_cell_edits([this](int row, int col, const std::string& text) {
    // Rows that hold no computation give null here, and an edit there is dropped.
    if (computations.computation(row)) computations.gridSetEditText(col, row, text);
  });
  set_grid();
}

generic_special_computation* Tv_special_computations_list::current_item() {
  // Computations are addressed from 1, grid rows from 0. With no current cell this asks for number
  // 0.
  return computations.computation(grid->currentRow() + 1);
}

// ---------------------------------------------------------------------------
// drawing

special_computation_canvas::special_computation_canvas(generic_special_computation& computation, QWidget* parent)
    : QWidget(parent), computation_(computation) {
  // Tells Qt that the widget paints its whole area, so the background is not erased first.
  // paintEvent() therefore has to fill the full rectangle before it draws.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

// The page size belongs to a drawing state shared beyond this widget. It is saved, set for this
// picture and put back at the end; a return added in between would leave the wrong size for the
// next drawing.
void special_computation_canvas::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  // The page the plot parameters span: the axes with room for labels and title.
  const xy_plotparameter_object* p = nullptr;
  // The two casts are independent, and a computation matching neither leaves p null, which selects
  // the fixed 297 by 210 page.
  if (auto* box = dynamic_cast<color_box*>(&computation_)) p = box->graphics_parameters.get();
  if (auto* poly = dynamic_cast<polynomial_fit*>(&computation_)) p = poly->the_polynome->plotpara.get();
  drawing_state& d = drawing();
  const float w = d.pagewidth, h = d.pageheight;
  // With an x axis at offset 30 and length 100 the page is 150 wide. The same figures for the y
  // axis give a height of 155, the larger margin leaving room for the title.
  d.pagewidth = p ? p->x_axis->offset + p->x_axis->len + 20.0f : 297.0f;
  d.pageheight = p ? p->y_axis->offset + p->y_axis->len + 25.0f : 210.0f;
  {
    // The inner block ends the scope and then the surface before the page size is put back and
    // before the painter they draw on is destroyed.
    qt_drawing_surface surface(painter);
    drawing_target_scope scope(&surface, &surface, 0, 0, width(), height());
    fit_area_to_page(5);
    drawing().paint_mode = 1;
    select_pen(1);
    computation_.draw_it();
  }
  d.pagewidth = w;
  d.pageheight = h;
}

// ---------------------------------------------------------------------------
// colour box dialog

std::vector<std::string>& Tcolor_box_dial::spectrum_names() {
  // One vector is shared by the dialogs and filled from outside through the returned reference. A
  // dialog copies the names when it is built, so later changes do not show in an open one.
  static std::vector<std::string> names;
  return names;
}

Tcolor_box_dial::Tcolor_box_dial(color_box& b, QWidget* parent) : TBasic_dialog(parent), box(b) {
  // This flag decides which rows are laid out, which labels are used and which values are written
  // back. It is set before the first control is made because the layout depends on it.
  fluctuation_variant = dynamic_cast<optical_function_fluctuation*>(&b) || dynamic_cast<function_fluctuation*>(&b);
  const bool formulas = dynamic_cast<function_fluctuation*>(&b) != nullptr;
  auto* computation = new QGroupBox(QStringLiteral("Computation"), this);
  auto* cf = new QFormLayout(computation);
  spectrum_selector = new QComboBox(computation);
  // A spectrum name missing from the list can still be typed, and setEditText() can show the box's
  // stored name even when it is not an entry.
  spectrum_selector->setEditable(true);
  for (const std::string& n : spectrum_names()) spectrum_selector->addItem(q(n));
  spectrum_label = new QLabel(QStringLiteral("Spectrum:"), computation);
  cf->addRow(spectrum_label, spectrum_selector);
  fx_label = new QLabel(formulas ? QStringLiteral("Function x") : QStringLiteral("Optical function x:"), computation);
  fy_label = new QLabel(formulas ? QStringLiteral("Function y") : QStringLiteral("Optical function y:"), computation);
  fx_edit = new QLineEdit(computation);
  fy_edit = new QLineEdit(computation);
  // The unused controls are still created, so the copying methods need no null checks. They are
  // hidden because a child widget outside a layout would otherwise appear at the group's top left
  // corner.
  if (fluctuation_variant) {
    cf->addRow(fx_label, fx_edit);
    cf->addRow(fy_label, fy_edit);
  } else {
    fx_label->hide();
    fy_label->hide();
    fx_edit->hide();
    fy_edit->hide();
  }
  count_label = new QLabel(QStringLiteral("Number of fluctuations:"), computation);
  count_edit = new QLineEdit(computation);
  cf->addRow(count_label, count_edit);
  automatic_box = new QCheckBox(QStringLiteral("Automatic re-computation"), computation);
  cf->addRow(automatic_box);
  average_box = new QCheckBox(QStringLiteral("Compute average spectrum"), computation);
  export_edit = new QLineEdit(computation);
  systematic_box = new QCheckBox(QStringLiteral("Systematic variation"), computation);
  if (!fluctuation_variant) {
    cf->addRow(average_box);
    cf->addRow(QStringLiteral("Export average spectrum to"), export_edit);
    cf->addRow(systematic_box);
  } else {
    spectrum_label->hide();
    spectrum_selector->hide();
    average_box->hide();
    export_edit->hide();
    systematic_box->hide();
  }
  content_layout()->addWidget(computation);

  auto* target = new QGroupBox(QStringLiteral("Target box"), this);
  auto* tg = new QGridLayout(target);
  targetbox_box = new QCheckBox(QStringLiteral("Display target box"), target);
  tg->addWidget(targetbox_box, 0, 0, 1, 4);
  // Label and editor are taken as references to pointers, so the helper fills the dialog's
  // members. The editor goes into the column after the label, which is why the calls use columns 0
  // and 2.
  auto edit_with = [&](QLabel*& label, QLineEdit*& e, const QString& text, int row, int col) {
    label = new QLabel(text, target);
    e = new QLineEdit(target);
    tg->addWidget(label, row, col);
    tg->addWidget(e, row, col + 1);
  };
  // The fluctuation kinds use the same four limits as a plain box, but as x and y ranges instead
  // of a* and b*.
  edit_with(amin_label, amin, fluctuation_variant ? "x range min:" : "a* min:", 1, 0);
  edit_with(amax_label, amax, fluctuation_variant ? "x range max:" : "a* max:", 1, 2);
  edit_with(bmin_label, bmin, fluctuation_variant ? "y range min:" : "b* min:", 2, 0);
  edit_with(bmax_label, bmax, fluctuation_variant ? "y range max:" : "b* max:", 2, 2);
  auto* rgb = new QHBoxLayout;
  r_edit = new QLineEdit(target);
  g_edit = new QLineEdit(target);
  b_edit = new QLineEdit(target);
  for (auto [label, e] : {std::pair{"R", r_edit}, {"G", g_edit}, {"B", b_edit}}) {
    rgb->addWidget(new QLabel(QString::fromUtf8(label), target));
    e->setAlignment(Qt::AlignRight);
    e->setMaximumWidth(50);
    rgb->addWidget(e);
  }
  tg->addLayout(rgb, 3, 0, 1, 4);
  content_layout()->addWidget(target);

  background_group = new QGroupBox(QStringLiteral("Background"), this);
  auto* bg = new QFormLayout(background_group);
  background_box = new QCheckBox(QStringLiteral("Display color background"), background_group);
  a_intervals = new QLineEdit(background_group);
  b_intervals = new QLineEdit(background_group);
  a_intervals->setAlignment(Qt::AlignRight);
  b_intervals->setAlignment(Qt::AlignRight);
  bg->addRow(background_box);
  bg->addRow(QStringLiteral("Intervals a* axis:"), a_intervals);
  bg->addRow(QStringLiteral("Intervals b* axis:"), b_intervals);
  content_layout()->addWidget(background_group);
  if (fluctuation_variant) background_group->hide();
  data_box = new QCheckBox(QStringLiteral("Display data"), this);
  content_layout()->addWidget(data_box);

  connect(systematic_box, &QCheckBox::toggled, this, [this] { update_enabled(); });
}

// A systematic variation does not take its number of steps from the count field, so the field and
// its label are disabled while the box is checked.
void Tcolor_box_dial::update_enabled() {
  const bool on = systematic_box->isChecked();
  count_edit->setEnabled(!on);
  count_label->setEnabled(!on);
}

void Tcolor_box_dial::copy_original_values_to_dialog() {
  const bool formulas = dynamic_cast<function_fluctuation*>(&box) != nullptr;
  // A plain box shows its own name as the caption, the fluctuation kinds a fixed title.
  my_caption = fluctuation_variant ? (formulas ? QStringLiteral("Function fluctuation")
                                               : QStringLiteral("Optical function fluctuation"))
                                   : q(box.name);
  TBasic_dialog::copy_original_values_to_dialog();
  spectrum_selector->setEditText(q(box.the_spectrum));
  count_edit->setText(QString::number(box.number_of_fluctuations));
  automatic_box->setChecked(box.automatic_update);
  average_box->setChecked(box.compute_average_spectrum);
  export_edit->setText(q(box.the_export_spectrum));
  systematic_box->setChecked(box.systematic_variation);
  targetbox_box->setChecked(box.show_targetbox);
  // The number is formatted to a width, and trim removes the blanks so that the editor holds the
  // bare number.
  amin->setText(q(trim(single_to_string(box.targetbox_astar_min, 10, 4))));
  amax->setText(q(trim(single_to_string(box.targetbox_astar_max, 10, 4))));
  bmin->setText(q(trim(single_to_string(box.targetbox_bstar_min, 10, 4))));
  bmax->setText(q(trim(single_to_string(box.targetbox_bstar_max, 10, 4))));
  r_edit->setText(q(integer_to_string(box.targetbox_r, 3)));
  g_edit->setText(q(integer_to_string(box.targetbox_g, 3)));
  b_edit->setText(q(integer_to_string(box.targetbox_b, 3)));
  background_box->setChecked(box.show_color_background);
  a_intervals->setText(q(integer_to_string(box.colorbackground_astar_intervals, 4)));
  b_intervals->setText(q(integer_to_string(box.colorbackground_bstar_intervals, 4)));
  data_box->setChecked(box.show_data);
  // Just the two fluctuation classes have function_x and function_y, each declaring them itself,
  // so each needs its own cast. For other boxes the two hidden fields stay empty.
  if (auto* f = dynamic_cast<function_fluctuation*>(&box)) {
    fx_edit->setText(q(f->function_x));
    fy_edit->setText(q(f->function_y));
  } else if (auto* o = dynamic_cast<optical_function_fluctuation*>(&box)) {
    fx_edit->setText(q(o->function_x));
    fy_edit->setText(q(o->function_y));
  }
  // setChecked() emits toggled just when the state changes. If the box was already in the wanted
  // state, no signal came, so the count field is brought in line here.
  update_enabled();
}

// Writes the controls straight into the computation without keeping the former values, so it may
// be called just after the dialog was accepted.
void Tcolor_box_dial::take_values() {
  const edit_values read("Special computation");
  box.the_spectrum = spectrum_selector->currentText().toStdString();
  if (!box.systematic_variation || fluctuation_variant) read.integer(count_edit, box.number_of_fluctuations);
  box.automatic_update = automatic_box->isChecked();
  // For the fluctuation kinds these controls are hidden, and the members behind them keep their
  // values.
  if (!fluctuation_variant) {
    box.compute_average_spectrum = average_box->isChecked();
    box.the_export_spectrum = export_edit->text().toStdString();
    box.systematic_variation = systematic_box->isChecked();
    box.show_color_background = background_box->isChecked();
  }
  box.show_targetbox = targetbox_box->isChecked();
  read_target_box(read, amin, amax, bmin, bmax, r_edit, g_edit, b_edit, box);
  // These are read for the fluctuation kinds too. Their group is hidden, but the fields still hold
  // the numbers copied in when the dialog was filled, so the same values go back.
  read.integer(a_intervals, box.colorbackground_astar_intervals);
  read.integer(b_intervals, box.colorbackground_bstar_intervals);
  box.show_data = data_box->isChecked();
  if (auto* f = dynamic_cast<function_fluctuation*>(&box)) {
    f->function_x = fx_edit->text().toStdString();
    f->function_y = fy_edit->text().toStdString();
  } else if (auto* o = dynamic_cast<optical_function_fluctuation*>(&box)) {
    o->function_x = fx_edit->text().toStdString();
    o->function_y = fy_edit->text().toStdString();
  }
}

void install_special_computation_windows() {
  add_window_creator([](vexor_object& o) -> std::unique_ptr<object_window> {
    if (auto* l = dynamic_cast<nv_special_computations_list*>(&o)) return std::make_unique<Tv_special_computations_list>(*l);
    return nullptr;
  });
  // The result tells the caller whether the computation was changed: true after an accepted
  // dialog, false after a cancelled one.
  set_special_computation_editor([](color_box& box) {
    // Without an interactive user no dialog is opened, since nobody could close it.
    if (!user_interaction_service().interactive()) return false;
    // The parameter variations also arrive as color_box references, so they are tested before the
    // general dialog further down, which would otherwise take them.
    if (auto* v = dynamic_cast<special_computation_parameter_variation*>(&box)) {
      special_computation_engine* engine = special_computation_engine_of(v->main_window);
      std::vector<std::string> names;
      // The dialog gets the names of the computations in the owning list, this one included. With
      // an owner of another type the names stay empty.
      if (auto* list = dynamic_cast<nv_special_computations_list*>(v->owner))
        for (int i = 1; i <= list->item_count(); ++i) names.push_back(list->computation(i)->name);
      // Without an engine the dialog receives a null fit parameter list, so it has to cope with
      // that.
      Tparameter_variation_dialog dialog(*v, engine ? engine->variation_fit_parameter_list() : nullptr, names);
      if (!dialog.user_interaction()) return false;
      dialog.take_values();
      return true;
    }
    if (auto* v = dynamic_cast<special_computation_2_parameter_variation*>(&box)) {
      special_computation_engine* engine = special_computation_engine_of(v->main_window);
      Ttwo_parameter_variation_dialog dialog(*v, engine ? engine->variation_fit_parameter_list() : nullptr);
      if (!dialog.user_interaction()) return false;
      dialog.take_values();
      return true;
    }
    // Reached by the plain colour box and the two fluctuation kinds; the dialog itself tells them
    // apart.
    Tcolor_box_dial dialog(box);
    if (!dialog.user_interaction()) return false;
    dialog.take_values();
    return true;
  });
}
