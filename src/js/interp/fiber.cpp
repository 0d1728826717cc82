#include "js/interp/fiber.h"

#include <cstddef>

#include "foundation/mem.h"
#include "foundation/gc.h"
#include "platform/sys.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FIBER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(FIBER_ASAN)
#define FIBER_ASAN 1
#endif
#ifdef FIBER_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

// clang's function-type check reads the bytes in front of a called function; the switch routine
// starts a page of its own and has no such prefix.
#if defined(__clang__)
#define FIBER_NO_FN_CHECK __attribute__((no_sanitize("function")))
#else
#define FIBER_NO_FN_CHECK
#endif

namespace fiber {

namespace {

#ifdef FIBER_ASAN
// AddressSanitizer must be told which stack runs after each switch. The stack that resumed the
// running fiber, learnt when the fiber is entered, is where its pause goes back to; a resume keeps
// its own value across the run, so that a fiber resumed from another fiber returns correctly.
struct AsanStack {
    const void* bottom;
    size_t size;
};
AsanStack g_resumer;
#endif

// The routine, x86-64 System V: rdi = where to save the stack pointer, rsi = the one to load.
constexpr uint8_t CODE[CODE_BYTES] = {
    0x55,              // push rbp
    0x53,              // push rbx
    0x41, 0x54,        // push r12
    0x41, 0x55,        // push r13
    0x41, 0x56,        // push r14
    0x41, 0x57,        // push r15
    0x48, 0x89, 0x27,  // mov [rdi], rsp
    0x48, 0x89, 0xf4,  // mov rsp, rsi
    0x41, 0x5f,        // pop r15
    0x41, 0x5e,        // pop r14
    0x41, 0x5d,        // pop r13
    0x41, 0x5c,        // pop r12
    0x5b,              // pop rbx
    0x5d,              // pop rbp
    0xc3,              // ret
    // Trampoline (offset 27): a fresh fiber's first return lands here with r12 = the fiber and
    // r13 = the entry function.
    0x48, 0x83, 0xe4, 0xf0,  // and rsp, -16
    0x4c, 0x89, 0xe7,        // mov rdi, r12
    0x41, 0xff, 0xd5,        // call r13
    0x0f, 0x0b,              // ud2: the entry never returns
};

FIBER_NO_FN_CHECK void do_switch(const Fiber& f, void** save, void* load) { f.switch_fn(save, load); }

}  // namespace

void fiber_new(Fiber& f) { mem::mem_zero(&f, sizeof f); }

uint64_t code_words(uint64_t out[CODE_WORDS], uint64_t& trampoline_offset) {
    for (uint64_t i = 0; i < CODE_WORDS; i++) out[i] = 0;
    for (uint64_t i = 0; i < CODE_BYTES; i++) out[i / 8] |= uint64_t(CODE[i]) << (8 * (i % 8));
    trampoline_offset = TRAMPOLINE_OFFSET;
    return CODE_BYTES;
}

void* mmap_rw(uint64_t size) {
    int64_t r =
        sys::mmap(nullptr, size, sys::PROT_READ | sys::PROT_WRITE, sys::MAP_PRIVATE | sys::MAP_ANONYMOUS, -1, 0);
    if (sys::failed(r)) return nullptr;
    return reinterpret_cast<void*>(r);
}

uint32_t fiber_init(Fiber& f, uint64_t stack_size) {
    if (f.code_page) return 1;
#if defined(__x86_64__)
    uint64_t size = stack_size < MIN_STACK ? MIN_STACK : stack_size;
    if (size > (uint64_t(1) << 40)) return 0;
    size = (size + PAGE - 1) & ~(PAGE - 1);
    auto* stack = static_cast<uint8_t*>(mmap_rw(size));
    if (!stack) return 0;
    if (sys::failed(sys::mprotect(stack, PAGE, sys::PROT_NONE))) {
        (void)sys::munmap(stack, size);
        return 0;
    }
    auto* page = static_cast<uint8_t*>(mmap_rw(PAGE));
    if (!page) {
        (void)sys::munmap(stack, size);
        return 0;
    }
    uint64_t words[CODE_WORDS];
    uint64_t tramp = 0;
    uint64_t n = code_words(words, tramp);
    mem::mem_copy(page, words, n);
    if (sys::failed(sys::mprotect(page, PAGE, sys::PROT_READ | sys::PROT_EXEC))) {
        (void)sys::munmap(page, PAGE);
        (void)sys::munmap(stack, size);
        return 0;
    }
    f.stack_base = stack;
    f.stack_bytes = size;
    f.stack_top = reinterpret_cast<uint8_t*>(reinterpret_cast<uint64_t>(stack + size) & ~uint64_t(15));
    f.code_page = page;
    f.switch_fn = reinterpret_cast<FiberSwitch>(page);
    f.trampoline = page + tramp;
    f.entry_fn = fiber_entry;
    return 1;
#else
    (void)stack_size;
    return 0;
#endif
}

uint32_t fiber_free(Fiber& f) {
    if (f.active) return 0;
    if (f.kept_root) gc::range_remove(f.kept_root);
    if (f.code_page) {
#ifdef FIBER_ASAN
        __asan_unpoison_memory_region(f.stack_base + PAGE, f.stack_bytes - PAGE);
#endif
        (void)sys::munmap(f.code_page, PAGE);
        (void)sys::munmap(f.stack_base, f.stack_bytes);
    }
    fiber_new(f);
    return 1;
}

void* first_frame(Fiber& f) {
    auto* w = reinterpret_cast<uint64_t*>(f.stack_top) - FIRST_FRAME_WORDS;
    w[0] = 0;                                         // r15
    w[1] = 0;                                         // r14
    w[2] = reinterpret_cast<uint64_t>(f.entry_fn);    // r13
    w[3] = reinterpret_cast<uint64_t>(&f);            // r12
    w[4] = 0;                                         // rbx
    w[5] = 0;                                         // rbp
    w[6] = reinterpret_cast<uint64_t>(f.trampoline);  // return address
    w[7] = 0;
    return w;
}

uint32_t fiber_start(Fiber& f, FiberBody body, uint64_t data) {
    if (!f.code_page || f.started) return 0;
#ifdef FIBER_ASAN
    // A finished job's frames never returned; their redzones would still be marked.
    __asan_unpoison_memory_region(f.stack_base + PAGE, f.stack_bytes - PAGE);
#endif
    f.body_fn = body;
    f.body_data = data;
    f.fiber_sp = first_frame(f);
    f.started = 1;
    f.active = 0;
    return 1;
}

uint32_t fiber_resume(Fiber& f) {
    if (!f.started) return 1;
    if (f.active) return 0;
    if (f.kept_root) {
        gc::range_remove(f.kept_root);
        f.kept_root = nullptr;
    }
    // The host frames stay alive through a root range from a little below this frame (the
    // switch pushes its registers there) up to the scanned stack's bottom. The frame address,
    // not a local's: under AddressSanitizer a local may live in a frame off the stack.
    const uint8_t* host_lo = static_cast<const uint8_t*>(__builtin_frame_address(0)) - HOST_SLACK;
    void* old_bottom = gc::stack_bottom();
    bool kept_host = false;
    if (gc::heap_ready()) {
        if (gc::range_add(host_lo, old_bottom) != STATUS_OK) return 0;  // no memory: the job waits
        kept_host = true;
        gc::set_stack_bottom(f.stack_top);
    }
    f.active = 1;
    f.switches++;
#ifdef FIBER_ASAN
    AsanStack saved = g_resumer;
    void* fake = nullptr;
    __sanitizer_start_switch_fiber(&fake, f.stack_base + PAGE, f.stack_bytes - PAGE);
#endif
    do_switch(f, &f.host_sp, f.fiber_sp);
#ifdef FIBER_ASAN
    __sanitizer_finish_switch_fiber(fake, nullptr, nullptr);
    g_resumer = saved;
#endif
    f.active = 0;
    if (kept_host) {
        gc::set_stack_bottom(old_bottom);
        gc::range_remove(host_lo);
    }
    if (!f.started) return 1;
    if (gc::heap_ready() && gc::range_add(f.fiber_sp, f.stack_top) == STATUS_OK) f.kept_root = f.fiber_sp;
    return 0;
}

void fiber_pause(Fiber& f) {
    if (!f.active) return;
#ifdef FIBER_ASAN
    void* fake = nullptr;
    __sanitizer_start_switch_fiber(&fake, g_resumer.bottom, g_resumer.size);
#endif
    do_switch(f, &f.fiber_sp, f.host_sp);
#ifdef FIBER_ASAN
    __sanitizer_finish_switch_fiber(fake, &g_resumer.bottom, &g_resumer.size);
#endif
}

void fiber_entry(Fiber* f) {
#ifdef FIBER_ASAN
    __sanitizer_finish_switch_fiber(nullptr, &g_resumer.bottom, &g_resumer.size);
#endif
    ruf1(reinterpret_cast<uint64_t>(f->body_fn), f->body_data);
    f->started = 0;
#ifdef FIBER_ASAN
    __sanitizer_start_switch_fiber(nullptr, g_resumer.bottom, g_resumer.size);  // this stack is done
#endif
    do_switch(*f, &f->fiber_sp, f->host_sp);
    __builtin_trap();
}

FIBER_NO_FN_CHECK void ruf1(uint64_t code, uint64_t a) {
    uint64_t hook[1] = {code};
    reinterpret_cast<void (*)(uint64_t, const uint64_t*)>(code)(a, hook);
}

FIBER_NO_FN_CHECK void ruf2(uint64_t code, uint64_t a, uint64_t b) {
    uint64_t hook[1] = {code};
    reinterpret_cast<void (*)(uint64_t, uint64_t, const uint64_t*)>(code)(a, b, hook);
}

}  // namespace fiber
