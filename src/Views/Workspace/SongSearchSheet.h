#pragma once

#include "Views/Common/StudioLabels.h"
#include "Views/Common/ViewBinding.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

class QAbstractButton;
class QLineEdit;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace zoduze {

class ContentUnavailableView;
class SongWorkspaceModel;
struct SongRecord;

// One lyric line that matches a search.
struct SongSearchResult {
    QUuid sectionID;
    QUuid lineID;
    QString sectionLabel;
    std::optional<int> lineNumber;
    // The line with its chords inline, "[Am]Walking".
    QString text;

    friend bool operator==(const SongSearchResult&, const SongSearchResult&) = default;
};

// A match with the key its row is known by.
struct KeyedSearchResult {
    QString key;
    SongSearchResult result;
};

// "Find in Song": a live search over the lyric lines of the open song, by line text (chords inline) and by
// section name, ignoring case and accents. Choosing a line selects its section and line in the model and
// closes the sheet. It reads only the song in memory and changes nothing else.
class SongSearchSheet final : public StudioSheet {
    Q_OBJECT
public:
    static constexpr int maximumResults = 80;

    explicit SongSearchSheet(SongWorkspaceModel& model, QWidget* parent = nullptr);

    // Case and accents folded away: decomposed, non-spacing marks dropped, then case folded.
    static QString fold(const QString& text);
    // The lines of `song` that match `query`, in document order, at most `maximumResults`. A query of white
    // space only matches nothing.
    static QList<SongSearchResult> results(const QString& query, const std::optional<SongRecord>& song);

    QLineEdit* searchField() const { return m_field; }
    QList<SongSearchResult> shownResults() const { return m_results; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // What shows under the field, one at a time: the prompt, the word that nothing matched, or the matches.
    QWidget* makeBodies();
    void refresh();
    void choose(const SongSearchResult& result);

    SongWorkspaceModel& m_model;
    QLineEdit* m_field;  // objectName "song-search-field"
    QStackedLayout* m_bodies;
    ContentUnavailableView* m_prompt;     // objectName "song-search-prompt"
    ContentUnavailableView* m_noMatches;  // objectName "song-search-no-matches"
    QScrollArea* m_scroll;                // objectName "song-search-results"
    QWidget* m_list;                      // objectName "song-search-list"
    QVBoxLayout* m_rows;
    KeyedList<KeyedSearchResult, QAbstractButton, QString> m_rowList;
    QList<SongSearchResult> m_results;
};

}  // namespace zoduze
