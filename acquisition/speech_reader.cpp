#include "acquisition/speech_reader.h"

#include <QProcess>
#include <QStandardPaths>
#include <cmath>
#include <mutex>

#include "acquisition/device_list.h"
#include "core/engine_services.h"
#include "core/message_board.h"
#include "core/stream_strings.h"
#include "core/text_routines.h"
#include "core/type_registry.h"

namespace {
constexpr const char* type_name = "Speech reader";
}

bool program_speech_engine::available() const {
  return !QStandardPaths::findExecutable(QString::fromStdString(program_)).isEmpty();
}

bool program_speech_engine::speak(const std::string& text) {
  if (!available()) return false;
  // The text is one argument: nothing in it reaches a shell, and a leading
  // dash is not read as an option.
  QString t = QString::fromStdString(text);
  if (t.startsWith('-')) t.prepend(' ');
  return QProcess::startDetached(QString::fromStdString(program_), {t});
}

std::unique_ptr<speech_engine> create_speech_engine() { return std::make_unique<program_speech_engine>(); }

Tspeech_reader::Tspeech_reader() : voice(create_speech_engine()) {}

void Tspeech_reader::say(const std::string& text) {
  if (!voice || !voice->available() || !voice->speak(text)) message_board_message(speech_not_available_message);
}

void Tspeech_reader::speak_number(const std::string& text) {
  float v = 0.0f;
  if (my_spectrometer_list && my_spectrometer_list->value_from_name) v = my_spectrometer_list->value_from_name(trim(text));
  else if (!number_from_string(trim(text), v)) v = 0.0f;
  const long n = std::lround(v);
  number_label = std::to_string(n);
  say(number_label);
}

speech_reader::speech_reader(void* parent_window)
    : generic_spectrometer(parent_window), main_form(std::make_unique<Tspeech_reader>()) {
  type_spec = name = type_name;
  required_object_generation = 4.26f;
  no_spectra = 0;
  ellipsometry = false;
}

speech_reader::~speech_reader() = default;

void speech_reader::edit() {
  if (!window_) window_ = create_object_window(*this);
  if (window_) window_->show();
}

void speech_reader::acquire() {
  if (trim(main_form->optical_function).empty()) return;
  main_form->speak_number(main_form->optical_function);
}

bool speech_reader::object_command(const std::string& object_name_text, const std::string& command) {
  if (object_name_text != name) return false;
  const std::string c = lower_case(command);
  if (c.compare(0, 10, "speak text") == 0) main_form->say(command.size() > 10 ? command.substr(10) : std::string());
  else if (c.compare(0, 12, "speak number") == 0)
    main_form->speak_number(trim(command.size() > 12 ? command.substr(12) : std::string()));
  return true;
}

void speech_reader::store_config(object_stream& s) {
  generic_spectrometer::store_config(s);
  save_string_to_stream(main_form->optical_function, s);
}

void speech_reader::load_config(object_stream& s) {
  generic_spectrometer::load_config(s);
  main_form->optical_function = load_string_from_stream(s);
}

void register_speech_device_type() {
  static std::once_flag once;
  std::call_once(once, [] {
    object_types().add(device_family, type_name, [](const std::string&) -> std::unique_ptr<vexor_object> {
      return std::make_unique<speech_reader>();
    });
    nv_spectrometer_list::add_creation_step(type_name, [](generic_spectrometer& d, nv_spectrometer_list& list) {
      if (auto* s = dynamic_cast<speech_reader*>(&d)) s->main_form->my_spectrometer_list = &list;
    });
  });
}
