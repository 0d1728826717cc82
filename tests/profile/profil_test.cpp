#include "platform/sys.h"
#include "profile/profil.h"

#include "profile/fpz.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace tamrel_app;
namespace fs = std::filesystem;

const uint8_t* u(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }
std::string s_of(const uint8_t* p, uint64_t n) { return std::string(reinterpret_cast<const char*>(p), n); }

// A fresh HOME for one test, removed afterwards.
struct Home {
    std::string dir;
    std::string env_home;
    const char* env[2];
    const char* argv[1] = {"tamrel"};
    ArgBlock a;
    Home() {
        char t[] = "/tmp/profil_test_XXXXXX";
        dir = mkdtemp(t);
        env_home = "HOME=" + dir;
        env[0] = env_home.c_str();
        env[1] = nullptr;
        a = ArgBlock{1, argv, env};
    }
    ~Home() { fs::remove_all(dir); }
    std::string profil() const { return dir + "/.tamrel"; }
    std::string datei(const char* name) const { return profil() + "/" + name; }
    void schreiben(const std::string& bytes) const {
        fs::create_directories(profil());
        std::ofstream(datei("einstellungen"), std::ios::binary) << bytes;
    }
    std::string lesen(const char* name) const {
        std::ifstream f(datei(name), std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
};

unsigned mode_of(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0xFFFF;
}

std::string start_of(const Settings& s) { return s_of(s.startseite, s.startseite_n); }
std::string suche_of(const Settings& s) { return s_of(s.suche, s.suche_n); }

const std::string DEFAULT_TEXT =
    "startseite=\nsuche=https://html.duckduckgo.com/html/?q=%s\nlage=oben\nschema=system\naktualisierung=ja\n";

TEST(Profil, FolderFromTheEnvironment) {
    const std::string lang(700, 'x');
    const std::string home_lang = "HOME=" + lang;
    // Without HOME the password database's home, never the current folder.
    char pw[PFAD_CAP];
    const std::string from_pw = sys::user_home(pw, sizeof pw) ? std::string(pw) + "/.tamrel" : std::string();
    const char* ohne = from_pw.empty() ? nullptr : from_pw.c_str();
    const struct {
        std::vector<const char*> env;
        const char* want;  // null: no path
    } cases[] = {
        {{}, ohne},
        {{"PATH=/bin"}, ohne},
        {{"HOMEX=/no", "HOME=/h"}, "/h/.tamrel"},
        {{"USERPROFILE=/u"}, "/u/.tamrel"},
        {{"USERPROFILE=/u", "HOME=/h"}, "/h/.tamrel"},
        // Found but empty, or too long: no profile at all, the second variable is not tried.
        {{"HOME=", "USERPROFILE=/u"}, nullptr},
        {{home_lang.c_str(), "USERPROFILE=/u"}, nullptr},
    };
    for (const auto& c : cases) {
        std::vector<const char*> env = c.env;
        env.push_back(nullptr);
        const ArgBlock a{0, nullptr, env.data()};
        char out[PFAD_CAP];
        const uint64_t n = konto_ordner(a, out, PFAD_CAP);
        if (!c.want) {
            EXPECT_EQ(n, 0u) << (c.env.empty() ? "" : c.env[0]);
            continue;
        }
        EXPECT_EQ(std::string(out, n), c.want);
        EXPECT_EQ(out[n], 0);
    }
    EXPECT_EQ(dl_env_von(nullptr, "HOME", 4), nullptr);
    // A path that would not fit with its file name is no path, rather than a cut one.
    const std::string fast = "HOME=/" + std::string(PFAD_CAP - 20, 'y');
    const char* env[] = {fast.c_str(), nullptr};
    char out[PFAD_CAP];
    EXPECT_GT(konto_ordner(ArgBlock{0, nullptr, env}, out, PFAD_CAP), 0u);
    EXPECT_EQ(einst_pfad(ArgBlock{0, nullptr, env}, out, PFAD_CAP), 0u);
}

TEST(Profil, PathsCreateThePrivateFolder) {
    Home h;
    char out[PFAD_CAP];
    ASSERT_GT(einst_pfad(h.a, out, PFAD_CAP), 0u);
    EXPECT_EQ(std::string(out), h.datei("einstellungen"));
    EXPECT_EQ(mode_of(h.profil()), 0700u);
    ASSERT_GT(account_path(h.a, 0, out, PFAD_CAP), 0u);
    EXPECT_EQ(std::string(out), h.datei("verlauf"));
    ASSERT_GT(account_path(h.a, 1, out, PFAD_CAP), 0u);
    EXPECT_EQ(std::string(out), h.datei("lesez"));
    ASSERT_GT(leiste_pfad(h.a, out, PFAD_CAP), 0u);
    EXPECT_EQ(std::string(out), h.datei("leiste"));
    // A folder left open to others by an older run is closed again.
    chmod(h.profil().c_str(), 0755);
    ASSERT_GT(einst_pfad(h.a, out, PFAD_CAP), 0u);
    EXPECT_EQ(mode_of(h.profil()), 0700u);
}

TEST(Profil, SaveWritesFiveLinesPrivatelyAndLoadReadsThemBack) {
    Home h;
    Settings s;
    intern::einst_neu(s);
    einst_laden(h.a, s);  // no file: the defaults
    EXPECT_EQ(s.startseite_n, 0u);
    EXPECT_EQ(suche_of(s), "https://html.duckduckgo.com/html/?q=%s");
    EXPECT_EQ(s.aktualisierung, 1u);
    EXPECT_EQ(s.marke_gilt, 1u);
    // An older file open to others gets the private mode with the next save.
    h.schreiben("lage=oben\n");
    chmod(h.datei("einstellungen").c_str(), 0644);
    einst_sichern(h.a, s);
    EXPECT_EQ(h.lesen("einstellungen"), DEFAULT_TEXT);
    EXPECT_EQ(mode_of(h.datei("einstellungen")), 0600u);
    EXPECT_FALSE(fs::exists(h.datei("einstellungen.neu")));

    s.lage = 7;
    s.schema = 9;
    s.aktualisierung = 5;
    einst_sichern(h.a, s);
    EXPECT_EQ(h.lesen("einstellungen"), DEFAULT_TEXT);

    const std::string start = "https://start.example/ä";
    memcpy(s.startseite, start.data(), start.size());
    s.startseite_n = start.size();
    s.lage = 1;
    s.schema = 2;
    s.aktualisierung = 0;
    einst_sichern(h.a, s);
    Settings t;
    intern::einst_neu(t);
    einst_laden(h.a, t);
    EXPECT_EQ(start_of(t), start);
    EXPECT_EQ(suche_of(t), suche_of(s));
    EXPECT_EQ(t.lage, 1u);
    EXPECT_EQ(t.schema, 2u);
    EXPECT_EQ(t.aktualisierung, 0u);
}

TEST(Profil, NoProfilePathLoadsDefaultsAndSavesNothing) {
    const char* env[] = {"HOME=", "USERPROFILE=/tmp", nullptr};
    const ArgBlock a{0, nullptr, env};
    Settings s;
    intern::einst_neu(s);
    s.lage = 1;
    einst_laden(a, s);
    EXPECT_EQ(s.lage, 0u);
    einst_sichern(a, s);
    EXPECT_FALSE(fs::exists("/tmp/.tamrel/einstellungen.neu"));
}

TEST(Profil, ReadingTheFile) {
    const std::string lang(600, 'b');
    const struct {
        std::string text;
        std::string start, suche;
        uint32_t lage, schema, akt;
    } cases[] = {
        // Windows line ends: the carriage return is a control byte and is dropped.
        {"lage=links\r\nschema=dunkel\r\n", "", "D", 1, 2, 1},
        {"startseite=\n", "", "D", 0, 0, 1},
        {"suche=https://a/%s\nsuche=https://b/%s\n", "", "https://b/%s", 0, 0, 1},
        {"schema=hell\naktualisierung=nein\nlage=Links\n", "", "D", 0, 1, 0},
        {"aktualisierung=vielleicht\nschema=grau\n", "", "D", 0, 0, 1},
        {"startseite=https://" + lang + "\n", ("https://" + lang).substr(0, 512), "D", 0, 0, 1},
        // Only http and https start pages; a refused line keeps the earlier value.
        {"startseite=https://ok.example/\nstartseite=javascript:alert(1)\n", "https://ok.example/", "D", 0, 0, 1},
        {"startseite=file:///etc/passwd\n", "", "D", 0, 0, 1},
        {"startseite=HTTP://x.example/\x1b[2J\n", "HTTP://x.example/[2J", "D", 0, 0, 1},
        {"  lage=links\nlage =links\nfremd=1\nlage=links", "", "D", 1, 0, 1},
        {"", "", "D", 0, 0, 1},
    };
    for (const auto& c : cases) {
        Settings s;
        intern::einst_neu(s);
        intern::einst_vorgabe(s);
        const std::string d = suche_of(s);
        EXPECT_EQ(einst_lesen(s, u(c.text), c.text.size()), 1u) << c.text;
        EXPECT_EQ(start_of(s), c.start) << c.text;
        EXPECT_EQ(suche_of(s), c.suche == "D" ? d : c.suche) << c.text;
        EXPECT_EQ(s.lage, c.lage) << c.text;
        EXPECT_EQ(s.schema, c.schema) << c.text;
        EXPECT_EQ(s.aktualisierung, c.akt) << c.text;
    }
}

TEST(Profil, GarbageFileKeepsDefaultsAndIsMovedAside) {
    const std::string gross = "lage=links\n" + std::string(EINST_DATEI_MAX, '#');
    const std::string faelle[] = {std::string("lage=links\0\x01\x02", 14), "\x89PNG\r\n\x1a\nIHDR", gross};
    for (const std::string& f : faelle) {
        Home h;
        h.schreiben(f);
        Settings s;
        intern::einst_neu(s);
        einst_laden(h.a, s);
        EXPECT_EQ(s.lage, 0u);
        EXPECT_EQ(suche_of(s), "https://html.duckduckgo.com/html/?q=%s");
        EXPECT_FALSE(fs::exists(h.datei("einstellungen")));
        EXPECT_EQ(h.lesen("einstellungen.defekt"), f);
        einst_sichern(h.a, s);
        EXPECT_EQ(h.lesen("einstellungen"), DEFAULT_TEXT);
        EXPECT_EQ(h.lesen("einstellungen.defekt"), f);
    }
}

// A form address as the settings page submits it, with the record's token.
std::string form(const Settings& s, const std::string& felder) {
    Buf hex{};
    intern::marke_hex(hex, s);
    std::string m(reinterpret_cast<char*>(hex.ptr), hex.len);
    mem::buf_free(hex);
    return "tamrel://einstellungen?marke=" + m + (felder.empty() ? "" : "&" + felder);
}

Settings mit_marke() {
    Settings s;
    intern::einst_neu(s);
    intern::einst_vorgabe(s);
    intern::marke_ziehen(s);
    return s;
}

TEST(Profil, FormFields) {
    const std::string lang = "startseite=https://" + std::string(600, 'c');
    const struct {
        std::string felder;
        uint32_t answer;
        std::string start, suche;
        uint32_t lage;
    } cases[] = {
        {"startseite=https%3A%2F%2Fa%2Fb+c%3F", 1, "https://a/b c?", "D", 0},
        {"suche=x+y%25s%zz%4", 1, "", "x y%s%zz%4", 0},
        {"lage=links", 1, "", "D", 1},
        {"lage=Links", 1, "", "D", 0},
        {"lage=links%20", 1, "", "D", 0},
        {"LAGE=links", 0, "", "D", 0},
        {"fremd=1&&=&x", 0, "", "D", 0},
        {"startseite=https://a&startseite=https://b#frag", 1, "https://b#frag", "D", 0},
        {lang, 1, ("https://" + std::string(600, 'c')).substr(0, 512), "D", 0},
        // Control bytes go, also when percent-encoded: no value can split the file's lines.
        {"suche=https://q/%0Alage=links%0D%09%7F", 1, "", "https://q/lage=links", 0},
        // Start pages only http and https; the rest of the form is still taken.
        {"startseite=javascript:alert(1)&lage=links", 1, "", "D", 1},
        {"startseite=file%3A%2F%2F%2Fetc%2Fpasswd", 1, "", "D", 0},
        {"startseite=tamrel://einstellungen", 1, "", "D", 0},
        {"startseite=", 1, "", "D", 0},
    };
    for (const auto& c : cases) {
        Settings s = mit_marke();
        const std::string d = suche_of(s);
        const std::string adr = form(s, c.felder);
        EXPECT_EQ(einst_aus_adresse(s, u(adr), adr.size()), c.answer) << c.felder;
        EXPECT_EQ(start_of(s), c.start) << c.felder;
        EXPECT_EQ(suche_of(s), c.suche == "D" ? d : c.suche) << c.felder;
        EXPECT_EQ(s.lage, c.lage) << c.felder;
    }
}

TEST(Profil, FormWithoutTheRunsTokenChangesNothing) {
    Settings s = mit_marke();
    const Settings vorher = s;
    const std::string ohne = "tamrel://einstellungen?lage=links&startseite=https://boese.example/";
    const std::string richtig = form(s, "lage=links");
    std::string falsch = richtig;
    falsch[falsch.find("marke=") + 6] ^= 1;
    const std::string adressen[] = {
        "tamrel://einstellungen",
        ohne,
        falsch,
        form(s, "marke=0&lage=links"),                 // a second token field
        "tamrel://einstellungen?lage=links&" + richtig.substr(richtig.find("marke="), 38) + "#x",  // the fragment stays in the last field
        "tamrel://einstellungen?lage=links&marke=",     // empty token
        form(s, ""),                                    // the token alone takes nothing
    };
    for (const std::string& a : adressen) {
        EXPECT_EQ(einst_aus_adresse(s, u(a), a.size()), 0u) << a;
        EXPECT_EQ(memcmp(&s, &vorher, sizeof s), 0) << a;
    }
    // A record whose token could not be drawn takes no form at all.
    Settings ohne_marke = s;
    ohne_marke.marke_gilt = 0;
    EXPECT_EQ(einst_aus_adresse(ohne_marke, u(richtig), richtig.size()), 0u);
    EXPECT_EQ(ohne_marke.lage, 0u);
    // The right token is taken once; the same address again (reload, history) does nothing.
    EXPECT_EQ(einst_aus_adresse(s, u(richtig), richtig.size()), 1u);
    EXPECT_EQ(s.lage, 1u);
    EXPECT_EQ(s.marke_gilt, 1u);
    EXPECT_NE(memcmp(s.marke, vorher.marke, sizeof s.marke), 0);
    s.lage = 0;
    EXPECT_EQ(einst_aus_adresse(s, u(richtig), richtig.size()), 0u);
    EXPECT_EQ(s.lage, 0u);
}

TEST(Profil, ApplyingSetsTheStripSide) {
    Settings s = mit_marke();
    uint32_t lage = 1;
    einst_anwenden(s, &lage);
    EXPECT_EQ(lage, 0u);
    s.lage = 1;
    einst_anwenden(s, &lage);
    EXPECT_EQ(lage, 1u);
    s.lage = 5;
    einst_anwenden(s, &lage);
    EXPECT_EQ(lage, 0u);
    einst_anwenden(s, nullptr);  // no tab set yet
}

TEST(Profil, LockKeepsASecondHolderOff) {
    Home h;
    ProfilSperre eins{-1}, zwei{-1};
    ASSERT_EQ(profil_sperren(h.a, eins), SPERRE_GEHALTEN);
    EXPECT_EQ(mode_of(h.datei("sperre")), 0600u);
    // flock belongs to the open file description: a second open is a second holder, as another process is.
    EXPECT_EQ(profil_sperren(h.a, zwei), SPERRE_BELEGT);
    EXPECT_EQ(zwei.fd, -1);
    profil_freigeben(eins);
    EXPECT_EQ(eins.fd, -1);
    EXPECT_EQ(profil_sperren(h.a, zwei), SPERRE_GEHALTEN);
    profil_freigeben(zwei);
    const char* env[] = {"HOME=", nullptr};
    EXPECT_EQ(profil_sperren(ArgBlock{0, nullptr, env}, eins), SPERRE_KEIN_PFAD);
}

}  // namespace

namespace {

struct Start {
    tamrel_app::ProfilStart p;
    int code;
    Start(const Home& h, std::vector<const char*> args) {
        args.insert(args.begin(), "tamrel");
        argv = args;
        code = tamrel_app::profil_einrichten(ArgBlock{argv.size(), argv.data(), h.a.env}, p);
    }
    ~Start() { tamrel_app::profil_schliessen(p); }
    std::string start() const { return std::string(reinterpret_cast<const char*>(p.start.ptr), p.start.len); }
    std::string ua() const { return std::string(reinterpret_cast<const char*>(p.ua), p.ua_len); }
    std::vector<const char*> argv;
};

TEST(ProfilStart, DefaultsWithoutAFile) {
    Home h;
    fpz::fp_ua_mode_set(0);
    Start s(h, {});
    ASSERT_EQ(s.code, 0);
    EXPECT_EQ(tamrel_app::settings_ptr, s.p.settings);
    EXPECT_EQ(s.start(), "tamrel://neu");
    EXPECT_EQ(s.p.upd_periodisch, 1);
    EXPECT_EQ(s.p.upd_sofort, 0);
    EXPECT_EQ(s.ua().size(), 101u);
    EXPECT_EQ(std::string(s.p.pfade.verlauf, s.p.pfade.verlauf_n), h.datei("verlauf"));
    EXPECT_EQ(std::string(s.p.pfade.lesez, s.p.pfade.lesez_n), h.datei("lesez"));
    EXPECT_EQ(std::string(s.p.pfade.leiste, s.p.pfade.leiste_n), h.datei("leiste"));
    // A second process on the same profile is kept off and holds nothing.
    Start zweit(h, {});
    EXPECT_EQ(zweit.code, tamrel_app::EXIT_PROFIL_BELEGT);
    EXPECT_EQ(zweit.p.settings, nullptr);
    EXPECT_EQ(zweit.p.sperre.fd, -1);
    EXPECT_EQ(zweit.p.pfade.verlauf_n + zweit.p.pfade.lesez_n + zweit.p.pfade.leiste_n, 0u);
    EXPECT_EQ(tamrel_app::settings_ptr, s.p.settings);
}

// A lock that cannot be taken for any reason but another window (a directory or a FIFO in its
// place) keeps the run off the profile, and says so with its own exit code.
TEST(ProfilStart, ALockThatCannotBeTakenRefusesTheProfile) {
    for (const char* art : {"dir", "fifo"}) {
        SCOPED_TRACE(art);
        Home h;
        fs::create_directories(h.profil());
        if (std::string(art) == "dir") fs::create_directories(h.datei("sperre"));
        else ASSERT_EQ(mkfifo(h.datei("sperre").c_str(), 0600), 0);
        ProfilSperre l{-1};
        EXPECT_EQ(profil_sperren(h.a, l), SPERRE_FEHLER);
        EXPECT_EQ(l.fd, -1);
        Start s(h, {});
        EXPECT_EQ(s.code, tamrel_app::EXIT_PROFIL_SPERRE);
        EXPECT_EQ(s.p.settings, nullptr);
    }
}

// A FIFO in the settings file's place neither hangs the start nor counts as settings: the defaults.
TEST(ProfilStart, AFifoForTheSettingsFileLoadsTheDefaults) {
    Home h;
    fs::create_directories(h.profil());
    ASSERT_EQ(mkfifo(h.datei("einstellungen").c_str(), 0600), 0);
    Start s(h, {});  // the test would hang here if the FIFO were opened for reading
    ASSERT_EQ(s.code, 0);
    EXPECT_EQ(suche_of(*s.p.settings), intern::SUCHE_VORGABE);
    EXPECT_EQ(s.start(), "tamrel://neu");
}

TEST(ProfilStart, SettingsAndSwitches) {
    const struct {
        std::vector<const char*> args;
        uint8_t periodisch;
        uint8_t sofort;
        std::string start;
        uint64_t ua_n;
    } cases[] = {
        {{}, 0, 0, "https://s.example/", 101},
        {{"--update=sofort"}, 1, 1, "https://s.example/", 101},
        {{"--update=Aus", "--kennung=eigenart"}, 0, 0, "https://s.example/", 38},
        {{"--kennung=Eigen", "seite.html", "--update="}, 0, 0, "seite.html", 101},
        {{"--kennung=eige"}, 0, 0, "https://s.example/", 101},
    };
    for (const auto& c : cases) {
        Home h;
        h.schreiben("aktualisierung=nein\nstartseite=https://s.example/\n");
        fpz::fp_ua_mode_set(0);
        Start s(h, c.args);
        ASSERT_EQ(s.code, 0);
        EXPECT_EQ(s.p.upd_periodisch, c.periodisch);
        EXPECT_EQ(s.p.upd_sofort, c.sofort);
        EXPECT_EQ(s.start(), c.start);
        EXPECT_EQ(s.p.ua_len, c.ua_n);
    }
    // "--update=aus" switches the checks off even when the settings ask for them.
    Home h;
    Start s(h, {"--update=aus"});
    EXPECT_EQ(s.p.upd_periodisch, 0);
    fpz::fp_ua_mode_set(0);
}

}  // namespace
