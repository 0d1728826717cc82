#include <gtest/gtest.h>

#include "css/track.h"
#include "html/node.h"
#include "platform/gc.h"

namespace {

TEST(Track, Constructors) {
    Result<Track*> fr = track::track_fixed(track::BREADTH_FR, 1);
    ASSERT_EQ(fr.status, 0u);
    EXPECT_EQ(fr.value->min_kind, track::BREADTH_AUTO);
    EXPECT_EQ(fr.value->min_value, 0);
    EXPECT_EQ(fr.value->max_kind, track::BREADTH_FR);
    EXPECT_EQ(fr.value->max_value, 1);
    EXPECT_EQ(fr.value->fit_kind, track::BREADTH_AUTO);
    EXPECT_EQ(fr.value->is_fit, 0u);
    EXPECT_TRUE(track::ts_is_flexible(track::track_max_kind(fr.value)));
    EXPECT_FALSE(track::ts_is_flexible(track::track_min_kind(fr.value)));

    Result<Track*> px = track::track_fixed(track::BREADTH_LENGTH, 10);
    ASSERT_EQ(px.status, 0u);
    EXPECT_EQ(px.value->min_kind, track::BREADTH_LENGTH);
    EXPECT_EQ(px.value->max_value, 10);

    for (uint32_t k = 0; k <= 6; k++) EXPECT_EQ(track::ts_is_intrinsic(k), k >= 2 && k <= 4) << k;

    Result<GridPlace*> gp = track::gridplace_new();
    ASSERT_EQ(gp.status, 0u);
    EXPECT_EQ(gp.value->row_end.kind, track::LINE_AUTO);
    EXPECT_EQ(gp.value->col_start.name, nullptr);
}

TEST(Track, ListsSurviveCollection) {
    Result<TrackList*> l = track::tracklist_new();
    ASSERT_EQ(l.status, 0u);
    EXPECT_EQ(track::tracklist_count(l.value), 0u);
    EXPECT_EQ(track::tracklist_count(nullptr), 0u);
    for (int i = 0; i < 100; i++) {
        Result<Track*> t = track::track_fixed(track::BREADTH_LENGTH, i);
        ASSERT_EQ(t.status, 0u);
        ASSERT_EQ(gc::vec_push_ref(l.value->tracks, t.value), 0u);
    }
    Result<Chain*> name = node::chain_new();
    ASSERT_EQ(name.status, 0u);
    ASSERT_EQ(node::chain_push(name.value, 'a').status, 0u);
    Result<LineName*> ln = track::linename_new(name.value, 3);
    ASSERT_EQ(ln.status, 0u);
    ASSERT_EQ(gc::vec_push_ref(l.value->names, ln.value), 0u);
    name.value = nullptr;
    ln.value = nullptr;
    gc::collect();
    EXPECT_EQ(track::tracklist_count(l.value), 100u);
    EXPECT_EQ(track::tracklist_at(l.value, 99)->max_value, 99);
    EXPECT_EQ(track::tracklist_at(l.value, 100), nullptr);
    ASSERT_EQ(track::tracklist_name_count(l.value), 1u);
    EXPECT_EQ(track::tracklist_name_at(l.value, 0)->line, 3u);
    EXPECT_EQ(node::chain_at(track::tracklist_name_at(l.value, 0)->name, 0), uint32_t('a'));
    EXPECT_EQ(track::tracklist_name_at(l.value, 1), nullptr);

    Result<AreaMap*> m = track::areamap_new(3, 2);
    ASSERT_EQ(m.status, 0u);
    EXPECT_EQ(track::areamap_count(m.value), 0u);
    EXPECT_EQ(m.value->columns, 3u);
    EXPECT_EQ(m.value->rows, 2u);
}

}  // namespace
