// The interface that our space observer patch adds to ODE, for the program that links Debian's
// ODE as it comes (phys_scenery_bench_unpatched): the plug-in's ray index attaches to the space
// through it. Here no observer is ever told anything, so the index stays empty; that program casts
// no ray, and nothing else in the plug-in reads the index.
extern "C" {

void dSpaceSetObserver(void*, void*, void*) {}
void dGeomSetObserverTag(void*, unsigned) {}
unsigned dGeomGetObserverTag(void*) { return 0; }
int dSpacePairPasses(void*, void*) { return 1; }

}  // extern "C"
