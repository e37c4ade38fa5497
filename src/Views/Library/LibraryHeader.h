#pragma once

#include "Views/Library/LibraryRefinementPopover.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QToolButton;

namespace zoduze {

class AppNavigationModel;
class StudioAppModel;

// The heading of the song list: "SONG LIBRARY", the route's title, how many projects are listed, the Refine
// button with its pop-up panel, and the "UPDATED" heading of the date column. The panel's changes go
// straight into the application model's query, each followed by the deferred library refresh.
class LibraryHeader final : public QWidget {
    Q_OBJECT
public:
    LibraryHeader(StudioAppModel& appModel, AppNavigationModel& navigation, QWidget* parent = nullptr);

    // "1 project · local files you own", "<n> projects · local files you own" otherwise.
    static QString countLine(qsizetype count);

    // Whether the refinement panel is open; opening it places it under the Refine button.
    bool showsLibraryFilters() const { return m_popover != nullptr; }
    void setShowsLibraryFilters(bool shows);
    LibraryRefinementPopover* popover() const { return m_popover; }
    QToolButton* refineButton() const { return m_refine; }

    // Without the dates' column heading, which steps aside where the header is narrow.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshRefine();

    StudioAppModel& m_appModel;
    AppNavigationModel& m_navigation;
    QLabel* m_title;        // objectName "library-title"
    QLabel* m_count;        // objectName "library-count"
    QToolButton* m_refine;  // objectName "library-refine"
    QLabel* m_updated = nullptr;
    QPointer<LibraryRefinementPopover> m_popover;
};

}  // namespace zoduze
