// A program folder for plan tests: the host started on it headless, the sample
// identifier files written into its data folder, and helpers to write plans and read
// the message boxes that AppPrintf showed.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/testing.h"
#include "shell/Startup.h"
#include "tools/vantorix/PlanFormat.h"

class PlanFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = host::test::TempDir(std::string("plans-") + info->test_suite_name() + "-" + info->name());
    host::test::Start(dir, "vantorix");
    SetDataFolders(host::ProgramInstance());
    WriteFile("Data/enumIDs.h", vxdata::EnumIDsText());
    WriteFile("Data/AnimData/AnimAssm.txt", vxdata::AnimAssemblyText());
    WriteFile("Data/SndFiles.lst", vxdata::SoundListText());
    WriteFile("Data/infobtxt.lst", vxdata::InfoBarListText());
    std::filesystem::create_directories(dir + "/Data/Plans");
  }

  void WriteFile(const std::string& relative, const std::string& text) {
    std::filesystem::path p = std::filesystem::path(dir) / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }

  void WritePlan(const std::string& name, const std::string& text) { WriteFile("Data/Plans/" + name + ".txt", text); }

  // The texts of the message boxes shown so far.
  static std::vector<std::string> BoxTexts() {
    std::vector<std::string> texts;
    for (const std::string& line : host::LogLines()) {
      size_t at = line.find(" text=\"");
      if (line.rfind("MessageBox", 0) != 0 || at == std::string::npos) continue;
      std::string t = line.substr(at + 7);
      if (!t.empty() && t.back() == '"') t.pop_back();
      texts.push_back(t);
    }
    return texts;
  }

  std::string dir;
};
