// A body of code on a stack of its own, run a slice at a time: the game's
// blocking loop keeps its shape, and the host's frame call resumes it until
// it waits (yield), then returns. makecontext gives the stack its first
// frame, setcontext enters it once, and every switch after that is a
// _setjmp/_longjmp pair (swapcontext would save and restore the signal mask,
// a system call each way, and ASan warns at its first call). Under
// AddressSanitizer every switch is announced, or ASan takes the other stack
// for an overflow.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>

#include <csetjmp>

#include <ucontext.h>

namespace console::libretro {

class Coroutine {
 public:
  // The body starts at the first resume().
  explicit Coroutine(std::function<void()> body, std::size_t stack_bytes = default_stack_bytes);
  // Only a finished (or never started) body may be dropped: unwind it first.
  ~Coroutine();
  Coroutine(const Coroutine&) = delete;
  Coroutine& operator=(const Coroutine&) = delete;

  // Runs the body until it yields or returns; an exception that leaves the
  // body is thrown again here, on the caller's stack. False once finished.
  bool resume();
  // From inside the body: back to the resume() that ran it.
  void yield();
  bool started() const { return started_; }
  bool finished() const { return finished_; }
  // The coroutine whose body is running, or null on the host's stack.
  static Coroutine* current();

  // Mapped lazily: only the pages touched cost memory. The sanitizers'
  // frames are several times the size of a release build's.
  static constexpr std::size_t default_stack_bytes = std::size_t{8} << 20;

 private:
  static void trampoline();
  void switch_in();
  void switch_out(bool dying);

  std::function<void()> body_;
  void* stack_ = nullptr;
  std::size_t stack_bytes_;
  ucontext_t context_{};
  std::jmp_buf inside_{};  // where the body stands, while it waits
  std::jmp_buf caller_{};  // where resume() stands, while the body runs
  Coroutine* outer_ = nullptr;
  bool started_ = false;
  bool finished_ = false;
  std::exception_ptr failure_;
  // The sanitizer's view of the two stacks.
  void* fake_stack_ = nullptr;
  const void* caller_bottom_ = nullptr;
  std::size_t caller_size_ = 0;
};

}  // namespace console::libretro
