#pragma once
// The substrate wizard of the engine main window: new optical constants of
// a bare substrate from a measured reflectance and transmittance (the
// direct n,k inversion of a thick plate), written as numbered n,k tables
// "<index>.nk" into the substrate folder with the newest index in
// "last_index.txt"; at each fit start with automatic substrate update on,
// the substrate material takes the newest table.
//
// Table lines: x in the chosen unit (12 wide, 4 decimals), n (12, 6), k
// (12, 9), each followed by one blank; n + ik = sqrt(eps) of each point.

#include <string>

class TVEXOR_98_main;

// False, with the message, when a spectrum is missing or a text does not
// convert; nothing is written then.
bool generate_new_substrate(TVEXOR_98_main& m, const std::string& reflectance, const std::string& transmittance,
                            const std::string& thickness_micron, const std::string& minimum,
                            const std::string& maximum, const std::string& points, const std::string& unit);
void generate_new_substrate_correction_range(TVEXOR_98_main& m, const std::string& minimum, const std::string& maximum);
void generate_new_substrate_reset_correction_range(TVEXOR_98_main& m);

int automatic_substrate_update_last_index(TVEXOR_98_main& m);
bool automatic_substrate_update_set_last_index(TVEXOR_98_main& m, int index);
std::string automatic_substrate_update_file(TVEXOR_98_main& m);
std::string automatic_substrate_table_file(TVEXOR_98_main& m, int index);
void automatic_substrate_update_delete_files(TVEXOR_98_main& m, int index);
// Takes the newest table into the material when its index is newer than
// the one applied last; true when the material changed.
bool automatic_substrate_update_do_it(TVEXOR_98_main& m);
