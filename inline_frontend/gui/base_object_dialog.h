#pragma once
// The editor of a drawable object of the line view ("Base object dialog"):
// name, position and size in metres, fill and edge colour and the picture
// drawn instead of the box. copy_from fills the dialog from an object,
// copy_to takes the values back after OK (a geometry text that is no number
// keeps the old value; the picture is stored under the object's new name).

#include <QDialog>
#include <memory>

#include "core/drawing_surface.h"

class QLabel;
class QLineEdit;
class QPushButton;
class base_object;
class emf_picture;

class Tbase_object_dialog : public QDialog {
  Q_OBJECT
 public:
  explicit Tbase_object_dialog(QWidget* parent = nullptr);
  ~Tbase_object_dialog() override;

  void copy_from(const base_object& object);
  void copy_to(base_object& object) const;
  // The preview: the picture stretched over it, else the box in its colours.
  virtual void paint_it();

  void fill_color();
  void edge_color();
  void select_metafile();
  void kill_metafile();

  QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr, *Label5 = nullptr;
  QLineEdit *name_edit = nullptr, *Left_edit = nullptr, *Top_edit = nullptr, *Width_edit = nullptr,
            *height_edit = nullptr;
  QPushButton *Button1 = nullptr, *Button2 = nullptr, *Button3 = nullptr, *Button4 = nullptr;
  QLabel* Image1 = nullptr;
  QPushButton *OKBtn = nullptr, *CancelBtn = nullptr;

  std::unique_ptr<emf_picture> my_metafile;
  colorref my_bk_color = 0;
  colorref my_edge_color = 0;

 protected:
  // Where subclasses add their controls (below the common ones).
  class QVBoxLayout* extra_ = nullptr;

 private:
  void choose_colour(colorref& colour, const QString& title);
};

// Makes base_object::edit open this dialog.
void install_base_object_editor();
