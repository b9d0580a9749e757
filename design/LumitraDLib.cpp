/*
 * Publishes every registered palette component to Qt Designer as a custom widget and gives
 * instances of those components on a form a task menu of editor commands. TLumitraWidgetCollection
 * runs the registration once per process and wraps each palette entry in a TComponentWidget. That
 * widget reports name, group, header, icon and default .ui text from the entry's meta-object.
 * Tooltip, help text and default size come from Probe, which builds one throwaway instance on
 * first use and caches what it finds. initialize registers TEditorTaskMenuFactory; the
 * TEditorTaskMenu it creates turns the component editor's verbs and the dialog-type property
 * editors into actions.
 */
#include "LumitraDLib.h"

#include "LumitraDLibRecord.h"
#include "LumitraReg.h"
#include "LumitraResources.h"
#include "VersionApi.h"

#include <QtDesigner/QDesignerFormEditorInterface>
#include <QtDesigner/QExtensionManager>
#include <QtGui/QIcon>
#include <QtWidgets/QWidget>
#include <mutex>

using namespace DesignIntf;

namespace {

// From loading on, the About box shows the record compiled into this module.
struct TModuleRecord
{
    TModuleRecord() { LumitraVersion::SetModuleVersionRecord(LumitraDLibRecord); }
} ModuleRecord;

// The class name is taken as Latin-1 bytes from the meta-object.
QString ClassName(TComponentClass Class)
{
    return QString::fromLatin1(Class->className());
}

} // namespace

// Builds one "Name: Value" line for each property whose editor has the paDialog attribute.
// Properties without an editor, or with a plain one, are skipped, so a component with none yields
// an empty list. Probe calls this without a Designer core.
QStringList PropertyEditorTexts(QObject *Component, QDesignerFormEditorInterface *Core)
{
    QStringList Texts;
    const QMetaObject *M = Component->metaObject();
    for (int I = 0; I < M->propertyCount(); ++I) {
        const TPropInfo Info{M->property(I)};
        const auto Editor = CreatePropertyEditor(Component, Info, Core);
        if (Editor && (Editor->GetAttributes() & AttributeBit(paDialog)))
            Texts << Editor->GetName() + QStringLiteral(": ") + Editor->GetValue();
    }
    return Texts;
}

TLumitraWidgetCollection::TLumitraWidgetCollection(QObject *Parent) : QObject(Parent)
{
    // The static once_flag keeps registration to a single run per process, even when Designer
    // builds more than one collection.
    static std::once_flag Registered;
    std::call_once(Registered, LumitraReg::Register);
    LumitraDesign::InitResources();
    // Each widget is parented to the collection, so all of them are deleted with it.
    for (const TPaletteEntry &Entry : RegisteredComponents())
        FWidgets.append(new TComponentWidget(Entry, this));
}

QList<QDesignerCustomWidgetInterface *> TLumitraWidgetCollection::customWidgets() const
{
    return FWidgets;
}

TComponentWidget::TComponentWidget(const TPaletteEntry &Entry, QObject *Parent)
    : QObject(Parent), FEntry(Entry)
{
}

QString TComponentWidget::name() const
{
    return ClassName(FEntry.Class);
}

QString TComponentWidget::group() const
{
    return FEntry.Page;
}

// With cached texts A and B the tip reads "TLumitra (A; B)"; with none it is only the class name.
QString TComponentWidget::toolTip() const
{
    Probe();
    return FPropertyTexts.isEmpty() ? name() : name() + QStringLiteral(" (") + FPropertyTexts.join(QStringLiteral("; ")) + QLatin1Char(')');
}

// Each cached text follows the name after ". ", and the fixed hint always ends the text.
QString TComponentWidget::whatsThis() const
{
    Probe();
    QString Text = name();
    for (const QString &T : FPropertyTexts)
        Text += QStringLiteral(". ") + T;
    return Text + QStringLiteral(". Right-click it on a form for its editor's commands.");
}

QString TComponentWidget::includeFile() const
{
    // The header is named after the class, without its leading T, unless the
    // class says otherwise.
    const int Info = FEntry.Class->indexOfClassInfo("IncludeFile");
    // A class-info entry "IncludeFile" is used as given. Otherwise "TLumitra" becomes "Lumitra.h",
    // and a name without a leading T is used whole.
    if (Info >= 0)
        return QString::fromLatin1(FEntry.Class->classInfo(Info).value());
    QString Name = name();
    if (Name.startsWith(QLatin1Char('T')))
        Name.remove(0, 1);
    return Name + QStringLiteral(".h");
}

// For TLumitra the path is ":/LumitraDLib/TLUMITRA.bmp". A missing resource gives a null pixmap
// and so an empty icon.
QIcon TComponentWidget::icon() const
{
    // The palette bitmap is named after the class in capitals.
    return QIcon(QPixmap(QStringLiteral(":/LumitraDLib/%1.bmp").arg(name().toUpper())));
}

QWidget *TComponentWidget::createWidget(QWidget *Parent)
{
    // newInstance only succeeds for a class with an invokable constructor taking a QWidget
    // pointer; otherwise it returns null.
    QObject *Object = FEntry.Class->newInstance(Q_ARG(QWidget *, Parent));
    QWidget *Widget = qobject_cast<QWidget *>(Object);
    // An instance that is not a widget is deleted, so Designer receives null rather than an object
    // it cannot place.
    if (!Widget)
        delete Object;
    return Widget;
}

void TComponentWidget::initialize(QDesignerFormEditorInterface *Core)
{
    // Only the first call registers the factory; later calls return at once.
    if (FInitialized)
        return;
    FInitialized = true;
    // Without a core or an extension manager nothing is registered, and this widget brings no task
    // menu.
    if (Core && Core->extensionManager()) {
        QExtensionManager *Manager = Core->extensionManager();
        Manager->registerExtensions(new TEditorTaskMenuFactory(Manager, Core), Q_TYPEID(QDesignerTaskMenuExtension));
    }
}

QString TComponentWidget::domXml() const
{
    // Probe runs first, so FDefaultSize holds the probed instance's size for the geometry.
    Probe();
    QString Name = name();
    if (Name.startsWith(QLatin1Char('T')))
        Name.remove(0, 1);
    // %1 is the class name and %2 the object name, which is the class without its leading T. A
    // TLumitra probed at 100 by 50 gives class "TLumitra", name "Lumitra" and geometry 100 x 50.
    return QStringLiteral("<ui language=\"c++\" displayname=\"%1\">\n"
                         " <widget class=\"%1\" name=\"%2\">\n"
                         "  <property name=\"geometry\">\n"
                         "   <rect><x>0</x><y>0</y><width>%3</width><height>%4</height></rect>\n"
                         "  </property>\n"
                         " </widget>\n"
                         "</ui>\n")
        .arg(name(), Name)
        .arg(FDefaultSize.width())
        .arg(FDefaultSize.height());
}

void TComponentWidget::Probe() const
{
    if (FProbed)
        return;
    // The flag is set before the instance is built, so a call made while probing returns at once.
    // A probe that found nothing is never retried.
    FProbed = true;
    // The instance has no parent and is deleted below, so nothing of it stays on a form.
    QObject *Object = FEntry.Class->newInstance(Q_ARG(QWidget *, nullptr));
    // A non-widget instance leaves FDefaultSize unchanged, but its property texts are still
    // collected.
    if (QWidget *W = qobject_cast<QWidget *>(Object))
        FDefaultSize = W->size();
    if (Object)
        FPropertyTexts = PropertyEditorTexts(Object, nullptr);
    delete Object;
}

TEditorTaskMenuFactory::TEditorTaskMenuFactory(QExtensionManager *Manager, QDesignerFormEditorInterface *Core)
    : QExtensionFactory(Manager), FCore(Core)
{
}

QObject *TEditorTaskMenuFactory::createExtension(QObject *Object, const QString &Iid, QObject *Parent) const
{
    // Only task-menu requests for a real object are answered; any other interface gets null, so
    // Designer asks other factories.
    if (Iid != QLatin1String(Q_TYPEID(QDesignerTaskMenuExtension)) || !Object)
        return nullptr;
    bool Ours = false;
    // An object whose class inherits none of the registered classes gets no menu.
    for (const TPaletteEntry &Entry : RegisteredComponents())
        Ours = Ours || Object->metaObject()->inherits(Entry.Class);
    if (!Ours)
        return nullptr;
    return new TEditorTaskMenu(Object, FCore, Parent);
}

TEditorTaskMenu::TEditorTaskMenu(QObject *Component, QDesignerFormEditorInterface *Core, QObject *Parent)
    : QObject(Parent), FComponent(Component), FCore(Core), FEditor(CreateComponentEditor(Component, Core))
{
    // Without a component editor there is no Edit action and there are no verb actions; the
    // property actions below are built either way.
    if (FEditor) {
        FEditAction = new QAction(QStringLiteral("Edit"), this);
        connect(FEditAction, &QAction::triggered, this, [this] { FEditor->Edit(); });
        const int Count = FEditor->GetVerbCount();
        for (int I = 0; I < Count; ++I) {
            auto *Action = new QAction(FEditor->GetVerb(I), this);
            FEditor->PrepareItem(I, Action);
            // Each action captures its own index, so the n-th action runs verb n.
            connect(Action, &QAction::triggered, this, [this, I] { FEditor->ExecuteVerb(I); });
            FVerbActions.append(Action);
        }
    }
    const QMetaObject *M = Component->metaObject();
    for (int I = 0; I < M->propertyCount(); ++I) {
        const TPropInfo Info{M->property(I)};
        // The test is the same as in PropertyEditorTexts: only dialog-type editors get an action.
        const auto Editor = PropertyEditor(Info);
        if (!Editor || !(Editor->GetAttributes() & AttributeBit(paDialog)))
            continue;
        auto *Action = new QAction(this);
        // The editor is rebuilt on every trigger, so it edits the component as it is at that
        // moment. If none can be built by then, the trigger does nothing.
        connect(Action, &QAction::triggered, this, [this, Info] {
            if (const auto E = PropertyEditor(Info))
                E->Edit();
        });
        // The action starts without text; taskActions sets its text every time the menu is asked
        // for.
        FPropertyActions.push_back({Action, Info});
    }
}

// Every call builds a fresh editor for the stored component and core.
std::unique_ptr<TPropertyEditor> TEditorTaskMenu::PropertyEditor(const TPropInfo &Info) const
{
    return CreatePropertyEditor(FComponent, Info, FCore);
}

QAction *TEditorTaskMenu::preferredEditAction() const
{
    return FEditAction;
}

QList<QAction *> TEditorTaskMenu::taskActions() const
{
    // Verb actions come first, then one action per dialog-type property in property order.
    QList<QAction *> Actions = FVerbActions;
    for (const TPropertyAction &P : FPropertyActions) {
        // The text follows the property's current value.
        if (const auto E = PropertyEditor(P.PropInfo))
            P.Action->setText(E->GetName() + QStringLiteral(": ") + E->GetValue() + QStringLiteral(" ..."));
        // When no editor can be built, the action keeps its earlier text and is still listed.
        Actions.append(P.Action);
    }
    return Actions;
}
