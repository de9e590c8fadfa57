// The EDIT control: UTF-8 text with a selection kept on character boundaries, typing,
// Backspace and Delete, the EM_ messages, clipboard keys, EN_CHANGE to the parent and a plain
// painting of its text.
#include <algorithm>
#include <cstring>

#include "host/windowing/window_internals.h"
#include "platform/winapi/native_edit_look.h"

namespace vlt3::windowing {

// Walks the text one character at a time: the lead byte fixes the length, the continuation bytes
// fill in the code point, and range checks follow. Empty text is valid.
bool IsValidUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    int length = 0;
    char32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c < 0xE0) {
      length = 2, cp = c & 0x1F;
    } else if (c >= 0xE0 && c < 0xF0) {
      length = 3, cp = c & 0x0F;
    } else if (c >= 0xF0 && c < 0xF5) {
      length = 4, cp = c & 0x07;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text is invalid. The test must precede the loop below,
    // which would otherwise read past the view.
    if (i + static_cast<size_t>(length) > text.size()) return false;
    for (int k = 1; k < length; ++k) {
      auto next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
      if ((next & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits. For E2 82 AC, cp goes from 0x2 to 0x82 to 0x20AC.
      cp = (cp << 6) | (next & 0x3F);
    }
    // Rejects overlong forms, values above 0x10FFFF and surrogates: E0 80 80 decodes to 0 and ED
    // A0 80 to 0xD800, so both fail although their bytes are well formed.
    if ((length == 3 && cp < 0x800) || (length == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
      return false;
    }
    i += static_cast<size_t>(length);
  }
  return true;
}

// Does not check cp, so the caller must keep out surrogates and values above 0x10FFFF, as WM_CHAR
// does. U+20AC takes the three-byte branch and gives E2 82 AC.
std::string EncodeUtf8(char32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

// Clamps the index into the text, then steps back over continuation bytes. In the two bytes C3 A9,
// index 1 becomes 0, while index 2, the end of the text, is a boundary already.
int SnapToCharBoundary(const std::string& text, int index) {
  index = std::clamp(index, 0, static_cast<int>(text.size()));
  while (index > 0 && index < static_cast<int>(text.size()) &&
         (static_cast<unsigned char>(text[static_cast<size_t>(index)]) & 0xC0) == 0x80) {
    --index;
  }
  return index;
}

namespace {

// Invalid bytes become U+FFFD, so that the control never holds invalid UTF-8.
std::string Sanitize(std::string_view text) {
  if (IsValidUtf8(text)) return std::string(text);
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    bool done = false;
    // Tries the longest valid piece first, which may hold several characters: "abcd" is copied in
    // one go. A lone byte is accepted only if it is ASCII.
    for (size_t length = 4; length >= 1 && !done; --length) {
      if (i + length <= text.size() && IsValidUtf8(text.substr(i, length)) &&
          (length == 1 ? static_cast<unsigned char>(text[i]) < 0x80 : true)) {
        out.append(text.substr(i, length));
        i += length;
        done = true;
      }
    }
    if (!done) {
      // One bad byte gives one replacement of three bytes, and scanning resumes at the next byte.
      // 41 FF 42 becomes 41 EF BF BD 42, so the result can be longer than the input.
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

// Going back one byte and snapping lands on the start of the previous character: in 61 E2 82 AC,
// index 4 goes to 3 and from there to 1.
int PreviousBoundary(const std::string& text, int index) {
  return index <= 0 ? 0 : SnapToCharBoundary(text, index - 1);
}

// kEdit is an undo step of its own, kTyping and kDeleting can merge with the step before, and
// kNone makes Replace discard the undo state. EditState holds the value as an int in undoRun.
enum class UndoStep { kNone, kEdit, kTyping, kDeleting };

// What a change keeps for undo, taken before the caller widens the selection to delete.
struct UndoMark {
  UndoStep step = UndoStep::kEdit;
  int selStart = 0;
  int selEnd = 0;
  // When true, Replace keeps the older undo text, so that one undo takes back the whole run.
  bool continuesRun = false;
};

// A change continues a run only if it is of the same kind, nothing is selected and the caret is
// still where the last change left it. Typing "abc" is thus one undo step, but an arrow key
// between two letters starts a new one.
UndoMark MarkUndo(const EditState& e, UndoStep step) {
  const bool run = step == UndoStep::kTyping || step == UndoStep::kDeleting;
  return UndoMark{step, e.selStart, e.selEnd,
                  run && e.canUndo && e.undoRun == static_cast<int>(step) &&
                      e.selStart == e.selEnd && e.selEnd == e.runCaret};
}

// Steps over the lead byte, then over the continuation bytes after it. At the end of the text it
// returns the size again, so loops built on it need their own exit.
int NextBoundary(const std::string& text, int index) {
  int size = static_cast<int>(text.size());
  if (index >= size) return size;
  ++index;
  while (index < size &&
         (static_cast<unsigned char>(text[static_cast<size_t>(index)]) & 0xC0) == 0x80) {
    ++index;
  }
  return index;
}

}  // namespace

// The parts of the window system the EDIT procedure reaches.
struct EditAccess {
  static WindowSystem* System() { return WindowSystem::Current(); }

  // Sent by the callers after a change, not by Replace itself. A control without a parent tells no
  // one. The parent may run arbitrary code here, so window state has to be looked up or held
  // across the call.
  static void NotifyChange(WindowSystem& system, HWND edit) {
    WindowSystem::Window* w = system.FindWindowObject(edit);
    if (!w || !w->parent) return;
    system.SendMessage(w->parent, WM_COMMAND, MAKEWPARAM(w->id, EN_CHANGE),
                       reinterpret_cast<LPARAM>(edit));
  }

  // The same WM_COMMAND form with a code chosen by the caller, used for the focus notices.
  static void Notify(WindowSystem& system, HWND edit, int code) {
    WindowSystem::Window* w = system.FindWindowObject(edit);
    if (!w || !w->parent) return;
    system.SendMessage(w->parent, WM_COMMAND, MAKEWPARAM(w->id, code),
                       reinterpret_cast<LPARAM>(edit));
  }

  // Replaces the selection; false when nothing changed.
  static bool Replace(WindowSystem& system, HWND edit, std::string_view inserted,
                      const UndoMark& mark) {
    WindowSystem::Window* w = system.FindWindowObject(edit);
    if (!w || !w->edit) return false;
    EditState& e = *w->edit;
    std::string text = Sanitize(inserted);
    // A single-line control drops line breaks from whatever is inserted, so pasting "a\r\nb" gives
    // "ab".
    if (!e.multiline) {
      text.erase(
          std::remove_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }),
          text.end());
    }
    // selEnd is the caret and may lie before selStart, for example after Shift+Left, so the ends
    // are put in order first.
    int start = std::min(e.selStart, e.selEnd), end = std::max(e.selStart, e.selEnd);
    // Leaves before the undo state is touched: Backspace at the start of the text keeps the last
    // undo step intact.
    if (start == end && text.empty()) return false;
    if (mark.step == UndoStep::kNone) {
      e.canUndo = false;
      e.undoText.clear();
    } else if (!mark.continuesRun) {
      e.canUndo = true;
      // The snapshot must be taken before the text is replaced below. The selection comes from the
      // mark, because e.selStart and e.selEnd may already be widened to cover the character being
      // deleted.
      e.undoText = e.text;
      e.undoSelStart = mark.selStart;
      e.undoSelEnd = mark.selEnd;
    }
    e.text.replace(static_cast<size_t>(start), static_cast<size_t>(end - start), text);
    // The caret ends up behind the inserted text with nothing selected. With "hello", selection 1
    // to 4 and "XY" inserted, the text is "hXYo" and the caret is at 3.
    e.selStart = e.selEnd = start + static_cast<int>(text.size());
    // The kind of change and the caret are what MarkUndo compares next time to see whether the run
    // goes on.
    e.undoRun = static_cast<int>(mark.step);
    e.runCaret = e.selEnd;
    system.InvalidateWindow(*w, nullptr, false);
    return true;
  }

  // Swaps the text with the one kept for undo, so that a second undo redoes.
  static bool Undo(WindowSystem& system, HWND edit) {
    WindowSystem::Window* w = system.FindWindowObject(edit);
    if (!w || !w->edit || !w->edit->canUndo) return false;
    EditState& e = *w->edit;
    // canUndo stays true, and the text just replaced becomes the next one to restore.
    std::swap(e.text, e.undoText);
    std::swap(e.selStart, e.undoSelStart);
    std::swap(e.selEnd, e.undoSelEnd);
    // Ends the run, so that the next typed character takes a fresh snapshot instead of joining the
    // step just undone.
    e.undoRun = 0;
    system.InvalidateWindow(*w, nullptr, false);
    NotifyChange(system, edit);
    return true;
  }

  static void Paint(WindowSystem& system, HWND edit) {
    PAINTSTRUCT paint{};
    HDC dc = system.BeginPaint(edit, &paint);
    if (!dc) return;
    WindowSystem::Window* w = system.FindWindowObject(edit);
    RECT client{0, 0, w->Width(), w->Height()};
    system.SetTextColor(dc, 0);
    system.SetBkColor(dc, 0xFFFFFF);
    HBRUSH brush = nullptr;
    // The parent may set colours on dc and return a brush while handling this message, so the
    // defaults above have to be set before it is sent.
    if (w->parent) {
      brush = reinterpret_cast<HBRUSH>(system.SendMessage(w->parent, WM_CTLCOLOREDIT,
                                                          reinterpret_cast<WPARAM>(dc),
                                                          reinterpret_cast<LPARAM>(edit)));
    }
    // The parent's handler ran in between and may have destroyed the control, so the earlier
    // pointer cannot be used on.
    w = system.FindWindowObject(edit);
    if (!w) return;
    HGDIOBJ white = system.GetStockObject(kStockWhiteBrush);
    // White is the fallback when filling with the parent's brush fails.
    if (!system.FillRect(dc, &client, brush)) system.FillRect(dc, &client, white);
    HGDIOBJ font = w->font ? w->font : system.GetStockObject(kStockSystemFont);
    HGDIOBJ oldFont = system.SelectObject(dc, font);
    // No previous font means the selection failed, so the system font is used.
    if (!oldFont) system.SelectObject(dc, system.GetStockObject(kStockSystemFont));
    system.SetBkMode(dc, TRANSPARENT);
    std::string shown = w->edit->text;
    // Lines are stored with \r\n; only the \n is left for DrawText to break at.
    shown.erase(std::remove(shown.begin(), shown.end(), '\r'), shown.end());
    RECT text{client.left + 2, client.top + 1, client.right - 2, client.bottom - 1};
    UINT flags = DT_NOPREFIX | (w->edit->multiline ? 0u : DT_SINGLELINE | DT_VCENTER);
    system.DrawText(dc, shown.c_str(), static_cast<int>(shown.size()), &text, flags);
    // The caret is painted as part of the content. Its x is the width of the text before selEnd
    // plus the left margin: a prefix 30 wide puts it at 32. Byte offsets fit here because
    // single-line text is stored without \r.
    if (system.GetFocus() == edit && !w->edit->multiline) {
      SIZE before{};
      system.GetTextExtentPoint32(dc, w->edit->text.c_str(), w->edit->selEnd, &before);
      int x = text.left + before.cx;
      RECT caret{x, client.top + 2, x + 1, client.bottom - 2};
      system.FillRect(dc, &caret, system.GetStockObject(kStockBlackBrush));
    }
    system.EndPaint(edit, &paint);
  }

  // The byte index of the character boundary nearest a client x of a single-line edit.
  static int IndexAtX(WindowSystem& system, HWND edit, int x) {
    WindowSystem::Window* w = system.FindWindowObject(edit);
    // Multiline text is not measured; its end is returned wherever the click falls.
    if (!w || !w->edit || w->edit->multiline) {
      return w && w->edit ? static_cast<int>(w->edit->text.size()) : 0;
    }
    HDC dc = system.GetDC(edit);
    // Widths must be measured in the font Paint uses, or clicks would land beside the characters
    // shown.
    system.SelectObject(dc, w->font ? w->font : system.GetStockObject(kStockSystemFont));
    const std::string& text = w->edit->text;
    // Starts with index 0 at x 2, the left margin in Paint. If the first two boundaries lie 8 and
    // 16 further on, a click at x 13 has distances 11, 3 and 5 and gives the first boundary after
    // the start.
    int best = 0, bestDistance = std::abs(x - 2);
    for (int i = NextBoundary(text, 0); i <= static_cast<int>(text.size());
         i = NextBoundary(text, i)) {
      SIZE size{};
      system.GetTextExtentPoint32(dc, text.c_str(), i, &size);
      int distance = std::abs(x - 2 - size.cx);
      // On a tie the boundary further left stays.
      if (distance < bestDistance) best = i, bestDistance = distance;
      // NextBoundary returns the size again at the end, so without this exit the loop would never
      // stop.
      if (i == static_cast<int>(text.size())) break;
    }
    system.ReleaseDC(edit, dc);
    return best;
  }
};

LRESULT EditWindowProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowSystem* system = WindowSystem::Current();
  if (!system) return 0;
  WindowSystem::Window* w = system->FindWindowObject(handle);
  if (!w || !w->edit) return system->DefWindowProc(handle, message, wParam, lParam);
  // Keeps the window object alive until this call returns: notices to the parent can destroy the
  // control while w and e are still in use.
  std::shared_ptr<WindowSystem::Window> hold = system->Hold(handle);
  EditState& e = *w->edit;
  switch (message) {
    // Replaces everything, puts the caret at the start and drops the undo state, so text set by
    // the program cannot be undone. EN_CHANGE goes out even if the text is the same.
    case WM_SETTEXT: {
      std::string text = Sanitize(lParam ? reinterpret_cast<const char*>(lParam) : "");
      if (!e.multiline) {
        text.erase(
            std::remove_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }),
            text.end());
      }
      e.text = std::move(text);
      e.selStart = e.selEnd = 0;
      e.canUndo = false;
      e.undoText.clear();
      e.undoRun = 0;
      system->InvalidateWindow(*w, nullptr, false);
      EditAccess::NotifyChange(*system, handle);
      return TRUE;
    }
    case kWmGetText: {
      char* buffer = reinterpret_cast<char*>(lParam);
      if (!buffer || wParam == 0) return 0;
      // wParam counts the terminator, and the copy is cut at a character boundary. For 61 E2 82 AC
      // and a buffer of 4, three bytes would fit, but only the first is copied and 1 is returned.
      int count =
          SnapToCharBoundary(e.text, static_cast<int>(std::min<size_t>(e.text.size(), wParam - 1)));
      std::memcpy(buffer, e.text.data(), static_cast<size_t>(count));
      buffer[count] = '\0';
      return count;
    }
    // Counts bytes, not characters, and leaves out the terminator.
    case kWmGetTextLength:
      return static_cast<LRESULT>(e.text.size());
    case EM_GETSEL: {
      int start = std::min(e.selStart, e.selEnd), end = std::max(e.selStart, e.selEnd);
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(start);
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(end);
      // The packed result holds 16 bits per end and caps each at 65535; the pointers above receive
      // the full values.
      return MAKELPARAM(std::min(start, 0xFFFF), std::min(end, 0xFFFF)) & 0xFFFFFFFF;
    }
    case EM_SETSEL: {
      int size = static_cast<int>(e.text.size());
      // Made signed so that -1 can be recognised below.
      auto start = static_cast<long long>(static_cast<intptr_t>(wParam));
      auto end = static_cast<long long>(lParam);
      if (start == -1) {
        e.selStart = e.selEnd;  // deselects, the caret stays
      } else {
        // A negative or too large end means the end of the text, so 0 and -1 select all. A start
        // behind the end is kept as given, which leaves the caret at the front.
        if (end < 0 || end > size) end = size;
        start = std::clamp<long long>(start, 0, size);
        e.selStart = SnapToCharBoundary(e.text, static_cast<int>(start));
        e.selEnd = SnapToCharBoundary(e.text, static_cast<int>(end));
      }
      system->InvalidateWindow(*w, nullptr, false);
      return 0;
    }
    // The look is stored with a count of the calls received, and TryGetEditLook hands out both.
    case winapi::kEditMessageSetCompact:
      e.look.compact = wParam != 0;
      ++e.look.compactCalls;
      return 0;
    case winapi::kEditMessageSetColors:
      e.look.hasColors = true;
      e.look.textColor = static_cast<COLORREF>(wParam);
      e.look.backgroundColor = static_cast<COLORREF>(lParam);
      ++e.look.colorCalls;
      system->InvalidateWindow(*w, nullptr, false);
      return 0;
    case EM_REPLACESEL:
      // wParam decides whether the change can be undone; with 0 an earlier undo step is lost as
      // well. readOnly is not asked here, since it holds back the user and not the program.
      if (EditAccess::Replace(*system, handle, lParam ? reinterpret_cast<const char*>(lParam) : "",
                              MarkUndo(e, wParam ? UndoStep::kEdit : UndoStep::kNone))) {
        EditAccess::NotifyChange(*system, handle);
      }
      return 0;
    case WM_CHAR: {
      if (e.readOnly) return 0;
      auto cp = static_cast<char32_t>(wParam);
      bool changed = false;
      // Taken before any branch changes the selection, since MarkUndo compares the current one.
      const UndoMark typing = MarkUndo(e, UndoStep::kTyping);
      if (cp == 8) {
        // The mark must come before the selection is widened. Afterwards the selection would no
        // longer be empty, and each Backspace would become an undo step of its own.
        const UndoMark mark = MarkUndo(e, UndoStep::kDeleting);
        if (e.selStart == e.selEnd) e.selStart = PreviousBoundary(e.text, e.selEnd);
        changed = EditAccess::Replace(*system, handle, "", mark);
      } else if (cp == 3 || cp == 24) {  // Ctrl+C, Ctrl+X
        int start = std::min(e.selStart, e.selEnd), end = std::max(e.selStart, e.selEnd);
        // Without a selection the clipboard keeps what it had.
        if (start < end) {
          system->SetClipboardText(
              e.text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
          if (cp == 24) {
            changed = EditAccess::Replace(*system, handle, "", MarkUndo(e, UndoStep::kEdit));
          }
        }
      } else if (cp == 22) {  // Ctrl+V
        // Replace sanitises the clipboard text and strips line breaks if needed, so nothing is
        // checked here.
        changed = EditAccess::Replace(*system, handle, system->ClipboardText(),
                                      MarkUndo(e, UndoStep::kEdit));
      } else if (cp == 26) {  // Ctrl+Z
        EditAccess::Undo(*system, handle);
        // Undo has already told the parent, so the common notice below is skipped.
        return 0;
      } else if (cp == 1) {  // Ctrl+A
        e.selStart = 0;
        e.selEnd = static_cast<int>(e.text.size());
        system->InvalidateWindow(*w, nullptr, false);
      } else if (cp == U'\r') {
        // Enter is stored as two bytes in a multiline control and ignored in a single-line one.
        if (e.multiline) changed = EditAccess::Replace(*system, handle, "\r\n", typing);
      } else if (cp == U'\t') {
        if (e.multiline) changed = EditAccess::Replace(*system, handle, "\t", typing);
      } else if (cp < 0x20 || cp == 0x7F || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
        return 0;  // control characters and surrogate halves never enter the text
      } else {
        // The branch above has filtered out everything EncodeUtf8 cannot encode.
        changed = EditAccess::Replace(*system, handle, EncodeUtf8(cp), typing);
      }
      if (changed) EditAccess::NotifyChange(*system, handle);
      return 0;
    }
    case WM_KEYDOWN: {
      bool shift = system->GetKeyState(VK_SHIFT) != 0;
      // Movement starts from the caret end of the selection, even when several characters are
      // selected.
      int caret = e.selEnd;
      switch (static_cast<int>(wParam)) {
        case VK_LEFT:
          caret = PreviousBoundary(e.text, caret);
          break;
        case VK_RIGHT:
          caret = NextBoundary(e.text, caret);
          break;
        case VK_HOME:
          caret = 0;
          break;
        case VK_END:
          caret = static_cast<int>(e.text.size());
          break;
        case VK_DELETE: {
          if (e.readOnly) return 0;
          // Marked before widening, as for Backspace. Both keys use kDeleting, so they can share
          // one undo step.
          const UndoMark mark = MarkUndo(e, UndoStep::kDeleting);
          if (e.selStart == e.selEnd) e.selEnd = NextBoundary(e.text, e.selEnd);
          if (EditAccess::Replace(*system, handle, "", mark)) {
            EditAccess::NotifyChange(*system, handle);
          }
          // Replace has already placed the caret; going on would set it back to the old position
          // held in caret.
          return 0;
        }
        default:
          return 0;
      }
      e.selEnd = caret;
      // With Shift the anchor stays and only the caret moves: from 3, Shift+Left gives selStart 3
      // and selEnd 2.
      if (!shift) e.selStart = caret;
      system->InvalidateWindow(*w, nullptr, false);
      return 0;
    }
    case WM_LBUTTONDOWN: {
      system->SetFocus(handle);
      // Changing the focus sends notices, and a handler may have destroyed the control.
      if (!system->IsValidWindow(handle)) return 0;
      int index = EditAccess::IndexAtX(*system, handle, GET_X_LPARAM(lParam));
      e.selStart = e.selEnd = index;
      system->InvalidateWindow(*w, nullptr, false);
      return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // Paint draws the caret only while the control has the focus, so a focus change needs a
      // repaint.
      system->InvalidateWindow(*w, nullptr, false);
      EditAccess::Notify(*system, handle, message == WM_SETFOCUS ? EN_SETFOCUS : EN_KILLFOCUS);
      return 0;
    case WM_PAINT:
      EditAccess::Paint(*system, handle);
      return 0;
    default:
      return system->DefWindowProc(handle, message, wParam, lParam);
  }
}

}  // namespace vlt3::windowing
