// The openssl command line as a signing peer for tests and benchmarks: makes keys, signs messages
// and hands back the public key and signature bytes. Used in a scratch directory of its own.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace peer {

// The exit status is dropped and error text is discarded. A failed command shows only as empty
// output or as an output file that is empty or absent, so callers must check what they get back.
inline std::string run(const std::string& cmd) {
    std::string out;
    FILE* f = popen((cmd + " 2>/dev/null").c_str(), "r");
    if (!f) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    pclose(f);
    return out;
}

// A file that cannot be opened gives an empty vector, since the stream iterator then starts at its
// end.
inline std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

inline void write_file(const std::string& path, const std::vector<uint8_t>& v) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(v.data()), std::streamsize(v.size()));
}

inline std::string scratch_dir() {
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal. The return copies it into a string before the array goes away.
    char tmpl[] = "/tmp/tamrel-crypto-XXXXXX";
    char* d = mkdtemp(tmpl);
    return d ? d : "/tmp";
}

// Pairs up hex digits of either case. "0a:1F" gives 0x0A, 0x1F, while the unpaired last digit of
// "123" is dropped and only 0x12 comes out.
inline std::vector<uint8_t> from_hex(const std::string& s) {
    std::vector<uint8_t> v;
    int hi = -1;
    for (char c : s) {
        int n = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        // Skipped characters leave a waiting high digit in place, so a separator inside a pair
        // does no harm.
        if (n < 0) continue;
        if (hi < 0)
            hi = n;
        else
            v.push_back(uint8_t(hi << 4 | n)), hi = -1;
    }
    return v;
}

struct RsaKey {
    std::string pem;
    // Both are big-endian without leading zero bytes, so n.size() is the modulus length that
    // signatures are compared with.
    std::vector<uint8_t> n, e;
};

inline RsaKey rsa_key(const std::string& dir, const std::string& name, int bits, int exponent) {
    RsaKey k;
    k.pem = dir + "/" + name + ".pem";
    run("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:" + std::to_string(bits) +
        " -pkeyopt rsa_keygen_pubexp:" + std::to_string(exponent) + " -out " + k.pem);
    // The modulus is read back from a line of the form "Modulus=HEX"; if the command failed there
    // is no '=' and n stays empty.
    std::string mod = run("openssl rsa -in " + k.pem + " -noout -modulus");
    auto eq = mod.find('=');
    if (eq != std::string::npos) {
        std::string h = mod.substr(eq + 1);
        while (!h.empty() && (h.back() == '\n' || h.back() == '\r')) h.pop_back();
        // An odd count needs a zero in front, or from_hex would pair the digits one place off and
        // lose the last. A 2049-bit modulus is such a case with 513 digits.
        if (h.size() % 2) h = "0" + h;
        k.n = from_hex(h);
    }
    // Bytes are written from the first one that is not zero, and later zeros are kept: 65537
    // becomes 1, 0, 1 and 3 becomes a single byte.
    for (int shift = 24; shift >= 0; shift -= 8)
        if ((exponent >> shift) || !k.e.empty()) k.e.push_back(uint8_t(exponent >> shift));
    return k;
}

// Signs with "sha256" etc.; pss selects RSASSA-PSS with a salt as long as the digest.
inline std::vector<uint8_t> rsa_sign(const std::string& dir, const RsaKey& k, const std::string& hash,
                                     const std::vector<uint8_t>& msg, bool pss) {
    // Message and signature use fixed names, so signing calls that share a directory must run one
    // after another.
    write_file(dir + "/msg.bin", msg);
    std::string opts = pss ? " -sigopt rsa_padding_mode:pss -sigopt rsa_pss_saltlen:digest" : "";
    run("openssl dgst -" + hash + " -sign " + k.pem + opts + " -out " + dir + "/sig.bin " + dir + "/msg.bin");
    return read_file(dir + "/sig.bin");
}

struct EcKey {
    std::string pem;
    std::vector<uint8_t> x, y;
};

// The key file is named after the curve alone. A second call in the same directory overwrites it,
// and an older EcKey for that curve then no longer matches the private key on disk.
inline EcKey ec_key(const std::string& dir, const std::string& curve, size_t bytes) {
    EcKey k;
    k.pem = dir + "/" + curve + ".pem";
    run("openssl ecparam -name " + curve + " -genkey -noout -out " + k.pem);
    run("openssl ec -in " + k.pem + " -pubout -outform DER -out " + dir + "/pub.der");
    auto der = read_file(dir + "/pub.der");
    if (der.size() >= 2 * bytes + 1) {
        // For P-256 the DER is 91 bytes long, so X starts at 27 and Y at 59.
        size_t off = der.size() - 2 * bytes;  // the uncompressed point 04 || X || Y closes the DER
        k.x.assign(der.begin() + long(off), der.begin() + long(off + bytes));
        k.y.assign(der.begin() + long(off + bytes), der.end());
    }
    return k;
}

// The signature's r and s, right-aligned in bytes each (DER SEQUENCE of two INTEGERs).
inline bool ec_sign(const std::string& dir, const EcKey& k, const std::string& hash, const std::vector<uint8_t>& msg,
                    size_t bytes, std::vector<uint8_t>& r, std::vector<uint8_t>& s) {
    write_file(dir + "/msg.bin", msg);
    run("openssl dgst -" + hash + " -sign " + k.pem + " -out " + dir + "/sig.der " + dir + "/msg.bin");
    auto d = read_file(dir + "/sig.der");
    size_t i = 0;
    // Reads one DER length and moves p past it. A first byte below 0x80 is the length itself;
    // otherwise its low seven bits count the length bytes that follow, so 0x81 0x90 means 144.
    auto len_at = [&](size_t& p) -> size_t {
        size_t l = d[p++];
        if (l & 0x80) {
            size_t nb = l & 0x7f;
            l = 0;
            while (nb--) l = l << 8 | d[p++];
        }
        return l;
    };
    // A failed signing leaves nothing to read, and the size test catches that before any byte is
    // indexed.
    if (d.size() < 8 || d[i++] != 0x30) return false;
    // The outer length is not needed; the call only moves i to the first INTEGER.
    len_at(i);
    for (auto* out : {&r, &s}) {
        if (d[i++] != 0x02) return false;
        size_t l = len_at(i);
        std::vector<uint8_t> v(d.begin() + long(i), d.begin() + long(i + l));
        i += l;
        while (v.size() > bytes && v[0] == 0) v.erase(v.begin());
        // DER puts a zero byte before a number whose top bit is set, so a 32-byte r may arrive as
        // 33 bytes. Once such zeros are gone, anything still too long does not fit the curve.
        if (v.size() > bytes) return false;
        // DER also drops leading zeros, so a 31-byte value gets one zero back in front here.
        out->assign(bytes - v.size(), 0);
        out->insert(out->end(), v.begin(), v.end());
    }
    return true;
}

}  // namespace peer
