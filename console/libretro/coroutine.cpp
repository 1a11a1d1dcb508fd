#include "console/libretro/coroutine.h"

#include <sys/mman.h>
#include <unistd.h>

#include <new>
#include <utility>
#include <stdexcept>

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

}  // namespace

Coroutine::Coroutine(std::function<void()> body, std::size_t stack_bytes)
    : body_(std::move(body)), stack_bytes_(stack_bytes) {
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  void* p = ::mmap(nullptr, stack_bytes_ + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK,
                   -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  // A guard page below the stack: an overflow faults instead of writing
  // over the heap.
  ::mprotect(p, page, PROT_NONE);
  stack_ = p;
}

Coroutine::~Coroutine() {
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  ::munmap(stack_, stack_bytes_ + page);
}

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
  self->switch_out(true);
}

bool Coroutine::resume() {
  if (finished_) return false;
  if (running == this) throw std::logic_error("a coroutine resumed from inside itself");
  if (!started_) {
    started_ = true;
    ::getcontext(&context_);
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    context_.uc_stack.ss_sp = static_cast<char*>(stack_) + page;
    context_.uc_stack.ss_size = stack_bytes_;
    context_.uc_link = nullptr;
    makecontext(&context_, &Coroutine::trampoline, 0);
    starting = this;
  }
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
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  __sanitizer_start_switch_fiber(&fake, static_cast<char*>(stack_) + page, stack_bytes_);
  ::swapcontext(&caller_, &context_);
  __sanitizer_finish_switch_fiber(fake, nullptr, nullptr);
#else
  ::swapcontext(&caller_, &context_);
#endif
  running = outer_;
}

void Coroutine::switch_out(bool dying) {
#ifdef GRONAK_ASAN_FIBERS
  // A dying body's fake stack goes with it (null), else it is kept.
  __sanitizer_start_switch_fiber(dying ? nullptr : &fake_stack_, caller_bottom_, caller_size_);
  ::swapcontext(&context_, &caller_);
  __sanitizer_finish_switch_fiber(fake_stack_, &caller_bottom_, &caller_size_);
#else
  (void)dying;
  ::swapcontext(&context_, &caller_);
#endif
}

}  // namespace console::libretro
