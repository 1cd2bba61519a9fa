// Every static text of the program's dialog templates fits its control as the host
// lays the dialog out and draws it in its own dialog font: texts sized for the
// original font are not cut off.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/testing.h"
#include "host/testing_dialogs.h"

namespace {

TEST(DialogTexts, EveryStaticTextOfEveryDialogFitsItsControl) {
  host::test::Start(host::test::TempDir("dialog-texts"));
  const std::vector<host::test::DialogText> texts = host::test::DialogStaticTexts();
  EXPECT_GE(texts.size(), 50u);
  for (const host::test::DialogText& t : texts) {
    SCOPED_TRACE("dialog " + t.dialog + " control " + std::to_string(t.control) + " \"" + t.text + "\"");
    EXPECT_LE(t.textWidth, t.width);
    EXPECT_LE(t.textHeight, t.height);
  }
}

}  // namespace
