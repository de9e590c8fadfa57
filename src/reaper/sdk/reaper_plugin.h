// Our own declarations of REAPER's extension calling interface. The layouts follow REAPER's
// documented conventions so that the Windows build stays loadable by the real REAPER.
#pragma once

#ifdef _WIN32
#include <windows.h>
#define REAPER_PLUGIN_DLL_EXPORT __declspec(dllexport)
#define REAPER_PLUGIN_HINSTANCE HINSTANCE
#else
#define REAPER_PLUGIN_DLL_EXPORT __attribute__((visibility("default")))
#define REAPER_PLUGIN_HINSTANCE void*
#ifndef GUID_DEFINED
#define GUID_DEFINED
typedef struct _GUID {
  unsigned int Data1;
  unsigned short Data2;
  unsigned short Data3;
  unsigned char Data4[8];
} GUID;
#endif
#endif

// Window handles and messages are only passed through; the Win32 header (or its stand-in)
// completes these types where they are used.
struct HWND__;
struct tagMSG;

#define REAPER_PLUGIN_VERSION 0x20E

// Opaque handles REAPER hands out.
class ReaProject;
class MediaTrack;
class ProjectMarker;
struct KbdSectionInfo;

// Undo-state categories of Undo_EndBlock2 / Undo_OnStateChangeEx2.
#define UNDO_STATE_ALL -1
#define UNDO_STATE_TRACKCFG 1
#define UNDO_STATE_FX 2
#define UNDO_STATE_ITEMS 4
#define UNDO_STATE_MISCCFG 8

typedef struct reaper_plugin_info_t {
  int caller_version;
  struct HWND__* hwnd_main;
  int (*Register)(const char* name, void* infostruct);
  void* (*GetFunc)(const char* name);
} reaper_plugin_info_t;

typedef int (*ReaperPluginEntryProc)(REAPER_PLUGIN_HINSTANCE instance, reaper_plugin_info_t* rec);

// REAPER's reader/writer of project-state lines, handed to project-config handlers.
#if defined(_WIN32) && !defined(_MSC_VER)
// REAPER's Windows build lays its C++ interfaces out as MSVC does: the virtual destructor takes
// one slot there and two under MinGW's ABI, which would send every call one slot off. The
// placeholder holds the destructor's slot; the object is never deleted through this type.
class ProjectStateContext {
 public:
  virtual void DeletingDestructorSlot(unsigned /*flags*/) {}
#else
class ProjectStateContext {
 public:
  virtual ~ProjectStateContext() {}
#endif
  virtual void AddLine(const char* fmt, ...)
#ifdef __GNUC__
      __attribute__((format(printf, 2, 3)))
#endif
      = 0;
  // 0 when a line was read, non-zero when there is no further line.
  virtual int GetLine(char* buf, int buflen) = 0;
  virtual long long GetOutputSize() = 0;
  virtual int GetTempFlag() = 0;
  virtual void SetTempFlag(int flag) = 0;
#if defined(_WIN32) && !defined(_MSC_VER)

 protected:
  ~ProjectStateContext() = default;
#endif
};

// Registered under "projectconfig".
typedef struct project_config_extension_t {
  bool (*ProcessExtensionLine)(const char* line, ProjectStateContext* ctx, bool isUndo,
                               struct project_config_extension_t* reg);
  void (*SaveExtensionConfig)(ProjectStateContext* ctx, bool isUndo,
                              struct project_config_extension_t* reg);
  void (*BeginLoadProjectState)(bool isUndo, struct project_config_extension_t* reg);
  void* userData;
} project_config_extension_t;

// Registered under "gaccel": a default key for a command. The key record has the layout of
// Win32's ACCEL (flags byte, key, command id).
typedef struct gaccel_register_t {
  struct {
    unsigned char fVirt;
    unsigned short key;
    unsigned short cmd;
  } accel;
  const char* desc;
} gaccel_register_t;

// Registered under "accelerator". translateAccel returns 0 to pass the key on, 1 to eat it,
// -1 to hand it to the window it was meant for.
typedef struct accelerator_register_t {
  int (*translateAccel)(struct tagMSG* msg, struct accelerator_register_t* ctx);
  bool isLocal;
  void* user;
} accelerator_register_t;

// Callbacks registered under "hookcommand", "hookcommand2", "toggleaction" and
// "hookcustommenu".
typedef bool (*HookCommandProc)(int command, int flag);
typedef bool (*HookCommand2Proc)(KbdSectionInfo* section, int command, int val, int valhw,
                                 int relmode, struct HWND__* hwnd);
typedef int (*ToggleActionProc)(int command_id);
typedef void (*HookCustomMenuProc)(const char* menuidstr, void* menu, int flag);
