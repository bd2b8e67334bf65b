#pragma once
// The window of a material (Tv_dielectric_function) and of the mixtures.
//   Tv_dielectric_function  the graph of the dielectric function with the
//       menus "Import" (the material's import dialog), "Export" (the complex
//       formats and the x, n, k table), "Property" (the four displayed
//       quantities, ticked, and the material properties asked in input
//       boxes) and "Workbook" (x, real part, imaginary part in both
//       directions, "Open workbook", "Export x, e1, e2, n, k, alpha, energy
//       loss", "Import x, n, k", "Export x, n, k"). Every item runs the
//       material's own operation.
//   Tv_mix_df  a mixture's window: the material window with "Parameters",
//       which shows Tmix_parameter_form; the form takes the fraction typed
//       and the host and particle materials dropped onto its labels
//       (material_mime_type, from the material list or the browser).

#include <QLabel>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "optical_constants/material.h"
#include "spectra/gui/field_windows.h"

class QLineEdit;
class QMenu;
class Tdf_list;
class mix_parameters;
class mixture_material_parts;
class workbook_service;

class Tv_dielectric_function : public Tv_generic_field {
  Q_OBJECT
 public:
  explicit Tv_dielectric_function(basic_dielectric_function<nv_generic_field>& material);
  explicit Tv_dielectric_function(basic_dielectric_function<Tgeneric_field>& material);
  ~Tv_dielectric_function() override;

  // Ticks the item of the material's display_quantity.
  void update_display_quantity_checks();
  // The menu commands.
  void show_quantity(int quantity);
  void import_action();
  void export_action();

  // The display entries, one checked: the quantity shown.
  QAction* display_items[4] = {};

  // What the window needs of its material, whichever form it has.
  struct material_access {
    virtual ~material_access() = default;
    virtual int display_quantity() const = 0;
    virtual void set_display_quantity(int q) = 0;
    virtual bool enter_property(material_property p) = 0;
    virtual void export_all(workbook_service& book) = 0;
    virtual void export_xnk(workbook_service& book) = 0;
    virtual bool import_xnk(workbook_service& book) = 0;
    virtual bool import_columns(workbook_service& book) = 0;
    virtual void export_columns(workbook_service& book) = 0;
    virtual bool import_dialog(const std::string& caption) = 0;
    virtual bool export_file(const std::string& file, int filter_index) = 0;
    virtual void auto_scale() = 0;
    virtual bool form_based() const = 0;
    // The ends of the graph's axes (x and y of the real and imaginary part).
    virtual std::vector<float> scale() const = 0;
  };

  // Repaints; after an edit the graph is first scaled to the data again,
  // unless the person has set a scale by hand since the window opened.
  void refresh() override;
  bool scaled_by_hand() const { return scaled_by_hand_; }

 protected:
  std::unique_ptr<material_access> access_;

 private:
  void build_menus();
  void after_import();
  // The axes as the window last scaled them; axes found otherwise were set
  // by the person (keys, mouse, the graph's dialog, a menu).
  std::vector<float> followed_scale_;
  bool scaled_by_hand_ = false;
  bool following_ = false;
};

// A label on which a material of the list is dropped (material_mime_type).
class material_drop_label : public QLabel {
  Q_OBJECT
 public:
  explicit material_drop_label(QWidget* parent = nullptr);
  std::function<void(const QString&)> dropped;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
};

// The parameter form of a mixture: the fraction edit and the two labels that
// take dropped materials. Captions by mixture kind: "Volume fraction :",
// "Matrix material : ", "Particle material : " (Maxwell Garnett, Looyenga:
// "Volume fraction f:"; Bruggeman without the blank before the colon; the
// additive mixture "Material 1:", "Material 2: " and no fraction).
class Tmix_parameter_form : public QWidget {
  Q_OBJECT
 public:
  Tmix_parameter_form(vexor_object& mixture, mixture_material_parts& parts, QWidget* parent = nullptr);
  // Links the material of that name in the mixture's list as host or
  // particle; false when the list holds no such material (or the mixture).
  bool drop_material(bool host, const QString& name);
  // The fraction and the two names from the parameters.
  void update_labels();

  vexor_object& mixture;
  mix_parameters& para;
  Tdf_list* list = nullptr;
  QLabel *vf_caption = nullptr, *matrix_caption = nullptr, *particle_caption = nullptr;
  QLineEdit* vf_edit = nullptr;
  material_drop_label *matrix_label = nullptr, *particle_label = nullptr;

 protected:
  // The mixture recalculated (when both materials are there) and redrawn.
  virtual void parameters_changed();
};

class Tv_mix_df : public Tv_dielectric_function {
  Q_OBJECT
 public:
  template <class Material>
  Tv_mix_df(Material& material, mixture_material_parts& parts)
      : Tv_dielectric_function(material), parts_(parts) {
    add_parameters_item();
  }
  Tmix_parameter_form* form() const { return form_; }
  // "Parameters": the parameter form next to the window.
  void show_parameters();

 private:
  void add_parameters_item();
  mixture_material_parts& parts_;
  Tmix_parameter_form* form_ = nullptr;
};

void install_dielectric_function_windows();
