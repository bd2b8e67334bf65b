/*
 * Lets the user edit the thickness and color of 16 pens and the default pens and line modes for
 * optical constants and spectra. The values travel in a circle: set_pen_properties copies them
 * from the drawing state and the program settings into plain fields of the dialog,
 * copy_original_values_to_dialog puts the fields into the controls, user_values_are_ok reads the
 * controls back into the fields, and set_pen_properties stores the fields again once the dialog
 * was accepted. Colors are the exception, as their buttons write the field directly. Pens and line
 * modes are numbered from 1 in the settings, while list rows and the dialog's arrays count from 0.
 */
#include "core/gui/pen_dialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/drawing_surface.h"
#include "core/message_board.h"
#include "core/program_settings.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"

namespace {

// The position in this table fixes the line mode number: entry 0 is mode 1, so "circles" at index
// 10 is mode 11. The empty tenth name keeps the later ones at their numbers; removing or
// reordering an entry would change the meaning of stored modes.
const char* const line_mode_names[18] = {"solid", "dotted", "dashed", "dash-dotted", "dashes (long+short)",
                                         "dotted (large gaps)", "dashed (large)", "dash-dotted (large)",
                                         "dashes (long+short, large)", "", "circles", "rectangles", "diamonds",
                                         "triangles", "bars to baseline", "dots", "thin lines to baseline",
                                         "large dots"};

// Fills a list so that row n stands for value n + 1, which select and chosen rely on: 16 pen
// numbers, or the 18 line mode names.
QComboBox* list_of(QWidget* parent, bool pens) {
  auto* b = new QComboBox(parent);
  if (pens)
    for (int i = 1; i <= 16; ++i) b->addItem(QString::number(i));
  else
    for (const char* n : line_mode_names) b->addItem(QString::fromUtf8(n));
  return b;
}

// Shows a value counted from 1. One beyond the list clears the selection: 17 in a pen list gives
// row 16, which is not below the count of 16, so -1 is set. The value 0 ends at -1 as well.
void select(QComboBox* b, std::int32_t value) { b->setCurrentIndex(value - 1 < b->count() ? value - 1 : -1); }
// Inverse of select; a list without a selection (row -1) gives 0.
std::int32_t chosen(const QComboBox* b) { return b->currentIndex() + 1; }

}  // namespace

// Only builds the controls; their values come later, through copy_original_values_to_dialog.
Tpen_dialog::Tpen_dialog(QWidget* parent) : TBasic_dialog(parent) {
  auto* pens = new QGridLayout;
  pens->addWidget(new QLabel(QStringLiteral("Pen")), 0, 0);
  pens->addWidget(new QLabel(QStringLiteral("Line thickness")), 0, 1);
  pens->addWidget(new QLabel(QStringLiteral("Color")), 0, 2);
  // Two columns of eight pens.
  for (int i = 0; i < 16; ++i) {
    // Row 0 holds the headings and each pen takes four columns. For i = 10 (pen 11) this gives row
    // 3 and column 4, so its number, edit, color panel and button fill columns 4 to 7.
    const int row = 1 + i % 8, col = 4 * (i / 8);
    thickness_edits[static_cast<std::size_t>(i)] = new QLineEdit(this);
    thickness_edits[static_cast<std::size_t>(i)]->setMaximumWidth(70);
    auto* panel = new QFrame(this);
    panel->setFrameShape(QFrame::Box);
    panel->setMinimumSize(40, 18);
    // Without this the panel would not paint its background, and the palette color set in
    // show_colour would not be seen.
    panel->setAutoFillBackground(true);
    colour_panels[static_cast<std::size_t>(i)] = panel;
    auto* button = new QPushButton(QStringLiteral("Set color"), this);
    // The index is captured by value because the loop is long over when the button is clicked.
    connect(button, &QPushButton::clicked, this, [this, i] {
      if (!user_interaction_service().interactive()) return;
      const QColor c = QColorDialog::getColor(pen_color[static_cast<std::size_t>(i)], this);
      // A cancelled color dialog returns an invalid color; the pen then keeps the one it has.
      if (!c.isValid()) return;
      // Changes only the dialog's copy; the drawing state gets the color in set_pen_properties,
      // after acceptance.
      pen_color[static_cast<std::size_t>(i)] = c;
      show_colour(i);
    });
    pens->addWidget(new QLabel(QString::number(i + 1)), row, col);
    pens->addWidget(thickness_edits[static_cast<std::size_t>(i)], row, col + 1);
    pens->addWidget(panel, row, col + 2);
    pens->addWidget(button, row, col + 3);
  }
  pens->addWidget(new QLabel(QStringLiteral("Pen")), 0, 4);
  pens->addWidget(new QLabel(QStringLiteral("Line thickness")), 0, 5);
  pens->addWidget(new QLabel(QStringLiteral("Color")), 0, 6);
  content_layout()->addLayout(pens);

  auto* defaults = new QGroupBox(QStringLiteral("Default pen and line mode assignments:"), this);
  auto* g = new QGridLayout(defaults);
  g->addWidget(new QLabel(QStringLiteral("Pen")), 0, 2);
  g->addWidget(new QLabel(QStringLiteral("Line mode")), 0, 3);
  lb_opt_const_pen_real = list_of(this, true);
  lb_opt_const_pen_imag = list_of(this, true);
  lb_spec_sim = list_of(this, true);
  lb_spec_meas = list_of(this, true);
  lb_opt_const_line_mode_real = list_of(this, false);
  lb_opt_const_line_mode_imag = list_of(this, false);
  lb_spec_sim_line_mode = list_of(this, false);
  lb_spec_meas_line_mode = list_of(this, false);
  g->addWidget(new QLabel(QStringLiteral("Graphs of optical contants:")), 1, 0);
  g->addWidget(new QLabel(QStringLiteral("Real part:")), 1, 1);
  g->addWidget(lb_opt_const_pen_real, 1, 2);
  g->addWidget(lb_opt_const_line_mode_real, 1, 3);
  g->addWidget(new QLabel(QStringLiteral("Imaginary part:")), 2, 1);
  g->addWidget(lb_opt_const_pen_imag, 2, 2);
  g->addWidget(lb_opt_const_line_mode_imag, 2, 3);
  g->addWidget(new QLabel(QStringLiteral("Reflectance and transmittance spectra:")), 3, 0);
  g->addWidget(new QLabel(QStringLiteral("Simulated:")), 3, 1);
  g->addWidget(lb_spec_sim, 3, 2);
  g->addWidget(lb_spec_sim_line_mode, 3, 3);
  g->addWidget(new QLabel(QStringLiteral("Measured:")), 4, 1);
  g->addWidget(lb_spec_meas, 4, 2);
  g->addWidget(lb_spec_meas_line_mode, 4, 3);
  always_default_pen_checkbox = new QCheckBox(QStringLiteral("Always use default pens, ignore object settings "), this);
  g->addWidget(always_default_pen_checkbox, 5, 0, 1, 4);
  content_layout()->addWidget(defaults);
  my_description = QStringLiteral("Pen properties:");
}

// Paints the panel of pen i + 1 from pen_color, so the field must be set before the call. The
// palette is a copy and has to be handed back to the widget to take effect.
void Tpen_dialog::show_colour(int i) {
  QPalette p = colour_panels[static_cast<std::size_t>(i)]->palette();
  p.setColor(QPalette::Window, pen_color[static_cast<std::size_t>(i)]);
  colour_panels[static_cast<std::size_t>(i)]->setPalette(p);
}

void Tpen_dialog::copy_original_values_to_dialog() {
  TBasic_dialog::copy_original_values_to_dialog();
  for (int i = 0; i < 16; ++i) {
    thickness_edits[static_cast<std::size_t>(i)]->setText(QString::number(pen_thickness[static_cast<std::size_t>(i)]));
    show_colour(i);
  }
  select(lb_opt_const_pen_real, opt_const_pen_real);
  select(lb_opt_const_pen_imag, opt_const_pen_imag);
  select(lb_spec_sim, spec_sim_pen);
  select(lb_spec_meas, spec_meas_pen);
  select(lb_opt_const_line_mode_real, opt_const_line_mode_real);
  select(lb_opt_const_line_mode_imag, opt_const_line_mode_imag);
  select(lb_spec_sim_line_mode, spec_sim_line_mode);
  select(lb_spec_meas_line_mode, spec_meas_line_mode);
  always_default_pen_checkbox->setChecked(always_default);
}

// Reads the controls into the fields and answers false when a thickness is not an integer. Each
// bad entry gets its own warning and leaves that pen's earlier thickness in the field; the loop
// goes on, so the other entries are still stored.
bool Tpen_dialog::user_values_are_ok() {
  if (!TBasic_dialog::user_values_are_ok()) return false;
  bool ok = true;
  for (int i = 0; i < 16; ++i) {
    const std::string text = thickness_edits[static_cast<std::size_t>(i)]->text().toStdString();
    std::int32_t v = 0;
    if (integer_from_string(text, v)) {
      pen_thickness[static_cast<std::size_t>(i)] = v;
    } else {
      user_interaction_service().show_message("Pen properties",
                                              "Warning: " + text + " could not be converted to a number.",
                                              message_kind::warning);
      ok = false;
    }
  }
  // Reached after a failed thickness too, so the fields follow the lists whatever the result.
  opt_const_pen_real = chosen(lb_opt_const_pen_real);
  opt_const_pen_imag = chosen(lb_opt_const_pen_imag);
  spec_sim_pen = chosen(lb_spec_sim);
  spec_meas_pen = chosen(lb_spec_meas);
  opt_const_line_mode_real = chosen(lb_opt_const_line_mode_real);
  opt_const_line_mode_imag = chosen(lb_opt_const_line_mode_imag);
  spec_sim_line_mode = chosen(lb_spec_sim_line_mode);
  spec_meas_line_mode = chosen(lb_spec_meas_line_mode);
  always_default = always_default_pen_checkbox->isChecked();
  return ok;
}

// Does nothing without an interactive user. Otherwise it works on copies in the dialog, so the
// drawing state and the settings stay as they were until the dialog is accepted.
void set_pen_properties() {
  if (!user_interaction_service().interactive()) return;
  Tpen_dialog d;
  d.my_caption = QStringLiteral("Pen properties");
  d.my_description = QStringLiteral("Set properties of 16 pens");
  drawing_state& ds = drawing();
  for (std::size_t i = 0; i < 16; ++i) {
    // Pen numbers index pen_info directly, so pen 1 is pen_info[1] and belongs to the dialog's
    // index 0.
    const pen_entry& p = ds.pen_info[i + 1];
    d.pen_color[i] = QColor(red_of(p.color), green_of(p.color), blue_of(p.color));
    d.pen_thickness[i] = p.width;
  }
  // A reference: the assignments at the end change the program-wide settings themselves.
  program_settings& s = program_wide_settings();
  d.opt_const_pen_real = s.default_pen_optical_constants_real_part;
  d.opt_const_pen_imag = s.default_pen_optical_constants_imaginary_part;
  d.spec_sim_pen = s.default_pen_simulated_spectra;
  d.spec_meas_pen = s.default_pen_measured_spectra;
  d.opt_const_line_mode_real = s.default_line_mode_optical_constants_real_part;
  d.opt_const_line_mode_imag = s.default_line_mode_optical_constants_imaginary_part;
  d.spec_sim_line_mode = s.default_line_mode_simulated_spectra;
  d.spec_meas_line_mode = s.default_line_mode_measured_spectra;
  d.always_default = s.always_use_default_pens;
  // Leaving here drops all edits, colors included, together with the dialog.
  if (!d.user_interaction()) return;
  for (std::size_t i = 0; i < 16; ++i) {
    pen_entry& p = ds.pen_info[i + 1];
    // Only red, green and blue are carried over; an alpha value of the QColor is not kept.
    p.color = make_rgb(d.pen_color[i].red(), d.pen_color[i].green(), d.pen_color[i].blue());
    p.width = d.pen_thickness[i];
  }
  s.default_pen_optical_constants_real_part = d.opt_const_pen_real;
  s.default_pen_optical_constants_imaginary_part = d.opt_const_pen_imag;
  s.default_pen_simulated_spectra = d.spec_sim_pen;
  s.default_pen_measured_spectra = d.spec_meas_pen;
  s.default_line_mode_optical_constants_real_part = d.opt_const_line_mode_real;
  s.default_line_mode_optical_constants_imaginary_part = d.opt_const_line_mode_imag;
  s.default_line_mode_simulated_spectra = d.spec_sim_line_mode;
  s.default_line_mode_measured_spectra = d.spec_meas_line_mode;
  s.always_use_default_pens = d.always_default;
}
