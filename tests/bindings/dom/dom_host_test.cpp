// The DOM host record: set-up, the prototype table's bounds, the hook defaults and the mutation
// log's queueing of its delivery job.
#include "bindings/dom/dom_host.h"

#include <gtest/gtest.h>

#include "foundation/gc.h"
#include "js/interp/interp.h"
#include "js/js_host.h"

namespace {

// Builds a script host with a realm, a name table and a DomHost on top of both, and each test
// starts from its own copy. The order matters: host_init takes the address of the name table and
// host_set_realm needs the realm that host_new_realm made. The destructor goes backwards, so the
// DomHost is freed while the names and the realm it refers to still exist.
struct Fixture {
    js_host::Host* js = nullptr;
    domjs::DomHost host;
    Names names;
    Fixture() {
        js = js_host::host_open(0);
        // A non-fatal check, because gtest's ASSERT macros return from the enclosing function and
        // cannot be used in a constructor.
        EXPECT_NE(js, nullptr);
        EXPECT_TRUE(js_host::host_new_realm(*js));
        names::names_new(names);
        EXPECT_TRUE(names::names_init(names));
        domjs::host_new(host);
        EXPECT_EQ(domjs::host_init(host, &names), 1u);
        domjs::host_set_realm(host, js->realm);
    }
    ~Fixture() {
        domjs::host_free(host);
        names::names_free(names);
        js_host::host_close(js);
    }
};

TEST(DomHost, FreshHostAnswersItsDefaults) {
    Fixture f;
    EXPECT_EQ(f.host.next_timer_id, 1u);
    EXPECT_EQ(domjs::host_kodierung(f.host), 1u);
    EXPECT_EQ(domjs::host_names(f.host), &f.names);
    EXPECT_EQ(domjs::host_proto(f.host, 0), nullptr);  // no table yet
    // With no hook set, images and style sheets count as present, and a size of -1 stands for an
    // unknown one.
    EXPECT_EQ(domjs::host_image_present(f.host, nullptr), 1u);
    EXPECT_EQ(domjs::host_style_present(f.host, nullptr), 1u);
    EXPECT_EQ(domjs::host_image_size(f.host, nullptr), -1);
    EXPECT_EQ(domjs::host_run_script_hook(f.host, nullptr), 0u);
    EXPECT_EQ(domjs::host_timer_count(f.host), 0u);
}

// A hook whose context is unset is never asked.
uint64_t never_present(uint64_t, Elem*, const domjs::ImageHook*) { return 0; }
// Answers 0 where the default is 1, so the result alone tells whether the hook was asked.
const domjs::ImageHook NEVER{&never_present};

TEST(DomHost, MediaHooksAnswerOnlyWithAContext) {
    Fixture f;
    domjs::host_set_imgchecker(f.host, &NEVER, 0);
    domjs::host_set_stylechecker(f.host, &NEVER);
    EXPECT_EQ(domjs::host_image_present(f.host, nullptr), 1u);
    EXPECT_EQ(domjs::host_style_present(f.host, nullptr), 1u);
    // Only the image setter takes a context, yet the style answer changes with it: both hooks
    // depend on the one value.
    domjs::host_set_imgchecker(f.host, &NEVER, 7);
    EXPECT_EQ(domjs::host_image_present(f.host, nullptr), 0u);
    EXPECT_EQ(domjs::host_style_present(f.host, nullptr), 0u);
}

TEST(DomHost, PrototypeTableHasThirtyOneEntries) {
    Fixture f;
    ASSERT_EQ(domjs::host_make_tables(f.host), STATUS_OK);
    Result<val::JsObj*> o = val::obj_new(f.js->realm);
    ASSERT_TRUE(o.ok());
    // 30 is the last valid slot of 31, so 31 is the first index that must answer null.
    ASSERT_EQ(domjs::host_proto_set(f.host, 30, o.value), STATUS_OK);
    EXPECT_EQ(domjs::host_proto(f.host, 30), o.value);
    EXPECT_EQ(domjs::host_proto(f.host, 31), nullptr);
    EXPECT_EQ(domjs::host_proto(f.host, 1000), nullptr);
    // Leaves slots 0 to 4. Index 5 is below 31 but past the vector's end, so the lookup has to
    // check the real length too.
    gc::vec_truncate(f.host.dom_protos, 5);  // a short table answers none past its end
    EXPECT_EQ(domjs::host_proto(f.host, 5), nullptr);
}

TEST(DomHost, TimerCountSkipsCancelledTimers) {
    Fixture f;
    ASSERT_EQ(domjs::host_make_tables(f.host), STATUS_OK);
    for (int i = 0; i < 3; i++) {
        Result<domjs::Timer*> t = domjs::timer_new();
        ASSERT_TRUE(t.ok());
        // Cancels the middle one of three, which leaves a count of 2 although the vector still
        // holds 3.
        t.value->cancelled = i == 1;
        ASSERT_EQ(gc::vec_push_ref(f.host.timers, t.value), STATUS_OK);
    }
    // After the loop the timers are reached through the host's vector, so they must survive a
    // collection by way of it.
    gc::collect();
    EXPECT_EQ(domjs::host_timer_count(f.host), 2u);
}

TEST(DomHost, MutationLogQueuesItsDeliveryOncePerTurn) {
    Fixture f;
    ASSERT_EQ(domjs::host_make_tables(f.host), STATUS_OK);
    val::Realm* realm = f.js->realm;
    Result<Document*> d = node::document_new();
    ASSERT_TRUE(d.ok());
    // Nobody observes: no record, nothing queued.
    ASSERT_EQ(domjs::host_mut_log(f.host, realm, domjs::MUT_CHILD_LIST, d.value, nullptr, nullptr, nullptr,
                                  nullptr, 0, 0),
              STATUS_OK);
    EXPECT_EQ(gc::vec_len(domjs::host_mut_records(f.host)), 0u);
    Result<val::JsObj*> job = val::obj_new(realm);
    ASSERT_TRUE(job.ok());
    // A baseline, so the checks below do not depend on what the realm has queued already.
    const uint64_t jobs_before = gc::vec_len(val::realm_jobs(realm));
    domjs::host_mut_on(f.host, val::as_value(job.value));
    for (int i = 0; i < 3; i++)
        ASSERT_EQ(domjs::host_mut_log(f.host, realm, domjs::MUT_ATTRIBUTES, d.value, nullptr, nullptr, nullptr,
                                      nullptr, 0, 0),
                  STATUS_OK);
    gc::collect();
    EXPECT_EQ(gc::vec_len(domjs::host_mut_records(f.host)), 3u);
    // Three records share one queued job: the first queues it and the next two only append.
    EXPECT_EQ(gc::vec_len(val::realm_jobs(realm)), jobs_before + 1);
    const domjs::MutRec* m = gc::vec_get_ref<domjs::MutRec>(domjs::host_mut_records(f.host), 2);
    EXPECT_EQ(m->target, d.value);
    EXPECT_EQ(m->type, domjs::MUT_ATTRIBUTES);
    // Clearing also re-arms the queueing. The first job has not run, so the next record brings the
    // total to jobs_before + 2.
    ASSERT_EQ(domjs::host_mut_clear(f.host), STATUS_OK);
    EXPECT_EQ(gc::vec_len(domjs::host_mut_records(f.host)), 0u);
    ASSERT_EQ(domjs::host_mut_log(f.host, realm, domjs::MUT_CHILD_LIST, d.value, nullptr, nullptr, nullptr,
                                  nullptr, 0, 0),
              STATUS_OK);
    EXPECT_EQ(gc::vec_len(val::realm_jobs(realm)), jobs_before + 2);
    domjs::host_mut_off(f.host);
}

TEST(DomHost, ReadyStateOnlyGrows) {
    Fixture f;
    domjs::host_set_ready(f.host, domjs::READY_COMPLETE);
    // A step back from complete to interactive must be ignored.
    domjs::host_set_ready(f.host, domjs::READY_INTERACTIVE);
    EXPECT_EQ(domjs::host_ready(f.host), domjs::READY_COMPLETE);
}

}  // namespace
