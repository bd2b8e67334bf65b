#pragma once
// The windows of the designer's report ("PDF report") and presentation
// ("Presentation"): the pages in a grid and a preview of the selected page
// (height / width 0.6, centred in its panel), with the lists' commands in
// their menus.

#include <QMainWindow>

#include "core/gui/command_table.h"

class QLabel;
class QTableWidget;
class QWidget;
class TPallax_designer;
class Treport_list;

class Tv_report_list_window : public QMainWindow {
  Q_OBJECT
 public:
  // The report's window, or the presentation's when `presentation` is set.
  Tv_report_list_window(TPallax_designer& designer, bool presentation, QWidget* parent = nullptr);

  QTableWidget* grid = nullptr;
  QWidget* image_panel = nullptr;
  QLabel* report_image = nullptr;
  // The commands of its menus, from which they were made.
  const command_table& commands() const { return commands_; }

  // The grid from the list; the preview of the current row.
  void update_grid();
  void showobject();
  Treport_list& list() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void build_menus();
  TPallax_designer& d_;
  bool presentation_;
  command_table commands_;
};
