// Construction, initialisation and tear-down of the main window.
#include "main_window/main_window.h"

namespace vlt3 {

MainWindow::MainWindow(MainWindowConfig config)
    : ui::DockWindow(config.ident, config.title, RECT{120, 120, 1520, 920}),
      section_(config.section) {}

MainWindow::~MainWindow() { Close(); }

void MainWindow::OnInitDlg() {}
void MainWindow::OnDestroy() {}
void MainWindow::OnPaint(LICE_IBitmap* /*bitmap*/, const RECT* /*area*/) {}
void MainWindow::OnResize() {}
void MainWindow::OnTimer(UINT_PTR /*id*/) {}
void MainWindow::AppendWindowContextMenu(HMENU /*menu*/) {}
bool MainWindow::HandleWindowContextMenuCommand(int /*id*/) { return false; }
bool MainWindow::SuppressWindowContextMenu(POINT /*clientPoint*/) const { return false; }
bool MainWindow::HandleRawWindowMessage(HWND /*window*/, UINT /*message*/, WPARAM /*wParam*/,
                                        LPARAM /*lParam*/, LRESULT* /*result*/) {
  return false;
}

bool MainWindow::CommitActiveViewEdits() { return true; }
bool MainWindow::CommitActiveEditsForHostBoundary() { return true; }
void MainWindow::AbortActiveViewEdits() {}
void MainWindow::DismissStagedUiForModelChange() {}

}  // namespace vlt3
