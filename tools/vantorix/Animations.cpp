// The sample animations of the skaters, in the animation folder.
#include "AnimFormat.h"
#include "DataSet.h"

namespace {

void WriteAnimations(const vxdata::DataSet& data) {
  using namespace vxdata;
  for (const AnimSpec& a : SampleAnimations())
    data.Write(std::string(AnimationsFolder()) + "\\" + a.name + ".vka", EncodeAnimation(a));
}

}  // namespace

VANTORIX_DATA_WRITER(40, "animations", WriteAnimations);
