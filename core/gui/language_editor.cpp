#include "core/gui/language_editor.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <filesystem>

#include "core/text_routines.h"
#include "core/user_interaction.h"
#include "core/gui/qt_strings.h"

namespace {
int wrap(int v, int n) { return n <= 0 ? 0 : ((v % n) + n) % n; }
}  // namespace

Tlanguage_editor_form::Tlanguage_editor_form(QWidget* parent) : QDialog(parent), own_(std::make_unique<sprachen>()) {
  setWindowTitle(QStringLiteral("Language editor"));
  my_words = own_.get();
  auto* top = new QVBoxLayout(this);
  heading = new QLabel(QStringLiteral("Language editor"), this);
  QFont f = heading->font();
  f.setBold(true);
  f.setPointSizeF(f.pointSizeF() * 1.3);
  heading->setFont(f);
  row_label = new QLabel(this);
  auto* head = new QHBoxLayout;
  head->addWidget(heading, 1);
  head->addWidget(row_label);
  top->addLayout(head);

  auto* memos = new QGridLayout;
  column_label1 = new QLabel(this);
  column_label2 = new QLabel(this);
  memo1 = new QPlainTextEdit(this);
  memo2 = new QPlainTextEdit(this);
  memo1->setMaximumHeight(70);
  memo2->setMaximumHeight(70);
  const auto arrows = [this](int which) {
    auto* row = new QHBoxLayout;
    auto* left = new QPushButton(QStringLiteral("<"), this);
    auto* right = new QPushButton(QStringLiteral(">"), this);
    left->setMaximumWidth(30);
    right->setMaximumWidth(30);
    connect(left, &QPushButton::clicked, this, [this, which] { step_column(which, -1); });
    connect(right, &QPushButton::clicked, this, [this, which] { step_column(which, 1); });
    row->addWidget(which == 1 ? column_label1 : column_label2, 1);
    row->addWidget(left);
    row->addWidget(right);
    return row;
  };
  memos->addLayout(arrows(1), 0, 0);
  memos->addLayout(arrows(2), 0, 1);
  memos->addWidget(memo1, 1, 0);
  memos->addWidget(memo2, 1, 1);
  top->addLayout(memos);

  auto* buttons = new QGridLayout;
  const auto button = [&](const char* text, int r, int c, auto fn) {
    auto* b = new QPushButton(QString::fromUtf8(text), this);
    connect(b, &QPushButton::clicked, this, fn);
    buttons->addWidget(b, r, c);
    return b;
  };
  button("Prev", 0, 0, [this] { step_row(-1); });
  button("Next", 0, 1, [this] { step_row(1); });
  button("New word", 0, 2, [this] { new_word(); });
  button("New language", 0, 3, [this] { new_language(); });
  button("Duplicate word", 0, 4, [this] { duplicate_word(); });
  button("Delete word", 0, 5, [this] { delete_word(); });
  button("Import from textfile (tab separated)", 1, 0, [this] {
    if (auto file = user_interaction_service().open_file("Import", "Testfile (*.txt)", "*.txt")) {
      my_words->import_from_textfile(*file);
      refresh_display();
    }
  });
  button("Export to textfile (tab separated)", 1, 2, [this] {
    store_memos();
    if (auto file = user_interaction_service().save_file("Export", "Textfile (*.txt)", "*.txt"))
      my_words->export_to_textfile(*file);
  });
  button("Append from textfile (tab separated)", 1, 4, [this] {
    if (auto file = user_interaction_service().open_file("Append", "Testfile (*.txt)", "*.txt")) {
      my_words->append_from_textfile(*file);
      refresh_display();
    }
  });
  button("Translation test", 2, 0, [this] {
    auto& ui = user_interaction_service();
    if (auto word = ui.input_box("Translation test German-English", "Enter german word: ", "")) {
      const int row = my_words->get_index(*word, 2);
      ui.show_message("Translation test", row >= 0 ? my_words->wort(row, 1) : std::string());
    }
    if (auto nick = ui.input_box("Translation test Nickname - Deutsch", "Enter nickname: ", ""))
      ui.show_message("Translation test", my_words->translation(*nick, 2, "---"));
  });
  button("Sort", 2, 1, [this] {
    store_memos();
    my_words->sort();
    refresh_display();
  });
  file_label = new QLabel(this);
  buttons->addWidget(file_label, 2, 2, 1, 1);
  button("Load", 2, 3, [this] {
    if (auto file = user_interaction_service().open_file("Load", "Word list (*.bin)", "*.bin")) {
      std::error_code ec;
      if (std::filesystem::exists(*file, ec)) {
        my_words->load_from_file(*file);
        file_name = *file;
        refresh_display();
      } else {
        user_interaction_service().show_message("Load", "Error: File not found!\n\r" + *file, message_kind::error);
      }
    }
  });
  button("Save", 2, 4, [this] {
    store_memos();
    if (!file_name.empty()) my_words->save_to_file(file_name);
  });
  button("Save as", 2, 5, [this] {
    store_memos();
    if (auto file = user_interaction_service().save_file("Save as", "Word list (*.bin)", "*.bin")) {
      my_words->save_to_file(*file);
      file_name = *file;
      refresh_display();
    }
  });
  top->addLayout(buttons);

  grid = new QTableWidget(this);
  grid->verticalHeader()->hide();
  top->addWidget(grid, 1);
  connect(grid, &QTableWidget::currentCellChanged, this, [this](int r, int c) {
    if (filling_ || r < 0) return;
    store_memos();
    word_index = r;
    if (c >= 1) language2 = c - 1;
    refresh_display();
  });
  connect(grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* cell) {
    if (filling_ || cell->column() < 1) return;
    my_words->set_wort(cell->row(), cell->column() - 1, cell->text().toStdString());
  });
  resize(860, 560);
}

void Tlanguage_editor_form::attach(sprachen& table) {
  my_words = &table;
  word_index = 0;
  language1 = 0;
  language2 = 1;
  if (!table.my_title.empty()) setWindowTitle(qs(table.my_title));
  save_question = false;
  refresh_display();
}

void Tlanguage_editor_form::edit(sprachen& table) {
  attach(table);
  if (user_interaction_service().interactive()) exec();
  store_memos();
  my_words = own_.get();
}

std::string Tlanguage_editor_form::column_name(int i) const {
  return i >= 1 && i <= my_words->anzahl_sprachen() ? my_words->wort(0, i - 1) : std::string();
}
std::string Tlanguage_editor_form::row_name(int i) const {
  return i >= 1 && i <= my_words->anzahl_vokabeln() ? integer_to_string(i - 1, 3) : std::string();
}
std::string Tlanguage_editor_form::cell_name(int r, int c) const { return my_words->wort(r - 1, c - 1); }
QColor Tlanguage_editor_form::cell_color(int r, int c) const {
  if (r == 0 || c == 0) return QColor(200, 200, 200);
  if (r == 1 || c == 1) return QColor(170, 170, 170);
  return Qt::white;
}

void Tlanguage_editor_form::store_memos() {
  if (filling_ || !my_words) return;
  my_words->set_wort(word_index, language1, memo1->toPlainText().toStdString());
  my_words->set_wort(word_index, language2, memo2->toPlainText().toStdString());
}

void Tlanguage_editor_form::refresh_display() {
  filling_ = true;
  const int rows = my_words->anzahl_vokabeln(), cols = my_words->anzahl_sprachen();
  row_label->setText(QStringLiteral("Row %1").arg(word_index));
  heading->setText(my_words->my_title.empty() ? QStringLiteral("Language editor") : qs(my_words->my_title));
  column_label1->setText(qs(my_words->wort(0, language1)));
  column_label2->setText(qs(my_words->wort(0, language2)));
  memo1->setPlainText(qs(my_words->wort(word_index, language1)));
  memo2->setPlainText(qs(my_words->wort(word_index, language2)));
  file_label->setText(qs(file_name));
  grid->setRowCount(rows);
  grid->setColumnCount(cols + 1);
  QStringList header;
  header << QString();
  for (int c = 1; c <= cols; ++c) header << qs(column_name(c));
  grid->setHorizontalHeaderLabels(header);
  for (int r = 1; r <= rows; ++r)
    for (int c = 0; c <= cols; ++c) {
      auto* cell = new QTableWidgetItem(qs(c == 0 ? row_name(r) : cell_name(r, c)));
      cell->setBackground(cell_color(r, c));
      if (c == 0) cell->setFlags(Qt::ItemIsEnabled);
      grid->setItem(r - 1, c, cell);
    }
  grid->setColumnWidth(0, 30);
  if (cols > 0) {
    const int w = (grid->viewport()->width() - 30) / cols - 3;
    for (int c = 1; c <= cols; ++c) grid->setColumnWidth(c, std::max(60, w));
  }
  if (word_index < rows) grid->setCurrentCell(word_index, language2 + 1);
  filling_ = false;
}

void Tlanguage_editor_form::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  if (my_words) refresh_display();
}

void Tlanguage_editor_form::step_row(int delta) {
  store_memos();
  word_index = wrap(word_index + delta, my_words->anzahl_vokabeln());
  refresh_display();
}

void Tlanguage_editor_form::step_column(int which, int delta) {
  store_memos();
  int& column = which == 1 ? language1 : language2;
  column = wrap(column + delta, my_words->anzahl_sprachen());
  refresh_display();
}

void Tlanguage_editor_form::new_word() {
  store_memos();
  my_words->anzahl_vokabeln_plus();
  word_index = my_words->anzahl_vokabeln() - 1;
  refresh_display();
}

void Tlanguage_editor_form::duplicate_word() {
  store_memos();
  const int from = word_index;
  my_words->anzahl_vokabeln_plus();
  word_index = my_words->anzahl_vokabeln() - 1;
  for (int c = 0; c < my_words->anzahl_sprachen(); ++c) my_words->set_wort(word_index, c, my_words->wort(from, c));
  refresh_display();
}

void Tlanguage_editor_form::delete_word() {
  if (word_index < 1) return;  // the header row stays
  my_words->delete_row(word_index);
  word_index = std::min(word_index, my_words->anzahl_vokabeln() - 1);
  refresh_display();
}

void Tlanguage_editor_form::new_language() {
  store_memos();
  my_words->anzahl_sprachen_plus();
  language2 = my_words->anzahl_sprachen() - 1;
  refresh_display();
}
