// The script assembler: readable script text becomes the engine's byte code. Shared by
// the data builder (the sample set's scripts), the tests and the fuzz seeds.
//
// One item a line, '#' starting a comment:
//   name:                 a code label, the offset of the next instruction
//   MNEMONIC [operand]    an instruction (HALT, PUSH_LIT, LOAD_GLOBAL, JUMP_IF_ZERO, ...)
//   MNEMONIC.1 / .2 / .4  the same with the operand width forced
//   byte N...             raw bytes
// Operands: a number (the narrowest form that holds it), a code label (the 2-byte
// form: code offsets stay below 32,768), @name for the data handle of a label in the
// chunk file around the script (the 4-byte form, filled in by the chunk compiler), or
// for CALL_LIBRARY a library function's name.
#pragma once

#include <cctype>
#include <cstdint>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace glimdata {

// Turns script text into byte code in two passes over the same items. The first pass reads each
// line, looks its mnemonic up in the opcode table, settles the operand width and adds up offsets,
// so labels get their positions. The second pass emits the bytes and puts label offsets in.
// Forward jumps work because a label operand's width is fixed before its offset is known. Data
// handles can't be resolved here, so their places are listed beside the bytes. Errors in either
// pass are thrown with the script's line number.
struct AssembledScript {
  std::vector<uint8_t> bytes;
  // Where a 4-byte data handle goes, and the chunk-file label it names.
  std::vector<std::pair<size_t, std::string>> handles;
};

// For an instruction with an operand, base is the code of its 4-byte form and the narrower forms
// are derived from it: PUSH_LIT is 1 with four bytes, 65 with one and 129 with two. For a jump,
// base is already the final code and nothing is added.
struct ScriptOpcode {
  int base;
  bool operand;
  bool jump;  // 2-byte form only
};

// Built on the first call and shared afterwards, so the reference stays valid for the rest of the
// program. Lookup is case-sensitive.
inline const std::map<std::string, ScriptOpcode>& ScriptOpcodes() {
  static const std::map<std::string, ScriptOpcode> ops = {
      {"HALT", {0, false, false}},
      {"PUSH_LIT", {1, true, false}},
      {"PUSH_ZERO", {2, false, false}},
      {"PUSH_ONE", {3, false, false}},
      {"PUSH_MINUS_ONE", {4, false, false}},
      {"LOAD_LOCAL", {9, true, false}},
      {"LOAD_GLOBAL", {10, true, false}},
      {"STORE_LOCAL", {11, true, false}},
      {"STORE_GLOBAL", {12, true, false}},
      {"CALL_CODE", {13, true, false}},
      {"CALL_LIBRARY", {14, true, false}},
      {"RETURN", {15, false, false}},
      {"ADJUST_SP", {16, true, false}},
      {"JUMP", {145, true, true}},
      {"JUMP_IF_ZERO", {146, true, true}},
      {"JUMP_IF_NONZERO", {147, true, true}},
      {"CMP_EQ", {20, false, false}},
      {"CMP_LT", {21, false, false}},
      {"CMP_LE", {22, false, false}},
      {"CMP_NE", {23, false, false}},
      {"CMP_GE", {24, false, false}},
      {"CMP_GT", {25, false, false}},
      {"ADD", {26, false, false}},
      {"SUB", {27, false, false}},
      {"LOGIC_OR", {28, false, false}},
      {"MUL", {29, false, false}},
      {"DIV", {30, false, false}},
      {"MOD", {31, false, false}},
      {"BIT_AND", {32, false, false}},
      {"BIT_OR", {33, false, false}},
      {"BIT_XOR", {34, false, false}},
      {"LOGIC_AND", {35, false, false}},
      {"LOGIC_NOT", {36, false, false}},
      {"BIT_NOT", {37, false, false}},
      {"NEGATE", {38, false, false}},
      {"DUPLICATE", {39, false, false}},
      {"ESCAPE_ON", {40, false, false}},
      {"ESCAPE_OFF", {41, false, false}},
  };
  return ops;
}

// The library functions by number, as scripts call them by name; nullptr for the
// numbers without a name.
inline constexpr const char* kScriptLibraryFunctions[] = {
    "ActorBrightness", "ActorDirection", "ActorPalette", "ActorZFactor", "ActorRef", "ActorColour",
    "ActorScale", "ActorX", "ActorY", nullptr, "AddToHomeInv", "AddToInv1", "AddToInv2", "AddOpenInv",
    "AddToConvList", "SetBackground", "CallActor", "CallGlobalProcess", "CallObject", "CallSceneProcess",
    "CallScene", "CallTag", "FollowActor", "DiscChangeScene", "SwapDisc", "CDload", "CdPlay",
    "ClearHookedScene", "CloseInventoryWindow", "Control", "Conversation", "Cursor", "CursorX", "CursorY",
    "DeclareConversationWindow", "DeclareCursor", nullptr, "DeclareInventory1", "DeclareInventory2",
    "DeclareWindowFilm", "DeclareLeadActor", "DecScale", "DeclareTagFont", "DeclareTalkFont",
    "DeleteFromConvList", "DimMusic", "DeleteFromInventory", nullptr, "EffectActor", "EnableOptionsKey",
    "EndActorFilm", "EscapeOff", "EscapeOn", "Event", "FaceTag", "FadeIn", "FadeOut", nullptr, "FreezeCursor",
    "InventoryLimit", "GhostActor", "GlobalVar", nullptr, "InInventory", "HeldObject", "HideActor",
    "DisableBlocking", "DisableEffect", "DisablePath", "DisableReferral", "DisableTag", "HoldObject",
    "HookScene", "IdleTime", "InstantScroll", "OpenInventory", "SetObjectFilm", "WhichInventory", "KillActor",
    "KillGlobalProcess", "KillSceneProcess", "LocalVar", "SetCursorPosition", "MoveTag", "SetTagOffset",
    "GoToScene", "IgnoreOtherMovers", "SkipSpeechPause", "AddScrollStop", "SetViewPosition", "OtherObj",
    "WaitTick", "Play", "PlayMusic", "playrtf", "PlayEffectSample", "PointActor", "PointTag", "PostActor",
    "PostGlobalProcess", "PostObject", "PostSceneProcess", "PostTag", "Print", "PrintTagAtPointer", "PrintObj",
    "PrintTag", "RequestQuit", "RandomNumber", "ResetIdleTime", "RequestRestart", "PopScene", nullptr,
    "PushScene", "Speak", "SpeakAt", "ScalingReels", "ViewX", "ViewY", "Scroll", "ScrollParameters",
    "SendActor", "SendGlobalProcess", "SendObject", "SendSceneProcess", "SendTag", nullptr, "SetInvLimit",
    "SetInvSize", "SetLanguage", "SetPalette", "SetSystemString", "SetSystemVar", "Shell", "ShowActor",
    "EnableBlocking", "EnableEffect", "EnablePath", "EnableReferral", "EnableTag", "Stand", "StandTag",
    "StartGlobalProcess", "StartSceneProcess", "StartTimer", "StopWalk", "Subtitles", "Swalk", "SystemVar",
    "TagPointX", "TagPointY", "TagNodeX", "TagNodeY", "Talk", "TalkAt", "TalkPaletteIndex", "TalkColour",
    "SetLeadSpeaker", "ThisObj", "ThisTag", "TimerValue", "ActedObject", "PlayAbove", "ConfigurationWindow",
    "TranslucentIndex", "UndimMusic", "UnhookScene", "WaitSteps", "WaitForPlayer", "WaitScroll", "WaitTime",
    "Walk", "Walked", nullptr, nullptr, "DeclareMover", "WalkPoly", "WalkTag", "LastDestX", "LastDestY",
    "CurrentDiscNumber", "OpenWindowNumber", nullptr,
};

// The table above turned round, from name to number, built once on first use.
inline const std::map<std::string, int32_t>& ScriptLibraryNames() {
  static const std::map<std::string, int32_t> names = [] {
    std::map<std::string, int32_t> m;
    // A function's number is its position in the array, so the nullptr entries must stay: taking
    // one out would renumber every function after it.
    for (int32_t n = 0; n < static_cast<int32_t>(std::size(kScriptLibraryFunctions)); ++n)
      if (kScriptLibraryFunctions[n]) m[kScriptLibraryFunctions[n]] = n;
    return m;
  }();
  return names;
}

// Throws std::runtime_error at the first bad line, so a caller gets either a whole script or none.
// Empty source gives empty bytes.
inline AssembledScript AssembleScript(const std::string& source) {
  struct Item {
    // Kept so that the second pass can still name the line when a label turns out to be undefined
    // or too far away.
    int line;
    int opcode;  // -1: raw bytes
    int width;   // operand bytes, 0 none
    // At most one of label and handle is filled. With both empty, value holds the operand, or 0
    // when there is none.
    std::string label;  // a code label operand
    std::string handle;  // a chunk-file label operand
    int64_t value = 0;
    std::vector<uint8_t> raw;
  };
  std::vector<Item> items;
  std::map<std::string, size_t> labels;
  // Offset of the next byte to be emitted. It must grow by exactly what the second pass writes for
  // each item, or the labels after it point to the wrong place.
  size_t offset = 0;

  std::istringstream in(source);
  std::string text;
  int number = 0;
  while (std::getline(in, text)) {
    ++number;
    auto fail = [&](const std::string& why) {
      throw std::runtime_error("script line " + std::to_string(number) + ": " + why);
    };
    // Base 0 lets stoll take decimal, 0x hexadecimal and leading-zero octal, so 010 is 8.
    // Comparing used with the length refuses trailing characters as in "12x". Text that is no
    // number, or too large for 64 bits, gives false instead of an exception, so the caller can try
    // other meanings.
    auto parseNumber = [&](const std::string& w, int64_t& out) {
      try {
        size_t used = 0;
        out = std::stoll(w, &used, 0);
        return used == w.size();
      } catch (const std::exception&) {
        return false;
      }
    };
    // A '#' cuts the line wherever it stands, even inside a word.
    if (size_t hash = text.find('#'); hash != std::string::npos) text.resize(hash);
    std::istringstream words(text);
    std::vector<std::string> w;
    for (std::string t; words >> t;) w.push_back(t);
    if (w.empty()) continue;
    // An instruction may follow its label on the same line, as in "loop: PUSH_ONE". Only the first
    // word is tried as a label; a second one would be looked up as a mnemonic and refused.
    if (w[0].back() == ':') {
      std::string name = w[0].substr(0, w[0].size() - 1);
      if (name.empty() || labels.count(name)) fail("bad or repeated label " + w[0]);
      // Nothing has been added for this line yet, so the label marks whatever comes next, on this
      // line or a later one. A label at the very end gets the total length.
      labels[name] = offset;
      w.erase(w.begin());
      if (w.empty()) continue;
    }
    Item item{number, -1, 0, "", "", 0, {}};
    if (w[0] == "byte") {
      for (size_t i = 1; i < w.size(); ++i) {
        int64_t b;
        // Signed and unsigned spellings are both accepted: -1 and 255 give the same byte.
        if (!parseNumber(w[i], b) || b < -128 || b > 255) fail("bad byte " + w[i]);
        item.raw.push_back(static_cast<uint8_t>(b));
      }
      offset += item.raw.size();
      items.push_back(std::move(item));
      continue;
    }
    std::string mnemonic = w[0];
    int forced = 0;
    // The suffix is taken off before the lookup, since the table holds bare mnemonics. forced
    // stays 0 when no width was asked for.
    if (size_t dot = mnemonic.find('.'); dot != std::string::npos) {
      std::string suffix = mnemonic.substr(dot + 1);
      mnemonic.resize(dot);
      if (suffix != "1" && suffix != "2" && suffix != "4") fail("bad width ." + suffix);
      forced = std::stoi(suffix);
    }
    auto op = ScriptOpcodes().find(mnemonic);
    if (op == ScriptOpcodes().end()) fail("unknown instruction " + mnemonic);
    const ScriptOpcode& o = op->second;
    if (w.size() != (o.operand ? 2u : 1u)) fail(mnemonic + (o.operand ? " takes one operand" : " takes no operand"));
    if (forced && !o.operand) fail(mnemonic + " has no operand to size");
    // Checked early, so the label branch below can use a forced width without looking at jumps
    // again.
    if (o.jump && forced && forced != 2) fail("jumps have only the 2-byte form");
    item.opcode = o.base;
    if (o.operand) {
      const std::string& a = w[1];
      auto lib = ScriptLibraryNames().find(a);
      if (a[0] == '@') {
        item.handle = a.substr(1);
        item.width = forced ? forced : 4;
        if (item.width != 4) fail("a data handle needs the 4-byte form");
      } else if (parseNumber(a, item.value)) {
        // The range spans signed and unsigned 32-bit values, so 0xFFFFFFFF is accepted and gives
        // the same four bytes as -1.
        if (item.value < INT32_MIN || item.value > UINT32_MAX) fail("operand out of range " + a);
        // Widths are judged as signed values: 127 takes one byte, 128 takes two, 32767 takes two
        // and 32768 takes four.
        int need = item.value >= -128 && item.value <= 127 ? 1 : item.value >= -32768 && item.value <= 32767 ? 2 : 4;
        // A jump takes two bytes even for a small number. The check below then refuses a jump to
        // 40000, which needs four, and a forced .1 on 200, which needs two.
        item.width = o.jump ? 2 : forced ? forced : need;
        if (item.width < need) fail("operand " + a + " does not fit the form");
      } else if (mnemonic == "CALL_LIBRARY" && lib != ScriptLibraryNames().end()) {
        item.value = lib->second;
        item.width = forced ? forced : item.value <= 127 ? 1 : 2;
      } else if (isalpha(static_cast<unsigned char>(a[0])) || a[0] == '_') {
        item.label = a;
        // The label may not be defined yet, so the width can't depend on its offset. Two bytes are
        // assumed here and the offset is checked against them in the second pass.
        item.width = forced ? forced : 2;
        if (item.width == 1) fail("a code label needs 2 or 4 bytes");
      } else {
        fail("bad operand " + a);
      }
      // The jumps are their own 2-byte codes; the others are base, base + 64, base + 128.
      if (!o.jump) item.opcode = o.base + (item.width == 1 ? 64 : item.width == 2 ? 128 : 0);
    }
    // One byte for the opcode, then the operand.
    offset += 1 + static_cast<size_t>(item.width);
    items.push_back(std::move(item));
  }

  AssembledScript out;
  // By now the labels are all known and the widths final, so the items can be written straight
  // through in source order.
  for (const Item& item : items) {
    if (item.opcode < 0) {
      out.bytes.insert(out.bytes.end(), item.raw.begin(), item.raw.end());
      continue;
    }
    out.bytes.push_back(static_cast<uint8_t>(item.opcode));
    int64_t value = item.value;
    if (!item.label.empty()) {
      auto l = labels.find(item.label);
      if (l == labels.end())
        throw std::runtime_error("script line " + std::to_string(item.line) + ": no label " + item.label);
      value = static_cast<int64_t>(l->second);
      // The 2-byte operand is signed, so 32,767 is the last offset it can hold. A label forced to
      // .4 skips this limit.
      if (item.width == 2 && value > 32767)
        throw std::runtime_error("script line " + std::to_string(item.line) + ": label beyond offset 32,767");
    }
    // Recorded after the opcode and before the operand, so the position is that of the first
    // operand byte. A handle at the start of a script has position 1. The value is 0, so four zero
    // bytes hold the place.
    if (!item.handle.empty()) out.handles.push_back({out.bytes.size(), item.handle});
    // Lowest byte first. Going through uint64_t keeps the two's complement bits of a negative
    // value: -2 in two bytes comes out as FE FF.
    for (int i = 0; i < item.width; ++i) out.bytes.push_back(static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i)));
  }
  return out;
}

}  // namespace glimdata
