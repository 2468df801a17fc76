// command_reference: prints the generated blocks of the command reference, checks a reference
// against the command table, or rewrites its generated blocks in place.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "command/command_table.h"
#include "tools/reference/command_reference.h"

namespace {

constexpr const char* k_usage =
    "usage: command_reference [--check FILE | --update FILE]\n"
    "Without an option, prints every generated block of the command reference.\n"
    "  --check FILE   lists where FILE differs from the command table; exit status 1 if it does\n"
    "  --update FILE  rewrites FILE's generated blocks from the table, keeping all prose between\n"
    "                 them, and appends a section for each command that has none\n"
    "Example: command_reference --update docs/commands.md\n";

// Binary mode keeps the line ends as they are in the file, which matters because the text is
// compared with its updated form and may be written back.
bool read_file(const char* path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text->assign(std::istreambuf_iterator<char>(in), {});
  return true;
}

// The key must be one that generated_block knows, as its result is not tested; main passes only
// the fixed keys and names from the table. An empty heading prints none. Views are printed with an
// explicit length because they need not end in a null character.
void print_block(std::string_view key, std::string_view heading) {
  std::string contents;
  phys::generated_block(key, &contents);
  if (!heading.empty()) std::printf("%.*s\n\n", static_cast<int>(heading.size()), heading.data());
  std::printf("%s\n%s%.*s\n\n", phys::generated_begin(key).c_str(), contents.c_str(),
              static_cast<int>(phys::k_generated_end.size()), phys::k_generated_end.data());
}

}  // namespace

int main(int argc, char** argv) {
  std::string_view option = argc > 1 ? argv[1] : "";
  if (argc == 1) {
    print_block(phys::k_index_key, "");
    print_block(phys::k_argument_kinds_key, "");
    for (const phys::CommandSpec& spec : phys::command_table()) {
      // The heading is a temporary string that lives until the call returns, so the view of it
      // stays valid inside print_block.
      print_block(spec.name, phys::command_heading(spec));
    }
    return 0;
  }
  // Tested before the argument count, so help is given even when more arguments follow.
  if (option == "--help" || option == "-h") {
    std::fputs(k_usage, stdout);
    return 0;
  }
  if (argc != 3 || (option != "--check" && option != "--update")) {
    std::fputs(k_usage, stderr);
    return 2;
  }
  const char* path = argv[2];
  std::string text;
  if (!read_file(path, &text)) {
    std::fprintf(stderr, "command_reference: cannot read %s\n", path);
    return 1;
  }
  if (option == "--check") {
    // Each fault goes to standard error behind the path, and a single one is enough for status 1.
    std::vector<std::string> faults = phys::check_reference(text);
    for (const std::string& fault : faults) std::fprintf(stderr, "%s: %s\n", path, fault.c_str());
    return faults.empty() ? 0 : 1;
  }
  std::string updated, error;
  if (!phys::update_reference(text, &updated, &error)) {
    std::fprintf(stderr, "command_reference: %s: %s\n", path, error.c_str());
    return 1;
  }
  // A file that is already up to date is not opened for writing, so it keeps its modification
  // time.
  if (updated != text) {
    std::ofstream out(path, std::ios::binary);
    out << updated;
    if (!out) {
      std::fprintf(stderr, "command_reference: cannot write %s\n", path);
      return 1;
    }
  }
  return 0;
}
