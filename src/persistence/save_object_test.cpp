/*
 * Pins down the JSON form of the save object and its records: key order, defaults, number formats
 * and the errors for text that cannot be used. Most tests send an object through WriteJson,
 * ReadSaveObject or both, and compare fields or the exact text. FullSave supplies a richly filled
 * object and kFreshSave the exact text of a new player, so a changed key, default or order shows
 * up as a text difference. Further tests cover the copying between in-memory and persisted fields,
 * duplicate currencies, and the time a very large inventory takes to read.
 */
#include "persistence/save_object.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "economy/adjoe_item_instance.h"
#include "economy/item_data.h"
#include "persistence/save_file_codec.h"

namespace pw {
namespace {

// One record type with the keys it must write. The writer is a function, so the record is built
// when the test runs and not when the table of cases is filled.
struct KeyOrderCase {
    const char* record;
    std::function<nlohmann::ordered_json()> write;
    std::vector<std::string> keys;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the record name in
// failure messages, where it would otherwise dump the raw bytes of the struct.
void PrintTo(const KeyOrderCase& c, std::ostream* os) {
    *os << c.record;
}

// Writes a default-constructed T, so a key has to appear even when its value is the default.
template <class T>
std::function<nlohmann::ordered_json()> Writes() {
    return [] { return ToJson(T{}); };
}

// The keys that the feature records share. Derived records write them first, which is what
// FeatureKeysAnd builds on.
const std::vector<std::string> kFeatureKeys = {"type",    "played",       "rewardCount",
                                               "refresh", "generalReset", "discovered"};

std::vector<std::string> FeatureKeysAnd(std::vector<std::string> more) {
    std::vector<std::string> keys = kFeatureKeys;
    keys.insert(keys.end(), more.begin(), more.end());
    return keys;
}

class SaveRecordKeys : public testing::TestWithParam<KeyOrderCase> {};

TEST_P(SaveRecordKeys, AreWrittenInTheirOrder) {
    // Must be ordered_json: the plain json type sorts its keys, and the order under test would be
    // lost.
    const nlohmann::ordered_json json = GetParam().write();
    std::vector<std::string> keys;
    for (const auto& item : json.items()) {
        keys.push_back(item.key());
    }
    EXPECT_EQ(keys, GetParam().keys);
}

// A field added to a record, or moved within it, needs the same change in its list here. The
// SaveObject list starts with countryIso because the base record contributes no key. The lambda at
// the end turns the record name into the test name, so names must be unique and made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(
    All, SaveRecordKeys,
    testing::Values(
        KeyOrderCase{
            "SaveObject",
            Writes<SaveObject>(),
            {"countryIso", "fraudStatus", "wb", "c", "iv", "ps", "lsl", "basic", "prizes", "adjoe",
             "adjoeInternal", "RateSave", "luckySpin", "mpo", "snd", "ifsrc", "afs", "vam", "wac"}},
        KeyOrderCase{"InventorySave", Writes<InventorySave>(), {"it"}},
        KeyOrderCase{"PlayerProfileSave",
                     Writes<PlayerProfileSave>(),
                     {"ts", "s", "fb", "gender", "age", "name", "email", "screenTime", "soundOn"}},
        KeyOrderCase{"FeatureSave", Writes<FeatureSave>(), kFeatureKeys},
        KeyOrderCase{
            "BasicCardFeatureSave", Writes<BasicCardFeatureSave>(),
            FeatureKeysAnd({"available", "tier", "hasShownTutorial", "luckyIndex", "luckyIsFTUE"})},
        KeyOrderCase{"LuckySlotsFeatureSave", Writes<LuckySlotsFeatureSave>(),
                     FeatureKeysAnd({"miniGameSymbol", "jackpot"})},
        KeyOrderCase{"LuckySpinFeatureSave", Writes<LuckySpinFeatureSave>(), kFeatureKeys},
        KeyOrderCase{"PrizeCardFeatureSave", Writes<PrizeCardFeatureSave>(),
                     FeatureKeysAnd({"items", "haveBad", "claims"})},
        KeyOrderCase{"AdjoeFeatureSave", Writes<AdjoeFeatureSave>(),
                     FeatureKeysAnd({"availableItems"})},
        KeyOrderCase{
            "PrizeCardItem", Writes<PrizeCardItem>(), {"index", "tier", "units", "state", "back"}},
        KeyOrderCase{"PrizeCardClaim",
                     Writes<PrizeCardClaim>(),
                     {"index", "units", "optionId", "knownPayouts"}},
        KeyOrderCase{"AdjoeSave", Writes<AdjoeSave>(), {"tv"}},
        KeyOrderCase{"AdJoeFtueSave", Writes<AdJoeFtueSave>(), {"s"}},
        KeyOrderCase{"RateSave", Writes<RateSave>(), {"hr", "da", "ls"}},
        KeyOrderCase{"CurrencyValue", Writes<CurrencyValue>(), {"currency", "value"}},
        KeyOrderCase{"AdjoeItemInstance", Writes<AdjoeItemInstance>(), {"type", "available"}},
        KeyOrderCase{"AdjoeItemType", Writes<AdjoeItemType>(), {"item", "priceInTokens", "limit"}},
        KeyOrderCase{"ItemData", Writes<ItemData>(), {"nameId", "rewards", "hasDollars"}}),
    [](const testing::TestParamInfo<KeyOrderCase>& info) { return info.param.record; });

// The raw string pieces join into one compact line without spaces or line breaks, and the tests
// compare it byte for byte. Both "s" and "soundOn" appear in the profile because the sound setting
// is written twice, while "snd" is the separate field on the save object itself.
const char* const kFreshSave =
    R"({"countryIso":"","fraudStatus":0,"wb":false,"c":[],"iv":{"it":[]},)"
    R"("ps":{"ts":0,"s":true,"fb":true,"gender":0,"age":0,"name":"insert name",)"
    R"("email":"insert email","screenTime":0,"soundOn":true},)"
    R"("lsl":{"type":0,"played":0,"rewardCount":[],"refresh":0,"generalReset":0,)"
    R"("discovered":false,"miniGameSymbol":0,"jackpot":0},)"
    R"("basic":{"type":0,"played":0,"rewardCount":[],"refresh":0,"generalReset":0,)"
    R"("discovered":false,"available":0,"tier":0,"hasShownTutorial":false,"luckyIndex":0,)"
    R"("luckyIsFTUE":true},)"
    R"("prizes":{"type":0,"played":0,"rewardCount":[],"refresh":0,"generalReset":0,)"
    R"("discovered":false,"items":[],"haveBad":false,"claims":[]},)"
    R"("adjoe":{"type":0,"played":0,"rewardCount":[],"refresh":0,"generalReset":0,)"
    R"("discovered":false,"availableItems":[]},)"
    R"("adjoeInternal":{"tv":0},"RateSave":{"hr":false,"da":false,"ls":0},)"
    R"("luckySpin":{"type":0,"played":0,"rewardCount":[],"refresh":0,"generalReset":0,)"
    R"("discovered":false},)"
    R"("mpo":false,"snd":false,"ifsrc":[false,false,false],"afs":{"s":0},"vam":-1,"wac":0})";

// Uses EXPECT because ASSERT needs a function returning void. After a failed read the caller goes
// on with a default object, so the error is reported here and the comparisons that follow may fail
// as well.
SaveObject ReadOk(const std::string& text) {
    auto result = ReadSaveObject(text);
    EXPECT_TRUE(result.ok()) << result.error;
    return result.value ? std::move(*result.value) : SaveObject{};
}

TEST(SaveObject, AFreshSaveHasTheDefaultsAndWritesExactlyThem) {
    const SaveObject fresh = SaveObject::CreateNew();
    EXPECT_EQ(fresh.voucherAmountBeforeOfferWall, -1);
    // The outer parentheses keep the commas of the array type and its values from splitting the
    // macro's arguments.
    EXPECT_EQ(fresh.isFtueStepRewardCollected, (std::array<bool, 3>{false, false, false}));
    EXPECT_EQ(fresh.playerProfile.name, "insert name");
    EXPECT_EQ(fresh.playerProfile.email, "insert email");
    EXPECT_TRUE(fresh.playerProfile.soundOn);
    EXPECT_TRUE(fresh.basic.luckyIsFTUE);
    EXPECT_TRUE(fresh.inventory.items.empty());
    EXPECT_FALSE(fresh.isPaypalAuth);
    EXPECT_EQ(WriteJson(fresh), kFreshSave);
}

// Reading and writing again must not drift: the text after one round trip equals the text before
// it, and an empty object fills up to the same text.
TEST(SaveObject, AFreshSaveReadsBackTheSame) {
    const SaveObject read = ReadOk(WriteJson(SaveObject::CreateNew()));
    EXPECT_EQ(read.voucherAmountBeforeOfferWall, -1);
    EXPECT_EQ(read.isFtueStepRewardCollected, (std::array<bool, 3>{false, false, false}));
    EXPECT_EQ(read.playerProfile.name, "insert name");
    EXPECT_EQ(read.playerProfile.email, "insert email");
    EXPECT_EQ(WriteJson(read), kFreshSave);
    // An empty object is a new player too.
    EXPECT_EQ(WriteJson(ReadOk("{}")), kFreshSave);
}

// Older or shorter texts stay readable because an absent key leaves the field as constructed. That
// matters most where the default is not zero, such as -1 for the voucher amount or true for the
// sound setting.
TEST(SaveObject, MissingKeysKeepTheirDefaults) {
    const SaveObject noVam = ReadOk(R"({"wac":3})");
    EXPECT_EQ(noVam.voucherAmountBeforeOfferWall, -1);
    EXPECT_EQ(noVam.WatchedAdsCount, 3);

    const SaveObject noProfile = ReadOk(R"({"countryIso":"DE","vam":12})");
    EXPECT_EQ(noProfile.voucherAmountBeforeOfferWall, 12);
    EXPECT_EQ(noProfile.countryIso, "DE");
    EXPECT_TRUE(noProfile.playerProfile.soundOn);
    EXPECT_TRUE(noProfile.playerProfile.fb);
    EXPECT_EQ(noProfile.playerProfile.name, "insert name");
    EXPECT_EQ(noProfile.playerProfile.age, 0);

    // Defaults hold inside nested records too: a profile with just an age keeps its email and
    // sound setting and is not cleared as a whole.
    const SaveObject partialProfile = ReadOk(R"({"ps":{"age":30}})");
    EXPECT_EQ(partialProfile.playerProfile.age, 30);
    EXPECT_EQ(partialProfile.playerProfile.email, "insert email");
    EXPECT_TRUE(partialProfile.playerProfile.soundOn);
}

// Every field away from its default, in-memory state included.
SaveObject FullSave() {
    SaveObject save = SaveObject::CreateNew();
    // Set so that the round-trip test can show that this in-memory field stays out of the text.
    save.uri = "https://backend.example/profile";
    save.countryIso = "AT";
    save.fraudStatus = 2;
    save.welcomeBonusDelivered = true;
    // Filled although the game keeps this list empty, so that writing and reading its elements is
    // covered.
    save.c = {{Currency::Raffle, 4}};
    // The insertion order matters: the enumeration test expects Coin as the second entry of the
    // written list.
    save.inventory.items[Currency::LuckySpin] = ProtectedDouble(3);
    save.inventory.items[Currency::Coin] = ProtectedDouble(12500.75);
    save.inventory.items[Currency::Dollar] = ProtectedDouble(1.05);
    save.playerProfile.tutorialStep = 4;
    save.playerProfile.fb = false;
    save.playerProfile.gender = 2;
    save.playerProfile.age = 27;
    // Mixes characters of two, three and four UTF-8 bytes.
    save.playerProfile.name = "Zo\u00eb \u5c71\u7530 \U0001F3A1";
    save.playerProfile.email = "zoe@example.org";
    save.playerProfile.screenTime = 86399;
    save.playerProfile.soundOn = false;
    save.luckySlots.played = 9;
    save.luckySlots.rewardCount = {1, 0, 2};
    // Neighbouring doubles of this size are 128 apart, so this value and the generalReset below
    // would both turn into 638400000000000000 if they passed through a double.
    save.luckySlots.refresh = 638400000000000001;  // ticks are beyond a double's exact range
    save.luckySlots.generalReset = 638399999999999999;
    save.luckySlots.discovered = true;
    save.luckySlots.miniGameSymbol = SymbolType::Orange;
    save.luckySlots.jackpot = 29999500;
    save.basic.played = 40;
    save.basic.rewardCount = {0, 0, 0, 0};
    save.basic.refresh = 1;
    save.basic.generalReset = 2;
    save.basic.discovered = true;
    save.basic.available = 7;
    save.basic.tier = 3;
    save.basic.hasShownTutorial = true;
    save.basic.luckyIndex = 14;
    save.basic.luckyIsFTUE = false;
    save.prizes.items = {{0, 1, 500, PrizeCardState::Claimed, 2},
                         {1, 3, 1500, PrizeCardState::ToReveal, 0}};
    save.prizes.haveBad = true;
    save.prizes.discovered = true;
    AdjoeItemInstance offer;
    offer.type.item = {"item_7", {{Currency::Coin, 250}, {Currency::Dollar, 0.5}}, true};
    offer.type.priceInTokens = 30;
    offer.type.limit = 2;
    offer.available = 0;
    save.adjoe.availableItems = {offer};
    save.adjoe.discovered = true;
    save.adjoeInternal.totalVouchers = 55;
    save.rateSave.userHasRated = true;
    save.rateSave.userDontAsk = true;
    save.rateSave.userLastSeen = ProtectedLong(1700000000);
    save.luckySpin.played = 5;
    save.luckySpin.rewardCount = {0, 1};
    save.madePayout = true;
    save.soundOn = true;
    save.isFtueStepRewardCollected = {true, false, true};
    // The two states add up in one number, which the enumeration test expects to be 10.
    save.adJoeFtueSave.SetState(AdJoeFtueState::AcceptedPermissions);
    save.adJoeFtueSave.SetState(AdJoeFtueState::Claimed);
    save.voucherAmountBeforeOfferWall = 120;
    save.WatchedAdsCount = 33;
    save.isPaypalAuth = true;
    return save;
}

// Checks the fields one by one first, so a failure names the field, and then compares the
// rewritten text as a whole, which also covers fields not listed here.
TEST(SaveObject, AFullSaveSurvivesAWriteAndRead) {
    const SaveObject original = FullSave();
    const std::string text = WriteJson(original);
    const SaveObject read = ReadOk(text);

    EXPECT_EQ(read.countryIso, "AT");
    EXPECT_EQ(read.fraudStatus, 2);
    EXPECT_TRUE(read.welcomeBonusDelivered);
    EXPECT_EQ(read.c, original.c);
    // Stops the test on a wrong count, since the at() calls below need their entries to exist.
    ASSERT_EQ(read.inventory.items.size(), 3u);
    EXPECT_EQ(read.inventory.items.at(Currency::Coin).Get(), 12500.75);
    // 1.05 has no exact binary form. The comparison is still exact, because the written digits
    // must lead back to the very same double.
    EXPECT_EQ(read.inventory.items.at(Currency::Dollar).Get(), 1.05);
    EXPECT_EQ(read.inventory.items.at(Currency::LuckySpin).Get(), 3.0);
    EXPECT_EQ(read.playerProfile.tutorialStep, 4);
    EXPECT_FALSE(read.playerProfile.fb);
    EXPECT_EQ(read.playerProfile.gender, 2);
    EXPECT_EQ(read.playerProfile.age, 27);
    EXPECT_EQ(read.playerProfile.name, original.playerProfile.name);
    EXPECT_EQ(read.playerProfile.email, "zoe@example.org");
    EXPECT_EQ(read.playerProfile.screenTime, 86399);
    EXPECT_FALSE(read.playerProfile.soundOn);
    EXPECT_EQ(read.luckySlots, original.luckySlots);
    EXPECT_EQ(read.basic, original.basic);
    EXPECT_EQ(read.prizes, original.prizes);
    EXPECT_EQ(read.adjoe, original.adjoe);
    EXPECT_EQ(read.adjoeInternal, original.adjoeInternal);
    // The rate record is compared field by field, with the protected number read through Get().
    EXPECT_TRUE(read.rateSave.userHasRated);
    EXPECT_TRUE(read.rateSave.userDontAsk);
    EXPECT_EQ(read.rateSave.userLastSeen.Get(), 1700000000);
    EXPECT_EQ(read.luckySpin, original.luckySpin);
    EXPECT_TRUE(read.madePayout);
    EXPECT_TRUE(read.soundOn);
    EXPECT_EQ(read.isFtueStepRewardCollected, original.isFtueStepRewardCollected);
    EXPECT_EQ(read.adJoeFtueSave, original.adJoeFtueSave);
    EXPECT_EQ(read.voucherAmountBeforeOfferWall, 120);
    EXPECT_EQ(read.WatchedAdsCount, 33);

    // In-memory fields never travel.
    EXPECT_EQ(text.find("uri"), std::string::npos);
    EXPECT_EQ(text.find("isPaypalAuth"), std::string::npos);
    // Looks for the value as well as the key, in case the address were written under another name.
    EXPECT_EQ(text.find("backend.example"), std::string::npos);
    EXPECT_TRUE(read.uri.empty());
    EXPECT_FALSE(read.isPaypalAuth);

    // Writing the object just read must give the same bytes, which shows that the after-read and
    // before-write steps undo each other.
    EXPECT_EQ(WriteJson(read), text);
}

// The numbers are part of the save format, so renumbering an enumeration would change the meaning
// of saves already stored. Here Claimed is 5, ToReveal is 2, Orange is 10 and Coin is 1.
TEST(SaveObject, EnumerationsAreWrittenAsNumbers) {
    const auto json = nlohmann::json::parse(WriteJson(FullSave()));
    EXPECT_EQ(json["prizes"]["items"][0]["state"], 5);
    EXPECT_EQ(json["prizes"]["items"][1]["state"], 2);
    EXPECT_EQ(json["lsl"]["miniGameSymbol"], 10);
    // FullSave leaves the type alone, so this is the number of its default.
    EXPECT_EQ(json["lsl"]["type"], 0);
    EXPECT_EQ(json["iv"]["it"][1]["currency"], 1);
    // Two flags combined, 8 + 2, and not a single state with the number 10.
    EXPECT_EQ(json["afs"]["s"], 10);
}

TEST(SaveObject, ANonAsciiNameIsWrittenAsUtf8AndReadBack) {
    SaveObject save = SaveObject::CreateNew();
    save.playerProfile.name = "\u00c5sa \u0416\u0435\u043d\u044f \u5c71\u7530 \U0001F3A1";
    const std::string text = WriteJson(save);
    EXPECT_NE(text.find("\"name\":\"" + save.playerProfile.name + "\""), std::string::npos);
    EXPECT_EQ(ReadOk(text).playerProfile.name, save.playerProfile.name);
}

// A lone 0xC3 announces a two-byte character whose second byte is missing. The JSON library's
// strict mode throws on it, which would make the whole save unwritable because of one name. The
// writer substitutes U+FFFD for the broken byte instead, so "Al" survives.
TEST(SaveObject, ANameWithBrokenUtf8StillWrites) {
    SaveObject save = SaveObject::CreateNew();
    save.playerProfile.name = "Al\xc3";  // cut in the middle of a character
    std::string text;
    // The string is declared outside the macro because it is used again after the macro's own
    // block has ended.
    ASSERT_NO_THROW(text = WriteJson(save));
    EXPECT_EQ(ReadOk(text).playerProfile.name, "Al\uFFFD");
}

// The persisted copies are rebuilt from the in-memory values on writing, so whatever they held
// before is dropped: the 999 vouchers do not reach the text.
TEST(SaveObject, BeforeWriteRefreshesThePersistedCopies) {
    SaveObject save = SaveObject::CreateNew();
    save.inventory.it = {{Currency::Voucher, 999}};  // stale; the map is what counts
    save.inventory.items[Currency::LuckySpin] = ProtectedDouble(2);
    save.inventory.items[Currency::Coin] = ProtectedDouble(250.5);
    save.inventory.items[Currency::Dollar] = ProtectedDouble(0.25);
    // Assigning to an existing currency keeps its place in the list. Coin therefore stays second,
    // with 300 instead of 250.5.
    save.inventory.items[Currency::Coin] = ProtectedDouble(300);  // same entry, not a new one
    save.playerProfile.soundOn = false;
    save.rateSave.userHasRated = true;
    save.rateSave.userDontAsk = true;
    save.rateSave.userLastSeen = ProtectedLong(1700000123);

    const auto json = nlohmann::ordered_json::parse(WriteJson(save));
    // The currencies come out as 6, 1, 0, in insertion order and not sorted by number. Whole
    // amounts keep their decimal point because they are doubles.
    EXPECT_EQ(json["iv"].dump(),
              R"({"it":[{"currency":6,"value":2.0},{"currency":1,"value":300.0},)"
              R"({"currency":0,"value":0.25}]})");
    // Both keys follow the one in-memory sound setting.
    EXPECT_EQ(json["ps"]["s"], false);
    EXPECT_EQ(json["ps"]["soundOn"], false);
    EXPECT_EQ(json["RateSave"].dump(), R"({"hr":true,"da":true,"ls":1700000123})");

    // The copies stay on the object, as after any write.
    EXPECT_EQ(save.inventory.it.size(), 3u);
    // WriteJson takes a const reference, yet it refreshes these copies on the object it was given.
    EXPECT_FALSE(save.playerProfile.savedSoundOn);
    EXPECT_EQ(save.rateSave.ls, 1700000123);
}

// The opposite direction: the in-memory values are rebuilt from the persisted ones. LuckySlots,
// number 8, is listed before Coin, number 1, and must stay first, which a map sorted by number
// would not do. The integer 3 in the text is accepted as an amount of 3.0.
TEST(SaveObject, AfterReadRebuildsTheInMemoryState) {
    const SaveObject save = ReadOk(
        R"({"iv":{"it":[{"currency":8,"value":3},{"currency":1,"value":2.5}]},)"
        R"("ps":{"s":false,"soundOn":true},"RateSave":{"hr":true,"da":false,"ls":1699999999}})");
    ASSERT_EQ(save.inventory.items.size(), 2u);
    EXPECT_EQ(save.inventory.items.begin()->first, Currency::LuckySlots);
    EXPECT_EQ(save.inventory.items.at(Currency::LuckySlots).Get(), 3.0);
    EXPECT_EQ(save.inventory.items.at(Currency::Coin).Get(), 2.5);
    EXPECT_NE(save.inventory.items.at(Currency::Coin).Key(), 0);  // held protected
    EXPECT_FALSE(save.playerProfile.soundOn);                     // "s" wins over "soundOn"
    EXPECT_TRUE(save.rateSave.userHasRated);
    EXPECT_FALSE(save.rateSave.userDontAsk);
    EXPECT_EQ(save.rateSave.userLastSeen.Get(), 1699999999);
}

// Coins are listed as 100 and again as 5, with dollars in between, so comparing neighbours would
// not be enough to notice it. Taking either amount or their sum would be a guess, so the whole
// save is refused. The error names the list and the currency.
TEST(SaveObject, ACurrencyListedTwiceIsNotReadAsEitherAmount) {
    const auto result =
        ReadSaveObject(R"({"iv":{"it":[{"currency":1,"value":100},{"currency":0,"value":1},)"
                       R"({"currency":1,"value":5}]}})");
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.error,
              "The save object cannot be read: at iv.it: currency Coin is listed more than once");
}

// A hostile save within the size cap lists many distinct currency numbers. Through the ordered
// map's own inserts, reading it took time quadratic in the entries: minutes for this one.
std::string InventoryOfDistinctCurrencies(std::size_t bytes, std::int32_t* count) {
    // Builds an inventory of at most `bytes` bytes, given room for the frame and the last entry.
    // The numbers count up from 100, so none repeats and none collides with Coin, which closes the
    // list with 7.5.
    std::string text = R"({"iv":{"it":[)";
    *count = 0;
    const std::string last = R"({"currency":1,"value":7.5}]}})";
    for (;;) {
        // The comma belongs to the entry, so the closing Coin entry can be appended after any
        // number of them, even none.
        std::string entry = R"({"currency":)" + std::to_string(100 + *count) + R"(,"value":0},)";
        // Reserves room for the closing entry before adding another, so appending it cannot push
        // the text over the limit.
        if (text.size() + entry.size() + last.size() > bytes) {
            break;
        }
        text += entry;
        // Counts the generated entries without the closing Coin entry, which is why the caller
        // expects one more.
        ++*count;
    }
    return text + last;
}

// CPU time of this thread: wall time swings with whatever else the machine runs.
double ThreadCpuSeconds() {
    // Counts the time of the calling thread alone, so work done on another thread would not show
    // up in the measurement.
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Compares two sizes instead of relying on one absolute time, which would depend on the machine.
// The limit of 9 lies between the factor 4 of linear work and the factor 16 of quadratic work. The
// floor of 0.01 s keeps a very short first measurement from making the limit too strict: the
// larger read is granted at least 0.09 s.
TEST(SaveObject, AHugeInventoryReadsInLinearTime) {
    std::int32_t quarterCount = 0;
    // The smaller text is 1 MiB and the larger one 4 MiB.
    const std::string quarter = InventoryOfDistinctCurrencies(1u << 20, &quarterCount);
    std::int32_t count = 0;
    const std::string text = InventoryOfDistinctCurrencies(4u << 20, &count);
    // The text must stay below the codec's cap, or the test would measure a size that a save file
    // could not have.
    ASSERT_LT(text.size(), SaveFileCodec::kMaxTextBytes);
    // Entries take 27 to 30 bytes depending on the digits of the number, so 4 MiB hold about
    // 143,500 of them. A longer entry format would lower the count and fail here.
    ASSERT_GT(count, 140'000);

    double started = ThreadCpuSeconds();
    ASSERT_TRUE(ReadSaveObject(quarter).ok());
    const double quarterSeconds = ThreadCpuSeconds() - started;
    started = ThreadCpuSeconds();
    const auto result = ReadSaveObject(text);
    const double seconds = ThreadCpuSeconds() - started;

    ASSERT_TRUE(result.ok()) << result.error;
    const CurrencyAmounts& items = result.value->inventory.items;
    ASSERT_EQ(items.size(), static_cast<std::size_t>(count) + 1);
    // Entries keep the order they were listed in, and a lookup finds the last one.
    EXPECT_EQ(items.begin()->first, static_cast<Currency>(100));
    // Coin was listed last, so it must be last in the map and still be found by its key.
    EXPECT_EQ(items.back().first, Currency::Coin);
    EXPECT_EQ(items.at(Currency::Coin).Get(), 7.5);
    // Four times the entries: linear costs about four times as much, quadratic sixteen times
    // (over a minute for the larger one even in an optimised build).
    EXPECT_LT(seconds, 9.0 * std::max(quarterSeconds, 0.01))
        << quarterSeconds << " s, then " << seconds << " s";
    // An absolute limit as well, in case both reads became slow by the same factor.
    EXPECT_LT(seconds, 60.0);
}

// Repeats the very first number at the end of a list of more than two thousand, so the check for
// duplicates must also hold for long lists and distant entries. Currency 100 has no name, so the
// error shows its number.
TEST(SaveObject, ACurrencyListedAgainAfterManyOthersIsStillFound) {
    std::int32_t count = 0;
    std::string text = InventoryOfDistinctCurrencies(64u << 10, &count);
    // The text ends in "]}}", so three characters before the end is just behind the Coin entry and
    // still inside the list.
    text.insert(text.size() - 3, R"(,{"currency":100,"value":1})");
    const auto result = ReadSaveObject(text);
    EXPECT_FALSE(result.ok());
    EXPECT_NE(result.error.find("at iv.it: currency 100 is listed more than once"),
              std::string::npos)
        << result.error;
}

// The error is the beginning of the expected message, without the common prefix. Some cases stop
// early and leave the rest of the wording open.
struct BadSaveCase {
    const char* json;
    const char* error;
};

// Shows the JSON text of the failing case in the test output.
void PrintTo(const BadSaveCase& c, std::ostream* os) {
    *os << c.json;
}

class SaveObjectUnreadable : public testing::TestWithParam<BadSaveCase> {};

// rfind with position 0 can match at the start alone, so a result of 0 means that the message
// begins with the expected text. The value must be absent too: a partly read object could
// otherwise be saved over good data.
TEST_P(SaveObjectUnreadable, IsReportedAndYieldsNoObject) {
    const auto result = ReadSaveObject(GetParam().json);
    EXPECT_FALSE(result.value.has_value());
    EXPECT_EQ(
        result.error.rfind(std::string("The save object cannot be read: ") + GetParam().error, 0),
        0u)
        << result.error;
}

// The error gives the path to the faulty value, with list positions counted from 0. In the prizes
// case the first item is an empty object, which is accepted with its defaults, so the complaint is
// about items[1]. Numbers in strings are not converted, and a fourth element for the three
// onboarding steps is refused instead of dropped.
INSTANTIATE_TEST_SUITE_P(
    WrongTypes, SaveObjectUnreadable,
    testing::Values(
        BadSaveCase{R"({"ps":{"age":"20"}})",
                    "at ps.age: expected an int32 number, found a string"},
        BadSaveCase{R"({"iv":"x"})", "at iv: expected an object, found a string"},
        BadSaveCase{R"({"iv":{"it":[{"currency":1,"value":"100"}]}})",
                    "at iv.it[0].value: expected a 64-bit number, found a string"},
        BadSaveCase{R"({"prizes":{"items":[{},{"state":"Claimed"}]}})",
                    "at prizes.items[1].state: expected an int32 number, found a string"},
        BadSaveCase{R"({"ifsrc":[true,true,true,true]})",
                    "at ifsrc: expected at most 3 elements, found 4"},
        BadSaveCase{R"({"RateSave":{"ls":1.5}})", "at RateSave.ls: expected an int64 number"},
        BadSaveCase{R"({"basic":{"rewardCount":[0,0.5]}})", "at basic.rewardCount[1]: "},
        BadSaveCase{R"({"mpo":"true"})", "at mpo: expected true or false, found a string"},
        BadSaveCase{R"({"adjoe":{"availableItems":[{"type":{"item":{"rewards":{}}}}]}})",
                    "at adjoe.availableItems[0].type.item.rewards: expected an array"}));

// The first two texts fail in the JSON parser. The others are valid JSON with a wrong root, and
// since the root has no path, their messages carry no "at" part. An object wrapped in a string is
// not unpacked.
INSTANTIATE_TEST_SUITE_P(Malformed, SaveObjectUnreadable,
                         testing::Values(BadSaveCase{"", "not valid JSON: "},
                                         BadSaveCase{"{\"vam\":", "not valid JSON: "},
                                         BadSaveCase{"[]", "expected an object, found an array"},
                                         BadSaveCase{"null", "expected an object, found null"},
                                         BadSaveCase{"\"{}\"", "expected an object"}));

// The text ends with the brace that closes the root object, so any shorter piece is incomplete
// JSON. The cuts are 7 bytes apart, starting with the empty text, and fall inside keys, numbers
// and strings alike. A save cut short must not pass as one with missing keys, which would be
// filled with defaults.
TEST(SaveObject, ATruncatedSaveIsReportedAtEveryCut) {
    const std::string text = WriteJson(FullSave());
    for (std::size_t length = 0; length < text.size(); length += 7) {
        const auto result = ReadSaveObject(text.substr(0, length));
        EXPECT_FALSE(result.ok()) << length;
        EXPECT_FALSE(result.error.empty());
    }
}

// Looks at the records through pointers to their common base, on an object without its after-read
// steps. The two lucky games name their own feature, while the other three report Invalid.
TEST(SaveObject, FeatureRecordsKnowTheirFeature) {
    const SaveObject save;
    const std::vector<std::pair<const FeatureSave*, FeatureEnum>> cases = {
        {&save.luckySpin, FeatureEnum::LuckySpin},
        {&save.luckySlots, FeatureEnum::LuckySlots},
        {&save.basic, FeatureEnum::Invalid},
        {&save.prizes, FeatureEnum::Invalid},
        {&save.adjoe, FeatureEnum::Invalid}};
    for (const auto& [record, feature] : cases) {
        EXPECT_EQ(record->GetFeature(), feature);
        EXPECT_EQ(record->type, ScreenEnum::Invalid);
    }
}

// Setting a state adds its bit and leaves the others, so setting InstalledGames twice changes
// nothing the second time. None is a bit of its own and not zero: it is missing at first and must
// be set like the others. Together the two give 5, which is 4 + 1.
TEST(AdJoeFtueSave, StatesAreBitsOfOneNumber) {
    AdJoeFtueSave ftue;
    EXPECT_FALSE(ftue.HasState(AdJoeFtueState::None));
    ftue.SetState(AdJoeFtueState::InstalledGames);
    ftue.SetState(AdJoeFtueState::InstalledGames);
    ftue.SetState(AdJoeFtueState::None);
    EXPECT_EQ(ftue.state, 5);
    EXPECT_TRUE(ftue.HasState(AdJoeFtueState::InstalledGames));
    EXPECT_TRUE(ftue.HasState(AdJoeFtueState::None));
    EXPECT_FALSE(ftue.HasState(AdJoeFtueState::Claimed));
    EXPECT_FALSE(ftue.HasState(AdJoeFtueState::AcceptedPermissions));
}

}  // namespace
}  // namespace pw
