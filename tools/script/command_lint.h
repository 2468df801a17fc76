// Warnings about host strings that the plug-in takes otherwise than their writer meant, read from
// the command table: a "phys:" without its blank, blanks that are not spaces, arguments missing
// (read as 0) or left over (not read), and whole-text commands with something after them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace phys {

// What is wrong with the host string, one message each; none for a string that is not meant for
// the plug-in or that the plug-in reads as written.
std::vector<std::string> lint_host_string(std::string_view host_string);

}  // namespace phys
