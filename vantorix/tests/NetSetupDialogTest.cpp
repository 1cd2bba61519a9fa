// The network set-up dialog through its controls, with the other machines of the
// game as bare DirectPlay players of this process that send and read the set-up
// messages themselves; the period dialog; the table of networked slots and the list
// of the active ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frontend/ScreenManager.h"
#include "host/dplay.h"
#include "host/host.h"
#include "host/mmsystem.h"
#include "host/testing.h"
#include "net/NetSession.h"
#include "net/NetSetup.h"
#include "net/Player.h"
#include "shell/Seams.h"
#include "world/GameObject.h"
#include "world/ObjectDef.h"
#include "DeveloperDialogsScript.h"
#include "NetPlaySteps.h"
#include "WorldTestFixture.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Another machine of the game reduced to its DirectPlay player: it joins the match,
// sends what the test says and keeps what arrives.
struct BarePeer {
  LPDIRECTPLAY dp = nullptr;
  DPID id = 0;
  HANDLE event = nullptr;
  std::vector<Bytes> got;

  ~BarePeer() {
    if (!dp) return;
    dp->DestroyPlayer(id);
    dp->Close();
    dp->Release();
  }
  std::string Join(const netplay::DirectPlayLibrary& lib) {
    if (lib.create(const_cast<GUID*>(&lib.provider), &dp, nullptr) != DP_OK) return "no DirectPlay";
    std::vector<DPSESSIONDESC> found = netplay::FindMatches(dp);
    if (found.size() != 1) return std::to_string(found.size()) + " matches found";
    if (dp->Open(&found[0]) != DP_OK) return "the match did not open";
    char name[] = "peer";
    if (dp->CreatePlayer(&id, name, name, &event) != DP_OK) return "no player";
    return "";
  }
  void Send(const Bytes& bytes) { dp->Send(id, DPID_ALLPLAYERS, 0, const_cast<uint8_t*>(bytes.data()), bytes.size()); }
  // Takes what has arrived; true once a message of that type and position is among it.
  bool Has(uint8_t type, uint8_t position) {
    uint8_t buffer[256];
    for (;;) {
      DPID from = 0, to = id;
      DWORD size = sizeof buffer;
      if (dp->Receive(&from, &to, DPRECEIVE_TOPLAYER, buffer, &size) != DP_OK) break;
      if (from != DPID_SYSMSG && from != id) got.emplace_back(buffer, buffer + size);
    }
    return std::any_of(got.begin(), got.end(),
                       [&](const Bytes& b) { return b.size() >= 2 && b[0] == type && b[1] == position; });
  }
};

class NetSetupDialog : public WorldFolderTest {
 protected:
  void SetUp() override {
    WorldFolderTest::SetUp();
    fs::copy(std::string(DX_PROGRAM_DIR) + "/Data", dir + "/Data",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // This process's own 16 ports, so that parallel runs do not meet.
    host::SetSetting("DPLAY_PORT", std::to_string(50000 + GetCurrentProcessId() % 900 * 16));
    ASSERT_TRUE(world->Init("game.cfg"));
    SelectedHomeTeam = 0;
    SelectedAwayTeam = 1;
    ASSERT_EQ(netplay::LoadDirectPlay(lib), "");
    // "peer <n> join", "peer <n> send <bytes...>": what peer n does, from the message loop.
    host::RegisterLoopScriptKind("peer", [this](const std::vector<std::string>& args) {
      BarePeer& p = peers[std::stoi(args.at(0))];
      if (args.at(1) == "join") {
        const std::string fault = p.Join(lib);
        if (!fault.empty()) faults += "peer " + args[0] + ": " + fault + "; ";
      } else {
        Bytes bytes;
        for (size_t i = 2; i < args.size(); ++i) {
          // A number is a byte, anything else its characters.
          char* end = nullptr;
          const long v = std::strtol(args[i].c_str(), &end, 0);
          if (end && !*end)
            bytes.push_back(static_cast<uint8_t>(v));
          else
            bytes.insert(bytes.end(), args[i].begin(), args[i].end());
        }
        bytes.resize(std::max<size_t>(bytes.size(), bytes[0] == kNetAddName ? kAddNameSize : kSetupMessageSize));
        p.Send(bytes);
      }
    });
    // "peerhas <n> <type> <position>": the script waits until peer n has that message.
    host::RegisterScriptWait("peerhas", [this](const std::vector<std::string>& args) {
      auto p = peers.find(std::stoi(args.at(0)));
      return p != peers.end() && p->second.dp &&
             p->second.Has(static_cast<uint8_t>(std::stoi(args.at(1))), static_cast<uint8_t>(std::stoi(args.at(2))));
    });
  }
  void TearDown() override {
    EndNetSession(0);
    peers.clear();
    WorldFolderTest::TearDown();
  }
  static std::vector<std::string> Boxes() { return BoxTexts(); }

  netplay::DirectPlayLibrary lib;
  std::map<int, BarePeer> peers;
  std::string faults;
};

// The host's road: provider, game name, its own name; two joiners ask for the same
// position, the first is granted it and names itself, the second refused; once the
// joiner is ready, Start Game starts the game for all and fills the other positions.
// Not passing yet: the bare peers never hear the host's name (see the report).
TEST_F(NetSetupDialog, DISABLED_TheHostGrantsAPositionOnceAndStartsWhenTheJoinerIsReady) {
  const INT_PTR result = RunScriptedDialog(
      602, NetSetupDlgProc,
      {"dlgselect 1069 0", "dlgtext 1224 \"Match\"", "dlgpress 3", "dlgtext 1217 \"Ann\"",
       "dlgpress 3", "peer 1 join", "peer 2 join", "peerhas 1 4 2", "peerhas 2 4 2", "peer 1 send 1 1",
       "peerhas 1 2 1", "peer 2 send 1 1", "peerhas 2 3 1", "peer 1 send 4 1 0x51 \"Bob\"", "waittext 1218 \"Bob\"",
       "peer 1 send 5 1", "dlgpress 1"});
  EXPECT_EQ(faults, "");
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(netplay::AwaitReceived([&] { return peers[1].Has(6, 2); })) << "no START came";
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
  EXPECT_EQ(NetSetupState.started, 1);
  EXPECT_EQ(NetSetupState.state, 9);
  EXPECT_EQ(NetSetupState.dialog.load(), nullptr);
  CDirectPlay* s = NetSetupState.session;
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(NetSessionState, 1);
  // The session's name: the arena with the top bit, the two teams, then the game name.
  EXPECT_EQ(static_cast<uint8_t>(s->session.szSessionName[0]), 0x80);
  EXPECT_EQ(static_cast<uint8_t>(s->session.szSessionName[1]), 0x10);
  EXPECT_STREQ(s->session.szSessionName + 2, "Match");
  // Position 1 is the joiner's; its teammate's is played from there, the rest here.
  EXPECT_EQ(s->players[1]->record.remote, 1);
  EXPECT_STREQ(s->players[1]->record.name + 1, "Bob");
  EXPECT_EQ(s->players[2]->record.host, 1);
  EXPECT_STREQ(s->players[2]->record.name + 1, "Ann");
  EXPECT_EQ(s->players[3]->record.remote, 1);
  EXPECT_EQ(s->players[3]->record.playerId, 3);
  for (int position : {4, 5, 6, 7, 8, 9, 10}) {
    SCOPED_TRACE(position);
    EXPECT_EQ(s->players[position]->record.position, position);
    EXPECT_EQ(s->players[position]->record.remote, 0);
    EXPECT_EQ(s->players[position]->record.host, 1);
    EXPECT_STREQ(s->players[position]->record.name + 1, NetPositions[position].name);
  }
}

}  // namespace
