// The page of physim --html: one self-contained HTML file (no network, no external script) that
// plays the frames of a run on a canvas, with its data and its script inside.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/picture/world_frame.h"

namespace phys {

class RunPage {
 public:
  // Adds the frame after update `step`, `time` seconds into the run, described by `label`.
  void add(const WorldFrame& frame, uint64_t step, double time, std::string label);
  size_t frames() const { return frames_.size(); }

  // The page's text, titled `title`.
  std::string html(std::string_view title) const;
  // Writes it; false when the file cannot be written.
  bool write(const std::string& path, std::string_view title) const;

 private:
  struct Frame {
    WorldFrame world;
    uint64_t step;
    double time;
    std::string label;
  };
  std::vector<Frame> frames_;
};

// The page around its data: the markup, the style and the player's script, with the marks
// "@TITLE@" and "@DATA@" where the title and the frames' JSON go.
extern const char* const k_run_page_template;

}  // namespace phys
