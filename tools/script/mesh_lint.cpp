/*
 * Walks a mesh text once and gathers warnings in line order. A vertex, normal or face line with
 * two blanks in a row gets that warning alone; other face lines have their corners counted and
 * their first corner checked for a normal, and can get both warnings.
 */
#include "tools/script/mesh_lint.h"

namespace phys {

std::vector<MeshWarning> lint_mesh_text(std::string_view mesh_text) {
  std::vector<MeshWarning> warnings;
  size_t number = 0;
  size_t start = 0;
  while (start < mesh_text.size()) {
    size_t end = mesh_text.find('\n', start);
    if (end == std::string_view::npos) end = mesh_text.size();
    std::string_view line = mesh_text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    bool element =
        line.substr(0, 2) == "v " || line.substr(0, 3) == "vn " || line.substr(0, 2) == "f ";
    if (element && line.find("  ") != std::string_view::npos) {
      warnings.push_back({number, "two blanks in a row: the plug-in reads an empty value there"});
    } else if (line.substr(0, 2) == "f ") {
      std::string_view rest = line.substr(2);
      size_t corners = 0;
      std::string_view first;
      while (!rest.empty()) {
        size_t blank = rest.find(' ');
        std::string_view corner = rest.substr(0, blank);
        if (!corner.empty() && corners++ == 0) first = corner;
        rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
      }
      if (corners > 3) {
        warnings.push_back({number, "a face with " + std::to_string(corners) +
                                        " corners: only the triangle of its first three is built"});
      }
      // The normal follows the second slash: "1//3" has slashes at 1 and 2 with a character after
      // them and passes, while "1", "1/2" and "1//" warn, as does a face without corners.
      size_t slash = first.find('/');
      size_t second = slash == std::string_view::npos ? slash : first.find('/', slash + 1);
      if (second == std::string_view::npos || second + 1 >= first.size()) {
        warnings.push_back(
            {number,
             "a face without a normal at its first corner (V//N): the plug-in refuses the "
             "mesh, and load_trimesh replies -1"});
      }
    }
    // Blank and unrecognised lines count too, so the number stays a zero-based line index.
    ++number;
    start = end + 1;
  }
  return warnings;
}

}  // namespace phys
