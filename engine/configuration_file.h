#pragma once
// The configuration file body of the engine main window: after the Single
// generation, one fixed sequence of blocks (the window's root part, the
// object lists and the window's settings), each present or absent by a
// generation gate that writer and reader evaluate alike. The reader works
// on a new set of lists and a copy of the settings, so that the caller can
// take them over only when the whole body was read.
//
// Gates: "above b" generation > b, "from b" generation >= b, "below b"
// generation < b, each comparing the Single generation widened exactly with
// the decimal bound.
//
// The configuration lock is stored as its PBKDF2 form in the reserved
// stream string of block 1 (files above 4.44); the short-string field of
// block 9 then holds a random text that opens nothing. An older file with a
// clear lock text in block 9 still opens; the next save converts it.

#include <string>

class object_stream;
class TVEXOR_98_main;
struct configuration_lists;
struct engine_settings;
struct configuration_globals;

// Generations the save dialog's filters write.
inline constexpr float generation_2_2 = 2.20001f;  // bits 400CCCF7
inline constexpr float generation_2_0 = 2.00001f;  // bits 4000002A
inline constexpr float generation_vx98 = 1.0f;
// A file is accepted while its generation exceeds the program's by at most this much.
inline constexpr float configuration_generation_tolerance = 9.999e-05f;

// Reads the body at file_object_version into the given lists, settings and
// program-wide values. Throws stream_error (or object_load_error) on a
// stream that is truncated or malformed; what was read then is discarded
// by the caller.
void read_configuration_body(TVEXOR_98_main& main, object_stream& stream, configuration_lists& lists,
                             engine_settings& settings, configuration_globals& globals);

// Writes the body of the window's open configuration at program_object_version.
void write_configuration_body(TVEXOR_98_main& main, object_stream& stream);

// Why the open configuration cannot be written for a generation (empty when
// it can): a file of that generation would lose the layer stack, several
// stacks, the master parameters, views, fit parameter sets or the lock.
std::string configuration_save_refusal(TVEXOR_98_main& main, float generation);

// The generation a save writes for a file name and save-dialog filter index
// (asks for the user-defined one); 0 when the user cancelled.
float configuration_save_generation(const std::string& file_name, int filter_index);
