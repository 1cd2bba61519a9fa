// The animation tracks and the library: "vka" bodies read field by field, the
// assembly file parsed line by line and its sync points resolved.
#include "graphics/Animation.h"

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "graphics/DataFile.h"
#include "graphics/Transform.h"
#include "host/crt.h"
#include "plans/PlanCompiler.h"
#include "shell/AppErrors.h"
#include "shell/Application.h"
#include "shell/DiskFile.h"
#include "shell/LittleEndian.h"
#include "shell/RefString.h"

CAnimList* theAnimList = nullptr;

// ---- packing

uint16_t PackRotationElement(float value) {
  // Magnitudes under 0.00005 take pattern 0. The packed form keeps only the low four exponent
  // bits, so anything under 2^-15 (about 0.00003) would wrap to a much larger number. Zero itself
  // therefore comes back from UnpackRotationElement as about 0.00003.
  uint32_t pattern = std::fabs(value) < 0.00005f ? 0u : std::bit_cast<uint32_t>(value);
  // Rounds up when the twelve bits about to be dropped are above half; exactly half is cut off. A
  // carry into the exponent still gives the right neighbouring float.
  if ((pattern & 0xFFFu) > 2048u) pattern += 4096u;
  // The four high exponent bits are masked off and put back on unpacking, so only magnitudes below
  // 2 survive, which covers rotation elements. 1.0 is 0x3F800000 and packs to 0x7800.
  uint16_t packed = static_cast<uint16_t>((pattern >> 12) & 0x7FFFu);
  if (value < 0) packed = static_cast<uint16_t>(packed + 0x8000u);
  return packed;
}

// Adding 0x38000000 restores the exponent bits that packing dropped: 0x7800 shifted is 0x07800000,
// plus the base is 0x3F800000, which is 1.0 again. The sign goes in last, from bit 15.
float UnpackRotationElement(uint16_t packed) {
  uint32_t pattern = (static_cast<uint32_t>(packed & 0x7FFFu) << 12) + 0x38000000u;
  if (packed & 0x8000u) pattern |= 0x80000000u;
  return std::bit_cast<float>(pattern);
}

// ---- tracks

namespace {
float LeFloat(const unsigned char* p) { return std::bit_cast<float>(Le32(p)); }

CVector VectorAt(const unsigned char* p) { return {LeFloat(p), LeFloat(p + 4), LeFloat(p + 8)}; }

// M = R(letter 3)·R(letter 2)·R(letter 1), each angle in degrees.
void PackEuler(const char axes[3], const unsigned char* angles, std::vector<uint16_t>& out) {
  CTransform m;
  // The last letter is taken first, which gives the product order above. Angle k always belongs to
  // letter k, so the angles lie in the data in the same order as the letters.
  for (int k = 2; k >= 0; --k) {
    float radians = LeFloat(angles + 4 * k) * 0.017453292f;
    float c = std::cos(radians), s = std::sin(radians);
    switch (axes[k]) {
      case 'x':
        m.cosX = c, m.sinX = s;
        m.ApplyRotationX();
        break;
      case 'y':
        m.cosY = c, m.sinY = s;
        m.ApplyRotationY();
        break;
      case 'z':
        m.cosZ = c, m.sinZ = s;
        m.ApplyRotationZ();
        break;
      // A letter other than x, y or z adds no turn; its angle is skipped and the others still
      // count.
      default:
        break;
    }
  }
  // Nine elements go out row by row, the layout WriteRotation reads back as 3 * r + c: row 1,
  // column 2 is element 5 of its frame.
  for (int r = 0; r < 3; ++r)
    for (int col = 0; col < 3; ++col) out.push_back(PackRotationElement(m.M(r, col)));
}
}  // namespace

// Takes the fixed header, then one data block of the size it gives, and lets the code decide how
// many translations and rotations are unpacked from it. The old keys are replaced only once the
// block has proved long enough.
bool CAnimTrack::Read(CDiskFile& file, const AnimHeader& header) {
  unsigned char head[kHeaderSize];
  if (file.Read(head, sizeof head) != kHeaderSize) return false;
  headerValues[0] = static_cast<int16_t>(Le16(head));
  headerValues[1] = static_cast<int16_t>(Le16(head + 2));
  const int size = static_cast<int16_t>(Le16(head + 4));
  std::memcpy(axes, head + 6, 3);
  // Stored before any check, so that after a failure AddAnimation can see a 7 or 8 and leave out
  // its own message.
  code = static_cast<int32_t>(Le32(head + 14));
  if (code == 7) {
    AppErrorf(&theApp, "ANIM SETUP ERROR: ONE_TRAN_3x3 format not yet support!");
    return false;
  }
  if (code == 8) {
    AppErrorf(&theApp, "ANIM SETUP ERROR: ALL_TRAN_3x3 format not yet support!");
    return false;
  }
  // The size is a signed 16-bit number; a negative one would become a huge size_t in the vector
  // below.
  if (size < 0) return false;
  std::vector<unsigned char> data(static_cast<size_t>(size));
  if (size > 0 && file.Read(data.data(), static_cast<unsigned>(size)) != size) return false;
  const int n = header.frameCount < 0 ? 0 : header.frameCount;
  int translationCount = 0, rotationCount = 0;
  // Codes 1, 3 and 6 keep a translation for each frame, codes 2, 4 and 5 a single one. Codes 2, 3
  // and 4 also keep three angles a frame. An unknown code fails the track.
  switch (code) {
    case 1:
    case 6:
      translationCount = n;
      break;
    case 3:
      translationCount = rotationCount = n;
      break;
    case 2:
    case 4:
      translationCount = 1;
      rotationCount = n;
      break;
    case 5:
      translationCount = 1;
      break;
    default:
      return false;
  }
  // Each translation or angle triple is three floats, 12 bytes. Code 3 with 30 frames needs 60 *
  // 12 = 720 bytes; surplus bytes are accepted and ignored.
  if (static_cast<size_t>(translationCount + rotationCount) * 12 > data.size()) return false;
  translations.clear();
  rotations.clear();
  const unsigned char* p = data.data();
  // All translations come first and all angle triples after them, so p must run on from one loop
  // into the next.
  for (int i = 0; i < translationCount; ++i, p += 12) translations.push_back(VectorAt(p));
  for (int i = 0; i < rotationCount; ++i, p += 12) PackEuler(axes, p, rotations);
  return true;
}

// Frames before the start hold the first key and frames past the end the last, so a track with one
// translation gives it for any frame. stored must not be 0, or the result would be -1; both
// callers return early on empty tracks.
int CAnimTrack::Clamp(int frame, size_t stored) const {
  if (frame < 0) return 0;
  return static_cast<size_t>(frame) >= stored ? static_cast<int>(stored) - 1 : frame;
}

// Overwrites only the upper 3x3 and leaves the translation column alone. A track without rotations
// changes nothing.
void CAnimTrack::WriteRotation(CTransform& out, int frame) const {
  const size_t frames = rotations.size() / kFloatsPerFrame;
  if (frames == 0) return;
  const uint16_t* e = &rotations[static_cast<size_t>(Clamp(frame, frames)) * kFloatsPerFrame];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) out.M(r, c) = UnpackRotationElement(e[3 * r + c]);
  out.identity = false;
  ++out.changeCount;
}

// The false for an empty track tells the caller that the matrix still has its earlier translation.
bool CAnimTrack::WriteTranslation(CTransform& out, int frame) const {
  if (translations.empty()) return false;
  const CVector& t = translations[static_cast<size_t>(Clamp(frame, translations.size()))];
  out.SetTranslation(t.x, t.y, t.z);
  return true;
}

// Writes only what changes from frame to frame. Codes 2 and 4 give their rotation but not their
// single translation, hence false; code 5 writes nothing at all.
bool CAnimTrack::GetFrame(CTransform& out, int frame) const {
  switch (code) {
    case 1:
    case 6:
      return WriteTranslation(out, frame);
    case 2:
    case 4:
      WriteRotation(out, frame);
      return false;
    case 3:
      WriteRotation(out, frame);
      return WriteTranslation(out, frame);
    default:
      return false;
  }
}

// Differs from GetFrame for two codes. Code 1 also resets the 3x3 to identity, so no rotation from
// an earlier pose stays behind, and code 5 writes its one translation. Code 6 still leaves the 3x3
// as it finds it.
bool CAnimTrack::GetFrameFull(CTransform& out, int frame) const {
  switch (code) {
    case 1:
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out.M(r, c) = r == c ? 1.0f : 0.0f;
      out.identity = false;
      return WriteTranslation(out, frame);
    case 5:
      return WriteTranslation(out, 0);
    default:
      return GetFrame(out, frame);
  }
}

// ---- the library

CAnimListEntry::~CAnimListEntry() = default;

CAnimList::CAnimList() = default;
CAnimList::~CAnimList() { Free(); }

// Goes through every slot, not just the counted ones. Segments and sync points hold plain pointers
// into these two tables, so none taken earlier may be used afterwards.
void CAnimList::Free() {
  for (auto& a : animations) a.reset();
  for (auto& a : assemblies) a.reset();
  animationCount = assemblyCount = 0;
}

bool CAnimList::LoadAssembly(const char* fileName) {
  CRefString path = theApp.dataFolder + fileName;
  return LoadAnimAssembly(path.c_str(), true);
}

// An index out of range gives null, which lets FindAssemblyPtr pass on the -1 of a failed search
// unchecked.
CAnimAssembly* CAnimList::Assembly(int index) const {
  return index >= 0 && index < assemblyCount ? assemblies[index].get() : nullptr;
}

// Ignores case, and the first match wins when two assemblies share a name.
int16_t CAnimList::FindAssembly(const char* name) {
  for (int i = 0; i < assemblyCount; ++i)
    if (_stricmp(assemblies[i]->name, name) == 0) return static_cast<int16_t>(i);
  return -1;
}

CAnimAssembly* CAnimList::FindAssemblyPtr(const char* name) { return Assembly(FindAssembly(name)); }

namespace {
// target must be the CAnimList itself. The CAnimation pointer travels back as void*, so
// FindOrLoadAnimation has to cast it to exactly that type.
void* ReadAnimationBody(CDiskFile& file, void* target, int, const char* name) {
  return static_cast<CAnimList*>(target)->AddAnimation(file, name);
}

// Copies at most size - 1 characters.
template <size_t N>
void CopyCut(char (&to)[N], const char* from) {
  // strncpy adds no terminator when the text fills the space, so the last character is set by
  // hand.
  std::strncpy(to, from, N - 1);
  to[N - 1] = 0;
}
}  // namespace

// Only the part before the first space or tab counts, cut to 32 characters: "skate fwd" looks for
// "skate". Loaded animations are searched first, ignoring case, so each is read from disk once and
// shared between segments.
CAnimation* CAnimList::FindOrLoadAnimation(const char* name) {
  char word[33] = {};
  size_t n = std::strcspn(name, " \t");
  std::memcpy(word, name, n < 32 ? n : 32);
  for (int i = 0; i < animationCount; ++i)
    if (_strnicmp(animations[i]->name.c_str(), word, 32) == 0) return animations[i].get();
  if (!word[0]) return nullptr;
  return static_cast<CAnimation*>(OpenAnimationFile(word, this, 0, ReadAnimationBody));
}

// The animation is built outside the table and entered only after all its tracks are read, so a
// failure leaves the table and the count as they were. The list keeps ownership of what it
// returns.
CAnimation* CAnimList::AddAnimation(CDiskFile& file, const char* name) {
  if (animationCount >= kMaxAnimations) {
    AppErrorf(&theApp, "Error loading animation %s!", name);
    return nullptr;
  }
  unsigned char raw[AnimHeader::kSize];
  auto animation = std::make_unique<CAnimation>();
  AnimHeader& h = animation->header;
  const bool read = file.Read(raw, sizeof raw) == AnimHeader::kSize;
  if (read) {
    // The fields are picked out one by one because the 32-bit one sits at byte 6, where a struct
    // would normally have padding.
    h.trackCount = static_cast<int16_t>(Le16(raw));
    h.framesPerTrack = static_cast<int16_t>(Le16(raw + 2));
    h.word4 = static_cast<int16_t>(Le16(raw + 4));
    h.word6 = static_cast<int32_t>(Le32(raw + 6));
    h.word10 = static_cast<int16_t>(Le16(raw + 10));
    h.frameCount = static_cast<int16_t>(Le16(raw + 12));
  }
  // A negative track count would turn into an enormous resize below.
  if (!read || h.trackCount < 0 || h.frameCount < 0) {
    AppErrorf(&theApp, "Error reading AnimHeader %s!", name);
    return nullptr;
  }
  animation->tracks.resize(static_cast<size_t>(h.trackCount));
  for (CAnimTrack& track : animation->tracks)
    if (!track.Read(file, h)) {
      if (track.code != 7 && track.code != 8) AppErrorf(&theApp, "Error loading animation %s!", name);
      return nullptr;
    }
  animation->name = name;
  animations[animationCount++] = std::move(animation);
  return animations[animationCount - 1].get();
}

// Runs after the whole file is parsed, because a sync point may name an assembly further down. It
// must run once per assembly, since the 9999 is taken off each time.
void CAnimList::ResolveAssembly(CAnimAssembly& assembly) {
  for (auto& segment : assembly.segments) {
    // Segments fill from the front, so the first empty slot ends the list.
    if (!segment) break;
    // May be null when the file can't be loaded; the segment then stays, with its end as written.
    segment->animation = FindOrLoadAnimation(segment->animationName);
    if (segment->animation && segment->end > segment->animation->header.frameCount)
      segment->end = segment->animation->header.frameCount;
  }
  for (int i = 0; i < assembly.triggerCount; ++i) {
    AnimTrigger& trigger = *assembly.triggers[i];
    if (trigger.id != kSyncTriggerId || !trigger.sync) continue;
    AnimSync& sync = *trigger.sync;
    sync.target = FindAssemblyPtr(sync.keyword.c_str());
    // Takes off what ParseLine added: segment 2 was stored as 10001 and is 2 again here.
    sync.segment -= 9999;
    const CAnimAssembly* target = sync.target;
    if (target && sync.segment >= 0 && sync.segment < target->segmentCount && target->segments[sync.segment] &&
        target->segments[sync.segment]->end >= sync.frame)
      continue;
    AppPrintf(&theApp, "Sync Data< %s seg: %d frm: %d > is bad for assem: %s and will be left out\n",
              sync.keyword.c_str(), sync.segment, sync.frame, target ? target->name : sync.keyword.c_str());
    // Only the sync data goes; the trigger stays in the assembly with its id, so code using it
    // must test sync for null.
    trigger.sync.reset();
  }
}

// ---- the assembly file

namespace {
// The line's TAB-separated columns; column 1 first.
std::vector<std::string> Columns(const char* line) {
  // Starts with one empty column, and two TABs in a row give an empty one, so the column numbers
  // stay fixed: "a", TAB, TAB, "b" makes three columns.
  std::vector<std::string> columns(1);
  for (const char* p = line; *p; ++p) {
    if (*p == '\t')
      columns.emplace_back();
    else
      columns.back() += *p;
  }
  return columns;
}

// column counts from 1. out changes only on success, and text after the digits is ignored, so
// "12abc" gives 12.
bool ParseShort(const std::vector<std::string>& c, size_t column, int16_t& out) {
  if (column > c.size() || c[column - 1].empty()) return false;
  const char* text = c[column - 1].c_str();
  char* end = nullptr;
  // strtol sets errno on overflow but never clears it, so an old error would otherwise reject a
  // good number.
  errno = 0;
  long v = std::strtol(text, &end, 10);
  if (end == text || errno || v < INT16_MIN || v > INT16_MAX) return false;
  out = static_cast<int16_t>(v);
  return true;
}

bool ParseFloat(const std::vector<std::string>& c, size_t column, float& out) {
  if (column > c.size() || c[column - 1].empty()) return false;
  const char* text = c[column - 1].c_str();
  char* end = nullptr;
  float v = std::strtof(text, &end);
  // Overflow comes back as infinity, so this one test refuses it together with "inf" and "nan" in
  // the text.
  if (end == text || !std::isfinite(v)) return false;
  out = v;
  return true;
}
}  // namespace

// The filled columns decide what a line is: the marker in column 2 starts an assembly, text in
// column 4 makes a segment, and any other line with four or more columns is a trigger. The tests
// must keep this order. False stops the load.
bool CAnimList::ParseLine(const char* line, CAnimAssembly*& current, PlanCompiler& compiler) {
  if (line[0] == '#' || line[0] == 0) return true;
  const std::vector<std::string> c = Columns(line);
  CRefString marker;
  marker.LoadString(32);
  if (c.size() >= 2 && std::strstr(c[1].c_str(), marker.c_str())) {
    if (assemblyCount >= kMaxAssemblies) {
      AppErrorf(&theApp, "ERROR: more than 250 assemblies -- %s.", line);
      return false;
    }
    auto assembly = std::make_unique<CAnimAssembly>();
    CopyCut(assembly->name, c[1].c_str());
    // Moving the unique_ptr into the table doesn't move the assembly, so this pointer stays good
    // for the lines that follow.
    current = assembly.get();
    assemblies[assemblyCount++] = std::move(assembly);
    return true;
  }
  // Lines before the first assembly have nothing to belong to and are passed over.
  if (!current) return true;
  if (c.size() >= 4 && !c[3].empty()) {
    auto s = std::make_unique<AnimSegment>();
    CopyCut(s->animationName, c[3].c_str());
    // The fields are checked from left to right and the first bad one picks the message. Each
    // message holds one %s for the line.
    const char* error = nullptr;
    char description[AnimSegment::kDescriptionSize] = {};
    if (c.size() < 5)
      error = "ERROR in Segment Description field -- %s.";
    else if (CopyCut(description, c[4].c_str()), !ParseShort(c, 6, s->start))
      error = "ERROR: in Start Frame field -- %s.";
    else if (!ParseShort(c, 7, s->end))
      error = "ERROR: in End Frame field -- %s.";
    else if (!ParseFloat(c, 8, s->slowFps))
      error = "ERROR: in Slow FPS field -- %s.";
    else if (!ParseFloat(c, 9, s->standardFps))
      error = "ERROR: in Standard FPS field -- %s.";
    else if (!ParseFloat(c, 10, s->fastFps))
      error = "ERROR: in Fast FPS field -- %s.";
    else if (!ParseShort(c, 11, s->loops))
      error = "ERROR: in Loop Count field -- %s.";
    else if (current->segmentCount >= CAnimAssembly::kMaxSegments)
      error = "ERROR: more than 6 segments in an assembly -- %s.";
    if (error) {
      AppErrorf(&theApp, error, line);
      return false;
    }
    // Keeps slow from being faster than standard: 30 against 24 becomes 24.
    if (s->slowFps > s->standardFps) s->slowFps = s->standardFps;
    current->segments[current->segmentCount++] = std::move(s);
    return true;
  }
  if (c.size() < 4) return true;
  auto t = std::make_unique<AnimTrigger>();
  const char* error = nullptr;
  int16_t syncSegment = 0, syncFrame = 0;
  if (!ParseShort(c, 5, t->segment))
    error = "ERROR: in Trigger Segment field.";
  else if (!ParseShort(c, 6, t->frame))
    error = "ERROR: in Trigger Frame field.";
  else if (c.size() < 7 || c[6].empty())
    error = "ERROR: in Trigger Keyword field.";
  if (!error) {
    CopyCut(t->keyword, c[6].c_str());
    CRefString prefix;
    prefix.LoadString(66);
    // Only keywords that begin with the prefix are looked up as symbols; the rest get the id for
    // no message.
    t->id = std::strncmp(t->keyword, prefix.c_str(), std::strlen(prefix.c_str())) == 0
                ? compiler.FindSymbol(t->keyword).value
                : kNoTriggerMessage;
    // Text in column 8 makes columns 9 and 10 compulsory even for a trigger that is no sync point,
    // although the numbers are kept only for one that is.
    if (t->id == kSyncTriggerId || (c.size() >= 8 && !c[7].empty())) {
      if (!ParseShort(c, 9, syncSegment))
        error = "ERROR: in Sync Seg field.";
      else if (!ParseShort(c, 10, syncFrame))
        error = "ERROR: in Sync frame field.";
    }
  }
  // A trigger at frame -1 is checked like the others but then dropped, so it doesn't count towards
  // the limit.
  if (!error && t->frame != -1 && current->triggerCount >= CAnimAssembly::kMaxTriggers)
    error = "ERROR: more than 10 triggers in an assembly.";
  if (error) {
    // These messages have no place for the line, so they go through "%s" and not as the format.
    AppErrorf(&theApp, "%s", error);
    return false;
  }
  if (t->frame == -1) return true;
  if (t->id == kSyncTriggerId) {
    t->sync = std::make_unique<AnimSync>();
    t->sync->keyword = c.size() >= 8 ? c[7] : "";
    t->sync->segment = syncSegment + 9999;
    t->sync->frame = syncFrame;
  }
  current->triggers[current->triggerCount++] = std::move(t);
  return true;
}

// The old assemblies are dropped only once the file is open, so a wrong path leaves them in place.
// Animations stay loaded and are found again by name. After a bad line, the assemblies read so far
// remain, unresolved.
bool CAnimList::LoadAnimAssembly(const char* path, bool resolve) {
  auto compiler = std::make_unique<PlanCompiler>();
  try {
    compiler->LoadIDFiles();
  } catch (const std::string& text) {
    // Failing to load the symbols is only reported; the assembly file is still read.
    AppPrintf(&theApp, "%s", text.c_str());
  }
  CDiskFile file;
  if (!file.Open(path, CDiskFile::kRead)) {
    AppErrorf(&theApp, "Assembly file %s could not be opened!", path);
    return false;
  }
  for (auto& a : assemblies) a.reset();
  assemblyCount = 0;
  CAnimAssembly* current = nullptr;
  char* line = nullptr;
  bool ok = true;
  while (ok && file.ReadLine(&line) > 0) ok = ParseLine(line, current, *compiler);
  file.Close();
  if (ok && resolve)
    for (int i = 0; i < assemblyCount; ++i) ResolveAssembly(*assemblies[i]);
  return ok;
}
