// Files that are no object files of this program (a text, an empty file,
// the bytes of a picture) handed to every loader of object files: each
// refuses them as such, loads nothing, and keeps "younger than program
// version" for a real object file of a newer generation.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/file_io.h"
#include "core/generations.h"
#include "core/nv_generic_list.h"
#include "core/object_stream.h"
#include "core/tests/scoped_error_popups.h"
#include "core/tests/stream_test_support.h"
#include "core/tests/test_folder.h"
#include "engine/engine_model.h"
#include "layers/layer_stack.h"
#include "layers/layer_stack_list.h"
#include "views/view_page.h"

namespace fs = std::filesystem;

namespace {

struct loader {
  const char* name;
  const char* refusal;  // what the refusal calls the file
  // Loads `file`; returns whether it loaded and the error text it gave back
  // (loaders that show their message leave it empty).
  std::function<bool(const std::string& file, std::string& error)> load;
  // What the target holds afterwards; unchanged when nothing was loaded.
  std::function<int()> count;
};

void write_bytes(const std::string& file, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// A real object file of `generation`.
std::vector<std::uint8_t> object_file_of(float generation) {
  generation_override newer(generation);
  object_stream s;
  write_generation(s);
  s.write_i32(1);
  return s.take_bytes();
}

}  // namespace

TEST(non_object_files, every_object_file_loader_says_the_file_is_no_file_of_this_program) {
  const scoped_error_popups popups(true);  // the loaders' messages reach the person
  const fs::path dir = make_test_folder("non_object_files");
  const std::string text = (dir / "notes.txt").string();
  std::ofstream(text) << "thickness 120 nm\nindex 1.52\n";
  const std::string empty = (dir / "empty.vx98").string();
  std::ofstream{empty};
  const std::string picture = (dir / "photo.vx98").string();  // a PNG head under an object file's name
  write_bytes(picture, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 'I', 'H', 'D', 'R'});
  const std::string newer = (dir / "newer.vx98").string();
  write_bytes(newer, object_file_of(9.0f));
  // The head of generation 3.30 reads "33S@": printable, and still an object file.
  const std::string old = (dir / "old.vx98").string();
  write_bytes(old, object_file_of(3.30f));
  std::string error;
  EXPECT_TRUE(load_object_file(old, [](object_stream& s) { EXPECT_EQ(s.read_i32(), 1); }, &error)) << error;

  TVEXOR_98_main m;
  Tlayer_controller& stack = *m.stacks->stack(0);
  TView_list page("Page");
  nv_generic_list list("List");

  const std::vector<loader> loaders = {
      {"object file", "an object file",
       [](const std::string& f, std::string& error) {
         return load_object_file(f, [](object_stream& s) { s.read_i32(); }, &error);
       },
       [] { return 0; }},
      {"view items import", "a view item file",
       [&](const std::string& f, std::string&) { return page.import_items(f, import_placement::at_bottom); },
       [&] { return page.item_count(); }},
      {"view items append", "a view item file",
       [&](const std::string& f, std::string&) { return page.append_items(f); }, [&] { return page.item_count(); }},
      {"layer stack", "a layer stack file",
       [&](const std::string& f, std::string&) { return stack.import_binary_as_stack(f, false, true, false); },
       [&] { return stack.item_count(); }},
      {"list append", "an object file",
       [&](const std::string& f, std::string&) {
         list.configuration_filename = f;
         return list.append_action();
       },
       [&] { return list.item_count(); }},
  };
  for (const loader& l : loaders) {
    const int before = l.count();
    for (const std::string& file : {text, empty, picture, newer}) {
      SCOPED_TRACE(std::string(l.name) + " " + file);
      ui().clear_log();
      error.clear();
      EXPECT_FALSE(l.load(file, error));
      EXPECT_EQ(l.count(), before);
      std::string said = error;
      for (const std::string& message : messages()) said += message + "\n";
      if (file == newer) {
        EXPECT_NE(said.find("younger than program version"), std::string::npos) << said;
        EXPECT_EQ(said.find("of this program"), std::string::npos) << said;
      } else {
        EXPECT_NE(said.find(std::string("is not ") + l.refusal + " of this program"), std::string::npos) << said;
        EXPECT_NE(said.find("nothing was loaded"), std::string::npos) << said;
        EXPECT_EQ(said.find("younger"), std::string::npos) << said;
      }
    }
  }
  fs::remove_all(dir);
}
