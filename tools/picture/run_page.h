// The page of physim --html: one self-contained HTML file (no network, no external script) that
// plays the frames of a run, with its data and its script inside.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/picture/world_frame.h"

namespace phys {

class RunPage {
 public:
  // Adds the frame after update `step`, `time` seconds into the run, described by `label`, made
  // by the script line `line` ("FILE:LINE", or empty).
  void add(const WorldFrame& frame, uint64_t step, double time, std::string label,
           std::string line);
  // A line that the run reported (a refusal, a warning), shown at the frame that follows it.
  void note(std::string_view line);
  size_t frames() const { return frames_.size(); }

  // The page's text, titled `title`.
  std::string html(std::string_view title) const;
  // The page's data alone: the JSON that the page reads.
  std::string data(std::string_view title) const;
  // Writes it; false when the file cannot be written.
  bool write(const std::string& path, std::string_view title) const;

 private:
  struct Frame {
    WorldFrame world;
    uint64_t step;
    double time;
    std::string label;
    std::string line;
  };
  struct Note {
    size_t frame;
    std::string text;
    uint64_t count;  // identical lines in a row before the same frame
  };
  std::vector<Frame> frames_;
  std::vector<Note> notes_;
};

// One piece of the page: text as it stands, or the place of the title or of the data.
struct PagePiece {
  enum class Kind : uint8_t { text, title, data };
  Kind kind;
  std::string_view text;
};

// The page's pieces in order, made at build time from tools/picture/page/.
std::span<const PagePiece> run_page_pieces();

}  // namespace phys
