// Signatures of the REAPER functions the extension fetches by name through GetFunc.
// The simulated host serves each of them with exactly this type.
#pragma once

#include "reaper/sdk/reaper_plugin.h"

namespace vlt3::reaper::sdk {

// Redraw and UI refresh.
using UpdateArrangeFn = void (*)();
using UpdateTimelineFn = void (*)();
using PreventUIRefreshFn = void (*)(int prevent_count);

// Undo.
using Undo_BeginBlock2Fn = void (*)(ReaProject* proj);
using Undo_EndBlock2Fn = void (*)(ReaProject* proj, const char* descchange, int extraflags);
using Undo_OnStateChange2Fn = void (*)(ReaProject* proj, const char* descchange);
using Undo_OnStateChangeEx2Fn = void (*)(ReaProject* proj, const char* descchange, int whichStates,
                                         int trackparm);
using Undo_CanUndo2Fn = const char* (*)(ReaProject* proj);
using Undo_CanRedo2Fn = const char* (*)(ReaProject* proj);
using Undo_DoUndo2Fn = int (*)(ReaProject* proj);
using Undo_DoRedo2Fn = int (*)(ReaProject* proj);

// Projects.
using EnumProjectsFn = ReaProject* (*)(int idx, char* projfnOutOptional, int projfnOutOptional_sz);
using Main_SaveProjectFn = void (*)(ReaProject* proj, bool forceSaveAsInOptional);
using MarkProjectDirtyFn = void (*)(ReaProject* proj);
using IsProjectDirtyFn = int (*)(ReaProject* proj);
using GetProjectStateChangeCountFn = int (*)(ReaProject* proj);
using GetCurrentProjectInLoadSaveFn = ReaProject* (*)();

// Host and actions.
using GetAppVersionFn = const char* (*)();
using GetMainHwndFn = struct HWND__* (*)();
using SectionFromUniqueIDFn = KbdSectionInfo* (*)(int uniqueID);
using NamedCommandLookupFn = int (*)(const char* command_name);
using CountActionShortcutsFn = int (*)(KbdSectionInfo* section, int cmdID);
using GetActionShortcutDescFn = bool (*)(KbdSectionInfo* section, int cmdID, int shortcutidx,
                                         char* descOut, int descOut_sz);
using ShowMessageBoxFn = int (*)(const char* msg, const char* title, int type);
using PluginRegisterFn = int (*)(const char* name, void* infostruct);
using AddExtensionsMainMenuFn = bool (*)();
using time_preciseFn = double (*)();

// Time map and transport.
using TimeMap_curFrameRateFn = double (*)(ReaProject* proj, bool* dropFrameOut);
using GetProjectTimeOffsetFn = double (*)(ReaProject* proj, bool rndframe);
using projectconfig_var_getoffsFn = int (*)(const char* name, int* szOut);
using projectconfig_var_addrFn = void* (*)(ReaProject* proj, int idx);
using GetCursorPositionFn = double (*)();
using GetSet_ArrangeView2Fn = void (*)(ReaProject* proj, bool isSet, int screen_x_start,
                                       int screen_x_end, double* start_timeInOut,
                                       double* end_timeInOut);
using SnapToGridFn = double (*)(ReaProject* project, double time_pos);
using TimeMap2_timeToBeatsFn = double (*)(ReaProject* proj, double tpos, int* measuresOut,
                                          int* cmlOut, double* fullbeatsOut, int* cdenomOut);
using TimeMap_GetMeasureInfoFn = double (*)(ReaProject* proj, int measure, double* qn_startOut,
                                            double* qn_endOut, int* timesig_numOut,
                                            int* timesig_denomOut, double* tempoOut);
using GetSet_LoopTimeRange2Fn = void (*)(ReaProject* proj, bool isSet, bool isLoop,
                                         double* startOut, double* endOut, bool allowautoseek);
using SetEditCurPosFn = void (*)(double time, bool moveview, bool seekplay);
using GetPlayStateFn = int (*)();
using GetPlayPositionFn = double (*)();
using format_timestr_posFn = void (*)(double tpos, char* buf, int buf_sz, int modeoverride);

// Tracks.
using CountTracksFn = int (*)(ReaProject* proj);
using GetTrackFn = MediaTrack* (*)(ReaProject* proj, int trackidx);
using GetSelectedTrackFn = MediaTrack* (*)(ReaProject* proj, int seltrackidx);
using SetOnlyTrackSelectedFn = void (*)(MediaTrack* track);
using GetMediaTrackInfo_ValueFn = double (*)(MediaTrack* tr, const char* parmname);
using GetTrackGUIDFn = GUID* (*)(MediaTrack* tr);
using guidToStringFn = void (*)(const GUID* g, char* destNeed64);
using GetSetMediaTrackInfo_StringFn = bool (*)(MediaTrack* tr, const char* parmname,
                                               char* stringNeedBig, bool setNewValue);

// Ext-state and resources.
using HasExtStateFn = bool (*)(const char* section, const char* key);
using GetExtStateFn = const char* (*)(const char* section, const char* key);
using SetExtStateFn = void (*)(const char* section, const char* key, const char* value,
                               bool persist);
using DeleteExtStateFn = void (*)(const char* section, const char* key, bool persist);
using GetResourcePathFn = const char* (*)();
using GetProjExtStateFn = int (*)(ReaProject* proj, const char* extname, const char* key,
                                  char* valOutNeedBig, int valOutNeedBig_sz);
using SetProjExtStateFn = int (*)(ReaProject* proj, const char* extname, const char* key,
                                  const char* value);

// Markers, regions and ruler lanes.
using GetNumRegionsOrMarkersFn = int (*)(ReaProject* proj);
using GetRegionOrMarkerFn = ProjectMarker* (*)(ReaProject* proj, int idx, const char* guidStr);
using GetRegionOrMarkerInfo_ValueFn = double (*)(ReaProject* proj, ProjectMarker* marker,
                                                 const char* parmname);
// The result comes back in the floating-point register; its meaning is undocumented.
using SetRegionOrMarkerInfo_ValueFn = double (*)(ReaProject* proj, ProjectMarker* marker,
                                                 const char* parmname, double newValue);
// Colours REAPER stores: Windows' RGB order on Windows, red in bits 16-23 elsewhere.
using ColorToNativeFn = int (*)(int r, int g, int b);
using ColorFromNativeFn = void (*)(int col, int* rOut, int* gOut, int* bOut);
using GetSetRegionOrMarkerInfo_StringFn = bool (*)(ReaProject* proj, ProjectMarker* marker,
                                                   const char* parmname, char* stringNeedBig,
                                                   bool setNewValue);
using AddProjectMarker2Fn = int (*)(ReaProject* proj, bool isrgn, double pos, double rgnend,
                                    const char* name, int wantidx, int color);
using DeleteProjectMarkerByIndexFn = bool (*)(ReaProject* proj, int markrgnidx);
using GetSetProjectInfoFn = double (*)(ReaProject* project, const char* desc, double value,
                                       bool is_set);
using GetSetProjectInfo_StringFn = bool (*)(ReaProject* project, const char* desc,
                                            char* valuestrNeedBig, bool is_set);

}  // namespace vlt3::reaper::sdk
