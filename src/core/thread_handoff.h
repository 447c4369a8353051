#pragma once

// Hand-overs between threads through GLib (idle and timeout sources on the
// main context). GLib's own locks are invisible to ThreadSanitizer, so a
// ThreadSanitizer build is told of them: everything written before
// handOver(p) on one thread happens before what follows takeOver(p) on
// another. Other builds compile these to nothing.

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace tandrel {

inline void handOver([[maybe_unused]] const void* token) {
#if defined(__SANITIZE_THREAD__)
  __tsan_release(const_cast<void*>(token));
#endif
}

inline void takeOver([[maybe_unused]] const void* token) {
#if defined(__SANITIZE_THREAD__)
  __tsan_acquire(const_cast<void*>(token));
#endif
}

}  // namespace tandrel
