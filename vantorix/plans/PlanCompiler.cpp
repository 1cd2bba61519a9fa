/*
 * Compiles plan source text into an array of 32-bit words. A load puts the text into one buffer
 * that a tokenizer walks by position. A first pass then collects the names of behaviours, local
 * reals, interactors and messages, and a second pass emits words, replacing many names by table
 * indexes. Identifiers resolve through a symbol table read from separate id files, which must be
 * loaded before compiling. They pass through the same text buffer, so they must also be loaded
 * before the plan text. Problems are thrown as strings and end the compile.
 */
#include "plans/PlanCompiler.h"

#include <bit>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "host/windows.h"
#include "shell/DiskFile.h"
#include "shell/Startup.h"

namespace {

struct KeywordEntry {
  const char* name;
  uint32_t opcode;
};

// CompileToken matches these names exactly, including case, and writes PLAN_INSTRUCTION followed
// by the opcode.
const KeywordEntry kKeywords[] = {
    {"SET_COLLISION_INTERACTOR", SET_COLLISION_INTERACTOR},
    {"SET_MESSAGE_INTERACTOR", SET_MESSAGE_INTERACTOR},
    {"SET_LOC_COLLISION_INTERACTOR", SET_LOC_COLLISION_INTERACTOR},
    {"SET_NET_COLLISION_INTERACTOR", SET_NET_COLLISION_INTERACTOR},
    {"SET_LOC_MESSAGE_INTERACTOR", SET_LOC_MESSAGE_INTERACTOR},
    {"SET_NET_MESSAGE_INTERACTOR", SET_NET_MESSAGE_INTERACTOR},
    {"ADD_AGENDA_ITEM", ADD_AGENDA_ITEM},
    {"REMOVE_AGENDA_ITEM", REMOVE_AGENDA_ITEM},
    {"SET_TIMEOUTMSG", SET_TIMEOUTMSG},
    {"GLOBAL_INTERACTORS", GLOBAL_INTERACTORS},
    {"CHANGE_OF_PLAN", CHANGE_OF_PLAN},
    {"CHANGE_TO_BEHAVIOR", CHANGE_TO_BEHAVIOR},
    {"DECLARE_BEHAVIOR", DECLARE_BEHAVIOR},
    {"DECLARE_LOCAL_REALS", DECLARE_LOCAL_REALS},
    {"SET_BEHAVIOR_PARAM", SET_BEHAVIOR_PARAM},
    {"SET_INTERACTOR_PARAM", SET_INTERACTOR_PARAM},
    {"DO_ACTION", DO_ACTION},
    {"DO_LOCAL_ACTION", DO_LOCAL_ACTION},
    {"DO_NET_ACTION", DO_NET_ACTION},
    {"DECIDE_BY_AMONG", DECIDE_BY_AMONG},
    {"DECIDE_BY_WITH_AMONG", DECIDE_BY_WITH_AMONG},
    {"SET_DEBUG", SET_DEBUG},
    {"SET_TRACE", SET_TRACE},
    {"Enable", PLAN_ENABLE},
    {"Block", PLAN_BLOCK},
    {"DataBlock", PLAN_DATABLOCK},
    {"END_PLAN", END_PLAN},
};

// FindSymbol looks here before the loaded symbols, so an id file cannot redefine these names.
const PlanSymbol kNamedSpecials[] = {
    {"_BROADCAST_", static_cast<int32_t>(BROADCAST)},
    {"_STRAIGHTAHEAD_", static_cast<int32_t>(STRAIGHTAHEAD)},
    {"_TEMPORARILY_", static_cast<int32_t>(TEMPORARILY)},
    {"_MESSAGE_DATA_", static_cast<int32_t>(MESSAGE_DATA)},
    {"_NO_BEH_CHANGE_", static_cast<int32_t>(NO_BEH_CHANGE)},
    {"_PREVIOUS_BEH_", static_cast<int32_t>(PREVIOUS_BEH)},
};

enum IDFileKind { kEnumIDs, kAnimAssembly, kSoundList, kInfoBarList };

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '&' || c == ','; }
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// Goes by the prefix alone: "id", "_", "A_" or "AA_". Each later character is read only after the
// earlier one matched, so an empty token stops at its 0.
bool IsIdentifierToken(const char* t) {
  return (t[0] == 'i' && t[1] == 'd') || t[0] == '_' || (t[0] == 'A' && t[1] == '_') ||
         (t[0] == 'A' && t[1] == 'A' && t[2] == '_');
}

// Looks at the first character only. "12q" passes here and is refused later by ParsePlanNumber.
bool IsNumberToken(const char* t) {
  return std::isdigit(static_cast<unsigned char>(t[0])) || t[0] == '+' || t[0] == '-' || t[0] == '.';
}

bool IsStringToken(const char* t) { return t[0] == '"'; }

bool IsIdOrNumber(const char* t) { return IsIdentifierToken(t) || IsNumberToken(t); }

// The text of a string token between its quotes (or to its end without a closing one).
std::string StringInner(const char* token) {
  const char* start = token + 1;
  const char* close = std::strchr(start, '"');
  return close ? std::string(start, close) : std::string(start);
}

std::string First20(const char* token) { return std::string(token, strnlen(token, 20)); }

int CompareNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    int ca = std::tolower(static_cast<unsigned char>(*a));
    int cb = std::tolower(static_cast<unsigned char>(*b));
    if (ca != cb || ca == 0) return ca - cb;
  }
}

}  // namespace

// Examples: "_12_" gives 12, "0x1F" gives 31, "1.5" gives 0x3FC00000 and "-1" gives 0xFFFFFFFF.
// The value is written only on success, and a null pointer asks just whether the token parses.
bool ParsePlanNumber(const char* token, uint32_t* value) {
  static const char kAllowed[] = "xXABCDEFabcdef0123456789.+-_";
  size_t n = std::strlen(token);
  if (n == 0) return false;
  // Also turns away named specials such as "_BROADCAST_", whose R is not in the set, before the
  // underscore branch could read them as 0.
  for (size_t i = 0; i < n; ++i)
    if (!std::strchr(kAllowed, token[i])) return false;
  uint32_t v;
  if (token[0] == '_' && token[n - 1] == '_') {
    // A lone "_" is both first and last character. The length test keeps n - 2 from wrapping
    // around, and the empty string then reads as 0.
    std::string inner = n >= 2 ? std::string(token + 1, n - 2) : std::string();
    v = static_cast<uint32_t>(std::strtoll(inner.c_str(), nullptr, 10));
  } else if (n >= 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X')) {
    v = static_cast<uint32_t>(std::strtoull(token + 2, nullptr, 16));
  } else if (std::strchr(token, '.')) {
    v = std::bit_cast<uint32_t>(std::strtof(token, nullptr));
  } else {
    v = static_cast<uint32_t>(std::strtoll(token, nullptr, 10));
  }
  if (value) *value = v;
  return true;
}

// A blank line returns 0, which callers must tell apart from the -1 at the end. Characters beyond
// the buffer are still read and dropped, so the next call starts after this line's terminator
// rather than in its middle.
int ReadTextLine(FILE* stream, char* buffer, int size) {
  int c = std::fgetc(stream);
  if (c == EOF || c == 0xFF) {
    if (size > 0) buffer[0] = 0;
    return -1;
  }
  int n = 0;
  while (c != EOF && c != 0xFF && c != '\n' && c != '\r') {
    if (n < size - 1) buffer[n++] = static_cast<char>(c);
    c = std::fgetc(stream);
  }
  if (size > 0) buffer[n] = 0;
  return n;
}

// The new arrays start with undefined contents, so the tables are ended here by entries with an
// empty name, where the search loops stop. The symbol array has one entry more than kMaxSymbols to
// hold that end mark when full.
PlanCompiler::PlanCompiler()
    : text(new char[kTextSize]),
      words(new uint32_t[kWordSize]),
      behaviorNames(new Name[kMaxBehaviors]),
      localRealNames(new Name[kMaxLocalReals]),
      interactorNames(new Name[kMaxInteractors]),
      messageNames(new Name[kMessageRows][kMessagesPerRow]),
      symbols(new PlanSymbol[kMaxSymbols + 1]) {
  text[0] = 0;
  int k = 0;
  for (const KeywordEntry& e : kKeywords) {
    std::snprintf(keywords[k].name, sizeof keywords[k].name, "%s", e.name);
    keywords[k].marker = PLAN_INSTRUCTION;
    keywords[k].opcode = e.opcode;
    ++k;
  }
  keywords[k] = PlanKeyword{"", 0xFFFFFFFFu, 0xFFFFFFFFu};
  int s = 0;
  for (const PlanSymbol& e : kNamedSpecials) specials[s++] = e;
  // Adds "_0_" to "_50_" with the values 0 to 50. These 51 entries and the six named ones make 57,
  // within kMaxSpecials.
  for (short i = 0; i <= 50; ++i) {
    std::snprintf(specials[s].name, sizeof specials[s].name, "_%hd_", i);
    specials[s++].value = i;
  }
  specials[s] = PlanSymbol{"", -1};
  symbols[0] = PlanSymbol{"", -1};
  ClearNameTables();
}

PlanCompiler::~PlanCompiler() = default;

// Names are packed from slot 0, so the first empty slot ends a table and its index is also the
// count.
int PlanCompiler::CountNames(const Name* names, int max) {
  int n = 0;
  while (n < max && names[n][0]) ++n;
  return n;
}

int PlanCompiler::FindName(const Name* names, int max, const char* name) {
  for (int i = 0; i < max && names[i][0]; ++i)
    if (std::strcmp(names[i], name) == 0) return i;
  return -1;
}

void PlanCompiler::ClearNameTables() {
  std::memset(behaviorNames.get(), 0, sizeof(Name) * kMaxBehaviors);
  std::memset(localRealNames.get(), 0, sizeof(Name) * kMaxLocalReals);
  std::memset(interactorNames.get(), 0, sizeof(Name) * kMaxInteractors);
  std::memset(messageNames.get(), 0, sizeof(Name) * kMessageRows * kMessagesPerRow);
  std::memset(messageCounts, 0, sizeof messageCounts);
}

// Throws for 32 characters or more instead of cutting the name, because FindName compares whole
// names and a shortened one would no longer match its uses.
void PlanCompiler::StoreName(Name& slot, const char* name, const char* what) {
  if (std::strlen(name) >= sizeof(Name)) throw std::string(what) + " name too long: " + name;
  std::snprintf(slot, sizeof slot, "%s", name);
}

// Drops the words and declared names of the previous text but keeps the symbol table, so one load
// of the id files serves many plans.
bool PlanCompiler::SetText(const char* source, size_t length) {
  if (length > static_cast<size_t>(kMaxText))
    throw std::string("This plan file is too large.  Why not break it up into separate plans?\n");
  std::memcpy(text.get(), source, length);
  text[length] = 0;
  textLength = static_cast<int>(length);
  position = 0;
  wordCount = 0;
  ClearNameTables();
  return true;
}

bool PlanCompiler::ReadText(CDiskFile& file) {
  if (!text || !words) return false;
  int length = 0;
  for (;;) {
    // Asks for one character more than allowed. A file that is too large thus reaches 59,999 and
    // is refused below instead of being cut without notice.
    int room = kMaxText + 1 - length;
    if (room <= 0) break;
    int got = file.Read(text.get() + length, static_cast<unsigned>(room));
    if (got <= 0) break;
    length += got;
  }
  if (length > kMaxText)
    throw std::string("This plan file is too large.  Why not break it up into separate plans?\n");
  text[length] = 0;
  textLength = length;
  position = 0;
  wordCount = 0;
  ClearNameTables();
  return true;
}

// The owner index is kept so that CompileToken can hand it on when it loads another plan for
// CHANGE_OF_PLAN. It changes only once the file has opened.
bool PlanCompiler::LoadTextPlan(int16_t owner, const char* name) {
  std::string path = ProgramFolder(nullptr) + "Data\\Plans\\" + name + ".txt";
  CDiskFile file;
  if (!file.Open(path.c_str(), CDiskFile::kRead)) throw std::string("Plan file could not be opened.\n");
  ownerIndex = owner;
  return ReadText(file);
}

bool PlanCompiler::AtCommentStart() const {
  if (position >= textLength) return false;
  char c = text[position];
  if (c == '(' || c == '#') return true;
  return c == '/' && position + 1 < textLength && (text[position + 1] == '/' || text[position + 1] == '*');
}

// Takes CR LF as one line end, or a bare LF, and leaves the position on the first character after
// it.
void PlanCompiler::SkipLine() {
  while (position < textLength && !IsLineEnd(text[position])) ++position;
  if (position < textLength && text[position] == '\r') ++position;
  while (position < textLength && !IsLineEnd(text[position])) ++position;
  if (position < textLength && text[position] == '\n') ++position;
}

// Without a further brace the position ends at textLength, so the caller's next NextToken returns
// false.
void PlanCompiler::SkipPastBrace() {
  while (position < textLength && text[position] != '{') ++position;
  if (position < textLength) ++position;
}

// Quotes do not protect separators: "a b" in quotes would come out as two tokens. Names in strings
// therefore use underscores, which EmitString turns into spaces. A "}" is a token of its own even
// when it directly follows a word: "X}" gives "X" and then, on the next call, "}".
bool PlanCompiler::NextToken(char* token) {
  enum Stop { kEnd, kZero, kSeparator, kComment, kLineEnd, kBrace };
  for (;;) {
    while (position < textLength && IsSeparator(text[position])) ++position;
    int n = 0;
    Stop stop;
    for (;;) {
      if (position >= textLength) { stop = kEnd; break; }
      char c = text[position];
      if (c == 0) { stop = kZero; break; }
      if (IsSeparator(c)) { stop = kSeparator; break; }
      if (AtCommentStart()) { stop = kComment; break; }
      if (IsLineEnd(c)) { stop = kLineEnd; break; }
      if (c == '}') { stop = kBrace; break; }
      // The limit depends on the token's first character: 63 for one that opens with a quote, else
      // 39. The check comes before the store, so there is room for the closing 0 in a kTokenBuffer
      // array.
      if (n == ((n > 0 && token[0] == '"') ? kStringTokenMax : kTokenMax)) {
        token[n] = 0;
        throw std::string("Plan token too long: ") + First20(token);
      }
      token[n++] = c;
      ++position;
    }
    token[n] = 0;
    if (stop == kSeparator) {
      while (position < textLength && IsSeparator(text[position])) ++position;
    } else if (stop == kComment || stop == kLineEnd) {
      SkipLine();
    }
    // With nothing collected, as on a blank or comment line, the outer loop goes on to the next
    // line.
    if (n > 0) return true;
    if (stop == kBrace) {
      ++position;
      std::strcpy(token, "}");
      return true;
    }
    // The collecting loop stops on a 0 byte without passing it, so the rest of that line is
    // skipped here. Otherwise the scan would stay on the same byte forever.
    if (stop == kZero) SkipLine();
    if (position >= textLength) return false;
  }
}

// The value is the name's place in its file or enum, counted from 0, not its index in the table.
// The end mark moves up behind each new entry.
void PlanCompiler::AddSymbol(const char* name) {
  if (symbolCount >= kMaxSymbols) throw std::string("Too many identifiers in the identifier files.\n");
  if (std::strlen(name) >= sizeof symbols[0].name) throw std::string("Identifier name too long: ") + name;
  PlanSymbol& s = symbols[symbolCount++];
  std::snprintf(s.name, sizeof s.name, "%s", name);
  s.value = runningNumber++;
  symbols[symbolCount] = PlanSymbol{"", -1};
}

// Specials compare by case, loaded symbols without it. The first match wins, so a name that occurs
// twice keeps its earlier value. A name that is not found returns -1.
PlanSymbol PlanCompiler::FindSymbol(const char* name) const {
  PlanSymbol result{};
  std::snprintf(result.name, sizeof result.name, "%s", name);
  result.value = -1;
  for (int i = 0; specials[i].name[0]; ++i)
    if (std::strcmp(specials[i].name, name) == 0) {
      result.value = specials[i].value;
      return result;
    }
  for (int i = 0; i < symbolCount; ++i)
    if (CompareNoCase(symbols[i].name, name) == 0) {
      result.value = symbols[i].value;
      return result;
    }
  return result;
}

// A file that cannot be opened adds no symbols and raises no error here; its ids then fail as bad
// plan ids when a plan uses them. Numbering restarts at 0 for each file.
void PlanCompiler::LoadIDFile(const char* path, int kind) {
  CDiskFile file;
  if (!file.Open(path, CDiskFile::kRead)) return;
  ReadText(file);
  file.Close();
  runningNumber = 0;
  char token[kTokenBuffer];
  switch (kind) {
    case kEnumIDs:
      // Numbers the names in each pair of braces from 0: "{ id_A, id_B }" and then "{ id_C }" give
      // 0, 1 and 0. Each token between the braces counts as a name, so these enums must not carry
      // "=" values.
      SkipPastBrace();
      while (NextToken(token)) {
        if (std::strcmp(token, "}") == 0) {
          runningNumber = 0;
          SkipPastBrace();
        } else {
          AddSymbol(token);
        }
      }
      break;
    case kAnimAssembly:
      SkipLine();
      while (NextToken(token)) {
        if (std::strncmp(token, "AA_", 3) == 0)
          AddSymbol(token);
        else
          SkipLine();
      }
      break;
    case kSoundList:
      while (position < textLength) {
        if (AtCommentStart()) SkipLine();
        if (!NextToken(token)) break;
        if (IsNumberToken(token))
          SkipLine();
        else
          AddSymbol((std::string("id_SND_") + token).c_str());
      }
      break;
    case kInfoBarList:
      while (position < textLength) {
        if (AtCommentStart()) {
          SkipLine();
          continue;
        }
        if (!NextToken(token)) break;
        AddSymbol((std::string("id_TXT_") + token).c_str());
        SkipLine();
      }
      break;
  }
}

// Starts from an empty table, so a repeated call does not add the names twice. The order of the
// files decides which value wins for a name found in two of them.
void PlanCompiler::LoadIDFiles() {
  symbolCount = 0;
  symbols[0] = PlanSymbol{"", -1};
  LoadIDFile("Data\\enumIDs.h", kEnumIDs);
  LoadIDFile("Data\\AnimData\\Animassm.txt", kAnimAssembly);
  LoadIDFile("Data\\Sndfiles.lst", kSoundList);
  LoadIDFile("Data\\Infobtxt.lst", kInfoBarList);
  symbols[symbolCount] = PlanSymbol{"", -1};
  // The buffer still holds the last id file read. Emptying it keeps a later Compile from taking
  // that list for a plan.
  text[0] = 0;
  textLength = 0;
  position = 0;
}

// Runs ahead of code generation so that a plan can refer to a behaviour or interactor declared
// further down. It emits no words and leaves the position at the end of the text, so Compile must
// rewind.
bool PlanCompiler::CollectDeclarations() {
  ClearNameTables();
  position = 0;
  int behaviors = 0;
  char token[kTokenBuffer];
  auto next = [&](char* t) {
    if (!NextToken(t)) t[0] = 0;
    return t[0] != 0;
  };
  while (NextToken(token)) {
    if (CompareNoCase(token, "DECLARE_LOCAL_REALS") == 0) {
      if (!next(token) || !IsIdOrNumber(token))
        throw std::string("Expected an argument enumerator.  First two args are id and string name.\n");
      uint32_t v = 0;
      // The count comes from the first argument: "_2_" or "2" expects two strings after it. An
      // identifier that is no number counts as 0. Names go in from slot 0, and the slot is the
      // index compiled into the words.
      int n = ParsePlanNumber(token, &v) ? static_cast<int32_t>(v) : 0;
      if (n > kMaxLocalReals) throw std::string("Too many local reals in LocalVar Declaration.\n");
      for (int i = 0; i < n; ++i) {
        if (!next(token) || !IsStringToken(token))
          throw std::string("Expected a string name in LocalVar Declaration.\n");
        StoreName(localRealNames[i], StringInner(token).c_str(), "Local real");
      }
    } else if (CompareNoCase(token, "DECLARE_BEHAVIOR") == 0) {
      if (!next(token) || !IsIdOrNumber(token)) throw std::string("Expected an argument enumerator.\n");
      if (!next(token) || !IsIdentifierToken(token)) throw std::string("Expected an id_BEH_ type id.\n");
      if (!next(token) || !IsStringToken(token))
        throw std::string("Expected a string name in Behavior Declaration.\n");
      if (behaviors >= kMaxBehaviors) throw std::string("Too many behaviors in plan.\n");
      StoreName(behaviorNames[behaviors], StringInner(token).c_str(), "Behavior");
      ++behaviors;
      // The counter has already moved on, so messages after the first declaration go to row 1,
      // after the second to row 2. Row 0 keeps those set before any behaviour.
      messageCounts[behaviors] = 0;
    } else if (CompareNoCase(token, "SET_MESSAGE_INTERACTOR") == 0) {
      if (!next(token) || !IsIdOrNumber(token)) throw std::string("Expected an argument enumerator.\n");
      if (!next(token) || !IsIdOrNumber(token)) throw std::string("Expected an id_MSG_ type id.\n");
      int& used = messageCounts[behaviors];
      if (used >= kMessagesPerRow) throw std::string("Too many message interactors in one behavior.\n");
      StoreName(messageNames[behaviors][used], token, "Message");
      ++used;
    } else if (CompareNoCase(token, "SET_INTERACTOR_PARAM") == 0) {
      if (!next(token) || !IsIdOrNumber(token)) throw std::string("Expected an argument enumerator.\n");
      // Only this parameter declares a name; other parameters are passed over here and handled in
      // CompileToken.
      if (next(token) && CompareNoCase(token, "id_SET_InteractorName") == 0) {
        if (!next(token) || !IsStringToken(token))
          throw std::string("Expected a string name in Behavior Declaration.\n");
        int used = InteractorCount();
        if (used >= kMaxInteractors) throw std::string("Too many interactor names in plan.\n");
        StoreName(interactorNames[used], StringInner(token).c_str(), "Interactor");
      }
    }
  }
  return true;
}

// Returns false once all kWordSize words are used. Callers pass that up, and Compile turns it into
// an exception.
bool PlanCompiler::Emit(uint32_t word) {
  if (wordCount >= kWordSize) return false;
  words[wordCount++] = word;
  return true;
}

// Writes the marker, one word for each character and a closing 0, so "go_on" takes seven words,
// with a space for the underscore. False means either a string that is too long or a full word
// array; the caller tells them apart by wordCount.
bool PlanCompiler::EmitString(const char* token) {
  if (!Emit(PLAN_STRING)) return false;
  int n = 0;
  for (const char* p = token + 1; *p && *p != '"'; ++p) {
    if (++n > PLAN_STRING_MAX) return false;
    if (!Emit(*p == '_' ? ' ' : static_cast<unsigned char>(*p))) return false;
  }
  return Emit(0);
}

// Handles one token. Each counter gives the distance from its keyword, which sets it to 0, so a
// value of 2 means the second token after it. That position decides what a string stands for. True
// also covers the end of the text; false means that the word array is full.
bool PlanCompiler::CompileToken() {
  char token[kTokenBuffer];
  if (!NextToken(token)) return true;
  C_BEH = static_cast<int16_t>(C_BEH + 1);
  C_CHB = static_cast<int16_t>(C_CHB + 1);
  C_COP = static_cast<int16_t>(C_COP + 1);
  C_SIP = static_cast<int16_t>(C_SIP + 1);
  C_DLR = static_cast<int16_t>(C_DLR + 1);

  if (IsIdentifierToken(token)) {
    PlanSymbol s = FindSymbol(token);
    if (s.value == -1) throw std::string("Bad plan id value: ") + First20(token);
    uint32_t value = static_cast<uint32_t>(s.value);
    // Characters 3 to 5 spelling "PRN", as in "id_PRN_X", mark an indirect value: the tag takes
    // the upper 16 bits and the symbol's low 16 bits stay below it.
    if (std::strlen(token) >= 6 && token[3] == 'P' && token[4] == 'R' && token[5] == 'N')
      value = INDIRECT_TAG << 16 | (value & 0xFFFFu);
    // The first token after DECLARE_LOCAL_REALS is the count that CollectDeclarations read, so an
    // identifier must be of the "_3_" kind here.
    if (C_DLR == 1 && !ParsePlanNumber(token, nullptr))
      throw std::string("expected arg enumeration of localvars.");
    return Emit(value);
  }
  if (IsNumberToken(token)) {
    uint32_t value;
    if (!ParsePlanNumber(token, &value)) throw std::string("Bad number in plan: ") + First20(token);
    return Emit(value);
  }
  if (IsStringToken(token)) {
    std::string name = StringInner(token);
    int i;
    // Local reals are tried first, then interactors, both before any position is looked at. A
    // declared name therefore becomes its tag and index wherever it appears, and a local real
    // hides an interactor of the same name.
    if ((i = FindName(localRealNames.get(), kMaxLocalReals, name.c_str())) >= 0)
      return Emit(LOCAL_REAL_TAG << 16 | static_cast<uint32_t>(i));
    if ((i = FindName(interactorNames.get(), kMaxInteractors, name.c_str())) >= 0)
      return Emit(NAMED_INTERACTOR_TAG << 16 | static_cast<uint32_t>(i));
    auto emitString = [&] {
      int before = wordCount;
      if (EmitString(token)) return true;
      // A full array returns false and aborts the parse. Otherwise the string was too long, so its
      // partly written words are taken back before the throw.
      if (wordCount >= kWordSize) return false;
      wordCount = before;
      throw std::string("Inability to read string: ") + token;
    };
    if (C_BEH == 3) return emitString();
    if (C_COP == 2) {
      // Kept for the next token, which names a behaviour inside that plan.
      std::snprintf(changeOfPlanName, sizeof changeOfPlanName, "%s", name.c_str());
      return emitString();
    }
    if (C_COP == 3) {
      // The behaviour's index depends on the order of declarations in the other plan, so a second
      // compiler reads that plan and leaves this one's text and tables alone. It only collects
      // declarations, so two plans that change to each other do not recurse.
      auto other = std::make_unique<PlanCompiler>();
      other->LoadIDFiles();
      other->LoadTextPlan(ownerIndex, changeOfPlanName);
      other->CollectDeclarations();
      i = FindName(other->behaviorNames.get(), kMaxBehaviors, name.c_str());
      if (i < 0) throw std::string("Could not find behavior named: ") + name;
      return Emit(static_cast<uint32_t>(i));
    }
    if (C_CHB == 2) {
      i = FindName(behaviorNames.get(), kMaxBehaviors, name.c_str());
      if (i < 0) throw std::string("Could not find behavior named: ") + name;
      return Emit(static_cast<uint32_t>(i));
    }
    // Interactor names were tried above, so a string in this position that gets here was never
    // declared.
    if (C_SIP == 3) throw std::string("Could not find interactor named: ") + name;
    return emitString();
  }
  for (int k = 0; keywords[k].name[0]; ++k) {
    if (std::strcmp(keywords[k].name, token) != 0) continue;
    if (!Emit(keywords[k].marker) || !Emit(keywords[k].opcode)) return false;
    switch (keywords[k].opcode) {
      case DECLARE_BEHAVIOR: C_BEH = 0; break;
      case CHANGE_TO_BEHAVIOR: C_CHB = 0; break;
      case CHANGE_OF_PLAN: C_COP = 0; break;
      case SET_INTERACTOR_PARAM: C_SIP = 0; break;
      case DECLARE_LOCAL_REALS: C_DLR = 0; break;
      default: break;
    }
    return true;
  }
  // Words that are no keyword, and "}", produce no output and no error.
  return true;
}

bool PlanCompiler::Compile() {
  // 100 is beyond the positions tested in CompileToken, so a string ahead of the first keyword is
  // not taken for an argument.
  C_BEH = C_CHB = C_COP = C_SIP = C_DLR = 100;
  CollectDeclarations();
  // The first pass has run to the end of the text, so the second starts again from the top.
  position = 0;
  wordCount = 0;
  while (position < textLength)
    if (!CompileToken()) throw std::string("Aborting Plan Parse.\n");
  return true;
}

// Writes just the words in use, beside the source under the same name. Call it after Compile has
// returned; Compile throws on failure, which leaves an existing file as it was.
void PlanCompiler::WriteBinaryPlan(const char* name) {
  std::string path = ProgramFolder(nullptr) + "Data\\Plans\\" + name + ".pbn";
  if (!WritePlanWordsFile(path, words.get(), static_cast<size_t>(wordCount)))
    throw std::string("Cannot open binary plan file. Is it locked?\n");
}
