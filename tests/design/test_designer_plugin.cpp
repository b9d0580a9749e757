// The plugin as Qt Designer, QUiLoader and uic meet it.
#include "Lumitra.h"
#include "ModalCloser.h"
#include "ui_ClockForm.h"

#include <QtCore/QBuffer>
#include <QtCore/QJsonObject>
#include <QtCore/QPluginLoader>
#include <QtCore/QTemporaryDir>
#include <QtCore/QXmlStreamReader>
#include <QtDesigner/QDesignerComponents>
#include <QtDesigner/QDesignerFormEditorInterface>
#include <QtDesigner/QDesignerFormWindowCursorInterface>
#include <QtDesigner/QDesignerFormWindowInterface>
#include <QtDesigner/QDesignerFormWindowManagerInterface>
#include <QtDesigner/QDesignerIntegration>
#include <QtDesigner/QDesignerPropertyEditorInterface>
#include <QtDesigner/QDesignerWidgetBoxInterface>
#include <QtDesigner/QDesignerObjectInspectorInterface>
#include <QtDesigner/QDesignerActionEditorInterface>
#include <QtWidgets/QMainWindow>
#include <QtDesigner/QDesignerTaskMenuExtension>
#include <QtDesigner/QExtensionManager>
#include <QtTest/QTest>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QtUiTools/QUiLoader>
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <functional>
#include <memory>

namespace {

// Follows Keys one level at a time. A missing key or a value that is not an object gives an empty
// object, so a wrong path shows up later as empty strings, not as a crash here.
QJsonObject Path(QJsonObject O, std::initializer_list<const char *> Keys)
{
    for (const char *K : Keys)
        O = O.value(QLatin1String(K)).toObject();
    return O;
}

// QPluginLoader::metaData reads the JSON embedded in the plugin file without loading the library.
// MetaDataReadableWithoutLoading checks this.
QJsonObject PluginMetaData()
{
    return QPluginLoader(QStringLiteral(LUMITRA_DLIB_PATH)).metaData();
}

// The loader goes out of scope, but QPluginLoader's destructor does not unload the library, so the
// returned interface stays usable.
QDesignerCustomWidgetInterface *LumitraWidget()
{
    QPluginLoader Loader(QStringLiteral(LUMITRA_DLIB_PATH));
    auto *Collection = qobject_cast<QDesignerCustomWidgetCollectionInterface *>(Loader.instance());
    if (!Collection)
        return nullptr;
    const auto Widgets = Collection->customWidgets();
    // Null unless the collection offers exactly one widget, so a second entry in the collection
    // makes every test that uses this fail at its ASSERT_NE.
    return Widgets.size() == 1 ? Widgets.front() : nullptr;
}

// What the About box of the plugin shows, composed from its record.
struct TAboutTexts
{
    // Title, the two lines of product name and version, and the longer info block, in the order
    // the About box shows them.
    QString Title, ProductName, ProductInfo;
};

TAboutTexts ExpectedAbout()
{
    const QJsonObject S = Path(PluginMetaData(), {"MetaData", "VersionInfo", "StringFileInfo", "040904E4"});
    auto Item = [&S](const char *Key) { return S.value(QLatin1String(Key)).toString(); };
    return {Item("InternalName"),
            Item("ProductName") + "\nVersion " + Item("ProductVersion") + " (Build " + Item("FileVersion") + ")",
            Item("LegalCopyright") + "\n\n" + Item("LegalTrademarks") + "\n\n" + Item("FileDescription")
                + "\n\nOriginal File Name : " + Item("OriginalFilename")};
}

// Each text is checked both against a literal and against the record. A change to the record
// alone, or to how the box composes its texts, fails.
void ExpectDesignAbout(const TModalCloser::TSeen &Seen)
{
    const TAboutTexts E = ExpectedAbout();
    EXPECT_EQ(Seen.ClassName, QStringLiteral("TFormLumitraAbout"));
    EXPECT_EQ(Seen.Title, QStringLiteral("LumitraDLib"));
    EXPECT_EQ(Seen.Title, E.Title);
    EXPECT_TRUE(Seen.ProductName.endsWith(QStringLiteral("\nVersion 1.0 (Build 1.0.1.2)")))
        << Seen.ProductName.toStdString();
    EXPECT_EQ(Seen.ProductName, E.ProductName);
    EXPECT_EQ(Seen.ProductInfo, E.ProductInfo);
    EXPECT_TRUE(Seen.ProductInfo.endsWith(QStringLiteral("\n\nOriginal File Name : libLumitraDLib.so")));
    // The seen widget must already be null, meaning the box was closed and gone before the check.
    EXPECT_TRUE(Seen.Widget.isNull());
}

// Every property a form changes, with the value it sets, in declared order.
const std::vector<std::pair<const char *, QVariant>> &ChangedProperties()
{
    // The order is part of the test: SavedFormHoldsChangedPropertiesInOrderAndNoAbout expects
    // Designer to write the properties in this order after geometry. Enums are held as plain ints
    // because ExpectChangedProperties compares them with toInt. Active is absent on purpose; the
    // helper checks that it stays false.
    static const std::vector<std::pair<const char *, QVariant>> P = {
        {"FramesPerSecond", 30},
        {"ClockStyle", int(TLumitra::csTwistedClock)},
        {"ClockHourStyle", int(TLumitra::hs12HourTime)},
        {"PixDistance", 20},
        {"PixelAngle", 8},
        {"ClockRadius", 30},
        {"ClockDistance", 12000},
        {"RotX", 1.5},
        {"RotY", 2.25},
        {"RotZ", -0.5},
        {"IRotX", 10},
        {"IRotY", 20},
        {"IRotZ", 45},
        {"ClockColor", QColor(255, 16, 32)},
        {"ImageSourcePointX", 3},
        {"ImageSourcePointY", -4},
        {"Stretched", true},
        {"Priority", int(LumitraHost::tpHigher)},
        {"FitToSize", true},
    };
    return P;
}

// An ASSERT here returns only from this helper, and the caller goes on. Colours compare as QColor,
// doubles with EXPECT_DOUBLE_EQ, and everything else through toInt, so enum properties match the
// ints in the list.
void ExpectChangedProperties(const QObject *Clock, const char *Where)
{
    ASSERT_NE(Clock, nullptr) << Where;
    EXPECT_STREQ(Clock->metaObject()->className(), "TLumitra") << Where;
    for (const auto &[Name, Value] : ChangedProperties()) {
        const QVariant Got = Clock->property(Name);
        if (Value.typeId() == QMetaType::QColor)
            EXPECT_EQ(Got.value<QColor>(), Value.value<QColor>()) << Where << " " << Name;
        else if (Value.typeId() == QMetaType::Double)
            EXPECT_DOUBLE_EQ(Got.toDouble(), Value.toDouble()) << Where << " " << Name;
        else
            EXPECT_EQ(Got.toInt(), Value.toInt()) << Where << " " << Name;
    }
    // 256 is major 1 in the high byte and minor 0 in the low byte (1 << 8).
    EXPECT_EQ(Clock->property("About").toInt(), 256) << Where;
    // No form in these tests switches the clock on, so it must come out inactive.
    EXPECT_FALSE(Clock->property("Active").toBool()) << Where;
}

// The plugin paths are cleared first, so only the plugin in LUMITRA_PLUGIN_DIR can supply
// TLumitra, not one installed elsewhere. On failure it returns null with the loader's error
// attached. A loaded form is owned by Parent.
QWidget *LoadWithUiLoader(const QByteArray &Ui, QWidget *Parent)
{
    QUiLoader Loader;
    Loader.clearPluginPaths();
    Loader.addPluginPath(QStringLiteral(LUMITRA_PLUGIN_DIR));
    QBuffer Buffer;
    Buffer.setData(Ui);
    Buffer.open(QIODevice::ReadOnly);
    QWidget *Form = Loader.load(&Buffer, Parent);
    EXPECT_NE(Form, nullptr) << Loader.errorString().toStdString();
    return Form;
}

// An unreadable file gives an empty array, so the loader that gets it fails with its own error
// rather than this helper.
QByteArray ReadFile(const QString &Path)
{
    QFile F(Path);
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

// The names of the properties written for the widget of class ClassName.
QStringList SavedProperties(const QString &Xml, const QString &ClassName)
{
    QStringList Names;
    QXmlStreamReader R(Xml);
    // Depth counts open elements. WidgetDepth is the depth of the matching widget, or -1 outside
    // it, and only property elements directly inside it are collected. In a saved form, ui is
    // depth 1, Form depth 2, TLumitra depth 3, and its properties depth 4, while deeper elements
    // such as rect inside geometry are ignored.
    int Depth = 0, WidgetDepth = -1;
    while (!R.atEnd()) {
        R.readNext();
        if (R.isStartElement()) {
            ++Depth;
            if (R.name() == QLatin1String("widget") && R.attributes().value("class") == ClassName)
                WidgetDepth = Depth;
            else if (WidgetDepth > 0 && Depth == WidgetDepth + 1 && R.name() == QLatin1String("property"))
                Names << R.attributes().value("name").toString();
        } else if (R.isEndElement()) {
            // At the widget's own end element Depth still equals its depth, so the match is
            // cleared before the decrement.
            if (Depth == WidgetDepth)
                WidgetDepth = -1;
            --Depth;
        }
    }
    return Names;
}

// The form editor is built once, on first use, and shared by every test in the process along with
// its main window.
QDesignerFormEditorInterface *Designer()
{
    static QDesignerFormEditorInterface *Core = [] {
        QDesignerComponents::initializeResources();
        QDesignerFormEditorInterface *C = QDesignerComponents::createFormEditor(nullptr);
        QDesignerComponents::initializePlugins(C);
        // The parts of Designer's main window that the form editor reaches.
        auto *Main = new QMainWindow;
        // The form editor reaches these panels through the top-level window, so each is created
        // with Main as its parent.
        C->setTopLevel(Main);
        C->setWidgetBox(QDesignerComponents::createWidgetBox(C, Main));
        C->setPropertyEditor(QDesignerComponents::createPropertyEditor(C, Main));
        C->setObjectInspector(QDesignerComponents::createObjectInspector(C, Main));
        C->setActionEditor(QDesignerComponents::createActionEditor(C, Main));
        // The integration has the core as its QObject parent, so the core owns it.
        new QDesignerIntegration(C, C);
        return C;
    }();
    return Core;
}

} // namespace

TEST(Plugin, MetaDataReadableWithoutLoading)
{
    QPluginLoader Loader(QStringLiteral(LUMITRA_DLIB_PATH));
    const QJsonObject Meta = Loader.metaData();
    EXPECT_FALSE(Loader.isLoaded());
    // The IID is Qt Designer's collection interface, which is what lets LumitraWidget cast the
    // instance.
    EXPECT_EQ(Meta["IID"].toString(), QStringLiteral("org.qt-project.Qt.QDesignerCustomWidgetCollectionInterface"));
    const QJsonObject Data = Meta["MetaData"].toObject();
    EXPECT_EQ(Data["Description"].toString(), QStringLiteral("Lumitra Designtime Library"));
    const QJsonObject Fixed = Path(Data, {"VersionInfo", "FixedFileInfo"});
    EXPECT_EQ(Fixed["FileVersion"].toString(), QStringLiteral("1.0.1.2"));
    EXPECT_EQ(Fixed["ProductVersion"].toString(), QStringLiteral("1.0.1.2"));
    EXPECT_EQ(Fixed["FileFlagsMask"].toInt(), 0x3F);
    EXPECT_EQ(Fixed["FileFlags"].toInt(), 0);
    EXPECT_EQ(Fixed["FileOS"].toInt(), 4);
    EXPECT_EQ(Fixed["FileType"].toInt(), 2);
    const QJsonObject S = Path(Data, {"VersionInfo", "StringFileInfo", "040904E4"});
    // QJsonObject returns its keys sorted, so this exact list also fails on any key added to or
    // dropped from the record.
    EXPECT_EQ(S.keys(), QStringList({"Comments", "CompanyName", "FileDescription", "FileVersion", "InternalName",
                                     "LegalCopyright", "LegalTrademarks", "OriginalFilename", "ProductName",
                                     "ProductVersion"}));
    EXPECT_EQ(S["Comments"].toString(), QStringLiteral("Vantorel"));
    EXPECT_EQ(S["ProductName"].toString(), QStringLiteral("Lumitra Component Designtime Library"));
    EXPECT_EQ(S["ProductVersion"].toString(), QStringLiteral("1.0"));
}

TEST(Plugin, CollectionOffersTLumitra)
{
    QDesignerCustomWidgetInterface *W = LumitraWidget();
    ASSERT_NE(W, nullptr);
    EXPECT_EQ(W->name(), QStringLiteral("TLumitra"));
    EXPECT_EQ(W->group(), QStringLiteral("Vantorel"));
    EXPECT_EQ(W->includeFile(), QStringLiteral("Lumitra.h"));
    EXPECT_FALSE(W->isContainer());
    EXPECT_EQ(W->icon().availableSizes(), QList<QSize>{QSize(24, 24)});
    EXPECT_TRUE(W->toolTip().contains(QStringLiteral("Lumitra Version 1.0")));
    EXPECT_TRUE(W->whatsThis().contains(QStringLiteral("About: Lumitra Version 1.0")));
    const QString Dom = W->domXml();
    EXPECT_TRUE(Dom.contains(QStringLiteral("<widget class=\"TLumitra\" name=\"Lumitra\">")));
    // The 128 by 128 geometry in domXml is also the size createWidget gives, as checked below.
    EXPECT_TRUE(Dom.contains(QStringLiteral("<width>128</width><height>128</height>")));

    QWidget Parent;
    QWidget *Clock = W->createWidget(&Parent);
    ASSERT_NE(Clock, nullptr);
    EXPECT_STREQ(Clock->metaObject()->className(), "TLumitra");
    EXPECT_EQ(Clock->parentWidget(), &Parent);
    EXPECT_EQ(Clock->size(), QSize(128, 128));
}

// What a user of Designer sees first: the clock in the widget box, in its
// group, made from the plugin's own XML.
TEST(Plugin, WidgetBoxListsTheClockInItsGroup)
{
    QDesignerWidgetBoxInterface *Box = Designer()->widgetBox();
    ASSERT_NE(Box, nullptr);
    Box->load();
    QStringList Found;
    // Every category that lists TLumitra is collected, so a duplicate entry or one in the wrong
    // group makes the list differ from the single expected group.
    for (int C = 0; C < Box->categoryCount(); ++C) {
        const QDesignerWidgetBoxInterface::Category Category = Box->category(C);
        for (int W = 0; W < Category.widgetCount(); ++W)
            if (Category.widget(W).name() == QLatin1String("TLumitra"))
                Found << Category.name();
    }
    EXPECT_EQ(Found, QStringList{QStringLiteral("Vantorel")});
}

// The resource path stays the same while the default locale changes. Qt's resource system picks
// the locale-specific variant at lookup time, so the German and English loads differ.
TEST(Plugin, PaletteBitmapFollowsTheLocale)
{
    QDesignerCustomWidgetInterface *W = LumitraWidget();
    ASSERT_NE(W, nullptr);
    const QLocale Saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QImage Neutral = QImage(QStringLiteral(":/LumitraDLib/TLUMITRA.bmp"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QImage English = QImage(QStringLiteral(":/LumitraDLib/TLUMITRA.bmp"));
    // The locale is restored before any ASSERT, so a failing size check cannot leave later tests
    // under another locale.
    QLocale::setDefault(Saved);
    ASSERT_EQ(Neutral.size(), QSize(24, 24));
    ASSERT_EQ(English.size(), QSize(24, 24));
    EXPECT_EQ(Neutral.format(), QImage::Format_Indexed8);
    EXPECT_EQ(Neutral.colorCount(), 256);
    EXPECT_NE(Neutral.colorTable(), English.colorTable());
    EXPECT_NE(Neutral.convertToFormat(QImage::Format_RGB32), English.convertToFormat(QImage::Format_RGB32));
    const QImage About(QStringLiteral(":/LumitraDLib/TLUMITRA48.bmp"));
    EXPECT_EQ(About.size(), QSize(48, 48));
    EXPECT_EQ(About.depth(), 32); // read as RGB32 from 24 bits
}

// The same .ui file goes through uic's generated setupUi and through QUiLoader at run time; both
// must apply every property and the geometry.
TEST(Plugin, UicAndUiLoaderApplyEveryChangedProperty)
{
    QWidget Host;
    Ui::ClockForm Ui;
    Ui.setupUi(&Host);
    ExpectChangedProperties(Ui.Lumitra, "uic");
    EXPECT_EQ(Ui.Lumitra->geometry(), QRect(10, 20, 150, 140));

    QWidget *Loaded = LoadWithUiLoader(ReadFile(QStringLiteral(LUMITRA_CLOCKFORM_UI)), &Host);
    ASSERT_NE(Loaded, nullptr);
    QWidget *Clock = Loaded->findChild<QWidget *>(QStringLiteral("Lumitra"));
    ExpectChangedProperties(Clock, "QUiLoader");
    EXPECT_EQ(Clock->geometry(), QRect(10, 20, 150, 140));
}

// The About box of a plugin opened by a relative path shows the record of the
// module that was loaded, whatever the working folder and the files at that
// path become afterwards.
TEST(Plugin, AboutBoxShowsTheRecordOfTheLoadedModule)
{
    QTemporaryDir Temp;
    ASSERT_TRUE(Temp.isValid());
    const QDir Root(Temp.path());
    for (const char *Dir : {"loaded/plugin", "other/plugin", "empty"})
        ASSERT_TRUE(Root.mkpath(QLatin1String(Dir)));
    const QString Loaded = Root.filePath(QStringLiteral("loaded/plugin/libLumitraDLib.so"));
    const QString Other = Root.filePath(QStringLiteral("other/plugin/libLumitraDLib.so"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(LUMITRA_DLIB_PATH), Loaded));
    // Another build of the plugin: the same file with another version.
    QByteArray Bytes = ReadFile(QStringLiteral(LUMITRA_DLIB_PATH));
    // Without at least one occurrence, the "other" plugin would be identical to the loaded one,
    // and its steps would prove nothing.
    ASSERT_GT(Bytes.count("1.0.1.2"), 0);
    Bytes.replace("1.0.1.2", "9.9.9.9");
    QFile Out(Other);
    ASSERT_TRUE(Out.open(QIODevice::WriteOnly));
    ASSERT_EQ(Out.write(Bytes), Bytes.size());
    Out.close();

    const QString Saved = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(Root.filePath(QStringLiteral("loaded"))));
    // dlopen keeps the relative name; QPluginLoader would make it absolute.
    void *Handle = dlopen("plugin/libLumitraDLib.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(Handle, nullptr) << dlerror();
    // qt_plugin_instance is the entry point a Qt plugin exports, and calling it gives the plugin's
    // root object, just as QPluginLoader::instance would.
    auto *Instance = reinterpret_cast<QObject *(*)()>(dlsym(Handle, "qt_plugin_instance"));
    ASSERT_NE(Instance, nullptr);
    auto *Collection = qobject_cast<QDesignerCustomWidgetCollectionInterface *>(Instance());
    ASSERT_NE(Collection, nullptr);
    ASSERT_EQ(Collection->customWidgets().size(), 1);
    QDesignerCustomWidgetInterface *W = Collection->customWidgets().front();
    // Just the part of Designer the plugin's task menu needs.
    struct TCore : QDesignerFormEditorInterface
    {
        // The plugin gets this core through initialize, and the task menu is then looked up
        // through its extension manager.
        TCore() { setExtensionManager(new QExtensionManager(this)); }
    } Core;
    W->initialize(&Core);
    std::unique_ptr<QWidget> Clock(W->createWidget(nullptr));
    ASSERT_NE(Clock, nullptr);
    auto *Menu = qt_extension<QDesignerTaskMenuExtension *>(Core.extensionManager(), Clock.get());
    ASSERT_NE(Menu, nullptr);

    // Applied in turn; after each the verb opens the box of the loaded module.
    const struct
    {
        const char *Name;
        std::function<bool()> Change;
    } Steps[] = {
        {"as loaded", [] { return true; }},
        {"working folder without the plugin", [&] { return QDir::setCurrent(Root.filePath(QStringLiteral("empty"))); }},
        {"another plugin at the same relative path",
         [&] { return QDir::setCurrent(Root.filePath(QStringLiteral("other"))); }},
        {"file replaced after loading",
         [&] {
             return QDir::setCurrent(Root.filePath(QStringLiteral("loaded"))) && QFile::remove(Loaded)
                    && QFile::rename(Other, Loaded);
         }},
        {"file removed", [&] { return QFile::remove(Loaded); }},
    };
    // The steps build on each other in order. "File replaced" renames the other copy over the
    // loaded path, and "file removed" then deletes that path. A failing file or folder change
    // stops the test at ASSERT_TRUE.
    for (const auto &S : Steps) {
        SCOPED_TRACE(S.Name);
        ASSERT_TRUE(S.Change());
        // A fresh closer per step, so each trigger must produce exactly one dialog.
        TModalCloser Closer;
        Menu->taskActions().front()->trigger();
        ASSERT_EQ(Closer.Seen.size(), 1u);
        ExpectDesignAbout(Closer.Seen.front());
    }
    // Later tests expect the working folder as it was before this test.
    QDir::setCurrent(Saved);
}

class DesignerForm : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Core = Designer();
        ASSERT_NE(Core, nullptr);
        QDesignerCustomWidgetInterface *W = LumitraWidget();
        ASSERT_NE(W, nullptr);
        // Put a TLumitra on a form the way a drop from the widget box does:
        // with the plugin's own description of a new instance.
        QString Dom = W->domXml();
        const int Start = Dom.indexOf(QStringLiteral("<widget"));
        // 9 is the length of "</widget>", so the slice runs from the first widget tag through the
        // last closing tag.
        const int End = Dom.lastIndexOf(QStringLiteral("</widget>")) + 9;
        const QString Form = QStringLiteral(
                                 "<ui version=\"4.0\"><class>Form</class>"
                                 "<widget class=\"QWidget\" name=\"Form\"><property name=\"geometry\"><rect><x>0</x>"
                                 "<y>0</y><width>400</width><height>300</height></rect></property>%1</widget></ui>")
                                 .arg(Dom.mid(Start, End - Start));
        // createFormWindow is given no parent; TearDown deletes the window, and the clock with it,
        // since the clock is its child.
        Window = Core->formWindowManager()->createFormWindow(nullptr);
        ASSERT_NE(Window, nullptr);
        Window->setContents(Form);
        Core->formWindowManager()->setActiveFormWindow(Window);
        // Left hidden: Designer shows form windows only inside its own
        // main window.
        Window->resize(400, 300);
        Clock = Window->mainContainer()->findChild<QWidget *>(QStringLiteral("Lumitra"));
        ASSERT_NE(Clock, nullptr);
    }
    void TearDown() override { delete Window; }

    QDesignerFormEditorInterface *Core = nullptr;
    QDesignerFormWindowInterface *Window = nullptr;
    QWidget *Clock = nullptr;
};

TEST_F(DesignerForm, TaskMenuShowsTheVerbAndTheAboutProperty)
{
    EXPECT_STREQ(Clock->metaObject()->className(), "TLumitra");
    auto *Menu = qt_extension<QDesignerTaskMenuExtension *>(Core->extensionManager(), Clock);
    ASSERT_NE(Menu, nullptr);
    const QList<QAction *> Actions = Menu->taskActions();
    // Two verbs, plus the preferred edit action checked below; all three must open the same About
    // box.
    ASSERT_EQ(Actions.size(), 2);
    EXPECT_EQ(Actions[0]->text(), QStringLiteral("About Lumitra ..."));
    EXPECT_EQ(Actions[1]->text(), QStringLiteral("About: Lumitra Version 1.0 ..."));
    ASSERT_NE(Menu->preferredEditAction(), nullptr);

    TModalCloser Closer;
    Actions[0]->trigger();
    Actions[1]->trigger();
    Menu->preferredEditAction()->trigger();
    ASSERT_EQ(Closer.Seen.size(), 3u);
    for (const auto &S : Closer.Seen)
        ExpectDesignAbout(S);
}

TEST_F(DesignerForm, DoubleClickOpensTheAboutBox)
{
    // The clock is made the only selection first, so the double-click lands on a selected widget,
    // as in Designer.
    Window->clearSelection(false);
    Window->selectWidget(Clock, true);
    TModalCloser Closer;
    QTest::mouseDClick(Clock, Qt::LeftButton, {}, QPoint(20, 20));
    // The designer runs its default action from the event loop.
    for (int I = 0; I < 100 && Closer.Seen.empty(); ++I)
        QTest::qWait(20);
    ASSERT_EQ(Closer.Seen.size(), 1u);
    ExpectDesignAbout(Closer.Seen.front());
}

TEST_F(DesignerForm, SavedFormHoldsChangedPropertiesInOrderAndNoAbout)
{
    // Setting the properties through the form cursor, as the property editor does, makes Designer
    // record them as changed and therefore save them.
    for (const auto &[Name, Value] : ChangedProperties())
        Window->cursor()->setWidgetProperty(Clock, QString::fromLatin1(Name), Value);
    ExpectChangedProperties(Clock, "designer form");

    const QString Xml = Window->contents();
    // Designer writes geometry before the other changed properties, so it leads the expected list.
    QStringList Expected{QStringLiteral("geometry")};
    for (const auto &[Name, Value] : ChangedProperties())
        Expected << QString::fromLatin1(Name);
    EXPECT_EQ(SavedProperties(Xml, QStringLiteral("TLumitra")), Expected) << Xml.toStdString();
    // About is read-only and not stored, so it must not appear in the saved form.
    EXPECT_FALSE(Xml.contains(QStringLiteral("\"About\"")));
    EXPECT_TRUE(Xml.contains(QStringLiteral("<header>Lumitra.h</header>"))) << Xml.toStdString();

    // Saved and read again, by QUiLoader and by Designer itself.
    QWidget Host;
    QWidget *Loaded = LoadWithUiLoader(Xml.toUtf8(), &Host);
    ASSERT_NE(Loaded, nullptr);
    ExpectChangedProperties(Loaded->findChild<QWidget *>(QStringLiteral("Lumitra")), "QUiLoader of saved form");

    QDesignerFormWindowInterface *Again = Core->formWindowManager()->createFormWindow(nullptr);
    Again->setContents(Xml);
    ExpectChangedProperties(Again->mainContainer()->findChild<QWidget *>(QStringLiteral("Lumitra")),
                            "designer, reloaded");
    // Saving the reloaded form must give the same names in the same order.
    EXPECT_EQ(SavedProperties(Again->contents(), QStringLiteral("TLumitra")), Expected);
    delete Again;
}
