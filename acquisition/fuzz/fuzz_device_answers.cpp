// libFuzzer target: what devices and their settings files hand the
// acquisition, from arbitrary bytes.
//
// The first byte picks the reader: 0 an OPC XML-DA server's GetStatus
// answer, 1 its Read answer (a refused one gives no items), 2 the shutter
// control's settings file (the keys taken into the window; the connection
// that follows is left out here), 3 the x-y table's position answer "x y",
// 4 a motor controller's reply frame (9 bytes: taken only with its
// checksum), 5 the OPC server's Browse answer (a refused one gives no
// elements). Nothing may crash, read out of bounds or allocate beyond what
// the input holds.
//
// The corpus test (acquisition/tests/test_fuzz_corpus_device_answers.cpp)
// replays acquisition/fuzz/corpus/device_answers through this entry.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "acquisition/corvus_xy_table.h"
#include "acquisition/opc_client.h"
#include "acquisition/trinamic_traverse.h"
#include "acquisition/sensor_actuator_devices.h"
#include "core/fuzz/fuzz_support.h"
#include "core/message_board.h"

namespace device_answers_fuzz {

// The shutter window without its connection.
class unconnected_shutter : public Tshutter_control {
 public:
  void initialize() override {}
};

}  // namespace device_answers_fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  show_error_message_popups = false;
  fuzz_support::fuzz_input in(data, size);
  const unsigned reader = in.pick() % 6;
  const std::string text(in.rest_text());
  switch (reader) {
    case 0: (void)opc_status_response(text); break;
    case 1: {
      std::vector<opc_item_value> values(1);
      if (!opc_read_response(text, values) && values.size() != 1) std::abort();
      break;
    }
    case 3: {
      float x = 1.0f, y = 1.0f;
      Tcorvus_control_form::convert_string_with_blank_separator_to_coordinates(text, x, y);
      break;
    }
    case 4: {
      tmcl_frame frame{};
      std::copy_n(text.begin(), std::min(text.size(), frame.size()), frame.begin());
      if (tmcl_checksum_ok(frame)) (void)tmcl_reply_value(frame);
      break;
    }
    case 5: {
      std::vector<opc_browse_element> elements(1);
      if (!opc_browse_response(text, elements) && elements.size() != 1) std::abort();
      break;
    }
    case 2:
    default: {
      device_answers_fuzz::unconnected_shutter shutter;
      (void)shutter.read_ini_file(fuzz_support::scratch_file("shutter.ini", in.rest_data(), in.rest_size()));
      break;
    }
  }
  message_board().clear();
  return 0;
}
