/*
 * Turns a JSON version record into a version resource block and looks values up in such a block.
 * The record comes either from the text this module stored with SetModuleVersionRecord or from a
 * plugin file's metadata. Each size or fill call rebuilds the block from the record, so a size
 * call and the fill call after it give the same bytes while the record is unchanged.
 * BuildVersionBlock lays nodes out with MakeNode. VerQueryValue walks them with ParseNode, which
 * checks every length against the enclosing node before reading.
 */
#include "VersionApi.h"

#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QPluginLoader>
#include <QtCore/QStringList>
#include <algorithm>
#include <cstring>
#include <vector>

namespace LumitraVersion {

namespace {

// Every node starts with these three little-endian 16-bit words, followed by its NUL-terminated
// key.
constexpr std::uint32_t NodeHeader = 6; // wLength, wValueLength, wType

// This module's own record (SetModuleVersionRecord); null when it has none.
const char *ModuleRecord = nullptr;

// Rounds up to a multiple of 4: 13 gives 16, and 16 stays 16.
constexpr std::uint32_t Align4(std::uint32_t V) { return (V + 3u) & ~3u; }

// Reads a little-endian word byte by byte, so P needs no alignment.
std::uint16_t Read16(const unsigned char *P) { return std::uint16_t(P[0] | (P[1] << 8)); }

// Overwrites two existing bytes at At, low byte first.
void Put16(QByteArray &B, int At, std::uint32_t V)
{
    B[At] = char(V & 0xFF);
    B[At + 1] = char((V >> 8) & 0xFF);
}

// Appends four bytes, low byte first.
void Put32(QByteArray &B, std::uint32_t V)
{
    for (int I = 0; I < 4; ++I)
        B.append(char((V >> (8 * I)) & 0xFF));
}

void Pad4(QByteArray &B)
{
    while (B.size() % 4)
        B.append('\0');
}

// One node with its children already laid out; false when it would not fit
// the 16-bit length.
bool MakeNode(QByteArray &Out, const QByteArray &Key, const QByteArray &Value, std::uint16_t Type,
              const std::vector<QByteArray> &Children)
{
    // The header starts as six zero bytes and is filled in last, once the node's whole size is
    // known.
    QByteArray N(int(NodeHeader), '\0');
    N.append(Key);
    N.append('\0');
    Pad4(N);
    N.append(Value);
    // Each child starts on a 4-byte boundary. No padding follows the last part, so Length excludes
    // trailing padding and readers step by Align4(Length).
    for (const QByteArray &C : Children) {
        Pad4(N);
        N.append(C);
    }
    // On failure Out is left unchanged.
    if (N.size() > 0xFFFF || Value.size() > 0xFFFF)
        return false;
    // Example: key "Translation" with a 4-byte value gives 6 header bytes plus 12 key bytes, 18,
    // padded to 20, plus 4, so Length 24 and value length 4.
    Put16(N, 0, std::uint32_t(N.size()));
    Put16(N, 2, std::uint32_t(Value.size())); // texts count their NUL
    Put16(N, 4, Type);
    Out = N;
    return true;
}

// "1.0.1.2" as the two 32-bit halves; missing or bad parts read as 0.
void ParseVersion(const QString &Text, std::uint32_t &MS, std::uint32_t &LS)
{
    const QStringList Parts = Text.split(QLatin1Char('.'));
    std::uint32_t V[4] = {};
    for (int I = 0; I < 4 && I < Parts.size(); ++I)
        V[I] = Parts[I].toUInt() & 0xFFFF;
    MS = (V[0] << 16) | V[1];
    LS = (V[2] << 16) | V[3];
}

QByteArray FixedInfoBytes(const QJsonObject &F)
{
    // The struct is zero-initialized, so a missing key leaves 0, and a missing version text parses
    // as 0.0.0.0.
    TFixedFileInfo I{};
    I.dwSignature = FixedFileInfoSignature;
    I.dwStrucVersion = 0x00010000;
    ParseVersion(F.value(QLatin1String("FileVersion")).toString(), I.dwFileVersionMS, I.dwFileVersionLS);
    ParseVersion(F.value(QLatin1String("ProductVersion")).toString(), I.dwProductVersionMS,
                 I.dwProductVersionLS);
    auto Word = [&F](const char *Key) {
        return std::uint32_t(F.value(QLatin1String(Key)).toInteger() & 0xFFFFFFFF);
    };
    I.dwFileFlagsMask = Word("FileFlagsMask");
    I.dwFileFlags = Word("FileFlags");
    I.dwFileOS = Word("FileOS");
    I.dwFileType = Word("FileType");
    I.dwFileSubtype = Word("FileSubtype");
    // FileDate is one 64-bit number, split into its high and low words.
    const auto Date = std::uint64_t(F.value(QLatin1String("FileDate")).toInteger());
    I.dwFileDateMS = std::uint32_t(Date >> 32);
    I.dwFileDateLS = std::uint32_t(Date & 0xFFFFFFFF);
    QByteArray B;
    // The fields are written one by one in declared order, 13 words or 52 bytes. The layout
    // therefore does not depend on struct padding or host byte order.
    for (std::uint32_t W : {I.dwSignature, I.dwStrucVersion, I.dwFileVersionMS, I.dwFileVersionLS,
                            I.dwProductVersionMS, I.dwProductVersionLS, I.dwFileFlagsMask,
                            I.dwFileFlags, I.dwFileOS, I.dwFileType, I.dwFileSubtype,
                            I.dwFileDateMS, I.dwFileDateLS})
        Put32(B, W);
    return B;
}

// Base points at the node's header, and both offsets are relative to it. After ParseNode succeeds,
// both offsets are within Length.
struct TNode
{
    const unsigned char *Base = nullptr;
    std::uint32_t Length = 0;
    std::uint32_t ValueLength = 0;
    std::uint16_t Type = 0;
    const char *Key = nullptr;
    std::uint32_t ValueOffset = 0;
    std::uint32_t ChildOffset = 0;
};

// Reads the node at P, of which Avail bytes belong to the enclosing node.
bool ParseNode(const unsigned char *P, std::uint32_t Avail, TNode &N)
{
    if (Avail < NodeHeader)
        return false;
    N.Base = P;
    N.Length = Read16(P);
    N.ValueLength = Read16(P + 2);
    N.Type = Read16(P + 4);
    // A node shorter than its header, or longer than the room left in its parent, is rejected.
    if (N.Length < NodeHeader || N.Length > Avail)
        return false;
    // The key must end inside the node.
    const void *End = std::memchr(P + NodeHeader, 0, N.Length - NodeHeader);
    if (!End)
        return false;
    N.Key = reinterpret_cast<const char *>(P + NodeHeader);
    const auto KeyEnd = std::uint32_t(static_cast<const unsigned char *>(End) - P) + 1;
    N.ValueOffset = Align4(KeyEnd);
    // With no value, the aligned offset may lie past a node that ends right after its key, so it
    // is clamped to Length. Otherwise the value must end inside the node. Comparing with Length -
    // ValueOffset after the first test avoids an overflowing sum.
    if (N.ValueLength == 0) {
        N.ValueOffset = std::min(N.ValueOffset, N.Length);
    } else if (N.ValueOffset > N.Length || N.ValueLength > N.Length - N.ValueOffset) {
        return false;
    }
    // Children start at the boundary after the value, clamped so a node without children has
    // ChildOffset equal to Length.
    N.ChildOffset = std::min(Align4(N.ValueOffset + N.ValueLength), N.Length);
    return true;
}

bool SameKey(const char *A, const QByteArray &B)
{
    // Keys match with case ignored.
    return qstricmp(A, B.constData()) == 0;
}

} // namespace

QJsonObject ReadVersionRecord(const char *Path)
{
    // A null or empty path gives an empty record.
    if (!Path || !*Path)
        return {};
    // A relative path (as the module was opened) is taken from the current
    // folder, not searched for along the plugin paths.
    const QString File = QFileInfo(QString::fromLocal8Bit(Path)).absoluteFilePath();
    // QPluginLoader reads the metadata without loading the library. A file that is not a plugin
    // gives empty metadata and so an empty record.
    const QJsonObject Meta = QPluginLoader(File).metaData();
    return Meta.value(QLatin1String("MetaData")).toObject().value(QLatin1String("VersionInfo")).toObject();
}

QByteArray BuildVersionBlock(const QJsonObject &Record)
{
    if (Record.isEmpty())
        return {};
    std::vector<QByteArray> Top;
    QByteArray Node;

    // QJsonObject iterates its keys in sorted order, so tables and entries are laid out in key
    // order.
    const QJsonObject Strings = Record.value(QLatin1String("StringFileInfo")).toObject();
    std::vector<QByteArray> Tables;
    for (auto T = Strings.begin(); T != Strings.end(); ++T) {
        std::vector<QByteArray> Entries;
        const QJsonObject Table = T.value().toObject();
        for (auto E = Table.begin(); E != Table.end(); ++E) {
            // Texts are stored as UTF-8 with a NUL appended, so their value length counts the NUL.
            QByteArray Value = E.value().toString().toUtf8();
            Value.append('\0');
            // Any node too large for 16 bits makes the whole block empty, never a partial block.
            if (!MakeNode(Node, E.key().toUtf8(), Value, NodeText, {}))
                return {};
            Entries.push_back(Node);
        }
        if (!MakeNode(Node, T.key().toUtf8(), {}, NodeText, Entries))
            return {};
        Tables.push_back(Node);
    }
    // An absent or empty StringFileInfo adds no node.
    if (!Tables.empty()) {
        if (!MakeNode(Node, "StringFileInfo", {}, NodeText, Tables))
            return {};
        Top.push_back(Node);
    }

    const QJsonArray Translation =
        Record.value(QLatin1String("VarFileInfo")).toObject().value(QLatin1String("Translation")).toArray();
    if (!Translation.isEmpty()) {
        QByteArray Words;
        // Each entry is stored as a 16-bit little-endian word with its upper bits dropped, so
        // [1033, 1252] gives four bytes.
        for (const QJsonValue &W : Translation) {
            const auto V = std::uint32_t(W.toInteger());
            Words.append(char(V & 0xFF));
            Words.append(char((V >> 8) & 0xFF));
        }
        QByteArray Var;
        if (!MakeNode(Var, "Translation", Words, NodeBinary, {})
            || !MakeNode(Node, "VarFileInfo", {}, NodeText, {Var}))
            return {};
        Top.push_back(Node);
    }

    // Without FixedFileInfo the root value is empty, and a "\" query on the block fails.
    QByteArray Fixed;
    if (Record.contains(QLatin1String("FixedFileInfo")))
        Fixed = FixedInfoBytes(Record.value(QLatin1String("FixedFileInfo")).toObject());
    QByteArray Root;
    if (!MakeNode(Root, "VS_VERSION_INFO", Fixed, NodeBinary, Top))
        return {};
    return Root;
}

namespace {

QByteArray ModuleBlock()
{
    if (!ModuleRecord)
        return {};
    // The text is parsed on every call. Text that is not a JSON object gives an empty record and
    // so no block.
    const QJsonObject Meta = QJsonDocument::fromJson(QByteArray(ModuleRecord)).object();
    return BuildVersionBlock(Meta.value(QLatin1String("VersionInfo")).toObject());
}

bool CopyBlock(const QByteArray &Block, std::uint32_t Length, void *Data)
{
    // Fails on an empty block, on null Data, or when Length is smaller than the block. Only the
    // block's own bytes are written.
    if (Block.isEmpty() || !Data || Length < std::uint32_t(Block.size()))
        return false;
    std::memcpy(Data, Block.constData(), std::size_t(Block.size()));
    return true;
}

} // namespace

void SetModuleVersionRecord(const char *Json)
{
    // Only the pointer is kept; the text is not copied.
    ModuleRecord = Json;
}

std::uint32_t GetModuleVersionInfoSize()
{
    return std::uint32_t(ModuleBlock().size());
}

bool GetModuleVersionInfo(std::uint32_t Length, void *Data)
{
    return CopyBlock(ModuleBlock(), Length, Data);
}

std::uint32_t GetFileVersionInfoSize(const char *Path, std::uint32_t *Handle)
{
    if (Handle)
        *Handle = 0;
    return std::uint32_t(BuildVersionBlock(ReadVersionRecord(Path)).size());
}

// The handle is not used.
bool GetFileVersionInfo(const char *Path, std::uint32_t, std::uint32_t Length, void *Data)
{
    return CopyBlock(BuildVersionBlock(ReadVersionRecord(Path)), Length, Data);
}

bool VerQueryValue(const void *Block, const char *SubBlock, void **Buffer, std::uint32_t *Length,
                   std::uint16_t *Type)
{
    // Outputs are reset right after this check, so a failed lookup leaves them null, 0 and binary.
    if (!Block || !SubBlock || !Buffer || !Length)
        return false;
    *Buffer = nullptr;
    *Length = 0;
    if (Type)
        *Type = NodeBinary;
    const auto *P = static_cast<const unsigned char *>(Block);
    TNode Node;
    // The root's own first word bounds it, which is why the block must be at least 2 bytes long
    // and as long as that word says.
    if (!ParseNode(P, Read16(P), Node))
        return false;

    // Empty parts are skipped, so "\" and "" both name the root, and "\A\\B" is the same as
    // "\A\B".
    const QList<QByteArray> Parts = QByteArray(SubBlock).split('\\');
    bool Root = true;
    for (const QByteArray &Part : Parts) {
        if (Part.isEmpty())
            continue;
        Root = false;
        bool Found = false;
        std::uint32_t At = Node.ChildOffset;
        // The scan stops when fewer than a header's bytes remain. One malformed child fails the
        // whole query instead of being skipped.
        while (At + NodeHeader <= Node.Length) {
            TNode Child;
            if (!ParseNode(Node.Base + At, Node.Length - At, Child))
                return false;
            if (SameKey(Child.Key, Part)) {
                Node = Child;
                Found = true;
                break;
            }
            At += Align4(Child.Length);
        }
        if (!Found)
            return false;
    }

    const unsigned char *Value = Node.Base + Node.ValueOffset;
    // The root answers only with a value of at least 52 bytes that starts with the signature. A
    // binary value below the root is returned as it is.
    if (Root) {
        std::uint32_t Signature = 0;
        if (Node.ValueLength < sizeof(TFixedFileInfo))
            return false;
        std::memcpy(&Signature, Value, sizeof Signature);
        if (Signature != FixedFileInfoSignature)
            return false;
    } else if (Node.Type == NodeText) {
        static const char Empty[] = "";
        // An empty text points at a static empty string, so the caller still finds a NUL.
        if (Node.ValueLength == 0)
            Value = reinterpret_cast<const unsigned char *>(Empty);
        else if (!std::memchr(Value, 0, Node.ValueLength))
            return false; // a text that runs off its node
    }
    *Buffer = const_cast<unsigned char *>(Value);
    *Length = Node.ValueLength;
    if (Type)
        *Type = Node.Type;
    return true;
}

} // namespace LumitraVersion
