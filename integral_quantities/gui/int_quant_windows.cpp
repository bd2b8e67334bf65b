/*
 * Connects the model of the integral quantities with its windows, and implements the parameter
 * dialog they share. The installer registers callbacks by quantity type, two runners for settings
 * dialogs and a creator for the list window; the model then reaches the windows through these
 * callbacks. Modal dialogs live on the stack and hand their entries back before the callback
 * returns. The plot and the tower window stay open on their own and work on a reference to their
 * quantity, which has to outlive them.
 */
#include "integral_quantities/gui/int_quant_windows.h"

#include <QFormLayout>
#include <QLineEdit>

#include "core/gui/language_editor.h"
#include "core/user_interaction.h"
#include "integral_quantities/int_quant_color.h"
#include "integral_quantities/int_quant_color_variation.h"
#include "integral_quantities/int_quant_spectrum_product.h"
#include "spectra/xy_field.h"
#include "spectra/formula_field.h"
#include "integral_quantities/gui/int_quant_window_helpers.h"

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

// The caller fills values before the dialog runs; this carries them into the editors, and
// user_values_are_ok brings them back.
void TIntegral_quantity_dialog::copy_original_values_to_dialog() {
  TBasic_dialog::copy_original_values_to_dialog();
  nickname_editor->setText(q(values.nickname));
  unit_editor->setText(q(values.unit));
  scaling_factor_editor->setText(q(values.scaling_factor));
  decimals_editor->setText(q(values.decimals));
  internal_quantity_editor->setText(q(values.internal_quantity));
}

// The entries are collected in a local copy and reach values after both the base class and the
// caller's check have agreed. A rejected entry therefore leaves values as they were. An empty
// values_ok accepts everything.
bool TIntegral_quantity_dialog::user_values_are_ok() {
  if (!TBasic_dialog::user_values_are_ok()) return false;
  // The braces fill by position and all five entries are strings, so a swapped order would compile
  // unnoticed.
  iq_dialog_values v{s_of(nickname_editor->text()), s_of(unit_editor->text()), s_of(scaling_factor_editor->text()),
                     s_of(decimals_editor->text()), s_of(internal_quantity_editor->text())};
  if (values_ok && !values_ok(v)) return false;
  values = v;
  return true;
}

// ---------------------------------------------------------------------------
// Installation

// Unattended no dialog opens: each one answers as the model does without it
// (the values as they are, nothing shown, Cancel for the climate and U-value
// settings).
void install_int_quant_windows() {
  set_iq_parameter_dialog([](const std::string& caption, const std::string& description,
                             const iq_dialog_values& values,
                             const std::function<bool(const iq_dialog_values&)>& values_ok)
                              -> std::optional<iq_dialog_values> {
    // Returning the values, not an empty result, makes the unattended case look like OK without
    // changes.
    if (!user_interaction_service().interactive()) return values;
    TIntegral_quantity_dialog d;
    d.my_caption = q(caption);
    d.my_description = q(description);
    d.values = values;
    d.values_ok = values_ok;
    // The empty result tells the caller of a cancel, which unchanged values could not.
    if (!d.user_interaction()) return std::nullopt;
    return d.values;
  });
  set_iq_window<color_coordinate>([](color_coordinate& c) {
    if (!user_interaction_service().interactive()) return;
    Tcolor_coordinate_window w;
    w.select_type->setCurrentIndex(c.colcord);
    w.select_spectrum->setCurrentIndex(c.illu);
    w.select_observation_angle->setCurrentIndex(c.angle);
    w.exec();
    // The selections are taken however the window was closed. currentIndex is -1 when nothing is
    // selected, and max turns that into index 0.
    c.colcord = std::max(w.select_type->currentIndex(), 0);
    c.illu = std::max(w.select_spectrum->currentIndex(), 0);
    c.angle = std::max(w.select_observation_angle->currentIndex(), 0);
  });
  set_iq_window<color_view>([](color_view& v) {
    if (!user_interaction_service().interactive()) return;
    Tcolor_window w(v);
    w.update_illuminants();
    w.exec();
  });
  set_iq_window<dominant_wavelength>([](dominant_wavelength& d) {
    // show returns at once, so the window must live on the heap; the attribute deletes it when it
    // is closed. A local object would disappear at the end of this callback.
    auto* w = new Tcolor_plot(d);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
  });
  // The input spectrum or table of the quantities that weigh a spectrum.
  set_iq_window<spectrum_product>([](spectrum_product& p) {
    // A quantity without a window leaves the pointer null, and the request passes without effect.
    if (p.the_window) p.the_window->showmodal();
  });
  set_iq_window<my_standard>([](my_standard& m) {
    if (m.the_window) m.the_window->showmodal();
  });
  set_iq_window<el_emission>([](el_emission& e) {
    if (e.the_window) e.the_window->showmodal();
  });
  // The angle dialog of the colour variation; the angle variation's own form
  // of it.
  auto angle_dialog = [](color_variation& c, bool variant) {
    if (!user_interaction_service().interactive()) return;
    Tcolor_angle_variation_dialog d(c.dialog_entries(), variant);
    if (d.exec() != QDialog::Accepted) {
      // The callback has no return value, so a cancel is reported through this flag, and the
      // entries of the quantity stay as they were.
      c.edit_cancelled = true;
      return;
    }
    c.take_dialog_entries(d.entries(), variant);
  };
  // The lambda is captured by value because it is local to the installer, while the callbacks are
  // kept beyond its end.
  set_iq_window<color_variation>([angle_dialog](color_variation& c) { angle_dialog(c, false); });
  set_iq_window<angle_variation>([angle_dialog](angle_variation& c) { angle_dialog(c, true); });
  set_iq_window<tvirtual_tower_object>([](tvirtual_tower_object& t) {
    auto* w = new Tv_virtual_tower(t);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
  });
  set_climate_dialog_runner([](Ttemperature_settings_dialog& model) {
    if (!user_interaction_service().interactive()) return false;
    Ttemperature_settings_window w(model);
    const bool ok = w.exec() == QDialog::Accepted;
    // Runs after Cancel as well, so the model holds the edited texts either way and the returned
    // flag tells the two apart. The U dialog below takes its texts after OK alone.
    w.take_texts();
    return ok;
  });
  set_u_dialog_runner([](Tu_parameter_dialog& model) {
    if (!user_interaction_service().interactive()) return false;
    Tu_parameter_window w(model);
    const bool ok = w.exec() == QDialog::Accepted;
    if (ok) w.take_texts();
    return ok;
  });
  add_window_creator([](vexor_object& object) -> std::unique_ptr<object_window> {
    // The cast gives null for other kinds of object, and the null result then says that this
    // creator has no window for them.
    if (auto* l = dynamic_cast<Tint_quant_list*>(&object)) return std::make_unique<Tv_int_quant_list>(*l);
    return nullptr;
  });
}
