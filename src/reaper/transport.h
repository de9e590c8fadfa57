// Transport, time map, time selection and undo wrappers. Positions exchanged here are in
// extension time: REAPER's timeline seconds plus the project time offset.
#pragma once

namespace vlt3::reaper {

double GetCursorPosition(double fallback);
double GetPlayPosition(double fallback);
// REAPER's play state bits; bit 0 is playing. 0 without REAPER's function.
int GetPlayState();
// The play position while playing, else the edit cursor.
double GetCurrentMarkPosition(double fallback);
bool SetEditCursorPosition(double position, bool moveView, bool seekPlayback);
double GetProjectStartOffset(bool roundedToFrame, double fallback);

// These pass positions through unchanged.
double SnapToGrid(double position, double fallback);
int GetMeasureIndexAtTime(double position, int fallback);
double GetMeasureStartTime(int measure, double fallback);
void FormatTime(double position, char* buffer, int bufferSize, int mode);

// False with 0 and 0 when there is no time selection (start not before end).
bool GetTimeSelection(double* start, double* end);
bool SetTimeSelection(double start, double end, bool loop);
bool SetTimeSelectionWithUndo(const char* description, double start, double end);
bool ClearTimeSelection(double position);

bool DoUndo();
bool DoRedo();

}  // namespace vlt3::reaper
