// The program has no dialog templates of its own; the one box it shows, the restart
// question, is the host's message box, whose text fits the box as the host lays it out
// and draws it in its dialog font.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/testing.h"
#include "host/testing_dialogs.h"

namespace {

// The text and type of the program's one message box, from its log line (line breaks
// written as \n).
bool AskedBox(const std::vector<std::string>& log, std::string& text, unsigned& type) {
  const std::string lead = "MessageBox caption=\"Information\" type=0x";
  for (const std::string& l : log) {
    if (l.rfind(lead, 0) != 0) continue;
    type = static_cast<unsigned>(std::stoul(l.substr(lead.size()), nullptr, 16));
    const size_t at = l.find(" text=\"");
    if (at == std::string::npos || l.back() != '"') return false;
    const std::string written = l.substr(at + 7, l.size() - at - 8);
    text.clear();
    for (size_t i = 0; i < written.size(); ++i) {
      if (written[i] == '\\' && i + 1 < written.size() && written[i + 1] == 'n') {
        text += '\n';
        ++i;
      } else {
        text += written[i];
      }
    }
    return true;
  }
  return false;
}

TEST(DialogTexts, TheRestartQuestionsTextFitsItsBox) {
  auto r = host::test::RunProgram(DX_PROGRAM_EXE, {}, {{"HOST_DXSETUP_RESULT", "restart"}, {"HOST_MSGBOX", "no"}});
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  std::string text;
  unsigned type = 0;
  ASSERT_TRUE(AskedBox(r.log, text, type));
  ASSERT_NE(text.find('\n'), std::string::npos);

  host::test::Start(host::test::TempDir("dxprep-dialog-texts"));
  EXPECT_TRUE(host::test::DialogStaticTexts().empty());
  const std::vector<host::test::DialogText> texts = host::test::MessageBoxStaticTexts(text, "Information", type);
  ASSERT_EQ(texts.size(), 1u);
  for (const host::test::DialogText& t : texts) {
    SCOPED_TRACE("\"" + t.text + "\"");
    EXPECT_EQ(t.text, text);
    EXPECT_LE(t.textWidth, t.width);
    EXPECT_LE(t.textHeight, t.height);
  }
}

}  // namespace
