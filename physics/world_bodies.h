// Every ODE body of the current world, named by the script or not (a body whose id was re-used
// stays in the world), each with the last position at which its whole state was finite. ODE has no
// walk over a world's bodies, so the world's passes walk this list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "physics/ode_handles.h"

namespace phys {

struct WorldBody {
  dBodyID body;
  // The script id the body was made under (its user data).
  int32_t id;
  float last_finite_position[3];
  // Disabled by the world's bound pass, until it is placed back inside the bound.
  bool parked;
  // Joints other than contacts ever attached to the body ("create_ball_joint"); while it is 0 no
  // pair of the body needs ODE's walk of its joints, which holds every contact joint of the pass.
  uint32_t joints;
  // Whether the body table names the body: false once "create_body" gave its id to another.
  bool named;
  // The hash of the body's settings (visit_body_settings, physics/world_state.h), made again by
  // every command that changes one, so that the world digest reads 8 bytes for them.
  uint64_t settings;
  // What the body holds until its next step (WorldBody's k_ bits): while neither is set its
  // rotation matrix is the one made from its quaternion and no force or torque is pending, so
  // the world digest reads neither.
  uint8_t unstepped;
  // How many bodies the world made before this one. ODE's world keeps its bodies newest first and
  // its step walks them in that order (an island's bodies and rows follow it): once a removal has
  // moved an entry of the list below, the list's order no longer tells ODE's.
  uint64_t made;
};

// "set_rotation" gave the rotation matrix; the body's quaternion was made from it.
constexpr uint8_t k_rotation_given = 1;
// "add_force" added to the body's force since its last step.
constexpr uint8_t k_force_added = 2;

// In the order the bodies were made, but for removals, which move the last entry into the gap; so
// the order depends on the commands alone.
class WorldBodies {
 public:
  // Adds a body just made at the origin, its user data set; when memory runs out the list is left
  // as it was.
  void add(dBodyID body);
  // Takes a body out before ODE destroys it.
  void remove(dBodyID body);
  // Forgets every body (their world is being destroyed).
  void clear();

  size_t size() const { return list_.size(); }
  std::vector<WorldBody>::iterator begin() { return list_.begin(); }
  std::vector<WorldBody>::iterator end() { return list_.end(); }
  // The entry of a body of the list.
  WorldBody& at(dBodyID body) { return list_[index_.at(body)]; }
  const WorldBody& at(dBodyID body) const { return list_[index_.at(body)]; }
  // Sets the body's `unstepped` bits.
  void mark_unstepped(dBodyID body, uint8_t bits) {
    at(body).unstepped |= bits;
    any_unstepped_ = true;
  }
  // Right after a step: every enabled body was stepped, its rotation made from its quaternion and
  // its force and torque emptied.
  void note_step();
  const std::vector<WorldBody>& list() const { return list_; }
  // Whether the list holds the bodies in the order made (no removal has moved an entry since the
  // world began), which is ODE's order reversed.
  bool in_made_order() const { return in_made_order_; }

 private:
  std::vector<WorldBody> list_;
  std::unordered_map<dBodyID, size_t> index_;  // looked up only, never walked
  bool any_unstepped_ = false;
  uint64_t made_ = 0;
  bool in_made_order_ = true;
};

}  // namespace phys
