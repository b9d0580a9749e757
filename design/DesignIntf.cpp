/*
 * Keeps the design-time registrations in one process-wide registry, a function-local static
 * holding three lists: palette entries, property editor bindings and component editor bindings.
 * The Register functions only append, so duplicates are kept, and ClearRegistrations is the only
 * way to drop any. The Create functions scan those lists newest first and build an editor through
 * the stored factory. TComponentEditor and TPropertyEditor supply inert defaults for subclasses to
 * override.
 */
#include "DesignIntf.h"

#include <QtCore/QMetaObject>
#include <algorithm>

namespace DesignIntf {

namespace {

struct TPropertyEditorEntry
{
    TTypeInfo Type;
    TComponentClass Class;
    QString Name;
    TPropertyEditorClass Editor;
};

struct TComponentEditorEntry
{
    TComponentClass Class;
    TComponentEditorClass Editor;
};

struct TRegistry
{
    std::vector<TPaletteEntry> Palette;
    std::vector<TPropertyEditorEntry> PropertyEditors;
    std::vector<TComponentEditorEntry> ComponentEditors;
};

TRegistry &Registry()
{
    static TRegistry R;
    return R;
}

} // namespace

TComponentEditor::TComponentEditor(QObject *, QDesignerFormEditorInterface *) {}

TComponentEditor::~TComponentEditor() = default;

// The base GetVerbCount returns 0, so this does nothing until a subclass reports verbs; then verb
// 0 runs.
void TComponentEditor::Edit()
{
    if (GetVerbCount() > 0)
        ExecuteVerb(0);
}

void TComponentEditor::ExecuteVerb(int) {}
QString TComponentEditor::GetVerb(int) { return {}; }
int TComponentEditor::GetVerbCount() { return 0; }
void TComponentEditor::PrepareItem(int, QAction *) {}

// A negative count is clamped to 0 before the unsigned conversion, which would otherwise ask for a
// huge list. The entries start with null instances and invalid properties.
TPropertyEditor::TPropertyEditor(QDesignerFormEditorInterface *, int APropCount)
    : FPropList(std::size_t(std::max(APropCount, 0)))
{
}

TPropertyEditor::~TPropertyEditor() = default;

void TPropertyEditor::SetPropEntry(int Index, QObject *AInstance, const TPropInfo &APropInfo)
{
    // Out-of-range indices are ignored, so the list never grows past the count given at
    // construction.
    if (Index < 0 || std::size_t(Index) >= FPropList.size())
        return;
    FPropList[std::size_t(Index)] = {AInstance, APropInfo};
}

void TPropertyEditor::Edit() {}

TPropertyAttributes TPropertyEditor::GetAttributes()
{
    return 0;
}

QString TPropertyEditor::GetName()
{
    return FPropList.empty() ? QString() : FPropList.front().PropInfo.Name();
}

QString TPropertyEditor::GetValue()
{
    return QStringLiteral("(unknown)");
}

int TPropertyEditor::GetOrdValue() const
{
    // Instance is a QPointer, so a component destroyed since binding reads as null and yields 0,
    // as does an editor with no entries.
    if (FPropList.empty() || !FPropList.front().Instance)
        return 0;
    const TInstProp &E = FPropList.front();
    // For example, a value of 4294967301 (2^32 + 5) returns 5, and 4294967295 returns -1.
    const QVariant V = E.PropInfo.Property.read(E.Instance.data());
    // Wrap to 32 bits: a 64-bit or unsigned value keeps its low word.
    return int(std::uint32_t(std::uint64_t(V.toLongLong())));
}

void RegisterComponents(const QString &Page, std::initializer_list<TComponentClass> ComponentClasses)
{
    for (TComponentClass C : ComponentClasses)
        if (C)
            Registry().Palette.push_back({Page, C});
}

TPropInfo GetPropInfo(TComponentClass ClassInfo, const char *PropName)
{
    if (!ClassInfo || !PropName)
        return {};
    // indexOfProperty also searches the superclasses, so inherited properties are found; an
    // unknown name yields an invalid TPropInfo.
    const int Index = ClassInfo->indexOfProperty(PropName);
    return Index < 0 ? TPropInfo{} : TPropInfo{ClassInfo->property(Index)};
}

void RegisterPropertyEditor(TTypeInfo PropertyType, TComponentClass ComponentClass,
                            const QString &PropertyName, TPropertyEditorClass EditorClass)
{
    Registry().PropertyEditors.push_back({PropertyType, ComponentClass, PropertyName, std::move(EditorClass)});
}

void RegisterComponentEditor(TComponentClass ComponentClass, TComponentEditorClass EditorClass)
{
    Registry().ComponentEditors.push_back({ComponentClass, std::move(EditorClass)});
}

std::vector<TPaletteEntry> RegisteredComponents()
{
    return Registry().Palette;
}

std::unique_ptr<TComponentEditor> CreateComponentEditor(QObject *Component, QDesignerFormEditorInterface *Designer)
{
    if (!Component)
        return nullptr;
    const auto &Editors = Registry().ComponentEditors;
    // The outer loop climbs from the component's own class through its ancestors, and the inner
    // loop scans newest first. So the nearest class wins, and among registrations for that class
    // the latest one wins. A match whose factory returns null ends the search with null.
    for (const QMetaObject *M = Component->metaObject(); M; M = M->superClass()) {
        for (auto E = Editors.rbegin(); E != Editors.rend(); ++E)
            if (E->Class == M && E->Editor)
                return E->Editor(Component, Designer);
    }
    return nullptr;
}

std::unique_ptr<TPropertyEditor> CreatePropertyEditor(QObject *Instance, const TPropInfo &PropInfo,
                                                      QDesignerFormEditorInterface *Designer)
{
    if (!Instance || !PropInfo.IsValid())
        return nullptr;
    const auto &Editors = Registry().PropertyEditors;
    // Here the first match found newest first wins whatever its class, so a later binding to a
    // base class overrides an earlier one to the exact class. The type must match exactly; a null
    // class or an empty name matches any.
    for (auto E = Editors.rbegin(); E != Editors.rend(); ++E) {
        if (E->Type != PropInfo.PropType())
            continue;
        if (E->Class && !Instance->metaObject()->inherits(E->Class))
            continue;
        if (!E->Name.isEmpty() && E->Name.compare(PropInfo.Name(), Qt::CaseInsensitive) != 0)
            continue;
        // The editor is made with one entry and bound to it here. A matching registration without
        // a factory still ends the search, returning null.
        std::unique_ptr<TPropertyEditor> Editor = E->Editor ? E->Editor(Designer, 1) : nullptr;
        if (Editor)
            Editor->SetPropEntry(0, Instance, PropInfo);
        return Editor;
    }
    return nullptr;
}

void ClearRegistrations()
{
    Registry() = TRegistry{};
}

} // namespace DesignIntf
