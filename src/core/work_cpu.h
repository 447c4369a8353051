#pragma once

#include <cstddef>

namespace tandrel {

// Kinds of main-thread work whose CPU time a bench reads apart from the rest
// of what an edit costs.
enum class WorkKind : unsigned char {
  // Everything not counted to a kind below.
  other,
  // The preview player loading a playlist, its media players' reports and
  // what they start.
  previewPlayer,
  // The preview canvas's scene sent to its render thread and its frames
  // taken back.
  previewFrame,
};
inline constexpr std::size_t kWorkKinds = 3;

// Counting is off until a bench turns it on for the calling thread; while
// off, scopes read no clock. Turned on or off outside every scope.
void countWorkCpu(bool on);
// The calling thread's CPU time counted to a kind since counting was first
// turned on, in ms.
double workCpuMs(WorkKind kind);
// The kind of the calling thread's innermost scope; other outside every
// scope and while counting is off.
WorkKind currentWorkKind() noexcept;

// Counts the calling thread's CPU time from its making to its end to a kind;
// the time of a scope made inside it counts to that scope's kind instead. A
// scope of the kind already counting reads no clock.
class WorkScope {
 public:
  explicit WorkScope(WorkKind kind);
  ~WorkScope();
  WorkScope(const WorkScope&) = delete;
  WorkScope& operator=(const WorkScope&) = delete;

  // The scope's time, that spent so far included, counts to the enclosing
  // scope's kind after all.
  void countToEnclosing();

 private:
  bool counting_ = false;
};

}  // namespace tandrel
