// The winners table: comparison by rank, specificity and order; revert and revert-layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cascade_test_util.h"
#include "css/cascade.h"

namespace {

using cascade::prop_color;

// One call to winner_offer. The cases write spec with ids from bit 20 upwards, so 64u << 20 stands
// for 64 ids, and a higher order means later in the source.
struct Offer {
    const char* value;
    uint32_t rank;
    uint32_t spec;
    uint32_t order;
    Decl* made = nullptr;  // made once when the same offers are run many times
};

// Offers in the given order, resolves revert, answers the winning value ("-" for none).
std::string run(const std::vector<Offer>& offers, Winners& w, bool resolve = true) {
    // The table is reused from run to run; without clearing it, winners of the previous case would
    // compete with the new offers.
    cascade::winner_clear(w);
    for (const Offer& o : offers) {
        Decl* d = o.made ? o.made : cascade::decl_new(prop_color, ctest::parse(o.value), false).value;
        cascade::winner_offer(w, prop_color, d, o.rank, o.spec, o.order);
    }
    // With resolve off, a winning revert stays in the table as it is, which allows the raw slots
    // to be compared.
    if (resolve) cascade::winner_revert_aufloesen(w);
    // The first item that is not whitespace stands for the value, so spaces around it do not
    // matter.
    return w.win_decl[prop_color] ? ctest::item(cascade::non_ws_at(w.win_decl[prop_color]->value, 0)) : "-";
}

TEST(CascadeWinners, Table) {
    struct Case {
        const char* name;
        std::vector<Offer> offers;
        const char* want;
    };
    // Ranks are built as level * 256 + layer: 2 * 256 + 1 = 513 is layer 1 of level 2, 767 = 2 *
    // 256 + 255 is the top of that level, and 768 opens the next. In the last case red and
    // revert-layer share rank 514, so red is no lower layer to return to and blue at 255 wins.
    const Case cases[] = {
        {"later order wins a tie of rank and specificity", {{"red", 767, 1, 2}, {"blue", 767, 1, 1}}, "red"},
        {"equal keys: the later offer wins", {{"red", 767, 1, 1}, {"blue", 767, 1, 1}}, "blue"},
        {"specificity beats order", {{"red", 767, 2, 1}, {"blue", 767, 1, 9}}, "red"},
        {"rank beats specificity", {{"red", 766, 1u << 20, 9}, {"blue", 767, 0, 0}}, "blue"},
        {"full specificity: 64 ids beat 63", {{"red", 767, 64u << 20, 1}, {"blue", 767, 63u << 20, 2}}, "red"},
        {"author revert rolls back to the user agent", {{"red", 255, 1, 1}, {"revert", 767, 1, 2}}, "red"},
        {"user-agent revert leaves the property undeclared", {{"revert", 255, 1, 1}}, "-"},
        {"revert-layer takes the lower layer", {{"red", 2 * 256 + 1, 1, 1}, {"revert-layer", 2 * 256 + 2, 1, 2}},
         "red"},
        {"revert-layer without lower layer falls to the user agent",
         {{"green", 255, 1, 1}, {"revert-layer", 2 * 256 + 2, 1, 2}},
         "green"},
        {"revert-layer with nothing below: undeclared", {{"revert-layer", 2 * 256 + 2, 1, 2}}, "-"},
        {"important revert rolls back to normal author", {{"red", 767, 1, 1}, {"revert", 768, 1, 2}}, "red"},
        {"same-layer loser is not kept below",
         {{"red", 2 * 256 + 2, 1, 1}, {"revert-layer", 2 * 256 + 2, 2, 2}, {"blue", 255, 0, 0}},
         "blue"},
    };
    Winners w;
    for (const Case& c : cases) EXPECT_EQ(run(c.offers, w), c.want) << c.name;
}

// Offers in any order give the same winners and level and below slots.
TEST(CascadeWinners, OrderOfOffersDoesNotMatter) {
    // The ranks cover several levels, and layers within one level, so that level and below slots
    // are filled too. The order values are distinct, which gives the comparator below an
    // unambiguous sequence. The winner is g with the highest rank, 1022.
    std::vector<Offer> offers = {{"a", 255, 3, 1},   {"b", 513, 1, 2}, {"c", 514, 0, 3}, {"d", 514, 5, 4},
                                 {"e", 767, 2, 5},   {"f", 768, 0, 6}, {"g", 1022, 1, 7}, {"h", 513, 9, 8},
                                 {"i", 2 * 256 + 3, 1, 9}};
    // The declarations stay reachable from this frame while the offers run.
    Decl* keep[9];
    for (size_t i = 0; i < offers.size(); i++)
        offers[i].made = keep[i] = cascade::decl_new(prop_color, ctest::parse(offers[i].value), false).value;
    // next_permutation steps upwards from the sorted arrangement, so starting there gives the
    // longest run.
    std::sort(offers.begin(), offers.end(), [](const Offer& x, const Offer& y) { return x.order < y.order; });
    Winners first, w;
    std::string want = run(offers, first, false);
    // Nine offers have 9! = 362880 arrangements; the counter ends the loop after 500 of them.
    uint32_t perms = 0;
    do {
        EXPECT_EQ(run(offers, w, false), want);
        // A property owns WIN_LEVELS consecutive slots, starting at its id times WIN_LEVELS.
        for (uint32_t i = prop_color * WIN_LEVELS; i < (prop_color + 1) * WIN_LEVELS; i++) {
            // ASSERT ends the test at the first difference, which would otherwise be reported
            // again for many arrangements.
            ASSERT_EQ(w.lvl_order[i], first.lvl_order[i]);
            ASSERT_EQ(w.below_order[i], first.below_order[i]);
            ASSERT_EQ(w.below_set[i], first.below_set[i]);
        }
    } while (std::next_permutation(offers.begin(), offers.end(),
                                   [](const Offer& x, const Offer& y) { return x.order < y.order; }) &&
             ++perms < 500);
}

TEST(CascadeWinners, IdsOutOfRangeAndRevertTests) {
    Winners w;
    cascade::winner_clear(w);
    Decl* d = cascade::decl_new(prop_color, ctest::parse("red"), false).value;
    // Ids beyond the table must be ignored: no slot may be marked as set afterwards.
    cascade::winner_offer(w, 128, d, 767, 0, 0);
    cascade::winner_offer(w, 5000, d, 767, 0, 0);
    for (uint32_t p = 0; p < WIN_PROPS; p++) EXPECT_EQ(w.win_set[p], 0u);
    // cascade_rank packs rank, specificity and order into one key, and the winner's fields must
    // show the parts again.
    cascade::winner_offer_rank(w, prop_color, d, cascade::cascade_rank(767, 1, 2));
    EXPECT_EQ(w.win_rank[prop_color], 767u);
    EXPECT_EQ(w.win_order[prop_color], 2u);
    // Rank 767 belongs to level 767 / 256 = 2, hence slot 2 of the property.
    EXPECT_EQ(w.lvl_decl[prop_color * WIN_LEVELS + 2], d);

    struct Case {
        const char* value;
        bool revert;
        bool layer;
    };
    // Leading whitespace and case are ignored, and the first item decides, so "revert red" counts
    // as revert. revert-layer answers true to both questions; code that must tell the two apart
    // has to ask for the layer as well.
    const Case cases[] = {{" revert", true, false}, {"REVERT-layer", true, true}, {"red", false, false},
                          {" ", false, false},      {"revert red", true, false}};
    for (const Case& c : cases) {
        Decl* x = cascade::decl_new(prop_color, ctest::parse(c.value), false).value;
        EXPECT_EQ(cascade::decl_is_revert(x), c.revert) << c.value;
        EXPECT_EQ(cascade::decl_ist_revert_layer(x), c.layer) << c.value;
    }
    EXPECT_FALSE(cascade::decl_is_revert(nullptr));
}

}  // namespace
