/*
 * Runs host strings through the session and records the world after those that were updates and
 * were accepted. The make function prepares the folders before it constructs the game, because the
 * trace file is opened during construction. Each accepted update advances a step count and a
 * simulated time, which then label the pictures and trace rows.
 */
#include "tools/physim_game.h"

#include <filesystem>
#include <system_error>

#include "protocol/reply_words.h"
#include "text/number_text.h"
#include "tools/update_step.h"

namespace phys {
namespace {

// Makes the folder that a file to be written lies in, when it is missing; the fault, or empty.
std::string make_folder_of(const std::string& file) {
  std::filesystem::path folder = std::filesystem::path(file).parent_path();
  std::error_code code;
  // A bare name such as "run.csv" has an empty parent path, and there is nothing to create for it.
  // A folder that already exists is no error.
  if (!folder.empty()) std::filesystem::create_directories(folder, code);
  if (code) return "cannot make the folder " + folder.string() + ": " + code.message();
  return {};
}

std::string seconds_text(double seconds) {
  char text[k_real_text_max + 1];
  return std::string(text, print_real(seconds, text));
}

}  // namespace

std::unique_ptr<PhysimGame> PhysimGame::make(ScriptOutput& output, const PhysimRecording& recording,
                                             std::string* error) {
  if (!recording.frames_directory.empty()) {
    std::error_code code;
    std::filesystem::create_directories(recording.frames_directory, code);
    if (code) {
      *error = "cannot make the frames directory " + recording.frames_directory + ": " +
               code.message();
      return nullptr;
    }
  }
  if (!recording.trace_file.empty()) {
    *error = make_folder_of(recording.trace_file);
    if (!error->empty()) return nullptr;
  }
  auto game = std::make_unique<PhysimGame>(output, recording);
  // A constructor cannot return a reason, so the trace writer's state is checked here, before the
  // caller gets the game.
  if (game->trace_ && !game->trace_->ok()) {
    *error = "cannot write the trace file " + recording.trace_file;
    return nullptr;
  }
  return game;
}

PhysimGame::PhysimGame(ScriptOutput& output, const PhysimRecording& recording)
    : SessionGame(output, recording.hostile_float) {
  if (!recording.frames_directory.empty()) {
    frames_ = std::make_unique<PictureSeries>(recording.frames_directory);
  }
  if (!recording.trace_file.empty()) trace_ = std::make_unique<TraceWriter>(recording.trace_file);
}

void PhysimGame::call(std::string_view host_string) {
  std::string reply = session().call(host_string);
  float step;
  // A refused update moves neither the count nor the time. `step` has a value only when
  // read_update_step succeeds, so it must not be used above this line.
  if (!read_update_step(host_string, step) || reply != k_reply_ok) return;
  ++steps_;
  seconds_ += step;
  const PhysicsContext& ctx = session().ctx;
  // Both counters are already advanced, so moment() describes the world just stepped. With a first
  // step of 0.02 the title is "frame 1: after update 1, 0.020000 s simulated".
  if (frames_) frames_->write(ctx, "frame " + std::to_string(frames_->frames() + 1) + ": " + moment());
  if (trace_) trace_->write_step(ctx, steps_, seconds_);
}

// The picture's folder is made when missing, so that a script can write into out/ or the like.
std::string PhysimGame::snapshot(const std::string& file, std::string_view label) {
  // An empty string means success here, so a folder that cannot be made ends the snapshot with its
  // own reason.
  if (std::string error = make_folder_of(file); !error.empty()) return error;
  std::string title = std::string(label) + ": " + moment();
  if (!write_world_picture(session().ctx, file, title)) return "cannot write " + file;
  return {};
}

std::string PhysimGame::moment() const {
  if (steps_ == 0) return "before the first update";
  return "after update " + std::to_string(steps_) + ", " + seconds_text(seconds_) + " s simulated";
}

}  // namespace phys
