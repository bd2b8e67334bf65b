/*
 * Shows one fit parameter as a small floating window and turns its controls into calls on a slider
 * model. The flow is the same for the buttons: the editors' texts go into the model, the model
 * does its arithmetic, and the result is written back to the controls. A flag tells the bar's own
 * signal apart from a programmed change during that write-back. Sliders find each other through
 * the fit parameter list held by the model, which serves the follow button and the "apply to all"
 * option. The install function at the end connects the slider and the other fitting windows to the
 * program.
 */
#include "fitting/gui/slider_window.h"

#include "fitting/gui/parameter_list_windows.h"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/gui/object_window.h"
#include "fitting/fit_parameter_list.h"
#include "fitting/gui/fit_parameter_list_window.h"
#include "fitting/gui/fit_option_dialog.h"
#include "fitting/gui/user_function_window.h"
#include "fitting/gui/special_computation_windows.h"

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

// The model keeps a pointer to the parameter, so the parameter must outlive the slider. The model
// callback and the connections are made after the controls exist, and the first
// model_to_controls() comes last.
Tslider::Tslider(fit_parameter& parameter, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), model(&parameter) {
  setAcceptDrops(true);
  auto* top = new QVBoxLayout(this);
  value_label = new QLabel(this);
  value_label->setAlignment(Qt::AlignCenter);
  QFont f = value_label->font();
  f.setBold(true);
  value_label->setFont(f);
  top->addWidget(value_label);

  auto* range = new QHBoxLayout;
  min_editor = new QLineEdit(this);
  max_editor = new QLineEdit(this);
  // The editors hold the lower and the upper end of the range, not a value
  // and a deviation.
  plus_minus_label = new QLabel("to", this);
  plus_minus_label->setAlignment(Qt::AlignCenter);
  range->addWidget(min_editor);
  range->addWidget(plus_minus_label);
  range->addWidget(max_editor);
  top->addLayout(range);

  auto* bar_row = new QHBoxLayout;
  down_button = new QPushButton("<", this);
  up_button = new QPushButton(">", this);
  the_bar = new QScrollBar(Qt::Horizontal, this);
  // The range has to be set before the first setValue(), because a scroll bar clamps values to its
  // current range.
  the_bar->setRange(slider_model::bar_minimum, slider_model::bar_maximum);
  the_bar->setPageStep(slider_model::bar_large_change);
  the_bar->setMinimumWidth(220);
  bar_row->addWidget(down_button);
  bar_row->addWidget(the_bar, 1);
  bar_row->addWidget(up_button);
  top->addLayout(bar_row);

  auto* buttons = new QHBoxLayout;
  Button1 = new QPushButton("< >", this);
  Button2 = new QPushButton("> <", this);
  delta_editor = new QLineEdit(this);
  delta_editor->setMaximumWidth(70);
  percent_button = new QPushButton("%", this);
  abs_button = new QPushButton("Absolute", this);
  Follow_button = new QPushButton("F", this);
  for (QWidget* w : std::initializer_list<QWidget*>{Button1, Button2, delta_editor, percent_button, abs_button,
                                                     Follow_button})
    buttons->addWidget(w);
  top->addLayout(buttons);
  apply_to_all_checkbox = new QCheckBox("Apply action to all sliders", this);
  top->addWidget(apply_to_all_checkbox);

  model.on_value_changed = [this] { model_to_controls(); };
  connect(the_bar, &QScrollBar::valueChanged, this, [this](int v) {
    // setValue() in model_to_controls() also emits this signal. Without the test, showing the
    // model would feed a position back into it as if the user had moved the bar.
    if (updating_) return;
    // Typed limits are not taken over while typing, so they are fetched before the model handles
    // the new position.
    controls_to_model();
    model.set_bar_position(v);
  });
  auto command = [this](auto&& fn) {
    // Wraps a model command so that it works on the texts now in the editors and its result is
    // shown at once.
    return [this, fn] {
      controls_to_model();
      fn();
      model_to_controls();
    };
  };
  connect(down_button, &QPushButton::clicked, this, command([this] { model.shift_down(); }));
  connect(up_button, &QPushButton::clicked, this, command([this] { model.shift_up(); }));
  connect(Button1, &QPushButton::clicked, this, command([this] { model.widen(); }));
  connect(Button2, &QPushButton::clicked, this, command([this] { model.narrow(); }));
  connect(percent_button, &QPushButton::clicked, this, [this] { percent_clicked(); });
  connect(abs_button, &QPushButton::clicked, this, [this] { absolute_clicked(); });
  connect(Follow_button, &QPushButton::clicked, this, [this] {
    // Every other open slider directly below the previous one, from this one down.
    int y = frameGeometry().bottom() + 1;
    // A frame at top 100 with a height of 150 has its bottom at 249, so the next slider goes to
    // 250. Each placed slider supplies the start for the next, in the order of the list.
    if (Tfit_parameter_list* list = model.the_fit_parameter_list)
      for (auto& fp : list->items) {
        // The parameter stores its slider as the abstract interface. The cast gives null when
        // there is none, so the parameter is skipped.
        auto* s = dynamic_cast<Tslider*>(fp->the_slider.get());
        if (!s || s == this || !s->isVisible()) continue;
        s->move(frameGeometry().left(), y);
        y = s->frameGeometry().bottom() + 1;
      }
  });
  model_to_controls();
}

// This slider is finished first; the others then get its delta text and work out limits of their
// own. Their editors are not read beforehand, so text typed there but not yet taken over is
// replaced. Hidden sliders are included, unlike with the follow button.
void Tslider::percent_clicked() {
  controls_to_model();
  model.set_percent_limits();
  model_to_controls();
  if (apply_to_all_checkbox->isChecked() && model.the_fit_parameter_list)
    for (auto& fp : model.the_fit_parameter_list->items)
      if (auto* s = dynamic_cast<Tslider*>(fp->the_slider.get()); s && s != this) {
        s->model.delta_text = model.delta_text;
        s->model.set_percent_limits();
        s->model_to_controls();
      }
}

// Takes the same path as percent_clicked(), with the delta applied as an absolute amount.
void Tslider::absolute_clicked() {
  controls_to_model();
  model.set_absolute_limits();
  model_to_controls();
  if (apply_to_all_checkbox->isChecked() && model.the_fit_parameter_list)
    for (auto& fp : model.the_fit_parameter_list->items)
      if (auto* s = dynamic_cast<Tslider*>(fp->the_slider.get()); s && s != this) {
        s->model.delta_text = model.delta_text;
        s->model.set_absolute_limits();
        s->model_to_controls();
      }
}

// Must not be left early, as updating_ would stay set and the bar would stop reacting to the user.
void Tslider::model_to_controls() {
  updating_ = true;
  value_label->setText(q(model.value_label).trimmed());
  min_editor->setText(q(model.min_text).trimmed());
  max_editor->setText(q(model.max_text).trimmed());
  delta_editor->setText(q(model.delta_text).trimmed());
  the_bar->setValue(model.position);
  for (QWidget* w : std::initializer_list<QWidget*>{down_button, up_button, Button1, Button2, min_editor, max_editor})
    w->setVisible(model.range_controls_visible);
  updating_ = false;
}

// Copies the texts as typed, without checking them. The bar position is not copied here; it
// reaches the model through the bar's signal.
void Tslider::controls_to_model() {
  model.min_text = min_editor->text().toStdString();
  model.max_text = max_editor->text().toStdString();
  model.delta_text = delta_editor->text().toStdString();
}

void Tslider::set_caption(const std::string& caption) { setWindowTitle(q(caption)); }

// Sets just what is displayed; the bar keeps the model's present position. The model is filled
// first, so a later controls_to_model() reads the same texts back, apart from blanks trimmed at
// the ends.
void Tslider::set_texts(const std::string& minimum, const std::string& maximum, const std::string& current) {
  model.min_text = minimum;
  model.max_text = maximum;
  model.value_label = current;
  model_to_controls();
}

void Tslider::set_bar_position(int position) {
  model.set_bar_position(position);
  model_to_controls();
}

void Tslider::get_value() {
  // The model works from its own texts, so what stands in the editors has to be copied in first.
  controls_to_model();
  model.get_value();
}

void Tslider::show() {
  // The qualified name matters: this method shares its name with QWidget's, and an unqualified
  // call would recurse without end.
  QWidget::show();
  raise();
}

void Tslider::keyPressEvent(QKeyEvent* event) {
  // Without a list the key goes on to QWidget like any other.
  if (event->key() == Qt::Key_F7 && model.the_fit_parameter_list) {
    model.the_fit_parameter_list->show_view();
    return;
  }
  QWidget::keyPressEvent(event);
}

// A widget gets a drop just if it accepted the drag on entering. The slider reads nothing from the
// dragged data and merely accepts.
void Tslider::dragEnterEvent(QDragEnterEvent* event) { event->acceptProposedAction(); }
void Tslider::dropEvent(QDropEvent* event) { event->acceptProposedAction(); }

void place_dropped_slider(Tslider& slider, Tslider* target, const QPoint& global_pos) {
  if (target) {
    const QRect there = target->frameGeometry();
    // The half is judged in the target's own coordinates, without its frame, while the new
    // position uses the frame. For a target 300 wide, x = 149 docks below and x = 150 docks to the
    // right.
    const bool left_half = target->mapFromGlobal(global_pos).x() < target->width() / 2;
    slider.move(left_half ? QPoint(there.left(), there.bottom() + 1) : QPoint(there.right() + 1, there.top()));
  } else {
    slider.move(global_pos - QPoint(3, 4));
  }
}

void install_fitting_windows() {
  add_window_creator([](vexor_object& o) -> std::unique_ptr<object_window> {
    if (auto* l = dynamic_cast<Tfit_parameter_list*>(&o)) return std::make_unique<Tv_fit_parameter_list>(*l);
    return nullptr;
  });
  // Sliders from this factory have no parent widget; the unique_ptr passes ownership to the
  // caller.
  set_fit_parameter_slider_factory(
      [](fit_parameter& p) -> std::unique_ptr<fit_parameter_slider> { return std::make_unique<Tslider>(p); });
  install_special_computation_windows();
  install_parameter_list_windows();
  install_user_function_windows();
  install_fit_option_dialog();
}
