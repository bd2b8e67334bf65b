/*
 * Connects a Bergman material to its Qt parameter form and its window's menu commands. An edit in
 * the form goes into the material's parameter object, which is marked as changed before the
 * inherited update runs; the spectral density and t function are then brought up to date. The
 * window's commands open the plots of these two curves, or switch their display flags in the
 * material and redraw it. Form and window hold references to the same material, so it must outlive
 * both. The shared drawing surface's paint mode is set just before plots are updated.
 */
#include "optical_constants/gui/bergman_window.h"

#include <QAction>
#include <QFormLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include "core/gui/command_table.h"
#include "core/drawing_surface.h"
#include "core/text_routines.h"
#include "core/word_table.h"
#include "optical_constants/bergman_representation.h"
#include "core/gui/qt_strings.h"

// ---------------------------------------------------------------------------
// The parameter form

Tbergman_parameter_form::Tbergman_parameter_form(Tbergman_df& material, QWidget* parent)
    : Tmix_parameter_form(material, material, parent), bergman(material) {
  // The cast is unchecked: the base constructor must already have installed a QFormLayout, to
  // which the rows below are appended.
  auto* layout = static_cast<QFormLayout*>(this->layout());
  perc_caption = new QLabel(qs(caption_translation("Percolation :")), this);
  perc_edit = new QLineEdit(QStringLiteral("0.0"), this);
  perc_edit->setObjectName(QStringLiteral("perc_edit"));
  layout->addRow(perc_caption, perc_edit);
  show_spectral_button = new QPushButton(qs(caption_translation("Show spectral density")), this);
  layout->addRow(show_spectral_button);
  // textEdited fires for typing but not for setText, so writing back the text returned by
  // perc_editChange cannot re-enter this handler. It is written only when it differs, because
  // setText moves the cursor to the end.
  connect(perc_edit, &QLineEdit::textEdited, this, [this](const QString& text) {
    const std::string shown = bergman.para_bergman().perc_editChange(text.toStdString());
    if (shown != text.toStdString()) perc_edit->setText(qs(shown));
    parameters_changed();
  });
  connect(show_spectral_button, &QPushButton::clicked, this, [this] {
    bergman.spectral->show();
  });
  update_labels();
}

void Tbergman_parameter_form::update_labels() {
  Tmix_parameter_form::update_labels();
  // A field with focus is left alone, so a refresh during typing does not replace a half-entered
  // number.
  if (perc_edit && !perc_edit->hasFocus())
    perc_edit->setText(qs(trim(single_to_string(bergman.para_bergman().percolation, 14, -1))));
}

void Tbergman_parameter_form::parameters_changed() {
  // f and g0 enter the sum rules: the spectral density is normalised anew
  // with the material's recalculation, and its window shows the result.
  bergman.para_bergman().topology_changed = true;
  Tmix_parameter_form::parameters_changed();
  // With either material unlinked, the spectral density is recalculated directly here, before its
  // plot is updated.
  if (!bergman.para_bergman().matrix_df || !bergman.para_bergman().particle_df) bergman.spectral->recalc();
  drawing().paint_mode = 10;
  bergman.spectral->update_plot();
  // The cast gives null when no window exists or it has another type. Passing false keeps the axis
  // scaling of the t plot during edits.
  if (auto* w = dynamic_cast<Tv_bergman_df*>(bergman.window())) w->update_t_function(false);
}

// ---------------------------------------------------------------------------
// The window

Tv_bergman_df::Tv_bergman_df(Tbergman_df& material) : Tv_dielectric_function(material), bergman(material) {
  // The doubled ampersand in the first caption is Qt's escape for one visible ampersand; a single
  // one would mark a shortcut key.
  add_commands(
      {
          {"parameters.volume_percolation", "Volume && Percolation", "Parameters", [this] { show_parameters(); }},
          {"parameters.spectral_density", "Spectral density", "Parameters", [this] { show_spectral_density(); }},
          {"parameters.t_function", "t-function", "Parameters", [this] { show_t_function(); }},
          {.id = "graphics.spectral_density_parameters",
           .caption = "Spectral density plot parameters",
           .menu = "Graphics",
           .handler =
               [this] {
                 bergman.spectral->edit_plotparameters();
                 redraw_material();
               },
           .separator_before = true},
          {"graphics.t_function_parameters", "t-function plot parameters", "Graphics",
           [this] {
             bergman.t_function->edit_plotparameters();
             redraw_material();
           }},
          {.id = "view.spectral_density",
           .caption = "Spectral density",
           .menu = "View",
           .handler =
               [this] {
                 bergman.show_spectral_density = !bergman.show_spectral_density;
                 // The flag is flipped first, so that checked_when reads the new state.
                 refresh_commands(this);
                 redraw_material();
               },
           .checked_when = [this] { return bergman.show_spectral_density; }},
          {.id = "view.t_function",
           .caption = "t function",
           .menu = "View",
           .handler =
               [this] {
                 bergman.show_t_function = !bergman.show_t_function;
                 refresh_commands(this);
                 // Switching the curve on recomputes it before the redraw; switching it off needs
                 // no values.
                 if (bergman.show_t_function) update_t_function(false);
                 redraw_material();
               },
           .checked_when = [this] { return bergman.show_t_function; }},
      },
      range_action);

  // The range command of the material (recalculation only with both
  // materials linked).
  set_command_handler("range", [this] {
    bergman.range_command();
    drawing().paint_mode = 10;
    bergman.update_plot();
  });
}

void Tv_bergman_df::redraw_material() {
  drawing().paint_mode = 10;
  bergman.update_plot();
}

void Tv_bergman_df::show_parameters() {
  // The form is built at the first call and reused afterwards. Its labels are refreshed at each
  // opening, since the parameters may have changed meanwhile.
  if (!form_) {
    form_ = new Tbergman_parameter_form(bergman, this);
    form_->setWindowFlags(Qt::Tool);
    form_->setWindowTitle(qs(caption_translation(bergman.para_bergman().caption)));
  }
  form_->update_labels();
  form_->show();
}

void Tv_bergman_df::show_spectral_density() {
  bergman.spectral->show();
  drawing().paint_mode = 10;
  bergman.spectral->update_plot();
}

void Tv_bergman_df::update_t_function(bool rescale) {
  TBergman_t_function& t = *bergman.t_function;
  // The t function runs over the material's own range.
  if (t.min != bergman.min || t.max != bergman.max || t.no_points != bergman.no_points ||
      t.spectral_unit != bergman.spectral_unit)
    t.set_range(bergman.min, bergman.max, bergman.no_points, bergman.spectral_unit);
  // Evaluation follows the range check, so the values belong to the current grid, and precedes the
  // optional scaling, which needs them.
  t.update_t();
  if (rescale) t.auto_scale_graphics(true, true);
  if (t.window() && t.window()->visible()) {
    drawing().paint_mode = 10;
    t.update_plot();
  }
}

void Tv_bergman_df::show_t_function() {
  // Values and scaling are ready before the window appears. A closed window is not plotted inside
  // this call, hence the explicit plot update after show.
  update_t_function(true);
  bergman.t_function->show();
  drawing().paint_mode = 10;
  bergman.t_function->update_plot();
}

void install_bergman_window() {
  add_window_creator([](vexor_object& o) -> std::unique_ptr<object_window> {
    // The cast also accepts classes derived from Tbergman_df; other objects get null.
    if (auto* m = dynamic_cast<Tbergman_df*>(&o)) return std::make_unique<Tv_bergman_df>(*m);
    return nullptr;
  });
}
