// Reading and writing the host's DirectPlay frames field by field.
#include "kernel/DirectPlayWire.h"

#include <cstring>

namespace host::dplay {
namespace {

// Turns a Frame into bytes and back. WriteFrame appends its fields through Writer, ReadFrame pulls
// them out through Reader, and both switch on the kind byte, so the two switches must name the
// same fields in the same order and width. Integers are built up from single bytes, which keeps
// the machine's byte order and struct padding off the wire. Reader remembers a failed read, so
// ReadFrame can parse straight through a kind's fields and test the outcome at the end.
class Writer {
 public:
  void U8(uint32_t v) { out.push_back(static_cast<uint8_t>(v)); }
  void U16(uint32_t v) {
    U8(v);
    U8(v >> 8);
  }
  void U32(uint32_t v) {
    U16(v);
    U16(v >> 16);
  }
  void Bytes(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
  }
  // The length is a single byte and Reader::Name refuses more than kMaxName, so a name must be at
  // most 64 bytes to be read back.
  void Name(const std::string& s) {
    U8(static_cast<uint32_t>(s.size()));
    Bytes(s.data(), s.size());
  }
  void Guid(const GUID& g) {
    U32(g.Data1);
    U16(g.Data2);
    U16(g.Data3);
    Bytes(g.Data4, sizeof g.Data4);
  }
  // Both character arrays go out at full size, so a session has a fixed length and needs no
  // counts.
  void Session(const DPSESSIONDESC& d) {
    U32(d.dwSize);
    Guid(d.guidSession);
    U32(d.dwSession);
    U32(d.dwMaxPlayers);
    U32(d.dwCurrentPlayers);
    U32(d.dwFlags);
    Bytes(d.szSessionName, sizeof d.szSessionName);
    U32(d.dwReserved1);
    Bytes(d.szPassword, sizeof d.szPassword);
    U32(d.dwReserved2);
    U32(d.dwUser1);
    U32(d.dwUser2);
    U32(d.dwUser3);
    U32(d.dwUser4);
  }
  std::vector<uint8_t> out;
};

class Reader {
 public:
  Reader(const uint8_t* p, size_t n) : p(p), n(n) {}
  // Once false it stays false: later integer reads give 0, Bytes leaves its target alone and the
  // position stops moving.
  bool ok = true;
  bool AtEnd() const { return at == n; }
  uint32_t U8() {
    if (!Need(1)) return 0;
    return p[at++];
  }
  uint32_t U16() {
    // The low byte is read in its own statement because the operands of | have no set order of
    // evaluation. Bytes 34 12 give 0x1234.
    uint32_t lo = U8();
    return lo | U8() << 8;
  }
  uint32_t U32() {
    uint32_t lo = U16();
    return lo | U16() << 16;
  }
  void Bytes(void* out, size_t count) {
    if (count == 0 || !Need(count)) return;  // an empty message has no buffer to copy into
    std::memcpy(out, p + at, count);
    at += count;
  }
  std::string Name() {
    const size_t len = U8();
    // Need is not reached when the length is over the limit, so the failure is recorded here by
    // hand.
    if (len > kMaxName || !Need(len)) {
      ok = false;
      return {};
    }
    std::string s(reinterpret_cast<const char*>(p + at), len);
    at += len;
    return s;
  }
  GUID Guid() {
    GUID g{};
    g.Data1 = U32();
    g.Data2 = static_cast<WORD>(U16());
    g.Data3 = static_cast<WORD>(U16());
    Bytes(g.Data4, sizeof g.Data4);
    return g;
  }
  DPSESSIONDESC Session() {
    DPSESSIONDESC d{};
    d.dwSize = U32();
    d.guidSession = Guid();
    d.dwSession = U32();
    d.dwMaxPlayers = U32();
    d.dwCurrentPlayers = U32();
    d.dwFlags = U32();
    Bytes(d.szSessionName, sizeof d.szSessionName);
    d.dwReserved1 = U32();
    Bytes(d.szPassword, sizeof d.szPassword);
    d.dwReserved2 = U32();
    d.dwUser1 = U32();
    d.dwUser2 = U32();
    d.dwUser3 = U32();
    d.dwUser4 = U32();
    return d;
  }
  size_t Left() const { return n - at; }

 private:
  // Compares with what is left rather than adding to the position, so a huge count cannot
  // overflow; the position never passes n, so the subtraction cannot wrap.
  bool Need(size_t count) {
    if (!ok || n - at < count) ok = false;
    return ok;
  }
  const uint8_t* p;
  size_t n;
  size_t at = 0;
};

}  // namespace

// Parses into a local Frame and moves it out at the end, so on kMore and kBad both frame and *used
// are untouched. The error pointer may be null, used may not.
ReadResult ReadFrame(const uint8_t* bytes, size_t size, Frame& frame, size_t* used, std::string* error) {
  auto bad = [&](const char* what) {
    if (error) *error = what;
    return ReadResult::kBad;
  };
  if (size < 4) return ReadResult::kMore;
  const uint32_t length = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                          static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
  // Tested before waiting for the body, so a bad length is refused as soon as its four bytes are
  // in. Zero would leave no room for the kind.
  if (length == 0 || length > kMaxFrame) return bad("frame length out of range");
  if (size - 4 < length) return ReadResult::kMore;
  // The reader sees this frame alone, so a field cannot run on into the next one.
  Reader r(bytes + 4, length);
  Frame f;
  f.kind = static_cast<uint8_t>(r.U8());
  switch (f.kind) {
    case kEnum:
      f.application = r.Guid();
      break;
    case kSession:
      f.session = r.Session();
      f.port = static_cast<uint16_t>(r.U16());
      break;
    case kJoin:
      f.number = r.U32();
      f.port = static_cast<uint16_t>(r.U16());
      break;
    case kLink:
      f.number = r.U32();
      f.port = static_cast<uint16_t>(r.U16());
      f.block = static_cast<uint16_t>(r.U16());
      break;
    case kMembers: {
      f.session = r.Session();
      f.block = static_cast<uint16_t>(r.U16());
      f.senderBlock = static_cast<uint16_t>(r.U16());
      const uint32_t count = r.U8();
      // A count larger than the bytes present ends the loop at the first failed entry, and the
      // half-read list is dropped with f.
      for (uint32_t i = 0; r.ok && i < count; ++i) {
        MemberEntry m;
        m.ip = r.U32();
        m.port = static_cast<uint16_t>(r.U16());
        m.block = static_cast<uint16_t>(r.U16());
        f.members.push_back(m);
      }
      break;
    }
    case kPlayers:
    case kAdd: {
      // A kAdd frame has no count byte; its one player follows the kind directly.
      const uint32_t count = f.kind == kAdd ? 1 : r.U8();
      for (uint32_t i = 0; r.ok && i < count; ++i) {
        PlayerEntry e;
        e.id = r.U32();
        e.shortName = r.Name();
        e.longName = r.Name();
        f.players.push_back(e);
      }
      break;
    }
    case kDelete:
      f.id = r.U32();
      break;
    case kData: {
      f.from = r.U32();
      f.to = r.U32();
      if (!r.ok) break;
      // A message has no length of its own: it is whatever the frame has left. The frame limit
      // alone would let through 1024 - 9 = 1015 bytes.
      if (r.Left() > kMaxMessage) return bad("message too long");
      f.data.resize(r.Left());
      r.Bytes(f.data.data(), f.data.size());
      break;
    }
    default:
      return bad("unknown frame kind");
  }
  if (!r.ok) return bad("frame shorter than its kind");
  if (!r.AtEnd()) return bad("frame longer than its kind");
  frame = std::move(f);
  *used = 4 + length;
  return ReadResult::kFrame;
}

std::vector<uint8_t> WriteFrame(const Frame& f) {
  Writer w;
  // Holds the place of the length, which is filled in once the fields are written.
  w.U32(0);
  w.U8(f.kind);
  switch (f.kind) {
    case kEnum:
      w.Guid(f.application);
      break;
    case kSession:
      w.Session(f.session);
      w.U16(f.port);
      break;
    case kJoin:
      w.U32(f.number);
      w.U16(f.port);
      break;
    case kLink:
      w.U32(f.number);
      w.U16(f.port);
      w.U16(f.block);
      break;
    case kMembers:
      w.Session(f.session);
      w.U16(f.block);
      w.U16(f.senderBlock);
      // One byte of count, so the list must not exceed 255 entries.
      w.U8(static_cast<uint32_t>(f.members.size()));
      for (const MemberEntry& m : f.members) {
        w.U32(m.ip);
        w.U16(m.port);
        w.U16(m.block);
      }
      break;
    case kPlayers:
    case kAdd:
      if (f.kind == kPlayers) w.U8(static_cast<uint32_t>(f.players.size()));
      for (const PlayerEntry& e : f.players) {
        w.U32(e.id);
        w.Name(e.shortName);
        w.Name(e.longName);
        if (f.kind == kAdd) break;
      }
      break;
    case kDelete:
      w.U32(f.id);
      break;
    case kData:
      w.U32(f.from);
      w.U32(f.to);
      w.Bytes(f.data.data(), f.data.size());
      break;
    default:
      break;
  }
  const auto length = static_cast<uint32_t>(w.out.size() - 4);
  // A kDelete frame has a kind byte and a 4-byte id, so its length is 5, written 05 00 00 00, and
  // the whole is 9 bytes.
  for (int i = 0; i < 4; ++i) w.out[static_cast<size_t>(i)] = static_cast<uint8_t>(length >> (8 * i));
  return w.out;
}

}  // namespace host::dplay
