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

Tv_data_factory::Tv_data_factory(Ty_field1& factory) : Tv_generic_field(factory, factory), factory_(factory) {
  auto* formula = new QToolBar(QStringLiteral("Formula"), this);
  formula->setMovable(false);
  formula->addWidget(new QLabel(QStringLiteral("Y(X,Y,C1..C4)="), formula));
  formula_editor = new QLineEdit(formula);
  formula_editor->setMinimumWidth(320);
  formula->addWidget(formula_editor);
  SpeedButton3 = formula->addAction(QStringLiteral("Apply formula"), this, [this] {
    factory_.formula_editor = formula_editor->text().toStdString();
    factory_.apply_formula();
    refresh();
  });
  connect(formula_editor, &QLineEdit::returnPressed, SpeedButton3, &QAction::trigger);
  addToolBarBreak();
  addToolBar(formula);

  auto* ops = new QToolBar(QStringLiteral("Operations"), this);
  ops->setMovable(false);
  SpeedButton4 = ops->addAction(QStringLiteral("-log(Y)"), this, [this] { run(&Ty_field1::minus_log); });
  SpeedButton5 = ops->addAction(QStringLiteral("10^(-Y)"), this, [this] { run(&Ty_field1::ten_to_minus_y); });
  SpeedButton6 = ops->addAction(QStringLiteral("1-Y"), this, [this] { run(&Ty_field1::one_minus_y); });
  SpeedButton7 = ops->addAction(QStringLiteral("Average 3 pts"), this, [this] { run(&Ty_field1::average_3_points); });
  SpeedButton8 = ops->addAction(QStringLiteral("Smooth 3 pts"), this, [this] { run(&Ty_field1::smooth_3_points); });
  SpeedButton9 = ops->addAction(QStringLiteral("1-C1-C2"), this, [this] { run(&Ty_field1::one_minus_c1_c2); });
  SpeedButton10 = ops->addAction(QStringLiteral("FFT power"), this, [this] { run(&Ty_field1::fft_power); });
  SpeedButton14 = ops->addAction(QStringLiteral("FFT pow. C1"), this, [this] { run(&Ty_field1::fft_power_c1); });
  SpeedButton15 = ops->addAction(QStringLiteral("Differentiate"), this, [this] { run(&Ty_field1::differentiate); });
  ops->addSeparator();
  SpeedButton11 = ops->addAction(QStringLiteral("C1"), this, [this] { factory_.f1->show(); });
  SpeedButton12 = ops->addAction(QStringLiteral("C2"), this, [this] { factory_.f2->show(); });
  SpeedButton13 = ops->addAction(QStringLiteral("C3"), this, [this] { factory_.f3->show(); });
  SpeedButton16 = ops->addAction(QStringLiteral("C4 (Spline)"), this, [this] { factory_.s1->show(); });
  SpeedButton17 = ops->addAction(QStringLiteral("Find peaks"));  // no action
  addToolBarBreak();
  addToolBar(ops);

  // The inherited Range menu and the formula field's Go! both zero the data.
  disconnect(range_action, nullptr, this, nullptr);
  connect(range_action, &QAction::triggered, this, [this] {
    factory_.do_range_dialog(0);
    factory_.recalc();
    refresh();
  });
  if (Options) {
    QMenu* peaks = Options->addMenu(QStringLiteral("Peak search"));
    const char* items[4] = {"Position range: Minimum", "Position range: Maximum", "Peak separation", "Height threshold"};
    for (int i = 0; i < 4; ++i)
      peaks->addAction(QString::fromUtf8(items[i]), this, [this, i] { factory_.edit_peak_search_setting(i); });
  }
  if (File1) {
    open_dtf = new QAction(QStringLiteral("Open data factory configuration..."), this);
    save_dtf = new QAction(QStringLiteral("Save data factory configuration..."), this);
    File1->insertAction(File1->actions().isEmpty() ? nullptr : File1->actions().first(), save_dtf);
    File1->insertAction(save_dtf, open_dtf);
    connect(open_dtf, &QAction::triggered, this, [this] {
      const auto file = user_interaction_service().open_file("Open data factory configuration",
                                                             "Data factory configuration (*.dtf);;All files (*.*)", "");
      std::string error;
      if (file && !factory_.load_dtf(*file, &error)) show_error_message("Error reading " + *file + ": " + error);
      refresh();
    });
    connect(save_dtf, &QAction::triggered, this, [this] {
      const auto file = user_interaction_service().save_file("Save data factory configuration",
                                                             "Data factory configuration (*.dtf);;All files (*.*)",
                                                             "data factory.dtf");
      std::string error;
      if (file && !factory_.save_dtf(*file, &error)) show_error_message("Error writing " + *file + ": " + error);
    });
  }
  refresh();
}

void Tv_data_factory::run(void (Ty_field1::*operation)()) {
  (factory_.*operation)();
  refresh();
}

void Tv_data_factory::refresh() {
  if (!formula_editor->hasFocus()) formula_editor->setText(QString::fromStdString(factory_.formula_editor));
  drawing().paint_mode = 10;
  Tv_generic_field::refresh();
}

void install_data_factory_window() {
  add_window_creator([](vexor_object& o) -> std::unique_ptr<object_window> {
    if (auto* f = dynamic_cast<Ty_field1*>(&o)) return std::make_unique<Tv_data_factory>(*f);
    return nullptr;
  });
}
