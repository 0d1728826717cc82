// The X11 window: Xlib, with the back buffer in MIT-SHM shared memory when the server offers it
// (else an XImage sent through the connection). ICCCM/EWMH: WM_DELETE_WINDOW for closing,
// _NET_WM_NAME for the title; the DPI comes from the Xft.dpi resource.
#include "platform/backend_x11.h"

#if TAMREL_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#if TAMREL_XSHM
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#endif
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace backend {

// Allocated zeroed by x11_open, so a null or zero handle means "not created", which x11_close
// relies on when it releases a half-built window.
struct X11Parts {
    Display* dpy;
    Window win;
    GC gc;
    XImage* image;
    XIM xim;
    XIC xic;
    Atom wm_delete;
    Atom wm_protocols;
    Atom net_wm_name;
    Atom utf8;
    Visual* visual;
    int depth;
    // Cleared for the rest of the connection once a segment cannot be set up; later buffers then
    // go straight to the heap.
    bool shm;  // the server takes shared-memory images
#if TAMREL_XSHM
    // The shared-memory image keeps a pointer to this record, so it has to stay at one address as
    // long as the image lives.
    XShmSegmentInfo seg;
    // The present image's pixels lie in the segment, not on the heap; decides how they are sent
    // and released.
    bool seg_used;
#endif
    // Compared with each ConfigureNotify, so that only a real change of size becomes an event.
    uint64_t cfg_w, cfg_h;  // the size last reported
};

namespace {

// Releases the image and its pixels, whichever kind they are, and leaves s.pixels null. Needs the
// connection still open.
void free_image(WindowSurface& s) {
    X11Parts& x = *s.x11;
    if (!x.image) return;
#if TAMREL_XSHM
    if (x.seg_used) {
        XShmDetach(x.dpy, &x.seg);
        // Waits until the server has dealt with the detach before the memory is unmapped on this
        // side.
        XSync(x.dpy, False);
        shmdt(x.seg.shmaddr);
        x.seg_used = false;
        // Cleared so that the heap branch below does not pass a shared-memory address to free.
        x.image->data = nullptr;
    }
#endif
    // XDestroyImage would free the data of a heap image itself, so the pointer is cleared after
    // the free here to keep it from being freed twice.
    if (x.image->data) {
        std::free(x.image->data);
        x.image->data = nullptr;
    }
    XDestroyImage(x.image);
    x.image = nullptr;
    s.pixels = nullptr;
}

// Xlib's default handler prints the error and ends the process. With this one a failed request,
// say on a window that is already gone, is dropped and the program goes on.
int quiet_errors(Display*, XErrorEvent*) { return 0; }

void (*lost_display)() = nullptr;

// Xlib ends the process when this returns; the stores are saved first, and nothing touches the
// dead connection or runs exit handlers afterwards.
int display_lost(Display*) {
    if (lost_display) lost_display();
    _exit(0);
}

// Keeps only Shift and Control; Caps Lock, Num Lock and the button bits fall away, so key handling
// does not depend on them.
uint32_t mods(unsigned int state) {
    uint32_t m = 0;
    if (state & ShiftMask) m |= MOD_SHIFT;
    if (state & ControlMask) m |= MOD_CTRL;
    return m;
}

// A drag that leaves the window at the left or top reports negative positions. They become 0 here
// instead of a huge unsigned number.
uint32_t pos(int v) { return v < 0 || v > 0x7FFF ? 0 : uint32_t(v); }

// UTF-8 to UTF-16 code units, each pushed as one character event.
void push_text(WindowSurface& s, const char* t, int n, uint32_t state) {
    for (int i = 0; i < n;) {
        // Read as unsigned, since char may be signed and the comparisons with 0x80 and above would
        // then fail. The lead byte gives the first bits and the number of bytes to follow; a
        // continuation byte without a lead becomes U+FFFD.
        const auto b = uint8_t(t[i]);
        uint32_t cp = b, extra = 0;
        if (b >= 0xF0) cp = b & 7, extra = 3;
        else if (b >= 0xE0) cp = b & 15, extra = 2;
        else if (b >= 0xC0) cp = b & 31, extra = 1;
        else if (b >= 0x80) extra = 0, cp = 0xFFFD;
        i++;
        // Each further byte adds six bits: E2 82 AC starts with 2, becomes 0x82 and then 0x20AC,
        // the euro sign. The test against n stops at the end of the text when a sequence is cut
        // short.
        for (uint32_t k = 0; k < extra && i < n; k++, i++) cp = (cp << 6) | (uint8_t(t[i]) & 0x3F);
        if (cp > 0xFFFF) {
            // Above 0xFFFF a character needs two units, pushed high half first: U+1F600 less
            // 0x10000 is 0xF600, giving 0xD83D and 0xDE00. A reader has to join the two events.
            cp -= 0x10000;
            push_ev(s, EV_CHAR, 0xD800 + (cp >> 10), 0, 0, state);
            push_ev(s, EV_CHAR, 0xDC00 + (cp & 0x3FF), 0, 0, state);
        } else if (char_pushed(cp, state)) {
            push_ev(s, EV_CHAR, cp, 0, 0, state);
        }
    }
}

// Turns one X event into at most a few ring events. Types without a case are dropped.
void handle(WindowSurface& s, XEvent& e) {
    X11Parts& x = *s.x11;
    // The input method sees each event first. One it takes for itself, such as a key in the middle
    // of a composed character, must not be handled a second time here.
    if (XFilterEvent(&e, None)) return;
    switch (e.type) {
    case Expose:
        // count tells how many Expose events still follow, so a series of uncovered rectangles
        // gives one repaint, at its last.
        if (e.xexpose.count == 0) push_ev(s, EV_EXPOSE, 0, 0, 0, 0);
        break;
    case ConfigureNotify: {
        const uint64_t w = uint64_t(e.xconfigure.width), h = uint64_t(e.xconfigure.height);
        // ConfigureNotify also comes when the window is merely moved; without the comparison each
        // step of a move would cause a new layout.
        if (w > 0 && h > 0 && (w != x.cfg_w || h != x.cfg_h)) {
            x.cfg_w = w;
            x.cfg_h = h;
            push_ev(s, EV_RESIZE, 0, uint32_t(w), uint32_t(h), 0);
        }
        break;
    }
    case ClientMessage:
        // The window manager's close button arrives as a message, because x11_make registered
        // WM_DELETE_WINDOW. The window still exists at this point, and closing it is left to the
        // reader of the event.
        if (Atom(e.xclient.data.l[0]) == x.wm_delete) push_ev(s, EV_CLOSE, 0, 0, 0, 0);
        break;
    case DestroyNotify:
        push_ev(s, EV_CLOSE, 0, 0, 0, 0);
        break;
    case KeyPress: {
        const uint32_t m = mods(e.xkey.state);
        // Index 0 asks for the key's unshifted symbol, as vkey expects, so a key gives the same
        // code with or without Shift.
        const uint32_t code = vkey(XLookupKeysym(&e.xkey, 0));
        // The key event goes first, and the same press may add a character: "-" pushes
        // KEY_ZOOM_OUT and then the character 0x2D. Return pushes the key alone, since char_pushed
        // refuses 13.
        if (code) push_ev(s, EV_KEY, code, 0, 0, m);
        char buf[64];
        KeySym sym = 0;
        Status st = 0;
        int n = 0;
        // With an input context the text is UTF-8 and may be several characters long. Without one
        // XLookupString gives Latin-1 bytes at best.
        if (x.xic) n = Xutf8LookupString(x.xic, &e.xkey, buf, sizeof buf, &sym, &st);
        else n = XLookupString(&e.xkey, buf, sizeof buf, &sym, nullptr);
        // Only these two states mean that buf holds text. In the others, a bare keysym or a buffer
        // too small for the text, n must not be taken as a length to read.
        if (x.xic && st != XLookupChars && st != XLookupBoth) n = 0;
        if (e.xkey.state & Mod1Mask) n = 0;  // Alt with a key types nothing
        if (n > 0 && n <= int(sizeof buf)) push_text(s, buf, n, m);
        break;
    }
    case ButtonPress: {
        const unsigned b = e.xbutton.button;
        const uint32_t m = mods(e.xbutton.state);
        // Wheel steps arrive as buttons 4 and 5 and carry no position here. Higher button numbers
        // are dropped.
        if (b >= 1 && b <= 3) push_ev(s, EV_BUTTON, b, pos(e.xbutton.x), pos(e.xbutton.y), m);
        else if (b == 4 || b == 5) push_ev(s, EV_BUTTON, b, 0, 0, m);
        break;
    }
    // Motion does not go through input_note, as push_ev reports only keys, buttons and characters.
    case MotionNotify:
        push_ev(s, EV_MOTION, 0, pos(e.xmotion.x), pos(e.xmotion.y),
                mods(e.xmotion.state) | ((e.xmotion.state & Button1Mask) ? MOD_LEFT_HELD : 0));
        break;
    default:
        break;
    }
}

}  // namespace

// Looked up when the connection breaks, so it may be set before or after x11_open.
void lost_display_set(void (*hook)()) { lost_display = hook; }

// Stores its record in s.x11 only at the very end. Each earlier failure releases what was made so
// far and leaves the surface untouched, so r_open can fall back to the off-screen surface.
bool x11_open(WindowSurface& s) {
    const char* d = std::getenv("DISPLAY");
    if (!d || !*d) return false;
    // Takes the character type from the user's environment; XOpenIM, called later in x11_make,
    // picks the input method by this locale.
    std::setlocale(LC_CTYPE, "");
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return false;
    auto* x = static_cast<X11Parts*>(std::calloc(1, sizeof(X11Parts)));
    if (!x) {
        XCloseDisplay(dpy);
        return false;
    }
    x->dpy = dpy;
    x->visual = DefaultVisual(dpy, DefaultScreen(dpy));
    x->depth = DefaultDepth(dpy, DefaultScreen(dpy));
    if (x->depth != 24 && x->depth != 32) {  // the back buffer is 32-bit BGRX
        std::free(x);
        XCloseDisplay(dpy);
        return false;
    }
#if TAMREL_XSHM
    int major = 0, minor = 0;
    Bool pixmaps = False;
    const char* disp = DisplayString(dpy);
    // Shared memory works only on this machine: a Unix-socket display.
    x->shm = disp && disp[0] == ':' && XShmQueryVersion(dpy, &major, &minor, &pixmaps);
#endif
    x->wm_delete = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    x->wm_protocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
    x->net_wm_name = XInternAtom(dpy, "_NET_WM_NAME", False);
    x->utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    // Both handlers count for the whole process, not for this connection alone.
    XSetErrorHandler(quiet_errors);
    XSetIOErrorHandler(display_lost);
    s.x11 = x;
    // No theme is read from the display: it is reported as known and light.
    s.dark = 0;
    s.dark_known = 1;
    return true;
}

// Replaces the back buffer without touching the window, so it serves both the first buffer and
// each resize.
bool x11_buffer(WindowSurface& s, uint64_t width, uint64_t height) {
    X11Parts& x = *s.x11;
    if (width == 0 || height == 0 || width > 16384 || height > 16384) return false;
    // The record has room for one image and one segment, so the old segment must be detached
    // before shmget writes over its id.
    free_image(s);
    const uint64_t bytes = width * height * 4;
    char* data = nullptr;
#if TAMREL_XSHM
    if (x.shm) {
        // Created without pixels; they are attached below once the segment is there.
        x.image = XShmCreateImage(x.dpy, x.visual, unsigned(x.depth), ZPixmap, nullptr, &x.seg, unsigned(width),
                                  unsigned(height));
        if (x.image) {
            // Readable and writable by this user alone. A failed shmget is turned into (char*)-1,
            // the value shmat itself returns on failure, so one test below covers both.
            x.seg.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
            x.seg.shmaddr = x.seg.shmid >= 0 ? static_cast<char*>(shmat(x.seg.shmid, nullptr, 0)) : (char*)-1;
            x.seg.readOnly = False;
            if (x.seg.shmaddr != (char*)-1 && XShmAttach(x.dpy, &x.seg)) {
                // The server must have worked through the attach request before the segment is
                // marked for removal. Marking it at once means that it does not outlive the two
                // processes, even after a crash.
                XSync(x.dpy, False);
                shmctl(x.seg.shmid, IPC_RMID, nullptr);  // gone once both sides detach
                x.image->data = data = x.seg.shmaddr;
                x.seg_used = true;
            } else {
                // Undoes just the steps that succeeded, then leaves x.image null so that the heap
                // path below takes over in the same call.
                if (x.seg.shmaddr != (char*)-1) shmdt(x.seg.shmaddr);
                if (x.seg.shmid >= 0) shmctl(x.seg.shmid, IPC_RMID, nullptr);
                XDestroyImage(x.image);
                x.image = nullptr;
                x.shm = false;
            }
        } else {
            x.shm = false;
        }
    }
#endif
    if (!x.image) {
        // The pixels are sent through the connection from here. Rows are width * 4 bytes without
        // padding, the layout that s.pixels[y * width + x] counts on.
        data = static_cast<char*>(std::malloc(bytes));
        if (!data) return false;
        x.image = XCreateImage(x.dpy, x.visual, unsigned(x.depth), ZPixmap, 0, data, unsigned(width), unsigned(height),
                               32, int(width * 4));
        if (!x.image) {
            std::free(data);
            return false;
        }
    }
    s.pixels = reinterpret_cast<uint32_t*>(data);
    s.width = width;
    s.height = height;
    // White matches the window's background, so a frame shown before the first paint does not
    // flash dark. With poison set, unpainted areas show in magenta.
    const uint32_t fill = s.poison ? 0xFF00FFu : 0xFFFFFFu;
    for (uint64_t i = 0; i < width * height; i++) s.pixels[i] = fill;
    return true;
}

bool x11_make(WindowSurface& s, uint64_t width, uint64_t height) {
    X11Parts& x = *s.x11;
    const int scr = DefaultScreen(x.dpy);
    XSetWindowAttributes a;
    std::memset(&a, 0, sizeof a);
    // Newly uncovered parts are filled with white by the server, and the gravity keeps the old
    // contents at the top left during a resize instead of clearing them. Together they avoid
    // flicker until the next present.
    a.background_pixel = WhitePixel(x.dpy, scr);
    a.bit_gravity = NorthWestGravity;
    // Each type that handle deals with needs its bit here: StructureNotifyMask brings
    // ConfigureNotify and DestroyNotify. ClientMessage comes without a bit.
    a.event_mask = ExposureMask | KeyPressMask | ButtonPressMask | PointerMotionMask | StructureNotifyMask |
                   FocusChangeMask;
    x.win = XCreateWindow(x.dpy, RootWindow(x.dpy, scr), 0, 0, unsigned(width), unsigned(height), 0, x.depth,
                          InputOutput, x.visual, CWBackPixel | CWBitGravity | CWEventMask, &a);
    if (!x.win) return false;
    // Without this registration a window manager closes the window by cutting the connection, and
    // no close event would be seen.
    XSetWMProtocols(x.dpy, x.win, &x.wm_delete, 1);
    XClassHint hint;
    hint.res_name = const_cast<char*>("tamrel");
    hint.res_class = const_cast<char*>("Tamrel");
    XSetClassHint(x.dpy, x.win, &hint);
    x.gc = XCreateGC(x.dpy, x.win, 0, nullptr);
    // May be null when no input method is running; xic then stays null too and KeyPress uses
    // XLookupString.
    x.xim = XOpenIM(x.dpy, nullptr, nullptr, nullptr);
    if (x.xim)
        x.xic = XCreateIC(x.xim, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, x.win,
                          XNFocusWindow, x.win, nullptr);
    // On failure only the window is taken back here; the other handles stay in the record until
    // x11_close.
    if (!x11_buffer(s, width, height)) {
        XDestroyWindow(x.dpy, x.win);
        x.win = 0;
        return false;
    }
    // The first ConfigureNotify usually repeats the size just asked for; storing it here keeps
    // that from becoming a resize event.
    x.cfg_w = width;
    x.cfg_h = height;
    return true;
}

bool x11_show(WindowSurface& s) {
    X11Parts& x = *s.x11;
    if (!x.win) return false;
    XMapWindow(x.dpy, x.win);
    // Xlib collects requests in a buffer. Without the flush the window would appear only when a
    // later call happens to send it.
    XFlush(x.dpy);
    return true;
}

bool x11_title(WindowSurface& s, const uint8_t* text, uint64_t len) {
    X11Parts& x = *s.x11;
    if (!x.win) return false;
    // Counts bytes, not characters. The text needs no closing zero, as its length is passed along.
    if (len > 4096) len = 4096;
    XChangeProperty(x.dpy, x.win, x.net_wm_name, x.utf8, 8, PropModeReplace, text, int(len));
    // WM_NAME for window managers without EWMH (and for xdotool search --name).
    XChangeProperty(x.dpy, x.win, XA_WM_NAME, x.utf8, 8, PropModeReplace, text, int(len));
    XFlush(x.dpy);
    return true;
}

// Source and target rows are the same, so the band lands where it lies in the buffer: y0 = 100 and
// y1 = 150 send 50 rows to row 100 of the window.
bool x11_present_rows(WindowSurface& s, uint64_t y0, uint64_t y1) {
    X11Parts& x = *s.x11;
    if (!x.win || !x.image) return false;
#if TAMREL_XSHM
    if (x.seg_used) {
        XShmPutImage(x.dpy, x.win, x.gc, x.image, 0, int(y0), 0, int(y0), unsigned(s.width), unsigned(y1 - y0), False);
        XSync(x.dpy, False);  // the buffer is ours again once the server has read it
        return true;
    }
#endif
    // XPutImage copies the pixels into the request, so the buffer may be painted again at once and
    // a flush is enough.
    XPutImage(x.dpy, x.win, x.gc, x.image, 0, int(y0), 0, int(y0), unsigned(s.width), unsigned(y1 - y0));
    XFlush(x.dpy);
    return true;
}

// Starts from the whole screen and narrows it only when the window manager gives a usable area, so
// it returns true in each case.
bool x11_work_area(WindowSurface& s, int64_t* ox, int64_t* oy, uint64_t* width, uint64_t* height) {
    X11Parts& x = *s.x11;
    const int scr = DefaultScreen(x.dpy);
    *ox = 0;
    *oy = 0;
    *width = uint64_t(DisplayWidth(x.dpy, scr));
    *height = uint64_t(DisplayHeight(x.dpy, scr));
    // _NET_WORKAREA: x, y, width, height for each desktop; the first (or the current) one counts.
    const Window root = RootWindow(x.dpy, scr);
    // True asks for the atom only if someone has already created it. None means that no program on
    // this display ever named the property.
    const Atom area = XInternAtom(x.dpy, "_NET_WORKAREA", True);
    if (area == None) return true;
    long desk = 0;
    const Atom cur = XInternAtom(x.dpy, "_NET_CURRENT_DESKTOP", True);
    Atom type = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    if (cur != None && XGetWindowProperty(x.dpy, root, cur, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after,
                                          &data) == Success && data) {
        // Xlib hands out 32-bit property items as an array of long, eight bytes each on 64-bit
        // Linux, so both reads here go through long and not int32_t.
        if (format == 32 && n == 1) desk = reinterpret_cast<long*>(data)[0];
        XFree(data);
        data = nullptr;
    }
    // An implausible desktop number falls back to the first, which also bounds the offset below.
    if (desk < 0 || desk > 64) desk = 0;
    // The offset counts 32-bit items, four to a desktop: desktop 2 starts at item 8.
    if (XGetWindowProperty(x.dpy, root, area, desk * 4, 4, False, XA_CARDINAL, &type, &format, &n, &after, &data) ==
            Success && data) {
        const long* v = reinterpret_cast<long*>(data);
        // Fewer than four items, as when the list is shorter than the desktop number asks for,
        // leaves the full screen size in place.
        if (format == 32 && n == 4 && v[2] > 0 && v[3] > 0) {
            *ox = v[0];
            *oy = v[1];
            *width = uint64_t(v[2]);
            *height = uint64_t(v[3]);
        }
        XFree(data);
    }
    return true;
}

// Gives the size alone; a caller that has to place a window needs the origin from x11_work_area
// too.
bool x11_screen(WindowSurface& s, uint64_t* width, uint64_t* height) {
    int64_t ox = 0, oy = 0;
    return x11_work_area(s, &ox, &oy, width, height);
}

bool x11_move(WindowSurface& s, int64_t px, int64_t py) {
    X11Parts& x = *s.x11;
    if (!x.win) return false;
    XMoveWindow(x.dpy, x.win, int(px), int(py));
    // The position is the program's own choice; a window manager may still place it.
    XSizeHints* h = XAllocSizeHints();
    // Window managers tend to choose a place of their own for a new window unless its hints name
    // one, so the move alone could be lost when the window is mapped.
    if (h) {
        h->flags = PPosition;
        h->x = int(px);
        h->y = int(py);
        XSetWMNormalHints(x.dpy, x.win, h);
        XFree(h);
    }
    XFlush(x.dpy);
    return true;
}

bool x11_frame_own(WindowSurface& s, bool on) {
    if (!s.x11 || !s.x11->win) return false;
    X11Parts& x = *s.x11;
    const Atom hints = XInternAtom(x.dpy, "_MOTIF_WM_HINTS", False);
    if (hints == None) return false;
    // flags (2: decorations given), functions, decorations, input mode, status.
    long v[5] = {2, 0, on ? 0 : 1, 0, 0};
    // Format 32 wants an array of long here as well. With on true the third item is 0, asking for
    // no decoration at all; false asks for the usual frame again.
    XChangeProperty(x.dpy, x.win, hints, hints, 32, PropModeReplace, reinterpret_cast<unsigned char*>(v), 5);
    XFlush(x.dpy);
    return true;
}

namespace {

// A _NET_WM_* client message to the root window, as EWMH asks a client to send it.
bool root_message(X11Parts& x, const char* name, long a0, long a1, long a2, long a3, long a4) {
    const Atom type = XInternAtom(x.dpy, name, False);
    if (type == None) return false;
    XEvent e;
    __builtin_memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = x.win;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    e.xclient.data.l[0] = a0;
    e.xclient.data.l[1] = a1;
    e.xclient.data.l[2] = a2;
    e.xclient.data.l[3] = a3;
    e.xclient.data.l[4] = a4;
    const Window root = RootWindow(x.dpy, DefaultScreen(x.dpy));
    // Addressed to the root with these two masks, the message reaches the window manager, which
    // listens there; e.xclient.window tells it which window is meant. A true result says only that
    // the message was sent, not that it was followed.
    const Status st = XSendEvent(x.dpy, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(x.dpy);
    return st != 0;
}

}  // namespace

// Asks the server each time instead of keeping a flag, because the user can also maximise through
// the window manager. A window stretched in one direction only does not count.
bool x11_is_max(const WindowSurface& s) {
    if (!s.x11 || !s.x11->win) return false;
    X11Parts& x = *s.x11;
    const Atom state = XInternAtom(x.dpy, "_NET_WM_STATE", True);
    const Atom vert = XInternAtom(x.dpy, "_NET_WM_STATE_MAXIMIZED_VERT", True);
    const Atom horz = XInternAtom(x.dpy, "_NET_WM_STATE_MAXIMIZED_HORZ", True);
    // If one of the names was never created on this display, no window can carry that state.
    if (state == None || vert == None || horz == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    bool v = false, h = false;
    if (XGetWindowProperty(x.dpy, x.win, state, 0, 64, False, XA_ATOM, &type, &format, &n, &after, &data) ==
            Success && data) {
        const Atom* a = reinterpret_cast<const Atom*>(data);
        // Items are read only in format 32; the states may come in any order and among others.
        for (unsigned long i = 0; format == 32 && i < n; i++) {
            v = v || a[i] == vert;
            h = h || a[i] == horz;
        }
        XFree(data);
    }
    return v && h;
}

// Asks for the window to be iconified; true means that the request was sent.
bool x11_minimise(WindowSurface& s) {
    if (!s.x11 || !s.x11->win) return false;
    const Status st = XIconifyWindow(s.x11->dpy, s.x11->win, DefaultScreen(s.x11->dpy));
    XFlush(s.x11->dpy);
    return st != 0;
}

bool x11_maximise_toggle(WindowSurface& s) {
    if (!s.x11 || !s.x11->win) return false;
    X11Parts& x = *s.x11;
    const long vert = long(XInternAtom(x.dpy, "_NET_WM_STATE_MAXIMIZED_VERT", False));
    const long horz = long(XInternAtom(x.dpy, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
    // Both directions go in one message, so they change together. The new state comes later from
    // the window manager, and the new size arrives as an EV_RESIZE.
    return root_message(x, "_NET_WM_STATE", 2 /* toggle */, vert, horz, 1 /* a normal application */, 0);
}

bool x11_move_drag(WindowSurface& s) {
    if (!s.x11 || !s.x11->win) return false;
    X11Parts& x = *s.x11;
    Window root = None, child = None;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    // The move is started from the pointer's place on the root window, not in this window, hence
    // rx and ry. False when the pointer is on another screen.
    if (!XQueryPointer(x.dpy, x.win, &root, &child, &rx, &ry, &wx, &wy, &mask)) return false;
    // The window manager takes the pointer over; the press that began it must let it go first.
    XUngrabPointer(x.dpy, CurrentTime);
    return root_message(x, "_NET_WM_MOVERESIZE", rx, ry, 8 /* move */, 1 /* left button */, 1);
}

// Lets pumpe wait on the connection along with the self-pipe; -1 keeps it out of the poll set.
int x11_fd(WindowSurface& s) { return s.x11 ? ConnectionNumber(s.x11->dpy) : -1; }

void x11_drain(WindowSurface& s) {
    if (!s.x11) return;
    Display* dpy = s.x11->dpy;
    // XPending also flushes waiting requests and reads what the connection holds. Looping until it
    // gives 0 leaves nothing in Xlib's queue that a later poll would miss.
    while (XPending(dpy) > 0) {
        XEvent e;
        XNextEvent(dpy, &e);
        handle(s, e);
    }
}

void x11_close(WindowSurface& s) {
    if (!s.x11) return;
    X11Parts& x = *s.x11;
    // Everything is released while the connection is open, and the input context goes before the
    // input method it belongs to.
    free_image(s);
    if (x.xic) XDestroyIC(x.xic);
    if (x.xim) XCloseIM(x.xim);
    if (x.gc) XFreeGC(x.dpy, x.gc);
    if (x.win) XDestroyWindow(x.dpy, x.win);
    XCloseDisplay(x.dpy);
    std::free(s.x11);
    s.x11 = nullptr;
}

uint64_t x11_dpi(WindowSurface& s) {
    if (!s.x11) return 0;
    const char* rm = XResourceManagerString(s.x11->dpy);
    if (!rm) return 0;
    // "Xft.dpi:\t96" among the resource lines; only its whole part counts.
    for (const char* p = rm; *p;) {
        // Tested only at the start of a line, so a longer resource name that merely ends in this
        // text does not match.
        if (std::strncmp(p, "Xft.dpi:", 8) == 0) {
            p += 8;
            while (*p == ' ' || *p == '\t') p++;
            // "96.5" gives 96, and a line without digits gives 0, the same as no entry. The limit
            // ends the loop before v can overflow: 1234567 stops at 123456.
            uint64_t v = 0;
            while (*p >= '0' && *p <= '9' && v < 100000) v = v * 10 + uint64_t(*p++ - '0');
            return v;
        }
        while (*p && *p != '\n') p++;
        if (*p) p++;
    }
    return 0;
}

}  // namespace backend

#else  // built without Xlib: the off-screen backend alone

namespace backend {

bool x11_open(WindowSurface&) { return false; }
bool x11_make(WindowSurface&, uint64_t, uint64_t) { return false; }
bool x11_show(WindowSurface&) { return false; }
bool x11_title(WindowSurface&, const uint8_t*, uint64_t) { return false; }
bool x11_buffer(WindowSurface&, uint64_t, uint64_t) { return false; }
bool x11_present_rows(WindowSurface&, uint64_t, uint64_t) { return false; }
bool x11_screen(WindowSurface&, uint64_t*, uint64_t*) { return false; }
bool x11_work_area(WindowSurface&, int64_t*, int64_t*, uint64_t*, uint64_t*) { return false; }
bool x11_move(WindowSurface&, int64_t, int64_t) { return false; }
bool x11_frame_own(WindowSurface&, bool) { return false; }
bool x11_is_max(const WindowSurface&) { return false; }
bool x11_minimise(WindowSurface&) { return false; }
bool x11_maximise_toggle(WindowSurface&) { return false; }
bool x11_move_drag(WindowSurface&) { return false; }
int x11_fd(WindowSurface&) { return -1; }
void x11_drain(WindowSurface&) {}
void x11_close(WindowSurface&) {}
uint64_t x11_dpi(WindowSurface&) { return 0; }

}  // namespace backend

#endif
