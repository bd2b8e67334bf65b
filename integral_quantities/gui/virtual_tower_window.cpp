// The virtual tower window: the coloured tower of a virtual tower quantity, its parameters and bitmap.
#include "integral_quantities/gui/int_quant_windows.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/gui/language_editor.h"
#include "core/gui/list_window.h"
#include "core/gui/qt_drawing_surface.h"
#include "core/user_interaction.h"
#include "integral_quantities/gui/int_quant_window_helpers.h"

// ---------------------------------------------------------------------------
// Virtual tower window

Tv_virtual_tower::Tv_virtual_tower(tvirtual_tower_object& quantity, QWidget* parent)
    : QMainWindow(parent), q_(quantity) {
  setWindowTitle(q(q_.the_tower.caption));
  auto* central = new QWidget;
  auto* v = new QVBoxLayout(central);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel("Illumination:"));
  spectrum_selector = new QComboBox;
  spectrum_selector->addItems({"A", "D65", "C"});
  // The item index is the stored illuminant number: 0 is A, 1 is D65, 2 is C. Reordering the items
  // would change the meaning of stored numbers. The index is set before the signal is connected,
  // so opening the window writes nothing back.
  spectrum_selector->setCurrentIndex(q_.the_tower.illuminant);
  row->addWidget(spectrum_selector);
  row->addStretch(1);
  v->addLayout(row);
  Image1 = new QLabel;
  Image1->setMinimumSize(481, 600);
  Image1->setAlignment(Qt::AlignCenter);
  v->addWidget(Image1, 1);
  setCentralWidget(central);
  const QString file = QStringLiteral("&File");
  commands_ = {
      {"file.save_bitmap_as", "Save Bitmap As ...", file, [this] { save_bitmap_as(); }},
      // Shown but not offered: the picture is not copied to the clipboard.
      {.id = "file.copy_to_clipboard", .caption = "Copy to Clipboard", .menu = file,
       .enabled_when = [] { return false; }},
      {"file.parameters", "Parameters", file, [this] { parameters(); }},
      {"file.background_image", "Background image", file, [this] { background_image(); }},
      {"build_tower", "&Build  tower", QString(), [this] { build_tower(); }},
  };
  add_menu_commands(this, menuBar(), commands_);
  connect(spectrum_selector, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int i) {
    // The index is -1 when a combo box has no current item, which must not become an illuminant. A
    // new choice is just stored; the picture changes with the next build.
    if (i >= 0) q_.the_tower.illuminant = i;
  });
  resize(520, 700);
}

void Tv_virtual_tower::build_tower() {
  // The picture takes the label's current size but at least 100 in each direction: 50 by 300
  // becomes 100 by 300.
  const QSize size = Image1->size().expandedTo(QSize(100, 100));
  picture = QImage(size, QImage::Format_RGB32);
  // A new QImage has undefined pixels, so it needs a fill before anything is drawn over it.
  picture.fill(QColor(200, 225, 250));
  {
    // The inner block ends the painter before the image is converted below; an image should not be
    // read while a painter is still active on it.
    QPainter p(&picture);
    qt_drawing_surface s(p);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto error = q_.the_tower.lets_plot(s, 0, size.height(), size.width(), 0);
    // Override cursors are stacked, so the set above needs exactly one restore. It comes before
    // the message, which would otherwise appear under the wait cursor. After an error the picture
    // is still shown as far as it was drawn.
    QApplication::restoreOverrideCursor();
    if (error) user_interaction_service().show_message("Virtual tower", *error, message_kind::error);
  }
  Image1->setPixmap(QPixmap::fromImage(picture));
  setWindowTitle(q(q_.the_tower.caption));
}

void Tv_virtual_tower::parameters() {
  // "Parameters": the view's editors in one form.
  QDialog d(this);
  d.setWindowTitle("Parameters");
  auto* form = new QFormLayout(&d);
  // This copy is edited and handed back as a whole, so Cancel leaves the tower's parameters
  // untouched.
  auto texts = q_.the_tower.para.editor_texts();
  // The names go with the texts by position, so their order must follow that of editor_texts. With
  // fewer names than editor_count the rest would be null pointers.
  const char* names[Tpara_virtual_tower::editor_count] = {
      "Observer x:", "Observer y:", "Observer z:", "Target x:", "Target y:", "Target z:", "Length vector 1:",
      "Length vector 2:", "Observer-Screen:", "Angle (Rotation):", "Pixels (vector 1):", "Pixels (vector 2):"};
  std::array<QLineEdit*, Tpara_virtual_tower::editor_count> edits{};
  for (std::size_t k = 0; k < edits.size(); ++k) {
    edits[k] = new QLineEdit(q(texts[k]));
    form->addRow(names[k], edits[k]);
    // Row 9, the rotation angle, is hidden together with its label but keeps its editor, so its
    // text goes back unchanged and the later entries keep their places.
    if (k == 9) {
      edits[k]->hide();
      form->labelForField(edits[k])->hide();
    }
  }
  QPushButton *ok = nullptr, *cancel = nullptr;
  form->addRow(ok_cancel_row(&d, &d, ok, cancel));
  if (d.exec() != QDialog::Accepted) return;
  for (std::size_t k = 0; k < edits.size(); ++k) texts[k] = s_of(edits[k]->text());
  // A returned text is the error to show. New parameters do not redraw the picture; that takes
  // another build.
  if (auto error = q_.the_tower.para.take_editor_texts(texts))
    user_interaction_service().show_message("Parameters", *error, message_kind::warning);
}

void Tv_virtual_tower::save_bitmap_as() {
  const auto name = user_interaction_service().save_file("Save Bitmap As ...", "Bitmaps|*.bmp|PNG pictures|*.png", "");
  // Before the first build the picture is null and no file is written. QImage picks the format
  // from the suffix of the file name.
  if (name && !picture.isNull()) picture.save(q(*name));
}

void Tv_virtual_tower::background_image() {
  const auto name =
      user_interaction_service().open_file("Background image", "Pictures|*.png;*.jpg;*.bmp|All files|*.*", "");
  if (!name) return;
  QImage image(q(*name));
  // A file that cannot be decoded gives a null image. Leaving here keeps the previous background.
  if (image.isNull()) {
    user_interaction_service().show_message("Background image", "The picture " + *name + " could not be read.",
                                            message_kind::warning);
    return;
  }
  image = image.convertToFormat(QImage::Format_ARGB32);
  surface_picture& pic = q_.the_tower.background;
  pic.width = image.width();
  pic.height = image.height();
  // The factors are widened before the multiplication, so that a large picture cannot overflow
  // int. Pixels are stored row by row from the top: in a picture 10 wide, x = 3 and y = 2 land at
  // 2 * 10 + 3 = 23.
  pic.pixels.resize(static_cast<std::size_t>(pic.width) * static_cast<std::size_t>(pic.height));
  for (int y = 0; y < pic.height; ++y)
    for (int x = 0; x < pic.width; ++x) {
      const QRgb c = image.pixel(x, y);
      pic.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(pic.width) + static_cast<std::size_t>(x)] =
          make_rgb(qRed(c), qGreen(c), qBlue(c));
    }
}
