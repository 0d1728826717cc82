// Punycode against RFC 3492's samples (encoding and decoding) and the ASCII conversion of host
// names against Python's idna codec. ASCII answers are compared with A-Z folded and one trailing
// dot dropped, since the conversion lowers ASCII labels and drops that dot; "-" is a refusal.
//
//   idna_runner --deviations FILE CASES      (ends with "N passed, N failed")
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "net/idna.h"

namespace {

// Keeps empty fields: n separators give n+1 fields, so "a\t\tb" has three. A case with an empty
// name or answer therefore still has its full number of fields.
std::vector<std::string> split(const std::string& line, char sep) {
    std::vector<std::string> f;
    std::string cur;
    for (char c : line) {
        if (c == sep) {
            f.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    f.push_back(cur);
    return f;
}

// Lowers A-Z and leaves other bytes alone. One trailing dot goes, but a lone "." stays: "A.B."
// becomes "a.b" and "a.." becomes "a.".
std::string fold(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    if (s.size() > 1 && s.back() == '.') s.pop_back();
    return s;
}

// Checks both directions: the code points must encode to ace exactly, and ace must decode to the
// same code points. On failure why holds the part of the message that main prints.
bool run_puny(const std::string& hex, const std::string& ace, std::string& why) {
    std::vector<uint32_t> cps;
    // The pieces must be hex numbers separated by single spaces, since stoul throws on an empty
    // one.
    for (const std::string& h : split(hex, ' ')) cps.push_back(uint32_t(std::stoul(h, nullptr, 16)));
    Buf b;
    mem::buf_init(b);
    bool ok = idna::punycode_encode(cps.data(), cps.size(), b) == 1;
    std::string got(reinterpret_cast<char*>(b.ptr), b.len);
    mem::buf_free(b);
    if (!ok || got != ace) {
        why = "encodes to \"" + got + "\"";
        return false;
    }
    // The array size and the 128 passed to the decoder must stay equal, as the decoder writes into
    // this array.
    uint32_t back[128];
    uint64_t n = 0;
    if (!idna::punycode_decode(reinterpret_cast<const uint8_t*>(ace.data()), ace.size(), 128, back, n) ||
        std::vector<uint32_t>(back, back + n) != cps) {
        why = "does not decode back";
        return false;
    }
    return true;
}

bool run_idna(const std::string& name, const std::string& want, std::string& why) {
    Buf b;
    mem::buf_init(b);
    bool ok = idna::to_ascii(reinterpret_cast<const uint8_t*>(name.data()), name.size(), b) == 1;
    // A refusal becomes "-", the mark the case file uses, so expected refusals pass through the
    // same comparison.
    std::string got = ok ? std::string(reinterpret_cast<char*>(b.ptr), b.len) : "-";
    mem::buf_free(b);
    // Only the expected text is folded; a capital letter in the result counts as a failure.
    if (got != fold(want)) {
        why = "gives \"" + got + "\"";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string dev_path, cases_path;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--deviations" && i + 1 < argc)
            dev_path = argv[++i];
        else
            cases_path = a;
    }
    std::map<std::string, bool> dev;
    // Without the option the path is empty, the stream does not open and the loop reads nothing,
    // so no deviations are listed.
    std::ifstream d(dev_path);
    std::string line;
    while (std::getline(d, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream ls(line);
        std::string id;
        // Only the first word is the id; the rest of the line is free for a remark.
        ls >> id;
        dev[id] = true;
    }
    std::ifstream in(cases_path);
    if (!in) {
        std::printf("cannot read %s\n", cases_path.c_str());
        return 2;
    }
    // failed counts each failing case, listed those named as deviations, and bad the surprises:
    // unlisted failures and listed cases that pass. Three failures with two of them listed give
    // bad = 1.
    int passed = 0, failed = 0, bad = 0, listed = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        auto f = split(line, '\t');
        // Fields are kind, id, input and expected output. A line with another number of fields is
        // skipped and enters no count.
        if (f.size() != 4) continue;
        std::string why;
        bool ok = f[0] == "puny" ? run_puny(f[2], f[3], why) : run_idna(f[2], f[3], why);
        bool is_dev = dev.count(f[1]) != 0;
        if (ok) {
            passed++;
            // A listed case that passes is an error too, which forces its entry out of the
            // deviations file.
            if (is_dev) {
                bad++;
                std::printf("STALE %s passes now\n", f[1].c_str());
            }
        } else {
            failed++;
            if (is_dev) {
                listed++;
            } else {
                bad++;
                std::printf("FAIL %s %s \"%s\" %s, expected \"%s\"\n", f[0].c_str(), f[1].c_str(), f[2].c_str(),
                            why.c_str(), f[3].c_str());
            }
        }
    }
    std::printf("(%d failures are listed deviations)\n", listed);
    std::printf("%d passed, %d failed\n", passed, failed);
    // The exit status follows bad, not failed, so a run whose failures are all listed succeeds.
    // Status 2 above is kept for an unreadable case file.
    return bad == 0 ? 0 : 1;
}
