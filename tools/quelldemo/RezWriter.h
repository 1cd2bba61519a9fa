// Writes "QuelDemo.Rez" files: the QVRX header, the map of typed groups and the
// entries' data, stored or LZSS-compressed. Shared by the sample data builder and
// the tests, so both make files the same way.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace rez {

using Bytes = std::vector<uint8_t>;

inline void Put32(Bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// LZSS as the demo's decoder reads it: flag bytes (bit 1 a literal, least
// significant first), references of two bytes with a 12-bit distance code
// (4,096 - distance) and a 4-bit length - 3. Starts with the 4-byte length.
inline Bytes CompressLzss(const Bytes& in) {
  Bytes out;
  Put32(out, static_cast<uint32_t>(in.size()));
  const size_t n = in.size();
  std::vector<int32_t> head(1 << 16, -1), chain(n, -1);
  auto hash = [&](size_t p) { return ((in[p] << 8) ^ (in[p + 1] << 4) ^ in[p + 2] ^ (in[p] >> 3)) & 0xFFFF; };
  auto insert = [&](size_t p) {
    if (p + 2 >= n) return;
    uint32_t h = hash(p);
    chain[p] = head[h];
    head[h] = static_cast<int32_t>(p);
  };
  size_t flagAt = 0;
  int bit = 8;
  for (size_t i = 0; i < n;) {
    if (bit == 8) {
      flagAt = out.size();
      out.push_back(0);
      bit = 0;
    }
    size_t bestLength = 0, bestDistance = 0;
    if (i + 2 < n) {
      int tries = 256;
      for (int32_t c = head[hash(i)]; c >= 0 && tries-- > 0; c = chain[c]) {
        size_t distance = i - static_cast<size_t>(c);
        if (distance > 4096) break;
        size_t length = 0;
        while (length < 18 && i + length < n && in[c + length] == in[i + length]) ++length;
        if (length > bestLength) {
          bestLength = length;
          bestDistance = distance;
          if (length == 18) break;
        }
      }
    }
    if (bestLength >= 3) {
      uint32_t v = static_cast<uint32_t>((bestLength - 3) << 12) | ((4096 - bestDistance) & 0xFFF);
      out.push_back(static_cast<uint8_t>(v));
      out.push_back(static_cast<uint8_t>(v >> 8));
      for (size_t k = 0; k < bestLength; ++k) insert(i + k);
      i += bestLength;
    } else {
      out[flagAt] |= static_cast<uint8_t>(1 << bit);
      out.push_back(in[i]);
      insert(i);
      ++i;
    }
    ++bit;
  }
  return out;
}

struct Resource {
  uint32_t id = 0;
  Bytes data;
  uint32_t slot = 0;   // 0 stored; 1-3 compressed with LZSS and marked with that decompressor slot
  bool fixed = false;  // load into a fixed handle
};

struct Group {
  uint32_t type = 0;
  uint32_t first = 0;  // the entries are ids first, first + 1, ...
  std::vector<Resource> entries;
};

// The bytes stored for one entry.
inline Bytes StoredBytes(const Resource& r) { return r.slot ? CompressLzss(r.data) : r.data; }

inline Bytes BuildFile(const std::vector<Group>& groups) {
  uint32_t mapSize = 0;
  for (const Group& g : groups) mapSize += 12 + 12 * static_cast<uint32_t>(g.entries.size());
  Bytes out = {'Q', 'V', 'R', 'X'};
  Put32(out, static_cast<uint32_t>(groups.size()));
  Put32(out, mapSize);
  Bytes data;
  uint32_t dataStart = 12 + mapSize;
  for (const Group& g : groups) {
    Put32(out, g.type);
    Put32(out, g.first);
    Put32(out, static_cast<uint32_t>(g.entries.size()));
    for (const Resource& r : g.entries) {
      Bytes stored = StoredBytes(r);
      uint32_t location = (dataStart + static_cast<uint32_t>(data.size())) | (r.slot << 29) | (r.fixed ? 0x80000000u : 0);
      Put32(out, location);
      Put32(out, static_cast<uint32_t>(stored.size()));
      Put32(out, 0);
      data.insert(data.end(), stored.begin(), stored.end());
    }
  }
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// Groups resources of one type by runs of consecutive ids.
inline std::vector<Group> GroupByIds(uint32_t type, const std::map<uint32_t, Resource>& byId) {
  std::vector<Group> groups;
  for (const auto& [id, r] : byId) {
    if (groups.empty() || groups.back().first + groups.back().entries.size() != id) groups.push_back(Group{type, id, {}});
    Resource copy = r;
    copy.id = id;
    groups.back().entries.push_back(copy);
  }
  return groups;
}

}  // namespace rez
