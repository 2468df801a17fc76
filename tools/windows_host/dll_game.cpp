/*
 * Drives Game.dll and a plug-in DLL inside one process and turns what they do into results and
 * diagnostics for a script's output. Standard output is redirected to a temporary file, which is
 * drained before each result and after each call, so printed lines and results keep their order.
 * Game.dll calls back through static functions that receive the DllGame as their user pointer. The
 * capture must exist before the plug-in loads, or its banner would be missed.
 */
#ifdef _WIN32

#include "tools/windows_host/dll_game.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <stdexcept>
#include <windows.h>

#include "platform/game/game_dll.h"

namespace phys {
namespace {

uint8_t* game_code(uint32_t offset) {
  return reinterpret_cast<uint8_t*>(GetModuleHandleW(L"Game.dll")) + offset;
}

// Whether a host function's entry has been overwritten by a hook's `jmp rel32`.
bool is_hooked(uint32_t offset) { return game_code(offset)[0] == 0xE9; }

// Ends each name with a NUL, so {"a", "bc"} becomes "a\0bc\0"; the number of names is passed
// separately.
std::string joined_names(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) {
    out += name;
    out += '\0';
  }
  return out;
}

std::string no_unit(uint32_t unit) { return "no unit " + std::to_string(unit); }

}  // namespace

StdoutCapture::StdoutCapture() {
  wchar_t directory[MAX_PATH], path[MAX_PATH];
  if (GetTempPathW(MAX_PATH, directory) == 0 || GetTempFileNameW(directory, L"phy", 0, path) == 0) {
    throw std::runtime_error("cannot make a temporary file for standard output");
  }
  // The writer is opened with delete-on-close, so the reader can open the same file only if it
  // shares delete access. Two separate handles also keep separate positions, so reading never
  // moves the place where output is written.
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE writer = CreateFileW(path, GENERIC_WRITE, share, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  HANDLE reader = writer == INVALID_HANDLE_VALUE
                      ? INVALID_HANDLE_VALUE
                      : CreateFileW(path, GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
  if (reader == INVALID_HANDLE_VALUE) {
    if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
    throw std::runtime_error("cannot open the temporary file for standard output");
  }
  write_handle_ = writer;
  read_handle_ = reader;
  // Text already buffered belongs to the original output, so it must leave before the descriptor
  // is switched.
  std::fflush(stdout);
  original_ = _dup(_fileno(stdout));
  // Binary modes: text mode would write "\r\n" for every line end.
  _setmode(original_, _O_BINARY);
  int captured = _open_osfhandle(reinterpret_cast<intptr_t>(writer), _O_BINARY);
  _dup2(captured, _fileno(stdout));
  _close(captured);  // closes `writer`; standard output keeps its own duplicate
  write_handle_ = nullptr;
  _setmode(_fileno(stdout), _O_BINARY);
}

StdoutCapture::~StdoutCapture() {
  // Flushed while the redirection still stands, so leftover captured text does not spill into the
  // original output.
  std::fflush(stdout);
  _dup2(original_, _fileno(stdout));
  _close(original_);
  CloseHandle(read_handle_);
}

// The read position stays where the last call stopped, so each call returns only newer text. The
// flush comes first because printed text may still sit in the C runtime's buffer.
std::string StdoutCapture::take() {
  std::fflush(stdout);
  std::string text;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(read_handle_, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    text.append(buffer, got);
  }
  return text;
}

void StdoutCapture::write_original(std::string_view text) {
  while (!text.empty()) {
    // A write may take only part of the text, so the loop goes on with the rest; an error drops
    // what is left.
    int wrote = _write(original_, text.data(), static_cast<unsigned>(text.size()));
    if (wrote <= 0) return;
    text.remove_prefix(static_cast<size_t>(wrote));
  }
}

// The order matters: listeners are set and entries made unhookable before the load, since the
// hooks are checked straight after it. A function fails the check when its hooked state equals its
// unhookable flag: hooked though unhookable, or left alone though hookable. `error` is written
// only on failure, so it must come in empty.
DllGame::DllGame(ScriptOutput& output, StdoutCapture& capture, const PluginLoad& load,
                 std::string* error)
    : output_(output), capture_(capture) {
  game_set_result_listener(&DllGame::on_result, this);
  game_set_event_listener(&DllGame::on_event, this);
  if ((load.string_unhookable &&
       game_make_native_unhookable(PHYS_GAME_STRING_NATIVE_OFFSET) != 0) ||
      (load.second_unhookable &&
       game_make_native_unhookable(PHYS_GAME_SECOND_NATIVE_OFFSET) != 0)) {
    *error = "cannot rewrite a native's entry";
    return;
  }
  if (!LoadLibraryW(load.path.c_str())) {
    *error = "cannot load the plug-in (error " + std::to_string(GetLastError()) + ")";
    return;
  }
  forward_diagnostics();  // the banner
  // Each function is hooked unless its entry was made unhookable, whatever became of the other.
  if (is_hooked(PHYS_GAME_STRING_NATIVE_OFFSET) == load.string_unhookable) {
    *error = load.string_unhookable ? "the plug-in hooked an unhookable string function"
                                    : "the plug-in did not hook the string function";
  } else if (is_hooked(PHYS_GAME_SECOND_NATIVE_OFFSET) == load.second_unhookable) {
    *error = load.second_unhookable ? "the plug-in hooked an unhookable second native"
                                    : "the plug-in did not hook the second native";
  }
}

// Results come out through on_result during the call; the forwarding afterwards picks up what was
// printed after the last of them.
void DllGame::call(std::string_view host_string) {
  game_call_string_function(host_string.data(), host_string.size());
  forward_diagnostics();
}

void DllGame::call_null() {
  game_call_string_function_with_null();
  forward_diagnostics();
}

uint32_t DllGame::call_second(uint32_t value) {
  uint32_t result = game_call_second_function(value);
  forward_diagnostics();
  return result;
}

void DllGame::set_terrain(GameTerrain terrain) {
  // Stored before the game learns of it, because terrain_height calls this member.
  terrain_ = std::move(terrain);
  game_set_terrain(&DllGame::terrain_height, this);
}

void DllGame::add_callback_line(uint32_t callback, std::string text) {
  game_add_callback_line(callback, text.data(), text.size());
}

std::string DllGame::add_callback_function(uint32_t callback, std::function<void()> run) {
  // A deque never moves its elements when it grows at the end, so the addresses given out earlier
  // stay valid.
  std::function<void()>& kept = callback_functions_.emplace_back(std::move(run));
  game_add_callback_function(
      callback, [](void* user) { (*static_cast<std::function<void()>*>(user))(); }, &kept);
  return {};
}

std::string DllGame::add_unit(uint32_t unit, float x, float y,
                              const std::vector<std::string>& first,
                              const std::vector<std::string>& second) {
  char error[256];
  // The joined strings are temporaries that live until the whole condition is evaluated, which
  // covers the call.
  if (game_add_unit(unit, x, y, joined_names(first).data(), first.size(),
                    joined_names(second).data(), second.size(), error, sizeof error) != 0) {
    return error;
  }
  return {};
}

std::string DllGame::remove_unit(uint32_t unit) {
  return game_remove_unit(unit) == 0 ? std::string() : no_unit(unit);
}

std::string DllGame::unit_position(uint32_t unit, float* x, float* y) {
  return game_unit_position(unit, x, y) == 0 ? std::string() : no_unit(unit);
}

std::string DllGame::bone_transform(uint32_t unit, std::string_view bone, float (&fields)[7]) {
  // A string_view need not end in a NUL, which the C interface relies on, hence the copy.
  std::string name(bone);
  switch (game_bone_transform(unit, name.c_str(), fields)) {
    case 0: return {};
    case 1: return no_unit(unit);
    default: return "unit " + std::to_string(unit) + " has no bone '" + name + "'";
  }
}

void DllGame::on_result(void* user, int depth, const char* text, size_t text_length,
                        const char* result, size_t length) {
  auto* self = static_cast<DllGame*>(user);
  // Lines printed before this result must appear ahead of it.
  self->forward_diagnostics();
  self->output_.result(depth, std::string_view(text, text_length),
                       std::string_view(result, length));
}

void DllGame::on_event(void* user, int event) {
  static_cast<DllGame*>(user)->hostile_.on_event(static_cast<GameEvent>(event));
}

float DllGame::terrain_height(void* user, float x, float y) {
  return static_cast<DllGame*>(user)->terrain_(x, y);
}

void DllGame::forward_diagnostics() {
  std::string text = capture_.take();
  // One diagnostic may hold several printed lines; silence sends nothing.
  if (!text.empty()) output_.diagnostic(text);
}

}  // namespace phys

#endif  // _WIN32
