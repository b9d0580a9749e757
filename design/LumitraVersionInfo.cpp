/*
 * Reads the About box's version items, from this module's compiled record or from a plugin file,
 * and turns each item into text once at construction. Both constructors hand Read a size and a
 * fill function. Read allocates the buffer, fills it and caches every item through ReadItem, which
 * queries the block with VerQueryValue. GetItem only returns the cached texts.
 */
#include "LumitraAboutForm.h"

#include "VersionApi.h"

#include <cstring>
#include <new>

namespace {

using TVersionInfo = TFormLumitraAbout::TVersionInfo;

// The string keys, by item number.
const char *const ItemKeys[TVersionInfo::viComments + 1] = {
    "CompanyName", "FileDescription", "FileVersion", "InternalName", "LegalCopyright", "LegalTrademarks",
    "Author", "OriginalFilename", "ProductName", "ProductVersion", "Comments",
};
// ItemKeys holds a key for every item up to viComments. The fixed part must be the last item,
// because it is read by "\" instead of by a key.
static_assert(TVersionInfo::viFixedFileInfo + 1 == TVersionInfo::ItemCount);

struct TFlagWord
{
    std::uint32_t Bit;
    const char *Word;
};

// Each word keeps its comma so words join directly. With mask 0x3F and flags 0x03 the text is
// "Debug,PreRelease," followed by the file type name.
const TFlagWord FlagWords[] = {
    {0x01, "Debug,"}, {0x10, "InfoInferred,"}, {0x04, "Patched,"},
    {0x02, "PreRelease,"}, {0x08, "PrivateBuild,"}, {0x20, "SpecialBuild,"},
};

// A type with no name here, 6 for one, gives an empty text.
const char *FileTypeName(std::uint32_t Type)
{
    switch (Type) {
    case 0: return "Unknown File Type";
    case 1: return "Application";
    case 2: return "Dynamic-Link Library";
    case 3: return "Device Driver";
    case 4: return "Font";
    case 5: return "Virtual Device";
    case 7: return "Static-Link Library";
    default: return "";
    }
}

} // namespace

TFormLumitraAbout::TVersionInfo::TVersionInfo()
{
    Read(LumitraVersion::GetModuleVersionInfoSize(),
         [](std::uint32_t Size, void *Data) { return LumitraVersion::GetModuleVersionInfo(Size, Data); });
}

TFormLumitraAbout::TVersionInfo::TVersionInfo(const char *ModulePath)
{
    std::uint32_t Handle = 0;
    // The size call sets Handle, and the lambda captures it by reference for the fill call.
    Read(LumitraVersion::GetFileVersionInfoSize(ModulePath, &Handle), [&](std::uint32_t Size, void *Data) {
        return LumitraVersion::GetFileVersionInfo(ModulePath, Handle, Size, Data);
    });
}

TFormLumitraAbout::TVersionInfo::~TVersionInfo() = default;

template <class TFill> void TFormLumitraAbout::TVersionInfo::Read(std::uint32_t Size, TFill Fill)
{
    // A size of 0 means no record: the buffer stays null and every item stays empty.
    if (Size == 0)
        return;
    // The allocation uses nothrow, so a block too large for memory leaves the items empty instead
    // of throwing.
    FBuffer.reset(new (std::nothrow) char[Size]);
    // When filling fails, the items stay empty even though the buffer exists.
    if (!FBuffer || !Fill(Size, FBuffer.get()))
        return;
    for (int I = 0; I < ItemCount; ++I)
        FItems[I] = ReadItem(I);
}

std::string TFormLumitraAbout::TVersionInfo::GetItem(int Index) const
{
    // The unsigned cast turns a negative index into a large one, so one comparison rejects both
    // ends.
    return unsigned(Index) < unsigned(ItemCount) ? FItems[Index] : std::string();
}

std::string TFormLumitraAbout::TVersionInfo::ReadItem(int Index) const
{
    if (!FBuffer)
        return {};
    void *Value = nullptr;
    std::uint32_t Length = 0;
    std::uint16_t Type = LumitraVersion::NodeBinary;
    if (Index == viFixedFileInfo) {
        LumitraVersion::TFixedFileInfo Info;
        // The length check comes before the copy, so a short root value is never read past its
        // end. memcpy also avoids reading the struct through an unaligned pointer.
        if (!LumitraVersion::VerQueryValue(FBuffer.get(), "\\", &Value, &Length) || Length < sizeof Info)
            return {};
        std::memcpy(&Info, Value, sizeof Info);
        std::string Result;
        // A flag counts only when it is set in both the mask and the flags.
        for (const TFlagWord &F : FlagWords)
            if ((Info.dwFileFlagsMask & F.Bit) && (Info.dwFileFlags & F.Bit))
                Result += F.Word;
        return Result + FileTypeName(Info.dwFileType);
    }
    if (Index < 0 || Index > viComments)
        return {};
    const std::string Path = std::string("\\StringFileInfo\\040904E4\\") + ItemKeys[Index];
    // Only a text node is read, and only within the length it states: a
    // damaged block may put a binary value, or no NUL, at the key's place.
    if (!LumitraVersion::VerQueryValue(FBuffer.get(), Path.c_str(), &Value, &Length, &Type)
        || Type != LumitraVersion::NodeText)
        return {};
    const char *Text = static_cast<const char *>(Value);
    const void *Nul = std::memchr(Text, 0, Length);
    // The text ends at the first NUL, or after Length bytes if there is none.
    return std::string(Text, Nul ? std::size_t(static_cast<const char *>(Nul) - Text) : Length);
}
