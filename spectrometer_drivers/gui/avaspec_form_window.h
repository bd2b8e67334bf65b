#pragma once
// The window of an AvaSpec multichannel form: the groups "Initialization"
// (device list, "Open Communication", "Connect", "Activate All"), "Prepare
// Measurement Data" (settings grid, "Synchronize", master), "Measurement"
// (number of scans, start and stop, prescan, the glass buttons and their
// output), the chart of the last scans, "Measurement Statistics" and the
// status bar. Every control runs the form's own operation; the window
// follows the model through its change notification.

#include <QWidget>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTableWidget;
class avaspec_form_base;
class string_grid;

class avaspec_chart : public QWidget {
 public:
  explicit avaspec_chart(avaspec_form_base& form, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {560, 260}; }
  // The plot's frame within the chart: room on the left for the counts, below
  // for the wavelengths and their caption, on the right for half of the
  // widest wavelength, so that the last one shows whole at the right end.
  QRect plot_area() const;
  // The wavelengths along the bottom axis, each with the box it is drawn in.
  struct axis_label {
    QString text;
    QRectF box;
  };
  std::vector<axis_label> wavelength_labels() const;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  avaspec_form_base& form_;
};

class Tv_avaspec_form_window : public QWidget {
  Q_OBJECT
 public:
  explicit Tv_avaspec_form_window(avaspec_form_base& form, QWidget* parent = nullptr);
  ~Tv_avaspec_form_window() override;
  void refresh();

  QPushButton *btnCommunication = nullptr, *btnActivate = nullptr, *btnStartMeasurement = nullptr,
              *btnStopMeasurement = nullptr, *training_button = nullptr, *gap_search = nullptr,
              *sample_search = nullptr;
  QRadioButton* connect_items[3] = {nullptr, nullptr, nullptr};
  QCheckBox *chkSync = nullptr, *chkPreScan = nullptr, *chkDisableGraph = nullptr;
  QComboBox* cbMaster = nullptr;
  QLineEdit *edtNrOfScans = nullptr, *edtUpdateRate = nullptr, *edtTotalTime = nullptr;
  QTableWidget *sgShowList = nullptr, *sgMeasData = nullptr, *sgTimeInfo = nullptr;
  QLabel* output_label = nullptr;
  QLabel* status_panels[3] = {nullptr, nullptr, nullptr};
  avaspec_chart* Chart1 = nullptr;

 private:
  void fill(QTableWidget* table, const string_grid& grid);
  void take_settings();
  avaspec_form_base& form_;
  bool refreshing_ = false;
};

// Shows the window of a form while its model is shown (installed by the
// programs with windows; tests make the window directly).
void install_avaspec_form_windows();
