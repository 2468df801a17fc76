/*
 * Turns the visit of the world's state into lines of text that can be compared. The visitor
 * announces an object and then its fields, and the sink appends to the caller's string as they
 * arrive, keeping only the open line and a name prefix as state. Numbers are formatted by hand or
 * by fixed helpers, so the locale has no say in them.
 */
#include "tools/physim/state_text.h"

#include <cstring>

#include "physics/world_state.h"
#include "text/number_text.h"

namespace phys {
namespace {

// A world state sink that prints each field as it comes.
class StateTextSink {
 public:
  explicit StateTextSink(std::string& out) : out_(out) {}

  void object(WorldObjectKind kind, int64_t key) {
    // Ends the previous object's line; before the first object nothing is open, so no blank line
    // appears.
    end();
    out_ += world_object_name(kind);
    out_ += ' ';
    add_signed(key);
    open_ = true;
  }
  void i32(const char* name, int32_t value) {
    field(name);
    add_signed(value);
  }
  void u64(const char* name, uint64_t value) {
    field(name);
    add_unsigned(value);
  }
  void hash(const char* name, uint64_t value) {
    field(name);
    char text[17];
    out_.append(text, print_hex64(value, text));
  }
  void flag(const char* name, bool value) {
    field(name);
    out_ += value ? '1' : '0';
  }
  template <size_t count>
  void reals(const char* name, const dReal* values) {
    field(name);
    for (size_t i = 0; i < count; ++i) {
      if (i > 0) out_ += ',';
      add_real(values[i]);
    }
  }
  void rotation(const char* name, const dReal* r) {
    // The matrix is stored as three rows of four, so r[3], r[7] and r[11] are padding and are left
    // out.
    const dReal entries[9] = {r[0], r[1], r[2], r[4], r[5], r[6], r[8], r[9], r[10]};
    reals<9>(name, entries);
  }
  // The fields themselves, each named "NAME.FIELD".
  template <typename Fields>
  void summary(const char* name, uint64_t, Fields&& fields) {
    prefix_ = name;
    fields(*this);
    prefix_ = nullptr;
  }
  void end() {
    if (open_) out_ += '\n';
    open_ = false;
  }

 private:
  void field(const char* name) {
    out_ += ' ';
    if (prefix_) {
      out_ += prefix_;
      out_ += '.';
    }
    out_ += name;
    out_ += '=';
  }
  void add_unsigned(uint64_t value) {
    // The largest 64-bit value has 20 digits. They come out lowest first and are appended
    // backwards; the do loop makes 0 print one digit.
    char digits[20];
    size_t count = 0;
    do {
      digits[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    while (count > 0) out_ += digits[--count];
  }
  void add_signed(int64_t value) {
    if (value < 0) out_ += '-';
    // Negating as unsigned keeps the smallest int64_t from overflowing: it yields 2^63.
    add_unsigned(value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value));
  }
  void add_real(float value) {
    char text[k_real_text_max + 1];
    out_.append(text, print_real(value, text));
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    out_ += '/';
    static const char hex[] = "0123456789abcdef";
    // Goes from the top four bits down: 0.5 has the bits 3f000000, so shift 28 gives '3' and shift
    // 24 'f'.
    for (int shift = 28; shift >= 0; shift -= 4) out_ += hex[(bits >> shift) & 15];
  }

  std::string& out_;
  const char* prefix_ = nullptr;
  bool open_ = false;
};

}  // namespace

void append_state_text(const PhysicsContext& ctx, std::string& out) {
  StateTextSink sink(out);
  visit_world_state(ctx, sink);
}

}  // namespace phys
