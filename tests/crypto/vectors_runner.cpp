// Runs the NIST CAVP and RFC vectors of the python3-cryptography-vectors package against the
// hashes, MACs, KDF, ciphers, key exchange and signature checks, on the accelerated and the
// portable paths. Prints a line per file and ends with "N passed, N failed".
// Usage: crypto_vectors [--deviations=FILE] VECTOR_ROOT
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "crypto/aes.h"
#include "crypto/chacha.h"
#include "crypto/ecdsa.h"
#include "crypto/gcm.h"
#include "crypto/hex.h"
#include "crypto/hkdf.h"
#include "crypto/hmac.h"
#include "crypto/rsa.h"
#include "crypto/sha1.h"
#include "crypto/sha256.h"
#include "crypto/sha512.h"
#include "crypto/x25519.h"

namespace {

using Rec = std::map<std::string, std::string>;
using Bytes = std::vector<uint8_t>;

// Counts the outcomes of checks, first for one file and then in g_total for the whole run. A
// deviation is a failed check that was listed beforehand; it is kept apart from fail and so does
// not change the exit status.
struct Tally {
    long pass = 0, fail = 0, skip = 0, deviation = 0;
};

// Entries have the form "relative/path.rsp#index", the same text that the FAIL lines print.
std::set<std::string> g_deviations;
Tally g_total;

// The '\r' lets files with CRLF line ends parse as well. A line of blanks only becomes empty and
// therefore ends a record.
std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// Turns a value into bytes: text in double quotes is taken as it stands, anything else is read as
// hex. "abc" in quotes gives three bytes, while abcd without them gives two. A key that is absent
// gives the same empty result as an empty value, so has is the way to tell them apart.
Bytes val(const Rec& r, const std::string& k) {
    auto it = r.find(k);
    if (it == r.end()) return {};
    const std::string& v = it->second;
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') return Bytes(v.begin() + 1, v.end() - 1);
    return unhex(v);
}
bool has(const Rec& r, const std::string& k) { return r.count(k) > 0; }
std::string str(const Rec& r, const std::string& k) {
    auto it = r.find(k);
    return it == r.end() ? "" : it->second;
}

// A check answers 1 pass, 0 fail, -1 not applicable here.
using Check = std::function<int(const Rec& rec, const std::string& section)>;

// Reads records: "[...]" lines set the section, "k = v" lines set values, a blank line ends a
// record. Values of a record without the trigger key stay for the records that follow (a
// modulus above its vectors); values of a processed record are dropped.
void run_file(const std::string& root, const std::string& rel, const std::string& path_name,
              const std::vector<std::string>& triggers, const Check& check) {
    std::ifstream in(root + "/" + rel);
    Tally t;
    if (!in) {
        std::printf("%s [%s]: missing\n", rel.c_str(), path_name.c_str());
        // A missing file counts as a failure, so a wrong root cannot end in a run that checked
        // nothing and passed.
        g_total.fail++;
        return;
    }
    // cur collects the lines since the last flush, and sticky holds the header values that later
    // records inherit.
    Rec sticky, cur;
    std::string section, line;
    long index = 0;
    // Ends the current record. Without a trigger key its values move to sticky; with one, they are
    // laid over sticky and handed to the check. With nothing collected it changes nothing, so
    // several blank lines in a row do no harm.
    auto flush = [&]() {
        bool trig = false;
        for (auto& k : triggers) trig |= cur.count(k) > 0;
        if (!trig) {
            for (auto& [k, v] : cur) sticky[k] = v;
            cur.clear();
            return;
        }
        Rec all = sticky;
        // Values of the record itself win over inherited ones of the same name.
        for (auto& [k, v] : cur) all[k] = v;
        // a key's exponent may open the first vector of its block
        for (const char* k : {"n", "e"})
            if (cur.count(k)) sticky[k] = cur[k];
        cur.clear();
        // Counts from 1 and includes records that turn out not applicable. The number depends on
        // the file and its triggers, not on the path, so one listed deviation covers every path
        // the file is run on. Changing the triggers can shift the numbers and break the list.
        index++;
        int r = check(all, section);
        std::string id = rel + "#" + std::to_string(index);
        // The list is consulted only after a check has failed, so a listed record that passes
        // counts as a plain pass.
        if (r < 0)
            t.skip++;
        else if (r == 1)
            t.pass++;
        else if (g_deviations.count(id))
            t.deviation++;
        else {
            t.fail++;
            // Only the first five failures of a file are printed; the rest still count.
            if (t.fail <= 5) std::printf("  FAIL %s [%s] %s\n", id.c_str(), path_name.c_str(), section.c_str());
        }
    };
    while (std::getline(in, line)) {
        std::string s = trim(line);
        if (s.empty()) {
            flush();
            continue;
        }
        if (s[0] == '#') continue;
        if (s[0] == '[') {
            // The record before the heading belongs to the old section, so it must be checked
            // before section changes.
            flush();
            section = s;
            continue;
        }
        // Only the first '=' splits the line, so a value may contain more of them.
        size_t eq = s.find('=');
        if (eq == std::string::npos) {
            cur[s] = "";  // a bare word such as FAIL
            continue;
        }
        cur[trim(s.substr(0, eq))] = trim(s.substr(eq + 1));
    }
    // The last record may end with the file and not with a blank line; without this call it would
    // be dropped silently.
    flush();
    // The joined deviation text is a temporary that lives until the end of this statement, so its
    // pointer is good for the printf.
    std::printf("%s [%s]: %ld passed, %ld failed, %ld not applicable%s\n", rel.c_str(), path_name.c_str(), t.pass,
                t.fail, t.skip, t.deviation ? (", " + std::to_string(t.deviation) + " listed deviations").c_str() : "");
    g_total.pass += t.pass;
    g_total.fail += t.fail;
    g_total.skip += t.skip;
    g_total.deviation += t.deviation;
}

// ---- hashes ----

Bytes digest(int which, bool soft, const Bytes& m) {
    // Only number 2 looks at soft, and a number outside 1 to 4 gives an empty result.
    Bytes out;
    switch (which) {
        case 1: out.resize(20), sha1::sha1(m.data(), m.size(), out.data()); break;
        case 2:
            out.resize(32);
            soft ? sha256::sha256_soft(m.data(), m.size(), out.data()) : sha256::sha256(m.data(), m.size(), out.data());
            break;
        case 3: out.resize(48), sha512::sha384(m.data(), m.size(), out.data()); break;
        case 4: out.resize(64), sha512::sha512(m.data(), m.size(), out.data()); break;
    }
    return out;
}

// The vector files spell the names with and without a hyphen. Other hashes give 0, which the
// signature checks turn into not applicable.
int hash_number(const std::string& name) {
    if (name == "SHA1" || name == "SHA-1") return 1;
    if (name == "SHA256" || name == "SHA-256") return 2;
    if (name == "SHA384" || name == "SHA-384") return 3;
    if (name == "SHA512" || name == "SHA-512") return 4;
    return 0;
}

void hash_files(const std::string& root, bool soft) {
    const char* path = soft ? "portable" : "accelerated";
    struct F {
        const char* dir;
        const char* name;
        int which;
    } files[] = {{"SHA1", "SHA1", 1}, {"SHA2", "SHA256", 2}, {"SHA2", "SHA384", 3}, {"SHA2", "SHA512", 4}};
    for (auto& f : files) {
        // Without this line the other three hashes would run a second time and be counted as
        // portable results.
        if (soft && f.which != 2) continue;  // only SHA-256 has two paths
        for (const char* kind : {"ShortMsg", "LongMsg"}) {
            std::string rel = std::string("hashes/") + f.dir + "/" + f.name + kind + ".rsp";
            run_file(root, rel, path, {"MD"}, [&](const Rec& r, const std::string&) {
                Bytes m = val(r, "Msg");
                // Len is in bits. A record with Len = 0 and Msg = 00 decodes to one byte, which
                // the resize takes away again.
                m.resize(std::stoul(str(r, "Len")) / 8);
                return int(digest(f.which, soft, m) == val(r, "MD"));
            });
        }
        // Monte Carlo: 100 checkpoints of 1,000 chained digests each
        std::string rel = std::string("hashes/") + f.dir + "/" + f.name + "Monte.rsp";
        // This lives outside the callback because each checkpoint continues from the one before,
        // so the records must be checked in file order.
        Bytes seed;
        run_file(root, rel, path, {"MD"}, [&](const Rec& r, const std::string&) {
            // Only the first checkpoint starts from the Seed in the file; the later ones use what
            // the previous call left behind.
            if (str(r, "COUNT") == "0") seed = val(r, "Seed");
            // The chain starts with three copies of the seed. Each round hashes the last three
            // digests joined together, 60 bytes for SHA-1, and the loop from 3 to 1002 makes 1,000
            // rounds.
            Bytes md[3] = {seed, seed, seed};
            Bytes cur;
            for (int i = 3; i < 1003; i++) {
                Bytes m = md[0];
                m.insert(m.end(), md[1].begin(), md[1].end());
                m.insert(m.end(), md[2].begin(), md[2].end());
                cur = digest(f.which, soft, m);
                // The window moves on by one digest, dropping the oldest.
                md[0] = md[1];
                md[1] = md[2];
                md[2] = cur;
            }
            // The next checkpoint goes on from the computed digest, not the expected one, so a
            // single wrong digest fails the later checkpoints too.
            seed = cur;
            return int(cur == val(r, "MD"));
        });
    }
}

void mac_files(const std::string& root) {
    run_file(root, "HMAC/rfc-4231-sha256.txt", "single", {"MD"}, [](const Rec& r, const std::string&) {
        Bytes k = val(r, "Key"), m = val(r, "Msg"), want = val(r, "MD");
        uint8_t out[32];
        hmac::hmac_sha256(k.data(), k.size(), m.data(), m.size(), out);
        // The expected value may be a truncated MAC, so only its own length is compared. The size
        // test comes first and keeps memcmp inside the 32-byte output.
        return int(want.size() <= 32 && std::memcmp(out, want.data(), want.size()) == 0);
    });
    run_file(root, "HMAC/rfc-2202-sha1.txt", "single", {"MD"}, [](const Rec& r, const std::string&) {
        Bytes k = val(r, "Key"), m = val(r, "Msg"), want = val(r, "MD");
        uint8_t out[20];
        hmac::hmac_sha1(k.data(), k.size(), m.data(), m.size(), out);
        return int(want.size() <= 20 && std::memcmp(out, want.data(), want.size()) == 0);
    });
    for (const char* rel : {"KDF/rfc-5869-HKDF-SHA256.txt", "KDF/hkdf-generated.txt"})
        run_file(root, rel, "single", {"OKM"}, [](const Rec& r, const std::string&) {
            // The file may hold records for other hashes, and the function under test works with
            // SHA-256 only.
            if (str(r, "Hash") != "SHA-256") return -1;
            Bytes ikm = val(r, "IKM"), salt = val(r, "salt"), info = val(r, "info"), want = val(r, "OKM");
            uint64_t L = std::stoul(str(r, "L"));
            Bytes out(L);
            bool ok = hkdf::hkdf(salt.data(), salt.size(), ikm.data(), ikm.size(), info.data(), info.size(),
                                 out.data(), L);
            // A length above the limit must be refused, and then there is no output to compare.
            if (L > hkdf::MAX_OUT) return int(!ok);
            // Where the record gives the intermediate key, the extract step is checked by itself,
            // so an error there fails the record before the final output is looked at.
            if (has(r, "PRK")) {
                uint8_t prk[32];
                hkdf::hkdf_extract(salt.data(), salt.size(), ikm.data(), ikm.size(), prk);
                if (Bytes(prk, prk + 32) != val(r, "PRK")) return 0;
            }
            return int(ok && out == want);
        });
}

// ---- AES ----

void aes_files(const std::string& root, bool soft) {
    const char* path = soft ? "portable" : "accelerated";
    // The single-block calls below have no separate software version, so for ECB only the context
    // made here can differ between the paths. CBC and CFB8 also choose between two sets of
    // functions.
    auto ctx_of = [soft](const Bytes& key, AesCtx& c) {
        soft ? aes::aes128_new_soft(c, key.data()) : aes::aes128_new(c, key.data());
    };
    for (const char* kind : {"GFSbox", "KeySbox", "MMT", "VarKey", "VarTxt"}) {
        std::string ecb = std::string("ciphers/AES/ECB/ECB") + kind + "128.rsp";
        // Every record carries both texts, so the section decides which is the input: [ENCRYPT]
        // goes from plaintext to ciphertext, and any other section is taken as decryption.
        run_file(root, ecb, path, {"CIPHERTEXT", "PLAINTEXT"}, [&](const Rec& r, const std::string& sec) {
            AesCtx c;
            ctx_of(val(r, "KEY"), c);
            Bytes p = val(r, "PLAINTEXT"), ct = val(r, "CIPHERTEXT"), out(p.size());
            bool enc = sec == "[ENCRYPT]";
            // ECB treats each 16-byte block on its own, so longer messages are simply walked
            // through block by block.
            for (size_t i = 0; i < p.size(); i += 16) {
                if (enc)
                    aes::aes_encrypt_block(c, p.data() + i, out.data() + i);
                else
                    aes::aes_decrypt_block(c, ct.data() + i, out.data() + i);
            }
            return int(out == (enc ? ct : p));
        });
        std::string cbc = std::string("ciphers/AES/CBC/CBC") + kind + "128.rsp";
        run_file(root, cbc, path, {"CIPHERTEXT", "PLAINTEXT"}, [&](const Rec& r, const std::string& sec) {
            AesCtx c;
            ctx_of(val(r, "KEY"), c);
            Bytes iv = val(r, "IV"), p = val(r, "PLAINTEXT"), ct = val(r, "CIPHERTEXT"), out(p.size());
            bool enc = sec == "[ENCRYPT]";
            // The CBC functions report success, and that result must be true as well as the output
            // right.
            bool ok = soft ? (enc ? aes::aes_cbc_encrypt_soft(c, iv.data(), p.data(), p.size(), out.data())
                                  : aes::aes_cbc_decrypt_soft(c, iv.data(), ct.data(), ct.size(), out.data()))
                           : (enc ? aes::aes_cbc_encrypt(c, iv.data(), p.data(), p.size(), out.data())
                                  : aes::aes_cbc_decrypt(c, iv.data(), ct.data(), ct.size(), out.data()));
            return int(ok && out == (enc ? ct : p));
        });
        std::string cfb = std::string("ciphers/AES/CFB/CFB8") + kind + "128.rsp";
        run_file(root, cfb, path, {"CIPHERTEXT", "PLAINTEXT"}, [&](const Rec& r, const std::string& sec) {
            AesCtx c;
            ctx_of(val(r, "KEY"), c);
            Bytes iv = val(r, "IV"), p = val(r, "PLAINTEXT"), ct = val(r, "CIPHERTEXT"), out(p.size());
            bool enc = sec == "[ENCRYPT]";
            // CFB8 works a byte at a time and needs no whole blocks. Its calls are judged by the
            // output alone.
            if (soft)
                enc ? aes::aes_cfb8_encrypt_soft(c, iv.data(), p.data(), p.size(), out.data())
                    : aes::aes_cfb8_decrypt_soft(c, iv.data(), ct.data(), ct.size(), out.data());
            else
                enc ? aes::aes_cfb8_encrypt(c, iv.data(), p.data(), p.size(), out.data())
                    : aes::aes_cfb8_decrypt(c, iv.data(), ct.data(), ct.size(), out.data());
            return int(out == (enc ? ct : p));
        });
    }
    // GCM: 96-bit IVs only (the record layers' nonces); shorter tags are checked as prefixes
    // when sealing, and opening takes whole 16-byte tags only.
    for (const char* rel : {"ciphers/AES/GCM/gcmEncryptExtIV128.rsp", "ciphers/AES/GCM/gcmDecrypt128.rsp"})
        run_file(root, rel, path, {"Tag"}, [&](const Rec& r, const std::string&) {
            Bytes key = val(r, "Key"), iv = val(r, "IV"), ct = val(r, "CT"), ad = val(r, "AAD"), tag = val(r, "Tag"),
                  pt = val(r, "PT");
            if (iv.size() != 12) return -1;
            // One callback serves both files and takes the direction from the file name, as the
            // records have the same keys.
            bool decrypt = std::strstr(rel, "Decrypt") != nullptr;
            if (!decrypt) {
                // Sealing writes the ciphertext and then a 16-byte tag into one buffer.
                Bytes out(pt.size() + 16);
                bool ok = (soft ? gcm::gcm_seal_soft : gcm::gcm_seal)(key.data(), 16, iv.data(), ad.data(), ad.size(),
                                                                      pt.data(), pt.size(), out.data());
                // Only tag.size() bytes of the computed tag are compared, so a 4-byte tag in the
                // file is checked against the first 4 of 16.
                return int(ok && Bytes(out.begin(), out.begin() + pt.size()) == ct &&
                           std::memcmp(out.data() + pt.size(), tag.data(), tag.size()) == 0);
            }
            // Opening expects ciphertext and a full tag in one input, so a shorter tag cannot be
            // handed over.
            if (tag.size() != 16) return -1;
            Bytes in = ct;
            in.insert(in.end(), tag.begin(), tag.end());
            // The extra byte makes out[0] exist even for an empty message. The fill value is a
            // marker for the check on refused input.
            Bytes out(ct.size() + 1, 0x5A);
            bool ok = (soft ? gcm::gcm_open_soft : gcm::gcm_open)(key.data(), 16, iv.data(), ad.data(), ad.size(),
                                                                  in.data(), in.size(), out.data());
            // FAIL is a bare word with an empty value, so only its presence counts. Such a record
            // passes when the open is refused and the first marker byte is still there, which
            // shows that no plaintext was written over it.
            if (has(r, "FAIL")) return int(!ok && out[0] == 0x5A);
            return int(ok && Bytes(out.begin(), out.begin() + ct.size()) == pt);
        });
}

// ---- ChaCha20-Poly1305 ----

void chacha_files(const std::string& root) {
    run_file(root, "ciphers/ChaCha20Poly1305/openssl.txt", "single", {"Tag"}, [](const Rec& r, const std::string&) {
        Bytes key = val(r, "Key"), iv = val(r, "IV"), ad = val(r, "AAD"), tag = val(r, "Tag"), pt = val(r, "Plaintext"),
              ct = val(r, "Ciphertext");
        // Records with other key, nonce or tag sizes are left out, because the calls below take
        // these three by pointer alone and cannot see a wrong length.
        if (key.size() != 32 || iv.size() != 12 || tag.size() != 16) return -1;
        Bytes in = ct;
        in.insert(in.end(), tag.begin(), tag.end());
        Bytes out(ct.size() + 1, 0x5A);
        bool ok = chacha::aead_open(key.data(), iv.data(), ad.data(), ad.size(), in.data(), in.size(), out.data());
        // In this file a Result line marks a record that must not open; the other records have
        // none.
        if (has(r, "Result")) return int(!ok && out[0] == 0x5A);
        Bytes sealed(pt.size() + 16);
        chacha::aead_seal(key.data(), iv.data(), ad.data(), ad.size(), pt.data(), pt.size(), sealed.data());
        // A good record is checked both ways: opening gives the plaintext, and sealing gives
        // exactly the ciphertext and tag that went in.
        return int(ok && Bytes(out.begin(), out.begin() + pt.size()) == pt && sealed == in);
    });
    run_file(root, "ciphers/ChaCha20Poly1305/boringssl.txt", "single", {"TAG"}, [](const Rec& r, const std::string&) {
        Bytes key = val(r, "KEY"), iv = val(r, "NONCE"), ad = val(r, "AD"), tag = val(r, "TAG"), pt = val(r, "IN"),
              ct = val(r, "CT");
        if (key.size() != 32 || iv.size() != 12 || tag.size() != 16) return -1;
        // Sealing runs first here and every record is expected to be good, so this file has no
        // branch for refusals.
        Bytes sealed(pt.size() + 16);
        chacha::aead_seal(key.data(), iv.data(), ad.data(), ad.size(), pt.data(), pt.size(), sealed.data());
        Bytes in = ct;
        in.insert(in.end(), tag.begin(), tag.end());
        Bytes out(pt.size() + 1);
        bool ok = chacha::aead_open(key.data(), iv.data(), ad.data(), ad.size(), in.data(), in.size(), out.data());
        return int(sealed == in && ok && Bytes(out.begin(), out.begin() + pt.size()) == pt);
    });
    run_file(root, "ciphers/ChaCha20/rfc7539.txt", "single", {"CIPHERTEXT"}, [](const Rec& r, const std::string&) {
        Bytes key = val(r, "KEY"), nonce = val(r, "NONCE"), pt = val(r, "PLAINTEXT"), ct = val(r, "CIPHERTEXT");
        if (nonce.size() != 12) return -1;
        // The counter is written in decimal, unlike the hex values around it, so it is read from
        // the text and not through val.
        uint32_t counter = uint32_t(std::stoul(str(r, "INITIAL_BLOCK_COUNTER")));
        Bytes out(pt.size());
        chacha::chacha20(key.data(), nonce.data(), counter, pt.data(), pt.size(), out.data());
        return int(out == ct);
    });
    run_file(root, "poly1305/rfc7539.txt", "single", {"TAG"}, [](const Rec& r, const std::string&) {
        Bytes key = val(r, "KEY"), msg = val(r, "MSG"), tag = val(r, "TAG");
        uint8_t out[16];
        // The one-time key is used directly here, without the cipher that derives it in the
        // combined mode.
        chacha::poly1305(key.data(), msg.data(), msg.size(), out);
        return int(Bytes(out, out + 16) == tag);
    });
}

// ---- X25519 ----

void x25519_files(const std::string& root, bool soft) {
    run_file(root, "asymmetric/X25519/rfc7748.txt", soft ? "portable" : "accelerated", {"OUTPUT_U"},
             [soft](const Rec& r, const std::string&) {
                 Bytes k = val(r, "INPUT_SCALAR"), u = val(r, "INPUT_U"), want = val(r, "OUTPUT_U");
                 uint8_t out[32];
                 // The portable run calls x25519_mont by name, while the other goes through the
                 // general entry point. Both must report success as well as the right output.
                 bool ok = soft ? x25519::x25519_mont(k.data(), u.data(), out) : x25519::x25519(k.data(), u.data(), out);
                 return int(ok && Bytes(out, out + 32) == want);
             });
}

// ---- ECDSA ----

Bytes left_pad(const Bytes& v, size_t n) {
    if (v.size() >= n) return v;
    Bytes out(n - v.size(), 0);
    out.insert(out.end(), v.begin(), v.end());
    return out;
}

// 32 or 48 for the curve named in a section such as "[P-256,SHA-256]"; 0 for others.
size_t curve_bytes(const std::string& sec, EcCurve& c) {
    // Searching backwards from position 0 can match only at the start of the text, which makes
    // this a prefix test.
    if (sec.rfind("[P-256", 0) == 0) {
        ecdsa::curve_p256(c);
        return 32;
    }
    if (sec.rfind("[P-384", 0) == 0) {
        ecdsa::curve_p384(c);
        return 48;
    }
    return 0;
}

// The same records run through one of two verifiers, chosen by big_path. Curves and hashes without
// support count as not applicable and not as failures.
void ecdsa_files(const std::string& root, bool big_path) {
    const char* path = big_path ? "general big numbers" : "fixed limbs";
    for (const char* rel : {"asymmetric/ECDSA/FIPS_186-3/SigVer.rsp", "asymmetric/ECDSA/FIPS_186-2/SigVer.rsp"})
        run_file(root, rel, path, {"Result"}, [&](const Rec& r, const std::string& sec) {
            static EcCurve c;
            size_t nb = curve_bytes(sec, c);
            // The binary curves and other sizes in these files end here, before anything uses c.
            if (!nb) return -1;
            // Takes the text after the comma and then cuts the closing bracket: "[P-256,SHA-256]"
            // becomes "SHA-256]" and then "SHA-256".
            std::string hname = sec.substr(sec.find(',') + 1);
            hname = hname.substr(0, hname.size() - 1);
            // Records of the older standard are checked with SHA-1, whatever their section says.
            if (std::strstr(rel, "186-2")) hname = "SHA-1";
            int h = hash_number(hname);
            if (!h) return -1;
            Bytes d = digest(h, false, val(r, "Msg"));
            Bytes qx = val(r, "Qx"), qy = val(r, "Qy"), rr = val(r, "R"), ss = val(r, "S");
            // The result starts with P or F and may go on with a reason, so only the first letter
            // counts.
            bool expect = str(r, "Result")[0] == 'P';
            // A number longer than the curve size cannot be handed to the verifiers, which get no
            // lengths for these four. Such a record passes only if the file expects a refusal.
            if (qx.size() > nb || qy.size() > nb || rr.size() > nb || ss.size() > nb) return int(!expect);
            // The files may leave out leading zeros, and the verifiers read exactly nb bytes from
            // each pointer.
            qx = left_pad(qx, nb), qy = left_pad(qy, nb), rr = left_pad(rr, nb), ss = left_pad(ss, nb);
            bool got = big_path ? ecdsa::ecdsa_verify_curve_big(c, qx.data(), qy.data(), rr.data(), ss.data(), d.data(), d.size())
                                : ecdsa::ecdsa_verify_fast(c, qx.data(), qy.data(), rr.data(), ss.data(), d.data(), d.size());
            return int(got == expect);
        });
    // The point test has a single implementation, so it runs in one of the two passes only;
    // otherwise its records would count twice.
    if (!big_path) return;
    for (const char* rel : {"asymmetric/ECDSA/FIPS_186-3/PKV.rsp", "asymmetric/ECDSA/FIPS_186-2/PKV.rsp"})
        run_file(root, rel, "point test", {"Result"}, [&](const Rec& r, const std::string& sec) {
            static EcCurve c;
            size_t nb = curve_bytes(sec, c);
            if (!nb) return -1;
            Bytes qx = val(r, "Qx"), qy = val(r, "Qy");
            bool expect = str(r, "Result")[0] == 'P';
            if (qx.size() > nb || qy.size() > nb) return int(!expect);
            qx = left_pad(qx, nb), qy = left_pad(qy, nb);
            // Public keys are tested without any signature, so both an accepted bad point and a
            // refused good one show up here.
            return int(ecdsa::point_valid(c, qx.data(), qy.data()) == expect);
        });
}

// ---- RSA ----

void rsa_files(const std::string& root) {
    for (const char* rel : {"asymmetric/RSA/FIPS_186-2/SigVer15_186-3.rsp", "asymmetric/RSA/FIPS_186-2/SigGen15_186-2.rsp",
                            "asymmetric/RSA/FIPS_186-2/SigGen15_186-3.rsp"})
        run_file(root, rel, "single", {"S"}, [](const Rec& r, const std::string&) {
            int h = hash_number(str(r, "SHAAlg"));
            if (!h) return -1;
            Bytes n = val(r, "n"), e = val(r, "e"), s = val(r, "S"), d = digest(h, false, val(r, "Msg"));
            // The signature generation files have no Result line. Their signatures are meant to be
            // good, so a missing result means that the check must succeed.
            bool expect = !has(r, "Result") || str(r, "Result")[0] == 'P';
            bool got = rsa::rsa_verify_pkcs1(n.data(), n.size(), e.data(), e.size(), s.data(), s.size(), d.data(), uint32_t(h));
            return int(got == expect);
        });
    // PSS with sLen = hLen only: the CAVP files use 10-byte (SigVer) and other fixed salts, and the
    // RFC set SHA-1, which this verifier refuses; their invalid signatures must still be refused.
    run_file(root, "asymmetric/RSA/FIPS_186-2/SigVerPSS_186-3.rsp", "single", {"S"}, [](const Rec& r, const std::string&) {
        int h = hash_number(str(r, "SHAAlg"));
        Bytes salt = val(r, "SaltVal");
        bool expect = str(r, "Result")[0] == 'P';
        // Valid signatures in this file use salts the verifier does not take, so they say nothing
        // here. Only the invalid ones remain.
        if (!h || expect) return -1;
        Bytes n = val(r, "n"), e = val(r, "e"), s = val(r, "S"), d = digest(h, false, val(r, "Msg"));
        // A refusal is the pass here, whatever its cause.
        return int(!rsa::rsa_verify_pss(n.data(), n.size(), e.data(), e.size(), s.data(), s.size(), d.data(), uint32_t(h)));
    });
}

}  // namespace

int main(int argc, char** argv) {
    std::string root;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a.rfind("--deviations=", 0) == 0) {
            // The prefix "--deviations=" is 13 characters long, and the rest is the file name.
            std::ifstream f(a.substr(13));
            std::string line;
            while (std::getline(f, line)) {
                line = trim(line);
                if (line.empty() || line[0] == '#') continue;
                // The id ends at the first space, so a note may follow it on the line. Without a
                // space the whole line is the id.
                g_deviations.insert(line.substr(0, line.find(' ')));
            }
        } else {
            // Any other argument is taken as the root, and the last one given wins.
            root = a;
        }
    }
    if (root.empty()) root = "/usr/lib/python3/dist-packages/cryptography_vectors";
    // The suites with two paths run once for each. For ECDSA the flag stands for the general
    // big-number verifier and not for a software version.
    for (bool soft : {false, true}) {
        hash_files(root, soft);
        aes_files(root, soft);
        x25519_files(root, soft);
        ecdsa_files(root, soft);
    }
    // These suites have one path, so they stay outside the loop and are counted once.
    mac_files(root);
    chacha_files(root);
    rsa_files(root);
    std::printf("%ld not applicable, %ld listed deviations\n", g_total.skip, g_total.deviation);
    std::printf("%ld passed, %ld failed\n", g_total.pass, g_total.fail);
    // Only failures make the exit status 1; skipped records and listed deviations do not.
    return g_total.fail == 0 ? 0 : 1;
}
