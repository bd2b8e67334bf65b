#pragma once
// Button elements (metafile views whose click starts an engine action) and
// the video element.
//
// Buttons store as the metafile view; the automation button appends
// the_color (int32) and, from 2.91, show_time (byte). The video element
// stores after the element base its source_file as 256 UTF-16LE characters
// (512 bytes), zero-ended.

#include <cstdint>
#include <functional>
#include <string>

#include "views/picture_views.h"

inline constexpr long double gate_automation_show_time = 2.91L;

// What the buttons and the video element need of the engine main window,
// which implements it besides view_engine.
// The program's media player, installed by the windows: plays a file in a
// pixel rectangle of the page (an empty name hides and closes it). Without
// it nothing plays.
using video_player_handler = std::function<void(const std::string& file, int left, int top, int width, int height)>;
void set_video_player_handler(video_player_handler handler);

class view_button_engine {
 public:
  virtual ~view_button_engine() = default;
  // The command the engine carries out right after a click on a page.
  virtual void set_view_command(const std::string& command) = 0;
  virtual void toggle_automation_timer() = 0;
  virtual bool automation_timer_is_on() const = 0;
  // The engine's accumulated automation time in milliseconds.
  virtual std::int64_t automation_time_ms() const = 0;
  virtual void show_next_view() = 0;
  virtual void show_previous_view() = 0;
  // The folder of the current configuration file (with a trailing separator).
  virtual std::string configuration_folder() const = 0;
  // Plays a video file in the pixel rectangle of the page (the engine's media
  // player); an empty name stops it. By default the installed player.
  virtual void play_video(const std::string& file, int left, int top, int width, int height);

  // ----- downloads of the action elements -----
  // HTTP(S) download of an address into a file; false when it failed (the
  // engine has told the user why). An engine without transfers answers false.
  virtual bool download_from_website(const std::string& /*address*/, const std::string& /*local_file*/) {
    return false;
  }
  // FTP download of a remote file into a new local file; false when it failed.
  virtual bool download_from_ftp(const std::string& /*host*/, const std::string& /*user*/,
                                 const std::string& /*password*/, const std::string& /*local_file*/,
                                 const std::string& /*remote_file*/) {
    return false;
  }
  // The configuration-template server's address, ending in
  // "config_templates/"; empty when no server is set.
  virtual std::string template_base_address() const { return {}; }
  // Takes the program-wide database path anew (the jump dialog shows it).
  virtual void update_database_path() {}
  // Where the pages of a presentation come from (folder, database, website).
  virtual void set_presentation_source(const std::string& /*path*/, bool /*database*/, bool /*website*/) {}
  virtual std::string presentation_folder() const { return {}; }
  // After an FTP jump's download: the site becomes the engine's last cloud
  // site and the download caption is shown once the file was loaded.
  virtual void take_ftp_site(const std::string& /*website*/, const std::string& /*user*/,
                             const std::string& /*password*/, const std::string& /*file_name*/) {}
  // Switches the designer's presentation to the page of that name (nothing
  // without a presentation); false when there is no presentation.
  virtual bool switch_presentation_page(const std::string& /*name*/) { return false; }
};

view_button_engine* button_engine_of(vexor_object* boss);

// A button: a metafile face and a click action.
class button_view : public metafile_view {
 public:
  // The view command of the click (empty: the button acts by itself).
  button_view(const char* type, const char* name, int left, int top, int width, int height, const char* picture,
              const char* command);
  void click(int x, int y, bool flag) override;
  std::string command;

 protected:
  // Loads the face from the program's pictures folder; false when the file is missing.
  bool load_face(const char* picture);
  view_button_engine* button_engine() const { return button_engine_of(the_boss); }
};

class automation_button : public button_view {
 public:
  automation_button();
  colorref the_color = 0;
  bool show_time = true;
  void click(int x, int y, bool flag) override;
  void draw(drawing_surface& canvas) override;
  void edit() override;
  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  // The text over the face.
  std::string face_text() const;
};

class project_control : public button_view {
 public:
  project_control();
  void click(int x, int y, bool flag) override;
};

class view_step_button : public button_view {
 public:
  explicit view_step_button(bool next);
  void click(int x, int y, bool flag) override;

 private:
  bool next_;
};

// Hours:minutes:seconds:milliseconds (1:02:03:004).
std::string automation_time_text(std::int64_t ms);

class video_view : public generic_view {
 public:
  video_view();
  // The player is hidden and closed with an element that played.
  ~video_view() override;
  std::string source_file;
  void load_config(object_stream& stream) override;
  void store_config(object_stream& stream) override;
  void edit() override;
  void draw(drawing_surface& canvas) override;
  std::string column_name(int column) override;
  // The name stored for a chosen file: relative when it lies in the folder.
  static std::string stored_name(const std::string& file, const std::string& configuration_folder);

 private:
  std::string played_file() const;
  bool played_ = false;
};

void register_button_view_types();
