#pragma once

#include "Domain/Song/SongComparison.h"
#include "Domain/Song/SongTake.h"
#include "Domain/Song/SongVersion.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace zoduze {

class SongWorkspaceModel;
namespace VersionsParts {
class ElidedLabel;
}

// One named version on the timeline: its number, name, date and note, how far the working draft has moved
// from it, the takes it links, and "Compare" and "Use as Working Draft". The counts are worked out again
// only when the working draft's document or the version changes.
class VersionRow final : public QWidget {
    Q_OBJECT
public:
    VersionRow(SongWorkspaceModel& model, SongVersion version, int number, QList<SongTake> takes,
               std::function<void()> onCompare, QWidget* parent = nullptr);

    const SongVersion& version() const { return m_version; }
    int number() const { return m_number; }
    const SongComparison& comparison() const { return m_comparison; }

    void setVersion(const SongVersion& version);
    void setNumber(int number);
    void setTakes(const QList<SongTake>& takes);
    // Gives the keyboard to "Compare", the row's first control.
    void focusCompare();

    // At least two digits: 7 gives "07", 100 gives "100".
    static QString badgeText(int number);
    // Day, abbreviated month, year, hour and minute, in the order and clock (12- or 24-hour) of `locale`.
    static QString dateText(const QDateTime& date, const QLocale& locale = QLocale());
    // The labels of the linked takes that still exist, in the version's order, each with its intent.
    static QStringList takeLabels(const SongVersion& version, const QList<SongTake>& takes);

private:
    void refreshComparison();
    void refreshTexts();
    void refreshCounts();
    void refreshEditing();
    void useAsWorkingDraft();

    SongWorkspaceModel& m_model;
    SongVersion m_version;
    int m_number;
    QList<SongTake> m_takes;
    std::function<void()> m_onCompare;
    // The working draft the counts were made against; none while no song is loaded.
    std::optional<ZoduzeSongDocumentV1> m_comparedDraft;
    bool m_hasCompared = false;
    SongComparison m_comparison;

    QLabel* m_badge;                           // "version-badge"
    QLabel* m_name;                            // "version-name"
    QLabel* m_date;                            // "version-date"
    QLabel* m_note;                            // "version-note"
    QLabel* m_counts;                          // "version-counts": changed, added, removed and linked takes
    VersionsParts::ElidedLabel* m_takeLabels;  // "version-take-labels"
    QPushButton* m_compare;                    // "version-compare"
    QPushButton* m_restore;                    // "version-use-as-working-draft"
};

}  // namespace zoduze
