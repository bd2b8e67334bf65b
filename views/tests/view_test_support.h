/*
 * Records what the code under test does to its engine and its elements, so that a test can compare
 * counters, logs and texts afterwards. The engine only counts update calls and keeps the last
 * label texts, and it answers list questions from vectors that the test fills. The element types
 * each store what one kind of call hands them. register_test_view_types() has to run before such
 * elements are created by name, since it puts their factories into the shared type registry.
 */
#pragma once
// Fakes shared by the view tests: an engine main window and element types
// with the roles pages address.

#include <string>
#include <vector>

#include "core/form_object.h"
#include "core/type_registry.h"
#include "views/view_element.h"

// The object pointers in here are borrowed: nothing in the class deletes them, so the test keeps
// the objects alive for as long as the engine refers to them.
class fake_engine : public Tgeneric_vexor_object, public view_engine {
 public:
  fake_engine() : Tgeneric_vexor_object("Engine") {}
  int plots = 0, data_updates = 0, fit_list_updates = 0;
  bool is_fitting = false;
  std::string view_object_name_label = "unchanged", cursor_label = "unchanged";
  generic_view* active = nullptr;
  std::vector<vexor_object*> materials, spectra;
  vexor_object* vacuum = nullptr;

  void update_plot() override { ++plots; }
  void update_data() override { ++data_updates; }
  void update_fit_para_list() override { ++fit_list_updates; }
  bool fitting() const override { return is_fitting; }
  void set_view_object_name(const std::string& t) override { view_object_name_label = t; }
  void set_cursor_position_text(const std::string& t) override { cursor_label = t; }
  generic_view* active_view_object() const override { return active; }
  void set_active_view_object(generic_view* e) override { active = e; }
  // The other list methods all go through this lookup. A list that is neither materials nor
  // spectra gives null, which they turn into size 0, a null item and position -1.
  std::vector<vexor_object*>* list(view_source_list l) {
    if (l == view_source_list::materials) return &materials;
    if (l == view_source_list::spectra) return &spectra;
    return nullptr;
  }
  int list_size(view_source_list l) override { return list(l) ? static_cast<int>(list(l)->size()) : 0; }
  // The index is checked before the vector is touched: with two spectra, 0 and 1 give objects,
  // while -1 and 2 give null.
  vexor_object* list_item(view_source_list l, int i) override {
    return list(l) && i >= 0 && i < list_size(l) ? (*list(l))[static_cast<std::size_t>(i)] : nullptr;
  }
  int list_position(view_source_list l, const vexor_object* o) override {
    for (int i = 0; i < list_size(l); ++i)
      if ((*list(l))[static_cast<std::size_t>(i)] == o) return i;
    return -1;
  }
  // Compares identity, not content, so vacuum has to point at the very object that is passed in.
  bool is_vacuum_material(const vexor_object* o) override { return o == vacuum; }
};

// A plain element type with a stored extra field and a command log.
class test_element : public generic_view {
 public:
  test_element() { type_spec = "Test element"; }
  std::int32_t extra = 7;
  std::vector<std::string> commands, broadcasts;
  int clicks = 0;
  std::string string_a, string_b;
  // The extra number follows the base record, and load_config reads in the same order; a change to
  // one needs the same change in the other.
  void store_config(object_stream& s) override {
    generic_view::store_config(s);
    s.write_i32(extra);
  }
  void load_config(object_stream& s) override {
    generic_view::load_config(s);
    extra = s.read_i32();
  }
  void execute_command(const std::string& c) override { commands.push_back(c); }
  void handle_broadcast_message(const std::string& m) override { broadcasts.push_back(m); }
  void click(int, int, bool) override { ++clicks; }
  void set_string(const std::string& a, const std::string& b) override {
    string_a = a;
    string_b = b;
  }
};

class test_label : public generic_view, public label_element_role {
 public:
  test_label() { type_spec = "Test label"; }
  std::string text;
  void set_label_text(const std::string& t) override { text = t; }
};

class test_grid : public generic_view, public grid_element_role {
 public:
  test_grid() { type_spec = "Test grid"; }
  // The two counts differ, so swapped axes show up in a test result.
  int sx = 7, sy = 5;
  int sectors_x() const override { return sx; }
  int sectors_y() const override { return sy; }
};

class test_picture : public generic_view, public picture_element_role {
 public:
  test_picture() { type_spec = "Metafile view"; }
  std::string file;
  int pastes = 0;
  // Succeeds for any name without opening a file; the name is only remembered until clear_image()
  // empties it.
  bool import_image(const std::string& f) override {
    file = f;
    return true;
  }
  void clear_image() override { file.clear(); }
  void paste_action(int, int) override { ++pastes; }
};

class test_active_grid : public generic_view, public active_grid_role {
 public:
  test_active_grid() { type_spec = "Test active grid"; }
};

inline void register_test_view_types() {
  // The library's types first, so that the test types replace theirs.
  register_view_element_types();
  // Wraps each maker in a factory that ignores its string argument and gives a new object, owned
  // by the caller, on every call.
  const auto add = [](const char* name, auto make) {
    object_types().add(view_element_family, name,
                       [make](const std::string&) -> std::unique_ptr<vexor_object> { return make(); });
  };
  add("Test element", [] { return std::make_unique<test_element>(); });
  add("Test label", [] { return std::make_unique<test_label>(); });
  add("Test grid", [] { return std::make_unique<test_grid>(); });
  add("Metafile view", [] { return std::make_unique<test_picture>(); });
  add("Test active grid", [] { return std::make_unique<test_active_grid>(); });
  add("Presentation control", [] {
    // A test_element under a second name: type_spec is changed after construction so that it
    // agrees with the registered name.
    auto e = std::make_unique<test_element>();
    e->type_spec = "Presentation control";
    return e;
  });
}
