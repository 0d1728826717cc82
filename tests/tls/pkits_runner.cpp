// NIST PKITS (python3-cryptography-vectors, x509/PKITS_data/certs) through chain verification: every
// end-entity certificate whose name says Valid or Invalid, with the certificates its issuer names
// lead to, against the trust anchor. Names in the deviations file ("name<TAB>reason") are expected
// to come out the other way. Ends with "N passed, N failed".
#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tls/x509.h"

namespace {
std::vector<uint8_t> read_file(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// The name as its raw DER bytes, used as a map key. Issuer and subject therefore match here only
// when they are encoded byte for byte alike.
std::string subject(const Cert& c) {
    return std::string(reinterpret_cast<const char*>(c.der + c.subject_off), c.subject_len);
}
std::string issuer(const Cert& c) { return std::string(reinterpret_cast<const char*>(c.der + c.issuer_off), c.issuer_len); }
}  // namespace

int main(int argc, char** argv) {
    std::string dir, dev_path;
    // An argument that isn't the deviations option is taken as the certificate directory, and the
    // last one given wins.
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--deviations") == 0 && i + 1 < argc)
            dev_path = argv[++i];
        else
            dir = argv[i];
    }
    std::map<std::string, std::string> deviations;
    if (!dev_path.empty()) {
        std::ifstream f(dev_path);
        std::string line;
        while (std::getline(f, line)) {
            if (line.empty() || line[0] == '#') continue;
            size_t tab = line.find('\t');
            // A line without a tab is a name with an empty reason: substr with npos takes the
            // whole line.
            deviations[line.substr(0, tab)] = tab == std::string::npos ? "" : line.substr(tab + 1);
        }
    }
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n.size() > 4 && n.substr(n.size() - 4) == ".crt") names.push_back(n);
        }
        closedir(d);
    }
    // Without this exit a wrong directory would end in "0 passed, 0 failed" and count as success.
    if (names.empty()) {
        std::fprintf(stderr, "no certificates in %s\n", dir.c_str());
        return 1;
    }
    // readdir promises no order. Sorting fixes the order of the output and also that of
    // certificates sharing a subject, since a multimap keeps equal keys in insertion order.
    std::sort(names.begin(), names.end());
    std::map<std::string, std::vector<uint8_t>> files;
    for (const std::string& n : names) files[n] = read_file(dir + "/" + n);
    // Every CA certificate by subject, for building the sent chains.
    std::multimap<std::string, std::string> by_subject;
    for (const std::string& n : names) {
        // End-entity certificates issue nothing, and the anchor belongs in the store, not in the
        // sent chain.
        if (n.find("EE.crt") != std::string::npos || n == "TrustAnchorRootCertificate.crt") continue;
        Cert c;
        if (x509::cert_parse(c, files[n].data(), files[n].size())) by_subject.emplace(subject(c), n);
    }
    TrustStore store;
    x509::store_new(store);
    {
        const std::vector<uint8_t>& a = files["TrustAnchorRootCertificate.crt"];
        // The store holds its certificates back to back in one buffer, with an offset and a length
        // for each. The anchor is the only one, so it starts at 0.
        store.offs[0] = 0;
        store.lens[0] = a.size();
        mem::buf_append(store.der, a.data(), a.size());
        store.count = 1;
    }
    // A fixed time gives the same outcome whatever the day of the run.
    const uint64_t now = 1577836800;  // 2020-01-01, inside the suite's validity periods
    int passed = 0, failed = 0;
    std::set<std::string> seen;
    for (const std::string& n : names) {
        // rfind from position 0 is a prefix test. "Invalid..." doesn't match "Valid", as the case
        // differs.
        bool valid = n.rfind("Valid", 0) == 0;
        if (!valid && n.rfind("Invalid", 0) != 0) continue;
        if (n.find("EE.crt") == std::string::npos) continue;
        // The file name without ".crt" is the name the deviations file has to use.
        std::string test = n.substr(0, n.size() - 4);
        seen.insert(test);
        // Leaf first, then certificates reached through issuer names, breadth first.
        std::vector<std::string> chain_names = {n};
        std::vector<Cert> chain(1);
        bool leaf_ok = x509::cert_parse(chain[0], files[n].data(), files[n].size());
        // The chain grows while it is walked, so it is indexed: push_back may move the elements.
        // Ten certificates is the cap, checked in both loops because the inner one can reach it
        // too. A leaf that doesn't parse gets no issuers.
        for (size_t i = 0; leaf_ok && i < chain.size() && chain.size() < 10; i++) {
            auto range = by_subject.equal_range(issuer(chain[i]));
            for (auto it = range.first; it != range.second && chain.size() < 10; ++it) {
                // A self-issued CA finds itself by its own issuer name, and CAs can name each
                // other; taking each file once keeps such loops from filling the chain.
                if (std::find(chain_names.begin(), chain_names.end(), it->second) != chain_names.end()) continue;
                Cert c;
                if (!x509::cert_parse(c, files[it->second].data(), files[it->second].size())) continue;
                chain_names.push_back(it->second);
                chain.push_back(c);
            }
        }
        ChainResult r;
        uint32_t code = x509::verify_path(store, chain.data(), chain.size(), now, r);
        // A refusal is the right answer for an Invalid test: a nonzero code gives false == false,
        // so ok is true.
        bool ok = (code == 0) == valid;
        bool listed = deviations.count(test) != 0;
        // A listed test passes only while it comes out wrong. Once it comes out right it fails, so
        // that its stale entry gets removed.
        if (ok != listed) {
            passed++;
        } else {
            failed++;
            std::printf("FAIL %s: %s (code %u, %s)%s\n", test.c_str(), valid ? "should verify" : "should be refused", code,
                        x509::verify_code_name(code), listed ? " [listed as a deviation but now right]" : "");
        }
    }
    // A misspelt or outdated entry is only reported; it changes neither the counts nor the exit
    // status.
    for (const auto& d : deviations)
        if (!seen.count(d.first)) std::printf("deviation names no test: %s\n", d.first.c_str());
    x509::store_free(store);
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
