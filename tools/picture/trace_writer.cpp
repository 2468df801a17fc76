#include "tools/picture/trace_writer.h"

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
  for (const auto& [id, record] : ctx.bodies) {
    if (!record.body) continue;
    dBodyID body = record.body;
    rows += std::to_string(step);
    add_real(rows, time);
    rows += ',' + std::to_string(id);
    const dReal* p = dBodyGetPosition(body);
    const dReal* v = dBodyGetLinearVel(body);
    const dReal* q = dBodyGetQuaternion(body);
    const dReal* w = dBodyGetAngularVel(body);
    for (int i = 0; i < 3; ++i) add_real(rows, p[i]);
    for (int i = 0; i < 3; ++i) add_real(rows, v[i]);
    for (int i = 0; i < 4; ++i) add_real(rows, q[i]);
    for (int i = 0; i < 3; ++i) add_real(rows, w[i]);
    rows += '\n';
  }
  return rows;
}

}  // namespace phys
