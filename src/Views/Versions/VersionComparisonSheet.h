#pragma once

#include "Domain/Song/SongComparison.h"
#include "Domain/Song/SongVersion.h"

#include "Views/Common/StudioLabels.h"
#include "Views/Common/ViewBinding.h"

#include <QList>
#include <QUuid>

#include <optional>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace zoduze {

class SongWorkspaceModel;
namespace internal {
class ComparisonRow;
}

// A named version set beside the working draft line by line, 1040 × 680. Unchanged lines are hidden until
// "Show unchanged lines" is ticked; the counts line always speaks of the whole pair. Rows are made as they
// scroll into view. Without a loaded song the version is compared with itself. "Done" or Escape closes it.
class VersionComparisonSheet final : public StudioSheet {
    Q_OBJECT
public:
    static constexpr QSize sheetSize{1040, 680};

    VersionComparisonSheet(SongWorkspaceModel& model, SongVersion version, QWidget* parent = nullptr);
    ~VersionComparisonSheet() override;

    const SongVersion& version() const { return m_version; }
    // The comparisons the list shows, in the order of SongDocumentLogic::lineComparisons.
    const QList<SongLineComparison>& visibleComparisons() const { return m_visible; }
    // How many of them have a row so far.
    int builtRowCount() const;

    // "changed", "added", "removed" or "unchanged" line in the section (or "song").
    static QString spokenLabel(const SongLineComparison& comparison);

private:
    // The headings over the change, the version's and the draft's columns.
    QHBoxLayout* makeColumnHeadings();
    // The list of compared lines, and what shows in its place when nothing changed.
    void prepareContent();
    // A new choice of lines starts the list from its top; a change of the working draft keeps the rows of the
    // lines that stay, and where the list stands.
    void refreshComparisons(bool fromTop);
    void showRows(bool fromTop);
    // Makes rows until the list reaches a screen below what shows, or every visible comparison has one.
    void buildMoreRows();

    SongWorkspaceModel& m_model;
    SongVersion m_version;
    std::optional<ZoduzeSongDocumentV1> m_comparedDraft;
    QList<SongLineComparison> m_all;
    QList<SongLineComparison> m_visible;

    QCheckBox* m_showsUnchanged;  // "show-unchanged-lines"
    QLabel* m_counts;             // "comparison-counts"
    QStackedWidget* m_content;
    QWidget* m_empty;       // "comparison-empty"
    QScrollArea* m_scroll;  // "comparison-list"
    QWidget* m_rows;
    QVBoxLayout* m_rowsLayout;
    // The rows made so far, one a line, the first of the visible comparisons.
    KeyedList<SongLineComparison, internal::ComparisonRow, QUuid> m_rowList;
    // How many of the visible comparisons, from the first, the list was given (a second line of the same key
    // has no row of its own).
    qsizetype m_listedCount = 0;
};

}  // namespace zoduze
