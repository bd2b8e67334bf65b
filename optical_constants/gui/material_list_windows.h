#pragma once
// The material list window ("Materials") and the material database browser
// ("Optical constant database").
//   Tv_df_list  the list's grid with its type box (separators included),
//       "Duplicate", "Delete all" keeping the vacuum, and the menu-bar entries
//       "Export" (the selected material into the material folder), "Import"
//       (a material of the folder by name) and "Database" (the browser). A
//       left drag from a material row carries the material's name as
//       material_mime_type (layer rows of the stack windows take it); the
//       right button opens the material's editor.
//   Tv_DF_Database  the browser: tool bar "Update list", "Delete", "Rename"
//       and "Show original graph"; the information panel with the database
//       path, the comment editor and "Export this", "Export all", "Export
//       list"; the grid; the graph of the selected material; "Ok" and
//       "Cancel" in the selection layout. Letters select by first letter;
//       a drag from the grid carries the material's name as material_mime_type.

#include <QString>

#include "core/gui/list_window.h"
#include "optical_constants/gui/material_windows.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QWidget;
class TDF_Database;
class Tdf_list;

class Tv_df_list : public Tv_generic_list {
  Q_OBJECT
 public:
  explicit Tv_df_list(Tdf_list& list);
  // The name dragged from the selected row; empty when it holds no material.
  QString drag_name() const;

  Tdf_list& materials;
  // The entry tests reach, found in the table by id.
  QAction* NewDatabase1 = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPoint press_;
};

class Tv_DF_Database : public Tv_generic_field {
  Q_OBJECT
 public:
  explicit Tv_DF_Database(TDF_Database& browser);

  // Grid, panel and graph from the browser.
  void refresh() override;
  void set_layout_mode();
  bool process_key_input(int key, Qt::KeyboardModifiers modifiers) override;

  TDF_Database& browser;
  QTableWidget* StringGrid = nullptr;
  QLabel *name_label = nullptr, *type_label = nullptr, *range_label = nullptr, *author_label = nullptr,
         *date_label = nullptr, *matrix_caption = nullptr, *matrix_label = nullptr, *particle_caption = nullptr,
         *particle_label = nullptr, *Connect_Label = nullptr, *select_label = nullptr;
  QPlainTextEdit* Comment_Memo = nullptr;
  QCheckBox* show_original = nullptr;
  QPushButton *update_button = nullptr, *delete_button = nullptr, *rename_button = nullptr,
              *export_this_button = nullptr, *export_all_button = nullptr, *export_list_button = nullptr,
              *ok_button = nullptr, *cancel_button = nullptr;
  QWidget* selection_panel = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  bool filling_ = false;
  QPoint press_;
};

void install_material_list_windows();
