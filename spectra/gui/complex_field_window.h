#pragma once
// The complex field window (both complex field classes and the windows of
// classes derived from them): "Import", "Export" with the complex formats,
// the real and imaginary part plot parameters and the "Workbook" menu.
// The two imports are hooks: the optical constants' windows library, which
// holds the readers, installs a window that fills them.

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <string>

#include "core/drawing_surface.h"
#include "core/user_interaction.h"
#include "core/word_table.h"
#include "core/workbook_service.h"
#include "spectra/complex_field_exports.h"
#include "spectra/gui/field_windows.h"
#include "spectra/gui/y_field_window.h"


template <class Field>
class complex_field_window : public Tv_generic_field {
 public:
  explicit complex_field_window(Field& f) : Tv_generic_field(f, f), f_(f) {
    QAction* before = menus_insert_point();
    Import1 = new QMenu(QStringLiteral("Import"), this);
    menuBar()->insertMenu(range_action, Import1);
    fromfile1 = Import1->addAction(QStringLiteral("from file"), this, [this] { import_from_file(); });
    Export1 = new QMenu(QStringLiteral("Export"), this);
    menuBar()->insertMenu(range_action, Export1);
    Export1->addAction(QStringLiteral("to file"), this, [this] { export_to_file(); });
    Graphics1->addSeparator();
    real_parameters = Graphics1->addAction(QStringLiteral("Real part plot parameters"), this,
                                           [this] { f_.edit_plotparameters(); });
    imaginary_parameters = Graphics1->addAction(QStringLiteral("Imaginary part plot parameters"), this, [this] {
      f_.edit_plotpara_imag();
      drawing().paint_mode = 10;
      f_.update_plot();
    });
    if constexpr (Field::form_based) {
      Graphics1->addSeparator();
      Graphics1->addAction(QStringLiteral("Automatic scaling"), this, [this] { f_.auto_scale_graphics(true, true); });
    }
    Workbook1 = new QMenu(QStringLiteral("Workbook"), this);
    menuBar()->insertMenu(before, Workbook1);
    Importxrealimag1 = Workbook1->addAction(QStringLiteral("Import x, real part, imaginary part"), this,
                                            [this] { import_from_workbook(); });
    Workbook1->addAction(QStringLiteral("Export x, real part, imaginary part"), this, [this] {
      if (workbook_service* book = report_window()) export_workbook(f_, *book);
      else field_window_not_available("The workbook window");
    });
    Workbook1->addSeparator();
    Workbook1->addAction(QStringLiteral("Open workbook"), this, [] {
      if (workbook_service* book = report_window()) book->show_as_form();
      else field_window_not_available("The workbook window");
    });
  }

  void translate_controls() override {
    Tv_generic_field::translate_controls();
    if (!translations) return;
    Import1->setTitle(field_window_caption("Import"));
    Export1->setTitle(field_window_caption("Export"));
    Workbook1->setTitle(field_window_caption("Workbook"));
    real_parameters->setText(field_window_caption("Real part plot parameters"));
    imaginary_parameters->setText(field_window_caption("Imaginary part plot parameters"));
  }

  QMenu *Import1 = nullptr, *Export1 = nullptr, *Workbook1 = nullptr;
  QAction *real_parameters = nullptr, *imaginary_parameters = nullptr, *fromfile1 = nullptr,
          *Importxrealimag1 = nullptr;

  // The imports of the field (their readers belong to the optical constants,
  // whose windows library installs a window that overrides these).
  virtual void import_from_file() { field_window_not_available("Importing complex fields"); }
  virtual void import_from_workbook() { field_window_not_available("Importing complex fields"); }

  // The save dialog of the complex exports (the non-visual class offers no
  // x, n, k table and proposes NanoCalc files as *.dat).
  void export_to_file() {
    const std::string filter =
        Field::form_based
            ? "Standard format (*.std);;Table: x, real part, imaginary part (*.xy);;NanoCalc format (*.txt);;"
              "DDSCAT format (*.tab);;Table: x, n, k (*.txt)"
            : "Standard format (*.std);;Table: x, real part, imaginary part (*.xy);;NanoCalc format (*.dat);;"
              "DDSCAT format (*.tab)";
    if (auto choice = user_interaction_service().save_file_of_type(windowTitle().toStdString() + ": Export",
                                                                    filter, "*.xy", 2))
      export_complex_by_filter_index(f_, choice->path, choice->filter_index);
  }

 protected:
  Field& f_;
};
