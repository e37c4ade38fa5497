#include "Views/Common/SongNameLabel.h"

#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioSymbols.h"
#include "DesignSystem/StudioTypography.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>

namespace zoduze {

namespace {

// The song's name in the toolbar, and the note before it.
constexpr int songNameSize = 17;

}  // namespace

SongNameLabel::SongNameLabel(QWidget* parent)
    : QWidget(parent)
    , m_title(new QLabel(this))
{
    setObjectName(QStringLiteral("song-name"));
    auto* symbol = new QLabel(this);
    symbol->setObjectName(QStringLiteral("song-name-symbol"));
    symbol->setPixmap(StudioSymbols::pixmap(QStringLiteral("music.note"),
                                            QSize(StudioSymbolSize::medium, StudioSymbolSize::medium),
                                            StudioPalette::patinaBronze(), devicePixelRatioF()));
    m_title->setObjectName(QStringLiteral("song-name-title"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(false);
    m_title->setFont(StudioTypography::manuscript(songNameSize, QFont::Medium));
    // One width whatever the title: the controls after it (the workspace picker first) keep their place. A
    // narrow toolbar may give it less.
    m_title->setFixedWidth(maximumTitleWidth);
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(StudioSpacing::symbolText, StudioInsets::none, StudioSpacing::symbolText,
                               StudioInsets::none);
    layout->setSpacing(StudioSpacing::row);
    layout->addWidget(symbol, 0, Qt::AlignVCenter);
    layout->addWidget(m_title, 0, Qt::AlignVCenter);
}

void SongNameLabel::setTitle(const QString& title)
{
    // The toolbar passes the title again on every edit of the song.
    const int width = m_title->maximumWidth();
    if (title == m_fullTitle && width == m_shownWidth) return;
    m_fullTitle = title;
    m_shownWidth = width;
    m_title->setAccessibleName(title);
    const QString shown = m_title->fontMetrics().elidedText(title, Qt::ElideRight, width);
    m_title->setText(shown);
    // Cut short, the whole title is a hover away.
    const QString toolTip = shown == title ? QString() : title;
    m_title->setToolTip(toolTip);
    setToolTip(toolTip);
}

}  // namespace zoduze
