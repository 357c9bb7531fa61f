/*
 * Checks the text table parser on small inline tables, then the shipped tables of the online and
 * offline scenes in four languages. The format tests fix the rules that the later ones lean on:
 * unique keys, kept order and lookup by key or by value. The shape test then compares every
 * language with the Turkish table, and the remaining tests pin single texts and the label
 * constants. Tables are loaded afresh where they are needed, so the tests share no state and can
 * run in any order.
 */
#include <gtest/gtest.h>

#include <set>

#include "shared/Labels.h"
#include "shared/TextTable.h"

using zintu::TextTable;
using zintu::TextTableError;

namespace {

const char* const kLangs[] = {"tr", "en", "de", "fr"};

// Builds the asset path from both parts, so "online" and "tr" read texts/online_tr.txt. A missing
// asset throws TextTableError, which fails the calling test.
TextTable load(const std::string& scene, const std::string& lang) {
    return TextTable::fromAsset("texts/" + scene + "_" + lang + ".txt");
}

// Searching backwards from position 0 can match only at the start, which makes this a prefix test:
// "textList_7" passes, a phrase that merely contains the prefix does not.
bool isLabel(const std::string& key) {
    return key.rfind("textList_", 0) == 0;
}

TEST(TextTableFormatTest, ParsesEscapesCommentsAndOrder) {
    // The doubled backslashes reach the parser as a backslash and a letter, so these are the
    // file's own escapes, while \t is the real separator. The third line ends in CRLF and the last
    // has no line end; neither may leak into a text or lose an entry.
    const TextTable t = TextTable::parse(
        "# heading\n"
        "\n"
        "DİĞER OYUNCULAR \\n BEKLENİYOR...\tWAITING \\n\\tFOR\r\n"
        "back\\\\slash\tx\\\\y\n"
        "empty\t\n"
        "second\ttext with\ttab");
    // The heading and the blank line produce no entries, which leaves four of the six lines.
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t.entries()[0].first, "DİĞER OYUNCULAR \n BEKLENİYOR...");
    EXPECT_EQ(t.entries()[0].second, "WAITING \n\tFOR");
    EXPECT_EQ(*t.find("back\\slash"), "x\\y");
    // An empty text is still an entry: find gives a pointer to an empty string here, and null only
    // for an absent key.
    EXPECT_EQ(*t.find("empty"), "");
    // Only the first tab separates key and text.
    EXPECT_EQ(*t.find("second"), "text with\ttab");
    EXPECT_EQ(t.find("missing"), nullptr);
    EXPECT_THROW(t.at("missing"), TextTableError);
}

TEST(TextTableFormatTest, RejectsMalformedData) {
    // One case per rule: a line without a tab, an unknown escape, a backslash with nothing after
    // it, and a key given twice.
    for (const char* bad :
         {"no tab here\n", "k\tbad \\q escape\n", "k\tends with \\", "a\t1\na\t2\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(TextTable::parse(bad), TextTableError);
    }
    EXPECT_THROW(TextTable::fromAsset("texts/none.txt"), TextTableError);
}

TEST(TextTableFormatTest, KeyByValueFindsTheFirstEntryInOrder) {
    TextTable t;
    t.add("ÇIKIŞ", "ÇIKIŞ");
    t.add("textList_110", "ÇIKIŞ");
    // Both entries hold this text, so the result depends on insertion order, and the key added
    // first wins.
    EXPECT_EQ(t.keyByValue("ÇIKIŞ"), "ÇIKIŞ");
    EXPECT_EQ(t.keyByValue("çıkış"), std::nullopt);  // ordinal, case-sensitive
    // A repeated key is refused even when its text differs, so add cannot be used to overwrite an
    // entry.
    EXPECT_THROW(t.add("ÇIKIŞ", "again"), TextTableError);
}

// Expected make-up of one scene's tables: how many keys are not labels, and how many labels follow
// them. Labels count from 0, so the highest index is labels - 1.
struct SceneShape {
    const char* scene;
    std::size_t phrases;
    int labels;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the scene name in
// failures instead of the raw bytes of the struct.
void PrintTo(const SceneShape& s, std::ostream* os) {
    *os << s.scene;
}

class SceneTablesTest : public ::testing::TestWithParam<SceneShape> {};

TEST_P(SceneTablesTest, FourTablesShareKeysAndOrder) {
    const SceneShape shape = GetParam();
    const TextTable tr = load(shape.scene, "tr");
    std::vector<std::string> keys;
    for (const auto& e : tr.entries()) keys.push_back(e.first);
    // A wrong total stops the test here, because the loops below derive the label index from the
    // position.
    ASSERT_EQ(keys.size(), shape.phrases + static_cast<std::size_t>(shape.labels));
    // Phrase and code keys first, then every label in ascending index.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i < shape.phrases) {
            EXPECT_FALSE(isLabel(keys[i])) << keys[i];
        } else {
            // For the online scene, position 100 must be textList_0 and position 247 must be
            // textList_147, so a gap or a swapped pair of labels fails.
            EXPECT_EQ(keys[i], "textList_" + std::to_string(i - shape.phrases));
        }
    }
    // Turkish is loaded again with the others, so that its own texts are also checked for being
    // empty.
    for (const char* lang : kLangs) {
        SCOPED_TRACE(lang);
        const TextTable t = load(shape.scene, lang);  // parsing rejects a repeated key
        ASSERT_EQ(t.size(), keys.size());
        for (std::size_t i = 0; i < keys.size(); ++i) {
            EXPECT_EQ(t.entries()[i].first, keys[i]);
            EXPECT_FALSE(t.entries()[i].second.empty()) << keys[i];
        }
        // Tests both sides of the upper bound: with 148 labels, textList_147 exists and
        // textList_148 does not.
        EXPECT_NE(t.find("textList_" + std::to_string(shape.labels - 1)), nullptr);
        EXPECT_EQ(t.find("textList_" + std::to_string(shape.labels)), nullptr);
    }
}

// The sizes expected per language are 100 + 148 = 248 entries online and 2 + 49 = 51 offline. A
// phrase added to a scene has to be added in all four files and counted here.
INSTANTIATE_TEST_SUITE_P(Scenes, SceneTablesTest,
                         ::testing::Values(SceneShape{"online", 100, zintu::labels::online::kCount},
                                           SceneShape{"offline", 2,
                                                      zintu::labels::offline::kCount}));

TEST(OnlineTablesTest, SceneLabelCounts) {
    // The shape test takes its label counts from these same constants, so it would still pass if
    // header and tables changed together. The literal numbers here catch that.
    EXPECT_EQ(zintu::labels::online::kCount, 148);
    EXPECT_EQ(zintu::labels::offline::kCount, 49);
}

TEST(OnlineTablesTest, TurkishPhrasesAreTheirKeysButTheDocumentedOnes) {
    const std::set<std::string> differing = {
        "Önceden bağlı hesap hata 1",
        "Onceden bağlı hesap hata 2",
        "Bağlantınızı kontrol edin",
        "Oyun istegi gonderme limitiniz doldu.Lutfen daha sonra tekrar deneyin",
        "YETERSIZAU",
        "ALTINI HESABINIZA YÜKLEDİK",
        "dakika",
        "saniye",
        "DAVET MESAJI",
        "FARKLI CİHAZ GİRİŞ UYARI",
        "ODA AÇABİLMEK İÇİN YETERLİ ALTININIZ BULUNMUYOR!",
        "ALTIN KAZANDINIZ!",
        "ALTIN",
        "ALTIN ALDIĞINIZ İÇİN TEŞEKKÜRLER!",
        "KAZIKAZAN",
        "KURAL1",
        "KURAL2",
        "KURAL3",
        "FBOOKPHOTOSTATE_0",
        "FBOOKPHOTOSTATE_2",
        "TEK_TIKLAMA",
        "CIFT_TIKLAMA"};
    // A set drops duplicates silently; the count shows that no key was listed twice.
    ASSERT_EQ(differing.size(), 22u);
    const TextTable tr = load("online", "tr");
    for (const auto& [key, text] : tr.entries()) {
        if (isLabel(key)) continue;
        if (differing.count(key)) {
            // The list is checked in both directions: a listed phrase whose Turkish text becomes
            // equal to its key fails too, and has to be taken off the list.
            EXPECT_NE(text, key) << key;
        } else {
            EXPECT_EQ(text, key) << key;
        }
    }
}

// One key of one scene with its text per language. A null text means that language is not checked
// for this key; it does not mean that the entry is absent.
struct Expect {
    const char* scene;
    const char* key;
    const char* tr;
    const char* en;
    const char* de;
    const char* fr;
};

TEST(OnlineTablesTest, FixedTextsReadAsShipped) {
    const std::vector<Expect> cases = {
        {"online", "OYUN BAŞLATILIYOR...", "OYUN BAŞLATILIYOR...", "THE GAME IS STARTING...",
         "START...", "LE JEU COMMENCE..."},
        {"online", "ALTIN", "ÇİP", "COIN", "CHIP", "D'OR"},
        {"online", "dakika", "dk", "min", "min", "minute"},
        {"online", "saniye", "sn", "s", "s", nullptr},
        {"online", "KURAL3", "·  Haftalık Ödüller", "·  Weekly Awards",
         "·  Wöchentlich Auszeichnungen", "·  Hebdomadaire Prix"},
        {"online", "B", "B", "K", "T", "M"},
        {"online", "Mn", "Mn", "M", "Mil", "Mn"},
        {"online", "Mr", "Mr", "B", "Mrd", "Md"},
        {"online", "AÇIK", "AÇIK", "OPEN", "OFFEN", "OUVERT"},
        {"offline", "AÇIK", "AÇIK", "OPEN", "OFFEN", "CLAIR"},
        {"offline", "KAPALI", "KAPALI", "CLOSED", "GESCHLOSSEN", "FERME"},
        {"online", "Apple ID ile giriş yapılıyor...", "Apple ID ile giriş yapılıyor...", nullptr,
         nullptr, nullptr},
        {"online", "İHALELİ", "İHALELİ", "AUCTION", "AUCTION", "AUCTION"},
        {"online", "İHALESİZ", "İHALESİZ", "SOLO", "SOLO", "SOLO"},
        {"online", "ÇIKTI", "ÇIKTI", "LEFT", "AUSDRUCK", "RÉSULTAT"},
        {"online", "textList_0", "ile BAĞLAN", "CONNECT", nullptr, nullptr},
        {"online", "textList_7", "MASA\nAÇ", nullptr, nullptr, nullptr},
        {"online", "textList_30", "TAMAM", "OK", "OK", "D’ACCORD"},
        {"offline", "textList_5", "TAMAM", "OK", "FERTIG", "LE BIEN"},
        {"offline", "textList_1", "Bitiş", nullptr, nullptr, nullptr},
        {"online", "textList_15", "SERİ LÜTFEN!", "QUICK PLEASE!", "BITTE RASCHER!",
         "SERIE S'IL VOUS PLAÎT!"},
        {"online", "textList_17", "İYİ OYUNLAR", "HAVE A NICE GAME!", "VIEL SPASS",
         "AMUSEZ-VOUS BİEN"},
        {"online", "textList_22", "ÇOK ŞANSSIZIM!", "I AM VERY UNLUCKY!", "ICH BIN EIN PECHVOGEL!",
         "JE SOUS TRES MALCHANCEUX!"},
        {"online", "textList_94", "ÇİP\nMİKTARI", nullptr, nullptr, nullptr},
        {"online", "textList_141", "BLÖF", nullptr, nullptr, nullptr},
    };
    // The scene is part of each case because the same key can read differently: the French for
    // "AÇIK" is "OUVERT" online and "CLAIR" offline. Label numbers are also separate per scene.
    for (const Expect& c : cases) {
        // The order must match kLangs, since the index l picks both the expected text and the
        // language to load.
        const char* want[] = {c.tr, c.en, c.de, c.fr};
        for (int l = 0; l < 4; ++l) {
            if (!want[l]) continue;
            SCOPED_TRACE(std::string(c.scene) + " " + kLangs[l] + " " + c.key);
            const TextTable t = load(c.scene, kLangs[l]);
            // Leaves the test before the next line would dereference a null pointer.
            ASSERT_NE(t.find(c.key), nullptr);
            EXPECT_EQ(*t.find(c.key), want[l]);
        }
    }
}

// Texts other screens name: the labels the duplicated entries repeat (Turkish) and the messages
// the friends, support and sign-in screens quote in English.
TEST(OnlineTablesTest, TextsTheScreensQuoteReadAsShipped) {
    const std::vector<std::pair<const char*, const char*>> turkishLabels = {
        {"textList_8", "MASA\nARA"},
        {"textList_9", "HEMEN OYNA"},
        {"textList_33", "MASA ARA"},
        {"textList_35", "ARKADAŞLAR"},
        {"textList_36", "Yenilemek için kaydırınız!"},
        {"textList_58", "GÜNCELLE"},
        {"textList_47", "OYUN DAVETİ"},
        {"textList_67", "YARDIM"},
        {"textList_101", "GÖNDER"},
        {"textList_66", "HEDİYE"},
        {"textList_48", "KABUL ET"},
        {"textList_49", "REDDET"},
        {"textList_56", "UYARI!"},
        {"textList_68", "EMİN MİSİNİZ?"},
        {"textList_63", "DEVAM ET"},
        {"textList_107", "DİL"},
        {"textList_122", "İNDİRİM"},
        {"textList_135", "İNTERNETSİZ OYUN"},
    };
    const std::vector<std::pair<const char*, const char*>> english = {
        {"İLE ARKADAŞ OLDUNUZ!", "YOU ARE FRIENDS WITH"},
        {"ARKADAŞLIK İSTEĞİNİZİ REDDETTİ!", "REJECTED YOUR FRIEND REQUEST!"},
        {"SİZİNLE ARKADAŞ OLMAK İSTİYOR!", "WANTS TO BE YOUR FRIEND!"},
        {"BU KİŞİ İLE ZATEN ARKADAŞSINIZ!", "THIS PERSON IS ALREADY YOUR FRIEND!"},
        {"ARKADAŞ LİSTENİZDE KİMSE BULUNMUYOR!", "THERE IS NO ONE IN YOUR FRIENDS LIST!"},
        {"ENGELLE", "BLOCK"},
        {"ENGELİ KALDIR", "REMOVE BLOCK"},
        {"Konu", "Topic"},
        {"LÜTFEN GEÇERLİ BİR MAIL ADRESİ GİRİNİZ!", "PLEASE ENTER A VALID EMAIL ADDRESS!"},
        {"DOĞRU MAIL VE MESAJ GİRDİĞİNİZDEN EMİN OLUNUZ!",
         "PLEASE MAKE SURE TO ENTER CORRECT MAIL AND MESSAGE!"},
        {"DAHA AZ KARAKTER GİRMELİSİNİZ!", "YOU SHOULD ENTER FEWER CHARACTERS!"},
        {"MESAJINIZ BAŞARI İLE GÖNDERİLDİ!", "YOUR MESSAGE IS SUCCESSFULLY SENT!"},
        {"ÖNCEKİ MESAJINIZ BİZE ULAŞMIŞTIR.DESTEK EKİBİMİZ EN KISA SÜREDE İLGİLENECEKTİR.",
         "YOUR PRIOR MESSAGE HAS BEEN REACHED. OUR SUPPORT TEAM WILL REPLY SOON."},
        {"Misafir", "Guest"},
        {"ALTINI HESABINIZA YÜKLEDİK", "COINS HAVE BEEN ADDED TO YOUR ACCOUNT"},
        {"DAVET MESAJI", "A USER INVITED YOU TO PLAY WITH THEM!"},
    };
    const TextTable tr = load("online", "tr");
    // Both tables are keyed by the Turkish phrase or label, so the English checks look up Turkish
    // keys.
    const TextTable en = load("online", "en");
    for (const auto& [key, want] : turkishLabels) {
        SCOPED_TRACE(key);
        ASSERT_NE(tr.find(key), nullptr);
        EXPECT_EQ(*tr.find(key), want);
    }
    for (const auto& [key, want] : english) {
        SCOPED_TRACE(key);
        ASSERT_NE(en.find(key), nullptr);
        EXPECT_EQ(*en.find(key), want);
    }
}

// Two online entries hold this text, the phrase and textList_110. Phrases come before labels in
// the table, so the search by value returns the phrase key; moving the labels up would change the
// answer.
TEST(OnlineTablesTest, ExitIsFoundUnderItsPhraseKeyBeforeTheLabel) {
    const TextTable tr = load("online", "tr");
    EXPECT_EQ(*tr.find("textList_110"), "ÇIKIŞ");
    EXPECT_EQ(tr.keyByValue("ÇIKIŞ"), "ÇIKIŞ");
}

TEST(OnlineTablesTest, NamedLabelsPointAtTheirTexts) {
    namespace on = zintu::labels::online;
    namespace off = zintu::labels::offline;
    const TextTable tr = load("online", "tr");
    const TextTable trOff = load("offline", "tr");
    // Uses at, which throws for an unknown key, so a constant outside the table fails the test
    // instead of dereferencing null.
    auto text = [](const TextTable& t, int i) { return t.at("textList_" + std::to_string(i)); };
    EXPECT_EQ(text(tr, on::kOk), "TAMAM");
    EXPECT_EQ(text(tr, on::kExit), "ÇIKIŞ");
    // The table also has this text broken over two lines, in textList_8, so the constant has to
    // name the one-line label.
    EXPECT_EQ(text(tr, on::kSearchTableOneLine), "MASA ARA");
    EXPECT_EQ(text(tr, on::kRoomClosed), "MASA KAPANDI!");
    // Each scene has its own kOk, and it must be used with the table of that scene.
    EXPECT_EQ(text(trOff, off::kOk), "TAMAM");
    EXPECT_EQ(text(trOff, off::kCards), "KARTLAR");
}

}  // namespace
