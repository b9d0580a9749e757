// Drives arbitrary version blocks through the About box's version reader:
// every query path it uses, and the twelve item texts read from the block.
// An input is either a raw block or a record built from the input with a few
// bytes of the built block overwritten, which reaches damaged nodes deep in a
// well-formed tree quickly.
#include "LumitraAboutForm.h"
#include "VersionApi.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fuzzer/FuzzedDataProvider.h>
#include <memory>
#include <string>
#include <vector>

using TVersionInfo = TFormLumitraAbout::TVersionInfo;

class TVersionInfoProbe
{
public:
    // A reader over Size bytes at Block, read as the constructor reads its own.
    static void ReadItems(const char *Block, std::size_t Size, std::string (&Items)[TVersionInfo::ItemCount])
    {
        TVersionInfo V("");
        V.FBuffer.reset(new char[Size]); // exactly the block, so ASan sees any read past it
        std::memcpy(V.FBuffer.get(), Block, Size);
        for (int I = 0; I < TVersionInfo::ItemCount; ++I)
            Items[I] = V.ReadItem(I);
    }
};

namespace {

const char *const Keys[] = {
    "CompanyName", "FileDescription", "FileVersion", "InternalName", "LegalCopyright", "LegalTrademarks",
    "Author", "OriginalFilename", "ProductName", "ProductVersion", "Comments",
};

QString AnyText(FuzzedDataProvider &In, std::size_t Max)
{
    const std::string S = In.ConsumeRandomLengthString(Max);
    return QString::fromUtf8(S.data(), qsizetype(S.size()));
}

// One overwritten byte of a built block: anywhere, or in the header or at
// the end of one of the last four string nodes, where a key's type, lengths
// and text ending sit.
struct TPatch
{
    int Kind;          // 0 anywhere, 1 node header, 2 node end
    std::uint16_t Where; // offset, or node counted from the last and the byte in it
    std::uint8_t Byte;
};

QByteArray BuiltBlock(FuzzedDataProvider &In)
{
    // The choices come first, so that short inputs reach damaged nodes; where
    // the input runs out, every key is there, under the table the reader
    // reads, and nothing follows the string table.
    const auto Options = In.ConsumeIntegral<std::uint8_t>();
    const auto KeyMask = In.ConsumeIntegral<std::uint16_t>();
    std::vector<TPatch> Patches(In.ConsumeIntegralInRange(0, 4));
    for (TPatch &P : Patches)
        P = {In.ConsumeIntegralInRange(0, 2), In.ConsumeIntegral<std::uint16_t>(), In.ConsumeIntegral<std::uint8_t>()};

    QJsonObject Record;
    if (Options & 1) {
        QJsonObject Fixed;
        for (const char *Word : {"FileFlagsMask", "FileFlags", "FileType"})
            Fixed[QLatin1String(Word)] = qint64(In.ConsumeIntegral<std::uint32_t>());
        Fixed[QStringLiteral("FileVersion")] = AnyText(In, 12);
        Record[QStringLiteral("FixedFileInfo")] = Fixed;
    }
    if (Options & 2)
        Record[QStringLiteral("VarFileInfo")] =
            QJsonObject{{"Translation", QJsonArray{In.ConsumeIntegral<std::uint16_t>(), 1252}}};
    const QString Table = (Options & 4) ? AnyText(In, 8) : QStringLiteral("040904E4");
    QJsonObject Strings;
    for (std::size_t K = 0; K < std::size(Keys); ++K)
        if (!(KeyMask & (1u << K)))
            Strings[QLatin1String(Keys[K])] = AnyText(In, 16);
    if (!Strings.isEmpty())
        Record[QStringLiteral("StringFileInfo")] = QJsonObject{{Table, Strings}};

    QByteArray Block = LumitraVersion::BuildVersionBlock(Record);
    if (Block.isEmpty())
        return Block;
    std::vector<qsizetype> Nodes;
    for (const char *Key : Keys) {
        const qsizetype At = Block.indexOf(QByteArray(Key).append('\0')) - 6;
        if (At >= 0)
            Nodes.push_back(At);
    }
    std::sort(Nodes.begin(), Nodes.end());
    const auto Size = qsizetype(Block.size());
    for (const TPatch &P : Patches) {
        qsizetype At = P.Where % Size;
        if (P.Kind != 0 && !Nodes.empty()) {
            const qsizetype Node = Nodes[Nodes.size() - 1 - (P.Where >> 8) % 4 % Nodes.size()];
            const qsizetype End = Node + (std::uint8_t(Block[Node]) | (std::uint8_t(Block[Node + 1]) << 8));
            At = P.Kind == 1 ? Node + (P.Where & 0xFF) % 6 : End - 1 - (P.Where & 0xFF) % 4;
        }
        if (At >= 0 && At < Size)
            Block[At] = char(P.Byte);
    }
    return Block;
}

// Reads every byte a query hands out, so ASan sees a value reaching past the
// block.
void Touch(const void *Value, std::uint32_t Length)
{
    volatile unsigned char Sum = 0;
    for (std::uint32_t I = 0; I < Length; ++I)
        Sum = Sum + static_cast<const unsigned char *>(Value)[I];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    FuzzedDataProvider In(Data, Size);
    QByteArray Block;
    if (In.ConsumeBool()) {
        const std::string Raw = In.ConsumeRemainingBytesAsString();
        Block = QByteArray(Raw.data(), qsizetype(Raw.size()));
    } else {
        Block = BuiltBlock(In);
    }
    if (Block.size() < 2)
        return 0;
    // A block is as long as its root node says (the reader's blocks are sized
    // by their builder): a longer claim is cut to the bytes at hand.
    const auto Length = std::size_t(Block.size());
    const std::size_t Root = std::uint8_t(Block[0]) | (std::uint8_t(Block[1]) << 8);
    if (Root > Length) {
        Block[0] = char(Length & 0xFF);
        Block[1] = char(Length >> 8);
    }
    std::unique_ptr<char[]> Heap(new char[Length]);
    std::memcpy(Heap.get(), Block.constData(), Length);

    std::vector<std::string> Paths = {"\\", "\\StringFileInfo", "\\StringFileInfo\\040904E4", "\\VarFileInfo",
                                      "\\VarFileInfo\\Translation"};
    for (const char *Key : Keys)
        Paths.push_back(std::string("\\StringFileInfo\\040904E4\\") + Key);
    for (const std::string &Path : Paths) {
        void *Value = nullptr;
        std::uint32_t ValueLength = 0;
        std::uint16_t Type = 0;
        if (!LumitraVersion::VerQueryValue(Heap.get(), Path.c_str(), &Value, &ValueLength, &Type))
            continue;
        Touch(Value, ValueLength);
        // A text comes with its NUL inside the length it states.
        if (Type == LumitraVersion::NodeText && ValueLength > 0 && !std::memchr(Value, 0, ValueLength))
            std::abort();
    }

    std::string Items[TVersionInfo::ItemCount];
    TVersionInfoProbe::ReadItems(Heap.get(), Length, Items);
    for (int I = 0; I < TVersionInfo::viFixedFileInfo; ++I)
        if (Items[I].size() >= Length)
            std::abort();
    return 0;
}
