// Fibers: a second machine stack on which the script host runs script jobs, so that a long script
// can be paused in the middle of any loop, call or parse and resumed later from the main loop, on
// the one thread.
//
// The switch is a small routine of machine code written at run time into a page of its own (made
// writable, filled, then turned readable and executable; never both at once). It saves the
// callee-saved registers on the current stack, stores the stack pointer, loads the other stack's
// and restores that stack's registers. A fresh fiber starts through a trampoline that calls
// `fiber_entry` with the fiber.
//
// The collector scans one stack as live: while the fiber runs, its stack bottom is the fiber's top
// and the suspended host frames are a root range; while the fiber is paused, its used stack is a
// root range (`kept_root`).
//
//   Fiber f;
//   fiber::fiber_new(f);
//   if (fiber::fiber_init(f, 0) && fiber::fiber_start(f, job_code, job_data))
//       while (!fiber::fiber_resume(f)) { /* the job paused: do other work */ }
//
// The job (and the code it calls) pauses with `fiber::fiber_pause(f)`. x86-64 only; elsewhere
// `fiber_init` answers 0 and the host runs its jobs without a fiber.
#pragma once
#include <cstdint>

// A job's code: called with its data word and the hook record (one word: the code itself).
using FiberBody = void (*)(uint64_t data, const uint64_t* hook);
// The switch routine: saves the stack pointer through `save`, continues on the stack `load`.
using FiberSwitch = void (*)(void** save, void* load);

struct Fiber;
using FiberEntry = void (*)(Fiber* f);

struct Fiber {
    uint8_t* stack_base;     // low end of the stack mapping; its first page is the guard page
    uint64_t stack_bytes;    // size of the stack mapping
    uint8_t* stack_top;      // high end of the stack, rounded down to 16
    uint8_t* code_page;      // the switch routine's page; null = not prepared
    FiberSwitch switch_fn;   // offset 0 of the code page
    void* trampoline;        // offset TRAMPOLINE_OFFSET of the code page
    FiberEntry entry_fn;     // fiber::fiber_entry
    void* fiber_sp;          // the fiber's saved stack pointer while it is not running
    void* host_sp;           // the host's saved stack pointer while the fiber runs
    FiberBody body_fn;       // the job
    uint64_t body_data;      // its argument
    uint8_t started;         // 1 from fiber_start until the job returns
    uint8_t active;          // 1 while the fiber is the running stack
    void* kept_root;         // start of the paused stack's root range; null = none
    uint64_t switches;       // resumes
};

namespace fiber {

constexpr uint64_t PAGE = 4096;
constexpr uint64_t MIN_STACK = 8ull << 20;      // 8 MiB at least
constexpr uint64_t CODE_BYTES = 39;             // switch routine and trampoline
constexpr uint64_t CODE_WORDS = 5;              // CODE_BYTES as 64-bit words
constexpr uint64_t TRAMPOLINE_OFFSET = 27;
constexpr uint64_t FIRST_FRAME_WORDS = 8;
constexpr uint64_t HOST_SLACK = 1024;           // host range kept below the resume's frame

void fiber_new(Fiber& f);
// 1 when the fiber is ready (also when it already was), 0 when a mapping or protection failed.
[[nodiscard]] uint32_t fiber_init(Fiber& f, uint64_t stack_size);
// 1 when the job was placed on the fiber; 0 when the fiber is not prepared or a job is started.
[[nodiscard]] uint32_t fiber_start(Fiber& f, FiberBody body, uint64_t data);
// 1 when there is no started job (it finished now or before); 0 when it paused, or when the fiber
// is already running.
uint32_t fiber_resume(Fiber& f);
// On the running fiber: back to the host until the next resume. Otherwise nothing.
void fiber_pause(Fiber& f);
// The first code on the fiber: runs the job, marks it finished and leaves for good.
[[noreturn]] void fiber_entry(Fiber* f);
// Gives back the stack and the code page and empties the record; a paused job is dropped with its
// stack. Answers 0 (and does nothing) while the fiber is the running stack.
uint32_t fiber_free(Fiber& f);
// Writes the first frame just below stack_top and answers its address.
void* first_frame(Fiber& f);
// Writes the routine's CODE_BYTES bytes into out (the rest zero), sets the trampoline offset;
// answers CODE_BYTES.
uint64_t code_words(uint64_t out[CODE_WORDS], uint64_t& trampoline_offset);
// A fresh private readable and writable mapping; null on failure.
void* mmap_rw(uint64_t size);

inline uint32_t fiber_ready(const Fiber& f) { return f.code_page != nullptr; }
inline uint32_t fiber_running(const Fiber& f) { return f.started; }
inline uint32_t fiber_active(const Fiber& f) { return f.active; }
inline uint8_t* fiber_top(const Fiber& f) { return f.stack_top; }
inline uint64_t fiber_bytes(const Fiber& f) { return f.stack_bytes; }
inline uint64_t fiber_switch_n(const Fiber& f) { return f.switches; }

// Hook records: the first word is the code; the record goes to the code as its last argument.
inline uint64_t fiber_code_of(const uint64_t* hook) { return hook[0]; }
void ruf1(uint64_t code, uint64_t a);
void ruf2(uint64_t code, uint64_t a, uint64_t b);

}  // namespace fiber
