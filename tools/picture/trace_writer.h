// The --trace file of physim: every body's position, velocity and orientation after each step, as
// CSV for plotting. One row per body and step, bodies in ascending id order.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace phys {

struct PhysicsContext;

class TraceWriter {
 public:
  // The columns, in order.
  static constexpr const char* k_header = "step,time,body,x,y,z,vx,vy,vz,qw,qx,qy,qz,wx,wy,wz\n";

  // Opens the file and writes the header; check ok().
  explicit TraceWriter(const std::string& path);

  bool ok() const { return static_cast<bool>(out_); }

  // Writes one row per body after step `step` (counted from 1), `time` seconds into the run.
  void write_step(const PhysicsContext& ctx, uint64_t step, double time);

 private:
  std::ofstream out_;
};

// The rows of one step, without the header.
std::string trace_rows(const PhysicsContext& ctx, uint64_t step, double time);

}  // namespace phys
