// The front end's pictures: the room and slide backgrounds (640x480), the doors,
// lights, signs, menu items and tabs, each frame sized to its control's place, with
// their words in a small pixel font. All share one front-end palette but the intro
// and score slides, which carry their own.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "BmpFormat.h"
#include "DataSet.h"

namespace {

using vxdata::Rgb;

constexpr int kScreenWidth = 640, kScreenHeight = 480;

uint8_t Channel(double v) { return static_cast<uint8_t>(std::lround(std::fmin(255.0, std::fmax(0.0, v)))); }

// The front-end palette: entries 10-245 are six hue ramps of 39 shades (and two spare).
Rgb FrontEndRamp(int i) {
  static const Rgb hues[6] = {{40, 90, 255},  {255, 60, 40},  {60, 220, 80},
                              {255, 210, 40}, {200, 80, 255}, {220, 220, 220}};
  int hue = std::min(i / 39, 5), shade = i % 39;
  double t = 0.15 + 0.85 * shade / 38.0;
  return Rgb{Channel(hues[hue].red * t), Channel(hues[hue].green * t), Channel(hues[hue].blue * t)};
}
// The index of a hue (0-5) at a brightness (0-1).
uint8_t Shade(int hue, double t) {
  if (t < 0) t = 0;
  if (t > 1) t = 1;
  return static_cast<uint8_t>(10 + hue * 39 + std::lround(t * 38));
}
constexpr uint8_t kBlack = 0, kWhite = 255;

// 3x5 glyphs, one row per 3-bit group from the top.
const char* Glyph(char c) {
  static const char* letters[26] = {
      "010101111101101", "110101110101110", "011100100100011", "110101101101110", "111100110100111", "111100110100100",
      "011100101101011", "101101111101101", "111010010010111", "001001001101010", "101101110101101", "100100100100111",
      "101111111101101", "110101101101101", "010101101101010", "110101110100100", "010101101111011", "110101110101101",
      "011100010001110", "111010010010010", "101101101101111", "101101101101010", "101101111111101", "101101010101101",
      "101101010010010", "111001010100111"};
  static const char* digits[10] = {"111101101101111", "010110010010111", "110001010100111", "110001010001110",
                                   "101101111001001", "111100110001110", "011100111101111", "111001010010010",
                                   "010101010101010", "111101111001110"};
  if (std::isalpha(static_cast<unsigned char>(c))) return letters[std::toupper(static_cast<unsigned char>(c)) - 'A'];
  if (std::isdigit(static_cast<unsigned char>(c))) return digits[c - '0'];
  return "000000000000000";
}

// True where the word, drawn at the given scale from (left, top), sets a pixel.
bool InWord(const std::string& word, int left, int top, int scale, int x, int y) {
  int gx = (x - left) / scale, gy = (y - top) / scale;
  if (x < left || y < top || gy >= 5) return false;
  int letter = gx / 4, column = gx % 4;
  if (letter >= static_cast<int>(word.size()) || column == 3) return false;
  return Glyph(word[letter])[gy * 3 + column] == '1';
}

void WriteBitmap(const vxdata::DataSet& data, const std::string& name, int width, int height,
                 const std::vector<Rgb>& palette, const std::function<uint8_t(int, int)>& draw) {
  vxdata::BmpImage spec;
  spec.width = width;
  spec.height = height;
  spec.palette = palette;
  spec.pixels = vxdata::PackRows8(width, height, draw);
  data.Write("Data\\assets8\\" + name + ".bmp", vxdata::EncodeBmp(spec));
}

// A framed panel of one hue with a word in the middle; brighter for later frames.
void WritePanel(const vxdata::DataSet& data, const std::vector<Rgb>& palette, const std::string& name, int width,
                int height, int hue, double brightness, const std::string& word) {
  int scale = std::max(1, std::min(width / (4 * static_cast<int>(std::max<size_t>(word.size(), 1)) + 2), height / 7));
  int left = (width - (4 * static_cast<int>(word.size()) - 1) * scale) / 2, top = (height - 5 * scale) / 2;
  WriteBitmap(data, name, width, height, palette, [&](int x, int y) {
    if (x < 2 || y < 2 || x >= width - 2 || y >= height - 2) return kWhite;
    if (InWord(word, left, top, scale, x, y)) return kBlack;
    return Shade(hue, brightness * (0.6 + 0.4 * y / height));
  });
}

// A background: a gradient of one hue with its name across the top.
void WriteBackground(const vxdata::DataSet& data, const std::vector<Rgb>& palette, const std::string& name, int hue,
                     const std::string& word) {
  WriteBitmap(data, name, kScreenWidth, kScreenHeight, palette, [&](int x, int y) {
    if (InWord(word, 20, 20, 6, x, y)) return kWhite;
    bool grid = (x % 64 == 0) || (y % 64 == 0);
    return Shade(hue, grid ? 0.9 : 0.15 + 0.45 * y / kScreenHeight);
  });
}

// An intro or score slide with its own palette: one ramp from dark to the slide's colour.
void WriteSlide(const vxdata::DataSet& data, const std::string& name, Rgb colour, const std::string& word) {
  std::vector<Rgb> palette = vxdata::GamePalette([&](int i) {
    double t = i / 235.0;
    return Rgb{Channel(colour.red * t), Channel(colour.green * t), Channel(colour.blue * t)};
  });
  WriteBitmap(data, name, kScreenWidth, kScreenHeight, palette, [&](int x, int y) {
    if (InWord(word, 60, 60, 16, x, y)) return kWhite;
    double d = std::hypot(x - 320.0, y - 240.0) / 400.0;
    return static_cast<uint8_t>(10 + std::lround((1 - std::fmin(d, 1.0)) * 235));
  });
}

void WriteFrontEndBitmaps(const vxdata::DataSet& data) {
  const std::vector<Rgb> palette = vxdata::GamePalette(FrontEndRamp);
  auto panel = [&](const std::string& name, int w, int h, int hue, double b, const std::string& word) {
    WritePanel(data, palette, name, w, h, hue, b, word);
  };
  auto steps = [&](const std::string& prefix, int count, bool twoDigits, int w, int h, int hue,
                   const std::string& word) {
    for (int i = 1; i <= count; ++i) {
      char number[8];
      std::snprintf(number, sizeof number, twoDigits ? "%02d" : "%d", i);
      panel(prefix + number, w, h, hue, 0.3 + 0.7 * i / count, word + number);
    }
  };

  WriteBackground(data, palette, "Lobby", 0, "Lobby");
  WriteBackground(data, palette, "Lounge", 4, "Lounge");
  WriteBackground(data, palette, "Jumbo", 2, "Jumbo");
  WriteBackground(data, palette, "2escapbf", 1, "Escape");

  // The Lobby: arena, player and exit doors, two lights and the player sign.
  steps("Dadoor", 5, false, 120, 160, 2, "A");
  steps("Pldoor", 5, false, 60, 100, 3, "P");
  steps("Opdoor", 5, false, 120, 160, 1, "X");
  steps("ltlite", 5, false, 28, 28, 3, "");
  steps("rtlite", 5, false, 28, 28, 3, "");
  panel("Plsign", 140, 50, 5, 0.8, "Play");

  // The Lounge: the arena door, the menu screen's animation and the menu items.
  steps("Ardoor", 4, false, 120, 180, 2, "A");
  steps("gs", 10, true, 200, 180, 0, "");
  for (const char* item :
       {"Singl", "Multi", "Loadgm", "tolobb", "Exhib", "Tourn", "Seas", "Prvius", "Netwrk", "Split"}) {
    panel(item, 100, 24, 0, 0.5, item);
    panel(std::string(item) + "r", 100, 24, 3, 0.8, item);
    panel(std::string(item) + "d", 100, 24, 1, 0.9, item);
  }

  // The arena room: three period lights and two logos.
  panel("Perlite", 40, 50, 3, 1.0, "");
  panel("loslogo", 380, 90, 1, 0.7, "Home");
  panel("Sealogo", 190, 90, 0, 0.7, "Away");  // clear of the lights at 331

  // The tabbed screens' tabs, buttons, choices and backdrop.
  for (int i = 1; i <= 5; ++i) panel("1data" + std::to_string(i), 104, 118, 0, 0.2 * i, "D" + std::to_string(i));
  panel("1gray6", 104, 118, 5, 0.5, "G6");
  for (int i = 1; i <= 5; ++i) panel("2five" + std::to_string(i), 436, 52, 2, 0.2 * i, "F" + std::to_string(i));
  panel("2gray6", 436, 52, 5, 0.5, "G6");
  for (int i = 3; i <= 6; ++i) panel("3gray" + std::to_string(i), 100, 90, 5, 0.15 * i, "G" + std::to_string(i));
  for (int i = 1; i <= 2; ++i) panel("3game" + std::to_string(i), 100, 90, 3, 0.5 * i, "M" + std::to_string(i));
  for (int i = 3; i <= 6; ++i) panel("4gray" + std::to_string(i), 434, 39, 5, 0.15 * i, "G" + std::to_string(i));
  for (int i = 1; i <= 3; ++i) panel("4stat" + std::to_string(i), 434, 39, 4, 0.33 * i, "S" + std::to_string(i));
  panel("Team", 83, 50, 2, 0.6, "Team");
  panel("cntbkg", 640, 362, 5, 0.3, "");

  // Buttons: normal, highlighted ("r") and pressed ("d"), sized to their places.
  auto button = [&](const std::string& name, int w, int h, int hue, const std::string& word) {
    panel(name, w, h, hue, 0.5, word);
    panel(name + "r", w, h, 3, 0.8, word);
    panel(name + "d", w, h, 1, 0.9, word);
  };
  for (const char* name : {"info", "gamclp", "award", "done"}) button(name, 83, 29, 0, name);
  for (const char* name : {"Homtem", "Homcon", "Arena", "Vistem", "viscon", "roster", "gamob1", "stop", "rewind",
                           "play", "pause", "forwrd"})
    button(name, 83, 50, 2, name);
  button("Okay", 100, 29, 2, "Okay");
  button("Cancl", 100, 29, 1, "Cancel");
  button("lodclp", 100, 29, 4, "Load");
  button("savclp", 100, 29, 4, "Save");
  button("Stleft", 60, 30, 3, "L");
  button("Strite", 60, 30, 3, "R");
  for (int i = 1; i <= 4; ++i) button("camra" + std::to_string(i), 100, 30, 4, "Cam" + std::to_string(i));
  for (const char* tab : {"2three", "2four"})
    for (int i = 1; i <= 5; ++i)
      panel(tab + std::to_string(i), 436, 52, 4, 0.2 * i, std::string(tab).substr(1, 2) + std::to_string(i));
  for (int i = 3; i <= 5; ++i) panel("4gamgr" + std::to_string(i), 434, 39, 5, 0.15 * i, "GR" + std::to_string(i));
  for (int i = 1; i <= 3; ++i) panel("4gamcl" + std::to_string(i), 434, 39, 2, 0.33 * i, "CL" + std::to_string(i));

  // The set-up and viewer screens: backgrounds, the middle's backdrops, the controller
  // animations and, for each sample team's code, its line-up, plates and arenas.
  WriteBackground(data, palette, "Qviewp", 3, "Setup");
  WriteBackground(data, palette, "Qviewl", 2, "Menu");
  panel("playbkg", 640, 362, 0, 0.3, "Players");
  panel("objdes", 640, 362, 4, 0.3, "Objects");
  panel("infobkd", 640, 362, 5, 0.4, "Roster");
  panel("startr", 190, 30, 3, 0.9, "Start");
  steps("cntjs", 15, true, 160, 200, 2, "J");
  steps("cntkb", 15, true, 160, 200, 3, "K");
  const struct {
    const char* code;
    const char* plate;
    const char* second;
    const char* arenaCode;
  } teams[] = {{"Chi", "chiplsl", "chi_cb", "chi"}, {"Hou", "houplsl", "hou_ab", "Hou"}, {"Jam", "jamplsl", "jam_es", "Jam"}};
  for (int t = 0; t < 3; ++t) {
    steps(std::string(teams[t].code) + "pl", 10, true, 220, 260, t, teams[t].code);
    panel(teams[t].plate, 190, 60, t, 0.8, teams[t].code);
    panel(teams[t].second, 190, 50, t, 0.6, std::string(teams[t].code) + "2");
    panel(std::string("Drml") + teams[t].arenaCode, 640, 362, t, 0.5, std::string("Arena") + teams[t].code);
    panel(std::string("Drmp") + teams[t].arenaCode, 640, 362, t, 0.7, std::string("Map") + teams[t].code);
  }
  // The viewer's roster groups 0-3, the object cards and the objects' animations.
  for (const char* player : {"pcchipe", "pcchicb", "pcchihv", "pchoujw", "pchoukr", "pchoumg", "pcjamjx", "pcjamnb",
                             "pcjamhs", "pcvegjf", "pcvegvo", "pcvegbr"})
    panel(player, 320, 362, 1, 0.6, std::string(player).substr(2));
  for (const char* card : {"objdsta", "objdhur", "objdram", "objdtur", "objdarm", "objdslo", "objdgre", "objdred",
                           "objdfas", "objdkil", "objdmul"})
    panel(card, 240, 300, 5, 0.7, std::string(card).substr(4));
  for (const char* object : {"strgn", "rok", "hurdl", "ramp", "turns", "armor", "mine", "swarf", "stun", "confu",
                             "elect", "fstln", "slwln", "grnrd", "redrd", "lpass", "lshot", "slwrk", "stick", "kilrk",
                             "kilba", "multi", "x2rok", "x4rok"})
    steps(object, 15, true, 80, 80, 1, object);

  // The intro slides and the two score slides, each on its own palette.
  const Rgb slideColours[6] = {{255, 120, 40}, {60, 200, 255}, {120, 255, 90},
                               {255, 80, 200}, {250, 240, 80}, {180, 140, 255}};
  for (int i = 0; i < 6; ++i)
    WriteSlide(data, "DemoInt" + std::to_string(i + 1), slideColours[i], std::to_string(i + 1));
  WriteSlide(data, "Jumbo1", {90, 160, 255}, "P1");
  WriteSlide(data, "Jumbo2", {255, 160, 90}, "P2");
}

}  // namespace

VANTORIX_DATA_WRITER(12, "front-end bitmaps", WriteFrontEndBitmaps);
