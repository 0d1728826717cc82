// Grid track sizing: initial base sizes and growth limits, intrinsic sizes from the items'
// contributions span by span, maximising into free space, flexible tracks, stretching of auto
// tracks and the fit-content clamp; then the tracks' positions under content alignment and the
// items' areas.
//
// Every loop is bounded: DISTRIBUTE_ROUNDS rounds per distribution and per maximising, track
// count + 1 rounds of the flexible step, one walk of the items per distinct span length.
#include "layout/grid.h"

namespace grid {

namespace {

// Distribution and maximising stop once no more than this is left, so rounding residue does not
// cost further rounds.
constexpr double EPS = 1e-6;

// An infinite limit would make a sum of limits useless, so the base stands in for it; add_to
// starts from the same value.
double limit_or_base(const GTrack* t) { return grid_is_inf(t->limit) ? t->base : t->limit; }

double base_sum(const Grid* g, uint32_t axis) {
    double sum = 0;
    for (uint64_t i = 0, n = grid_axis_count(g, axis); i < n; i++) sum += grid_axis_at(g, axis, i)->base;
    return sum;
}

// Negative when the tracks and gaps overflow the size; the callers treat that as nothing to hand
// out.
double free_space(const Grid* g, uint32_t axis, double size) {
    uint64_t n = grid_axis_count(g, axis);
    return size - (base_sum(g, axis) + grid_gap_axis(g, axis) * gap_count(n));
}

// The index range [start, end) cut to the tracks of the axis.
void clip_range(const Grid* g, uint32_t axis, int64_t& start, int64_t& end) {
    int64_t n = int64_t(grid_axis_count(g, axis));
    if (start < 0) start = 0;
    if (end > n) end = n;
    // A start past the last track ends as an empty range, so loops over start to end do not run.
    // Start itself is not pulled back, so test the range before indexing with it.
    if (end < start) end = start;
}

}  // namespace

// Leaves out untouched when it answers false, so the caller must supply its own fallback. 25
// percent of a definite 400 gives 100; the same percentage of an indefinite size answers false.
bool definite_fn(uint32_t kind, bool definite, double& out, double value, double base) {
    if (kind == track::BREADTH_LENGTH) {
        out = value;
        return true;
    }
    if (kind == track::BREADTH_PCT && definite) {
        out = base * value / 100;
        return true;
    }
    return false;
}

// An auto minimum is sized by the min-content contribution, whereas an auto maximum is sized by
// the max-content one. An auto track therefore takes part in passes 0 and 3 of grow_for_item.
bool min_from_min_content(const GTrack* t) {
    return t->min_kind == track::BREADTH_AUTO || t->min_kind == track::BREADTH_MIN_CONTENT;
}
bool min_from_max_content(const GTrack* t) { return t->min_kind == track::BREADTH_MAX_CONTENT; }
bool max_from_min_content(const GTrack* t) { return t->max_kind == track::BREADTH_MIN_CONTENT; }
bool max_from_max_content(const GTrack* t) {
    return t->max_kind == track::BREADTH_MAX_CONTENT || t->max_kind == track::BREADTH_AUTO;
}
bool track_is_intrinsic(const GTrack* t) {
    return track::ts_is_intrinsic(t->min_kind) || track::ts_is_intrinsic(t->max_kind);
}
bool track_is_flexible(const GTrack* t) { return t->max_kind == track::BREADTH_FR; }

void init_tracks(Grid* g, uint32_t axis, bool definite, double size) {
    for (uint64_t i = 0, n = grid_axis_count(g, axis); i < n; i++) {
        GTrack* t = grid_axis_at(g, axis, i);
        double v = 0;
        // A minimum that is not definite starts at 0 and is grown from the items; a maximum that
        // is not definite starts infinite. Flexible maximums fall in that second group.
        t->base = definite_fn(t->min_kind, definite, v, t->min_value, size) ? v : 0;
        t->limit = definite_fn(t->max_kind, definite, v, t->max_value, size) ? v : grid_inf();
        // The minimum wins over a smaller maximum: a minimum of 100 with a maximum of 50 gives
        // base 100 and limit 100.
        if (!grid_is_inf(t->limit) && t->limit < t->base) t->limit = t->base;
        t->frozen = 0;
    }
}

bool spans_flexible(const Grid* g, uint32_t axis, int64_t start, int64_t end) {
    clip_range(g, axis, start, end);
    for (uint64_t i = uint64_t(start); i < uint64_t(end); i++) {
        if (track_is_flexible(grid_axis_at(g, axis, i))) return true;
    }
    return false;
}

// Passes 0 and 1 pick tracks by their minimum and raise bases; passes 2 and 3 pick them by their
// maximum and raise limits. The pass number must agree with the limit_pass flag that grow_for_item
// hands to distribute.
bool track_affected(const GTrack* t, uint32_t pass) {
    switch (pass) {
        case 0: return min_from_min_content(t);
        case 1: return min_from_max_content(t);
        case 2: return max_from_min_content(t);
        default: return max_from_max_content(t);
    }
}

// In a limit pass the room is infinite, so the first round hands out the whole amount. In a base
// pass the room ends at the limit, and a base already pushed past its limit has 0 room instead of
// a negative one.
double room_of(const GTrack* t, bool limit_pass) {
    if (limit_pass || grid_is_inf(t->limit)) return grid_inf();
    return gmax(t->limit - t->base, 0);
}

void add_to(GTrack* t, bool limit_pass, double amount) {
    if (!limit_pass) {
        t->base += amount;
        return;
    }
    // The first growth of an infinite limit turns it finite, counting from the base: base 40 plus
    // 10 gives a limit of 50. Only a fixed fit-content length is applied here; grid_size_axis
    // applies percentages later.
    t->limit = grid_is_inf(t->limit) ? t->base + amount : t->limit + amount;
    if (t->is_fit && t->fit_kind == track::BREADTH_LENGTH) t->limit = gmin(t->limit, t->fit_value);
}

uint32_t distribute(Grid* g, uint32_t axis, int64_t start, int64_t end, uint32_t pass, bool limit_pass,
                    double needed) {
    // Written as a negated comparison so that NaN also leaves here.
    if (!(needed > 0)) return STATUS_OK;
    clip_range(g, axis, start, end);
    double sum = 0;
    uint64_t affected = 0;
    for (uint64_t i = uint64_t(start); i < uint64_t(end); i++) {
        const GTrack* t = grid_axis_at(g, axis, i);
        // Unaffected tracks count towards the sum as well, since they already cover part of the
        // item. An item needing 100 over a fixed 30 track and an empty auto track leaves 70, all
        // for the auto track.
        sum += limit_pass ? limit_or_base(t) : t->base;
        if (track_affected(t, pass)) affected++;
    }
    double remaining = needed - sum;
    if (affected == 0 || !(remaining > 0)) return STATUS_OK;
    for (uint32_t round = 0; round < DISTRIBUTE_ROUNDS && remaining > EPS; round++) {
        uint64_t with_room = 0;
        for (uint64_t i = uint64_t(start); i < uint64_t(end); i++) {
            const GTrack* t = grid_axis_at(g, axis, i);
            if (track_affected(t, pass) && room_of(t, limit_pass) > 0) with_room++;
        }
        // With all affected tracks at their limits the rest is split evenly beyond them, so the
        // item still fits. Bases may then exceed limits until resolve_intrinsic raises the limits
        // at its end.
        if (with_room == 0) {
            double share = remaining / double(affected);
            for (uint64_t i = uint64_t(start); i < uint64_t(end); i++) {
                GTrack* t = grid_axis_at(g, axis, i);
                if (track_affected(t, pass)) add_to(t, limit_pass, share);
            }
            break;
        }
        // Equal shares, each cut to the track's room; what a full track refuses goes to the next
        // round. With 90 left and rooms of 20 and infinity, the share is 45, the tracks take 20
        // and 45, and the second round gives the remaining 25 to the other track.
        double share = remaining / double(with_room), added = 0;
        for (uint64_t i = uint64_t(start); i < uint64_t(end); i++) {
            GTrack* t = grid_axis_at(g, axis, i);
            if (!track_affected(t, pass)) continue;
            double room = room_of(t, limit_pass);
            if (!(room > 0)) continue;
            double a = gmin(share, room);
            add_to(t, limit_pass, a);
            added += a;
        }
        if (!(added > 0)) break;
        remaining -= added;
    }
    return STATUS_OK;
}

uint32_t grow_for_item(Grid* g, uint32_t axis, const GridItem* it, int64_t start, int64_t end, int64_t span) {
    // The gaps inside the span already hold part of the item, so the tracks need only supply the
    // rest: a span of 3 with a gap of 10 takes 20 off both contributions.
    double gaps = grid_gap_axis(g, axis) * double(span > 1 ? span - 1 : 0);
    double mn = item_min(it, axis), mx = item_max(it, axis);
    // Both base passes come before the limit passes because an infinite limit is measured from the
    // base. Swapping them would build limits on bases that are still too small.
    uint32_t st = distribute(g, axis, start, end, 0, false, mn - gaps);
    if (!st) st = distribute(g, axis, start, end, 1, false, mx - gaps);
    if (!st) st = distribute(g, axis, start, end, 2, true, mn - gaps);
    if (!st) st = distribute(g, axis, start, end, 3, true, mx - gaps);
    return st;
}

// Shorter spans go first, so a wide item adds only what the narrower ones have not already
// supplied. Growth depends on the item order within one span length, because each item sees the
// bases left by the one before.
uint32_t resolve_intrinsic(Grid* g, uint32_t axis) {
    uint64_t n = grid_item_count(g);
    int64_t largest = 0;
    for (uint64_t i = 0; i < n; i++) {
        const GridItem* it = grid_item_at(g, i);
        int64_t s = item_end(it, axis) - item_start(it, axis);
        if (s < 1) s = 1;
        if (s > largest) largest = s;
    }
    // One walk per span length that occurs: the next length is the smallest one above this.
    int64_t s = 1;
    while (s <= largest) {
        // One past the largest span ends the outer loop when no longer span is found. With spans 1
        // and 5 the first walk sets next to 5, and lengths 2 to 4 cost no walk.
        int64_t next = largest + 1;
        for (uint64_t i = 0; i < n; i++) {
            const GridItem* it = grid_item_at(g, i);
            int64_t a = item_start(it, axis), e = item_end(it, axis);
            int64_t span = e - a < 1 ? 1 : e - a;
            if (span > s && span < next) next = span;
            // The search for the next length comes before this test, so skipped items still
            // contribute their span length to it. Items with a negative start are passed over, as
            // are those crossing a flexible track.
            if (span != s || a < 0 || spans_flexible(g, axis, a, e)) continue;
            uint32_t st = grow_for_item(g, axis, it, a, e, span);
            if (st) return st;
        }
        s = next;
    }
    for (uint64_t i = 0, c = grid_axis_count(g, axis); i < c; i++) {
        GTrack* t = grid_axis_at(g, axis, i);
        // From here on limits are finite and not below their bases. A flexible track gets its base
        // as limit, so maximise leaves it alone and the space stays for expand_flexible.
        if (grid_is_inf(t->limit) || t->limit < t->base) t->limit = t->base;
    }
    return STATUS_OK;
}

void maximise(Grid* g, uint32_t axis, bool definite, double size) {
    uint64_t n = grid_axis_count(g, axis);
    // Without a definite size there is no free space to ration, so each base goes straight to its
    // limit.
    if (!definite) {
        for (uint64_t i = 0; i < n; i++) {
            GTrack* t = grid_axis_at(g, axis, i);
            if (!grid_is_inf(t->limit) && t->limit > t->base) t->base = t->limit;
        }
        return;
    }
    double remaining = free_space(g, axis, size);
    if (!(remaining > 0)) return;
    for (uint32_t round = 0; round < DISTRIBUTE_ROUNDS && remaining > EPS; round++) {
        uint64_t with_room = 0;
        for (uint64_t i = 0; i < n; i++) {
            const GTrack* t = grid_axis_at(g, axis, i);
            if (!grid_is_inf(t->limit) && t->limit > t->base) with_room++;
        }
        if (with_room == 0) break;
        // With 100 free and rooms of 20 and 200, the share is 50 and the tracks take 20 and 50;
        // the next round gives the last 30 to the second track. Space left once all limits are
        // reached remains for the later steps.
        double share = remaining / double(with_room), added = 0;
        for (uint64_t i = 0; i < n; i++) {
            GTrack* t = grid_axis_at(g, axis, i);
            if (grid_is_inf(t->limit) || !(t->limit > t->base)) continue;
            double a = gmin(share, t->limit - t->base);
            t->base += a;
            added += a;
        }
        if (!(added > 0)) break;
        remaining -= added;
    }
}

void expand_flexible(Grid* g, uint32_t axis, bool definite, double size) {
    uint64_t n = grid_axis_count(g, axis);
    bool any = false;
    for (uint64_t i = 0; i < n && !any; i++) any = track_is_flexible(grid_axis_at(g, axis, i));
    if (!any) return;
    double fr = 0;
    if (definite) {
        double space = size - grid_gap_axis(g, axis) * gap_count(n);
        bool froze = true;
        // A round repeats only if the one before froze a track, and a frozen track is not frozen
        // again, so n + 1 rounds are enough. The last round freezes nothing, and its fr is the one
        // used below.
        for (uint64_t round = 0; round <= n && froze; round++) {
            froze = false;
            double leftover = space, flex_sum = 0;
            for (uint64_t i = 0; i < n; i++) {
                const GTrack* t = grid_axis_at(g, axis, i);
                if (!track_is_flexible(t) || t->frozen != 0) leftover -= t->base;
                else flex_sum += t->max_value;
            }
            // Factors summing to less than 1 do not fill the space: a lone 0.5fr track in 200 gets
            // 100, not 200.
            double divisor = flex_sum < 1 ? 1 : flex_sum;
            fr = gmax(leftover, 0) / divisor;
            for (uint64_t i = 0; i < n; i++) {
                GTrack* t = grid_axis_at(g, axis, i);
                // A track whose base exceeds its share keeps the base and counts as inflexible
                // from the next round. Two 1fr tracks in 200 with bases 150 and 0 first give fr
                // 100; the first freezes, 50 is left, and the second gets 50.
                if (track_is_flexible(t) && t->frozen == 0 && t->base > t->max_value * fr) {
                    t->frozen = 1.0;
                    froze = true;
                }
            }
        }
    } else {
        for (uint64_t i = 0; i < n; i++) {
            const GTrack* t = grid_axis_at(g, axis, i);
            // With no definite size the largest base per factor sets the fr. A 2fr track with base
            // 100 and a 1fr track with base 30 give fr 50, hence sizes 100 and 50.
            if (track_is_flexible(t)) fr = gmax(fr, t->base / gmax(t->max_value, 1));
        }
    }
    for (uint64_t i = 0; i < n; i++) {
        GTrack* t = grid_axis_at(g, axis, i);
        if (track_is_flexible(t) && t->frozen == 0) t->base = gmax(t->base, t->max_value * fr);
        t->frozen = 0;
    }
}

void stretch_auto(Grid* g, uint32_t axis, bool definite, uint32_t align, double size) {
    if (!definite || (align != 7 && align != 13)) return;
    // Measured after the flexible step, so auto tracks share only what the fr tracks did not use.
    double free = free_space(g, axis, size);
    if (!(free > 0)) return;
    uint64_t n = grid_axis_count(g, axis), autos = 0;
    for (uint64_t i = 0; i < n; i++) {
        if (grid_axis_at(g, axis, i)->max_kind == track::BREADTH_AUTO) autos++;
    }
    if (autos == 0) return;
    double share = free / double(autos);
    for (uint64_t i = 0; i < n; i++) {
        GTrack* t = grid_axis_at(g, axis, i);
        if (t->max_kind == track::BREADTH_AUTO) t->base += share;
    }
}

namespace {

// The fit-content() limit of a track; infinite for a percentage of an indefinite size.
double fit_limit(const GTrack* t, bool definite, double size) {
    // An infinite result leaves the growth limit as it is, because the caller takes the smaller of
    // the two.
    if (t->fit_kind == track::BREADTH_PCT) return definite ? size * t->fit_value / 100 : grid_inf();
    return t->fit_value;
}

}  // namespace

// The order matters: maximise needs the finite limits of resolve_intrinsic, and flexing and
// stretching work on what it leaves. On a failed status the tracks stay half sized.
uint32_t grid_size_axis(Grid* g, uint32_t axis, bool definite, uint32_t align, double size) {
    init_tracks(g, axis, definite, size);
    uint32_t st = resolve_intrinsic(g, axis);
    if (st) return st;
    // A fit-content() track grows towards max-content only up to its limit, but never shrinks
    // below what its items' minimums gave it: the limit caps the growth limit, not the base.
    uint64_t n = grid_axis_count(g, axis);
    for (uint64_t i = 0; i < n; i++) {
        GTrack* t = grid_axis_at(g, axis, i);
        // With base 30 and limit 300, a fit value of 200 gives a limit of 200, while a fit value
        // of 20 gives 30.
        if (t->is_fit) t->limit = gmax(t->base, gmin(t->limit, fit_limit(t, definite, size)));
    }
    maximise(g, axis, definite, size);
    expand_flexible(g, axis, definite, size);
    stretch_auto(g, axis, definite, align, size);
    for (uint64_t i = 0; i < n; i++) {
        GTrack* t = grid_axis_at(g, axis, i);
        if (t->base < 0) t->base = 0;
    }
    return STATUS_OK;
}

// Reads the bases, so it must run after grid_size_axis for the same axis. Overflowing tracks give
// 0 free space and start at 0.
void grid_place_tracks(Grid* g, uint32_t axis, bool definite, uint32_t align, double size) {
    uint64_t n = grid_axis_count(g, axis);
    if (n == 0) return;
    double gap = grid_gap_axis(g, axis);
    double total = base_sum(g, axis) + gap * gap_count(n);
    double free = definite ? gmax(size - total, 0) : 0;
    double start = 0, step = gap, dn = double(n);
    // With 3 tracks, gap 10 and 60 free, case 4 steps by 10 + 30 from 0, case 5 starts at 10 and
    // steps by 10 + 20, and case 6 starts at 15 and steps by 10 + 15. A single track in case 4
    // would divide by zero, hence its test.
    switch (align) {
        case 3: start = free / 2; break;
        case 2:
        case 10:
        case 12: start = free; break;
        case 4: step = n > 1 ? gap + free / (dn - 1) : gap; break;
        case 5: start = free / dn / 2, step = gap + free / dn; break;
        case 6: start = free / (dn + 1), step = gap + free / (dn + 1); break;
        default: break;
    }
    double p = start;
    for (uint64_t i = 0; i < n; i++) {
        GTrack* t = grid_axis_at(g, axis, i);
        t->pos = p;
        p += t->base + step;
    }
}

double grid_track_pos(const Grid* g, uint32_t axis, uint64_t i) {
    const GTrack* t = grid_axis_at(g, axis, i);
    return t ? t->pos : 0;
}

double grid_track_size(const Grid* g, uint32_t axis, uint64_t i) {
    const GTrack* t = grid_axis_at(g, axis, i);
    return t ? t->base : 0;
}

double grid_area_pos(const Grid* g, uint32_t axis, const GridItem* it) {
    uint64_t n = grid_axis_count(g, axis);
    if (n == 0) return 0;
    int64_t s = item_start(it, axis);
    uint64_t i = s < 0 ? 0 : uint64_t(s);
    // An area starting past the last track sits at that track's far edge; a negative start is
    // taken as the first track.
    if (i >= n) return grid_track_pos(g, axis, n - 1) + grid_track_size(g, axis, n - 1);
    return grid_track_pos(g, axis, i);
}

double grid_area_size(const Grid* g, uint32_t axis, const GridItem* it) {
    int64_t a = item_start(it, axis), e = item_end(it, axis);
    clip_range(g, axis, a, e);
    if (e <= a) return 0;
    double sum = 0;
    for (uint64_t i = uint64_t(a); i < uint64_t(e); i++) sum += grid_track_size(g, axis, i);
    // Only gaps between the clipped tracks count: three tracks of 50 with a gap of 10 give 170.
    sum += grid_gap_axis(g, axis) * double(e - a - 1);
    return sum < 0 ? 0 : sum;
}

}  // namespace grid
