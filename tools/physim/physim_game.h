// physim's game: the simulated game with the plug-in in this process, which can therefore draw the
// plug-in's world (@snapshot, --frames) and trace its bodies (--trace) after every "update".
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "tools/physim/session_game.h"
#include "tools/picture/run_page.h"
#include "tools/picture/trace_writer.h"
#include "tools/picture/world_picture.h"

namespace phys {

// Where physim writes pictures and traces (empty for none), and how its game calls the plug-in.
struct PhysimRecording {
  std::string frames_directory;  // --frames DIR: one picture per "update"
  std::string trace_file;        // --trace FILE.csv
  std::string html_file;         // --html FILE.html: a page that plays the run
  std::string state_file = {};   // --state FILE: the world's state after every update
  bool hostile_float = false;    // --hostile-float
};

class PhysimGame final : public SessionGame {
 public:
  // Fails (null, with the reason in `error`) when the frames directory or trace file cannot be
  // made.
  static std::unique_ptr<PhysimGame> make(ScriptOutput& output, const PhysimRecording& recording,
                                          std::string* error);

  PhysimGame(ScriptOutput& output, const PhysimRecording& recording);
  // Finishes what was recorded, when that has not been done.
  ~PhysimGame() override;

  // Sends the host string; after an "update" of the script itself that stepped the world, writes
  // the next frame and the trace rows.
  void call(std::string_view host_string) override;
  std::string snapshot(const std::string& file, std::string_view label) override;
  std::unique_ptr<ReplaySource> begin_replay(const ParsedJournal& journal,
                                             std::string* error) override;
  // Puts the line on the page, at the frame that follows it.
  void note(std::string_view line) override;
  // Writes the frames' pictures and the page, all to the layout of the whole run.
  std::string finish(const std::string& name) override;

 private:
  WorldFrame read_frame();
  // The script line now running, or empty.
  std::string script_line() const;
  // Writes "update N" and the lines of the world's state to the --state file.
  void write_state();
  // "after update N, T s simulated", or the start.
  std::string moment() const;

  std::unique_ptr<PictureSeries> frames_;
  std::unique_ptr<TraceWriter> trace_;
  std::unique_ptr<RunPage> page_;
  std::unique_ptr<std::ofstream> state_;
  std::string state_text_;
  uint64_t updates_ = 0;  // the script's updates, refused ones too, as --digest counts them
  std::string html_file_;
  FrameReader reader_;
  bool finished_ = false;
  bool after_last_frame_ = false;  // a host string was sent after the last recorded update
  uint64_t steps_ = 0;
  double seconds_ = 0;
};

}  // namespace phys
