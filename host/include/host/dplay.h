// DirectPlay: sessions of players that exchange messages. The host offers two
// service providers over TCP: one between processes on 127.0.0.1, and "TCP/IP"
// between computers (HOST_DPLAY_BIND: the address to listen on and speak from;
// HOST_DPLAY_ADDRESS: where to look for games, else a dialog asks; HOST_DPLAY_PORT:
// the first of the 16 ports). "dplay.dll" exports DirectPlayCreate (ordinal 1) and
// DirectPlayEnumerate (ordinal 2).
#pragma once

#include "host/unknwn.h"
#include "host/wintypes.h"

typedef DWORD DPID;
typedef DPID* LPDPID;

#define DPID_SYSMSG 0      // sender of the system messages
#define DPID_ALLPLAYERS 0  // destination: every player of the session, the sender too

#define MAKE_DPHRESULT(code) ((HRESULT)(0x88770000L | (code)))
#define DP_OK S_OK
#define DPERR_ALREADYINITIALIZED MAKE_DPHRESULT(5)
#define DPERR_ACCESSDENIED MAKE_DPHRESULT(10)
#define DPERR_ACTIVEPLAYERS MAKE_DPHRESULT(20)
#define DPERR_BUFFERTOOSMALL MAKE_DPHRESULT(30)
#define DPERR_CANTADDPLAYER MAKE_DPHRESULT(40)
#define DPERR_CANTCREATEPLAYER MAKE_DPHRESULT(60)
#define DPERR_CANTCREATESESSION MAKE_DPHRESULT(70)
#define DPERR_GENERIC E_FAIL
#define DPERR_INVALIDFLAGS MAKE_DPHRESULT(120)
#define DPERR_INVALIDOBJECT MAKE_DPHRESULT(130)
#define DPERR_INVALIDPARAMS E_INVALIDARG
#define DPERR_INVALIDPLAYER MAKE_DPHRESULT(150)
#define DPERR_NOCONNECTION MAKE_DPHRESULT(170)
#define DPERR_NOMESSAGES MAKE_DPHRESULT(190)
#define DPERR_NOSESSIONS MAKE_DPHRESULT(220)
#define DPERR_SENDTOOBIG MAKE_DPHRESULT(230)
#define DPERR_UNAVAILABLE MAKE_DPHRESULT(250)
#define DPERR_USERCANCEL MAKE_DPHRESULT(280)

// Open's session flags.
#define DPOPEN_OPENSESSION 0x00000001
#define DPOPEN_CREATESESSION 0x00000002

// Receive's flags.
#define DPRECEIVE_ALL 0x00000001
#define DPRECEIVE_TOPLAYER 0x00000002
#define DPRECEIVE_FROMPLAYER 0x00000004
#define DPRECEIVE_PEEK 0x00000008

// EnumSessions: the callback's flag on its last call, when the time-out has passed.
#define DPESC_TIMEDOUT 0x00000001

#define DPLONGNAMELEN 52
#define DPSHORTNAMELEN 20
#define DPSESSIONNAMELEN 32
#define DPPASSWORDLEN 32

// System messages (sender DPID_SYSMSG): the first 32-bit word is the type.
#define DPSYS_ADDPLAYER 0x0003
#define DPSYS_DELETEPLAYER 0x0005

#define DPPLAYERTYPE_PLAYER 0x00000000

// 124 bytes.
typedef struct {
  DWORD dwSize;
  GUID guidSession;  // the application's GUID
  DWORD dwSession;
  DWORD dwMaxPlayers;
  DWORD dwCurrentPlayers;
  DWORD dwFlags;
  char szSessionName[DPSESSIONNAMELEN];
  DWORD dwReserved1;
  char szPassword[DPPASSWORDLEN];
  DWORD dwReserved2;
  DWORD dwUser1;
  DWORD dwUser2;
  DWORD dwUser3;
  DWORD dwUser4;
} DPSESSIONDESC, *LPDPSESSIONDESC;

// 84 bytes: type, player type, id, players in the group, short and long names.
typedef struct {
  DWORD dwType;
  DWORD dwPlayerType;
  DPID dpId;
  DWORD dwCurrentPlayers;
  char szShortName[DPSHORTNAMELEN];
  char szLongName[DPLONGNAMELEN];
} DPMSG_ADDPLAYER;

// 8 bytes: type and id.
typedef struct {
  DWORD dwType;
  DPID dpId;
} DPMSG_DELETEPLAYER;

typedef BOOL(CALLBACK* LPDPENUMDPCALLBACK)(LPGUID provider, LPSTR name, DWORD major, DWORD minor, LPVOID context);
typedef BOOL(CALLBACK* LPDPENUMSESSIONSCALLBACK)(LPDPSESSIONDESC session, LPVOID context, LPDWORD timeoutMs,
                                                 DWORD flags);
typedef BOOL(CALLBACK* LPDPENUMPLAYERSCALLBACK)(DPID id, LPSTR friendlyName, LPSTR formalName, DWORD flags,
                                                LPVOID context);

struct IDirectPlay : IUnknown {
  virtual HRESULT Close() = 0;
  // A new player of this machine; *event is a manual-reset event that is set for
  // each message that arrives for it.
  virtual HRESULT CreatePlayer(LPDPID id, LPSTR friendlyName, LPSTR formalName, LPHANDLE event) = 0;
  virtual HRESULT DestroyPlayer(DPID id) = 0;
  virtual HRESULT EnumPlayers(DWORD session, LPDPENUMPLAYERSCALLBACK callback, LPVOID context, DWORD flags) = 0;
  // Asks each session of the application (session->guidSession, all when zero) for
  // its description; the callback is called once more with DPESC_TIMEDOUT.
  virtual HRESULT EnumSessions(LPDPSESSIONDESC session, DWORD timeoutMs, LPDPENUMSESSIONSCALLBACK callback,
                               LPVOID context, DWORD flags) = 0;
  virtual HRESULT GetMessageCount(DPID id, LPDWORD count) = 0;
  // Creates a session (DPOPEN_CREATESESSION) or joins the one named by dwSession
  // (DPOPEN_OPENSESSION).
  virtual HRESULT Open(LPDPSESSIONDESC session) = 0;
  virtual HRESULT Receive(LPDPID from, LPDPID to, DWORD flags, LPVOID data, LPDWORD size) = 0;
  virtual HRESULT Send(DPID from, DPID to, DWORD flags, LPVOID data, DWORD size) = 0;

 protected:
  ~IDirectPlay() = default;
};
typedef IDirectPlay* LPDIRECTPLAY;

// The service providers the host offers, in the order DirectPlayEnumerate lists them.
extern const GUID DPSPGUID_TCPLOCAL;
extern const GUID DPSPGUID_TCPIP;

HRESULT WINAPI DirectPlayEnumerate(LPDPENUMDPCALLBACK callback, LPVOID context);
HRESULT WINAPI DirectPlayCreate(LPGUID provider, LPDIRECTPLAY* out, IUnknown* outer);
typedef HRESULT(WINAPI* LPDIRECTPLAYENUMERATE)(LPDPENUMDPCALLBACK callback, LPVOID context);
typedef HRESULT(WINAPI* LPDIRECTPLAYCREATE)(LPGUID provider, LPDIRECTPLAY* out, IUnknown* outer);
