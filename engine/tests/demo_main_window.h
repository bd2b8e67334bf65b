#pragma once
// The program's main window in the engine's window tests: the designer on
// the demo product's configuration with its main window shown, and the node
// of the window's object tree that shows a text.

#include <QApplication>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QString>
#include <memory>
#include <string>

#include "engine/designer_model.h"
#include "engine/gui/main_window.h"
#include "engine/tests/demo_configuration.h"

// Without the demo generator `m` is empty (the test skips); otherwise `ok`
// says whether the configuration loaded, and the window is open either way.
struct loaded_designer {
  std::unique_ptr<TPallax_designer> m;
  std::unique_ptr<Tv_vexor_98_main> w;
  bool ok = false;
};

// The demo configuration of 60 points a spectrum that the generator writes
// into `folder` (once per test program), loaded into a designer whose main
// window is shown at 1100 x 760.
inline loaded_designer open_demo(const std::string& folder) {
  loaded_designer d;
  const std::string file = demo_configuration(folder, {"--points", "60"});
  if (file.empty()) return d;
  d.m = std::make_unique<TPallax_designer>();
  d.ok = d.m->load_configuration_file(file);
  d.w = std::make_unique<Tv_vexor_98_main>(*d.m);
  d.w->resize(1100, 760);
  d.w->show();
  QApplication::processEvents();
  return d;
}

// The object tree's node that shows `text` (at any depth), or nullptr.
inline QStandardItem* tree_item(Tv_vexor_98_main& w, const std::string& text) {
  const auto found = w.tree->model().findItems(QString::fromStdString(text), Qt::MatchExactly | Qt::MatchRecursive);
  return found.isEmpty() ? nullptr : found.front();
}
