/*
 * Builds the window in which a Ty_field1 is edited and registers the creator that opens it. The
 * constructor lays out a formula row and an operations row and ties each command to the factory;
 * the fixed operations go through run(), which executes them and then repaints with refresh(). The
 * formula text exists twice, in the line editor and in the factory: it goes to the factory when
 * applied and comes back in refresh(). The creator has to be installed before such a window can be
 * made through it.
 */
#include "simulation/gui/data_factory_window.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include "core/drawing_surface.h"
#include "core/message_board.h"
#include "core/user_interaction.h"
#include "optical_constants/data_factory.h"
#include "optical_constants/spline_w95.h"

// The factory is held by reference and captured through this in the handlers, so it has to outlive
// the window. formula_editor must exist before the refresh() at the end, which reads it.
Tv_data_factory::Tv_data_factory(Ty_field1& factory) : Tv_generic_field(factory, factory), factory_(factory) {
  auto* formula = new QToolBar(QStringLiteral("Formula"), this);
  formula->setMovable(false);
  formula->addWidget(new QLabel(QStringLiteral("Y(X,Y,C1..C4)="), formula));
  formula_editor = new QLineEdit(formula);
  formula_editor->setMinimumWidth(320);
  formula->addWidget(formula_editor);
  // apply_formula() takes no argument, so the typed text is copied into the factory first;
  // otherwise the previous formula would be evaluated. The returned action is kept so that the
  // Return key triggers the same handler as the button.
  QAction* apply = add_toolbar_commands({{"formula.apply", QStringLiteral("Apply formula"), {},
                                          [this] {
                                            factory_.formula_editor = formula_editor->text().toStdString();
                                            factory_.apply_formula();
                                            refresh();
                                          }}},
                                        formula)[0];
  connect(formula_editor, &QLineEdit::returnPressed, apply, &QAction::trigger);
  addToolBarBreak();
  addToolBar(formula);

  auto* ops = new QToolBar(QStringLiteral("Operations"), this);
  ops->setMovable(false);
  // Turns a member function pointer into a command. The handler copies the pointer, so it stays
  // valid after the constructor's locals are gone.
  const auto op = [this](std::string id, const char* caption, void (Ty_field1::*operation)()) {
    return window_command{std::move(id), QString::fromUtf8(caption), {}, [this, operation] { run(operation); }};
  };
  // The C1 to C4 handlers look up f1, f2, f3 and s1 when clicked, not when the button is built, so
  // they show the object the factory holds at that moment.
  add_toolbar_commands({op("operations.minus_log", "-log(Y)", &Ty_field1::minus_log),
                        op("operations.ten_to_minus_y", "10^(-Y)", &Ty_field1::ten_to_minus_y),
                        op("operations.one_minus_y", "1-Y", &Ty_field1::one_minus_y),
                        op("operations.average_3_points", "Average 3 pts", &Ty_field1::average_3_points),
                        op("operations.smooth_3_points", "Smooth 3 pts", &Ty_field1::smooth_3_points),
                        op("operations.one_minus_c1_c2", "1-C1-C2", &Ty_field1::one_minus_c1_c2),
                        op("operations.fft_power", "FFT power", &Ty_field1::fft_power),
                        op("operations.fft_power_c1", "FFT pow. C1", &Ty_field1::fft_power_c1),
                        op("operations.differentiate", "Differentiate", &Ty_field1::differentiate),
                        {.id = "operations.c1", .caption = QStringLiteral("C1"),
                         .handler = [this] { factory_.f1->show(); }, .separator_before = true},
                        {"operations.c2", QStringLiteral("C2"), {}, [this] { factory_.f2->show(); }},
                        {"operations.c3", QStringLiteral("C3"), {}, [this] { factory_.f3->show(); }},
                        {"operations.c4", QStringLiteral("C4 (Spline)"), {}, [this] { factory_.s1->show(); }},
                        // The factory has no peak search operation: the button is shown
                        // disabled, and its tip says so.
                        {.id = "operations.find_peaks",
                         .caption = QStringLiteral("Find peaks"),
                         .enabled_when = [] { return false; },
                         .tip = QStringLiteral("No action of its own")}},
                       ops);
  addToolBarBreak();
  addToolBar(ops);

  // The inherited Range menu and the formula field's Go! both zero the data.
  set_command_handler("range", [this] {
    // No result of the dialog is tested: recalc() and the repaint follow in either case.
    factory_.do_range_dialog(0);
    factory_.recalc();
    refresh();
  });
  const QString peaks = QStringLiteral("&Options > Peak search");
  // peaks is captured by reference because this helper runs only inside the constructor; the
  // stored handler copies just the index, 0 to 3, that selects the setting to edit.
  const auto setting = [this, &peaks](std::string id, const char* caption, int which) {
    return window_command{std::move(id), QString::fromUtf8(caption), peaks,
                          [this, which] { factory_.edit_peak_search_setting(which); }};
  };
  add_commands({setting("options.peak_search.minimum", "Position range: Minimum", 0),
                setting("options.peak_search.maximum", "Position range: Maximum", 1),
                setting("options.peak_search.separation", "Peak separation", 2),
                setting("options.peak_search.height_threshold", "Height threshold", 3)});
  // The factory's own configuration files, first in the File menu.
  const QString file = QStringLiteral("&File");
  // The last argument below, the menu's present first action, is determined before the new entries
  // go in, so both land ahead of it. An empty menu gives null, since first() needs a non-empty
  // list.
  add_commands({{"file.open_data_factory", QStringLiteral("Open data factory configuration..."), file,
                 [this] {
                   // This file is the chosen path and hides the menu name outside. A cancelled
                   // dialog leaves it empty, so nothing is loaded and no error is shown.
                   const auto file = user_interaction_service().open_file(
                       "Open data factory configuration", "Data factory configuration (*.dtf);;All files (*.*)", "");
                   std::string error;
                   if (file && !factory_.load_dtf(*file, &error)) show_error_message("Error reading " + *file + ": " + error);
                   refresh();
                 }},
                {"file.save_data_factory", QStringLiteral("Save data factory configuration..."), file,
                 [this] {
                   const auto file = user_interaction_service().save_file(
                       "Save data factory configuration", "Data factory configuration (*.dtf);;All files (*.*)",
                       "data factory.dtf");
                   std::string error;
                   // Saving changes nothing on display, so no refresh() follows, unlike after
                   // loading.
                   if (file && !factory_.save_dtf(*file, &error)) show_error_message("Error writing " + *file + ": " + error);
                 }}},
               File1->actions().isEmpty() ? nullptr : File1->actions().first());
  refresh();
}

void Tv_data_factory::run(void (Ty_field1::*operation)()) {
  (factory_.*operation)();
  refresh();
}

// While the user is in the formula line its text is left alone, so a repaint cannot overwrite a
// half-typed formula. The paint mode is set before the base class refresh so that it is in place
// when that runs.
void Tv_data_factory::refresh() {
  if (!formula_editor->hasFocus()) formula_editor->setText(QString::fromStdString(factory_.formula_editor));
  drawing().paint_mode = 10;
  Tv_generic_field::refresh();
}

void install_data_factory_window() {
  add_window_creator([](vexor_object& o) -> std::unique_ptr<object_window> {
    // The cast also accepts classes derived from Ty_field1; for other objects the creator returns
    // null.
    if (auto* f = dynamic_cast<Ty_field1*>(&o)) return std::make_unique<Tv_data_factory>(*f);
    return nullptr;
  });
}
