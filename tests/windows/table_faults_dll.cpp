// A DLL with the faults of a module's tables that neither Game.dll nor phys_host has, for the test
// that the table check sees them: a vectored exception handler, a USER32 import, and a symbol
// named like winpthread's.
#include <windows.h>

namespace {

LONG CALLBACK pass_on(EXCEPTION_POINTERS*) { return EXCEPTION_CONTINUE_SEARCH; }

}  // namespace

extern "C" void pthread_stand_in() {}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    AddVectoredExceptionHandler(1, &pass_on);
    MessageBeep(MB_OK);
  }
  return TRUE;
}
