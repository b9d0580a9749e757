/*
 * Tests the about form's version reader and the version API it uses. A probe builds a TVersionInfo
 * in one of two ways: from a module path, as the constructor reads it, or from a block that
 * LumitraVersion::BuildVersionBlock makes out of a JSON record. In both cases the twelve items are
 * filled through ReadItem. The tests compare the GetItem texts with expected values and walk query
 * paths through VerQueryValue. They also damage blocks one byte at a time to check that any
 * returned text ends inside the block, and they check the file-level size and read calls.
 */
#include "LumitraAboutForm.h"
#include "VersionApi.h"

#include <QtCore/QDir>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <gtest/gtest.h>
#include <climits>
#include <cstring>

using TVersionInfo = TFormLumitraAbout::TVersionInfo;

// Reaches into the reader's buffer and items so that a test can feed it a block made by hand.
class TVersionInfoProbe
{
public:
    static std::unique_ptr<TVersionInfo> FromPath(const char *Path)
    {
        return std::unique_ptr<TVersionInfo>(new TVersionInfo(Path));
    }
    // A reader whose block is Block, read as the constructor reads its own.
    static std::unique_ptr<TVersionInfo> FromBlock(const QByteArray &Block)
    {
        // An empty path gives a reader with no record, so the buffer and items below are all that
        // the reader holds.
        auto V = FromPath("");
        // The buffer is exactly the block's size, so a read past the block's end leaves the heap
        // allocation, where ASan reports it.
        V->FBuffer.reset(new char[std::size_t(Block.size())]);
        std::memcpy(V->FBuffer.get(), Block.constData(), std::size_t(Block.size()));
        // The items must be read again after the buffer swap; otherwise they keep the empty texts
        // taken from the empty path.
        for (int I = 0; I < TVersionInfo::ItemCount; ++I)
            V->FItems[I] = V->ReadItem(I);
        return V;
    }
};

namespace {

// The summary in item 11 is built from Mask, Flags and Type; both versions and FileOS stay fixed
// across cases.
QJsonObject Fixed(int Mask, int Flags, int Type)
{
    return QJsonObject{{"FileVersion", "1.2.3.4"}, {"ProductVersion", "1.2.3.4"}, {"FileFlagsMask", Mask},
                       {"FileFlags", Flags},        {"FileOS", 4},                 {"FileType", Type}};
}

// An empty FixedInfo or Table leaves that part out of the record. The translation 1033, 1252 is
// 0x0409, 0x04E4, which matches the table name "040904E4".
QJsonObject Record(const QJsonObject &FixedInfo, const QString &Table, const QJsonObject &Strings)
{
    QJsonObject R;
    if (!FixedInfo.isEmpty())
        R["FixedFileInfo"] = FixedInfo;
    if (!Table.isEmpty())
        R["StringFileInfo"] = QJsonObject{{Table, Strings}};
    R["VarFileInfo"] = QJsonObject{{"Translation", QJsonArray{1033, 1252}}};
    return R;
}

// All ItemCount texts in index order, so that a whole reader can be compared in one step.
std::vector<std::string> Items(const TVersionInfo &V)
{
    std::vector<std::string> R;
    for (int I = 0; I < TVersionInfo::ItemCount; ++I)
        R.push_back(V.GetItem(I));
    return R;
}

// The eleven string keys in the order of items 0 to 10; the expected vectors below list their
// values in the same order.
const QJsonObject AllKeys{
    {"CompanyName", "Co"},        {"FileDescription", "Desc"}, {"FileVersion", "1.2.3.4"},
    {"InternalName", "Int"},      {"LegalCopyright", "(C)"},   {"LegalTrademarks", "TM"},
    {"Author", "Au"},             {"OriginalFilename", "f.so"}, {"ProductName", "Prod"},
    {"ProductVersion", "1.2"},    {"Comments", "Com"},
};

} // namespace

TEST(VersionInfo, DesignPackageRecord)
{
    const auto V = TVersionInfoProbe::FromPath(LUMITRA_DLIB_PATH);
    EXPECT_EQ(V->GetItem(0), "Vantorel");
    EXPECT_EQ(V->GetItem(2), "1.0.1.2");
    EXPECT_EQ(V->GetItem(3), "LumitraDLib");
    EXPECT_EQ(V->GetItem(6), "");
    EXPECT_EQ(V->GetItem(7), "libLumitraDLib.so");
    EXPECT_EQ(V->GetItem(8), "Lumitra Component Designtime Library");
    EXPECT_EQ(V->GetItem(9), "1.0");
    EXPECT_EQ(V->GetItem(10), "Vantorel");
    EXPECT_EQ(V->GetItem(11), "Dynamic-Link Library");
    EXPECT_NE(V->GetItem(1).find("TLumitra"), std::string::npos);

    // A module opened by a relative path is found from the current folder.
    const QByteArray Relative = QDir::current().relativeFilePath(QStringLiteral(LUMITRA_DLIB_PATH)).toLocal8Bit();
    // Guards against a relative path that came out absolute, which would leave the relative lookup
    // untested.
    ASSERT_FALSE(QDir::isAbsolutePath(QString::fromLocal8Bit(Relative)));
    EXPECT_EQ(TVersionInfoProbe::FromPath(Relative.constData())->GetItem(3), "LumitraDLib");
}

TEST(VersionInfo, FilesWithoutRecordGiveEmptyTexts)
{
    // Three paths with no record: an empty path, a missing file, and a module built without one.
    for (const char *Path : {"", "/nonexistent/libLumitraDLib.so", LUMITRA_RLIB_PATH}) {
        const auto V = TVersionInfoProbe::FromPath(Path);
        // Twelve empty strings, one for each item.
        EXPECT_EQ(Items(*V), std::vector<std::string>(12)) << Path;
    }
    // The test program itself carries no record: its own reader is empty.
    TVersionInfo Own;
    EXPECT_EQ(Items(Own), std::vector<std::string>(12));
}

TEST(VersionInfo, SyntheticRecords)
{
    QJsonObject WithNul = AllKeys;
    // A nine-character value with a NUL after "Van"; the reader stops at the NUL, so item 10 reads
    // "Van".
    WithNul["Comments"] = QString::fromUtf8("Van\0torel", 9);
    QJsonObject Missing = AllKeys;
    Missing.remove("LegalTrademarks");
    Missing.remove("Author");
    const std::vector<std::string> All = {"Co", "Desc", "1.2.3.4", "Int", "(C)", "TM",
                                          "Au", "f.so", "Prod",    "1.2", "Com"};
    struct TCase
    {
        const char *Name;
        QJsonObject Record;
        std::vector<std::string> Expected; // items 0..11
    };
    // Appends the summary as item 11 after the eleven string items.
    auto With = [&](std::vector<std::string> Strings, std::string Summary) {
        Strings.push_back(Summary);
        return Strings;
    };
    const std::vector<std::string> NoStrings(11);
    // The table name matches whatever its case, but another language or code page empties the
    // strings while the summary still reads. A flag counts only when it is set in both the mask
    // and the flags, so 0x3E with 0x01 and 0x01 with 0x00 give only the type. Names are joined by
    // commas, flags first. Type 6 or above 7 has no name, which leaves "Debug," or
    // "SpecialBuild,", and type 0xFFFFFFFF with a mask of 0 gives nothing.
    const std::vector<TCase> Cases = {
        {"all keys, plain DLL", Record(Fixed(0x3F, 0, 2), "040904E4", AllKeys), With(All, "Dynamic-Link Library")},
        {"key lookup ignores case of the table name", Record(Fixed(0x3F, 0, 2), "040904e4", AllKeys),
         With(All, "Dynamic-Link Library")},
        {"other language: strings empty, summary read", Record(Fixed(0x3F, 0x03, 1), "040704B0", AllKeys),
         With(NoStrings, "Debug,PreRelease,Application")},
        {"other code page", Record(Fixed(0, 0, 3), "040904B0", AllKeys), With(NoStrings, "Device Driver")},
        {"missing keys", Record(Fixed(0x3F, 0, 4), "040904E4", Missing),
         With({"Co", "Desc", "1.2.3.4", "Int", "(C)", "", "", "f.so", "Prod", "1.2", "Com"}, "Font")},
        {"NUL inside a value", Record(Fixed(0x3F, 0, 5), "040904E4", WithNul),
         With({"Co", "Desc", "1.2.3.4", "Int", "(C)", "TM", "Au", "f.so", "Prod", "1.2", "Van"}, "Virtual Device")},
        {"no fixed record", Record({}, "040904E4", AllKeys), With(All, "")},
        {"no string table", Record(Fixed(0x3F, 0, 7), "", {}), With(NoStrings, "Static-Link Library")},
        {"every flag, in table order", Record(Fixed(0x3F, 0x3F, 0), "", {}),
         With(NoStrings, "Debug,InfoInferred,Patched,PreRelease,PrivateBuild,SpecialBuild,Unknown File Type")},
        {"flag set but masked out", Record(Fixed(0x3E, 0x01, 1), "", {}), With(NoStrings, "Application")},
        {"flag in mask only", Record(Fixed(0x01, 0x00, 1), "", {}), With(NoStrings, "Application")},
        {"type 6, no flags", Record(Fixed(0x3F, 0, 6), "", {}), With(NoStrings, "")},
        {"type 6, debug", Record(Fixed(0x3F, 0x01, 6), "", {}), With(NoStrings, "Debug,")},
        {"type above 7", Record(Fixed(0x3F, 0x20, 8), "", {}), With(NoStrings, "SpecialBuild,")},
        {"type 0xFFFFFFFF", Record(Fixed(0, 0, -1), "", {}), With(NoStrings, "")},
    };
    for (const TCase &C : Cases) {
        const QByteArray Block = LumitraVersion::BuildVersionBlock(C.Record);
        // An empty block would mean the builder refused the record, and the case would then test
        // nothing.
        ASSERT_FALSE(Block.isEmpty()) << C.Name;
        EXPECT_EQ(Items(*TVersionInfoProbe::FromBlock(Block)), C.Expected) << C.Name;
    }
}

TEST(VersionInfo, GetItemOutOfRangeIsEmpty)
{
    const auto V = TVersionInfoProbe::FromBlock(
        LumitraVersion::BuildVersionBlock(Record(Fixed(0x3F, 0, 2), "040904E4", AllKeys)));
    EXPECT_EQ(V->GetItem(0), "Co");
    EXPECT_EQ(V->GetItem(11), "Dynamic-Link Library");
    // Negative, just-past-the-end and extreme indices must all give empty text.
    for (int Index : {12, 13, -1, -12, 1000, INT_MAX, INT_MIN})
        EXPECT_EQ(V->GetItem(Index), "") << Index;
}

TEST(VerQueryValue, Paths)
{
    const QByteArray Block = LumitraVersion::BuildVersionBlock(Record(Fixed(0x3F, 0, 2), "040904E4", AllKeys));
    void *Value = nullptr;
    std::uint32_t Length = 0;
    // The root path "\\" yields the fixed record.
    ASSERT_TRUE(LumitraVersion::VerQueryValue(Block.constData(), "\\", &Value, &Length));
    EXPECT_EQ(Length, sizeof(LumitraVersion::TFixedFileInfo));
    LumitraVersion::TFixedFileInfo Info;
    std::memcpy(&Info, Value, sizeof Info);
    EXPECT_EQ(Info.dwSignature, LumitraVersion::FixedFileInfoSignature);
    EXPECT_EQ(Info.dwFileVersionMS, 0x00010002u);
    EXPECT_EQ(Info.dwFileVersionLS, 0x00030004u);
    EXPECT_EQ(Info.dwFileType, 2u);

    ASSERT_TRUE(LumitraVersion::VerQueryValue(Block.constData(), "\\StringFileInfo\\040904E4\\ProductName", &Value, &Length));
    EXPECT_STREQ(static_cast<const char *>(Value), "Prod");
    // The length counts "Prod" plus its NUL, five in all.
    EXPECT_EQ(Length, 5u);
    ASSERT_TRUE(LumitraVersion::VerQueryValue(Block.constData(), "\\VarFileInfo\\Translation", &Value, &Length));
    ASSERT_EQ(Length, 4u);
    // Language 0x0409 then code page 0x04E4, each as 16 bits little-endian.
    EXPECT_EQ(std::memcmp(Value, "\x09\x04\xE4\x04", 4), 0);
    // These paths name an unknown key, an unknown top-level node, a partial table name, and a step
    // past a leaf.
    for (const char *Missing : {"\\StringFileInfo\\040904E4\\Nothing", "\\Nothing", "\\StringFileInfo\\0409",
                                "\\StringFileInfo\\040904E4\\ProductName\\More"})
        EXPECT_FALSE(LumitraVersion::VerQueryValue(Block.constData(), Missing, &Value, &Length)) << Missing;
}

TEST(VerQueryValue, DamagedBlocksFailInsideTheirBounds)
{
    const QByteArray Good = LumitraVersion::BuildVersionBlock(Record(Fixed(0x3F, 0, 2), "040904E4", AllKeys));
    const char *Path = "\\StringFileInfo\\040904E4\\Comments";
    void *Value = nullptr;
    std::uint32_t Length = 0;
    ASSERT_TRUE(LumitraVersion::VerQueryValue(Good.constData(), Path, &Value, &Length));

    // Every node length and every key byte damaged in turn: a query may fail
    // or succeed, but a text it returns ends inside the block (ASan watches
    // the reads).
    for (int At = 0; At < Good.size(); ++At) {
        QByteArray Bad = Good;
        // XOR with 0x5A changes several bits of one byte in each round.
        Bad[At] = char(Bad[At] ^ 0x5A);
        // The root node's total length: the first two bytes, little-endian.
        const std::uint16_t Root = std::uint16_t(std::uint8_t(Bad[0]) | (std::uint8_t(Bad[1]) << 8));
        // A root that claims more bytes than the buffer holds would let the reader go past the
        // allocation, so such cases are skipped.
        if (Root > Good.size())
            continue; // a block is as long as its root says
        if (LumitraVersion::VerQueryValue(Bad.constData(), Path, &Value, &Length)) {
            const char *Text = static_cast<const char *>(Value);
            ASSERT_GE(Text, Bad.constData());
            // The NUL search is bounded by the block's end, which proves that the returned text
            // ends inside the block.
            ASSERT_NE(std::memchr(Text, 0, std::size_t(Bad.constData() + Bad.size() - Text)), nullptr);
        }
        (void)LumitraVersion::VerQueryValue(Bad.constData(), "\\", &Value, &Length);
    }
    // A text whose NUL lies beyond its stated length is refused.
    QByteArray Cut = Good;
    const int Key = Cut.indexOf("Comments");
    ASSERT_GT(Key, 6);
    // The node starts at Key-6, with total length, value length, then type as 16-bit words. A
    // value length of 1 puts the text's NUL outside its stated length.
    Cut[Key - 4] = 1; // wValueLength of the Comments node: 1 char, no NUL
    Cut[Key - 3] = 0;
    EXPECT_FALSE(LumitraVersion::VerQueryValue(Cut.constData(), Path, &Value, &Length));
}

TEST(VersionInfo, DamagedTextNodesReadInsideTheBlock)
{
    // The Comments node is the last of the block, so a text read past its
    // value leaves the heap block (ASan) or picks up what follows it.
    const QJsonObject Record{{"StringFileInfo", QJsonObject{{"040904E4", QJsonObject{{"Comments", "Com"}}}}}};
    const QByteArray Good = LumitraVersion::BuildVersionBlock(Record);
    const int Key = Good.indexOf("Comments");
    ASSERT_GT(Key, 6);
    // The node starts at Key-6. Its 6-byte header plus the 8 key bytes and a NUL come to 15 bytes,
    // which pad to 16, so the value starts at Key-6+16 = Key+10.
    const int Value = Key + 10; // key, NUL and padding to 4 bytes from the node start
    // "Com" and its NUL are the last four bytes of the block, so a read past them leaves the
    // buffer.
    ASSERT_EQ(Good.mid(Value), QByteArray("Com", 4));
    const struct
    {
        const char *Name;
        std::uint16_t Type;
        char Last; // the value's last byte, its NUL when intact
        const char *Expected;
    } Cases[] = {
        {"intact text", LumitraVersion::NodeText, '\0', "Com"},
        {"binary value without NUL", LumitraVersion::NodeBinary, 'x', ""},
        {"binary value with NUL", LumitraVersion::NodeBinary, '\0', ""},
        {"unknown node type", 7, 'x', ""},
    };
    for (const auto &C : Cases) {
        QByteArray Bad = Good;
        // Overwrites the node's 16-bit type, little-endian, at Key-2.
        Bad[Key - 2] = char(C.Type & 0xFF);
        Bad[Key - 1] = char(C.Type >> 8);
        // Value+3 is the NUL of "Com"; replacing it removes the text's terminator.
        Bad[Value + 3] = C.Last;
        // Only a text node yields a string; binary and unknown types give empty text whether or
        // not a NUL is present.
        EXPECT_EQ(TVersionInfoProbe::FromBlock(Bad)->GetItem(10), C.Expected) << C.Name;
    }
}

TEST(VersionApi, FileQueries)
{
    // Starts at 7 so that the check below shows the call wrote 0.
    std::uint32_t Handle = 7;
    const std::uint32_t Size = LumitraVersion::GetFileVersionInfoSize(LUMITRA_DLIB_PATH, &Handle);
    EXPECT_EQ(Handle, 0u);
    ASSERT_GT(Size, 0u);
    std::vector<char> Block(Size);
    // A buffer one byte shorter than the reported size is refused.
    EXPECT_FALSE(LumitraVersion::GetFileVersionInfo(LUMITRA_DLIB_PATH, 0, Size - 1, Block.data()));
    EXPECT_TRUE(LumitraVersion::GetFileVersionInfo(LUMITRA_DLIB_PATH, 0, Size, Block.data()));
    // A module without a record reports size 0, and reading it fails.
    EXPECT_EQ(LumitraVersion::GetFileVersionInfoSize(LUMITRA_RLIB_PATH, &Handle), 0u);
    EXPECT_FALSE(LumitraVersion::GetFileVersionInfo(LUMITRA_RLIB_PATH, 0, Size, Block.data()));
}
