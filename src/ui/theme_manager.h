// The process-wide theme: the eleven colours (REAPER's theme or the dark palette), the user's
// interface scale, the DPI and the four fonts, each as a native font for the device-context
// backend and a cached font for the bitmap backend. User-interface thread only.
#pragma once

#include <memory>
#include <string>

#include "ui/drawing_backend.h"
#include "ui/theme_palette.h"

struct reaper_plugin_info_t;
class LICE_CachedFont;

namespace vlt3::ui {

enum class ThemeMode : std::int32_t {
  kReaper = 0,
  kDark = 1,
};

inline constexpr int kFontRoleCount = 4;
inline constexpr const char* kThemeModeEnvironmentVariable = "VLT3_THEME_MODE";

class ThemeManager {
 public:
  using TextReader = std::string (*)();
  using TextWriter = void (*)(const char* text);
  using GetColorThemeStructFn = void* (*)(int* size);
  using GscMainWndFn = int (*)(int colorIndex);
  using GetLastColorThemeFileFn = const char* (*)();

  // First member, so the manager serves as its colours.
  ThemeColors colors;

  static ThemeManager& Get();
  static void InitAPI(reaper_plugin_info_t* rec);
  static void SetThemeModePersistence(TextReader reader, TextWriter writer);
  static void SetUserScalePersistence(TextReader reader, TextWriter writer);

  ThemeManager();
  ~ThemeManager();
  ThemeManager(const ThemeManager&) = delete;
  ThemeManager& operator=(const ThemeManager&) = delete;

  void Refresh();
  void SetThemeMode(ThemeMode mode, bool persist);
  ThemeMode GetThemeMode() const { return mode_; }
  static ThemeMode ParseThemeMode(const char* text);
  static const char* ThemeModeName(ThemeMode mode);

  void ResolveDarkTheme();
  void ResolveReaperTheme();
  void ResolveFallbackSystemTheme();

  // Clamped to 50..200; false (and nothing written) when that is the current scale.
  bool SetUserScalePercent(int percent, bool persist);
  int GetUserScalePercent() const { return userScalePercent_; }
  void InitDpi(HWND window);
  void EnsureFonts();
  int GetDpi() const { return dpi_; }
  // MulDiv(value, dpi, 96), rounded to nearest.
  int Dpi(int value) const;

  static ColorWord ContrastTextColor(ColorWord color);

  // The fonts of a role, null for other roles or while the fonts are not made.
  HFONT GetNativeFont(BackendFontRole role) const;
  LICE_CachedFont* GetCachedFont(BackendFontRole role) const;
  bool AreFontsValid() const { return fontsValid_; }

  void Shutdown();

  // Forgets the loaded mode and scale, the REAPER functions and callbacks, and restores the
  // constructed state; for tests that need a fresh process.
  void ResetForTesting();
  static void SetReaperFunctionsForTesting(GetColorThemeStructFn colorTheme,
                                           GscMainWndFn gscMainWnd,
                                           GetLastColorThemeFileFn lastThemeFile);

 private:
  void LoadPersistedThemeMode();
  void ReleaseNativeFonts();

  int dpi_ = 96;
  int userScalePercent_ = 100;
  bool scaleLoaded_ = false;
  ThemeMode mode_ = ThemeMode::kDark;
  bool modeLoaded_ = false;
  HFONT nativeFonts_[kFontRoleCount] = {};
  std::unique_ptr<LICE_CachedFont> cachedFonts_[kFontRoleCount];
  bool fontsValid_ = false;
};

// Reads the leading decimal number of a stored scale text with an overflow check: false for
// a text without one or one beyond the int range.
bool TryReadLeadingScalePercent(const char* text, int& percent);

// A native font of a face, character height in pixels and weight (the macOS side: every other
// creation parameter 0), and its release.
HFONT CreateNativeRoleFont(const char* face, int height, int weight);
void DeleteNativeRoleFont(HFONT font);

// Win32's MulDiv: a * b / c rounded to nearest (halves away from zero); -1 when c is 0.
int MulDiv(int a, int b, int c);

}  // namespace vlt3::ui
