// The modal About box of the designer plugin: product, version and legal
// lines read from the plugin's own version record, beside the 48 x 48 clock
// bitmap. Its layout is the stored form TFormLumitraAbout.ui.
#pragma once

#include <QtWidgets/QDialog>
#include <cstdint>
#include <memory>
#include <string>

class QFrame;
class QLabel;
class QPushButton;
class TVersionInfoProbe;

class TFormLumitraAbout : public QDialog
{
    Q_OBJECT

public:
    // The twelve version texts of the module that contains this class, read
    // once at construction from the record compiled into that module; empty
    // where the record or a key is missing.
    class TVersionInfo
    {
    public:
        // Item numbers: eleven string keys, then the fixed-info summary
        // (flag words and file type, e.g. "Debug,Application").
        enum TVersionItem : int {
            viCompanyName,
            viFileDescription,
            viFileVersion,
            viInternalName,
            viLegalCopyright,
            viLegalTrademarks,
            viAuthor,
            viOriginalFilename,
            viProductName,
            viProductVersion,
            viComments,
            viFixedFileInfo,
        };
        static constexpr int ItemCount = 12;

        TVersionInfo();
        ~TVersionInfo();
        TVersionInfo(const TVersionInfo &) = delete;
        TVersionInfo &operator=(const TVersionInfo &) = delete;

        // Empty for an index outside 0..11, negative ones included.
        std::string GetItem(int Index) const;

        std::string CompanyName() const { return GetItem(viCompanyName); }
        std::string FileDescription() const { return GetItem(viFileDescription); }
        std::string FileVersion() const { return GetItem(viFileVersion); }
        std::string InternalName() const { return GetItem(viInternalName); }
        std::string LegalCopyright() const { return GetItem(viLegalCopyright); }
        std::string LegalTrademarks() const { return GetItem(viLegalTrademarks); }
        std::string Author() const { return GetItem(viAuthor); }
        std::string OriginalFilename() const { return GetItem(viOriginalFilename); }
        std::string ProductName() const { return GetItem(viProductName); }
        std::string ProductVersion() const { return GetItem(viProductVersion); }
        std::string Comments() const { return GetItem(viComments); }
        std::string FixedFileInfo() const { return GetItem(viFixedFileInfo); }

    private:
        friend class ::TVersionInfoProbe;

        // The record of the plugin file at ModulePath, without loading it.
        explicit TVersionInfo(const char *ModulePath);
        // Allocates Size bytes, lets Fill fill them and reads the items.
        template <class TFill> void Read(std::uint32_t Size, TFill Fill);
        std::string ReadItem(int Index) const;

        std::unique_ptr<char[]> FBuffer;
        std::string FItems[ItemCount];
    };

    TFormLumitraAbout();
    ~TFormLumitraAbout() override;

    // Shows the box modally; the result is the dialog's.
    int ShowModal();

    QLabel *ImageIcon = nullptr;
    QLabel *LabelProductName = nullptr;
    QLabel *LabelProductInfo = nullptr;
    QFrame *BevelBottomLine = nullptr;
    QPushButton *BitBtnOk = nullptr;

protected:
    void showEvent(QShowEvent *Event) override;

private:
    void CenterOnScreen();

    std::unique_ptr<TVersionInfo> FVersionInfo;
};
