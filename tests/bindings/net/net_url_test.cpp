// The URL interface from script: the components of an address alone and against a base, the origin,
// the userinfo, the ports of each scheme, the hosts refused, and the plain data properties.
#include <gtest/gtest.h>

#include <string>

#include "../page_bed.h"

namespace {

using page_bed::Page;

// Both members point to string literals. The scripts of one table run in order in the same page,
// so a var set by one case is visible to the next.
struct Case {
    const char* script;
    const char* want;
};

// The args text is pasted in as script source, so it brings its own quotes and may hold two
// arguments, the address and the base. The eleven fields are joined by bars and an empty one
// leaves nothing between them: "ftp:|||a||a|" means no username, no password, host a and no port.
std::string components(const char* args) {
    return std::string("var u = new URL(") + args +
           "); [u.href, u.protocol, u.username, u.password, u.hostname, u.port, u.host, u.pathname, u.search, u.hash,"
           " u.origin].join('|')";
}

TEST(NetUrl, ComponentsOfAnAddress) {
    Page p;
    ASSERT_TRUE(p.load("<p>x</p>"));
    // A port is dropped only when it is the default of its own scheme: 443 goes for https and wss
    // but stays for ws. The unknown scheme tamrel keeps its port, the case of its host and a null
    // origin. In 0x7F.1 the last number fills the remaining three bytes, which gives 127.0.0.1.
    struct Row {
        const char* args;
        const char* want;
    } rows[] = {
        {"'ftp://a:21/p?q=1#f'", "ftp://a/p?q=1#f|ftp:|||a||a|/p|?q=1|#f|ftp://a"},
        {"'ftp://a:2121/p'", "ftp://a:2121/p|ftp:|||a|2121|a:2121|/p|||ftp://a:2121"},
        {"'https://h:443/'", "https://h/|https:|||h||h|/|||https://h"},
        {"'ws://a:443/'", "ws://a:443/|ws:|||a|443|a:443|/|||ws://a:443"},
        {"'wss://a:443/'", "wss://a/|wss:|||a||a|/|||wss://a"},
        {"'tamrel://H:80/x'", "tamrel://H:80/x|tamrel:|||H|80|H:80|/x|||null"},
        {"'http://u:p%40@H/a?#'", "http://u:p%40@h/a?#|http:|u|p%40|h||h|/a|||http://h"},
        {"'HTTP://0x7F.1:8080'", "http://127.0.0.1:8080/|http:|||127.0.0.1|8080|127.0.0.1:8080|/|||http://127.0.0.1:8080"},
        {"'http://[0:0::1]/'", "http://[::1]/|http:|||[::1]||[::1]|/|||http://[::1]"},
        {"'c?x#y', 'http://h/a/b#base'", "http://h/a/c?x#y|http:|||h||h|/a/c|?x|#y|http://h"},
        {"'  http://h/#a b\\t '", "http://h/#a%20b|http:|||h||h|/||#a%20b|http://h"},
        {"'https://fa\u00df.ExAmPlE/%2e/a/%2E%2e/b?\\x27`'", "https://xn--fa-hia.example/b?%27`|https:|||xn--fa-hia.example||xn--fa-hia.example|/b|?%27`||https://xn--fa-hia.example"},
        {"'file:///etc/hosts'", "file:///etc/hosts|file:||||||/etc/hosts|||null"},
    };
    for (const Row& r : rows) EXPECT_EQ(p.eval(components(r.args)), r.want) << r.args;
}

TEST(NetUrl, FailuresAndMethods) {
    Page p;
    ASSERT_TRUE(p.load("<p>x</p>"));
    // The three cases that use u must stay together and in order, because the first one creates
    // it. They pin that the properties are independent: setting search leaves href and
    // searchParams alone, and appending to searchParams changes neither of the other two.
    const Case cases[] = {
        {"try { new URL('rel') } catch (e) { e.constructor.name + ': ' + e.message }", "TypeError: Invalid URL"},
        {"try { new URL('http://h/', 'nope') } catch (e) { e.message }", "Invalid URL"},
        {"try { new URL('rel', 'nope') } catch (e) { e.message }", "Invalid URL"},
        {"new URL('http://h/?a=b', 'about:blank').href", "http://h/?a=b"},
        {"try { new URL('rel', 'about:blank') } catch (e) { e.message }", "Invalid URL"},
        {"try { new URL('http://1.2.3.256/') } catch (e) { e.message }", "Invalid URL"},
        {"try { new URL('http://[1::2::3]/') } catch (e) { e.message }", "Invalid URL"},
        {"try { new URL('http://a^b/') } catch (e) { e.message }", "Invalid URL"},
        {"try { URL.prototype.toString.call({}) } catch (e) { e.constructor.name + ': ' + e.message }",
         "TypeError: dies ist keine Adresse"},
        {"var u = new URL('http://h/p?a=1&b=2'); u.search = '?x=1'; [u.href, u.searchParams.get('b')].join()",
         "http://h/p?a=1&b=2,2"},
        {"u.searchParams.append('y', '2'); [u.search, u.href].join()", "?x=1,http://h/p?a=1&b=2"},
        {"u.href = 'anything'; [String(u), u.toJSON(), JSON.stringify({u: u})].join()",
         "anything,anything,{\"u\":\"anything\"}"},
        {"[Object.keys(new URL('http://h/')).length, new URL('http://h/') instanceof URL].join()", "0,true"},
        {"[URL.canParse('http://h/'), URL.canParse('x'), URL.parse('x')].join()", "true,false,"},
        {"new URL('//o/p', new URL('https://h/')).href", "https://o/p"},
    };
    // An uncaught throw would come back from eval as text starting with "!", so the failing
    // scripts catch their own error and answer its name or message.
    for (const Case& c : cases) EXPECT_EQ(p.eval(c.script), c.want) << c.script;
}

// Blob addresses keep working over the native URL.
TEST(NetUrl, BlobAddresses) {
    Page p;
    ASSERT_TRUE(p.load("<p>x</p>"));
    // The variable b stays in the page for the revoke below. Only the scheme is compared, not the
    // rest of the address.
    EXPECT_EQ(p.eval("var b = URL.createObjectURL(new Blob(['hi'])); [typeof b, b.slice(0, 5)].join()"), "string,blob:");
    EXPECT_EQ(p.eval("URL.revokeObjectURL(b); 'ok'"), "ok");
}

// Address attributes of a page whose own address the parser does not read still resolve.
TEST(NetUrl, LinksOfABlankPage) {
    Page p;
    ASSERT_TRUE(p.load("<q cite='#x'>a</q><q cite='http://h/p'>b</q>", "about:blank"));
    // The first cite is only a fragment and is joined to about:blank; the second is absolute and
    // needs no base.
    EXPECT_EQ(p.eval("[].map.call(document.querySelectorAll('q'), function (q) { return q.cite }).join()"),
              "about:blank#x,http://h/p");
}

}  // namespace
