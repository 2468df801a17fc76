#include "tools/physim/physim_game.h"

#include <filesystem>
#include <system_error>

#include "physics/world_scale.h"
#include "protocol/reply_words.h"
#include "text/number_text.h"
#include "tools/physim/journal_replay.h"
#include "tools/physim/state_text.h"
#include "tools/script/update_step.h"

namespace phys {
namespace {

// Makes the folder that a file to be written lies in, when it is missing; the fault, or empty.
std::string make_folder_of(const std::string& file) {
  std::filesystem::path folder = std::filesystem::path(file).parent_path();
  std::error_code code;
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
      *error =
          "cannot make the frames directory " + recording.frames_directory + ": " + code.message();
      return nullptr;
    }
  }
  for (const std::string* file :
       {&recording.trace_file, &recording.html_file, &recording.state_file}) {
    if (file->empty()) continue;
    *error = make_folder_of(*file);
    if (!error->empty()) return nullptr;
  }
  auto game = std::make_unique<PhysimGame>(output, recording);
  if (game->trace_ && !game->trace_->ok()) {
    *error = "cannot write the trace file " + recording.trace_file;
    return nullptr;
  }
  if (game->state_ && !*game->state_) {
    *error = "cannot write the state file " + recording.state_file;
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
  if (!recording.html_file.empty()) page_ = std::make_unique<RunPage>();
  if (!recording.state_file.empty()) {
    state_ = std::make_unique<std::ofstream>(recording.state_file, std::ios::binary);
  }
  html_file_ = recording.html_file;
}

PhysimGame::~PhysimGame() { finish("physim"); }

void PhysimGame::call(std::string_view host_string) {
  float step;
  bool update = read_update_step(host_string, step);
  // The page begins with the world as it stands before the first update.
  if (page_ && update && page_->frames() == 0) {
    page_->add(read_frame(), 0, 0, moment(), script_line());
  }
  std::string reply = session().call(host_string);
  // The state after each update of the script (not of a scene played --behind it, unseen),
  // numbered as --digest numbers its lines.
  if (update && state_ && !output().behind) write_state();
  if (!update || reply != k_reply_ok) {
    after_last_frame_ = true;
    return;
  }
  after_last_frame_ = false;
  ++steps_;
  seconds_ += step;
  const PhysicsContext& ctx = session().ctx;
  if (frames_ || page_) {
    WorldFrame frame = read_frame();
    if (page_) page_->add(frame, steps_, seconds_, moment(), script_line());
    if (frames_) {
      frames_->add(std::move(frame),
                   "frame " + std::to_string(frames_->frames() + 1) + ": " + moment());
    }
  }
  if (trace_) trace_->write_step(ctx, steps_, seconds_);
}

void PhysimGame::write_state() {
  state_text_ = "update " + std::to_string(++updates_) + "\n";
  if (parts_of(session().ctx).world) append_state_text(session().ctx, state_text_);
  *state_ << state_text_;
}

// The picture's folder is made when missing, so that a script can write into out/ or the like.
std::string PhysimGame::snapshot(const std::string& file, std::string_view label) {
  if (std::string error = make_folder_of(file); !error.empty()) return error;
  std::string title = std::string(label) + ": " + moment();
  if (!write_world_picture(read_frame(), file, title)) return "cannot write " + file;
  return {};
}

std::unique_ptr<ReplaySource> PhysimGame::begin_replay(const ParsedJournal& journal, std::string*) {
  return std::make_unique<JournalReplay>(session(), journal);
}

std::string PhysimGame::finish(const std::string& name) {
  if (finished_) return {};
  finished_ = true;
  if (frames_ && !frames_->finish()) return "cannot write the frames in " + frames_->directory();
  // The page ends with the world as the script left it, when commands came after the last
  // update (or there was none), so that a scene without steps shows too.
  if (page_ && (after_last_frame_ || page_->frames() == 0)) {
    page_->add(read_frame(), steps_, seconds_, "the end of the script, " + moment(), "");
  }
  if (page_ && !page_->write(html_file_, "physim: " + name)) {
    return "cannot write the page " + html_file_;
  }
  return {};
}

// The plug-in's world, with the game's units at their world positions and their bones where the
// model holds them (x and y the model's own, z the height above the terrain).
WorldFrame PhysimGame::read_frame() {
  WorldFrame frame = reader_.read(session().ctx);
  game::Game& game = session().game;
  for (const auto& [handle, unit] : game.units().all()) {
    FrameUnit& out = frame.units.emplace_back();
    out.handle = handle;
    float ground = game.terrain_height(unit.x, unit.y);
    out.position[0] = unit.x * k_game_to_world;
    out.position[1] = ground * k_game_to_world;
    out.position[2] = unit.y * k_game_to_world;
    for (const std::string& name : unit.bone_names) {
      game::BoneTransformFields bone;
      if (!game.units().bone_transform(handle, name, &bone)) continue;
      out.bones.push_back(
          {name,
           {(unit.x + bone.x) * k_game_to_world, (ground + bone.z) * k_game_to_world,
            (unit.y + bone.y) * k_game_to_world}});
    }
  }
  return frame;
}

void PhysimGame::note(std::string_view line) {
  if (page_) page_->note(line);
}

std::string PhysimGame::script_line() const {
  return output().where ? output().where() : std::string();
}

std::string PhysimGame::moment() const {
  if (steps_ == 0) return "before the first update";
  return "after update " + std::to_string(steps_) + ", " + seconds_text(seconds_) + " s simulated";
}

}  // namespace phys
