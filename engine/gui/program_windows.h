#pragma once
// The windows of the engine program: every subsystem's object windows and
// dialogs, installed once the QApplication exists, as the program and the
// window tests that open the program's windows install them.

// Installs the object window factory and the window creators and dialogs of
// the core, spectra, views, devices, integral quantities, simulation,
// materials, layers, fitting and the engine's tools. Needs a QApplication.
void install_program_windows();
