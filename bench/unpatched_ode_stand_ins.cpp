// The interface that our patches add to ODE (declared by our ODE's headers, which this program
// is compiled with), for the program that links Debian's ODE as it comes
// (phys_scenery_bench_unpatched). The plug-in's ray index attaches to the space through the space
// observer: here no observer is ever told anything, so the index stays empty; that program casts
// no ray, and nothing else in the plug-in reads the index. The space's geom list, which every
// update's bound check walks, is made from ODE's own getters, so that both programs do that work.
// Fixed scenery is not kept apart, the collide pass runs to its end, the ground has no block
// bounds, and buffers are kept: Debian's ODE as it comes. A frozen body's rotation is not locked
// in the solver there (that program freezes no body).
#include <ode/ode.h>

void dHashSpaceSetFixedApart(dSpaceID, int) {}
void dHashSpaceStopCollide(dSpaceID) {}
void dHashSpaceSetBufferLimit(dSpaceID, unsigned) {}
void dGeomHeightfieldDataBuildBlockBounds(dHeightfieldDataID, int, int) {}
int dGeomHeightfieldDataZonesCut(dHeightfieldDataID) { return 0; }
void dGeomHeightfieldSetBufferLimit(dGeomID, unsigned) {}

void dSpaceSetObserver(dSpaceID, dSpaceObserverFn*, void*) {}
void dGeomSetObserverTag(dGeomID, unsigned) {}
unsigned dGeomGetObserverTag(dGeomID) { return 0; }
int dSpacePairPasses(dGeomID, dGeomID) { return 1; }
void dBodySetRotationLocked(dBodyID, int) {}
int dBodyGetRotationLocked(dBodyID) { return 0; }

int dSpaceListGeoms(dSpaceID space, int first, dSpaceGeomEntry* entries, int max) {
  int written = 0;
  for (int i = first; i < dSpaceGetNumGeoms(space) && written < max; ++i, ++written) {
    dSpaceGeomEntry& entry = entries[written];
    entry.geom = dSpaceGetGeom(space, i);
    entry.body = dGeomGetBody(entry.geom);
    entry.body_data = entry.body ? dBodyGetData(entry.body) : nullptr;
    entry.geom_class = dGeomGetClass(entry.geom);
    entry.enabled = dGeomIsEnabled(entry.geom);
  }
  return written;
}

// The world digest's readers: here the digest is never asked for.
void dGeomListStates(const dSpaceGeomEntry*, int count, unsigned* states) {
  for (int i = 0; i < count; ++i) states[i] = 0;
}
void dGeomGetShape(dGeomID, dGeomShapeEntry* shape) { *shape = dGeomShapeEntry{}; }
int dJointGetUniversalFrame(dJointID, dReal frame[20]) {
  for (int i = 0; i < 20; ++i) frame[i] = 0;
  return 0;
}
