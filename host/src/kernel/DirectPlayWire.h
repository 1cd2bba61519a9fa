// The frames that the host's DirectPlay members exchange over TCP: a 32-bit length
// of what follows, a kind byte and the kind's fields, little-endian, each of an
// explicit size. A frame that does not read whole and exact is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/dplay.h"

namespace host::dplay {

constexpr size_t kMaxFrame = 1024;  // length field limit: kind byte and fields
constexpr size_t kMaxMessage = 512;  // an application message's bytes
constexpr size_t kMaxName = 64;

enum FrameKind : uint8_t {
  kEnum = 1,  // a prober asks a member for its session: application GUID
  kSession,   // the answer: the session description, the member's listening port
  kJoin,      // a joiner to its first member: session number, the joiner's listening port
  kMembers,   // the answer: the session description, the joiner's block of player ids,
              // the answering member's block and the other members' addresses and blocks
  kLink,      // a joiner to each other member: session number, its port, its block
  kPlayers,   // a member's players, sent on each new link
  kAdd,       // a player was created
  kDelete,    // a player was destroyed
  kData,      // an application message: from, to, bytes
};

struct PlayerEntry {
  DPID id = 0;
  std::string shortName, longName;
};

// A member as another sees it: where it listens (IPv4, host order) and its block.
struct MemberEntry {
  uint32_t ip = 0;
  uint16_t port = 0;
  uint16_t block = 0;
};

struct Frame {
  uint8_t kind = 0;
  GUID application{};
  DPSESSIONDESC session{};
  uint32_t number = 0;
  uint16_t port = 0;
  uint16_t block = 0;        // kMembers: the joiner's; kLink: the sender's
  uint16_t senderBlock = 0;  // kMembers: the answering member's
  std::vector<MemberEntry> members;
  std::vector<PlayerEntry> players;  // kPlayers; kAdd holds one
  DPID id = 0, from = 0, to = 0;
  std::vector<uint8_t> data;
};

enum class ReadResult { kFrame, kMore, kBad };

// Reads the frame at the front of bytes. kFrame sets *used to its size; kBad sets
// *error to what was wrong; kMore means the frame has not all arrived.
ReadResult ReadFrame(const uint8_t* bytes, size_t size, Frame& frame, size_t* used, std::string* error);
std::vector<uint8_t> WriteFrame(const Frame& frame);

}  // namespace host::dplay
