#pragma once
// Operations of the engine main window for outside callers: editing a
// layer stack by number (stack and row numbers from 1; a stack number
// outside the list does nothing), the configuration overview of the object
// report, and smoothing the measured spectra with the settings of the batch
// control's "Input options" sheet.

#include <string>

class TVEXOR_98_main;
class workbook_service;

// Deletes every layer and leaves the two halfspaces of the vacuum material
// (refused, with a message, while fit parameters or the Kubelka-Munk fit
// still use a layer of the stack).
void clear_layer_stack(TVEXOR_98_main& m, int stack_number);
void select_layer(TVEXOR_98_main& m, int stack_number, int row);
// The stack reads the definition line at grid row 2 (the top layer) or at
// row position + 1.
bool add_layer_definition_on_top(TVEXOR_98_main& m, int stack_number, const std::string& definition);
bool insert_layer_definition_on_top(TVEXOR_98_main& m, int stack_number, int position, const std::string& definition);
// "<type>\t<material>\t<thickness in cm>": the thickness converted from the
// unit names "nm", "micron", "mm" and "m", any other unit passed on as is.
bool add_layer_on_top(TVEXOR_98_main& m, int stack_number, const std::string& layer_type,
                      const std::string& material, float thickness, const std::string& unit);
std::string layer_on_top_definition(const std::string& layer_type, const std::string& material, float thickness,
                                    const std::string& unit);
// Level 1: the configuration overview on the sheet "Object info".
void write_report(TVEXOR_98_main& m, workbook_service& book, int level);
void smooth_data_like_batch_control(TVEXOR_98_main& m);
