#pragma once
// The pages of the program's help: the manual in the "help" folder beside
// the program, or a web address. An object window's "?", the engine
// window's "?" menu and the term forms' Help buttons open their pages here,
// with the desktop's program for them (through the user-interaction
// service, so an unattended program starts nothing).

#include <QUrl>
#include <string>

// The manual's start page, the help of objects that name no page.
inline constexpr const char* help_start_page = "index.html";

// A web address as it stands; otherwise the page of that name in the help
// folder, when it is there and the name stays inside the folder. Empty when
// the page is not installed.
QUrl help_page(const std::string& link);

// Opens the page. A page that is not there gives "The online help page
// <link> is not installed.", one the desktop cannot open "The online help
// page <link> could not be opened." (both under the caption). True when
// the page was opened.
bool show_help_page(const std::string& link, const std::string& caption = "Help");
