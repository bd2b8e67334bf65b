#pragma once
// Two list elements of many action targets at once: the configuration jump
// list (one configuration link per entry) and the script collection (one
// script per entry). Their entries are the rows 1.. of the word table
// `targets` (row 0 is the header): column 1 is the caption drawn, column 2
// the link or the script. A click on an entry acts on it, a click on the
// title folds the list to its title or unfolds it.
//
// A link beginning with "(website)" is downloaded from the template website
// (the name starts after the prefix and one blank), one beginning with
// "(database)" is taken from the database folder's templates; any other
// link is a path.
//
// Stored after the list element's part: the word table (int32 columns,
// int32 rows, every cell row by row).

#include <functional>
#include <string>

#include "core/word_table.h"
#include "views/list_view.h"

class jump_to_configuration_list : public list_view {
 public:
  jump_to_configuration_list();
  sprachen targets;

  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  void edit() override;
  void draw(drawing_surface& canvas) override;
  void click(int x, int y, bool mouse_move_flag) override;
  int object_index(int y) override;

 protected:
  // What a click on entry `row` (from 1) does with the trimmed cell of column 2.
  virtual void act_on_entry(const std::string& cell);
};

class script_collection : public jump_to_configuration_list {
 public:
  script_collection();

 protected:
  void act_on_entry(const std::string& cell) override;
};

// The word-table editor of the list elements; installed by the windows.
// Without one editing the entries does nothing.
using word_table_editor = std::function<void(sprachen& table)>;
void set_word_table_editor(word_table_editor editor);

void register_jump_list_view_types();
