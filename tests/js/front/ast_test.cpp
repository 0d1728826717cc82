#include "js/front/ast.h"

#include <gtest/gtest.h>

namespace {

struct Store {
    AstStore s;
    Store() {
        ast::ast_new(s);
        ast::ast_init(s);
    }
    ~Store() { ast::ast_free(s); }
};

TEST(AstStore, InitMakesNodeZeroAndOutOfRangeIsInert) {
    Store t;
    AstStore& s = t.s;
    EXPECT_EQ(ast::ast_count(s), 1u);
    EXPECT_EQ(ast::ast_kind(s, 0), 0u);
    EXPECT_EQ(ast::ast_line(s, 0), 0u);
    EXPECT_EQ(ast::ast_a(s, 0) | ast::ast_h(s, 0), 0u);
    EXPECT_EQ(ast::ast_node(s, ast::IDENTIFIER, 7), 1u);
    EXPECT_EQ(ast::ast_line(s, 1), 7u);
    EXPECT_EQ(ast::ast_kind(s, 1), ast::IDENTIFIER);
    EXPECT_EQ(ast::ast_kind(s, 99), 0u);
    ast::ast_set_a(s, 99, 5);
    EXPECT_EQ(ast::ast_a(s, 99), 0u);
    EXPECT_EQ(ast::ast_count(s), 2u);
    ast::ast_set_h(s, 1, 0x1234567890ull);  // low 32 bits kept
    EXPECT_EQ(ast::ast_h(s, 1), 0x34567890u);
}

// Rows read every field of a node in the store, and node 0's fields (all 0) for any index past
// the end, also once the columns have moved to larger storage.
TEST(AstStore, RowsReadFieldsAndInertPastTheEnd) {
    Store t;
    AstStore& s = t.s;
    const uint32_t first = ast::ast_node(s, ast::BINARY, 3);
    ast::ast_set_a(s, first, 11);
    ast::ast_set_g(s, first, 17);
    ast::ast_set_h(s, first, 19);
    for (uint32_t i = 0; i < 3000; i++) (void)ast::ast_node(s, ast::IDENTIFIER, i);
    const ast::AstRow r = ast::ast_row(s, first);
    EXPECT_EQ(r[ast::AST_KIND], ast::BINARY);
    EXPECT_EQ(r[ast::AST_A], 11u);
    EXPECT_EQ(r[ast::AST_G], 17u);
    EXPECT_EQ(r[ast::AST_H], 19u);
    EXPECT_EQ(r[ast::AST_LINE], 3u);
    const uint32_t last = ast::ast_count(s) - 1;
    EXPECT_EQ(ast::ast_row(s, last)[ast::AST_LINE], 2999u);
    for (uint32_t past : {ast::ast_count(s), ast::ast_count(s) + 1, 0xFFFFFFFFu}) {
        const ast::AstRow p = ast::ast_row(s, past);
        for (uint32_t f = ast::AST_KIND; f <= ast::AST_LINE; f++) EXPECT_EQ(p[f], 0u) << past << " field " << f;
    }
}

TEST(AstStore, ManyNodesKeepColumnsInStep) {
    Store t;
    AstStore& s = t.s;
    for (uint32_t i = 1; i < 5000; i++) {
        uint32_t n = ast::ast_node(s, i % 80, i);
        ASSERT_EQ(n, i);
        ast::ast_set_d(s, n, i * 3);
    }
    for (uint32_t i = 1; i < 5000; i++) {
        ASSERT_EQ(ast::ast_kind(s, i), i % 80);
        ASSERT_EQ(ast::ast_d(s, i), i * 3);
        ASSERT_EQ(ast::ast_line(s, i), i);
        ASSERT_EQ(ast::ast_e(s, i), 0u);
    }
}

TEST(AstStore, EmptyAndNestedLists) {
    Store t;
    AstStore& s = t.s;
    uint64_t m0 = ast::ast_mark(s);
    EXPECT_EQ(ast::ast_pending_count(s, m0), 0u);
    EXPECT_EQ(ast::ast_close(s, m0), 0u);
    EXPECT_EQ(ast::ast_list_len(s), 0u);

    uint64_t outer = ast::ast_mark(s);
    ast::ast_push(s, 10);
    ast::ast_push(s, 11);
    uint64_t inner = ast::ast_mark(s);
    ast::ast_push(s, 20);
    ast::ast_push(s, 21);
    ast::ast_push(s, 22);
    EXPECT_EQ(ast::ast_pending_count(s, inner), 3u);
    uint32_t is = ast::ast_close(s, inner);
    ast::ast_push(s, 12);
    EXPECT_EQ(ast::ast_pending_count(s, outer), 3u);
    uint32_t os = ast::ast_close(s, outer);
    EXPECT_EQ(is, 0u);
    EXPECT_EQ(os, 3u);
    uint32_t want_in[] = {20, 21, 22}, want_out[] = {10, 11, 12};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(ast::ast_list_at(s, is, i), want_in[i]);
        EXPECT_EQ(ast::ast_list_at(s, os, i), want_out[i]);
    }
    EXPECT_EQ(ast::ast_list_at(s, os, 3), 0u);  // past the end
    ast::ast_list_set(s, os, 1, 99);
    ast::ast_list_set(s, os, 3, 99);  // ignored
    EXPECT_EQ(ast::ast_list_at(s, os, 1), 99u);
    EXPECT_EQ(ast::ast_list_len(s), 6u);
    EXPECT_EQ(ast::ast_pending_count(s, 0), 0u);
    EXPECT_EQ(ast::ast_pending_at(s, 0), 0u);
}

TEST(AstStore, NumberPool) {
    Store t;
    AstStore& s = t.s;
    EXPECT_EQ(ast::ast_num_add(s, 7), 0u);
    EXPECT_EQ(ast::ast_num_add(s, 0x3FF8000000000000ull), 1u);
    EXPECT_EQ(ast::ast_num_add(s, ~0ull), 2u);
    EXPECT_EQ(ast::ast_num_at(s, 1), 0x3FF8000000000000ull);
    EXPECT_EQ(ast::ast_num_at(s, 0), 7u);
    EXPECT_EQ(ast::ast_num_at(s, 2), ~0ull);
    EXPECT_EQ(ast::ast_num_at(s, 3), 0u);
    EXPECT_EQ(s.num_pool.ptr[8 + 7], 0x3F);  // least significant byte first
}

TEST(AstStore, StringPool) {
    Store t;
    AstStore& s = t.s;
    CpBuf src{};
    for (uint32_t c : {uint32_t('u'), uint32_t('s'), uint32_t('e'), 0x1F600u}) mem::cp_push(src, c);
    EXPECT_EQ(ast::ast_str_add_from(s, src, 0, 3), 0u);
    EXPECT_EQ(ast::ast_str_add_from(s, src, 2, 4), 3u);  // runs past the source: zeros
    EXPECT_EQ(ast::ast_str_len(s), 7u);
    EXPECT_EQ(ast::ast_str_at(s, 3, 1), 0x1F600u);
    EXPECT_EQ(ast::ast_str_at(s, 3, 3), 0u);
    EXPECT_EQ(ast::ast_str_at(s, 3, 40), 0u);
    EXPECT_TRUE(ast::ast_str_equal_ascii(s, 0, 3, reinterpret_cast<const uint8_t*>("use"), 3));
    EXPECT_FALSE(ast::ast_str_equal_ascii(s, 0, 2, reinterpret_cast<const uint8_t*>("use"), 3));
    EXPECT_FALSE(ast::ast_str_equal_ascii(s, 0, 3, reinterpret_cast<const uint8_t*>("us"), 2));
    EXPECT_FALSE(ast::ast_str_equal_ascii(s, 0, 3, reinterpret_cast<const uint8_t*>("usf"), 3));
    EXPECT_EQ(ast::ast_str_pool(s).len, 7u);
    mem::cp_free(src);
}

TEST(AstStore, InitEmptiesAgain) {
    Store t;
    AstStore& s = t.s;
    (void)ast::ast_node(s, 5, 1);
    ast::ast_push(s, 3);
    (void)ast::ast_close(s, 0);
    (void)ast::ast_num_add(s, 1);
    ast::ast_init(s);
    EXPECT_EQ(ast::ast_count(s), 1u);
    EXPECT_EQ(ast::ast_list_len(s), 0u);
    EXPECT_EQ(ast::ast_num_at(s, 0), 0u);
    EXPECT_EQ(ast::ast_node(s, 5, 1), 1u);
}

// A store emptied by ast_init keeps its columns' room: nodes made again in that room read every
// operand 0, whatever the rows held before, and the columns stay in step past the old room.
TEST(AstStore, NodesMadeAgainAfterInitStartBlank) {
    Store t;
    AstStore& s = t.s;
    for (uint32_t i = 1; i < 3000; i++) {
        uint32_t n = ast::ast_node(s, 7, i);
        ast::ast_set_a(s, n, i);
        ast::ast_set_h(s, n, i + 1);
    }
    ast::ast_init(s);
    for (uint32_t i = 1; i < 6000; i++) ASSERT_EQ(ast::ast_node(s, 9, 2 * i), i);
    for (uint32_t i = 1; i < 6000; i++) {
        ast::AstRow r = ast::ast_row(s, i);
        ASSERT_EQ(r[ast::AST_KIND], 9u);
        ASSERT_EQ(r[ast::AST_LINE], 2 * i);
        for (uint32_t f = ast::AST_A; f <= ast::AST_H; f++) ASSERT_EQ(r[f], 0u) << i << " " << f;
    }
}

// Past a few hundred thousand nodes the fast path runs in strides whose pages are mapped ahead:
// every stride boundary keeps the columns in step, the room never passes a column's capacity,
// and a store refilled after ast_init reads blank operands across the strides too.
TEST(AstStore, LongStoresKeepColumnsInStepAcrossStrides) {
    Store t;
    AstStore& s = t.s;
    constexpr uint32_t N = 300000;
    for (int round = 0; round < 2; round++) {
        for (uint32_t i = 1; i < N; i++) {
            const uint32_t n = ast::ast_node(s, 1 + i % 70, i);
            ASSERT_EQ(n, i);
            ASSERT_LE(s.room, s.kind.cap);
            ASSERT_LE(s.room, s.x.cap);
            if (round == 0) ast::ast_set_g(s, n, i ^ 0x5A5A);
        }
        for (uint32_t i = 1; i < N; i++) {
            ast::AstRow r = ast::ast_row(s, i);
            ASSERT_EQ(r[ast::AST_KIND], 1 + i % 70) << i;
            ASSERT_EQ(r[ast::AST_LINE], i) << i;
            ASSERT_EQ(r[ast::AST_G], round == 0 ? (i ^ 0x5A5A) : 0u) << i;
            ASSERT_EQ(r[ast::AST_A], 0u) << i;
        }
        ASSERT_EQ(ast::ast_count(s), N);
        ast::ast_init(s);
    }
}

// A node made with its first operands reads exactly those, and 0 in the others, also over rows a
// store emptied by ast_init had filled, and across the strides of a long store.
TEST(AstStore, NodeWithOperandsLeavesTheOthersZero) {
    Store t;
    AstStore& s = t.s;
    constexpr uint32_t N = 40000;
    for (uint32_t i = 1; i < N; i++) {
        uint32_t n = ast::ast_node(s, 3, i);
        ast::ast_set_d(s, n, i);
        ast::ast_set_h(s, n, ~i);
        ast::ast_set_a(s, n, 7);
    }
    ast::ast_init(s);
    for (uint32_t i = 1; i < 2 * N; i++) ASSERT_EQ(ast::ast_node_abc(s, 4, i, i, i + 1, i + 2), i);
    for (uint32_t i = 1; i < 2 * N; i++) {
        ast::AstRow r = ast::ast_row(s, i);
        ASSERT_EQ(r[ast::AST_KIND], 4u);
        ASSERT_EQ(r[ast::AST_LINE], i);
        ASSERT_EQ(r[ast::AST_A], i);
        ASSERT_EQ(r[ast::AST_B], i + 1);
        ASSERT_EQ(r[ast::AST_C], i + 2);
        for (uint32_t f = ast::AST_D; f <= ast::AST_H; f++) ASSERT_EQ(r[f], 0u) << i << " " << f;
    }
}

// Operands d, e, f and h live in records made on their first nonzero write. A cut takes the
// records of the nodes it drops, so nodes made again at their indices read those operands 0;
// but when a record was made since the mark for an older node (a cache word written while the
// cut text ran), every record stays and the older node keeps its words.
TEST(AstStore, OperandRecordsFollowTheirNodesThroughCuts) {
    struct Case {
        bool old_written;  // an older node gets its first record after the mark
        bool records_back;  // the record count is back at the mark's after the cut
    };
    const Case cases[] = {{false, true}, {true, false}};
    for (const Case& c : cases) {
        Store t;
        AstStore& s = t.s;
        const uint32_t old1 = ast::ast_node(s, 3, 1), old2 = ast::ast_node(s, 3, 2);
        ast::ast_set_e(s, old1, 11);
        for (int round = 0; round < 50; round++) {
            const ast::AstMark m = ast::ast_tail_mark(s);
            for (uint32_t i = 0; i < 200; i++) {
                const uint32_t n = ast::ast_node(s, 5, i);
                if (i % 3 == 0) ast::ast_set_d(s, n, i + 1);
                if (i % 7 == 0) ast::ast_set_h(s, n, i + 2);
                ast::ast_set_f(s, n, 0);  // a zero write makes no record
            }
            if (c.old_written && round == 0) ast::ast_set_f(s, old2, 22);
            ASSERT_EQ(ast::ast_cut(s, m), 1u);
            ASSERT_EQ(ast::ast_count(s), 3u);
            if (c.records_back) ASSERT_EQ(s.ext.len, m.exts) << round;
            for (uint32_t i = 0; i < 200; i++) {
                const uint32_t n = ast::ast_node(s, 6, i);
                for (uint32_t f = ast::AST_D; f <= ast::AST_H; f++) ASSERT_EQ(ast::ast_row(s, n)[f], 0u) << n;
                if (i % 5 == 0) ast::ast_set_e(s, n, i + 3);
                ASSERT_EQ(ast::ast_e(s, n), i % 5 == 0 ? i + 3 : 0u);
            }
            ASSERT_EQ(ast::ast_cut(s, m), 1u);
            EXPECT_EQ(ast::ast_e(s, old1), 11u);
            EXPECT_EQ(ast::ast_d(s, old1), 0u);
            EXPECT_EQ(ast::ast_f(s, old2), c.old_written ? 22u : 0u);
        }
        // Records never pile up beyond what one round of the cut text makes.
        EXPECT_LE(s.ext.len, (2 + 2 * 200) * ast::EXT_WORDS) << c.old_written;
        EXPECT_EQ(s.full, 0u);
    }
}

}  // namespace
