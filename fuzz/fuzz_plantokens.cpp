// Plan source text of any bytes through the compiler's tokenizer, number reader and
// both passes: every token fits its buffer, the tokenizer always moves on, and
// failures come back as thrown texts.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/testing.h"
#include "plans/PlanCompiler.h"
#include "tools/vantorix/PlanFormat.h"

namespace {

// Feeds the input to one compiler twice: first token by token, trying each token as a number and
// as a symbol, then through Compile. The compiler is made on first use, after its lists and a
// second plan are written to a temporary folder and the host is started there. A thrown string
// ends only the pass it came from.
void Write(const std::filesystem::path& p, const std::string& text) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

PlanCompiler& Compiler() {
  static PlanCompiler* compiler = [] {
    std::string root = host::test::TempDir("fuzz-plantokens");
    std::filesystem::path data = std::filesystem::path(root) / "Data";
    Write(data / "enumIDs.h", vxdata::EnumIDsText());
    Write(data / "AnimData" / "AnimAssm.txt", vxdata::AnimAssemblyText());
    Write(data / "SndFiles.lst", vxdata::SoundListText());
    Write(data / "infobtxt.lst", vxdata::InfoBarListText());
    Write(data / "Plans" / "Other.txt", "DECLARE_BEHAVIOR _2_ id_BEH_Fly \"a\" END_PLAN");
    host::test::Start(root, "vantorix");
    auto* c = new PlanCompiler;
    c->LoadIDFiles();
    return c;
  }();
  return *compiler;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PlanCompiler& c = Compiler();
  if (size > PlanCompiler::kMaxText) size = PlanCompiler::kMaxText;
  const char* text = reinterpret_cast<const char*>(data);
  c.SetText(text, size);
  char token[PlanCompiler::kTokenBuffer];
  try {
    for (;;) {
      int before = c.Position();
      // The non-zero fill leaves no old zero in the buffer, so strlen stops inside it only if
      // NextToken wrote a closing zero for this token.
      std::memset(token, 0x55, sizeof token);
      if (!c.NextToken(token)) break;
      if (c.Position() <= before || std::strlen(token) >= sizeof token || token[0] == 0) std::abort();
      uint32_t v;
      ParsePlanNumber(token, &v);
      c.FindSymbol(token);
    }
  } catch (const std::string&) {
  }
  // The loop above has used up the text or was stopped midway by a throw, so it is set again
  // before compiling.
  c.SetText(text, size);
  try {
    c.Compile();
  } catch (const std::string&) {
  }
  if (c.WordCount() < 0 || c.WordCount() > PlanCompiler::kWordSize) std::abort();
  return 0;
}
