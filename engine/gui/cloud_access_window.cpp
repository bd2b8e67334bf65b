/*
 * Shows the site table of the cloud dialog model as an editable grid and starts downloads and
 * uploads for the selected row. Table row 0 holds the column titles, so grid row r stands for
 * table row r + 1, and selected_row counts in table rows, with -1 for none. Edits stay in the grid
 * until take_grid copies them into the model; show_table rebuilds the grid from the model. Code
 * that changes the table or uses a row therefore calls take_grid first.
 */
#include "engine/gui/cloud_access_window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/message_board.h"
#include "engine/cloud_access.h"
#include "engine/engine_model.h"
#include "core/gui/qt_strings.h"

namespace {


constexpr int password_column = 3;
constexpr int secret_role = Qt::UserRole + 1;

// Shows stars for the password and edits it hidden; the text itself lives
// in a role of its own, never in the displayed text.
class password_delegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // An empty value stays blank, so a row without a password can be told from one that has one.
  QString displayText(const QVariant& value, const QLocale&) const override {
    // Always eight stars: the length of a password is not shown either.
    return value.toString().isEmpty() ? QString() : QStringLiteral("********");
  }
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    auto* e = new QLineEdit(parent);
    e->setEchoMode(QLineEdit::Password);
    return e;
  }
};

}  // namespace

// The model is held by reference and must outlive the dialog. Without an engine the table can
// still be edited, but both transfer buttons stay disabled.
Tv_cloud_access_dialog::Tv_cloud_access_dialog(Tcloud_access_dialog& model, TVEXOR_98_main* boss, QWidget* parent)
    : QDialog(parent), m_(model), boss_(boss) {
  setWindowTitle(QStringLiteral("Websites"));
  setObjectName(QStringLiteral("cloud_access_dialog"));
  auto* layout = new QVBoxLayout(this);
  label = new QLabel(QStringLiteral("Configuration files for download and upload"), this);
  layout->addWidget(label);
  grid = new QTableWidget(this);
  // The view does not take ownership of a delegate, so the grid is made its parent.
  grid->setItemDelegateForColumn(password_column, new password_delegate(grid));
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->horizontalHeader()->setStretchLastSection(true);
  grid->verticalHeader()->setVisible(false);
  grid->setWordWrap(false);
  layout->addWidget(grid, 1);
  auto* rows = new QHBoxLayout;
  new_button = new QPushButton(QStringLiteral("New row"), this);
  delete_button = new QPushButton(QStringLiteral("Delete row"), this);
  rows->addWidget(new_button);
  rows->addWidget(delete_button);
  rows->addStretch(1);
  layout->addLayout(rows);
  download_button = new QPushButton(QStringLiteral("Download this configuration, replacing the current content"), this);
  upload_button = new QPushButton(QStringLiteral("Upload the current configuration, replacing the file in the cloud"), this);
  layout->addWidget(download_button);
  layout->addWidget(upload_button);
  download_button->setEnabled(boss_ != nullptr);
  upload_button->setEnabled(boss_ != nullptr);
  connect(new_button, &QPushButton::clicked, this, [this] {
    // Pending edits go into the table first, because show_table clears the grid and would lose
    // them.
    take_grid();
    m_.table.anzahl_vokabeln_plus();
    m_.selected_row = m_.table.anzahl_vokabeln() - 1;
    show_table();
  });
  connect(delete_button, &QPushButton::clicked, this, [this] {
    take_grid();
    if (m_.selected_row >= 1) m_.table.delete_row(m_.selected_row);
    // The selection stays on the same row number or moves up to the new last row. Deleting row 3
    // of a table with count 4 leaves count 3 and selects row 2; when just the title row is left,
    // the 0 becomes -1.
    m_.selected_row = std::min(m_.selected_row, m_.table.anzahl_vokabeln() - 1);
    if (m_.selected_row < 1) m_.selected_row = -1;
    show_table();
  });
  connect(download_button, &QPushButton::clicked, this, [this] { download(); });
  connect(upload_button, &QPushButton::clicked, this, [this] { upload(); });
  connect(grid, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
    if (row >= 0) m_.selected_row = row + 1;
  });
  show_table();
  resize(820, 360);
}

void Tv_cloud_access_dialog::show_table() {
  const int columns = m_.table.anzahl_sprachen();
  const int rows = m_.table.anzahl_vokabeln() - 1;
  // Clearing the grid and setting its current cell would fire currentCellChanged and overwrite
  // selected_row during the rebuild, so signals are blocked until the selection is restored.
  grid->blockSignals(true);
  grid->clear();
  grid->setColumnCount(columns);
  grid->setRowCount(std::max(0, rows));
  QStringList titles;
  for (int c = 0; c < columns; ++c) titles << (c == 0 ? QStringLiteral("Name") : qs(m_.table.wort(0, c)));
  grid->setHorizontalHeaderLabels(titles);
  for (int r = 1; r <= rows; ++r)
    for (int c = 0; c < columns; ++c) {
      auto* item = new QTableWidgetItem(qs(m_.table.wort(r, c)));
      grid->setItem(r - 1, c, item);
    }
  grid->resizeColumnsToContents();
  if (m_.selected_row >= 1 && m_.selected_row <= rows) grid->setCurrentCell(m_.selected_row - 1, 1);
  grid->blockSignals(false);
}

void Tv_cloud_access_dialog::take_grid() {
  // Cells without an item leave their table entry as it is. The title row is not written back.
  for (int r = 0; r < grid->rowCount(); ++r)
    for (int c = 0; c < grid->columnCount(); ++c)
      if (QTableWidgetItem* item = grid->item(r, c)) m_.table.set_wort(r + 1, c, item->text().toStdString());
}

// Typed values are taken over before the checks, so the transfer works with what the grid shows.
// False also means that no engine or no row was there.
bool Tv_cloud_access_dialog::download() {
  take_grid();
  if (!boss_ || m_.selected_row < 1) return false;
  return download_configuration(*boss_, m_);
}

bool Tv_cloud_access_dialog::upload() {
  take_grid();
  if (!boss_ || m_.selected_row < 1) return false;
  return upload_configuration(*boss_, m_);
}

// QDialog routes accepting, rejecting and closing the window through here, so Escape saves the
// edits too. A failed save is reported but does not keep the dialog open.
void Tv_cloud_access_dialog::done(int result) {
  take_grid();
  std::string why;
  if (!m_.save_table(&why)) show_error_message(why);
  QDialog::done(result);
}
