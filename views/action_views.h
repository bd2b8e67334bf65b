#pragma once
// Action elements: text lines whose click makes the engine load another
// configuration, open a file with the desktop's program, show another page
// or start and stop the fit. An element never loads anything itself: it
// leaves a command in the engine's view_command ("Load " + path,
// "Shellexecute " + path, "Start button action").
//
// Stored after the text-lines part:
//   external_action_view (and the page link, jump to view, download): the_external_file
//   jump_to_configuration, launch_external_file: + from 3.43 database_check, ftp_check
//   jump_to_database_configuration: + from 3.44 database_check, ftp_check
//   start_stop_action_view: nothing (its background colour is stored as the
//   text part's background colour)

#include <string>

#include "views/text_views.h"

inline constexpr long double gate_jump_flags = 3.43L;
inline constexpr long double gate_database_jump_flags = 3.44L;

class external_action_view : public lines_view {
 public:
  external_action_view();
  std::string the_external_file;
  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  void edit() override;
  // Launching from the presentation folder needs the designer's presentations.
  void click(int x, int y, bool flag) override;
};

class project_page_link : public external_action_view {
 public:
  project_page_link();
  void click(int x, int y, bool flag) override;
};

class jump_to_view : public external_action_view {
 public:
  jump_to_view();
  void click(int x, int y, bool flag) override;
};

class jump_to_configuration : public external_action_view {
 public:
  jump_to_configuration();
  bool database_check = false, ftp_check = false;
  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  void click(int x, int y, bool flag) override;

 protected:
  long double flags_gate_ = gate_jump_flags;
};

class launch_external_file : public jump_to_configuration {
 public:
  launch_external_file();
  void click(int x, int y, bool flag) override;
};

class jump_to_database_configuration : public jump_to_configuration {
 public:
  jump_to_database_configuration();
  void click(int x, int y, bool flag) override;
};

class jump_to_orvane_configuration : public external_action_view {
 public:
  jump_to_orvane_configuration();
  void click(int x, int y, bool flag) override;
};

class start_stop_action_view : public lines_view {
 public:
  start_stop_action_view();
  colorref backup_back_color = make_rgb(128, 128, 128);
  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  void draw(drawing_surface& canvas) override;
  void click(int x, int y, bool flag) override;
};

void register_action_view_types();
