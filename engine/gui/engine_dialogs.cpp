/*
 * Builds the engine's small dialogs: three settings dialogs, a stopwatch display, an about box and
 * a list of snapshots. The settings dialogs keep their values in plain fields beside the controls;
 * copy_original_values_to_dialog carries the fields into the controls, and the way back runs
 * through user_values_are_ok, or through user_interaction for the toolbar. Buttons inside these
 * dialogs change controls only, so the fields follow when the values are read back. The clock
 * draws its state from a stopwatch that may be shared with other code, while the snapshot list
 * hands the chosen line to a callback.
 */
#include "engine/gui/engine_dialogs.h"

#include <QCheckBox>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/text_routines.h"
#include "core/timing.h"
#include "core/user_interaction.h"
#include "core/gui/qt_strings.h"

namespace {


// Shared by the rating and automation dialogs; it only reports the entry, and the caller must mark
// the input as rejected itself.
void warn_not_a_number(const QString& entry) {
  user_interaction_service().show_message(
      "Warning", "Warning: " + entry.toStdString() + " could not be converted to a number.", message_kind::warning);
}

}  // namespace

// ----- toolbar dialog -----

TToolbar_dialog::TToolbar_dialog(QWidget* parent) : TBasic_dialog(parent) {
  my_caption = QStringLiteral("Toolbar dialog");
  my_description = QStringLiteral("Buttons of the toolbar");
  auto* grid = new QGridLayout;
  // Holds the addresses of the member pointers, so the loop below can both create each box and
  // store it in its member. A box missing here would leave its member unset for the methods that
  // use all nine.
  const std::pair<QCheckBox**, const char*> boxes[] = {
      {&method_box, "Method  button"},     {&import_box, "Inport button"},     {&start_box, "Start button"},
      {&export_box, "Export button"},      {&workbook_box, "Workbook button"}, {&view_box, "View button"},
      {&autoscale_box, "Autoscale button"}, {&menu_box, "Menu button"},       {&acquire_box, "Acquire button"}};
  int i = 0;
  for (const auto& [box, caption] : boxes) {
    *box = new QCheckBox(QString::fromUtf8(caption), Bevel1);
    // Fills column by column, five boxes high: index 4 lands in row 4 of column 0, index 5 in row
    // 0 of column 1. The nine boxes thus form columns of five and four.
    grid->addWidget(*box, i % 5, i / 5);
    ++i;
  }
  content_layout()->addLayout(grid);
  toolbarvisible_box = new QCheckBox(QStringLiteral("Toolbar visible"), Bevel1);
  content_layout()->addWidget(toolbarvisible_box);
  auto* row = new QHBoxLayout;
  allon_button = new QPushButton(QStringLiteral("All on"), Bevel1);
  alloff_button = new QPushButton(QStringLiteral("All off"), Bevel1);
  row->addWidget(allon_button);
  row->addWidget(alloff_button);
  row->addStretch(1);
  content_layout()->addLayout(row);
  connect(allon_button, &QPushButton::clicked, this, [this] { allon_buttonClick(); });
  connect(alloff_button, &QPushButton::clicked, this, [this] { alloff_buttonClick(); });
}

// The base class runs first, then each box takes the state of its field. A new button needs a line
// here, one in user_interaction and an entry in both the "All on" and "All off" lists.
void TToolbar_dialog::copy_original_values_to_dialog() {
  TBasic_dialog::copy_original_values_to_dialog();
  method_box->setChecked(method);
  import_box->setChecked(import_);
  start_box->setChecked(start);
  export_box->setChecked(export_);
  workbook_box->setChecked(workbook);
  view_box->setChecked(view);
  autoscale_box->setChecked(autoscale);
  menu_box->setChecked(menu);
  acquire_box->setChecked(acquire);
  toolbarvisible_box->setChecked(toolbarvisible);
}

// The base call runs the dialog and must come before the boxes are read, since only then do they
// show the user's choices. Its result is passed on unchanged.
bool TToolbar_dialog::user_interaction() {
  const bool ok = TBasic_dialog::user_interaction();
  method = method_box->isChecked();
  import_ = import_box->isChecked();
  start = start_box->isChecked();
  export_ = export_box->isChecked();
  workbook = workbook_box->isChecked();
  view = view_box->isChecked();
  autoscale = autoscale_box->isChecked();
  menu = menu_box->isChecked();
  acquire = acquire_box->isChecked();
  toolbarvisible = toolbarvisible_box->isChecked();
  return ok;
}

// Sets the nine button boxes and leaves "Toolbar visible" alone, since that box concerns the whole
// bar. The fields keep their values until user_interaction reads the boxes.
void TToolbar_dialog::allon_buttonClick() {
  for (QCheckBox* b : {method_box, import_box, start_box, export_box, workbook_box, view_box, autoscale_box, menu_box,
                       acquire_box})
    b->setChecked(true);
}

void TToolbar_dialog::alloff_buttonClick() {
  for (QCheckBox* b : {method_box, import_box, start_box, export_box, workbook_box, view_box, autoscale_box, menu_box,
                       acquire_box})
    b->setChecked(false);
}

// ----- rating dialog -----

TRATING_DIALOG::TRATING_DIALOG(QWidget* parent) : TBasic_dialog(parent) {
  my_caption = QStringLiteral("Rating");
  my_description = QStringLiteral("Deviation thresholds and descriptions of the five rating levels");
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("Threshold"), Bevel1), 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Description"), Bevel1), 0, 2);
  // Grid row 0 holds the headings, so level i + 1 sits in row i + 1: array index 0 is shown as
  // "Level 1:" in row 1.
  for (int i = 0; i < 5; ++i) {
    grid->addWidget(new QLabel(QStringLiteral("Level %1:").arg(i + 1), Bevel1), i + 1, 0);
    threshold_edit[static_cast<std::size_t>(i)] = new QLineEdit(Bevel1);
    description_edit[static_cast<std::size_t>(i)] = new QLineEdit(Bevel1);
    grid->addWidget(threshold_edit[static_cast<std::size_t>(i)], i + 1, 1);
    grid->addWidget(description_edit[static_cast<std::size_t>(i)], i + 1, 2);
  }
  // Extra width goes to the descriptions, and the threshold column stays narrow.
  grid->setColumnStretch(2, 1);
  content_layout()->addLayout(grid);
  show_rating_box = new QCheckBox(QStringLiteral("Show rating information in vies and statusbar"), Bevel1);
  content_layout()->addWidget(show_rating_box);
  resize(520, sizeHint().height());
}

void TRATING_DIALOG::copy_original_values_to_dialog() {
  TBasic_dialog::copy_original_values_to_dialog();
  for (std::size_t i = 0; i < 5; ++i) {
    threshold_edit[i]->setText(qs(single_to_string(threshold[i], 10, 7)));
    description_edit[i]->setText(qs(description[i]));
  }
  show_rating_box->setChecked(show_rating);
}

// Checks and stores in one pass. All five rows are visited even after a failure, so two bad
// thresholds give two warnings in one go. A threshold that does not parse keeps its former number,
// while the valid ones and all descriptions are stored at once; a false result therefore does not
// mean that the fields are unchanged.
bool TRATING_DIALOG::user_values_are_ok() {
  if (!TBasic_dialog::user_values_are_ok()) return false;
  bool ok = true;
  for (std::size_t i = 0; i < 5; ++i) {
    float value = 0.0f;
    // Spaces around the number are accepted, because the text is trimmed before parsing; an entry
    // that fails is quoted in the warning as typed.
    if (number_from_string(threshold_edit[i]->text().trimmed().toStdString(), value)) {
      threshold[i] = value;
    } else {
      warn_not_a_number(threshold_edit[i]->text());
      ok = false;
    }
    description[i] = description_edit[i]->text().toStdString();
  }
  show_rating = show_rating_box->isChecked();
  return ok;
}

// ----- automation dialog -----

Tautomation_dialog::Tautomation_dialog(QWidget* parent) : TBasic_dialog(parent) {
  my_caption = QStringLiteral("Automation");
  my_description = QStringLiteral("Automation parameters");
  auto* grid = new QGridLayout;
  interval_edit = new QLineEdit(Bevel1);
  time_maximum_edit = new QLineEdit(Bevel1);
  grid->addWidget(new QLabel(QStringLiteral("Interval [ms]"), Bevel1), 0, 0);
  grid->addWidget(interval_edit, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Time maximum [ms]"), Bevel1), 1, 0);
  grid->addWidget(time_maximum_edit, 1, 1);
  content_layout()->addLayout(grid);
  autostart_box = new QCheckBox(QStringLiteral("Autostart"), Bevel1);
  cycle_box = new QCheckBox(QStringLiteral("Cycle"), Bevel1);
  logging_box = new QCheckBox(QStringLiteral("Logging"), Bevel1);
  for (QCheckBox* b : {autostart_box, cycle_box, logging_box}) content_layout()->addWidget(b);
  auto* file_row = new QHBoxLayout;
  file_row->addWidget(new QLabel(QStringLiteral("Log file:"), Bevel1));
  // A label instead of an editor: the path can be selected and copied, but changed only through
  // the Set and Clear buttons.
  log_file_label = new QLabel(Bevel1);
  log_file_label->setMinimumWidth(220);
  log_file_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  file_row->addWidget(log_file_label, 1);
  set_button = new QPushButton(QStringLiteral("Set"), Bevel1);
  clear_button = new QPushButton(QStringLiteral("Clear"), Bevel1);
  file_row->addWidget(set_button);
  file_row->addWidget(clear_button);
  content_layout()->addLayout(file_row);
  clear_log_file_box = new QCheckBox(QStringLiteral("Clear log file at automation start"), Bevel1);
  content_layout()->addWidget(clear_log_file_box);
  connect(set_button, &QPushButton::clicked, this, [this] { set_logfile_buttonClick(); });
  connect(clear_button, &QPushButton::clicked, this, [this] { clear_log_file_buttonClick(); });
}

void Tautomation_dialog::copy_original_values_to_dialog() {
  TBasic_dialog::copy_original_values_to_dialog();
  interval_edit->setText(QString::number(interval));
  time_maximum_edit->setText(QString::number(time_maximum));
  autostart_box->setChecked(autostart);
  cycle_box->setChecked(cycle);
  logging_box->setChecked(logging);
  log_file_label->setText(qs(log_file));
  clear_log_file_box->setChecked(clear_log_file);
}

// Works like the rating check: each number is parsed separately, a bad one is reported and keeps
// its old value, and the remaining settings are still taken over.
bool Tautomation_dialog::user_values_are_ok() {
  if (!TBasic_dialog::user_values_are_ok()) return false;
  bool ok = true;
  // Captures by reference so that a failure in either call clears the shared ok flag; a later
  // success does not set it again.
  auto take = [&](QLineEdit* edit, std::int32_t& field) {
    std::int32_t value = 0;
    if (integer_from_string(edit->text().trimmed().toStdString(), value)) {
      field = value;
    } else {
      warn_not_a_number(edit->text());
      ok = false;
    }
  };
  take(interval_edit, interval);
  take(time_maximum_edit, time_maximum);
  autostart = autostart_box->isChecked();
  cycle = cycle_box->isChecked();
  logging = logging_box->isChecked();
  // The label is the working copy of the path, so a file chosen with Set or removed with Clear
  // reaches log_file only here.
  log_file = log_file_label->text().toStdString();
  clear_log_file = clear_log_file_box->isChecked();
  return ok;
}

// Offers the path now shown as the starting point. If the user cancels, the result is empty and
// the label keeps its text.
void Tautomation_dialog::set_logfile_buttonClick() {
  if (auto f = user_interaction_service().open_file("Log file", "Log files (*.csv *.txt *.log);;All files (*)",
                                                    log_file_label->text().toStdString()))
    log_file_label->setText(qs(*f));
}

// Empties the displayed path only; the file on disk is not touched, and log_file keeps its value
// until the dialog's values are read.
void Tautomation_dialog::clear_log_file_buttonClick() { log_file_label->clear(); }

// ----- clock -----

TClock::TClock(QWidget* parent, view_stopwatch* watch) : QDialog(parent), watch_(watch ? watch : &own_watch_) {
  // watch_ points either to the caller's stopwatch or, when null was passed, to the dialog's own.
  // The dialog does not own a stopwatch it was given, so that one must outlive the window.
  setWindowTitle(QStringLiteral("Clock"));
  auto* layout = new QVBoxLayout(this);
  time_label = new QLabel(QStringLiteral("0.000 s"), this);
  QFont f = time_label->font();
  f.setPointSize(28);
  f.setBold(true);
  time_label->setFont(f);
  time_label->setAlignment(Qt::AlignCenter);
  layout->addWidget(time_label, 1);
  auto* row = new QHBoxLayout;
  start_button = new QPushButton(QStringLiteral("Start"), this);
  stop_button = new QPushButton(QStringLiteral("Stop"), this);
  row->addWidget(start_button);
  row->addWidget(stop_button);
  layout->addLayout(row);
  // The timer only refreshes the text once a second; the time itself comes from the stopwatch, so
  // late or missed ticks do not add up to an error.
  timer.setInterval(1000);
  connect(&timer, &QTimer::timeout, this, [this] { time_label->setText(qs(time_since_start_in_secs())); });
  connect(start_button, &QPushButton::clicked, this, [this] { start(); });
  connect(stop_button, &QPushButton::clicked, this, [this] { stop(); });
  resize(280, 150);
}

// Changes the stopwatch first and then lets follow_stopwatch bring timer and label in line, so
// both buttons share one display path.
void TClock::start() {
  watch_->start();
  follow_stopwatch();
}

void TClock::stop() {
  watch_->stop();
  follow_stopwatch();
}

// Brings the display in line with the stopwatch, whoever started or stopped it; code that switches
// a shared stopwatch elsewhere can call this afterwards.
void TClock::follow_stopwatch() {
  if (watch_->running) {
    // A display that is already running is left alone; otherwise a repeated call would replace the
    // time with "Running ..." and restart the one-second interval.
    if (timer.isActive()) return;
    time_label->setText(QStringLiteral("Running ..."));
    timer.start();
    return;
  }
  timer.stop();
  time_label->setText(qs(stopped_time_in_secs()));
}

// Meaningful once the stopwatch has been stopped, since it uses the stored stop_ms. A start at
// 1500 ms and a stop at 4250 ms give 2.75 seconds.
std::string TClock::stopped_time_in_secs() const {
  return single_to_string(static_cast<float>(watch_->stop_ms - watch_->start_ms) / 1000.0f, 6, 3);
}

std::string TClock::time_since_start_in_secs() const {
  return single_to_string(time_in_secs(), 10, 2) + " s";
}

// Measures up to the present moment and ignores stop_ms, so the value keeps growing after a stop;
// use stopped_time_in_secs for the final time.
float TClock::time_in_secs() const {
  return static_cast<float>(view_stopwatch::now_ms() - watch_->start_ms) / 1000.0f;
}

// ----- about box -----

TAboutBox::TAboutBox(const std::string& text, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("About ..."));
  // The dialog deletes itself when closed, including through OK, so it must be created with new,
  // and pointers to it or its members are invalid afterwards.
  setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(this);
  text_area = new QPlainTextEdit(qs(text), this);
  text_area->setReadOnly(true);
  layout->addWidget(text_area, 1);
  ok_button = new QPushButton(QStringLiteral("OK"), this);
  ok_button->setDefault(true);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(ok_button);
  layout->addLayout(row);
  connect(ok_button, &QPushButton::clicked, this, &QDialog::accept);
  resize(460, 260);
}

// ----- snapshot history -----

Tsnapshot_history_window::Tsnapshot_history_window(const std::vector<std::string>& lines,
                                                   std::function<void(const std::string&)> load, QWidget* parent)
    : QDialog(parent), load_(std::move(load)) {
  setWindowTitle(QStringLiteral("Snapshot history"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Double-click a snapshot to go back to it."), this));
  history_list = new QListWidget(this);
  for (const std::string& l : lines) history_list->addItem(qs(l));
  // Selects the last line given; the test avoids asking for row -1 when the list is empty.
  if (history_list->count() > 0) history_list->setCurrentRow(history_list->count() - 1);
  layout->addWidget(history_list, 1);
  auto* close_button = new QPushButton(QStringLiteral("Close"), this);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(close_button);
  layout->addLayout(row);
  connect(close_button, &QPushButton::clicked, this, &QDialog::reject);
  // The text is copied before the dialog closes, so it no longer depends on the list item. Closing
  // comes before load_, so the callback runs with this window already hidden; with an empty
  // callback a double-click just closes it.
  connect(history_list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    const std::string line = item->text().toStdString();
    accept();
    if (load_) load_(line);
  });
  resize(620, 360);
}
