// The text material list: a first pass counts the materials and texture references
// and checks the line lengths, a second fills the materials line by line.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/DataFile.h"
#include "host/crt.h"
#include "shell/Application.h"
#include "shell/DiskFile.h"

namespace {

// Counted without the line ending: 120 characters pass, 121 are reported.
constexpr size_t kLongestLine = 120;

// The file's lines; CR, LF or both end one, and blank lines are dropped.
std::vector<std::string> ReadLines(CDiskFile& file) {
  std::vector<std::string> lines;
  file.Seek(0, CDiskFile::kFromBeginning);
  // Kept outside the read loop because a line may begin in one buffer and end in the next.
  std::string line;
  char buffer[512];
  for (;;) {
    int got = file.Read(buffer, sizeof buffer);
    if (got <= 0) break;
    for (int i = 0; i < got; ++i) {
      char c = buffer[i];
      // CR LF ends the line at the CR and meets an empty one at the LF, which the test below
      // drops.
      if (c == '\r' || c == '\n') {
        if (!line.empty()) lines.push_back(line);
        line.clear();
      } else {
        line += c;
      }
    }
  }
  // The last line may lack an ending.
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// Leading blanks and tabs are skipped, so keywords may be indented. A line of blanks alone gives
// an empty word, which matches no keyword.
std::string FirstWord(const std::string& line) {
  size_t start = line.find_first_not_of(" \t");
  if (start == std::string::npos) return {};
  size_t end = line.find_first_of(" \t", start);
  return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The name cut to a 16-byte slot: at most 15 characters and the terminator.
std::string Slot(const char* name) { return std::string(name, strnlen(name, kMaterialNameSize - 1)); }

}  // namespace

// A bad line is reported and makes the result false, but reading goes on, so the lists are still
// filled as far as the file allows. Only too many materials stops it early, with empty lists and
// zero counts. materials and materialNames grow together, so one index serves both.
bool LoadMaterialFile(CDiskFile& file, const char*, std::vector<Material>* materials,
                      std::vector<std::string>* materialNames, std::vector<std::string>* textureNames,
                      int* materialCount, int* textureCount) {
  bool ok = true;
  std::vector<std::string> lines = ReadLines(file);
  int counted = 0;
  int references = 0;
  for (const std::string& line : lines) {
    if (line.size() > kLongestLine) {
      AppPrintf(&theApp, "Read error: Material file line > 120 characters!");
      ok = false;
    }
    std::string word = FirstWord(line);
    if (_stricmp(word.c_str(), "newmtl") == 0) ++counted;
    if (_stricmp(word.c_str(), "tx") == 0) ++references;
  }
  *materialCount = 0;
  *textureCount = 0;
  materials->clear();
  materialNames->clear();
  textureNames->clear();
  if (counted > kMaxMaterials) {
    AppPrintf(&theApp, "Material File Error: Material Count > 255:: %d!", counted);
    return false;
  }
  materials->reserve(static_cast<size_t>(counted));
  // An upper bound, as a texture named by several materials is stored once.
  textureNames->reserve(static_cast<size_t>(references));

  for (const std::string& line : lines) {
    // Every conversion writes into buffers as long as the line itself.
    std::vector<char> a(line.size() + 1), b(line.size() + 1);
    const char* text = line.c_str();
    std::string word = FirstWord(line);
    auto is = [&](const char* keyword) { return _stricmp(word.c_str(), keyword) == 0; };
    if (is("newmtl")) {
      // Added before the name is read, so that the lines that follow apply to this material even
      // when its name is bad. The failure branch then adds an empty name to keep the two lists in
      // step.
      materials->push_back(Material{});
      if (std::sscanf(text, "%s %s", a.data(), b.data()) < 2) {
        AppPrintf(&theApp, "Material File Error reading material name: %s!", text);
        ok = false;
        materialNames->push_back({});
        continue;
      }
      if (std::strlen(b.data()) > kMaterialNameSize - 1) {
        AppPrintf(&theApp, "material name %s > %d too long!", b.data(), kMaterialNameSize);
        ok = false;
      }
      // A name of 20 characters is reported above and still stored, as its first 15.
      materialNames->push_back(Slot(b.data()));
      continue;
    }
    // A line before the first material has nothing to apply to.
    if (materials->empty()) continue;
    Material& m = materials->back();
    // Stays valid for the rest of this line, since only the newmtl branch adds to materialNames.
    const char* name = materialNames->back().c_str();
    // Each format passed here must take two strings, the material's name and then the line.
    auto fail = [&](const char* format) {
      AppPrintf(&theApp, format, name, text);
      ok = false;
    };
    if (is("Cr")) {
      short red = 0, green = 0, blue = 0;
      // The keyword and three numbers make 4 conversions, and an optional ramp code makes 5. "Cr
      // 10 20 30 r8" gives 5 and passes; "Cr 300 0 0" gives 4 and fails on the range.
      int got = std::sscanf(text, "%s %hd %hd %hd %s", a.data(), &red, &green, &blue, b.data());
      if (got < 4 || red < 0 || red > 255 || green < 0 || green > 255 || blue < 0 || blue > 255) {
        fail("Material File Error reading color for: %s %s!");
      } else if (got == 5 && _stricmp(b.data(), "r8") != 0 && _stricmp(b.data(), "r16") != 0) {
        fail("Material File Error bad ramp code for: %s %s!");
      } else {
        m.colour = 0;
      }
    } else if (is("Cp")) {
      int index = 0;
      // The index goes through a local, so a line that fails leaves the colour as it was.
      if (std::sscanf(text, "%s %d", a.data(), &index) < 2) fail("Material File Error reading color index for: %s %s!");
      else m.colour = index;
    } else if (is("Ca")) {
      // The scan writes straight into the material; without a number the coefficient keeps its
      // earlier value.
      if (std::sscanf(text, "%s %f", a.data(), &m.ambient) < 2) fail("Material File Error reading ambient coeff for: %s %s!");
    } else if (is("Cd")) {
      if (std::sscanf(text, "%s %f", a.data(), &m.diffuse) < 2) fail("Material File Error reading disfuse coeff for: %s %s!");
    } else if (is("Ce")) {
      if (std::sscanf(text, "%s %f", a.data(), &m.emittance) < 2) {
        AppErrorf(&theApp, "Material File Error reading emittance coeff for: %s %s!", name, text);
        ok = false;
      }
    } else if (is("tx")) {
      if (std::sscanf(text, "%s %s", a.data(), b.data()) < 2) {
        fail("Material File Error decoding texture name for: %s %s!");
        continue;
      }
      if (std::strlen(b.data()) > kMaterialNameSize - 1) {
        AppPrintf(&theApp, "texture name %s > %d too long for: %s!", b.data(), kMaterialNameSize, name);
        ok = false;
      }
      // Names are compared after the cut and without regard to case, so two that agree in their
      // first 15 characters share one texture.
      std::string texture = Slot(b.data());
      size_t found = 0;
      while (found < textureNames->size() && _stricmp((*textureNames)[found].c_str(), texture.c_str()) != 0) ++found;
      if (found == textureNames->size()) textureNames->push_back(texture);
      // Texture numbers start at 1: the first name, at index 0, gets 1.
      m.textureNumber = static_cast<int32_t>(found + 1);
    } else if (is("bf")) {
      if (std::sscanf(text, "%s %s", a.data(), b.data()) < 2) {
        fail("Material File Error decoding backface material name for: %s %s!");
        continue;
      }
      std::string wanted = Slot(b.data());
      // Only names read so far are searched, so the back face must be this material or an earlier
      // one. With duplicate names the first is taken.
      size_t found = 0;
      while (found < materialNames->size() && _stricmp((*materialNames)[found].c_str(), wanted.c_str()) != 0) ++found;
      if (found == materialNames->size()) {
        AppPrintf(&theApp, "Material File Error backface material name - not found for: %s!", name);
        ok = false;
      } else {
        // Counted from 0, unlike the texture number; CModComp::Draw takes any value from 0 up as
        // two-sided.
        m.backFace = static_cast<int16_t>(found);
      }
    }
  }
  *materialCount = static_cast<int>(materials->size());
  *textureCount = static_cast<int>(textureNames->size());
  return ok;
}
