#pragma once
// The person at the screen of the test programs, or nobody. Nobody is the
// headless interaction service, whose answers come from its queue
// (queue_answer) and else from each question's default; the scripted person
// answers the same way but says that somebody is there, so that the program
// opens its windows and asks instead of taking the unattended road.
// It keeps what the tests look at: the default each input box showed, the
// filter each open-file dialog was opened with and, when it lets the desktop
// open pages, the addresses asked for.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/user_interaction.h"

class scripted_person : public headless_interaction {
 public:
  using headless_interaction::input_box;

  // false: nobody at the screen (the unattended road), answers as before.
  bool present = true;
  // true: a page asked for with the desktop is kept in `opened` and counts
  // as opened; false: logged and not opened, as by the headless service.
  bool desktop_opens = false;

  std::vector<std::string> shown_defaults;  // the text each input box showed
  std::vector<int> open_filters;            // the filter entry each open-file dialog started on
  std::string open_filter;                  // the whole filter of the last open-file dialog
  std::vector<std::string> opened;          // the addresses the desktop opened

  bool interactive() const override { return present; }
  std::optional<std::string> input_box(const std::string& caption, const std::string& prompt,
                                       const std::string& default_value) override {
    shown_defaults.push_back(default_value);
    return headless_interaction::input_box(caption, prompt, default_value);
  }
  std::optional<file_choice> open_file_of_type(const std::string& caption, const std::string& filter,
                                               const std::string& suggested, int filter_index) override {
    open_filters.push_back(filter_index);
    open_filter = filter;
    return headless_interaction::open_file_of_type(caption, filter, suggested, filter_index);
  }
  bool open_with_desktop(const std::string& caption, const std::string& address) override {
    if (!desktop_opens) return headless_interaction::open_with_desktop(caption, address);
    opened.push_back(address);
    return true;
  }
};

// The interaction service the test program runs with, headless or a
// scripted person (the test programs install the headless one at start).
inline headless_interaction& ui() { return dynamic_cast<headless_interaction&>(user_interaction_service()); }

// True when a question or message of `person` holds `part` in its text.
inline bool logged(const headless_interaction& person, const std::string& part) {
  for (const auto& q : person.log())
    if (q.text.find(part) != std::string::npos) return true;
  return false;
}

// A person of type P as the program's interaction service, its questions
// kept in its own log rather than on the message board; `previous`, when
// given, receives the service it replaced.
template <class P>
P& install_test_person(std::unique_ptr<user_interaction>* previous) {
  auto p = std::make_unique<P>();
  p->set_log_to_board(false);
  P& ref = *p;
  auto before = set_user_interaction_service(std::move(p));
  if (previous) *previous = std::move(before);
  return ref;
}

// Nobody at the screen.
inline headless_interaction& install_headless(std::unique_ptr<user_interaction>* previous = nullptr) {
  return install_test_person<headless_interaction>(previous);
}

inline scripted_person& install_scripted_person(std::unique_ptr<user_interaction>* previous = nullptr) {
  return install_test_person<scripted_person>(previous);
}

// The scripted person at the screen for a scope: the dialogs that open only
// when somebody can answer them open (and the test answers them); the
// service it replaced comes back at the scope's end, also when a test ends
// early.
class person_at_the_screen {
 public:
  person_at_the_screen() : person_(install_scripted_person(&previous_)) {}
  ~person_at_the_screen() { set_user_interaction_service(std::move(previous_)); }
  person_at_the_screen(const person_at_the_screen&) = delete;
  person_at_the_screen& operator=(const person_at_the_screen&) = delete;
  scripted_person& person() { return person_; }

 private:
  std::unique_ptr<user_interaction> previous_;
  scripted_person& person_;
};
