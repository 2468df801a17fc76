/*
 * Formats the bodies of a physics context as CSV rows and appends them to a file, flushing after
 * each step so that finished steps can be read while the run goes on.
 */
#include "tools/picture/trace_writer.h"

#include "physics/body_state.h"
#include "physics/context_parts.h"
#include "text/number_text.h"

namespace phys {
namespace {

void add_real(std::string& row, double value) {
  char text[k_real_text_max + 1];
  row += ',';
  row.append(text, print_real(value, text));
}

}  // namespace

TraceWriter::TraceWriter(const std::string& path) : out_(path, std::ios::binary) {
  out_ << k_header;
}

void TraceWriter::write_step(const PhysicsContext& ctx, uint64_t step, double time) {
  out_ << trace_rows(ctx, step, time);
  out_.flush();
}

std::string trace_rows(const PhysicsContext& ctx, uint64_t step, double time) {
  // The body table is ordered by id.
  std::string rows;
  for (const auto& [id, record] : body_table(ctx)) {
    // A table entry without a body gets no row.
    if (!record.body) continue;
    BodyState state = read_body_state(record.body);
    rows += std::to_string(step);
    add_real(rows, time);
    rows += ',' + std::to_string(id);
    // The order of these four loops has to match the columns in k_header, with the quaternion
    // before the angular velocity.
    for (float p : state.position) add_real(rows, p);
    for (float v : state.velocity) add_real(rows, v);
    for (float q : state.quaternion) add_real(rows, q);
    for (float w : state.angular_velocity) add_real(rows, w);
    rows += '\n';
  }
  return rows;
}

}  // namespace phys
