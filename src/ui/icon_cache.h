// The extension's 35 monochrome icons, drawn at any size in any colour. Each icon is decoded
// once per size into a coverage mask that is then filled with the caller's colour.
#pragma once

#include <cstdint>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "ui/drawing_backend.h"

struct reaper_plugin_info_t;

namespace vlt3::ui {

inline constexpr int kIconCount = 35;
// Icons are drawn at most this many pixels wide; larger sizes draw nothing.
inline constexpr int kMaxIconSize = 512;

// The icon index of an id: 0-34 themselves, 3001-3020 and 3022-3036 as resource ids; -1 else.
int IconIndexFromId(int iconId);

struct IconEntry {
  int size = 0;                        // 0: the decode failed
  std::vector<std::uint8_t> coverage;  // size x size, rows from the top
};

class IconCache {
 public:
  static IconCache& Get();

  void Init(void* module, reaper_plugin_info_t* rec);
  void Shutdown();
  bool DrawIcon(HDC dc, int centerX, int centerY, int size, int iconId, ColorWord color);

  bool IsInitialized() const { return initialized_; }
  reaper_plugin_info_t* Info() const { return info_; }
  std::size_t EntryCount() const { return entries_.size(); }
  // The coverage mask of an icon at a size, decoding it when needed; null for no icon.
  const IconEntry* FindOrRender(int iconId, int size);
  // Windows: whether GDI+ started, and the tinted bitmaps kept for drawing.
  bool IsDecoderStarted() const { return decoderToken_ != 0; }
  std::size_t TintedCount() const { return tinted_.size(); }

 private:
  IconEntry Render(int index, int size);
  void ReleaseTinted();

  reaper_plugin_info_t* info_ = nullptr;
  bool initialized_ = false;
  // Keyed by (index, size): no two sizes of one icon, nor two icons, share a key.
  std::map<std::pair<int, int>, IconEntry> entries_;
  // Windows: the module whose resources hold the PNGs, GDI+'s token (0 when not started) and a
  // premultiplied DIB per (index, size, colour), so a draw only blends.
  void* module_ = nullptr;
  std::uintptr_t decoderToken_ = 0;
  std::map<std::tuple<int, int, ColorWord>, void*> tinted_;
  // Windows: the one memory context the tinted bitmaps are blended from, the bitmap it was made
  // with and the tinted one it holds now (kept selected: selecting costs more than the blend).
  void* blendContext_ = nullptr;
  void* blendDefault_ = nullptr;
  void* blendSelected_ = nullptr;
};

}  // namespace vlt3::ui
