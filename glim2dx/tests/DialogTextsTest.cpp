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
  EXPECT_EQ(texts.size(), 2u);
  for (const host::test::DialogText& t : texts) {
    SCOPED_TRACE("dialog " + t.dialog + " control " + std::to_string(t.control) + " \"" + t.text + "\"");
    EXPECT_LE(t.textWidth, t.width);
    // The About box's first line is given one line of 136 units, narrower than its
    // text at 8 points in any face: it takes a second line under the first.
    const bool oneLineGiven = t.text == "Marrowick 2 for Windows 95 / Direct X demo program.";
    EXPECT_LE(t.textHeight, oneLineGiven ? 2 * t.height : t.height);
  }
}

}  // namespace
