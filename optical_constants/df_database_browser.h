#pragma once
// The material database browser ("Optical constant database"): the
// material folder "<database path>/materials/" listed as a grid (name,
// minimum, maximum, unit, author, date), the header and a graph of the
// selected material, the comment edited in place, renaming (refused when the
// target exists), deleting (".bu" copies of both files kept), exporting one
// or all materials as text tables and the list as "materials.txt", the
// type-ahead and the modal selection. The window itself is a complex field:
// with "Show original graph" off it holds n (real part) and k (imaginary
// part) of the selected material on 300..2500 nm.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "optical_constants/material_database_folder.h"
#include "optical_constants/material.h"
#include "spectra/complex_field.h"

class TDF_Database : public Tgeneric_complex_field {
 public:
  explicit TDF_Database(std::string name = "Optical constant database");
  ~TDF_Database() override;

  std::vector<material_folder_entry> paralist;  // one per readable ".oc" file
  std::int32_t old_index_stringgrid = 1;        // 0-based header selected last
  bool graph_has_focus = false;
  std::unique_ptr<TDielectric_function> this_df;  // the preview material
  std::string the_export_path;
  std::string path_to_database;  // the material folder, ending with "/"
  bool dialog_is_model = false;
  bool show_original_graph = true;
  // The information panel.
  std::string name_label = "No item selected";
  std::string comment_memo;
  bool comment_modified = false;
  std::string connect_label = "---";
  std::int32_t selected_row = 0;  // grid row, 1-based; 0 none
  bool preview_loaded = false;    // the preview holds the selected material

  // Set by the selection layout's "Ok".
  bool modal_ok = false;

  // ----- folder -----
  // Takes the program-wide database path and reads the folder.
  void update_database_path();
  void set_database_folder(const std::string& database_path);
  void update_all();
  int count() const { return static_cast<int>(paralist.size()); }
  std::string cell_name(int r, int c) const;
  static std::string column_name(int c);

  // ----- selection -----
  // Selecting grid row r (1-based): the edited comment of the previous
  // material is written first, then the header is shown and the preview
  // loaded.
  void select_row(int r);
  void set_comment(const std::string& text);
  const material_folder_entry* selected() const;
  // Loads a ".b" file into the preview when its type is one the preview
  // knows; "File format not recognized by view object" otherwise.
  bool load_preview(const std::string& b_file);
  // n and k of the preview on the window's grid (the graph without
  // "Show original graph").
  void fill_n_k();
  void do_plot(drawing_surface& canvas) override;

  // ----- operations -----
  bool delete_material();
  bool rename_material();
  bool export_this(const std::string& folder);
  int export_all(const std::string& folder);
  bool export_list(const std::string& file);
  // Asks for the folder (remembered in the_export_path), then exports.
  void export_this_click();
  void export_all_click();
  void move_to_material(char key);
  // The modal selection: the chosen name, empty after Cancel.
  std::string material_selected_from_database();
  void prepare_modal_dialog() { dialog_is_model = true; }
  void back_to_normal_form() { dialog_is_model = false; }

 private:
  void rewrite_header(const material_folder_entry& entry, const std::string& name);
};
