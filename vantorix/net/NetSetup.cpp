// The positions of the network game and DirectPlay's result names.
#include "net/NetSetup.h"

#include "net/NetSession.h"
#include "shell/AppErrors.h"
#include "shell/Application.h"

// Two lookups shared by the set-up code, and the list of networked static objects. The table is
// indexed by position number, so its rows must keep their order: the set-up dialog takes the name
// of an unnamed position from it, and for positions 1 to 4 the control it ticks when that player
// is ready. The other lookup turns a DirectPlay result into its name for the messages.
const NetPositionEntry NetPositions[16] = {
    {102, "Reserved      ", -1}, {1, "Away Striker", 1230}, {0, "Home Striker", 1228}, {3, "Away Defender", 1231},
    {2, "Home Defender", 1229},  {5, "Away Goalie", -1},    {4, "Home Goalie", -1},    {6, "Rok", -1},
    {23, "Ref (God)", -1},       {54, "Mine", -1},          {55, "Swarf", -1},         {102, "Reserved B", -1},
    {102, "Reserved C", -1},     {102, "Reserved D", -1},   {102, "Reserved E", -1},   {0, "Packet Carrier", 0},
};

NetObjectList netStaticObjects;

const char* DPErrorName(HRESULT code) {
  static const struct {
    // Unsigned, because failure codes such as 0x88770005 do not fit a signed 32-bit value and
    // would be a narrowing error in the braces. The search casts the signed HRESULT to match.
    uint32_t code;
    const char* name;
  } names[] = {
      {0x00000000, "DP_OK"},
      {0x88770005, "DPERR_ALREADYINITIALIZED"},
      {0x8877000A, "DPERR_ACCESSDENIED"},
      {0x88770014, "DPERR_ACTIVEPLAYERS"},
      {0x8877001E, "DPERR_BUFFERTOOSMALL"},
      {0x88770028, "DPERR_CANTADDPLAYER"},
      {0x88770032, "DPERR_CANTCREATEGROUP"},
      {0x8877003C, "DPERR_CANTCREATEPLAYER"},
      {0x88770046, "DPERR_CANTCREATESESSION"},
      {0x88770050, "DPERR_CAPSNOTAVAILABLEYET"},
      {0x8877005A, "DPERR_EXCEPTION"},
      {0x80004005, "DPERR_GENERIC"},
      {0x88770078, "DPERR_INVALIDFLAGS"},
      {0x88770082, "DPERR_INVALIDOBJECT"},
      {0x80070057, "DPERR_INVALIDPARAM"},
      {0x88770096, "DPERR_INVALIDPLAYER"},
      {0x887700A0, "DPERR_NOCAPS"},
      {0x887700AA, "DPERR_NOCONNECTION"},
      {0x8007000E, "DPERR_NOMEMORY"},
      {0x887700BE, "DPERR_NOMESSAGES"},
      {0x887700C8, "DPERR_NONAMESERVERFOUND"},
      {0x887700D2, "DPERR_NOPLAYERS"},
      {0x887700DC, "DPERR_NOSESSIONS"},
      {0x887700E6, "DPERR_SENDTOOBIG"},
      {0x887700F0, "DPERR_TIMEOUT"},
      {0x887700FA, "DPERR_UNAVAILABLE"},
      {0x80004001, "DPERR_UNSUPPORTED"},
      {0x8877010E, "DPERR_BUSY"},
      {0x88770118, "DPERR_USERCANCEL"},
  };
  for (const auto& n : names)
    if (n.code == static_cast<uint32_t>(code)) return n.name;
  return "unknown error";
}
