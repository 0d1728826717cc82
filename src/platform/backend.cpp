/*
 * Runs one window surface over either an X11 connection or plain memory, choosing by s.kind where
 * the two differ, and starts helper programs beside the executable. A surface goes through
 * surface_new, r_open, r_make and r_show in that order, and r_close releases it. X11 input,
 * signals and r_show all end up in the ring through push_ev; r_next takes them out again and calls
 * pumpe when the ring is empty. The self-pipe and the two signal flags belong to the process, not
 * to a surface, so a signal goes to whichever surface pumps next.
 */
#include "platform/backend.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/backend_x11.h"

extern char** environ;

namespace backend {
namespace {

// Called by push_ev for key, button and character events; null means nobody is told.
void (*input_note)() = nullptr;
// Read end, then write end; -1 until wake_pipe succeeds. Both ends are non-blocking, so neither
// the signal handler nor the draining loop can hang.
int wake_fds[2] = {-1, -1};
// Set by the handler and cleared by drain_wake, which turns it into one close event however many
// signals came in between.
volatile sig_atomic_t signalled = 0;
volatile sig_atomic_t ended = 0;  // stays set: work that reads no events (a load, a batch run) ends too

// Only sets flags and calls write, since little else may be called inside a signal handler. The
// flags are set before the byte goes out, so a reader woken by the byte finds them set.
void on_signal(int) {
    signalled = 1;
    ended = 1;
    if (wake_fds[1] >= 0) {
        const char b = 1;
        ssize_t r = write(wake_fds[1], &b, 1);
        (void)r;  // a full pipe already wakes the loop
    }
}

bool wake_pipe() {
    if (wake_fds[0] >= 0) return true;
    if (pipe2(wake_fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        wake_fds[0] = wake_fds[1] = -1;
        return false;
    }
    return true;
}

// Empties the self-pipe; a signal seen becomes a close event. True when a wake-up was waiting.
bool drain_wake(WindowSurface& s) {
    char b[64];
    bool woken = false;
    if (wake_fds[0] >= 0)
        while (read(wake_fds[0], b, sizeof b) > 0) woken = true;
    // Looked at after the pipe is emptied: a signal landing in between leaves its byte in the
    // pipe, and the next wait returns at once.
    if (signalled) {
        signalled = 0;
        push_ev(s, EV_CLOSE, 0, 0, 0, 0);
    }
    return woken;
}

// Must stay a power of two, because the rounding below masks with HUGE - 1. A 1280 x 800 buffer
// needs 4,096,000 bytes and is rounded up to 4,194,304, two such pages.
constexpr uint64_t HUGE = uint64_t(2) << 20;

// Whole 2 MiB pages, so that the buffer faults in a huge page at a time.
uint64_t offscreen_length(uint64_t bytes) { return (bytes + (HUGE - 1)) & ~(HUGE - 1); }

// The mapped length is worked out again from s.width and s.height, so these must still describe
// the old buffer when this runs.
void offscreen_free(WindowSurface& s) {
    if (s.pixels) (void)munmap(s.pixels, offscreen_length(s.width * s.height * 4));
    s.pixels = nullptr;
}

// Fresh zero pages at a 2 MiB boundary; null when the system has none.
void* offscreen_map(uint64_t bytes) {
    const uint64_t len = offscreen_length(bytes);
    // Asks for one huge page more than needed, so that an aligned stretch of len bytes lies
    // somewhere inside. A start at 0x7f0000201000 gives at = 0x7f0000400000; 0x1FF000 bytes are
    // cut off in front and 0x1000 behind.
    void* m = mmap(nullptr, len + HUGE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) return nullptr;
    const uint64_t start = uint64_t(m), at = (start + (HUGE - 1)) & ~(HUGE - 1);
    // Skipped when the start is already aligned, as munmap refuses a zero length. The tail never
    // is empty: start lies on a page boundary, so at is at least one page short of start + HUGE.
    if (at > start) (void)munmap(m, at - start);
    (void)munmap(reinterpret_cast<void*>(at + len), start + HUGE - at);
    (void)madvise(reinterpret_cast<void*>(at), len, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(at);
}

// The off-screen back buffer is fresh anonymous memory: the page paints every pixel of it once,
// so it is not cleared first (that would only fault in 4 MB to be overwritten). A run that asks
// for poison still gets every pixel magenta, so that areas nobody paints show.
bool offscreen_buffer(WindowSurface& s, uint64_t width, uint64_t height) {
    uint64_t bytes = 0;
    // The 16384 limit keeps a buffer to 1 GiB at most, and it is tested first so that width *
    // height cannot wrap.
    if (width == 0 || height == 0 || width > 16384 || height > 16384 ||
        __builtin_mul_overflow(width * height, uint64_t(4), &bytes))
        return false;
    auto* p = static_cast<uint32_t*>(offscreen_map(bytes));
    if (!p) return false;
    if (s.poison)
        for (uint64_t i = 0; i < width * height; i++) p[i] = 0xFF00FFu;
    // The old buffer goes only once the new one exists, so a failed call leaves the surface as it
    // was. It also has to go before the new sizes are stored, since offscreen_free reads the old
    // ones.
    offscreen_free(s);
    s.pixels = p;
    s.width = width;
    s.height = height;
    return true;
}

}  // namespace

// ---- Event ring

void surface_new(WindowSurface& s) {
    // Clears without releasing anything, so it is for a surface that holds no window or buffer.
    // Zero also stands for KIND_NONE, which r_make refuses until r_open has chosen a backend.
    std::memset(&s, 0, sizeof s);
    s.dpi = 96;
}

void push_ev(WindowSurface& s, uint32_t kind, uint32_t a, uint32_t x, uint32_t y, uint32_t state) {
    EventRing& r = s.ring;
    // One slot stays empty so that equal positions can only mean an empty ring. With write_pos 63
    // and read_pos 0, next is 0, so read_pos moves to 1 and the event in slot 0 is lost.
    const uint64_t next = (r.write_pos + 1) % RING_SLOTS;
    if (next == r.read_pos) r.read_pos = (r.read_pos + 1) % RING_SLOTS;  // full: the oldest goes
    r.kind[r.write_pos] = kind;
    r.a[r.write_pos] = a;
    r.x[r.write_pos] = x;
    r.y[r.write_pos] = y;
    r.state[r.write_pos] = state;
    r.write_pos = next;
    if (kind == EV_CLOSE) ended = 1;  // every close ends the run
    // Runs after write_pos has moved on, so a hook that looks at the ring already sees the event.
    if ((kind == EV_KEY || kind == EV_BUTTON || kind == EV_CHAR) && input_note) input_note();
}

bool r_pending(const WindowSurface& s) { return s.ring.write_pos != s.ring.read_pos; }

// The out values are left untouched when it returns false.
bool r_next(WindowSurface& s, uint32_t* kind, uint32_t* a, uint32_t* x, uint32_t* y, uint32_t* state) {
    if (!r_pending(s)) pumpe(s, 0);
    if (!r_pending(s)) return false;
    EventRing& r = s.ring;
    const uint64_t i = r.read_pos;
    *kind = r.kind[i];
    *a = r.a[i];
    *x = r.x[i];
    *y = r.y[i];
    *state = r.state[i];
    r.read_pos = (i + 1) % RING_SLOTS;
    return true;
}

// Walks the ring without taking anything out, so r_next still delivers these events in their
// order.
bool r_input_pending(WindowSurface& s) {
    pumpe(s, 0);
    const EventRing& r = s.ring;
    for (uint64_t i = r.read_pos; i != r.write_pos; i = (i + 1) % RING_SLOTS)
        if (r.kind[i] == EV_KEY || r.kind[i] == EV_BUTTON || r.kind[i] == EV_CHAR) return true;
    return false;
}

// Several keysyms may share one code: 0x3D and 0x2B both give KEY_ZOOM_IN.
uint32_t vkey(uint64_t keysym) {
    // Searched in order, first match wins.
    static constexpr struct {
        uint64_t sym;
        uint32_t code;
    } table[] = {
        {0xFF1B, KEY_ESCAPE},     {0xFF0D, KEY_RETURN},    {0xFF8D, KEY_RETURN},     {0xFF08, KEY_BACKSPACE},
        {0xFF09, KEY_TAB},        {0xFE20, KEY_TAB},       {0xFF54, KEY_DOWN},       {0xFF52, KEY_UP},
        {0xFF56, KEY_PAGE_DOWN},  {0xFF55, KEY_PAGE_UP},   {0xFF51, KEY_LEFT},       {0xFF53, KEY_RIGHT},
        {0xFF50, KEY_HOME},       {0xFF57, KEY_END},       {0xFFFF, KEY_DELETE},     {0x003D, KEY_ZOOM_IN},
        {0x002B, KEY_ZOOM_IN},    {0xFFAB, KEY_ZOOM_IN},   {0x002D, KEY_ZOOM_OUT},   {0xFFAD, KEY_ZOOM_OUT},
        {0x0030, KEY_ZOOM_RESET}, {0xFFB0, KEY_ZOOM_RESET}, {0xFF9E, KEY_ZOOM_RESET},
    };
    for (const auto& row : table)
        if (row.sym == keysym) return row.code;
    return 0;
}

// Control characters pass only with Ctrl held: Ctrl+A arrives as 1 and is pushed. Backspace, tab
// and return (8, 9, 13) are refused even then, because vkey already reports those keys as EV_KEY
// and they would count twice.
bool char_pushed(uint32_t c, uint32_t state) {
    if (c >= 32 && c != 127) return true;
    return (state & MOD_CTRL) && c >= 1 && c <= 26 && c != 8 && c != 9 && c != 13;
}

void input_note_set(void (*hook)()) { input_note = hook; }

// ---- The window

bool r_open(WindowSurface& s, bool want_x11, bool allow_offscreen) {
    // Needed by both backends, since pumpe waits on it; later calls find the pipe already made.
    if (!wake_pipe()) return false;
    if (want_x11 && x11_open(s)) {
        s.kind = KIND_X11;
        return true;
    }
    if (!allow_offscreen) return false;
    s.kind = KIND_OFFSCREEN;
    s.dark_known = 1;  // light unless asked otherwise
    return true;
}

// Needs a kind set by r_open. The open flag is set only after the buffer exists, and
// r_present_rows draws nothing without it.
bool r_make(WindowSurface& s, uint64_t width, uint64_t height) {
    if (s.kind == KIND_X11) {
        if (!x11_make(s, width, height)) return false;
    } else if (s.kind == KIND_OFFSCREEN) {
        if (!offscreen_buffer(s, width, height)) return false;
    } else {
        return false;
    }
    s.open = 1;
    return true;
}

bool r_show(WindowSurface& s) {
    if (s.kind == KIND_X11) return x11_show(s);
    if (s.kind == KIND_OFFSCREEN) push_ev(s, EV_EXPOSE, 0, 0, 0, 0);  // as a mapped window would
    return s.open != 0;
}

bool r_title(WindowSurface& s, const uint8_t* text, uint64_t len) {
    if (s.kind == KIND_X11) return x11_title(s, text, len);
    return s.open != 0;
}

bool r_maximise(WindowSurface& s, uint64_t width, uint64_t height) {
    if (s.kind == KIND_X11) return x11_buffer(s, width, height);
    if (s.kind == KIND_OFFSCREEN) return offscreen_buffer(s, width, height);
    return false;
}

// Without a display the work area is taken as 1280 x 800.
bool r_screen(WindowSurface& s, uint64_t* width, uint64_t* height) {
    if (s.kind == KIND_X11) return x11_screen(s, width, height);
    *width = 1280;
    *height = 800;
    return s.kind == KIND_OFFSCREEN;
}

bool r_centre(WindowSurface& s) {
    if (s.kind != KIND_X11) return false;
    int64_t ox = 0, oy = 0;
    uint64_t w = 0, h = 0;
    if (!x11_work_area(s, &ox, &oy, &w, &h)) return false;
    // Signed on purpose: a window larger than the area gives a negative offset, which is then held
    // at the area's corner so the title stays reachable. A 1280 x 800 window in a 1920 x 1053 area
    // at (0, 27) goes to x = 320, y = 27 + 126 = 153; one 2000 wide would get x = -40 and is put
    // at 0.
    const int64_t x = ox + (int64_t(w) - int64_t(s.width)) / 2, y = oy + (int64_t(h) - int64_t(s.height)) / 2;
    return x11_move(s, x < ox ? ox : x, y < oy ? oy : y);
}

// The kind is tested first in these five, so the X11 function is not entered for an off-screen or
// unopened surface.
bool r_frame_own(WindowSurface& s, bool on) { return s.kind == KIND_X11 && x11_frame_own(s, on); }
bool r_ist_max(const WindowSurface& s) { return s.kind == KIND_X11 && x11_is_max(s); }
bool r_minimieren(WindowSurface& s) { return s.kind == KIND_X11 && x11_minimise(s); }
bool r_maxi_wechsel(WindowSurface& s) { return s.kind == KIND_X11 && x11_maximise_toggle(s); }
bool r_ziehen(WindowSurface& s) { return s.kind == KIND_X11 && x11_move_drag(s); }

bool r_present(WindowSurface& s) { return r_present_rows(s, 0, s.height); }

// The band is half open: y1 itself is not copied. An empty band, also one that lies wholly below
// the buffer, counts as success.
bool r_present_rows(WindowSurface& s, uint64_t y0, uint64_t y1) {
    if (!s.open || !s.pixels) return false;
    if (y1 > s.height) y1 = s.height;
    if (y0 >= y1) return true;
    if (s.kind == KIND_X11) return x11_present_rows(s, y0, y1);
    return true;  // the off-screen surface is its own screen
}

// Draws into the back buffer only; r_present brings it to the screen.
bool r_fill(WindowSurface& s, uint32_t colour, int64_t x, int64_t y, int64_t w, int64_t h) {
    if (!s.pixels) return false;
    int64_t x0 = x < 0 ? 0 : x, y0 = y < 0 ? 0 : y;
    // The far edges come from the unclipped x and y, so a part cut off at the left is not added at
    // the right: x = -5 with w = 20 fills columns 0 to 14.
    int64_t x1 = x + w, y1 = y + h;
    if (x1 > int64_t(s.width)) x1 = int64_t(s.width);
    if (y1 > int64_t(s.height)) y1 = int64_t(s.height);
    for (int64_t r = y0; r < y1; r++)
        for (int64_t c = x0; c < x1; c++) s.pixels[uint64_t(r) * s.width + uint64_t(c)] = colour & 0xFFFFFF;
    return true;
}

// Drains both sources first, because events Xlib has already read into its own queue no longer
// make the connection readable and poll would sleep over them. After the wait both are drained
// again to collect what arrived.
void pumpe(WindowSurface& s, int64_t timeout_ms) {
    const bool woken = drain_wake(s);
    if (s.kind == KIND_X11) x11_drain(s);
    // A wake-up ends the call even when it brought no event, so callers must expect to return with
    // an empty ring.
    if (woken || r_pending(s) || timeout_ms == 0) return;
    pollfd fds[2];
    nfds_t n = 0;
    if (wake_fds[0] >= 0) fds[n++] = pollfd{wake_fds[0], POLLIN, 0};
    if (s.kind == KIND_X11 && x11_fd(s) >= 0) fds[n++] = pollfd{x11_fd(s), POLLIN, 0};
    // Longer waits are cut to 1,000,000 ms, a little under 17 minutes, which also keeps the value
    // within int. A caller that wants to wait longer calls again.
    const int t = timeout_ms < 0 ? -1 : timeout_ms > 1000000 ? 1000000 : int(timeout_ms);
    if (n > 0) (void)poll(fds, n, t);
    (void)drain_wake(s);
    if (s.kind == KIND_X11) x11_drain(s);
}

// Both release functions check for null, so a second call finds nothing to release. Events still
// in the ring stay there and can be read.
void r_close(WindowSurface& s) {
    if (s.kind == KIND_X11) x11_close(s);
    else if (s.kind == KIND_OFFSCREEN) offscreen_free(s);
    s.pixels = nullptr;
    s.width = s.height = 0;
    s.open = 0;
}

// A short write counts as failure, and the file written so far stays on disk.
bool r_ppm(const WindowSurface& s, const char* path) {
    if (!s.pixels) return false;
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    char head[64];
    const int hn = std::snprintf(head, sizeof head, "P6\n%llu %llu\n255\n", (unsigned long long)s.width,
                                 (unsigned long long)s.height);
    bool ok = write(fd, head, size_t(hn)) == hn;
    auto* row = static_cast<uint8_t*>(std::malloc(s.width * 3));
    ok = ok && row;
    for (uint64_t y = 0; ok && y < s.height; y++) {
        for (uint64_t x = 0; x < s.width; x++) {
            const uint32_t p = s.pixels[y * s.width + x];
            // The word holds 0x00RRGGBB while PPM wants R, G, B: 0xFF8000 is written as FF 80 00.
            row[x * 3] = uint8_t(p >> 16);
            row[x * 3 + 1] = uint8_t(p >> 8);
            row[x * 3 + 2] = uint8_t(p);
        }
        ok = write(fd, row, s.width * 3) == ssize_t(s.width * 3);
    }
    std::free(row);
    // close stands first so that the descriptor is released even when a write failed.
    return close(fd) == 0 && ok;
}

// Only reports the value; s.dpi is left for the caller to set.
uint64_t r_dpi(WindowSurface& s) { return s.kind == KIND_X11 ? x11_dpi(s) : 0; }

bool signals_install() {
    // The pipe comes before the handlers, so the first signal can already wake a waiting loop.
    if (!wake_pipe()) return false;
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    // Interrupted reads and writes elsewhere carry on by themselves. poll is not restarted on
    // Linux, and pumpe drains again after it either way.
    sa.sa_flags = SA_RESTART;
    return sigaction(SIGTERM, &sa, nullptr) == 0 && sigaction(SIGINT, &sa, nullptr) == 0 &&
           sigaction(SIGHUP, &sa, nullptr) == 0;
}

bool end_asked() { return ended != 0; }

// Wakes without producing an event: drain_wake ignores the byte's value and looks only at the
// flag. Does nothing until the pipe exists.
void wake() {
    if (wake_fds[1] >= 0) {
        const char b = 0;
        ssize_t r = write(wake_fds[1], &b, 1);
        (void)r;
    }
}

// ---- Updater processes

namespace {

pid_t updater = 0;  // the one updater process held; 0 when none
const char* update_name = "tamrel-update";

}  // namespace

// Keeps the pointer, not a copy, so the string must outlive its use here.
void update_name_set(const char* name) { update_name = name ? name : "tamrel-update"; }

// Resolves the running file's path in buf, then overwrites its last part. buf holds nothing usable
// when this returns false.
bool neben_exe(char* buf, uint64_t cap, const char* name) {
    if (cap < 2) return false;
    const ssize_t n = readlink("/proc/self/exe", buf, cap - 1);
    if (n <= 0 || uint64_t(n) >= cap - 1) return false;  // a cut path is no path
    ssize_t slash = n - 1;
    while (slash >= 0 && buf[slash] != '/') slash--;
    if (slash < 0) return false;
    const uint64_t name_n = std::strlen(name);
    // Folder, slash, name and closing zero must fit: for /opt/app/tamrel the slash is at 8, so
    // "tamrel-update" needs 8 + 1 + 13 + 1 = 23 bytes.
    if (uint64_t(slash) + 1 + name_n + 1 > cap) return false;
    std::memcpy(buf + slash + 1, name, name_n + 1);
    return true;
}

int64_t prozess_los(const char* path, const char* const* argv) {
    pid_t pid = 0;
    posix_spawn_file_actions_t fa;
    if (posix_spawn_file_actions_init(&fa) != 0) return 0;
    // No console: the updater's own output goes nowhere.
    (void)posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    (void)posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    // posix_spawn returns the error number itself, so 0 means started. The child inherits this
    // process's environment.
    const int r = posix_spawn(&pid, path, &fa, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&fa);
    return r == 0 ? int64_t(pid) : 0;
}

// The slot is freed only by r_update_poll, so an updater that has finished still blocks a new one
// until it is polled.
bool r_update_run(uint32_t mode) {
    if (updater != 0) return false;
    char path[4096];
    if (!neben_exe(path, sizeof path, update_name)) return false;
    const char* argv[] = {path, mode ? "--jetzt" : "--pruefen", nullptr};
    const int64_t pid = prozess_los(path, argv);
    if (pid <= 0) return false;
    updater = pid_t(pid);
    return true;
}

int64_t r_update_poll() {
    if (updater == 0) return -2;
    int st = 0;
    const pid_t r = waitpid(updater, &st, WNOHANG);
    if (r == 0) return -1;
    // Cleared before the result is returned, so an exit code is delivered once and the next call
    // gives -2.
    updater = 0;
    if (r < 0) return -2;
    if (WIFEXITED(st)) return int64_t(uint32_t(WEXITSTATUS(st)));
    // The shell's convention: an updater killed by SIGKILL (9) gives 137.
    return int64_t(128 + WTERMSIG(st));  // ended by a signal: a failure
}

bool r_update_start(bool now) {
    char path[4096];
    if (!neben_exe(path, sizeof path, update_name)) return false;
    // With now false the first null already ends the list, and the updater gets no argument.
    const char* argv[] = {path, now ? "--jetzt" : nullptr, nullptr};
    const int64_t pid = prozess_los(path, argv);
    return pid > 0;  // not kept: reaped by SIGCHLD's default when the browser ends
}

// Starts the file called "tamrel" in this folder, without the present arguments. This process
// keeps running; ending it is up to the caller.
bool r_restart_self() {
    char path[4096];
    if (!neben_exe(path, sizeof path, "tamrel")) return false;
    const char* argv[] = {path, nullptr};
    return prozess_los(path, argv) > 0;
}

}  // namespace backend
