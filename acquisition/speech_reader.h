#pragma once
// The speech reader speaks texts and numbers aloud so that an operator at a
// line hears results without looking at the screen. Every output is one call
// of the voice's speak, which returns at once (the voice speaks on its own).
//
// The voice is a speech_engine: on Linux the espeak-ng program, started with
// the text as its one argument (no shell is involved); a recording engine in
// tests. Without the program the reader says "not available" on the message
// board instead of speaking.
//
// Stored after the device: the "Optical function:" text (stream string).

#include <memory>
#include <string>
#include <vector>

#include "acquisition/acquisition_device.h"
#include "acquisition/peripheral_panel.h"

class nv_spectrometer_list;
class object_window;

class speech_engine {
 public:
  virtual ~speech_engine() = default;
  virtual bool available() const = 0;
  // Starts speaking and returns at once; false when nothing could be started.
  virtual bool speak(const std::string& text) = 0;
};

// Keeps every text it is given.
class recording_speech_engine : public speech_engine {
 public:
  bool available() const override { return true; }
  bool speak(const std::string& text) override {
    spoken.push_back(text);
    return true;
  }
  std::vector<std::string> spoken;
};

// espeak-ng (or another program that takes the text as its argument).
class program_speech_engine : public speech_engine {
 public:
  explicit program_speech_engine(std::string program = "espeak-ng") : program_(std::move(program)) {}
  bool available() const override;
  bool speak(const std::string& text) override;

 private:
  std::string program_;
};

inline constexpr const char* speech_not_available_message =
    "Speech output is not available: the program espeak-ng is not installed.";

// The voice a new speech reader gets.
std::unique_ptr<speech_engine> create_speech_engine();

// The window's state: the voice, the fields and the label.
class Tspeech_reader : public peripheral_panel {
 public:
  Tspeech_reader();
  std::unique_ptr<speech_engine> voice;
  std::string optical_function;
  std::string arbitrary_text = "Hi, this is a test text!";
  std::string number_label = "---";
  nv_spectrometer_list* my_spectrometer_list = nullptr;

  void say(const std::string& text);
  void say_it() { say(arbitrary_text); }
  // The value a text names (number, master parameter, fit parameter or
  // optical function), rounded to the nearest integer, spoken and shown.
  void speak_number(const std::string& text);

  std::string panel_caption() const override { return "Speech reader"; }
  std::vector<panel_field> panel_fields() override {
    return {{"Optical function:", &optical_function}, {"Arbitrary text:", &arbitrary_text}};
  }
  std::vector<std::string> panel_labels() override { return {number_label}; }
  std::vector<panel_button> panel_buttons() override { return {{"Say it!", [this] { say_it(); }, {}}}; }
};

class speech_reader : public generic_spectrometer, public has_peripheral_panel {
 public:
  explicit speech_reader(void* parent_window = nullptr);
  ~speech_reader() override;
  std::unique_ptr<Tspeech_reader> main_form;
  peripheral_panel& panel() override { return *main_form; }

  std::string name_of_spectrum(int channel) override { return channel == 1 ? "---" : std::string(); }
  // Shows the window (not modally) while the device lives.
  void edit() override;
  void acquire() override;
  bool object_command(const std::string& object_name, const std::string& command) override;
  void store_config(object_stream& stream) override;
  void load_config(object_stream& stream) override;

 private:
  std::unique_ptr<object_window> window_;
};

void register_speech_device_type();
