#pragma once
// The cloud dialog "Websites": the per-user site table as a grid (one row
// per cloud file; the password column shows stars and edits hidden), the
// buttons that download the selected row's configuration into the engine
// or upload the engine's configuration to it, and buttons to add and delete
// rows. Closing the dialog writes the table (passwords to the secret store).

#include <QDialog>

class QLabel;
class QPushButton;
class QTableWidget;
class TVEXOR_98_main;
class Tcloud_access_dialog;

class Tv_cloud_access_dialog : public QDialog {
  Q_OBJECT
 public:
  Tv_cloud_access_dialog(Tcloud_access_dialog& model, TVEXOR_98_main* boss, QWidget* parent = nullptr);

  QTableWidget* grid = nullptr;
  QLabel* label = nullptr;
  QPushButton *download_button = nullptr, *upload_button = nullptr, *new_button = nullptr, *delete_button = nullptr;

  // The grid into the table and the table into the grid.
  void take_grid();
  void show_table();
  // The buttons.
  bool download();
  bool upload();

 protected:
  void done(int result) override;

 private:
  Tcloud_access_dialog& m_;
  TVEXOR_98_main* boss_;
};
