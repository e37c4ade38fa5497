// How a manuscript section reads to assistive technology before it is made: one editable text per lyric line,
// told of the lines that change, come and go while the section stays unmade.
#include "Views/Workspace/ManuscriptSectionView.h"

#include "Views/Common/AccessibleChildren.h"
#include "Views/Workspace/internal/ManuscriptAccessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QSet>

namespace zoduze {
namespace {

// A lyric line of a section not made yet, as assistive technology reads it: the line's editor's name, role and
// text, before the editor exists. It lives as long as the section stays unmade.
class DeferredLineAccessible final : public QAccessibleInterface, public PaintedLineText {
public:
    DeferredLineAccessible(ManuscriptSectionView* section, QUuid lineID)
        : m_section(section)
        , m_lineID(lineID)
    {
    }

    // Turns false by itself when the section is destroyed (the QPointer clears), when its real
    // rows are made, or when the line leaves the section, so a reader still holding this interface
    // learns that it no longer stands for anything.
    bool isValid() const override { return m_section && !m_section->isRealised() && index() >= 0; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_section ? m_section->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_section); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast to the text base matters: the caller gets a void pointer and reads it as a
        // QAccessibleTextInterface, and with several bases that part need not start at the same
        // address as this object.
        return type == QAccessible::TextInterface ? static_cast<QAccessibleTextInterface*>(this) : nullptr;
    }
    QString text(QAccessible::Text kind) const override
    {
        const qsizetype at = index();
        if (at < 0) return {};
        if (kind == QAccessible::Value) return lineWords();
        if (kind != QAccessible::Name) return {};
        const QString label = m_section->section().label.trimmed();
        return label.isEmpty() ? QStringLiteral("Lyric line %1").arg(at + 1)
                               : QStringLiteral("Lyric line %1, %2").arg(at + 1).arg(label);
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        // The lines have no geometry of their own yet, so each one answers with the whole
        // section's rectangle in screen coordinates.
        return m_section ? QRect(m_section->mapToGlobal(QPoint()), m_section->size()) : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::EditableText; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.focusable = true;
        state.offscreen = true;
        state.readOnly = m_section && (!m_section->isEnabled() || !m_section->isEditable());
        state.editable = !state.readOnly;
        return state;
    }

    // Not drawn yet: the words have no place on screen.
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }

    qsizetype index() const
    {
        // Looked up afresh on each call instead of being stored, so the number in the name and the
        // text follow lines that are inserted, removed or moved. The result is -1 once the section
        // or the line is gone, which the callers here test before using it.
        if (!m_section) return -1;
        const QList<SongLine>& lines = m_section->section().lines;
        for (qsizetype at = 0; at < lines.size(); ++at)
            if (lines.at(at).id == m_lineID) return at;
        return -1;
    }

protected:
    QString lineWords() const override
    {
        const qsizetype at = index();
        return at < 0 ? QString() : m_section->section().lines.at(at).inlineChordText();
    }

private:
    QPointer<ManuscriptSectionView> m_section;
    QUuid m_lineID;
};

// A section as assistive technology reads it: once made, its widgets; before, one editable text per line.
class SectionAccessible final : public QAccessibleWidget {
public:
    explicit SectionAccessible(ManuscriptSectionView* section)
        : QAccessibleWidget(section, QAccessible::Grouping)
    {
    }

    int childCount() const override
    {
        // The count, child() and indexOfChild() must switch on isRealised() together. A count of
        // lines paired with widget children would send a reader to indexes that do not match.
        return view()->isRealised() ? QAccessibleWidget::childCount() : int(view()->section().lines.size());
    }
    QAccessibleInterface* child(int index) const override
    {
        if (view()->isRealised()) return QAccessibleWidget::child(index);
        const QList<SongLine>& lines = view()->section().lines;
        if (index < 0 || index >= lines.size()) return nullptr;
        return view()->deferredLineAccessible(lines.at(index).id);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (view()->isRealised()) return QAccessibleWidget::indexOfChild(child);
        // An interface of another kind gives a null cast and so -1, the answer for "not a child";
        // a deferred line that has left the section also gives -1.
        const auto* line = dynamic_cast<const DeferredLineAccessible*>(child);
        return line ? int(line->index()) : -1;
    }
    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name) return view()->section().label;
        return QAccessibleWidget::text(kind);
    }

private:
    // The static cast holds because the constructor accepts nothing but a ManuscriptSectionView.
    ManuscriptSectionView* view() const { return static_cast<ManuscriptSectionView*>(widget()); }
};

QAccessibleInterface* sectionAccessibleFactory(const QString&, QObject* object)
{
    if (auto* section = qobject_cast<ManuscriptSectionView*>(object)) return new SectionAccessible(section);
    // Null tells Qt that this factory does not handle the object, so it goes on to the other
    // factories and its own defaults.
    return nullptr;
}

}  // namespace

void ManuscriptSectionView::installAccessibility()
{
    // A function-local static is initialised once, so however many sections call this, the factory
    // is installed a single time.
    static const bool accessibleFactoryInstalled = [] {
        QAccessible::installFactory(sectionAccessibleFactory);
        return true;
    }();
    Q_UNUSED(accessibleFactoryInstalled);
}

QAccessibleInterface* ManuscriptSectionView::deferredLineAccessible(const QUuid& lineID) const
{
    // Two steps, because the stored id can outlive its interface: if Qt no longer knows the id,
    // the lookup gives null and a new interface is made, whose id replaces the old one under the
    // same line.
    if (const auto found = m_lineAccessibles.constFind(lineID); found != m_lineAccessibles.cend())
        if (QAccessibleInterface* known = QAccessible::accessibleInterface(*found)) return known;
    auto* line = new DeferredLineAccessible(const_cast<ManuscriptSectionView*>(this), lineID);
    // Registering hands the interface to Qt's accessibility cache, which owns it from here on. It
    // must be released through deleteAccessibleInterface() with this id, never with a plain
    // delete.
    m_lineAccessibles.insert(lineID, QAccessible::registerAccessibleInterface(line));
    return line;
}

void ManuscriptSectionView::dropDeferredLineAccessibles()
{
    // Deleting through the id also takes the interface out of Qt's cache. The map is cleared
    // afterwards so that no dead id is left to look up.
    for (const QAccessible::Id id : std::as_const(m_lineAccessibles)) QAccessible::deleteAccessibleInterface(id);
    m_lineAccessibles.clear();
}

// Expects m_section to hold the new state already, with `before` as the state it replaced. Changed
// words are told first, then lines that came, went or moved, and last the interfaces of departed
// lines are released.
void ManuscriptSectionView::tellDeferredLineChanges(const SongSection& before)
{
    if (!AccessibleChildren::areHeard()) return;
    // A line whose words a reader has read hears of their change.
    QHash<QUuid, QString> was;
    for (const SongLine& line : before.lines) was.insert(line.id, line.inlineChordText());
    for (const SongLine& line : m_section.lines) {
        const auto known = m_lineAccessibles.constFind(line.id);
        // Looks up without creating: a line nobody has asked for has no interface, and a change of
        // its words is passed over.
        QAccessibleInterface* accessible = known != m_lineAccessibles.cend() ? QAccessible::accessibleInterface(*known)
                                                                             : nullptr;
        const QString old = was.value(line.id);
        const QString text = line.inlineChordText();
        if (!accessible || !was.contains(line.id) || old == text) continue;
        // The change is told as a whole replacement from offset 0. For "Hello" becoming "Hello
        // there", the event says that all 5 characters went and 11 came, not that 6 were appended.
        QAccessibleTextUpdateEvent changed(accessible, 0, old, text);
        QAccessible::updateAccessibility(&changed);
    }
    const auto ids = [](const SongSection& section) {
        QList<QUuid> lines;
        for (const SongLine& line : section.lines) lines.append(line.id);
        return lines;
    };
    // The lists compare in order, so an edit of words alone stops here, while the same lines in a
    // new order go on.
    if (ids(before) == ids(m_section)) return;
    // Each line that came or went, at its place among the section's lines as they were and as they are.
    QList<QAccessibleInterface*> heardBefore;
    // Makes interfaces for lines not yet asked for, including those already gone from m_section,
    // so that both lists are complete.
    for (const SongLine& line : before.lines) heardBefore.append(deferredLineAccessible(line.id));
    QList<QAccessibleInterface*> heardAfter;
    for (const SongLine& line : m_section.lines) heardAfter.append(deferredLineAccessible(line.id));
    AccessibleChildren::tellChanged(this, heardBefore, heardAfter);
    // The lines that went speak no more.
    QSet<QUuid> staying;
    for (const SongLine& line : m_section.lines) staying.insert(line.id);
    // Runs after tellChanged() because heardBefore holds bare pointers to these interfaces. With
    // lines A, B, C before and A, C, D now, B alone is deleted. erase() returns the next entry, so
    // the iterator advances by hand only when an entry stays.
    for (auto it = m_lineAccessibles.begin(); it != m_lineAccessibles.end();) {
        if (staying.contains(it.key())) {
            ++it;
            continue;
        }
        QAccessible::deleteAccessibleInterface(it.value());
        it = m_lineAccessibles.erase(it);
    }
}

}  // namespace zoduze
