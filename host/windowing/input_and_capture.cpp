// Input as a user gives it, the tree listing and window lookup, and screenshots.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <sstream>

#include "host/windowing/window_internals.h"
#include "platform/gfx/blit.h"
#include "platform/gfx/draw.h"
#include "platform/gfx/png_io.h"

namespace vlt3::windowing {
namespace {

// Gives position and size instead of two corners: left 10, top 20, right 110, bottom 50 becomes
// [10,20 100x30].
std::string FormatRect(const RECT& r) {
  std::ostringstream out;
  out << "[" << r.left << "," << r.top << " " << r.right - r.left << "x" << r.bottom - r.top << "]";
  return out.str();
}

// Escapes quotes, backslashes and line breaks, so that a window whose text has several lines still
// takes one line in the listing.
std::string Quote(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

HWND WindowSystem::WindowAtPoint(POINT screen) const {
  std::vector<HWND> tops = TopLevelWindows();
  // Later windows lie above earlier ones.
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
    const Window* w = FindWindowObject(*it);
    // Hidden windows are passed over, so the point reaches the window beneath them.
    if (!w->IsVisible() || !RectContains(ScreenRect(*it), screen)) continue;
    HWND found = *it;
    // Each round goes one level down, into the topmost visible child that holds the point, and
    // stops when no child does. A child is tried only if its parent holds the point, so a part
    // sticking out of the parent is not hit.
    for (bool descended = true; descended;) {
      descended = false;
      const Window* current = FindWindowObject(found);
      for (auto child = current->children.rbegin(); child != current->children.rend(); ++child) {
        const Window* c = FindWindowObject(*child);
        if (c && c->IsVisible() && RectContains(ScreenRect(*child), screen)) {
          found = *child;
          descended = true;
          break;
        }
      }
    }
    // The first top-level window that holds the point decides; those beneath it are not tried.
    return found;
  }
  return nullptr;
}

// A window with the capture gets the input even when the point lies outside it.
HWND WindowSystem::InputTarget(POINT screen) const {
  if (IsValidWindow(capture_)) return capture_;
  return WindowAtPoint(screen);
}

// Touches just the keys named in modifiers and leaves the others as they are. Callers pair a call
// with true and one with false, also on early exits, or a key would stay down.
void WindowSystem::HoldModifiers(Modifiers modifiers, bool down) {
  if (modifiers.shift) keys_[VK_SHIFT] = down;
  if (modifiers.control) keys_[VK_CONTROL] = down;
  if (modifiers.alt) keys_[VK_MENU] = down;
}

void WindowSystem::AfterInput() {
  // Posted messages run first, so that what they invalidate is painted in the same pass.
  Pump();
  PaintInvalidWindows();
}

// As SWELL sends them: wParam 0, no MK_ flags; buttons and modifiers are read with
// GetAsyncKeyState.
LRESULT WindowSystem::SendMouse(HWND target, UINT message, POINT screen) {
  if (!IsValidWindow(target)) return 0;
  // WM_SETCURSOR precedes the mouse message only while no window has the capture. Its handler may
  // destroy the target, hence the second check.
  if (!IsValidWindow(capture_)) {
    SendMessage(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target),
                MAKELPARAM(HTCLIENT, static_cast<int>(message)));
    if (!IsValidWindow(target)) return 0;
  }
  POINT client = screen;
  // Callers work in screen coordinates; the conversion to client coordinates happens here.
  ScreenToClient(target, &client);
  return SendMessage(target, message, 0, MAKELPARAM(client.x, client.y));
}

InputResult WindowSystem::MoveMouse(POINT screen, Modifiers modifiers) {
  // Stored before the target is looked up, so the pointer moves even where there is no window.
  cursor_ = screen;
  HWND target = InputTarget(screen);
  if (!target) return InputResult{false, "no window at this point", nullptr};
  HoldModifiers(modifiers, true);
  SendMouse(target, WM_MOUSEMOVE, screen);
  HoldModifiers(modifiers, false);
  AfterInput();
  return InputResult{true, "", target};
}

InputResult WindowSystem::Click(POINT screen, MouseButton button, bool doubleClick,
                                Modifiers modifiers) {
  cursor_ = screen;
  HWND target = InputTarget(screen);
  if (!target) return InputResult{false, "no window at this point", nullptr};
  // Left button by default; the branches below switch the messages and the key together.
  UINT down = WM_LBUTTONDOWN, up = WM_LBUTTONUP, twice = WM_LBUTTONDBLCLK;
  int key = VK_LBUTTON;
  if (button == MouseButton::kRight) {
    down = WM_RBUTTONDOWN, up = WM_RBUTTONUP, twice = WM_RBUTTONDBLCLK;
    key = VK_RBUTTON;
  } else if (button == MouseButton::kMiddle) {
    // A middle double click sends an ordinary second press.
    down = WM_MBUTTONDOWN, up = WM_MBUTTONUP, twice = WM_MBUTTONDOWN;
    key = VK_MBUTTON;
  }
  HoldModifiers(modifiers, true);
  // The target is asked for again before each message, because a handler may take or release the
  // capture, or destroy the window.
  SendMouse(InputTarget(screen), WM_MOUSEMOVE, screen);
  // The key state changes before the message goes out, so a handler that reads it sees the button
  // down on the press and up on the release.
  keys_[key] = true;
  SendMouse(InputTarget(screen), down, screen);
  keys_[key] = false;
  SendMouse(InputTarget(screen), up, screen);
  if (doubleClick) {
    // A person's second press comes after the queue went idle: what the first one changed is
    // painted by then.
    AfterInput();
    keys_[key] = true;
    // A double click is thus press, release, double-click message, release.
    SendMouse(InputTarget(screen), twice, screen);
    keys_[key] = false;
    SendMouse(InputTarget(screen), up, screen);
  }
  HoldModifiers(modifiers, false);
  lastClickWindow_ = target;
  AfterInput();
  // Reports the window found at the start, even if later messages went to another one.
  return InputResult{true, "", target};
}

InputResult WindowSystem::Drag(POINT from, POINT to, Modifiers modifiers) {
  cursor_ = from;
  HWND target = InputTarget(from);
  if (!target) return InputResult{false, "no window at the start point", nullptr};
  HoldModifiers(modifiers, true);
  SendMouse(target, WM_MOUSEMOVE, from);
  keys_[VK_LBUTTON] = true;
  SendMouse(InputTarget(from), WM_LBUTTONDOWN, from);
  constexpr int kSteps = 4;
  for (int i = 1; i <= kSteps; ++i) {
    // Computed in 64 bits so that far apart points do not overflow. From 0 to 10 the steps are 2,
    // 5, 7 and 10; the last one always lands on the end point.
    POINT p{ClampToInt(from.x + (static_cast<long long>(to.x) - from.x) * i / kSteps),
            ClampToInt(from.y + (static_cast<long long>(to.y) - from.y) * i / kSteps)};
    cursor_ = p;
    SendMouse(InputTarget(p), WM_MOUSEMOVE, p);
    // Posted messages are handled between the steps, but painting waits for AfterInput at the end.
    Pump();
  }
  keys_[VK_LBUTTON] = false;
  // The release goes to the window with the capture if there is one, otherwise to the one under
  // the end point.
  SendMouse(InputTarget(to), WM_LBUTTONUP, to);
  HoldModifiers(modifiers, false);
  AfterInput();
  return InputResult{true, "", target};
}

InputResult WindowSystem::Wheel(POINT screen, int delta, Modifiers modifiers) {
  cursor_ = screen;
  // As on macOS, the wheel goes to the window under the pointer.
  HWND target = WindowAtPoint(screen);
  if (!target) return InputResult{false, "no window at this point", nullptr};
  HoldModifiers(modifiers, true);
  // The delta travels in the high word and is clamped to what 16 signed bits hold, so 40000
  // becomes 32767. The position stays in screen coordinates, unlike in SendMouse.
  SendMessage(target, WM_MOUSEWHEEL, MAKEWPARAM(0, std::clamp(delta, -32768, 32767)),
              MAKELPARAM(screen.x, screen.y));
  HoldModifiers(modifiers, false);
  AfterInput();
  return InputResult{true, "", target};
}

// Ignores case and returns 0 for an unknown name, a value that Key refuses.
int WindowSystem::VirtualKeyFromName(std::string_view name) {
  std::string upper;
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // char above 0x7F can have.
  for (char c : name) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Letters and digits have their upper-case ASCII code as virtual key. The letter F alone ends
  // here as well and does not reach the function key test.
  if (upper.size() == 1 &&
      ((upper[0] >= 'A' && upper[0] <= 'Z') || (upper[0] >= '0' && upper[0] <= '9'))) {
    return upper[0];
  }
  if (upper.size() >= 2 && upper[0] == 'F') {
    int n = 0;
    auto [end, ec] = std::from_chars(upper.data() + 1, upper.data() + upper.size(), n);
    // The whole rest must be a number from 1 to 24: "F12" gives VK_F1 + 11, while "F25" and "F1x"
    // go on to the table and find nothing there.
    if (ec == std::errc() && end == upper.data() + upper.size() && n >= 1 && n <= 24) {
      return VK_F1 + n - 1;
    }
  }
  struct Named {
    const char* name;
    int key;
  };
  static constexpr Named kNames[] = {
      {"ENTER", VK_RETURN},  {"RETURN", VK_RETURN},  {"ESCAPE", VK_ESCAPE}, {"ESC", VK_ESCAPE},
      {"TAB", VK_TAB},       {"BACKSPACE", VK_BACK}, {"SPACE", VK_SPACE},   {"DELETE", VK_DELETE},
      {"INSERT", VK_INSERT}, {"HOME", VK_HOME},      {"END", VK_END},       {"PAGEUP", VK_PRIOR},
      {"PAGEDOWN", VK_NEXT}, {"LEFT", VK_LEFT},      {"RIGHT", VK_RIGHT},   {"UP", VK_UP},
      {"DOWN", VK_DOWN},     {"SHIFT", VK_SHIFT},    {"CTRL", VK_CONTROL},  {"ALT", VK_MENU}};
  for (const Named& n : kNames) {
    if (upper == n.name) return n.key;
  }
  return 0;
}

namespace {
// The character a key gives, as TranslateMessage makes it; 0 for none.
char32_t CharacterOfKey(int key, bool shift, bool control) {
  if (key >= 'A' && key <= 'Z') {
    // Ctrl with a letter gives its place in the alphabet: C is 3, V is 22, X is 24 and Z is 26,
    // the codes the edit control handles in WM_CHAR.
    if (control) return static_cast<char32_t>(key - 'A' + 1);
    return static_cast<char32_t>(shift ? key : key - 'A' + 'a');
  }
  // With Ctrl held, no key other than a letter gives a character.
  if (control) return 0;
  if (key >= '0' && key <= '9') return static_cast<char32_t>(key);
  switch (key) {
    case VK_SPACE:
      return U' ';
    case VK_RETURN:
      return U'\r';
    case VK_BACK:
      return 8;
    case VK_TAB:
      return U'\t';
    case VK_ESCAPE:
      return 27;
    default:
      // Arrow keys, Delete and the like give no character and act through WM_KEYDOWN alone.
      return 0;
  }
}
}  // namespace

InputResult WindowSystem::Key(int virtualKey, Modifiers modifiers) {
  if (virtualKey <= 0 || virtualKey >= 256) return InputResult{false, "unknown key", nullptr};
  // Without a valid focus window, keys go to the main window.
  HWND target = IsValidWindow(focus_) ? focus_ : mainWindow_;
  HoldModifiers(modifiers, true);
  keys_[virtualKey] = true;
  UINT downMessage = modifiers.alt ? WM_SYSKEYDOWN : WM_KEYDOWN;
  UINT upMessage = modifiers.alt ? WM_SYSKEYUP : WM_KEYUP;
  MSG message{target, downMessage, static_cast<WPARAM>(virtualKey), 1, static_cast<DWORD>(nowMs_),
              cursor_};
  // The filter sees the key before any window. A result of 1 means it took the key: no message is
  // sent, the key state is restored, and the result is a success without a window.
  if (keyFilter_ && keyFilter_(&message) == 1) {
    keys_[virtualKey] = false;
    HoldModifiers(modifiers, false);
    AfterInput();
    return InputResult{true, "", nullptr};
  }
  SendMessage(target, downMessage, static_cast<WPARAM>(virtualKey), 1);
  // With Alt the key goes out as a system key and gives no character.
  char32_t c = modifiers.alt ? 0 : CharacterOfKey(virtualKey, modifiers.shift, modifiers.control);
  // The key-down handler may have destroyed the target, so it is checked before the character and
  // again before the key-up.
  if (c && IsValidWindow(target)) SendMessage(target, WM_CHAR, c, 1);
  keys_[virtualKey] = false;
  if (IsValidWindow(target)) {
    SendMessage(target, upMessage, static_cast<WPARAM>(virtualKey),
                static_cast<LPARAM>(0xC0000001u));
  }
  HoldModifiers(modifiers, false);
  AfterInput();
  return InputResult{true, "", target};
}

InputResult WindowSystem::Type(std::string_view utf8) {
  // Checking the whole text first means that nothing is typed from a bad one, and lets the loop
  // below decode without checks of its own.
  if (!IsValidUtf8(utf8)) return InputResult{false, "the text is not valid UTF-8", nullptr};
  HWND target = IsValidWindow(focus_) ? focus_ : mainWindow_;
  size_t i = 0;
  while (i < utf8.size()) {
    auto lead = static_cast<unsigned char>(utf8[i]);
    int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // The shift leaves the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three and
    // 0x07 for four.
    char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) cp = (cp << 6) | (utf8[i + k] & 0x3F);
    i += static_cast<size_t>(length);
    // A line break arrives as the character the Enter key gives.
    if (cp == U'\n') cp = U'\r';
    // Looked up for each character, because a handler may move the focus in the middle of the
    // text. Only WM_CHAR is sent: no key-down or key-up, and the key filter is not asked.
    HWND now = IsValidWindow(focus_) ? focus_ : mainWindow_;
    SendMessage(now, WM_CHAR, cp, 1);
  }
  AfterInput();
  return InputResult{true, "", target};
}

// ---- Listing and lookup ----

std::string WindowSystem::DescribeTree() const {
  std::ostringstream out;
  // A std::function, because the lambda has to call itself for the children. They follow their
  // parent, two spaces further in.
  std::function<void(HWND, int)> describe = [&](HWND handle, int depth) {
    const Window* w = FindWindowObject(handle);
    if (!w) return;
    out << std::string(static_cast<size_t>(depth) * 2, ' ') << "w" << w->serial << " "
        << w->className;
    if (w->parent) out << " id " << w->id;
    // An edit control keeps its text in its edit state, so that one is shown in place of the
    // window text.
    out << " " << Quote(w->edit ? w->edit->text : w->text) << " " << FormatRect(ScreenRect(handle))
        << (w->IsVisible() ? " visible" : " hidden");
    if (handle == focus_) out << " focus";
    if (handle == capture_) out << " capture";
    for (const Docked& d : docked_) {
      if (d.window == handle) out << " docked " << Quote(d.name);
    }
    out << "\n";
    for (HWND child : w->children) describe(child, depth + 1);
  };
  for (HWND top : TopLevelWindows()) describe(top, 0);
  return out.str();
}

// Takes a fixed name, "w" with the serial DescribeTree prints, or "#" with a control id. Anything
// else gives nullptr.
HWND WindowSystem::FindWindow(std::string_view reference) const {
  if (reference == "main") return mainWindow_;
  if (reference == "arrange") return arrangeWindow_;
  if (reference == "docker") return dockerWindow_;
  if (reference == "focus") return GetFocus();
  // Succeeds only if the digits fill the whole rest, so "w12x" names no window.
  auto number = [&](std::string_view digits, long long* value) {
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), *value);
    return ec == std::errc() && end == digits.data() + digits.size();
  };
  long long value = 0;
  if (reference.size() > 1 && reference[0] == 'w' && number(reference.substr(1), &value)) {
    auto it = windows_.find(static_cast<uint64_t>(value));
    // An entry can still be in the map after its window was destroyed; it counts as not found.
    return it == windows_.end() || it->second->destroyed ? nullptr : it->second->handle;
  }
  if (reference.size() > 1 && reference[0] == '#' && number(reference.substr(1), &value)) {
    HWND found = nullptr;
    std::function<void(HWND)> search = [&](HWND handle) {
      const Window* w = FindWindowObject(handle);
      if (!w || found) return;
      // Only windows with a parent are compared. The search goes depth first in listing order, and
      // the first match wins if an id occurs more than once.
      if (w->parent && w->id == value) {
        found = handle;
        return;
      }
      for (HWND child : w->children) search(child);
    };
    for (HWND top : TopLevelWindows()) search(top);
    return found;
  }
  return nullptr;
}

bool WindowSystem::TryGetEditSelection(HWND edit, int* start, int* end) const {
  const Window* w = FindWindowObject(edit);
  if (!w || !w->edit) return false;
  // Puts the ends in order, since the caret may lie before the anchor. Either pointer may be null.
  if (start) *start = std::min(w->edit->selStart, w->edit->selEnd);
  if (end) *end = std::max(w->edit->selStart, w->edit->selEnd);
  return true;
}

bool WindowSystem::TryGetEditLook(HWND edit, EditLook* look) const {
  const Window* w = FindWindowObject(edit);
  if (!w || !w->edit) return false;
  if (look) *look = w->edit->look;
  return true;
}

// ---- Screenshots ----

void WindowSystem::ComposeInto(const Window& window, LICE_IBitmap* target, POINT origin,
                               RECT clip) const {
  // The visible part of this window, in target coordinates. If it is empty the children are
  // skipped too, since they are cut to the same area.
  RECT area = IntersectRects(
      OffsetRectBy(RECT{0, 0, window.Width(), window.Height()}, origin.x, origin.y), clip);
  if (IsEmptyRect(area)) return;
  if (window.surface) {
    // The sub-bitmap does the clipping, and the offset is zero or negative. With the window at x
    // 10 and the clip starting at 25, the surface is drawn at -15, so its first 15 columns fall
    // away.
    LICE_SubBitmap view(target, area.left, area.top, area.right - area.left,
                        area.bottom - area.top);
    LICE_Blit(&view, window.surface.get(), origin.x - area.left, origin.y - area.top, 0, 0,
              window.surface->getWidth(), window.surface->getHeight(), 1.0f, LICE_BLIT_MODE_COPY);
  }
  // Children are drawn over their parent, later ones over earlier ones, the same order in which
  // WindowAtPoint looks for the topmost. A window without a surface still has its children drawn.
  for (HWND child : window.children) {
    const Window* c = FindWindowObject(child);
    if (!c || !c->IsVisible()) continue;
    ComposeInto(
        *c, target,
        POINT{ClampToInt(1LL * origin.x + c->rect.left), ClampToInt(1LL * origin.y + c->rect.top)},
        area);
  }
}

bool WindowSystem::TryCapture(HWND handle, LICE_MemBitmap* out) const {
  const Window* w = FindWindowObject(handle);
  if (!w || !out) return false;
  // The bitmap takes the size of the window, limited to what LICE_MemBitmap allows; a larger
  // window is cut off at the right and bottom.
  if (!out->resize(std::clamp(w->Width(), 0, LICE_MemBitmap::kMaxSide),
                   std::clamp(w->Height(), 0, LICE_MemBitmap::kMaxSide))) {
    return false;
  }
  // Clears the bitmap first, so that places no surface covers are 0 and not old content.
  LICE_Clear(out, 0);
  // The window's own corner is the origin, so its place on the screen does not matter. Visibility
  // is tested for the children only, so a hidden window can be captured by its handle.
  ComposeInto(*w, out, POINT{0, 0}, RECT{0, 0, out->getWidth(), out->getHeight()});
  return true;
}

bool WindowSystem::WriteScreenshot(HWND handle, const std::string& path, std::string* error) const {
  LICE_MemBitmap bitmap;
  if (!TryCapture(handle, &bitmap)) {
    if (error) *error = "no such window";
    return false;
  }
  // A window without width or height can pass TryCapture, but leaves no pixels to write.
  if (bitmap.getWidth() == 0 || bitmap.getHeight() == 0) {
    if (error) *error = "the window has no area";
    return false;
  }
  vlt3::gfx::PngWriteResult written = vlt3::gfx::WritePngFile(path, bitmap);
  // error is written only on failure and may be null; after a success it keeps its old content.
  if (!written.ok && error) *error = written.error;
  return written.ok;
}

}  // namespace vlt3::windowing
