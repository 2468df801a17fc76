// The interface that our patches add to ODE, for the program that links Debian's ODE as it comes
// (phys_scenery_bench_unpatched). The plug-in's ray index attaches to the space through the space
// observer: here no observer is ever told anything, so the index stays empty; that program casts
// no ray, and nothing else in the plug-in reads the index. The space's geom list is read only by
// the world digest, which that program never asks for.
extern "C" {

void dSpaceSetObserver(void*, void*, void*) {}
void dGeomSetObserverTag(void*, unsigned) {}
unsigned dGeomGetObserverTag(void*) { return 0; }
int dSpacePairPasses(void*, void*) { return 1; }
int dSpaceListGeoms(void*, int, void*, int) { return 0; }

}  // extern "C"
