// One instance at a time, through a global atom that the host drops when the
// process holding it ends, however it ends.
#include "shell/Startup.h"

namespace {
ATOM instanceAtom = 0;
}

bool SingleInstanceCheck() {
  if (instanceAtom != 0) {
    GlobalDeleteAtom(instanceAtom);
    return true;
  }
  if (ATOM other = GlobalFindAtom(kAtomName)) {
    instanceAtom = other;
    return true;
  }
  instanceAtom = GlobalAddAtom(kAtomName);
  return false;
}

void ResetSingleInstance() { instanceAtom = 0; }
