// URLSearchParams and FormData from script: the urlencoded parser and serializer, the members of
// both interfaces, their bounds and errors, and the multipart bodies with their fresh boundaries.
#include <gtest/gtest.h>

#include <string>

#include "bindings/net/net_form.h"
#include "../page_bed.h"

namespace {

using page_bed::Page;

struct Case {
    const char* script;
    const char* want;
};

// Scripts run in table order on one page, so a global set by one case is still there for the next.
// EXPECT_EQ lets the remaining cases run after a mismatch and prints the script that failed.
void run_cases(Page& p, const Case* cases, size_t n) {
    for (size_t i = 0; i < n; i++) EXPECT_EQ(p.eval(cases[i].script), cases[i].want) << cases[i].script;
}

// Spreading the object gives its pairs in list order, and JSON makes empty names and values
// visible. The argument is pasted in unquoted, so a string literal must bring its own quotes.
std::string pairs(const char* init) {
    return std::string("JSON.stringify([...new URLSearchParams(") + init + ")])";
}

TEST(NetParams, ParsesUrlencodedText) {
    Page p;
    ASSERT_TRUE(p.load("<p>x</p>"));
    // Case holds bare pointers, so these strings need names that outlive run_cases; a temporary's
    // c_str() would dangle.
    const std::string a = pairs("'?a=1&b=%zz&c+d=e%2'"), b = pairs("'a=1&&=x&b'"), c = pairs("'a=b=c&%41&%C3%A9=1'"),
                      d = pairs("'??a=1'"), e = pairs("'%FF=%E2%82'");
    const Case cases[] = {
        {a.c_str(), R"([["a","1"],["b","%zz"],["c d","e%2"]])"},
        {b.c_str(), R"([["a","1"],["","x"],["b",""]])"},
        {c.c_str(), "[[\"a\",\"b=c\"],[\"A\",\"\"],[\"\xc3\xa9\",\"1\"]]"},
        {d.c_str(), R"([["?a","1"]])"},
        {e.c_str(), "[[\"\xef\xbf\xbd\",\"\xef\xbf\xbd\"]]"},
        {"new URLSearchParams('').toString()", ""},
        {"new URLSearchParams(5).toString()", "5="},
    };
    run_cases(p, cases, sizeof cases / sizeof cases[0]);
}

TEST(NetParams, ConstructsFromSequencesRecordsAndLists) {
    Page p;
    ASSERT_TRUE(p.load("<p>x</p>"));
    // A record keeps its insertion order and turns values into strings, so [1, 2] arrives as
    // "1,2". An inner pair may be any iterable, as the Set shows.
    const std::string a = pairs("{b: 1, a: [1, 2]}"), b = pairs("[['x', 'y'], new Set(['p', 'q'])]"),
                      c = pairs("new URLSearchParams('k=v&k=w')"), d = pairs("new Map([['m', 1]])");
    // An inner sequence must hold exactly two items: one or three raise a TypeError. An exception
    // from a script's getter comes through unchanged.
    const Case cases[] = {
        {a.c_str(), R"([["b","1"],["a","1,2"]])"},
        {b.c_str(), R"([["x","y"],["p","q"]])"},
        {c.c_str(), R"([["k","v"],["k","w"]])"},
        {d.c_str(), R"([["m","1"]])"},
        {"try { new URLSearchParams([['a']]); 'no' } catch (e) { e instanceof TypeError }", "true"},
        {"try { new URLSearchParams([['a', 'b', 'c']]); 'no' } catch (e) { e instanceof TypeError }", "true"},
        {"try { new URLSearchParams({get a() { throw new Error('boom') }}); 'no' } catch (e) { e.message }", "boom"},
        {"String(new FormData('x=1').get('x'))", "1"},
    };
    run_cases(p, cases, sizeof cases / sizeof cases[0]);
}

TEST(NetParams, Members) {
    Page p;
    ASSERT_TRUE(p.load("<p>x</p>"));
    // The cases build on each other's globals. After the first, u holds a=1, a=2, b=3; set('a',
    // '9') then overwrites the first a and removes the second, leaving a=9&b=3. A missing get is
    // null, which join prints as nothing. The sort is stable and puts 'B' before 'a', so b=1 stays
    // ahead of b=0. entries() is an array snapshot that keeps its 5 items after an append, while
    // forEach does visit pairs appended by its callback, so that callback must stop appending at
    // some point.
    const Case cases[] = {
        {"var u = new URLSearchParams(); u.append('a', '1'); u.append('a', '2'); u.append('b', '3');"
         "[u.get('a'), u.get('zz'), u.has('a'), u.has('zz'), u.getAll('a').join(), u.getAll('zz').length].join('|')",
         "1||true|false|1,2|0"},
        {"u.set('a', '9'); u.toString()", "a=9&b=3"},
        {"u.set('c', 'x y&z'); u.toString()", "a=9&b=3&c=x+y%26z"},
        {"u.append('a', '1'); u.delete('a', '1'); u.toString()", "a=9&b=3&c=x+y%26z"},
        {"[u.has('a', '9'), u.has('a', '8')].join()", "true,false"},
        {"u.delete('a'); u.toString()", "b=3&c=x+y%26z"},
        {"var s = new URLSearchParams('b=1&a=2&b=0&a=3&B=4'); s.sort(); s.toString()", "B=4&a=2&a=3&b=1&b=0"},
        {"var e = s.entries(); s.append('z', '1'); [Array.isArray(e), e.length, s.keys().join(), s.values().join()].join('|')",
         "true|5|B,a,a,b,b,z|4,2,3,1,0,1"},
        {"var out = []; for (var [k, v] of new URLSearchParams('a=1&b=2')) out.push(k + v); out.join()", "a1,b2"},
        {"var seen = []; var f = new URLSearchParams('a=1'); f.forEach(function (v, k, o) {"
         " seen.push(k + v + (o === f)); if (seen.length < 3) f.append('n', String(seen.length)); }); seen.join()",
         "a1true,n1true,n2true"},
        {"new URLSearchParams('a=1').forEach(5)", "undefined"},
        {"new URLSearchParams('\\uD800=\\uDC00').toString()", "%EF%BF%BD=%EF%BF%BD"},
        {"new URLSearchParams('\\u00e9 *-._~!').toString()", "%C3%A9+*-._%7E%21="},
        {"var fd = new FormData(); fd.append('x', '1'); URLSearchParams.prototype.set.call(fd, 'x', '2');"
         "[fd.get('x'), typeof fd.set, typeof fd.sort].join()", "2,undefined,undefined"},
        {"try { URLSearchParams.prototype.get.call({}, 'a') } catch (e) { e.constructor.name + ': ' + e.message }",
         "TypeError: dies ist kein URLSearchParams/FormData"},
        {"Object.prototype.toString.call(new URLSearchParams()) !== '' && new URLSearchParams() instanceof URLSearchParams",
         "true"},
    };
    run_cases(p, cases, sizeof cases / sizeof cases[0]);
}

// A long list: sorting and deleting stay linear-ish, and the list has a bound.
TEST(NetParams, LongListsStayBounded) {
    Page p;
    ASSERT_TRUE(p.load("<p>x</p>"));
    // A collection at every allocation makes the script's own loop slow: a shorter list then.
    const int n = gc::stress() || page_bed::slow_build() ? 3000 : 60000;
    // Names cycle through k0 to k6, so deleting k3 removes the indices with remainder 3. For 60000
    // entries that is 8571, leaving 51429.
    int kept = 0;
    for (int i = 0; i < n; i++) kept += i % 7 != 3;
    // The stable sort keeps equal names in insertion order, so the first k0 still has the value 0
    // and the first k6 the value 6.
    EXPECT_EQ(p.eval("var t = []; for (var i = 0; i < " + std::to_string(n) + "; i++) t.push('k' + (i % 7) + '=' + i);"
                     "var big = new URLSearchParams(t.join('&')); big.sort(); big.delete('k3');"
                     "[big.keys().length, big.get('k0'), big.getAll('k6')[0]].join()"),
              std::to_string(kept) + ",0,6");
}

// The multipart body of a FormData object: a fresh boundary per body, names escaped, line breaks
// made CRLF, so a value cannot forge a field.
TEST(NetParams, MultipartBodies) {
    Page p;
    ASSERT_TRUE(p.load("<p>x</p>"));
    ASSERT_EQ(p.eval("var fd = new FormData(); fd.append('a\"b\\r\\nc\\nd', 'v\\n--x\\r\\nContent-Disposition: form-data; name=\"evil\"\\r');"
                     "fd.append('e', ''); 'ok'"),
              "ok");
    netjs::Netz& nz = p.m->netz;
    // Reach the object through a global the script set.
    ASSERT_EQ(p.eval("typeof fd"), "object");
    val::Realm* realm = p.m->realm;
    // A top-level var is a property of the global object, so the name, passed with its length,
    // leads from C++ to the script's object.
    Result<uint64_t> key = netjs::key_a(realm, "fd", 2);
    ASSERT_TRUE(key.ok());
    Result<uint64_t> v = interp::get_prop(realm, val::as_value(val::realm_global(realm)), key.value);
    ASSERT_TRUE(v.ok());
    const netjs::NetObj* o = netjs::as_net(v.value, netjs::KIND_FORM_DATA);
    ASSERT_NE(o, nullptr);
    Buf body, type, body2, type2;
    mem::buf_init(body);
    mem::buf_init(type);
    mem::buf_init(body2);
    mem::buf_init(type2);
    ASSERT_TRUE(netjs::multipart_encode(nz, realm, o, body, type));
    // The same object is encoded twice, so the two content types can differ in nothing but the
    // boundary.
    ASSERT_TRUE(netjs::multipart_encode(nz, realm, o, body2, type2));
    const std::string b(reinterpret_cast<char*>(body.ptr), body.len), t(reinterpret_cast<char*>(type.ptr), type.len),
        t2(reinterpret_cast<char*>(type2.ptr), type2.len);
    const std::string prefix = "multipart/form-data; boundary=";
    // rfind from position 0 can match only at the start, which makes this a prefix test.
    ASSERT_EQ(t.rfind(prefix, 0), 0u);
    const std::string bound = t.substr(prefix.size());
    EXPECT_EQ(bound.size(), netjs::BOUNDARY_N);
    EXPECT_NE(t, t2);
    // In names the quote becomes %22 and a lone LF is widened to %0D%0A. Values are not escaped,
    // only their line breaks are widened: the final CR becomes CRLF, and the CRLF that ends the
    // section follows it. The forged header line therefore stays plain data.
    const std::string want = "--" + bound + "\r\nContent-Disposition: form-data; name=\"a%22b%0D%0Ac%0D%0Ad\"\r\n\r\n" +
                             "v\r\n--x\r\nContent-Disposition: form-data; name=\"evil\"\r\n\r\n" + "--" + bound +
                             "\r\nContent-Disposition: form-data; name=\"e\"\r\n\r\n\r\n" + "--" + bound + "--\r\n";
    EXPECT_EQ(b, want);
    // The value's own text never holds the boundary, so the sections stay two.
    size_t count = 0;
    // Three hits are right for two fields: one delimiter before each, plus the closing one, which
    // starts with the same text.
    for (size_t at = b.find("--" + bound); at != std::string::npos; at = b.find("--" + bound, at + 1)) count++;
    EXPECT_EQ(count, 3u);
    mem::buf_free(body);
    mem::buf_free(type);
    mem::buf_free(body2);
    mem::buf_free(type2);
}

}  // namespace
