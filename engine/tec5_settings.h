#pragma once
// The engine's menu actions for the initialisation of tec5 spectrometers:
// the mode and the default ini file are program settings, the ini file of
// a configuration is stored with it. Each asks in an input box; a
// cancelled box or an answer that is not allowed changes nothing. True
// when the setting was changed.

bool set_tec5_ini_mode();
bool set_tec5_default_ini_file();
bool set_tec5_specific_ini_file();
