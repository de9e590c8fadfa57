// A project-state context laid out as REAPER's Windows build lays its objects out (MSVC's C++
// ABI): the object's first word points to a table of functions in REAPER's slot order, the
// deleting destructor taking one slot. It is built by hand, not by the compiler, so an extension
// whose declaration sends a call to another slot reaches the wrong function here and the misuse
// is recorded instead of the line.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class ProjectStateContext;

namespace vlt3::host {

class MsvcProjectStateContext {
 public:
  // A context REAPER writes a project or undo state through: AddLine collects into Written().
  MsvcProjectStateContext();
  // A context REAPER reads a state through: GetLine hands out `input` line by line.
  explicit MsvcProjectStateContext(std::vector<std::string> input);
  MsvcProjectStateContext(const MsvcProjectStateContext&) = delete;
  MsvcProjectStateContext& operator=(const MsvcProjectStateContext&) = delete;

  // What REAPER passes to a project-config handler.
  ProjectStateContext* Context();

  const std::vector<std::string>& Written() const { return written_; }
  std::size_t LinesRead() const { return next_; }
  // Calls to the slots no handler has a reason to use (the destructor, the size and the temp
  // flag), and lines read while writing or written while reading, in call order.
  const std::vector<std::string>& Misuses() const { return misuses_; }

  // The functions of the table, with `this` first as MSVC passes it.
  struct Slots;

 private:
  struct Object {
    const void* const* table;
    MsvcProjectStateContext* owner;
  };

  Object object_;
  bool reading_;
  std::vector<std::string> input_;
  std::size_t next_ = 0;
  std::vector<std::string> written_;
  std::vector<std::string> misuses_;
};

}  // namespace vlt3::host
