#pragma once
// The routines that take paths and file names apart or put them together,
// each saying which separators it honours. This system's paths separate
// folders by "/" alone ("\" is a character of a name); names stored by other
// systems separate them by "\" and may start with a drive ("C:"); the
// routines for names of either kind honour both.

#include <string>
#include <string_view>

// ---- this system's paths: "/" only ----

// What follows the last "/", the whole text without one ("/usr/bin/vx"
// gives "vx", "a\b" stays "a\b").
std::string last_path_part(std::string_view path);
// "/" only: the folder text with exactly one "/" added where it does not end
// in one ("" gives "/").
std::string with_slash(const std::string& folder);
// "/" only: with_slash for a folder that may be left empty: "" stays "", so
// that the names made from it stay relative to the working folder.
std::string with_slash_unless_empty(const std::string& folder);
// "/" only: the folder that holds path, without trailing "/": "." for a bare
// name, "/" for a file of the root ("a/b.txt" gives "a").
std::string folder_of(const std::string& path);
// "/" only: the folder part of path as the path names it: folder_of, but ""
// for a bare name (a remembered folder then stays unset).
std::string folder_part_of(const std::string& path);

// ---- names of either kind: "/" and "\" ----

// "/" and "\": the name part of a path (so stored Windows names and names of
// this system alike): what follows the last separator, the whole text
// without one.
std::string file_name_part(std::string_view path);
// "/" and "\": the folder part of such a path: everything up to and
// including the last separator, empty without one.
std::string folder_name_part(std::string_view path);
// "/" and "\": file_name_part without its last "." and what follows; a name
// whose only "." is its first character stays whole.
std::string filename_without_extension(std::string_view path);

// ---- stored (Windows) names: "\" and a drive "C:" ----

// "\" only: true when s holds no backslash.
bool legal_filename(const std::string& s);
// No separator: s without everything from its last "." on (also when that
// point lies in a folder name: C:\my.dir\file gives C:\my); s unchanged
// without a point.
std::string remove_extension(const std::string& s);
// No separator: what remove_extension removes, point included, or an empty
// text.
std::string get_extension(const std::string& s);
// "\" only: the part after the last backslash (the whole text without one).
std::string extract_filename(const std::string& complete_filename);
// Drive only: the first character when the first ":" is the second
// character; else '-'.
char extract_drive(const std::string& complete_path);
// Drive only: without its first three characters when longer than 2 with
// ":" second (C:\a\b gives a\b); otherwise unchanged.
std::string extract_directory(const std::string& complete_path);
// "\" and a drive: drive + ":\" (unless drive is '-'), dirname, a backslash
// when dirname is not empty and does not end with one, then filename.
std::string convert_to_complete_filename(char drive, const std::string& dirname, const std::string& filename);
