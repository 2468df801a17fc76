// The benchmark scenes in Bullet (Debian's libbullet-dev, single precision), the engine a map
// maker would most likely pick instead, set up as close to ours as the two engines allow:
// sequential impulse solver with the iterations given (ODE's QuickStep here does 20), the dynamic
// AABB tree broadphase, gravity -9.8, friction 1 (ours is unbounded), restitution 0.1, linear and
// angular damping 0.01, no sleeping, and one fixed step of 0.02 s a call.
#pragma once

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#include <memory>
#include <vector>

#include "bench/box_scenes.h"

namespace phys {

class BulletWorld {
 public:
  explicit BulletWorld(int iterations)
      : dispatcher_(&configuration_),
        world_(&dispatcher_, &broadphase_, &solver_, &configuration_) {
    world_.setGravity(btVector3(0, -9.8f, 0));
    world_.getSolverInfo().m_numIterations = iterations;
  }
  ~BulletWorld() {
    for (auto& body : bodies_) world_.removeRigidBody(body.get());
  }
  BulletWorld(const BulletWorld&) = delete;
  BulletWorld& operator=(const BulletWorld&) = delete;

  // A body of `mass` (0: static) with the shape at `position`; the world keeps both.
  btRigidBody* add(std::unique_ptr<btCollisionShape> shape, float mass, const btVector3& position) {
    btVector3 inertia(0, 0, 0);
    if (mass > 0) shape->calculateLocalInertia(mass, inertia);
    btTransform start;
    start.setIdentity();
    start.setOrigin(position);
    motion_.push_back(std::make_unique<btDefaultMotionState>(start));
    btRigidBody::btRigidBodyConstructionInfo info(mass, motion_.back().get(), shape.get(), inertia);
    info.m_friction = 1;
    info.m_restitution = 0.1f;
    info.m_linearDamping = 0.01f;
    info.m_angularDamping = 0.01f;
    bodies_.push_back(std::make_unique<btRigidBody>(info));
    btRigidBody* body = bodies_.back().get();
    body->setActivationState(DISABLE_DEACTIVATION);
    world_.addRigidBody(body);
    shapes_.push_back(std::move(shape));
    return body;
  }

  void step() { world_.stepSimulation(0.02f, 0); }

  // The first hit of a ray from `from` to `to`; false when it hits nothing.
  bool ray(const btVector3& from, const btVector3& to, btVector3* hit) {
    btCollisionWorld::ClosestRayResultCallback result(from, to);
    world_.rayTest(from, to, result);
    if (result.hasHit()) *hit = result.m_hitPointWorld;
    return result.hasHit();
  }

 private:
  btDefaultCollisionConfiguration configuration_;
  btCollisionDispatcher dispatcher_;
  btDbvtBroadphase broadphase_;
  btSequentialImpulseConstraintSolver solver_;
  btDiscreteDynamicsWorld world_;
  std::vector<std::unique_ptr<btCollisionShape>> shapes_;
  std::vector<std::unique_ptr<btDefaultMotionState>> motion_;
  std::vector<std::unique_ptr<btRigidBody>> bodies_;
};

// BoxDrop: unit boxes of mass 1 dropped onto a static box of 4000 x 1 x 4000.
struct BulletBoxScene {
  BulletBoxScene(BoxDrop drop, int iterations) : world(iterations) {
    world.add(std::make_unique<btBoxShape>(btVector3(2000, 0.5f, 2000)), 0, btVector3(0, -0.5f, 0));
    for (int i = 0; i < drop.boxes; ++i) {
      float x, y, z;
      BoxDrop::start(i, &x, &y, &z);
      world.add(std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f)), 1, btVector3(x, y, z));
    }
  }
  void step() { world.step(); }
  BulletWorld world;
};

// RestingBodies: `count` boxes of side 0.5 on a flat floor of 128 x 128, settled for 20 steps.
struct BulletRestingBodies {
  explicit BulletRestingBodies(int count) : world(20) {
    world.add(std::make_unique<btBoxShape>(btVector3(64, 0.5f, 64)), 0, btVector3(0, -0.5f, 0));
    int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
    for (int i = 0; i < count; ++i) {
      float x = static_cast<float>(i % side - side / 2) * 1.2f;
      float z = static_cast<float>(i / side - side / 2) * 1.2f;
      world.add(std::make_unique<btBoxShape>(btVector3(0.25f, 0.25f, 0.25f)), 1,
                btVector3(x, 0.25f, z));
    }
    for (int i = 0; i < 20; ++i) world.step();
  }
  // The ray of RestingBodies: from (0.1, 5, 0.1) straight down, 10 long.
  bool ray(btVector3* hit) {
    return world.ray(btVector3(0.1f, 5, 0.1f), btVector3(0.1f, -5, 0.1f), hit);
  }
  BulletWorld world;
};

// A heightfield of `heights` (world units, `columns` along world X by `rows` along world Z, the
// first sample at (-extent_x / 2, -extent_z / 2)) with `cell` world units between samples: the
// same surface as the plug-in's ground over the same samples.
struct BulletGround {
  BulletGround(BulletWorld& world, std::vector<float> samples, int columns, int rows, float cell)
      : heights(std::move(samples)) {
    float low = heights[0], high = heights[0];
    for (float h : heights) low = std::min(low, h), high = std::max(high, h);
    auto shape = std::make_unique<btHeightfieldTerrainShape>(columns, rows, heights.data(), 1.0f,
                                                             low, high, 1, PHY_FLOAT, false);
    shape->setLocalScaling(btVector3(cell, 1, cell));
    // Bullet centres the field on its origin, and its heights on the middle of their range.
    world.add(std::move(shape), 0, btVector3(0, (low + high) / 2, 0));
  }
  std::vector<float> heights;
};

}  // namespace phys
