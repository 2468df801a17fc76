// Reading whole files for the script runners, with the system's reason when a file cannot be read.
#pragma once

#include <string>
#include <string_view>

namespace phys {

// Reads the file at `path` into `text`; returns the reason it could not ("Is a directory", "No such
// file or directory", ...), or an empty text.
std::string read_file_text(const std::string& path, std::string* text);

// The text of a script or mesh file as a script of LF lines: a leading UTF-8 byte-order mark is
// dropped and every CR LF line end becomes LF, so files saved by any editor read alike.
std::string lf_text(std::string_view text);

}  // namespace phys
