#pragma once

#include <QString>
#include <QWidget>

class QLabel;

namespace zoduze {

// The open song's name beside its note: one line, cut short with an ellipsis when the toolbar is narrow.
class SongNameLabel final : public QWidget {
    Q_OBJECT
public:
    static constexpr int maximumTitleWidth = 220;
    // The least of the name a narrow toolbar shows: a letter or two and the ellipsis.
    static constexpr int minimumTitleWidth = 32;

    explicit SongNameLabel(QWidget* parent = nullptr);

    QString title() const { return m_fullTitle; }
    QLabel* titleLabel() const { return m_title; }
    void setTitle(const QString& title);

private:
    QLabel* m_title;  // objectName "song-name-title"
    QString m_fullTitle;
    // The width the shown title was cut to; the same title at the same width is shown as it is.
    int m_shownWidth = -1;
};

}  // namespace zoduze
