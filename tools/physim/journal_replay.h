// A replay of a match's journal in physim's session: the plug-in's host operations and its reads
// and writes of host records are answered from the journal and checked against it, while the
// commands reach the plug-in through the session's game as a script's do (so every output of
// physim works on a replay).
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "host/host_api.h"
#include "tools/physim/plugin_session.h"
#include "tools/script/journal_reader.h"

namespace phys {

class JournalReplay final : public ReplaySource {
 public:
  // Takes over the session's host operations until destroyed. Ends a journal that the
  // environment started: a replay writes none.
  JournalReplay(PluginSession& session, const ParsedJournal& journal);
  ~JournalReplay() override;
  JournalReplay(const JournalReplay&) = delete;
  JournalReplay& operator=(const JournalReplay&) = delete;

  bool next_command(std::string& host_string, size_t& line) override;
  std::string fault() const override { return fault_; }
  void pause(bool paused) override { paused_ = paused; }

  // The answers, one per host operation and record access (see journal_replay.cpp).
  const char* string_to_text(HostHandle string);
  HostHandle text_to_string(const char* text);
  HostAddress handle_to_object(HostHandle unit);
  HostHandle location_create(float* x, float* y);
  void location_move(HostHandle location, float* x, float* y);
  uint32_t location_get_z(HostHandle location);
  void unit_set(JournalKind kind, HostHandle unit, float* value);
  void callback_run(HostHandle callback);
  HostAddress read_address(HostAddress address);
  uint32_t read_u32(HostAddress address);
  const char* text_at(HostAddress address);
  void write_f32(HostAddress address, float value);

 private:
  // The next event when it is of `kind`; otherwise the fault, and null.
  const JournalEvent* expect(JournalKind kind, const char* asked);
  // Checks that the plug-in's access is at the recorded place.
  bool at_place(const JournalEvent& event, HostAddress address);
  void fail(size_t line, const std::string& message);

  PluginSession& session_;
  HostApi game_;  // the session's own host operations
  const std::vector<JournalEvent>& events_;
  size_t cursor_ = 0;
  const JournalEvent* command_ = nullptr;  // the command being served, for messages
  std::string fault_;
  bool paused_ = false;
  std::array<char, 81> text_{};
};

}  // namespace phys
