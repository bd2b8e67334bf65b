// The engine program. For now it reports the object generation it writes
// and logs its start on the message board.
#include <iostream>

#include "core/generations.h"
#include "core/message_board.h"

int main(int argc, char** argv) {
  message_board().add_listener([](message_board_model::change, const std::string& line) { std::cout << line << '\n'; });
  message_board_message("Engine started, object generation " + generation_text(program_object_version));
  for (int i = 1; i < argc; ++i) message_board_message(std::string("argument: ") + argv[i]);
  return 0;
}
