/*
 * Builds the windows that show the fields' graphs and registers them with the window factory. A
 * base window holds the range, scaling and picture commands, and templates on top of it add
 * import, export, workbook and formula commands for the concrete field classes. Menu entries are
 * rows of command tables whose handlers call back into the window, which changes the field and
 * then redraws it through paint_mode and update_plot. Pictures use the shared drawing() state: a
 * page of the field's size is put in place, a closure plots the object on the current surface, and
 * the former page returns afterwards. Creators are registered from general to concrete, because a
 * later one is asked first.
 */
#include "spectra/gui/field_windows.h"

#include "spectra/gui/collector_windows.h"
#include "spectra/gui/complex_field_window.h"

#include <QAction>
#include <algorithm>
#include <type_traits>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPrinter>
#include <QSvgGenerator>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>

#include "core/drawing_surface.h"
#include "core/gui/command_table.h"
#include "core/gui/picture_export.h"
#include "core/gui/plot_parameter_dialog.h"
#include "core/model_object.h"
#include "core/user_interaction.h"
#include "core/workbook_service.h"
#include "spectra/complex_field.h"
#include "spectra/xy_field.h"
#include "spectra/spectrum.h"
#include "spectra/complex_field_exports.h"
#include "spectra/gui/spectra_dialogs.h"
#include "spectra/gui/y_field_window.h"
#include "spectra/data_column_field.h"
#include "spectra/spectrum_exchange.h"
#include "spectra/spectrum_formats.h"
#include "spectra/formula_field.h"
#include "spectra/xy_field_files.h"

namespace {

// The page of the field's graph while a picture is drawn.
class field_page {
 public:
  // The member initialisers store the program's page before the body overwrites it in the shared
  // drawing() state. The object has to live until the picture is finished, as its end puts the old
  // page back.
  explicit field_page(vexor_object& o) : w_(drawing().pagewidth), h_(drawing().pageheight) {
    drawing().pagewidth = o.reasonable_field_width();
    drawing().pageheight = o.reasonable_field_height();
  }
  // Runs on every way out of the exporting method, an early return or an exception included, so
  // the field's size does not stay behind as the program's page.
  ~field_page() {
    drawing().pagewidth = w_;
    drawing().pageheight = h_;
  }

 private:
  float w_, h_;
};

// An empty text means that there is nothing to tell, so the exporters hand their error over
// without testing it first.
void show_failure(const std::string& error) {
  if (!error.empty()) user_interaction_service().show_message("Graphics", error, message_kind::error);
}

}  // namespace

void field_window_not_available(const char* what) {
  user_interaction_service().show_message(what, std::string(what) + " is not available in this version.",
                                          message_kind::information);
}


// ---------------------------------------------------------------------------

Tv_generic_field::Tv_generic_field(vexor_object& object, field_base& field)
    : Tv_generic_vexor_object(object), field_(field) {
  add_commands({
      {"range", "Range", "",
       [this] {
         // The dialog's outcome is not looked at here, so the recalculation and the redraw follow
         // a cancelled dialog as well.
         field_.do_range_dialog(0);
         field_.recalc();
         // The mode is put into the shared drawing state before update_plot is called; the other
         // redraws of these windows keep the same order.
         drawing().paint_mode = 10;
         if (my_nv_object) my_nv_object->update_plot();
       }},
      {"graphics.to_png", "to PNG file", "Graphics",
       [this] {
         picture_menu("Save graphics as PNG picture", "PNG picture (*.png)", "*.png",
                      &Tv_generic_field::export_png_to_file);
       }},
      {"graphics.to_svg", "to SVG file", "Graphics",
       [this] {
         picture_menu("Save graphics as SVG picture", "SVG picture (*.svg)", "*.svg",
                      &Tv_generic_field::export_svg_to_file);
       }},
      {"graphics.to_pdf", "to PDF file", "Graphics",
       [this] {
         picture_menu("Save graphics as PDF picture", "PDF picture (*.pdf)", "*.pdf",
                      &Tv_generic_field::export_pdf_to_file);
       }},
      {"graphics.to_clipboard", "to clipboard", "Graphics", [this] { graph_to_clipboard(); }},
      {"graphics.print_pdf", "Print to PDF file", "Graphics",
       [this] {
         picture_menu("Print graphics to PDF file", "PDF file (*.pdf)", "*.pdf", &Tv_generic_field::print_to_pdf_file);
       }},
      {"graphics.autoscale.x", "x-axis", "Graphics > Autoscale graphics",
       [this] {
         if (my_nv_object) my_nv_object->auto_scale_graphics(true, false);
       }},
      {"graphics.autoscale.y", "y_axis", "Graphics > Autoscale graphics",
       [this] {
         if (my_nv_object) my_nv_object->auto_scale_graphics(false, true);
       }},
      {"graphics.autoscale.both", "both", "Graphics > Autoscale graphics",
       [this] {
         if (my_nv_object) my_nv_object->auto_scale_graphics(true, true);
       }},
  });
  // Both lookups have to follow add_commands, since the id and the menu are entered there. Derived
  // windows hand range_action to their own add_commands calls as the second argument, and it is
  // null until this line has run.
  range_action = command_action(this, "range");
  Graphics1 = command_menu(menuBar(), QStringLiteral("Graphics"));
}

void Tv_generic_field::picture_menu(const char* caption, const char* filter, const char* suggested,
                                    bool (Tv_generic_field::*exporter)(const std::string&)) {
  // A cancelled dialog gives no file and nothing happens. The exporter's bool is dropped because
  // the exporter has already shown its own error message.
  if (auto file = user_interaction_service().save_file(caption, filter, suggested)) (this->*exporter)(*file);
}

namespace {
// The closure keeps the bare pointer, so it must not outlive the object. The surface is looked up
// when the closure runs, not when it is made, which lets one closure draw on whatever surface the
// renderer has made current. An object that is no plot_on_surface leaves the picture empty.
plot_drawing drawing_of(vexor_object* o) {
  return [o] {
    if (auto* p = dynamic_cast<plot_on_surface*>(o)) p->do_plot(*drawing().current_dc);
  };
}
}  // namespace

bool Tv_generic_field::export_png_to_file(const std::string& file_name) {
  if (!my_nv_object) return false;
  field_page page(*my_nv_object);
  std::string error;
  // The leading :: is needed: inside the class the plain name finds the member function of the
  // same name, which hides the free one.
  const bool ok = ::export_png_to_file(file_name, drawing_of(my_nv_object), png_export_width, png_export_height, &error);
  show_failure(error);
  return ok;
}

bool Tv_generic_field::export_svg_to_file(const std::string& file_name) {
  if (!my_nv_object) return false;
  // The page must be in place before the height is worked out, because the formula reads pagewidth
  // and pageheight. With a page of 20 by 15 and a picture width of 1000, the height becomes 1000 *
  // 15 / 20 = 750.
  field_page page(*my_nv_object);
  std::string error;
  // The picture keeps the page's proportions.
  const int h = static_cast<int>(svg_export_width * drawing().pageheight / drawing().pagewidth);
  const bool ok = ::export_svg_to_file(file_name, drawing_of(my_nv_object), svg_export_width, h, &error);
  show_failure(error);
  return ok;
}

bool Tv_generic_field::export_pdf_to_file(const std::string& file_name) {
  if (!my_nv_object) return false;
  // No pixel size is passed on for a PDF; the page set here is the size the drawing goes by.
  field_page page(*my_nv_object);
  std::string error;
  const bool ok = ::export_pdf_to_file(file_name, drawing_of(my_nv_object), &error);
  show_failure(error);
  return ok;
}

bool Tv_generic_field::print_to_pdf_file(const std::string& file_name) {
  if (!my_nv_object) return false;
  field_page page(*my_nv_object);
  std::string error;
  const bool ok = print_plot_to_pdf_file(file_name, drawing_of(my_nv_object), &error);
  show_failure(error);
  return ok;
}

// Offers the graph in two forms within one clipboard entry, so the receiving program can take the
// vector picture or the bitmap. The closure is made and run anew for each form, and both are drawn
// under the same temporary page.
void Tv_generic_field::graph_to_clipboard() {
  if (!my_nv_object) return;
  field_page page(*my_nv_object);
  const int h = static_cast<int>(svg_export_width * drawing().pageheight / drawing().pagewidth);
  const QByteArray svg = render_plot_svg(drawing_of(my_nv_object), svg_export_width, h);
  auto* mime = new QMimeData;
  mime->setData(QStringLiteral("image/svg+xml"), svg);
  mime->setImageData(render_plot_image(drawing_of(my_nv_object), png_export_width, png_export_height));
  // The clipboard takes ownership of the mime object, so it must not be deleted or changed after
  // this call.
  QApplication::clipboard()->setMimeData(mime);
}

bool Tv_generic_field::print_on(QPrinter& printer) {
  // The printer's page is tested before field_page replaces the program's page by the field's
  // size. Without an object, or with a page that does not fit, the method returns false and draws
  // nothing.
  if (!my_nv_object || !printer_page_is_program_page(printer)) return false;
  field_page page(*my_nv_object);
  std::string error;
  const bool printed = print_plot(printer, drawing_of(my_nv_object), &error);
  show_failure(error);
  return printed;
}

bool Tv_generic_field::process_key_input(int key, Qt::KeyboardModifiers modifiers) {
  // H and Y set zoom_x to false, V and X set it to true. The switch comes ahead of the base
  // class's handler, so whatever that does with the key already meets the new direction.
  switch (key) {
    case Qt::Key_H: field_.zoom_x = false; break;
    case Qt::Key_V: field_.zoom_x = true; break;
    case Qt::Key_X: field_.zoom_x = true; break;
    case Qt::Key_Y: field_.zoom_x = false; break;
    default: break;
  }
  const bool taken = Tv_generic_vexor_object::process_key_input(key, modifiers);
  // The four direction keys count as taken even when the base class has no use for them.
  return taken || key == Qt::Key_H || key == Qt::Key_V || key == Qt::Key_X || key == Qt::Key_Y;
}

namespace {

// ---------------------------------------------------------------------------
// The formula field windows: "Y(X,Y)=", the formula editor and "Go!" above
// the spectrum. The editor's text is the field's formula text at every
// keystroke; "Go!" recalculates and redraws.

template <class Field, class Base>
class formula_field_window : public y_field_window<Base> {
 public:
  // The formula bar gets a row of its own through addToolBarBreak. The calls to members of the
  // base are written with this->, because the base class depends on a template parameter and the
  // plain names would not be found.
  explicit formula_field_window(Field& f) : y_field_window<Base>(f), formula_field_(f) {
    auto* bar = new QToolBar(QStringLiteral("Formula"), this);
    bar->setMovable(false);
    Label1 = new QLabel(QStringLiteral("Y(X,Y)="), bar);
    formula_editor = new QLineEdit(bar);
    formula_editor->setToolTip(QStringLiteral("Edit the formula"));
    formula_editor->setMinimumWidth(320);
    formula_editor->setText(QString::fromStdString(text_of(f)));
    bar->addWidget(Label1);
    bar->addWidget(formula_editor);
    this->add_toolbar_commands({{"formula.go", "Go!", "", [this] { apply_formula(); }}}, bar);
    this->addToolBarBreak();
    this->addToolBar(bar);
    // textEdited is sent for the user's typing and not for setText, so filling the editor from
    // code does not write to the field.
    QObject::connect(formula_editor, &QLineEdit::textEdited, this, [this](const QString& t) { take_text(t); });
    QObject::connect(formula_editor, &QLineEdit::returnPressed, this, [this] { apply_formula(); });
  }

  void apply_formula() {
    // The text is taken once more because it may have been set from code, which sends no
    // textEdited signal. The field then has the visible formula before it is recalculated.
    take_text(formula_editor->text());
    formula_field_.recalc();
    drawing().paint_mode = 10;
    formula_field_.update_plot();
    // Once the focus is gone, further keys no longer end up in the formula text.
    formula_editor->clearFocus();
  }

  QLabel* Label1 = nullptr;
  QLineEdit* formula_editor = nullptr;

 private:
  // The overloads pick the member by the field's class. In Ty_field the name formula_editor is a
  // string, while in this window it is the line editor.
  static std::string text_of(Ty_field& f) { return f.formula_editor; }
  static std::string text_of(nv_y_field& f) { return f.the_formula; }
  void take_text(const QString& t) {
    // The text is stored in capitals for nv_y_field alone: "sin(x)" becomes "SIN(X)" in the field
    // while the editor keeps what was typed. if constexpr is needed because each field class has
    // just its own member.
    if constexpr (std::is_same_v<Field, nv_y_field>) formula_field_.the_formula = t.toUpper().toStdString();
    else formula_field_.formula_editor = t.toStdString();
  }
  // The base window's reference is private and typed as the base field, so the concrete field is
  // kept here again.
  Field& formula_field_;
};

// The x-y field window: "Import" and "Export" (standard format and x-y
// columns), the workbook columns (and rows for the non-visual field) and the
// plot parameters besides the field window's menus.
template <class Field>
class xy_field_window : public Tv_generic_field {
 public:
  // The field is passed twice, once as the object of the window and once as its field_base.
  explicit xy_field_window(Field& f) : Tv_generic_field(f, f), f_(f) {
    add_toolbar_commands({{.id = "toolbar.plot_parameters",
                           .caption = "Plot parameters",
                           .menu = {},
                           .handler = [&f] { f.edit_plotparameters(); },
                           .tip = "Modify plot parameters to change the graphics style"}});
    add_commands(
        {
            {"import.from_file", "from file", "Import", [this] { import_from_file(); }},
            {"export.to_file", "to file", "Export", [this] { export_to_file(); }},
        },
        range_action);
    command_table rows = {
        {.id = "graphics.edit_parameters",
         .caption = "Edit graphics parameters",
         .menu = "Graphics",
         .handler = [&f] { f.edit_plotparameters(); },
         .separator_before = true},
        {"workbook.import_xy", "Import xy", "Workbook", [this] { workbook(true, false); }},
        {"workbook.export_xy", "Export xy", "Workbook", [this] { workbook(false, false); }},
    };
    // The entries from left to right exist only for the non-visual class; workbook() has no row
    // branch for the form-based one.
    if constexpr (!Field::form_based) {
      rows.push_back({"workbook.import_xy_rows", "Import xy from left to right", "Workbook", [this] { workbook(true, true); }});
      rows.push_back({"workbook.export_xy_rows", "Export xy from left to right", "Workbook", [this] { workbook(false, true); }});
    }
    rows.push_back({.id = "workbook.open",
                    .caption = "Open workbook",
                    .menu = "Workbook",
                    .handler =
                        [] {
                          if (workbook_service* book = report_window()) book->show_as_form();
                          else field_window_not_available("The workbook window");
                        },
                    .separator_before = true});
    add_commands(std::move(rows));
  }

  void import_from_file() {
    const auto choice = user_interaction_service().open_file_of_type(windowTitle().toStdString() + ": Import",
                                                                     xy_import_filter, "*.std", 1);
    if (!choice) return;
    // Filter 2 means x-y columns, and any other index is read as the standard format. A failed
    // import skips the scaling but is still followed by the redraw.
    const bool ok = choice->filter_index == 2 ? xy_import_xy(f_, choice->path) : xy_import_standard(f_, choice->path);
    if (ok) f_.auto_scale_graphics(true, true);
    drawing().paint_mode = 10;
    f_.update_plot();
  }

  void export_to_file() {
    const auto choice = user_interaction_service().save_file_of_type(windowTitle().toStdString() + ": Export",
                                                                     xy_export_filter, "*.std", 1);
    if (!choice) return;
    if (choice->filter_index == 2) xy_export_xy(f_, choice->path);
    else xy_export_standard(f_, choice->path);
  }

  // One method for four menu entries: import gives the direction and rows the layout. For the
  // form-based class rows has no effect, because the calls for rows are compiled for the
  // non-visual class alone.
  void workbook(bool import, bool rows) {
    workbook_service* book = report_window();
    if (!book) {
      field_window_not_available("The workbook window");
      return;
    }
    if (!import) {
      if constexpr (!Field::form_based) {
        if (rows) xy_export_workbook_row(f_, *book);
        else xy_export_workbook(f_, *book);
      } else {
        xy_export_workbook(f_, *book);
      }
      return;
    }
    bool ok = false;
    if constexpr (!Field::form_based) ok = rows ? xy_import_workbook_row(f_, *book) : xy_import_workbook(f_, *book);
    else ok = xy_import_workbook(f_, *book);
    if (ok) f_.auto_scale_graphics(true, true);
    drawing().paint_mode = 10;
    f_.update_plot();
  }


 private:
  Field& f_;
};

// The system clipboard's text.
class system_clipboard : public text_clipboard {
 public:
  std::string text() const override { return QApplication::clipboard()->text().toStdString(); }
  void set_text(const std::string& text) override { QApplication::clipboard()->setText(QString::fromStdString(text)); }
};

// Makes a creator that answers null for an object of another class, so the factory can go on to
// the next one. The cast also accepts classes derived from Field, which is why the order of
// registration matters.
template <class Window, class Field>
auto creator_for() {
  return [](vexor_object& o) -> std::unique_ptr<object_window> {
    if (auto* f = dynamic_cast<Field*>(&o)) return std::make_unique<Window>(*f);
    return nullptr;
  };
}

}  // namespace

void install_spectra_windows() {
  // Generic field roots first, so that the concrete fields (added later) are asked before them.
  add_window_creator([](vexor_object& o) -> std::unique_ptr<object_window> {
    if (auto* f = dynamic_cast<field_base*>(&o)) return std::make_unique<Tv_generic_field>(o, *f);
    return nullptr;
  });
  add_window_creator(creator_for<xy_field_window<Tgeneric_xy_field>, Tgeneric_xy_field>());
  add_window_creator(creator_for<xy_field_window<nv_generic_xy_field>, nv_generic_xy_field>());
  add_window_creator(creator_for<complex_field_window<Tgeneric_complex_field>, Tgeneric_complex_field>());
  add_window_creator(creator_for<complex_field_window<nv_generic_complex_field>, nv_generic_complex_field>());
  add_window_creator(creator_for<y_field_window<Tgeneric_y_field>, Tgeneric_y_field>());
  add_window_creator(creator_for<y_field_window<nv_generic_y_field>, nv_generic_y_field>());
  // The formula fields are also y fields, so the plain spectrum window would fit them too. Being
  // added later, these two creators are asked first and win.
  add_window_creator(creator_for<formula_field_window<Ty_field, Tgeneric_y_field>, Ty_field>());
  add_window_creator(creator_for<formula_field_window<nv_y_field, nv_generic_y_field>, nv_y_field>());
  install_plot_parameter_dialog();
  install_spectra_dialogs();
  install_collector_windows();
  set_clipboard_service(std::make_unique<system_clipboard>());
}
