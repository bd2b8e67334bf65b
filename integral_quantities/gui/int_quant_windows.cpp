#include "integral_quantities/gui/int_quant_windows.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDrag>
#include <QMimeData>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include "core/gui/language_editor.h"
#include "core/gui/list_window.h"
#include "core/gui/qt_drawing_surface.h"
#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "core/word_table.h"
#include "integral_quantities/chromaticity_chart.h"
#include "integral_quantities/color.h"
#include "integral_quantities/color_conversions.h"
#include "integral_quantities/int_quant_color.h"
#include "integral_quantities/int_quant_color_variation.h"
#include "integral_quantities/int_quant_spectrum_product.h"
#include "spectra/xy_field.h"
#include "spectra/formula_field.h"

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s_of(const QString& t) { return t.toStdString(); }

void fill_illuminants(QComboBox* box) {
  const color_factors& cf = ensure_color_factors();
  box->clear();
  for (int i = 0; i < cf.no_illus(); ++i) box->addItem(q(cf.illuminant_name[static_cast<std::size_t>(i)]));
}

void paint_panel(QWidget* w, int r, int g, int b) {
  QPalette p = w->palette();
  p.setColor(QPalette::Window, QColor(r, g, b));
  w->setAutoFillBackground(true);
  w->setPalette(p);
}

}  // namespace

// The interface text of an English text in the current language.
std::string translate_or(const std::string& english);

// ---------------------------------------------------------------------------
// The common parameter dialog

TIntegral_quantity_dialog::TIntegral_quantity_dialog(QWidget* parent) : TBasic_dialog(parent) {
  auto* form = new QFormLayout;
  nickname_editor = new QLineEdit;
  unit_editor = new QLineEdit;
  scaling_factor_editor = new QLineEdit;
  decimals_editor = new QLineEdit;
  internal_quantity_editor = new QLineEdit;
  form->addRow("Nickname:", nickname_editor);
  form->addRow("Unit:", unit_editor);
  form->addRow("Scaling factor:", scaling_factor_editor);
  form->addRow("Decimals:", decimals_editor);
  form->addRow("Output internal quantity:", internal_quantity_editor);
  content_layout()->addLayout(form);
  nickname_editor->setMinimumWidth(260);
}

void TIntegral_quantity_dialog::copy_original_values_to_dialog() {
  TBasic_dialog::copy_original_values_to_dialog();
  nickname_editor->setText(q(values.nickname));
  unit_editor->setText(q(values.unit));
  scaling_factor_editor->setText(q(values.scaling_factor));
  decimals_editor->setText(q(values.decimals));
  internal_quantity_editor->setText(q(values.internal_quantity));
}

bool TIntegral_quantity_dialog::user_values_are_ok() {
  if (!TBasic_dialog::user_values_are_ok()) return false;
  iq_dialog_values v{s_of(nickname_editor->text()), s_of(unit_editor->text()), s_of(scaling_factor_editor->text()),
                     s_of(decimals_editor->text()), s_of(internal_quantity_editor->text())};
  if (values_ok && !values_ok(v)) return false;
  values = v;
  return true;
}

// ---------------------------------------------------------------------------
// Colour coordinate window

Tcolor_coordinate_window::Tcolor_coordinate_window(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Color coordinate");
  auto* grid = new QGridLayout(this);
  select_type = new QComboBox;
  for (int i = 0; i <= 18; ++i) select_type->addItem(q(colorcoordinate_string(i)));
  select_spectrum = new QComboBox;
  fill_illuminants(select_spectrum);
  select_observation_angle = new QComboBox;
  select_observation_angle->addItems({QString::fromUtf8("2\xC2\xB0"), QString::fromUtf8("10\xC2\xB0")});
  select_type->setCurrentIndex(0);
  select_spectrum->setCurrentIndex(1);
  select_observation_angle->setCurrentIndex(0);
  grid->addWidget(new QLabel("Type"), 0, 0);
  grid->addWidget(new QLabel("Illuminant"), 0, 1);
  grid->addWidget(new QLabel("Observation angle"), 0, 2);
  grid->addWidget(select_type, 1, 0);
  grid->addWidget(select_spectrum, 1, 1);
  grid->addWidget(select_observation_angle, 1, 2);
  auto* ok = new QPushButton("Ok");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  grid->addWidget(ok, 2, 2, Qt::AlignRight);
}

// ---------------------------------------------------------------------------
// Colour window

Tcolor_window::Tcolor_window(color_view& owner, QWidget* parent) : QDialog(parent), my_owner(owner) {
  setWindowTitle("Color View");
  auto* outer = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  auto* panel = new QGridLayout;
  auto value_label = [] {
    auto* l = new QLabel;
    l->setMinimumWidth(70);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
  };
  const char* captions[9] = {"X", "Y", "Z", "R", "G", "B", "L*", "a*", "b*"};
  QLabel** labels[9] = {&x_value, &y_value, &z_value, &r_value, &g_value, &b_value, &l_star_label, &a_star_label,
                        &b_star_label};
  for (int i = 0; i < 9; ++i) {
    *labels[i] = value_label();
    panel->addWidget(new QLabel(captions[i]), i, 0);
    panel->addWidget(*labels[i], i, 1);
  }
  spectrum_selector = new QComboBox;
  fill_illuminants(spectrum_selector);
  observation_angle_selector = new QComboBox;
  observation_angle_selector->addItems({QString::fromUtf8("2\xC2\xB0"), QString::fromUtf8("10\xC2\xB0")});
  panel->addWidget(new QLabel("Illuminating spectrum:"), 9, 0, 1, 2);
  panel->addWidget(spectrum_selector, 10, 0, 1, 2);
  panel->addWidget(new QLabel("Observation angle:"), 11, 0, 1, 2);
  panel->addWidget(observation_angle_selector, 12, 0, 1, 2);
  panel->setRowStretch(13, 1);
  top->addLayout(panel);
  color_area = new QWidget;
  color_area->setMinimumSize(260, 260);
  top->addWidget(color_area, 1);
  outer->addLayout(top, 1);
  bright = new QWidget;
  bright->setMinimumHeight(70);
  auto* bl = new QHBoxLayout(bright);
  LStar_User_label = new QLabel;
  LStar_User_label->setAutoFillBackground(true);
  new_lstar = new QScrollBar(Qt::Horizontal);
  new_lstar->setRange(0, 100);
  new_lstar->setValue(owner.lightness_position);
  bl->addWidget(LStar_User_label);
  bl->addWidget(new_lstar, 1);
  outer->addWidget(bright);
  update_controls();
  connect(spectrum_selector, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int i) {
    if (i < 0) return;
    my_owner.illu = i;
    my_owner.compute();
    Update();
  });
  connect(observation_angle_selector, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int i) {
    if (i < 0) return;
    my_owner.angle = i;
    my_owner.compute();
    Update();
  });
  connect(new_lstar, &QScrollBar::valueChanged, this, [this](int v) {
    my_owner.lightness_position = v;
    my_owner.compute();
    Update();
  });
  resize(560, 420);
  Update();
}

void Tcolor_window::update_illuminants() {
  const int kept = spectrum_selector->currentIndex();
  const QSignalBlocker block(spectrum_selector);
  fill_illuminants(spectrum_selector);
  spectrum_selector->setCurrentIndex(spectrum_selector->count() > kept && kept >= 0 ? kept : 0);
}

void Tcolor_window::update_controls() {
  const QSignalBlocker b1(spectrum_selector), b2(observation_angle_selector);
  spectrum_selector->setCurrentIndex(my_owner.illu);
  observation_angle_selector->setCurrentIndex(my_owner.angle);
}

void Tcolor_window::Update() {
  const color_view& v = my_owner;
  auto num = [](float f) { return q(single_to_string_cs(f, 6, 2)); };
  x_value->setText(num(v.X));
  y_value->setText(num(v.Y));
  z_value->setText(num(v.Z));
  r_value->setText(q(single_to_string(static_cast<float>(v.r_normal), 4, 0)));
  g_value->setText(q(single_to_string(static_cast<float>(v.g_normal), 4, 0)));
  b_value->setText(q(single_to_string(static_cast<float>(v.b_normal), 4, 0)));
  l_star_label->setText(num(v.l_star));
  a_star_label->setText(num(v.a_star));
  b_star_label->setText(num(v.b_star));
  LStar_User_label->setText(QString("L*: %1").arg(new_lstar->value()));
  paint_panel(color_area, v.r_normal, v.g_normal, v.b_normal);
  paint_panel(bright, v.r_bright, v.g_bright, v.b_bright);
  if (!v.spec.empty()) setWindowTitle(q(v.spec));
}

// ---------------------------------------------------------------------------
// Chromaticity plot

chromaticity_canvas::chromaticity_canvas(dominant_wavelength& q, QWidget* parent) : QWidget(parent), q_(q) {
  setMinimumSize(360, 360);
}

QPointF chromaticity_canvas::pixel_of(double x, double y) const {
  const pixel_point p = chromaticity_pixel(
      chromaticity_frame_of(0, 0, width(), height(), chromaticity_plane::xy_1931), x, y);
  return {static_cast<double>(p.x), static_cast<double>(p.y)};
}

void chromaticity_canvas::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), Qt::white);
  qt_drawing_surface s(p);
  chromaticity_chart chart;
  if (q_.located) {
    chart.sample = chromaticity_point{q_.sample_x, q_.sample_y};
    chart.white = chromaticity_point{q_.white_x, q_.white_y};
    chart.locus_point = chromaticity_point{q_.locus_point_x, q_.locus_point_y};
  }
  draw_chromaticity_chart(s, 0, 0, width(), height(), chart);
}

Tcolor_plot::Tcolor_plot(dominant_wavelength& q, QWidget* parent) : QDialog(parent), q_(q) {
  setWindowTitle("Color plot");
  auto* v = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  spectrum_selector = new QComboBox;
  spectrum_selector->addItems({"A", "D65", "C"});
  spectrum_selector->setCurrentIndex(q.illu_choice);
  row->addWidget(new QLabel("Illuminant:"));
  row->addWidget(spectrum_selector);
  row->addStretch(1);
  result_label = new QLabel;
  row->addWidget(result_label);
  v->addLayout(row);
  canvas = new chromaticity_canvas(q);
  v->addWidget(canvas, 1);
  connect(spectrum_selector, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int i) {
    if (i < 0) return;
    q_.illu_choice = i;
    q_.compute();
    refresh();
  });
  resize(560, 600);
  refresh();
}

void Tcolor_plot::refresh() {
  QString text;
  if (q_.valid_result) text = q(q_.full_name()) + ":  " + q(trim(q_.value_string()));
  result_label->setText(text);
  canvas->update();
}

// ---------------------------------------------------------------------------
// Colour angle variation dialog

Tcolor_angle_variation_dialog::Tcolor_angle_variation_dialog(const color_variation_entries& e, bool variant,
                                                             QWidget* parent)
    : QDialog(parent), angle_variant(variant) {
  setWindowTitle(variant ? "Angle variation" : "Color: Angle variation");
  auto* v = new QVBoxLayout(this);
  auto* range = new QGroupBox(variant ? "Angle range:" : "Angle range");
  auto* rf = new QFormLayout(range);
  angle_min_editor = new QLineEdit(q(e.angle_min));
  angle_max_editor = new QLineEdit(q(e.angle_max));
  np_editor = new QLineEdit(q(e.no_points));
  rf->addRow("Angle minimum [deg]:", angle_min_editor);
  rf->addRow("Angle maximum [deg]:", angle_max_editor);
  rf->addRow("Number of points:", np_editor);
  v->addWidget(range);
  if (variant) {
    auto* what = new QGroupBox("What is computed? Enter a formula:");
    auto* wl = new QVBoxLayout(what);
    formula_editor = new QLineEdit(q(e.the_formula));
    wl->addWidget(formula_editor);
    auto* hint = new QLabel("Refer to terms like of(1), iq(3) for optical functions or integral quantities");
    hint->setWordWrap(true);
    wl->addWidget(hint);
    v->addWidget(what);
  }
  auto* colours = new QGroupBox(variant ? "Optimization target:" : "Color variation");
  auto* grid = new QGridLayout(colours);
  if (!variant) {
    grid->addWidget(new QLabel("Use in computation"), 0, 1);
    grid->addWidget(new QLabel("Show in graph"), 0, 3);
    grid->addWidget(new QLabel("Pen"), 0, 4);
  }
  grid->addWidget(new QLabel(variant ? "Wanted variation with angle (denote angle as 'x')"
                                     : "Wanted color variation with angle (denote angle as 'x')"),
                  0, 2);
  for (std::size_t k = 0; k < 3; ++k) {
    const int row = static_cast<int>(k) + 1;
    row_labels[k] = new QLabel;
    use_boxes[k] = new QCheckBox;
    use_boxes[k]->setChecked(e.use[k]);
    formula_editors[k] = new QLineEdit(q(e.formulas[k]));
    formula_editors[k]->setMinimumWidth(260);
    show_boxes[k] = new QCheckBox;
    show_boxes[k]->setChecked(e.show[k]);
    pen_editors[k] = new QLineEdit(q(e.pens[k]));
    pen_editors[k]->setMaximumWidth(50);
    grid->addWidget(row_labels[k], row, 0);
    grid->addWidget(use_boxes[k], row, 1, Qt::AlignCenter);
    grid->addWidget(formula_editors[k], row, 2);
    grid->addWidget(show_boxes[k], row, 3, Qt::AlignCenter);
    grid->addWidget(pen_editors[k], row, 4);
    const bool hidden_row = variant && k > 0;
    for (QWidget* w : std::initializer_list<QWidget*>{row_labels[k], use_boxes[k], formula_editors[k], show_boxes[k],
                                                      pen_editors[k]})
      w->setVisible(!hidden_row && (!variant || w == formula_editors[k]));
  }
  v->addWidget(colours);
  auto* weight = new QGroupBox("Weight function (denote angle as 'x')");
  auto* wh = new QHBoxLayout(weight);
  weight_editor = new QLineEdit(q(e.formulas[3]));
  plot_weight_editor = new QCheckBox(variant ? "Show weight in graph" : "Show in graph");
  plot_weight_editor->setChecked(e.plot_weight);
  wh->addWidget(weight_editor, 1);
  wh->addWidget(plot_weight_editor);
  v->addWidget(weight);
  reverse_checkbox = new QCheckBox("Count angles from backside normal");
  reverse_checkbox->setChecked(e.reverse);
  v->addWidget(reverse_checkbox);
  auto* comp = new QGroupBox("Color computation");
  auto* cf = new QFormLayout(comp);
  select_spectrum = new QComboBox;
  fill_illuminants(select_spectrum);
  select_spectrum->setCurrentIndex(e.illu);
  select_observation_angle = new QComboBox;
  select_observation_angle->addItems({QString::fromUtf8("2\xC2\xB0"), QString::fromUtf8("10\xC2\xB0")});
  select_observation_angle->setCurrentIndex(e.observer);
  color_set_selector = new QComboBox;
  color_set_selector->addItems({"L*a*b*", "XYZ", "xyz", "Hunter Lab", "L*C*h"});
  color_set_selector->setCurrentIndex(std::clamp(e.color_set, 1, 5) - 1);
  cf->addRow("Illuminant:", select_spectrum);
  cf->addRow("Observation angle:", select_observation_angle);
  cf->addRow("Color set:", color_set_selector);
  comp->setVisible(!variant);
  v->addWidget(comp);
  QPushButton *ok = nullptr, *cancel = nullptr;
  v->addLayout(ok_cancel_row(this, this, ok, cancel));
  connect(color_set_selector, qOverload<int>(&QComboBox::currentIndexChanged), this,
          &Tcolor_angle_variation_dialog::update_labels);
  update_labels();
}

void Tcolor_angle_variation_dialog::update_labels() {
  const auto labels = color_variation::colour_row_labels(color_set_selector->currentIndex() + 1);
  for (std::size_t k = 0; k < 3; ++k) row_labels[k]->setText(q(labels[k]));
}

color_variation_entries Tcolor_angle_variation_dialog::entries() const {
  color_variation_entries e;
  e.angle_min = s_of(angle_min_editor->text());
  e.angle_max = s_of(angle_max_editor->text());
  e.no_points = s_of(np_editor->text());
  for (std::size_t k = 0; k < 3; ++k) {
    e.pens[k] = s_of(pen_editors[k]->text());
    e.formulas[k] = s_of(formula_editors[k]->text());
    e.use[k] = use_boxes[k]->isChecked();
    e.show[k] = show_boxes[k]->isChecked();
  }
  e.formulas[3] = s_of(weight_editor->text());
  if (formula_editor) e.the_formula = s_of(formula_editor->text());
  e.plot_weight = plot_weight_editor->isChecked();
  e.reverse = reverse_checkbox->isChecked();
  e.illu = std::max(select_spectrum->currentIndex(), 0);
  e.observer = std::max(select_observation_angle->currentIndex(), 0);
  e.color_set = color_set_selector->currentIndex() + 1;
  return e;
}

// ---------------------------------------------------------------------------
// Climate dialog

Ttemperature_settings_window::Ttemperature_settings_window(Ttemperature_settings_dialog& m, QWidget* parent)
    : QDialog(parent), model(m) {
  setWindowTitle(q(translate_or("Temperature settings")));
  auto* v = new QVBoxLayout(this);
  const std::string title = translate_or("Parameters for temperature computations");
  build(basic, model.basic, q(title + " (Basic)"));
  build(iso52022, model.iso52022, q(title + " (ISO52022)"));
  v->addWidget(basic.box);
  v->addWidget(iso52022.box);
  QPushButton *ok = nullptr, *cancel = nullptr;
  v->addLayout(ok_cancel_row(this, this, ok, cancel));
  connect(ok, &QPushButton::clicked, this, [this] { take_texts(); });
  show_model();
}

void Ttemperature_settings_window::build(group_controls& c, Ttemperature_settings_dialog::group& g,
                                         const QString& title) {
  c.box = new QGroupBox(title);
  auto* grid = new QGridLayout(c.box);
  c.combo = new QComboBox;
  for (const std::string& item : Ttemperature_settings_dialog::climate_items()) c.combo->addItem(q(item));
  grid->addWidget(new QLabel(q(translate_or("Climate:"))), 0, 0);
  grid->addWidget(c.combo, 0, 1, 1, 3);
  for (auto& e : c.editors) {
    e = new QLineEdit;
    e->setMaximumWidth(80);
  }
  const QString celsius = QString::fromUtf8("[\xC2\xB0" "C]");
  grid->addWidget(new QLabel(q(translate_or("Interior:"))), 1, 0);
  grid->addWidget(c.editors[0], 1, 1);
  grid->addWidget(new QLabel(celsius), 1, 2);
  grid->addWidget(c.editors[2], 1, 3);
  grid->addWidget(new QLabel("[W/m2K]"), 1, 4);
  grid->addWidget(new QLabel(q(translate_or("Exterior:"))), 2, 0);
  grid->addWidget(c.editors[1], 2, 1);
  grid->addWidget(new QLabel(celsius), 2, 2);
  grid->addWidget(c.editors[3], 2, 3);
  grid->addWidget(new QLabel("[W/m2K]"), 2, 4);
  grid->addWidget(new QLabel(q(translate_or("Global radiation:"))), 3, 0);
  grid->addWidget(c.editors[4], 3, 1);
  grid->addWidget(new QLabel("[W/m2]"), 3, 2);
  connect(c.combo, &QComboBox::textActivated, this, [this, &g](const QString& text) {
    take_texts();
    g.combo_text = s_of(text);
    g.combo_change();
    show_model();
  });
}

void Ttemperature_settings_window::show_model() {
  for (auto [c, g] : {std::pair{&basic, &model.basic}, std::pair{&iso52022, &model.iso52022}}) {
    const QSignalBlocker block(c->combo);
    c->combo->setCurrentText(q(g->combo_text));
    for (std::size_t k = 0; k < 5; ++k) {
      c->editors[k]->setText(q(g->editor_texts[k]));
      c->editors[k]->setEnabled(g->editors_enabled);
    }
  }
}

void Ttemperature_settings_window::take_texts() {
  for (auto [c, g] : {std::pair{&basic, &model.basic}, std::pair{&iso52022, &model.iso52022}}) {
    g->combo_text = s_of(c->combo->currentText());
    for (std::size_t k = 0; k < 5; ++k) g->editor_texts[k] = s_of(c->editors[k]->text());
  }
}

std::string translate_or(const std::string& english) {
  if (!use_translations || !translations) return english;
  return translations->translation(english, language, english);
}

// ---------------------------------------------------------------------------
// Glazing options dialog

glazing_picture::glazing_picture(Tu_parameter_dialog& model, QWidget* parent) : QWidget(parent), model_(model) {
  setMinimumWidth(520);
  setFixedHeight(model_.picture_height());
}

QSize glazing_picture::sizeHint() const { return QSize(560, model_.picture_height()); }

void glazing_picture::paintEvent(QPaintEvent*) {
  QPainter p(this);
  qt_drawing_surface s(p);
  model_.draw_picture(s, width() - 1);
}

void glazing_picture::mousePressEvent(QMouseEvent* event) {
  model_.click(event->pos().x(), event->pos().y(), width() - 1);
  update();
  emit changed();
}

Tu_parameter_window::Tu_parameter_window(Tu_parameter_dialog& m, QWidget* parent) : QDialog(parent), model(m) {
  setWindowTitle(q(model.caption));
  auto* v = new QVBoxLayout(this);
  auto line = [](const QString& text, QWidget* w) {
    auto* h = new QHBoxLayout;
    h->addWidget(new QLabel(text));
    h->addWidget(w, 1);
    return h;
  };
  if (model.variant_2) {
    auto* top = new QGridLayout;
    te_edit = new QLineEdit(q(model.te_text));
    he_Edit = new QLineEdit(q(model.he_text));
    power_editor = new QLineEdit(q(model.power_text));
    top->addWidget(new QLabel("Temperature outside:"), 0, 0);
    top->addWidget(te_edit, 0, 1);
    top->addWidget(new QLabel("Heat transfer [W/m^2 K]:"), 0, 2);
    top->addWidget(he_Edit, 0, 3);
    top->addWidget(new QLabel("Input power [W/m^2]:"), 1, 0);
    top->addWidget(power_editor, 1, 1);
    auto* unit = new QGroupBox("Temperature unit");
    auto* uh = new QHBoxLayout(unit);
    celsius_button = new QRadioButton(QString::fromUtf8("\xC2\xB0" "C"));
    kelvin_button = new QRadioButton("K");
    (model.celsius ? celsius_button : kelvin_button)->setChecked(true);
    uh->addWidget(celsius_button);
    uh->addWidget(kelvin_button);
    top->addWidget(unit, 1, 2, 1, 2);
    v->addLayout(top);
  }
  Image1 = new glazing_picture(model);
  v->addWidget(Image1);
  toutside = new QLabel(q(model.toutside));
  tinside = new QLabel(q(model.tinside));
  if (model.variant_2) {
    toutside->hide();
    tinside->hide();
    auto* bottom = new QGridLayout;
    ti_Edit = new QLineEdit(q(model.ti_text));
    hi_Edit = new QLineEdit(q(model.hi_text));
    bottom->addWidget(new QLabel("Temperature inside:"), 0, 0);
    bottom->addWidget(ti_Edit, 0, 1);
    bottom->addWidget(new QLabel("Heat transfer [W/m^2 K]:"), 0, 2);
    bottom->addWidget(hi_Edit, 0, 3);
    v->addLayout(bottom);
  } else {
    v->insertWidget(0, toutside);
    v->addWidget(tinside);
  }
  tilt_angle_editor = new QLineEdit(q(trim(model.tilt_angle_text)));
  tilt_angle_formula_editor = new QLineEdit(q(model.tilt_angle_formula_text));
  auto* tilt_row = line("Window tilt angle:", tilt_angle_editor);
  v->addLayout(tilt_row);
  v->addLayout(line("Tilt angle formula:", tilt_angle_formula_editor));
  take_emissivity_values = new QCheckBox("Take emissivity settings from assigned spectrum");
  take_inner_emissivity_serious = new QCheckBox("Use 'inside' emissivity for computation of hi");
  ignore_2011_changes = new QCheckBox("Ignore modification of hi and he in 2011");
  take_emissivity_values->setChecked(model.take_emissivity_values);
  take_inner_emissivity_serious->setChecked(model.take_inner_emissivity_serious);
  ignore_2011_changes->setChecked(model.ignore_2011_changes);
  v->addWidget(take_emissivity_values);
  v->addWidget(take_inner_emissivity_serious);
  v->addWidget(ignore_2011_changes);
  if (!model.show_take_emi_button) {
    take_emissivity_values->hide();
    toutside->hide();
    tinside->hide();
    // The tilt row: its label and the editor.
    for (int i = 0; i < tilt_row->count(); ++i)
      if (QWidget* w = tilt_row->itemAt(i)->widget()) w->hide();
  }
  Image1->setEnabled(!model.take_emissivity_values);
  connect(take_emissivity_values, &QCheckBox::toggled, this, [this](bool on) {
    model.take_emissivity_values = on;
    Image1->setEnabled(!on);
    Image1->update();
  });
  connect(take_inner_emissivity_serious, &QCheckBox::toggled, this,
          [this](bool on) { model.take_inner_emissivity_serious = on; });
  connect(ignore_2011_changes, &QCheckBox::toggled, this, [this](bool on) { model.ignore_2011_changes = on; });
  QPushButton *ok = nullptr, *cancel = nullptr;
  v->addLayout(ok_cancel_row(this, this, ok, cancel));
  connect(ok, &QPushButton::clicked, this, [this] { take_texts(); });
}

void Tu_parameter_window::take_texts() {
  model.tilt_angle_text = s_of(tilt_angle_editor->text());
  model.tilt_angle_formula_text = s_of(tilt_angle_formula_editor->text());
  if (model.variant_2) {
    model.te_text = s_of(te_edit->text());
    model.he_text = s_of(he_Edit->text());
    model.power_text = s_of(power_editor->text());
    model.ti_text = s_of(ti_Edit->text());
    model.hi_text = s_of(hi_Edit->text());
    model.celsius = celsius_button->isChecked();
  }
}

// ---------------------------------------------------------------------------
// Virtual tower window

Tv_virtual_tower::Tv_virtual_tower(tvirtual_tower_object& quantity, QWidget* parent)
    : QMainWindow(parent), q_(quantity) {
  setWindowTitle(q(q_.the_tower.caption));
  auto* central = new QWidget;
  auto* v = new QVBoxLayout(central);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel("Illumination:"));
  spectrum_selector = new QComboBox;
  spectrum_selector->addItems({"A", "D65", "C"});
  spectrum_selector->setCurrentIndex(q_.the_tower.illuminant);
  row->addWidget(spectrum_selector);
  row->addStretch(1);
  v->addLayout(row);
  Image1 = new QLabel;
  Image1->setMinimumSize(481, 600);
  Image1->setAlignment(Qt::AlignCenter);
  v->addWidget(Image1, 1);
  setCentralWidget(central);
  QMenu* file = menuBar()->addMenu("&File");
  file->addAction("Save Bitmap As ...", this, &Tv_virtual_tower::save_bitmap_as);
  file->addAction("Copy to Clipboard")->setEnabled(false);
  file->addAction("Parameters", this, &Tv_virtual_tower::parameters);
  file->addAction("Background image", this, &Tv_virtual_tower::background_image);
  menuBar()->addAction("&Build  tower", this, &Tv_virtual_tower::build_tower);
  connect(spectrum_selector, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int i) {
    if (i >= 0) q_.the_tower.illuminant = i;
  });
  resize(520, 700);
}

void Tv_virtual_tower::build_tower() {
  const QSize size = Image1->size().expandedTo(QSize(100, 100));
  picture = QImage(size, QImage::Format_RGB32);
  picture.fill(QColor(200, 225, 250));
  {
    QPainter p(&picture);
    qt_drawing_surface s(p);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto error = q_.the_tower.lets_plot(s, 0, size.height(), size.width(), 0);
    QApplication::restoreOverrideCursor();
    if (error) user_interaction_service().show_message("Virtual tower", *error, message_kind::error);
  }
  Image1->setPixmap(QPixmap::fromImage(picture));
  setWindowTitle(q(q_.the_tower.caption));
}

void Tv_virtual_tower::parameters() {
  // "Parameters": the view's editors in one form.
  QDialog d(this);
  d.setWindowTitle("Parameters");
  auto* form = new QFormLayout(&d);
  auto texts = q_.the_tower.para.editor_texts();
  const char* names[Tpara_virtual_tower::editor_count] = {
      "Observer x:", "Observer y:", "Observer z:", "Target x:", "Target y:", "Target z:", "Length vector 1:",
      "Length vector 2:", "Observer-Screen:", "Angle (Rotation):", "Pixels (vector 1):", "Pixels (vector 2):"};
  std::array<QLineEdit*, Tpara_virtual_tower::editor_count> edits{};
  for (std::size_t k = 0; k < edits.size(); ++k) {
    edits[k] = new QLineEdit(q(texts[k]));
    form->addRow(names[k], edits[k]);
    if (k == 9) {
      edits[k]->hide();
      form->labelForField(edits[k])->hide();
    }
  }
  QPushButton *ok = nullptr, *cancel = nullptr;
  form->addRow(ok_cancel_row(&d, &d, ok, cancel));
  if (d.exec() != QDialog::Accepted) return;
  for (std::size_t k = 0; k < edits.size(); ++k) texts[k] = s_of(edits[k]->text());
  if (auto error = q_.the_tower.para.take_editor_texts(texts))
    user_interaction_service().show_message("Parameters", *error, message_kind::warning);
}

void Tv_virtual_tower::save_bitmap_as() {
  const auto name = user_interaction_service().save_file("Save Bitmap As ...", "Bitmaps|*.bmp|PNG pictures|*.png", "");
  if (name && !picture.isNull()) picture.save(q(*name));
}

void Tv_virtual_tower::background_image() {
  const auto name =
      user_interaction_service().open_file("Background image", "Pictures|*.png;*.jpg;*.bmp|All files|*.*", "");
  if (!name) return;
  QImage image(q(*name));
  if (image.isNull()) {
    user_interaction_service().show_message("Background image", "The picture " + *name + " could not be read.",
                                            message_kind::warning);
    return;
  }
  image = image.convertToFormat(QImage::Format_ARGB32);
  surface_picture& pic = q_.the_tower.background;
  pic.width = image.width();
  pic.height = image.height();
  pic.pixels.resize(static_cast<std::size_t>(pic.width) * static_cast<std::size_t>(pic.height));
  for (int y = 0; y < pic.height; ++y)
    for (int x = 0; x < pic.width; ++x) {
      const QRgb c = image.pixel(x, y);
      pic.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(pic.width) + static_cast<std::size_t>(x)] =
          make_rgb(qRed(c), qGreen(c), qBlue(c));
    }
}

// ---------------------------------------------------------------------------
// The list window

Tv_int_quant_list::Tv_int_quant_list(Tint_quant_list& l) : Tv_generic_vexor_object(l, false), list(l) {
  setWindowTitle("Integral quantities");
  auto* central = new QWidget;
  auto* v = new QVBoxLayout(central);
  auto* row = new QHBoxLayout;
  Type_selection = new QComboBox;
  for (const std::string& name : integral_quantity_type_selection()) {
    if (name.empty())
      Type_selection->insertSeparator(Type_selection->count());
    else
      Type_selection->addItem(q(name));
  }
  Type_selection->setCurrentText("Color coordinate");
  auto button = [&row](const char* text) {
    auto* b = new QPushButton(text);
    row->addWidget(b);
    return b;
  };
  row->addWidget(Type_selection, 1);
  connect(button("New"), &QPushButton::clicked, this, &Tv_int_quant_list::new_object);
  connect(button("Edit"), &QPushButton::clicked, this, &Tv_int_quant_list::edit_object);
  connect(button("Delete"), &QPushButton::clicked, this, &Tv_int_quant_list::delete_object);
  connect(button("Update"), &QPushButton::clicked, this, [this] {
    list.Update1Click();
    set_grid();
  });
  v->addLayout(row);
  grid = new QTableWidget;
  grid->verticalHeader()->hide();
  grid->setSelectionBehavior(QAbstractItemView::SelectItems);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                        QAbstractItemView::AnyKeyPressed);
  v->addWidget(grid, 1);
  setCentralWidget(central);
  connect(grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (filling_) return;
    list.gridSetEditText(item->column(), s_of(item->text()), item->row() + 1);
    set_grid();
  });
  grid->viewport()->installEventFilter(this);
  grid->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    const int r = grid->rowAt(p.y());
    if (r >= 0) grid->setCurrentCell(r, std::max(grid->columnAt(p.x()), 0));
    edit_object();
  });

  QAction* before = menus_insert_point();
  auto add_menu = [&](const char* title) {
    auto* m = new QMenu(title, this);
    menuBar()->insertMenu(before, m);
    return m;
  };
  QMenu* edit = add_menu("&Edit");
  edit->addAction("Duplicate", this, &Tv_int_quant_list::duplicate_object);
  edit->addAction("Penalty shape", this, [this] {
    take_selection();
    list.edit_penalty_shape();
  });
  QMenu* exp = add_menu("Export data");
  exp->addAction("to workbook", this, [this] {
    take_selection();
    if (auto* it = list.item(list.grid_row - 1)) it->export_data_to_workbook();
  });
  exp->addAction("to *.csv file", this, [this] {
    take_selection();
    if (auto* it = list.item(list.grid_row - 1)) it->export_data_to_csv_file();
  });
  QMenu* options = add_menu("Options");
  options->addAction("Import additional illuminants for color computations", this, [this] {
    const auto name = user_interaction_service().open_file("Import illuminants",
                                                           "Comma separated text file|*.csv|All files|*.*", "*.csv");
    if (name) ensure_color_factors().import_illuminants(*name);
  });
  options->addAction("Window tilt angle", this, [this] { list.edit_window_tilt_angle(); });
  options->addAction("Climate settings", this, [this] {
    list.edit_climate();
    set_grid();
  });
  QMenu* climate = add_menu("Climate");
  climate->addAction("Climate settings", this, [this] {
    list.edit_climate();
    set_grid();
  });
  QMenu* sound = add_menu("Sound insulation");
  auto edit_table = [this](sprachen* table) {
    if (!table) return;
    Tlanguage_editor_form editor(this);
    editor.edit(*table);
  };
  sound->addAction("Edit foil list", this, [this, edit_table] { edit_table(list.sound_insulation_foils.get()); });
  sound->addAction("Edit gas list", this, [this, edit_table] { edit_table(list.sound_insulation_gases.get()); });
  sound->addAction("Edit stack list", this, [this, edit_table] { edit_table(list.sound_insulation_stacks.get()); });
  QMenu* tables = add_menu("Tables");
  const auto& entries = Tint_quant_list::color_table_entries();
  for (std::size_t k = 0; k < entries.size(); ++k)
    tables->addAction(QString::fromUtf8(entries[k].c_str()), this, [this, k] { write_table(static_cast<int>(k)); });
  resize(900, 360);
  set_grid();
}

void Tv_int_quant_list::write_table(int entry) {
  workbook_service* wb = report_window();
  if (!wb) {
    user_interaction_service().show_message("Tables", "The workbook is not available.", message_kind::warning);
    return;
  }
  Tint_quant_list::write_color_table(*wb, entry);
}

void Tv_int_quant_list::set_grid() {
  filling_ = true;
  const int rows = std::max(list.item_count(), 1);
  grid->setColumnCount(8);
  grid->setRowCount(rows);
  QStringList headers;
  for (int c = 0; c < 8; ++c) headers << q(list.column_name(c));
  grid->setHorizontalHeaderLabels(headers);
  for (int r = 1; r <= rows; ++r)
    for (int c = 0; c < 8; ++c) {
      auto* item = new QTableWidgetItem(c == 0 ? q(list.row_name(r)) : q(trim(list.cell_name(r, c))));
      set_cell_colour(*item, list.cell_color(r, c), palette());
      const bool editable = r <= list.item_count() && (c == 2 || c == 6 || c == 7);
      item->setFlags(editable ? item->flags() | Qt::ItemIsEditable : item->flags() & ~Qt::ItemIsEditable);
      grid->setItem(r - 1, c, item);
    }
  for (int c = 0; c < 8 && c < static_cast<int>(list.col_widths.size()); ++c)
    grid->setColumnWidth(c, std::max(list.col_widths[static_cast<std::size_t>(c)], c == 2 ? 200 : 60));
  if (list.grid_row >= 1 && list.grid_row <= rows) grid->setCurrentCell(list.grid_row - 1, 1);
  filling_ = false;
}

void Tv_int_quant_list::take_selection() {
  const int r = grid->currentRow();
  list.grid_row = r >= 0 && r < list.item_count() ? r + 1 : 0;
}

void Tv_int_quant_list::new_object() {
  take_selection();
  if (list.item_count() == 0) list.grid_row = 0;
  list.new_item(s_of(Type_selection->currentText()));
  set_grid();
}

void Tv_int_quant_list::edit_object() {
  take_selection();
  list.edit_item();
  set_grid();
}

void Tv_int_quant_list::delete_object() {
  take_selection();
  list.delete_item();
  set_grid();
}

void Tv_int_quant_list::duplicate_object() {
  take_selection();
  list.duplicate_item();
  set_grid();
}

namespace {
iq_row_drop_router& row_drop_router() {
  static iq_row_drop_router router;
  return router;
}
}  // namespace

void set_iq_row_drop_router(iq_row_drop_router router) { row_drop_router() = std::move(router); }

bool route_iq_row_drop(integral_quantity* quantity, QWidget* target, const QPoint& global) {
  return row_drop_router() ? row_drop_router()(quantity, target, global) : false;
}

bool Tv_int_quant_list::eventFilter(QObject* watched, QEvent* event) {
  if (watched == grid->viewport()) {
    if (event->type() == QEvent::MouseButtonPress) {
      auto* e = static_cast<QMouseEvent*>(event);
      drag_row_ = e->button() == Qt::LeftButton ? grid->rowAt(e->position().toPoint().y()) : -1;
      drag_start_ = e->position().toPoint();
    } else if (event->type() == QEvent::MouseMove && drag_row_ >= 0) {
      auto* e = static_cast<QMouseEvent*>(event);
      if ((e->buttons() & Qt::LeftButton) &&
          (e->position().toPoint() - drag_start_).manhattanLength() >= QApplication::startDragDistance()) {
        integral_quantity* quantity = list.item(drag_row_);
        drag_row_ = -1;
        auto* drag = new QDrag(grid);
        auto* data = new QMimeData;
        data->setData(QStringLiteral("application/x-optics-integral-quantity"), QByteArray());
        drag->setMimeData(data);
        drag->exec(Qt::LinkAction | Qt::CopyAction);
        // The drop goes to whatever lies under the mouse where the drag ended.
        const QPoint at = QCursor::pos();
        route_iq_row_drop(quantity, QApplication::widgetAt(at), at);
        return true;
      }
    } else if (event->type() == QEvent::MouseButtonRelease) {
      drag_row_ = -1;
    }
  }
  return Tv_generic_vexor_object::eventFilter(watched, event);
}

bool Tv_int_quant_list::process_key_input(int key, Qt::KeyboardModifiers modifiers) {
  if ((key == Qt::Key_F4 || key == Qt::Key_F5) && modifiers != Qt::AltModifier) {
    take_selection();
    integral_quantity* it = list.item(list.grid_row - 1);
    const int c = grid->currentColumn();
    if (!it) return true;
    it->step_choice(c, key == Qt::Key_F4);
    set_grid();
    return true;
  }
  return Tv_generic_vexor_object::process_key_input(key, modifiers);
}

// ---------------------------------------------------------------------------
// Installation

void install_int_quant_windows() {
  set_iq_parameter_dialog([](const std::string& caption, const std::string& description,
                             const iq_dialog_values& values,
                             const std::function<bool(const iq_dialog_values&)>& values_ok)
                              -> std::optional<iq_dialog_values> {
    TIntegral_quantity_dialog d;
    d.my_caption = q(caption);
    d.my_description = q(description);
    d.values = values;
    d.values_ok = values_ok;
    if (!d.user_interaction()) return std::nullopt;
    return d.values;
  });
  set_iq_window_hook([](integral_quantity& quantity, const std::string& what) {
    if (what == "Color coordinate") {
      if (auto* c = dynamic_cast<color_coordinate*>(&quantity)) {
        Tcolor_coordinate_window w;
        w.select_type->setCurrentIndex(c->colcord);
        w.select_spectrum->setCurrentIndex(c->illu);
        w.select_observation_angle->setCurrentIndex(c->angle);
        w.exec();
        c->colcord = std::max(w.select_type->currentIndex(), 0);
        c->illu = std::max(w.select_spectrum->currentIndex(), 0);
        c->angle = std::max(w.select_observation_angle->currentIndex(), 0);
      }
    } else if (what == "Color View") {
      if (auto* v = dynamic_cast<color_view*>(&quantity)) {
        Tcolor_window w(*v);
        w.update_illuminants();
        w.exec();
      }
    } else if (what == "Color plot") {
      if (auto* d = dynamic_cast<dominant_wavelength*>(&quantity)) {
        auto* w = new Tcolor_plot(*d);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
      }
    } else if (what == "Input spectrum") {
      if (auto* p = dynamic_cast<spectrum_product*>(&quantity); p && p->the_window) p->the_window->showmodal();
      if (auto* m = dynamic_cast<my_standard*>(&quantity); m && m->the_window) m->the_window->showmodal();
      if (auto* e = dynamic_cast<el_emission*>(&quantity); e && e->the_window) e->the_window->showmodal();
    } else if (what == "Color: Angle variation" || what == "Angle variation") {
      if (auto* c = dynamic_cast<color_variation*>(&quantity)) {
        const bool variant = what == "Angle variation";
        Tcolor_angle_variation_dialog d(c->dialog_entries(), variant);
        if (d.exec() != QDialog::Accepted) {
          c->edit_cancelled = true;
          return;
        }
        c->take_dialog_entries(d.entries(), variant);
      }
    } else if (what == "Virtual tower") {
      if (auto* t = dynamic_cast<tvirtual_tower_object*>(&quantity)) {
        auto* w = new Tv_virtual_tower(*t);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
      }
    }
  });
  set_climate_dialog_runner([](Ttemperature_settings_dialog& model) {
    Ttemperature_settings_window w(model);
    const bool ok = w.exec() == QDialog::Accepted;
    w.take_texts();
    return ok;
  });
  set_u_dialog_runner([](Tu_parameter_dialog& model) {
    Tu_parameter_window w(model);
    const bool ok = w.exec() == QDialog::Accepted;
    if (ok) w.take_texts();
    return ok;
  });
  add_window_creator([](vexor_object& object) -> std::unique_ptr<object_window> {
    if (auto* l = dynamic_cast<Tint_quant_list*>(&object)) return std::make_unique<Tv_int_quant_list>(*l);
    return nullptr;
  });
}
