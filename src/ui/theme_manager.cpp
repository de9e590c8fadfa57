/*
 * Chooses the UI's colours and builds its fonts for the user's scale, both held by one
 * process-wide manager. Refresh settles the colour mode, then fills colors with the dark palette
 * or from REAPER's theme block; InitDpi settles the scale, then makes a native and a cached font
 * per role. Mode and scale are read from storage once, on first use, unless a setter ran earlier.
 * The storage hooks therefore have to be installed before the first Refresh or InitDpi, as a
 * reader installed later is not asked.
 */
#include "ui/theme_manager.h"

#include <strings.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/gfx/cached_font.h"
#include "platform/gfx/draw.h"
#include "reaper/sdk/reaper_plugin.h"
#include "ui/decimal_text.h"

namespace vlt3::ui {
namespace {

// The table of these is indexed by the numeric value of BackendFontRole, so its order must follow
// that enum.
struct FontRoleSpec {
  const char* face;
  int size;  // pixels at 96 DPI
  int weight;
};

// DejaVu takes the place of the macOS system faces here.
constexpr FontRoleSpec kFontRoles[kFontRoleCount] = {
    {"DejaVu Sans", 10, 400},
    {"DejaVu Sans", 13, 400},
    {"DejaVu Sans", 14, 600},
    {"DejaVu Sans Mono", 12, 400},
};

struct ClassState {
  ThemeManager::GetColorThemeStructFn getColorThemeStruct = nullptr;
  ThemeManager::GscMainWndFn gscMainWnd = nullptr;
  ThemeManager::GetLastColorThemeFileFn getLastColorThemeFile = nullptr;
  ThemeManager::TextReader themeModeReader = nullptr;
  ThemeManager::TextWriter themeModeWriter = nullptr;
  ThemeManager::TextReader userScaleReader = nullptr;
  ThemeManager::TextWriter userScaleWriter = nullptr;
};

// A function-local static is built on first use, so the hooks can be installed before the manager
// exists.
ClassState& State() {
  static ClassState state;
  return state;
}

}  // namespace

// Rounds to nearest, with halves away from zero: MulDiv(10, 120, 96) is 1200 / 96 = 12 remainder
// 48, and twice 48 reaches 96, so the result is 13. The product is taken in 64 bits so it can't
// overflow, and a quotient too large for int is clamped.
int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const long long product = static_cast<long long>(a) * b;
  long long q = product / c;
  const long long r = product % c;
  if (2 * std::llabs(r) >= std::llabs(static_cast<long long>(c))) {
    // The sign comes from the operands because a quotient truncated to 0 has lost it: -1 * 1 / 2
    // must give -1.
    q += ((product < 0) != (c < 0)) ? -1 : 1;
  }
  return static_cast<int>(std::clamp<long long>(q, INT_MIN, INT_MAX));
}

// Text after the number is ignored, so " +125%" gives 125. On failure, including a number too
// large for int, percent is left untouched. The range is the caller's to check.
bool TryReadLeadingScalePercent(const char* text, int& percent) {
  if (text == nullptr) return false;
  std::string_view view(text);
  while (!view.empty() && IsCWhiteSpace(view.front())) view.remove_prefix(1);
  // from_chars accepts a minus sign but not a plus.
  if (!view.empty() && view.front() == '+') view.remove_prefix(1);
  int value = 0;
  const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
  if (error != std::errc() || end == view.data()) return false;
  percent = value;
  return true;
}

ThemeManager& ThemeManager::Get() {
  static ThemeManager instance;
  return instance;
}

void ThemeManager::InitAPI(reaper_plugin_info_t* rec) {
  ClassState& state = State();
  // Without a usable host the REAPER functions are cleared, which sends ResolveReaperTheme to its
  // fallback; the storage hooks stay installed.
  if (rec == nullptr || rec->GetFunc == nullptr) {
    state.getColorThemeStruct = nullptr;
    state.gscMainWnd = nullptr;
    state.getLastColorThemeFile = nullptr;
    return;
  }
  state.getColorThemeStruct =
      reinterpret_cast<GetColorThemeStructFn>(rec->GetFunc("GetColorThemeStruct"));
  state.gscMainWnd = reinterpret_cast<GscMainWndFn>(rec->GetFunc("GSC_mainwnd"));
  state.getLastColorThemeFile =
      reinterpret_cast<GetLastColorThemeFileFn>(rec->GetFunc("GetLastColorThemeFile"));
}

void ThemeManager::SetReaperFunctionsForTesting(GetColorThemeStructFn colorTheme,
                                                GscMainWndFn gscMainWnd,
                                                GetLastColorThemeFileFn lastThemeFile) {
  State().getColorThemeStruct = colorTheme;
  State().gscMainWnd = gscMainWnd;
  State().getLastColorThemeFile = lastThemeFile;
}

void ThemeManager::SetThemeModePersistence(TextReader reader, TextWriter writer) {
  State().themeModeReader = reader;
  State().themeModeWriter = writer;
}

void ThemeManager::SetUserScalePersistence(TextReader reader, TextWriter writer) {
  State().userScaleReader = reader;
  State().userScaleWriter = writer;
}

ThemeManager::ThemeManager() { SetDarkPalette(colors); }

ThemeManager::~ThemeManager() { Shutdown(); }

ThemeMode ThemeManager::ParseThemeMode(const char* text) {
  if (text != nullptr && strcasecmp(text, "dark") == 0) return ThemeMode::kDark;
  return ThemeMode::kReaper;
}

const char* ThemeManager::ThemeModeName(ThemeMode mode) {
  return mode == ThemeMode::kDark ? "dark" : "reaper";
}

void ThemeManager::LoadPersistedThemeMode() {
  if (modeLoaded_) return;
  modeLoaded_ = true;
  // A non-empty environment value beats the stored mode, and anything in it other than "dark"
  // selects kReaper.
  if (const char* env = std::getenv(kThemeModeEnvironmentVariable); env != nullptr && *env) {
    mode_ = ParseThemeMode(env);
    return;
  }
  if (State().themeModeReader != nullptr) {
    const std::string stored = State().themeModeReader();
    if (!stored.empty()) mode_ = ParseThemeMode(stored.c_str());
  }
}

void ThemeManager::Refresh() {
  LoadPersistedThemeMode();
  if (mode_ == ThemeMode::kDark) {
    ResolveDarkTheme();
  } else {
    ResolveReaperTheme();
  }
}

void ThemeManager::SetThemeMode(ThemeMode mode, bool persist) {
  mode_ = mode;
  // Keeps a later Refresh from replacing this choice with the environment or stored mode.
  modeLoaded_ = true;
  if (persist && State().themeModeWriter != nullptr) State().themeModeWriter(ThemeModeName(mode));
  if (mode_ == ThemeMode::kDark) {
    ResolveDarkTheme();
  } else {
    ResolveReaperTheme();
  }
}

void ThemeManager::ResolveDarkTheme() { SetDarkPalette(colors); }

void ThemeManager::ResolveReaperTheme() {
  const ClassState& state = State();
  if (state.getLastColorThemeFile != nullptr) {
    const char* name = state.getLastColorThemeFile();
    if (name != nullptr && strcasecmp(name, "<classic>") == 0) {
      ResolveFallbackSystemTheme();
      return;
    }
  }
  if (state.getColorThemeStruct == nullptr) {
    ResolveFallbackSystemTheme();
    return;
  }
  int size = 0;
  const void* block = state.getColorThemeStruct(&size);
  // The minimum is cast to int so that a negative size also counts as too short; compared as
  // unsigned it would look huge and pass.
  if (block == nullptr || size < static_cast<int>(kMinimumThemeBlockBytes)) {
    ResolveFallbackSystemTheme();
    return;
  }
  ResolveThemeBlock(block, static_cast<std::size_t>(size), false, colors);
}

// This build takes the macOS side: the dark palette.
void ThemeManager::ResolveFallbackSystemTheme() { SetDarkPalette(colors); }

// Returns true only when the clamped value differs from the current one, and writes nothing
// otherwise. Fonts and DPI keep their old size until InitDpi runs again.
bool ThemeManager::SetUserScalePercent(int percent, bool persist) {
  const int clamped = std::clamp(percent, 50, 200);
  scaleLoaded_ = true;
  if (clamped == userScalePercent_) return false;
  userScalePercent_ = clamped;
  if (persist && State().userScaleWriter != nullptr) {
    char buffer[16];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer - 1, clamped);
    (void)error;
    *end = '\0';
    State().userScaleWriter(buffer);
  }
  return true;
}

void ThemeManager::InitDpi(HWND /*window*/) {
  if (!scaleLoaded_) {
    scaleLoaded_ = true;
    if (State().userScaleReader != nullptr) {
      const std::string stored = State().userScaleReader();
      int percent = 0;
      // A stored value outside 50 to 200 is ignored rather than clamped: 250 leaves the scale as
      // it was.
      if (!stored.empty() && TryReadLeadingScalePercent(stored.c_str(), percent) && percent >= 50 &&
          percent <= 200) {
        userScalePercent_ = percent;
      }
    }
  }
  constexpr int kBaseDpi = 96;  // the macOS side: points are pixels at 96
  // A scale of 125 percent gives 96 * 125 / 100 = 120 DPI.
  const int dpi = std::max(24, MulDiv(kBaseDpi, userScalePercent_, 100));
  if (dpi == dpi_ && fontsValid_) return;
  if (dpi != dpi_ && fontsValid_) {
    // EnsureFonts overwrites the handles, so the old ones must be freed first. Handles obtained
    // from GetNativeFont before a scale change are dead afterwards.
    ReleaseNativeFonts();
    fontsValid_ = false;
  }
  dpi_ = dpi;
  EnsureFonts();
}

void ThemeManager::EnsureFonts() {
  if (fontsValid_) return;
  bool all = true;
  for (int role = 0; role < kFontRoleCount; ++role) {
    const FontRoleSpec& look = kFontRoles[role];
    const int height = MulDiv(look.size, dpi_, 96);
    nativeFonts_[role] = CreateNativeRoleFont(look.face, height, look.weight);
    if (nativeFonts_[role] == nullptr) all = false;
  }
  // The native fonts are kept as a full set or not at all. After a failure fontsValid_ stays
  // false, so the next InitDpi tries again.
  if (!all) {
    ReleaseNativeFonts();
    return;
  }
  for (int role = 0; role < kFontRoleCount; ++role) {
    const FontRoleSpec& look = kFontRoles[role];
    // The object is reused across scale changes, so pointers from GetCachedFont last until
    // Shutdown.
    if (!cachedFonts_[role]) cachedFonts_[role] = std::make_unique<LICE_CachedFont>();
    LICE_CachedFont& font = *cachedFonts_[role];
    gfx::FontRequest faceRequest;
    faceRequest.family = look.face;
    faceRequest.pixel_height = MulDiv(look.size, dpi_, 96);
    faceRequest.weight = look.weight;
    faceRequest.fixed_pitch = role == static_cast<int>(BackendFontRole::kMonospace);
    // The cached font owns its face, made from the native font's face, height and weight.
    if (!font.SetFromRequest(faceRequest)) font.Clear();
    font.SetBkMode(LICE_BKMODE_TRANSPARENT);
    font.SetCombineMode(LICE_BLIT_MODE_COPY, 1.0f);
  }
  fontsValid_ = true;
}

int ThemeManager::Dpi(int value) const { return MulDiv(value, dpi_, 96); }

// Weighs the channels as stored, without undoing gamma: pure red scores 0.2126 and gets white
// text, pure green 0.7152 and gets black.
ColorWord ThemeManager::ContrastTextColor(ColorWord color) {
  const double luminance = 0.2126 * RedOf(color) / 255.0 + 0.7152 * GreenOf(color) / 255.0 +
                           0.0722 * BlueOf(color) / 255.0;
  return luminance > 0.4 ? MakeColor(0, 0, 0) : MakeColor(255, 255, 255);
}

// The manager keeps ownership; callers must not delete the handle.
HFONT ThemeManager::GetNativeFont(BackendFontRole role) const {
  const int index = static_cast<int>(role);
  if (index < 0 || index >= kFontRoleCount || !fontsValid_) return nullptr;
  return nativeFonts_[index];
}

// Null also when the role's face could not be made, so callers need to check even after InitDpi.
LICE_CachedFont* ThemeManager::GetCachedFont(BackendFontRole role) const {
  const int index = static_cast<int>(role);
  if (index < 0 || index >= kFontRoleCount) return nullptr;
  LICE_CachedFont* font = cachedFonts_[index].get();
  return font != nullptr && font->HasFace() ? font : nullptr;
}

// Nulling the handles makes a repeated call harmless. Callers must clear fontsValid_ themselves if
// it was set.
void ThemeManager::ReleaseNativeFonts() {
  for (HFONT& font : nativeFonts_) {
    if (font != nullptr) DeleteNativeRoleFont(font);
    font = nullptr;
  }
}

void ThemeManager::Shutdown() {
  ReleaseNativeFonts();
  for (auto& font : cachedFonts_) font.reset();
  fontsValid_ = false;
}

// Also drops the installed hooks, so a test must set them again before Refresh or InitDpi, which
// will then read storage afresh.
void ThemeManager::ResetForTesting() {
  Shutdown();
  State() = ClassState{};
  SetDarkPalette(colors);
  colors.hoverLevel = 10;
  dpi_ = 96;
  userScalePercent_ = 100;
  scaleLoaded_ = false;
  mode_ = ThemeMode::kDark;
  modeLoaded_ = false;
}

}  // namespace vlt3::ui
