/*
 * Follows a translation from the .po sources to the text on screen: a script joins the files,
 * msgfmt compiles them, MoCatalog reads the result, and Localization serves it to static lookups
 * and LocalizedText components. The catalogue tests run the real tools, so bash and msgfmt must be
 * in PATH. The reader tests build .mo bytes by hand so that they can damage one field at a time.
 * The Locale tests put the service into a World and check that a failure ends in English or in the
 * term as written, with a single log line.
 */
#include "platform/services/localization.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "platform/core/world.hpp"
#include "platform/services/asset_paths.hpp"
#include "platform/services/language_switch.hpp"
#include "platform/services/localized_text.hpp"
#include "platform/services/mo_catalog.hpp"
#include "platform/services/service_test_support.hpp"
#include "platform/services/settings_store.hpp"
#include "platform/ui/text.hpp"

using namespace ds;
using ds::testing::logLinesWith;
using ds::testing::TempDir;
namespace fs = std::filesystem;

namespace {

// The .po sources come from the source tree, while LocaleWorld reads the .mo files from the built
// assets.
const fs::path kSourceLocale = fs::path(DS_SOURCE_DIR) / "assets" / "locale";

// A catalogue written by hand, in either byte order, so damage can be placed exactly.
std::string makeMo(std::vector<std::pair<std::string, std::string>> entries, bool bigEndian = false) {
    // The .mo format wants the originals sorted, so that a reader may use binary search. Pairs
    // compare by id first, which puts the header, with its empty id, at the front.
    std::sort(entries.begin(), entries.end());
    auto u32 = [&](std::string& out, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            // Byte i takes the bits from 8 * i up, or from 24 - 8 * i in big-endian order:
            // 0x950412de is written de 12 04 95 or 95 04 12 de.
            int shift = bigEndian ? 24 - 8 * i : 8 * i;
            out.push_back(static_cast<char>((v >> shift) & 0xff));
        }
    };
    std::uint32_t n = static_cast<std::uint32_t>(entries.size());
    // Seven header words make 28 bytes, then come two tables of 8 bytes an entry (length, offset),
    // then the strings. With 2 entries the tables start at 28 and 44 and the strings at 60.
    std::uint32_t originals = 28, translations = originals + 8 * n, strings = translations + 8 * n;
    std::string head, ids, strs, blob;
    u32(head, 0x950412de);
    u32(head, 0);
    u32(head, n);
    u32(head, originals);
    u32(head, translations);
    // A hash table size of 0 says there is none; the offset after it is still written, to fill up
    // the 28-byte header.
    u32(head, 0);
    u32(head, strings);
    std::uint32_t at = strings;
    for (auto& [id, str] : entries) {
        // The length leaves out the closing NUL, but the position steps over it: "Good Job!!" at
        // 60 has length 10, and the next string starts at 71. A NUL inside an id, as in a plural
        // entry, counts towards the length.
        u32(ids, static_cast<std::uint32_t>(id.size()));
        u32(ids, at);
        blob += id + '\0';
        at += static_cast<std::uint32_t>(id.size() + 1);
    }
    // The translations follow the originals in the same blob, so the position carries on from
    // where the ids ended.
    for (auto& [id, str] : entries) {
        u32(strs, static_cast<std::uint32_t>(str.size()));
        u32(strs, at);
        blob += str + '\0';
        at += static_cast<std::uint32_t>(str.size() + 1);
    }
    return head + ids + strs + blob;
}

// Overwrites a word in place in little-endian order, so it fits only what makeMo() builds by
// default. The position is not checked; the caller must keep at + 4 within the string.
void putU32(std::string& bytes, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

// Per language: assets/locale/<code>.po first, then every assets/locale/<area>/<code>.po.
std::map<std::string, std::vector<fs::path>> sourcePoFiles() {
    std::map<std::string, std::vector<fs::path>> files;
    for (const auto& e : fs::directory_iterator(kSourceLocale))
        if (e.path().extension() == ".po") files[e.path().stem().string()].insert(files[e.path().stem().string()].begin(), e.path());
    for (const auto& area : fs::directory_iterator(kSourceLocale)) {
        if (!area.is_directory()) continue;
        for (const auto& e : fs::directory_iterator(area.path()))
            if (e.path().extension() == ".po") files[e.path().stem().string()].push_back(e.path());
    }
    // Directory order is not fixed, so the area files are sorted, while the main file keeps its
    // place at the front. If a language has area files only, the first of them stays where it is,
    // and the test reports the missing main file.
    for (auto& [lang, list] : files) std::sort(list.begin() + (list.empty() ? 0 : 1), list.end());
    return files;
}

// A world with the localization service, reading the catalogues the build compiled.
struct LocaleWorld {
    // The world owns the service that loc points to. A store that is passed in stays with the
    // caller, who must keep it alive longer than this struct.
    World world;
    Localization* loc;
    explicit LocaleWorld(SettingsStore* store = nullptr) {
        Localization::Options o;
        o.dirs = {builtAssetDir() / "locale"};
        o.store = store;
        loc = &world.addSystem(std::make_unique<Localization>(std::move(o)));
    }
};

}  // namespace

// Every shipped .po passes msgfmt --check and translates exactly the English catalogue: msgfmt
// itself lets untranslated entries through, and drops them from the .mo, so comparing the
// compiled catalogues finds them.
TEST(LocaleCatalogues, EveryPoPassesMsgfmtCheckAndCoversEveryEnglishTerm) {
    TempDir tmp;
    auto files = sourcePoFiles();
    std::set<std::string> codes;
    for (const auto& [lang, list] : files) {
        codes.insert(lang);
        EXPECT_TRUE(fs::is_regular_file(kSourceLocale / (lang + ".po"))) << "an area file for " << lang << " with no " << lang << ".po";
    }
    for (const auto& lang : Localization::languages())
        EXPECT_TRUE(codes.count(std::string(lang.code))) << "no " << lang.code << ".po for a language the game offers";
    // Together with the loop above, equal counts mean that the two sets are the same: no language
    // without a file, and no file without a language.
    EXPECT_EQ(codes.size(), Localization::languages().size()) << "a .po for a language the game does not offer";

    std::map<std::string, MoCatalog> compiled;
    for (const auto& [lang, list] : files) {
        std::string err;
        fs::path joined = tmp / (lang + ".po"), mo = tmp / (lang + ".mo");
        std::vector<std::string> join = {"bash", (fs::path(DS_SOURCE_DIR) / "tools" / "join_po.sh").string(), joined.string()};
        for (const auto& f : list) join.push_back(f.string());
        // These are ASSERTs because msgfmt needs the joined file and the load after it needs the
        // .mo.
        ASSERT_EQ(ds::testing::runProgram(join, &err), 0) << lang << ":\n" << err;
        ASSERT_EQ(ds::testing::runProgram({"msgfmt", "--check", "-o", mo.string(), joined.string()}, &err), 0)
            << lang << ":\n" << err;
        std::string loadError;
        auto cat = MoCatalog::load(mo, &loadError);
        ASSERT_TRUE(cat) << loadError;
        EXPECT_EQ(cat->headerField("Language"), lang) << lang;
        EXPECT_NE(cat->headerField("Content-Type").find("charset=UTF-8"), std::string::npos) << lang;
        compiled.emplace(lang, std::move(*cat));
    }
    ASSERT_TRUE(compiled.count("en"));
    const auto& english = compiled.at("en").entries();
    // A floor on the number of terms, or the comparisons below would pass on a nearly empty
    // English catalogue.
    ASSERT_GE(english.size(), 40u);
    for (const auto& [id, text] : english) EXPECT_EQ(id, text) << "English shows the term as written";

    for (const auto& [lang, cat] : compiled) {
        // The comparison runs both ways: this loop finds terms a language lacks, the next one
        // finds terms that English does not have.
        for (const auto& [id, text] : english)
            EXPECT_TRUE(cat.find(id)) << lang << ".po has no translation of \"" << id << "\"";
        for (const auto& [id, text] : cat.entries()) {
            EXPECT_TRUE(english.count(id)) << lang << ".po translates \"" << id << "\", which en.po does not have";
            EXPECT_FALSE(text.empty()) << lang << ": \"" << id << "\"";
        }
    }
    // The build compiled the same set.
    for (const auto& lang : Localization::languages())
        EXPECT_TRUE(fs::is_regular_file(builtAssetDir() / "locale" / (std::string(lang.code) + ".mo"))) << lang.code;
}

TEST(LocaleCatalogues, MalformedPoFailsMsgfmtNamingTheFileAndLine) {
    TempDir tmp;
    // Four mistakes that msgfmt has to refuse: an open quote, a repeated msgid, a msgid without a
    // msgstr, and a %d that became %s. The last is caught only because the entry is marked
    // c-format and --check is given.
    struct Case {
        const char* name;
        const char* text;
    } cases[] = {
        {"unterminated", "msgid \"Good Job!!\"\nmsgstr \"Bien\n"},
        {"duplicate", "msgid \"Good Job!!\"\nmsgstr \"A\"\n\nmsgid \"Good Job!!\"\nmsgstr \"B\"\n"},
        {"no_msgstr", "msgid \"Good Job!!\"\n\nmsgid \"Catch the offender !!\"\nmsgstr \"X\"\n"},
        {"format_mismatch", "#, c-format\nmsgid \"%d coins\"\nmsgstr \"%s pièces\"\n"},
    };
    for (const auto& c : cases) {
        fs::path po = tmp / (std::string(c.name) + ".po");
        ds::testing::writeFile(po, c.text);
        std::string err;
        int rc = ds::testing::runProgram({"msgfmt", "--check", "-o", (tmp / "out.mo").string(), po.string()}, &err);
        EXPECT_NE(rc, 0) << c.name;
        // msgfmt begins its messages with file:line:, so the name followed by a colon shows that
        // the message points into the file. The line number itself is not compared.
        EXPECT_NE(err.find(po.filename().string() + ":"), std::string::npos) << c.name << ": " << err;
    }
}

// Area files join the language's main file; the same term in two files is refused, naming it.
TEST(LocaleCatalogues, AreaFilesJoinAndATermGivenTwiceStopsTheJoin) {
    TempDir tmp;
    const std::string header =
        "msgid \"\"\nmsgstr \"\"\n\"Language: es\\n\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
    ds::testing::writeFile(tmp / "es.po", header + "msgid \"Good Job!!\"\nmsgstr \"¡¡Buen trabajo!!\"\n");
    fs::create_directories(tmp / "family");
    ds::testing::writeFile(tmp / "family" / "es.po", header + "msgid \"Pick the book\"\nmsgstr \"Coge el libro\"\n");
    fs::create_directories(tmp / "menu");
    ds::testing::writeFile(tmp / "menu" / "es.po", header + "msgid \"Good Job!!\"\nmsgstr \"Bien\"\n");
    const std::string script = (fs::path(DS_SOURCE_DIR) / "tools" / "join_po.sh").string();
    std::string err;
    ASSERT_EQ(ds::testing::runProgram({"bash", script, (tmp / "ok.po").string(), (tmp / "es.po").string(),
                                       (tmp / "family" / "es.po").string()}, &err), 0) << err;
    // Both input files open with the same empty msgid, which msgfmt would refuse as a duplicate if
    // the join simply put one file after the other.
    ASSERT_EQ(ds::testing::runProgram({"msgfmt", "--check", "-o", (tmp / "ok.mo").string(), (tmp / "ok.po").string()}, &err), 0) << err;
    auto cat = MoCatalog::load(tmp / "ok.mo", &err);
    ASSERT_TRUE(cat) << err;
    EXPECT_TRUE(cat->find("Good Job!!"));
    EXPECT_TRUE(cat->find("Pick the book"));

    // Here the join itself has to fail, before msgfmt is ever run, and two different translations
    // of one term are enough for that.
    EXPECT_NE(ds::testing::runProgram({"bash", script, (tmp / "bad.po").string(), (tmp / "es.po").string(),
                                       (tmp / "menu" / "es.po").string()}, &err), 0);
    EXPECT_NE(err.find("Good Job!!"), std::string::npos) << err;
}

TEST(LocaleMoReader, ReadsBothByteOrdersPluralsAndTheHeader) {
    // The lengths 19 and 25 are given because a plain literal would end at the NUL that separates
    // singular from plural: 8 + 1 + 10 and 10 + 1 + 14 bytes.
    std::vector<std::pair<std::string, std::string>> entries = {
        {"", "Language: es\nContent-Type: text/plain; charset=UTF-8\n"},
        {"Good Job!!", "¡¡Buen trabajo!!"},
        {std::string("one coin\0many coins", 19), std::string("una moneda\0muchas monedas", 25)},
    };
    for (bool big : {false, true}) {
        std::string err;
        auto cat = MoCatalog::parse(makeMo(entries, big), &err);
        ASSERT_TRUE(cat) << err;
        // Three entries go in, but the header under the empty id is not counted as a term.
        EXPECT_EQ(cat->size(), 2u);
        ASSERT_TRUE(cat->find("Good Job!!"));
        EXPECT_EQ(*cat->find("Good Job!!"), "¡¡Buen trabajo!!");
        // A plural entry is looked up by its singular and gives the first form.
        ASSERT_TRUE(cat->find("one coin"));
        EXPECT_EQ(*cat->find("one coin"), "una moneda");
        EXPECT_EQ(cat->headerField("Language"), "es");
        EXPECT_FALSE(cat->find("Catch the offender !!"));
    }
}

TEST(LocaleMoReader, RejectsDamagedCataloguesWithAReason) {
    const std::string good = makeMo({{"Good Job!!", "Bien"}, {"Help", "Ayuda"}});
    // Works on a fresh copy, so a case differs from the good catalogue in one place only.
    auto damaged = [&](auto change) {
        std::string b = good;
        change(b);
        return b;
    };
    // The offsets are those of makeMo(): 4 is the revision, whose major part is the upper 16 bits,
    // 8 the count, 16 the start of the translation table, and 28 + 4 the position of the first
    // original. A count of 0x10000000 would need 2 GiB for one table. The last byte of the file is
    // the NUL that closes the last translation.
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"empty", "", "too short"},
        {"truncated header", good.substr(0, 20), "too short"},
        {"not a catalogue", damaged([](std::string& b) { b.replace(0, 4, "PK\3\4"); }), "magic"},
        {"future revision", damaged([](std::string& b) { putU32(b, 4, 7u << 16); }), "revision"},
        {"huge count", damaged([](std::string& b) { putU32(b, 8, 0x10000000); }), "outside the file"},
        {"table past the end", damaged([](std::string& b) { putU32(b, 16, static_cast<std::uint32_t>(b.size())); }),
         "outside the file"},
        {"string past the end", damaged([](std::string& b) { putU32(b, 28 + 4, 0xfffffff0u); }), "outside the file"},
        {"cut short", good.substr(0, good.size() - 3), "outside the file"},
        {"no NUL", damaged([](std::string& b) { b[b.size() - 1] = 'x'; }), "NUL"},
    };
    for (const auto& c : cases) {
        std::string err;
        EXPECT_FALSE(MoCatalog::parse(c.bytes, &err)) << c.name;
        // The reason is compared too, or a case refused for some other cause would pass unnoticed.
        EXPECT_NE(err.find(c.reason), std::string::npos) << c.name << ": " << err;
    }
}

TEST(Locale, TextFollowsTheChosenLanguageAndTheChoiceIsStored) {
    TempDir dir;
    std::string error;
    auto store = SettingsStore::open(dir.path(), {}, &error);
    ASSERT_TRUE(store) << error;
    {
        LocaleWorld w(store.get());
        EXPECT_EQ(w.loc->language(), "en");
        EXPECT_EQ(Localization::text("Good Job!!"), "Good Job!!");
        struct Case {
            const char* code;
            const char* term;
            const char* text;
        } cases[] = {
            {"es", "Good Job!!", "¡¡Buen trabajo!!"},
            {"fr", "Catch the offender !!", "Attrape le contrevenant !!"},
            {"de", "Press Button to pick", "Drück den Knopf zum Aufheben"},
            {"pt", "Good Job!!", "Bom trabalho!!"},
            {"tr", "Good Job!!", "Aferin!!"},
            {"ru", "Catch the offender !!", "Поймай нарушителя!!"},
        };
        for (const auto& c : cases) {
            EXPECT_TRUE(w.loc->setLanguage(c.code));
            EXPECT_EQ(Localization::text(c.term), c.text) << c.code;
            // What is stored is the index of the language. The default of -1 keeps a missing value
            // apart from index 0.
            EXPECT_EQ(store->getInt(Localization::storeKey(), -1), *Localization::indexOf(c.code));
        }
        w.loc->setLanguage("es");
        log::mark();
        // Not a term of the catalogue: shown as written, reported once.
        EXPECT_EQ(Localization::text("Level 3"), "Level 3");
        EXPECT_EQ(Localization::text("Level 3"), "Level 3");
        EXPECT_EQ(logLinesWith({"Level 3"}).size(), 1u);
    }
    // The next run starts in the stored language.
    LocaleWorld again(store.get());
    // The store object is the same one, so this shows that the service picks up the choice when it
    // starts; reading it back from disk is covered by the store's own tests.
    EXPECT_EQ(again.loc->language(), "es");
    EXPECT_EQ(Localization::text("Good Job!!"), "¡¡Buen trabajo!!");
}

TEST(Locale, BadInputFallsBackToEnglishOrTheTermWithOneLogLine) {
    TempDir dir;
    std::string error;
    auto store = SettingsStore::open(dir.path(), {}, &error);
    ASSERT_TRUE(store) << error;

    // An unknown code: English, and the stored choice is left alone.
    {
        LocaleWorld w(store.get());
        // French is stored first, so that the check at the end can tell a choice left alone from
        // one reset to English or removed.
        w.loc->setLanguage("fr");
        log::mark();
        EXPECT_FALSE(w.loc->setLanguage("xx"));
        EXPECT_EQ(logLinesWith({"\"xx\""}).size(), 1u);
        EXPECT_EQ(w.loc->language(), "en");
        EXPECT_EQ(Localization::text("Good Job!!"), "Good Job!!");
        EXPECT_EQ(store->getInt(Localization::storeKey(), -1), *Localization::indexOf("fr"));
    }
    // A stored index outside the list.
    store->setInt(Localization::storeKey(), 99);
    // The mark comes before the world is built, since the service reads the stored index while it
    // starts.
    log::mark();
    {
        LocaleWorld w(store.get());
        EXPECT_EQ(w.loc->language(), "en");
        EXPECT_EQ(logLinesWith({"99"}).size(), 1u);
    }
    // A damaged catalogue and a missing one: the terms as written.
    TempDir locale;
    ds::testing::writeFile(locale / "es.mo", "definitely not a catalogue, just text");
    Localization::Options o;
    o.dirs = {locale.path()};
    World world;
    auto& loc = world.addSystem(std::make_unique<Localization>(std::move(o)));
    log::mark();
    // The code is one the game knows, so the call succeeds although es.mo cannot be read, unlike
    // "xx" above. The catalogue is then null and lookups hand back the term.
    EXPECT_TRUE(loc.setLanguage("es"));
    EXPECT_EQ(logLinesWith({"es.mo"}).size(), 1u);
    EXPECT_EQ(loc.catalogue(), nullptr);
    EXPECT_EQ(Localization::text("Good Job!!"), "Good Job!!");
    log::mark();
    loc.setLanguage("de");
    // No de.mo was ever written to this folder, so this is the missing file.
    EXPECT_EQ(logLinesWith({"de.mo"}).size(), 1u);
    EXPECT_EQ(Localization::text("Good Job!!"), "Good Job!!");
}

TEST(Locale, LocalizedTextShowsTheTermAndFollowsLanguageSwitches) {
    LocaleWorld w;
    Object& label = w.world.createObject("Label");
    Text* text = label.addComponent<Text>();
    auto* lt = static_cast<LocalizedText*>(label.addComponent("LocalizedText"));
    // Setting the field through the Registry has to update the label at once: no frame runs before
    // the check.
    Registry::get().require("LocalizedText").field("term").set(*lt, Value("Good Job!!"));
    EXPECT_EQ(text->text(), "Good Job!!");

    // The language entry's button, bound by name as a scene would.
    auto* entry = w.world.createObject("Deutsch").addComponent<LanguageSwitch>();
    Registry::get().require("LanguageSwitch").method("SetLanguage").call(*entry, Value("de"));
    // One frame passes before the check, so the label may change during the call or in that frame.
    w.world.runFrame(1.0f / 60);
    EXPECT_EQ(text->text(), "Gut gemacht!!");

    // No frame here: setTerm() has to write the text itself, in the language chosen above.
    lt->setTerm("Catch the offender !!");
    EXPECT_EQ(text->text(), "Schnapp dir den Verkehrssünder!!");

    // No Text to write into: one line, however many refreshes.
    log::mark();
    auto* orphan = w.world.createObject("Orphan").addComponent<LocalizedText>();
    orphan->setTerm("Good Job!!");
    orphan->refresh();
    EXPECT_EQ(logLinesWith({"Orphan", "no Text"}).size(), 1u);
}

TEST(Locale, WithoutTheServiceTermsShowAsWritten) {
    World world;
    // Run after the other tests, this also shows that a World takes its service with it when it
    // goes.
    EXPECT_EQ(Localization::current(), nullptr);
    EXPECT_EQ(Localization::text("Good Job!!"), "Good Job!!");
}
