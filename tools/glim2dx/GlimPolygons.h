// The scene's polygon records (128 bytes each, 32 int32 words) and the node arrays of
// node paths, from the "polygon" item of a ".chunks" source:
//   polygon KIND field=value...
// KIND: path, nodepath, blocking, referral, effect or tag. Fields (numbers, or @NAME for
// a handle): corners=x0,y0,...,x3,y3 (clockwise on the screen from the top left),
// offset=x,y  id=N  referral=N  tag=x,y  text=N  node=x,y  film=H  scale=s1,s2
// levels=l1,l2  bright=b1,b2  direction=N  zfactor=N  code=H  nodes=x0,y0,x1,y1,...
// A run of polygon items is one block: node arrays follow its last record, their byte
// offsets counted from its first.
#pragma once

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace glimdata {

constexpr int kPolygonRecordWords = 32;

struct PolygonItem {
  int32_t word[kPolygonRecordWords] = {};
  std::vector<std::pair<int, std::string>> handles;  // word, label
  std::vector<int32_t> nodes;                        // x0, y0, x1, y1, ...
};

inline std::vector<std::string> SplitCommas(const std::string& v) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t comma = v.find(',', start);
    out.push_back(v.substr(start, comma - start));
    if (comma == std::string::npos) return out;
    start = comma + 1;
  }
}

// Throws std::runtime_error with the reason when the item is not a sound polygon.
inline PolygonItem ParsePolygonItem(const std::vector<std::string>& words) {
  static const std::map<std::string, int> kinds = {{"path", 0},     {"nodepath", 1}, {"blocking", 2},
                                                   {"referral", 3}, {"effect", 4},   {"tag", 5}};
  // Field name: first word, count of values.
  static const std::map<std::string, std::pair<int, int>> fields = {
      {"corners", {1, 8}},  {"offset", {9, 2}},    {"id", {11, 1}},     {"referral", {12, 1}}, {"tag", {13, 2}},
      {"text", {15, 1}},    {"node", {16, 2}},     {"film", {18, 1}},   {"scale", {19, 2}},    {"levels", {21, 2}},
      {"bright", {23, 2}},  {"direction", {25, 1}}, {"zfactor", {26, 1}}, {"code", {31, 1}}};
  auto fail = [](const std::string& why) { throw std::runtime_error("polygon: " + why); };
  if (words.size() < 2 || !kinds.count(words[1])) fail("needs a kind (path, nodepath, blocking, referral, effect, tag)");
  PolygonItem p;
  p.word[0] = kinds.at(words[1]);
  p.word[25] = 1;  // every direction
  bool corners = false;
  for (size_t i = 2; i < words.size(); ++i) {
    const size_t eq = words[i].find('=');
    if (eq == std::string::npos) fail("field without '=': " + words[i]);
    const std::string name = words[i].substr(0, eq);
    const std::vector<std::string> values = SplitCommas(words[i].substr(eq + 1));
    auto number = [&](const std::string& v) {
      try {
        return static_cast<int32_t>(std::stoll(v, nullptr, 0));
      } catch (const std::exception&) {
        fail("bad number in " + name + ": " + v);
      }
      return 0;
    };
    if (name == "nodes") {
      if (values.size() < 4 || values.size() % 2) fail("nodes takes two or more x,y pairs");
      for (const std::string& v : values) p.nodes.push_back(number(v));
      continue;
    }
    auto f = fields.find(name);
    if (f == fields.end()) fail("unknown field " + name);
    if (static_cast<int>(values.size()) != f->second.second)
      fail(name + " takes " + std::to_string(f->second.second) + " values");
    for (size_t v = 0; v < values.size(); ++v) {
      const int word = f->second.first + static_cast<int>(name == "corners" ? (v % 2) * 4 + v / 2 : v);
      if (!values[v].empty() && values[v][0] == '@')
        p.handles.push_back({word, values[v].substr(1)});
      else
        p.word[word] = number(values[v]);
    }
    corners = corners || name == "corners";
  }
  if (!corners) fail("needs corners");
  if ((p.word[0] == 1) != !p.nodes.empty()) fail("nodes belong to node paths, and every node path has them");
  // Clockwise and convex: every corner on the inner side of every edge.
  const int32_t* x = p.word + 1;
  const int32_t* y = p.word + 5;
  for (int e = 0; e < 4; ++e) {
    const int n = (e + 1) % 4;
    const int64_t a = y[e] - y[n], b = x[n] - x[e];
    const int64_t k = static_cast<int64_t>(y[e]) * x[n] - static_cast<int64_t>(x[e]) * y[n];
    for (int c = 0; c < 4; ++c)
      if (a * x[c] + b * y[c] < k) fail("corners are not clockwise (edge " + std::to_string(e) + ")");
  }
  int32_t top = y[0], bottom = y[0];
  for (int c = 1; c < 4; ++c) {
    top = std::min(top, y[c]);
    bottom = std::max(bottom, y[c]);
  }
  auto bands = [&](int first, const char* what, bool none) {
    const int32_t hi = p.word[first], lo = p.word[first + 1];
    if (none) return;
    if (hi < lo) fail(std::string(what) + ": the first band is below the last");
    if (bottom - top < hi - lo + 1) fail(std::string(what) + ": more bands than rows");
  };
  if (p.word[0] <= 1) {
    bands(19, "scale", p.word[20] == 0);
    bands(23, "bright", p.word[23] == p.word[24]);
    if (p.word[22] < p.word[21]) fail("levels: the last below the first");
  }
  return p;
}

// The arrays of a node path: x values, y values, then one ten-word segment record for
// each pair of neighbouring nodes (the line, its squared terms and its length).
inline std::vector<int32_t> NodeArrayWords(const std::vector<int32_t>& nodes) {
  const size_t n = nodes.size() / 2;
  std::vector<int32_t> out;
  for (size_t i = 0; i < n; ++i) out.push_back(nodes[2 * i]);
  for (size_t i = 0; i < n; ++i) out.push_back(nodes[2 * i + 1]);
  for (size_t i = 0; i + 1 < n; ++i) {
    const int64_t x1 = nodes[2 * i], y1 = nodes[2 * i + 1], x2 = nodes[2 * i + 2], y2 = nodes[2 * i + 3];
    const int64_t dx = x2 - x1, dy = y2 - y1;
    if (!dx && !dy) throw std::runtime_error("polygon: two neighbouring nodes at one point");
    const int64_t w0 = dy, w1 = -dx, w2 = dx * y1 - dy * x1;
    const int64_t w[10] = {w0, w1, w2, w0 * w0, w1 * w1, w0 * w0 + w1 * w1,
                           std::max<int64_t>(1, std::llround(std::sqrt(static_cast<double>(dx * dx + dy * dy)))),
                           w0 * w1, w0 * w2, w1 * w2};
    for (int64_t v : w) {
      if (v < INT32_MIN || v > INT32_MAX) throw std::runtime_error("polygon: nodes too far apart");
      out.push_back(static_cast<int32_t>(v));
    }
  }
  return out;
}

}  // namespace glimdata
