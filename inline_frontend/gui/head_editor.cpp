#include "inline_frontend/gui/head_editor.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <filesystem>

#include "core/message_board.h"
#include "core/timing.h"
#include "inline_frontend/station_objects.h"
#include "spectra/gui/y_field_window.h"
#include "spectra/data_column_field.h"
#include "spectra/spc_files.h"

Tlx_dialog::Tlx_dialog(coating_line& line, QWidget* parent) : Tbase_object_dialog(parent), line_(line) {
  auto* grid = new QGridLayout;
  Label6 = new QLabel(QStringLiteral("Spectra:"), this);
  my_spectra = new QComboBox(this);
  grid->addWidget(Label6, 0, 0);
  grid->addWidget(my_spectra, 0, 1, 1, 2);
  auto button = [&](QPushButton*& b, const char* caption, int row, int column) {
    b = new QPushButton(QString::fromUtf8(caption), this);
    grid->addWidget(b, row, column);
  };
  button(set_graphics, "Set graphics", 1, 0);
  button(Button6, "Set file import option", 1, 1);
  button(set_reference, "Set reference spectrum", 2, 0);
  button(Button5, "Delete reference spectrum", 2, 1);
  button(Button10, "Set correction spectrum", 3, 0);
  button(Button11, "Delete correction spectrum", 3, 1);
  button(Button7, "Set remote path", 4, 0);
  button(Button9, "Delete remote path", 4, 1);
  button(Button8, "Set default extension", 5, 0);
  button(Button12, "Set size of spectrum buffer", 5, 1);
  button(Button13, "Set maximum number of positions", 6, 0);
  extra_->addLayout(grid);

  auto channel = [this] { return selected_channel(); };
  connect(set_graphics, &QPushButton::clicked, this, [this] { set_graphicsClick(); });
  connect(Button6, &QPushButton::clicked, this, [this, channel] { line_.edit_option_by_name(my_lx, channel()); });
  connect(Button7, &QPushButton::clicked, this, [this] { line_.set_remote_path(my_lx); });
  connect(Button9, &QPushButton::clicked, this, [this] { line_.delete_remote_path(my_lx); });
  connect(Button8, &QPushButton::clicked, this, [this] { line_.set_default_extension(my_lx); });
  connect(Button12, &QPushButton::clicked, this, [this] { line_.set_ring_buffer_size(my_lx); });
  connect(Button13, &QPushButton::clicked, this, [this] { line_.set_maximum_number_of_positions(my_lx); });
  connect(Button5, &QPushButton::clicked, this, [this, channel] {
    line_.delete_reference_file(my_lx, channel());
    line_.load_reference_file(my_lx, channel());
  });
  connect(Button11, &QPushButton::clicked, this, [this, channel] {
    line_.delete_correction_file(my_lx, channel());
    line_.load_correction_file(my_lx, channel());
  });
  connect(set_reference, &QPushButton::clicked, this, [this] { set_referenceClick(); });
  // Cancel while a spectrum window is open closes it without saving.
  connect(this, &QDialog::rejected, this, [this] {
    cancelled_ = true;
    if (spectrum_window_) spectrum_window_->close();
  });
  connect(Button10, &QPushButton::clicked, this, [this] { set_correctionClick(); });
}

Tlx_dialog::~Tlx_dialog() { delete spectrum_window_.data(); }

void Tlx_dialog::copy_from_head(const lumexa& head) {
  copy_from(head);
  my_spectra->clear();
  for (const auto& c : head.the_spectra) my_spectra->addItem(QString::fromStdString(c.name));
  if (my_spectra->count() > 0) my_spectra->setCurrentIndex(0);
  my_lx = head.name;
}

std::string Tlx_dialog::selected_channel() const { return my_spectra->currentText().toStdString(); }

void Tlx_dialog::set_graphicsClick() {
  const std::string c = selected_channel();
  line_.edit_graphics_by_name(my_lx, c);
  line_.save_graphics_by_name(my_lx, c);
}

void Tlx_dialog::edit_spectrum(bool correction) {
  const std::string c = selected_channel();
  if (!my_spectrum) my_spectrum = std::make_unique<nv_generic_y_field>("spectrum");
  auto& field = *my_spectrum;
  if (const xy_plotparameter_object* p = line_.get_graphics_by_name(my_lx, c)) field.plotpara->copy_from_object(*p);
  const std::string file = correction ? line_.get_correction_filename(my_lx, c) : line_.get_reference_filename(my_lx, c);
  std::error_code ec;
  if (std::filesystem::is_regular_file(file, ec)) {
    const auto read = read_channel_spectrum(file, spc_import_option);
    if (read) field.set_data(read->min, read->max, read->values);
    else message_board_message("The spectrum " + file + " could not be read.");
  } else if (correction) {
    field.set_values(std::vector<float>(field.values().size(), 1.0f));
  }
  // A window of the dialog: the open dialog lets it take input.
  spectrum_window_ = new y_field_window<nv_generic_y_field>(field);
  spectrum_window_->setParent(this, spectrum_window_->windowFlags() | Qt::Window);
  const std::string what = my_lx + (correction ? ": Correction spectrum" : ": Reference spectrum");
  spectrum_window_->setWindowTitle(QString::fromStdString(what));
  cancelled_ = false;
  spectrum_window_->show();
  // The dialog waits (keeping events flowing) until the spectrum window is closed.
  while (spectrum_window_ && spectrum_window_->isVisible()) {
    QApplication::processEvents();
    Delay(100);
  }
  // Closed, it goes; the next edit opens a window of its own.
  if (spectrum_window_) spectrum_window_->deleteLater();
  spectrum_window_.clear();
  // Cancel in the dialog keeps the file as it was; a spectrum of zeros
  // (nothing was set) is no spectrum to divide or multiply by.
  const std::string spectrum = std::string("The ") + (correction ? "correction" : "reference") + " spectrum of " +
                               my_lx + " " + c;
  if (cancelled_) {
    message_board_message(spectrum + " was not saved: the head dialog was cancelled.");
    return;
  }
  const auto& values = field.values();
  if (std::all_of(values.begin(), values.end(), [](float v) { return v == 0.0f; })) {
    message_board_message(spectrum + " holds only zeros and was not saved to " + file + ".");
    return;
  }
  if (!export_spc_part_file(file, field.min, field.max, values).ok)
    message_board_message("The spectrum could not be saved to " + file + ".");
  if (correction)
    line_.load_correction_file(my_lx, c);
  else
    line_.load_reference_file(my_lx, c);
}

void install_lumexa_editor() {
  set_lumexa_editor([](lumexa& head) {
    coating_line line;
    line.the_objects = {&head};
    Tlx_dialog dialog(line);
    dialog.copy_from_head(head);
    if (dialog.exec() != QDialog::Accepted) return false;
    dialog.copy_to(head);
    return true;
  });
}
