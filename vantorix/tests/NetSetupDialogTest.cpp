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
#include "host/testports.h"
#include "net/NetSession.h"
#include "net/NetSetup.h"
#include "net/Player.h"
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
    // As found, the description keeps the maker's create flag: opened so, it would
    // make a second match under the same number.
    found[0].dwFlags = DPOPEN_OPENSESSION;
    if (dp->Open(&found[0]) != DP_OK) return "the match did not open";
    char name[] = "peer";
    if (dp->CreatePlayer(&id, name, name, &event) != DP_OK) return "no player";
    return "";
  }
  // Makes a match of its own under the arena and teams bytes and the game name.
  std::string Host(const netplay::DirectPlayLibrary& lib, const std::string& name) {
    if (lib.create(const_cast<GUID*>(&lib.provider), &dp, nullptr) != DP_OK) return "no DirectPlay";
    DPSESSIONDESC made{};
    made.dwSize = sizeof made;
    made.guidSession = VantorixApplicationGuid;
    made.dwFlags = DPOPEN_CREATESESSION;
    made.dwMaxPlayers = 4;
    std::snprintf(made.szSessionName, sizeof made.szSessionName, "%s", name.c_str());
    if (dp->Open(&made) != DP_OK) return "the match was not made";
    char carrier[] = "host";
    if (dp->CreatePlayer(&id, carrier, carrier, &event) != DP_OK) return "no player";
    return "";
  }
  void Leave() {
    dp->DestroyPlayer(id);
    dp->Close();
    dp->Release();
    dp = nullptr;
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
    // This process's own 16 ports, all free, so that parallel runs and other listeners do not meet it.
    host::SetSetting("DPLAY_PORT", std::to_string(host::test::FreePortRange(16, 20000 + GetCurrentProcessId() % 100 * 16)));
    host::SetSetting("SCRIPT_WAIT_S", "30");  // a wait that never comes fails sooner
    ASSERT_TRUE(world->Init("game.cfg"));
    SelectedHomeTeam = 0;
    SelectedAwayTeam = 1;
    ASSERT_EQ(netplay::LoadDirectPlay(lib), "");
    // "peer <n> join", "peer <n> send <bytes...>": what peer n does, from the message loop.
    host::RegisterLoopScriptKind("peer", [this](const std::vector<std::string>& args) {
      BarePeer& p = peers[std::stoi(args.at(0))];
      if (args.at(1) == "join" || args.at(1) == "host") {
        // "peer <n> host <arena> <teams> <name>": the game's name after its arena and
        // teams bytes.
        std::string name;
        if (args.size() == 5)
          name = std::string(1, static_cast<char>(std::stoi(args[2], nullptr, 0))) +
                 static_cast<char>(std::stoi(args[3], nullptr, 0)) + args[4];
        const std::string fault = args[1] == "join" ? p.Join(lib) : p.Host(lib, name);
        if (!fault.empty()) faults += "peer " + args[0] + ": " + fault + "; ";
      } else if (args.at(1) == "leave") {
        p.Leave();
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
    // "games <n>": the script waits until the dialog lists exactly n games.
    host::RegisterScriptWait("games", [](const std::vector<std::string>& args) {
      HWND dialog = NetSetupState.dialog.load();
      return dialog && SendDlgItemMessageA(dialog, 1068, LB_GETCOUNT, 0, 0) == std::stoi(args.at(0));
    });
  }
  void TearDown() override {
    EndNetSession(0);
    peers.clear();
    WorldFolderTest::TearDown();
  }
  static std::vector<std::string> Boxes() { return BoxTexts(); }
  // The script's waits that gave up.
  static std::vector<std::string> GaveUp() {
    std::vector<std::string> lines;
    for (const std::string& line : host::LogLines())
      if (line.find("script wait gave up") != std::string::npos) lines.push_back(line);
    return lines;
  }
  // The dialog's status line now.
  static std::string StatusNow() {
    char text[256] = {};
    GetDlgItemTextA(NetSetupState.dialog.load(), 1233, text, sizeof text);
    return text;
  }

  netplay::DirectPlayLibrary lib;
  std::map<int, BarePeer> peers;
  std::string faults;
};

// The host's road: provider, game name, its own name; two joiners ask for the same
// position, the first is granted it and names itself, the second refused; once the
// joiner is ready, Start Game starts the game for all and fills the other positions.
TEST_F(NetSetupDialog, TheHostGrantsAPositionOnceAndStartsWhenTheJoinerIsReady) {
  const INT_PTR result = RunScriptedDialog(
      602, NetSetupDlgProc,
      {"dlgselect 1069 0", "dlgtext 1224 \"Match\"", "dlgpress 3", "dlgtext 1217 \"Ann\"",
       "dlgpress 3", "peer 1 join", "peer 2 join", "peerhas 1 4 2", "peerhas 2 4 2", "peer 1 send 1 9",
       "peer 1 send 4 15 0x5F \"Eve\"", "peer 1 send 4 0 0x50 \"Eve\"", "peer 1 send 1 1",
       "peerhas 1 2 1", "peer 2 send 1 1", "peerhas 2 3 1", "peer 1 send 4 1 0x51 \"Bob\"", "waittext 1218 \"Bob\"",
       "peer 1 send 5 1", "dlgpress 1"});
  EXPECT_EQ(faults, "");
  EXPECT_EQ(GaveUp(), std::vector<std::string>{});
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(netplay::AwaitReceived([&] { return peers[1].Has(6, 2); })) << "no START came";
  // A request for a position past the four dromers has no answer.
  EXPECT_FALSE(peers[1].Has(2, 9));
  EXPECT_FALSE(peers[1].Has(3, 9));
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
  // Names announced for the carrier's and the reserved position change neither.
  EXPECT_STREQ(s->players[kCarrierPosition]->record.name, " Packet Carrier");
  EXPECT_EQ(s->players[0]->record.position, 0);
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

// The joiner's road: the game found and joined, its first free position named by
// another machine first, so it moves on to the next; the host's ACCEPT, Ready, and
// the host's START start the game with the other positions filled on this side.
TEST_F(NetSetupDialog, AJoinerWhosePositionIsNamedFirstMovesOnAndStartsOnTheHostsStart) {
  std::string status;
  host::RegisterLoopScriptKind("status", [&](const std::vector<std::string>&) { status = StatusNow(); });
  const INT_PTR result = RunScriptedDialog(
      602, NetSetupDlgProc,
      {"peer 0 host 0x81 0x10 Match", "dlgselect 1069 0", "waitcount 1068 1", "dlgselect 1068 0",
       "peer 0 send 4 1 0x51 \"Dan\"", "waittext 1218 \"Dan\"", "status", "dlgtext 1217 \"Eve\"", "dlgpress 3",
       "peerhas 0 1 2", "peer 0 send 2 2", "peerhas 0 4 2", "dlgpress 1", "peerhas 0 5 2", "peer 0 send 6 1"});
  EXPECT_EQ(faults, "");
  EXPECT_EQ(GaveUp(), std::vector<std::string>{});
  EXPECT_EQ(result, 1);
  EXPECT_EQ(status, "Sorry, another player has taken this position");
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
  EXPECT_EQ(NetSetupState.started, 1);
  EXPECT_EQ(NetSessionState, 0);
  EXPECT_EQ(SelectedHomeTeam, 0);
  EXPECT_EQ(SelectedAwayTeam, 1);
  CDirectPlay* s = NetSetupState.session;
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->host, 0);
  ASSERT_NE(s->lead, nullptr);
  EXPECT_EQ(s->lead, s->players[2]);
  EXPECT_STREQ(s->players[2]->record.name + 1, "Eve");
  EXPECT_EQ(s->players[1]->record.remote, 1);
  EXPECT_STREQ(s->players[1]->record.name + 1, "Dan");
  // The lead's teammate is played here; the other's teammate on its machine; the
  // rest by the host.
  struct Case {
    int position, remote, host;
  } filled[] = {{4, 0, 0}, {3, 1, 0}, {5, 1, 1}, {6, 1, 1}, {7, 1, 1}, {10, 1, 1}};
  for (const Case& c : filled) {
    SCOPED_TRACE(c.position);
    EXPECT_EQ(s->players[c.position]->record.position, c.position);
    EXPECT_EQ(s->players[c.position]->record.remote, c.remote);
    EXPECT_EQ(s->players[c.position]->record.host, c.host);
  }
}

// Joins that cannot be played here end the dialog with 0 and say why.
TEST_F(NetSetupDialog, AJoinThatCannotBePlayedHereFailsWithItsReason) {
  struct Case {
    const char* what;
    const char* teams;
    std::vector<std::string> then;
    std::string box;
  } cases[] = {
      {"four named positions", "0x10",
       {"peer 0 send 4 1 0x51 A", "peer 0 send 4 2 0xD2 B", "peer 0 send 4 3 0x53 C", "peer 0 send 4 4 0x54 D"},
       "Sorry, maximum number of players has been reached.\\nTry another game session\\n"},
      {"teams outside the catalogue", "0xE1", {}, "No teams 1 and 14 in the catalog of "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t boxesBefore = Boxes().size();
    std::vector<std::string> lines = {"peer 0 host 0x80 " + std::string(c.teams) + " Full", "dlgselect 1069 0",
                                      "waitcount 1068 1", "dlgselect 1068 0"};
    lines.insert(lines.end(), c.then.begin(), c.then.end());
    EXPECT_EQ(RunScriptedDialog(602, NetSetupDlgProc, lines), 0);
    EXPECT_EQ(faults, "");
    const std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), boxesBefore + 1);
    EXPECT_EQ(boxes.back().rfind(c.box, 0), 0u) << boxes.back();
    EXPECT_EQ(NetSetupState.state, 0);
    EXPECT_EQ(NetSetupState.session, nullptr);
    EXPECT_EQ(NetSessionState, -1);
    peers.clear();
  }
}

// A game that goes from the network leaves the list at the next second's search; the
// row left still joins its own game.
TEST_F(NetSetupDialog, AVanishedGameLeavesTheListWithinASecondAndTheRestStillJoinTheirOwn) {
  DWORD leftAt = 0, droppedAt = 0;
  std::string joined;
  host::RegisterLoopScriptKind("mark", [&](const std::vector<std::string>& a) {
    if (a.at(0) == "left") leftAt = timeGetTime();
    if (a[0] == "dropped") droppedAt = timeGetTime();

    if (a[0] == "joined" && NetSetupState.session) joined.assign(NetSetupState.session->session.szSessionName + 2);
  });
  const INT_PTR result = RunScriptedDialog(
      602, NetSetupDlgProc,
      {"peer 0 host 0x80 0x10 One", "peer 1 host 0x80 0x10 Two", "dlgselect 1069 0", "waitcount 1068 2",
       "peer 0 leave", "mark left", "games 1", "mark dropped", "dlgselect 1068 0", "mark joined",
       "dlgpress 2"});
  EXPECT_EQ(faults, "");
  EXPECT_EQ(GaveUp(), std::vector<std::string>{});
  EXPECT_EQ(result, 0);
  EXPECT_GT(leftAt, 0u);
  EXPECT_LE(droppedAt - leftAt, 1100u);
  EXPECT_EQ(joined, "Two");
}

}  // namespace
