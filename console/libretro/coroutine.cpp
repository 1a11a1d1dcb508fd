// Fortified longjmp (Debian's hardening flags) refuses to jump to another
// stack, which is what a switch is: this file alone goes without it.
#undef _FORTIFY_SOURCE
#include "console/libretro/coroutine.h"

#include <setjmp.h>
#include <sys/mman.h>
#include <unistd.h>

#include <new>
#include <stdexcept>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#define GRONAK_ASAN_FIBERS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GRONAK_ASAN_FIBERS 1
#endif
#endif
#ifdef GRONAK_ASAN_FIBERS
#include <sanitizer/common_interface_defs.h>
#endif

namespace console::libretro {
namespace {

Coroutine* running = nullptr;
Coroutine* starting = nullptr;  // makecontext passes no pointer portably

std::size_t page_size() { return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)); }

}  // namespace

Coroutine::Coroutine(std::function<void()> body, std::size_t stack_bytes)
    : body_(std::move(body)), stack_bytes_(stack_bytes) {
  void* p = ::mmap(nullptr, stack_bytes_ + page_size(), PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  // A guard page below the stack: an overflow faults instead of writing
  // over the heap.
  ::mprotect(p, page_size(), PROT_NONE);
  stack_ = p;
}

Coroutine::~Coroutine() { ::munmap(stack_, stack_bytes_ + page_size()); }

Coroutine* Coroutine::current() { return running; }

void Coroutine::trampoline() {
  Coroutine* self = starting;
  starting = nullptr;
#ifdef GRONAK_ASAN_FIBERS
  __sanitizer_finish_switch_fiber(nullptr, &self->caller_bottom_, &self->caller_size_);
#endif
  try {
    self->body_();
  } catch (...) {
    self->failure_ = std::current_exception();
  }
  self->finished_ = true;
  self->switch_out(true);  // never comes back
}

bool Coroutine::resume() {
  if (finished_) return false;
  if (running == this) throw std::logic_error("a coroutine resumed from inside itself");
  switch_in();
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  return !finished_;
}

void Coroutine::yield() {
  if (running != this) throw std::logic_error("a coroutine yielded from outside itself");
  switch_out(false);
}

void Coroutine::switch_in() {
  outer_ = running;
  running = this;
#ifdef GRONAK_ASAN_FIBERS
  void* fake = nullptr;
  __sanitizer_start_switch_fiber(&fake, static_cast<char*>(stack_) + page_size(), stack_bytes_);
#endif
  if (_setjmp(caller_) == 0) {
    if (!started_) {
      started_ = true;
      ::getcontext(&context_);
      context_.uc_stack.ss_sp = static_cast<char*>(stack_) + page_size();
      context_.uc_stack.ss_size = stack_bytes_;
      context_.uc_link = nullptr;
      makecontext(&context_, &Coroutine::trampoline, 0);
      starting = this;
      ::setcontext(&context_);
    }
    _longjmp(inside_, 1);
  }
#ifdef GRONAK_ASAN_FIBERS
  __sanitizer_finish_switch_fiber(fake, nullptr, nullptr);
#endif
  running = outer_;
}

void Coroutine::switch_out(bool dying) {
#ifdef GRONAK_ASAN_FIBERS
  // A dying body's fake stack goes with it (null), else it is kept.
  __sanitizer_start_switch_fiber(dying ? nullptr : &fake_stack_, caller_bottom_, caller_size_);
#endif
  if (dying) _longjmp(caller_, 1);
  if (_setjmp(inside_) == 0) _longjmp(caller_, 1);
#ifdef GRONAK_ASAN_FIBERS
  __sanitizer_finish_switch_fiber(fake_stack_, &caller_bottom_, &caller_size_);
#endif
}

}  // namespace console::libretro
