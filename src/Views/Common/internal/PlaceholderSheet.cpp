/*
 * Fills a dialog with a titled frame and one way out, stacking the heading, a stretch and the
 * button row. The parts are children of the sheet and go with it.
 */
#include "Views/Common/internal/PlaceholderSheet.h"

#include "DesignSystem/StudioPalette.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zoduze::internal {

void buildPlaceholderSheet(QDialog* sheet, const QString& objectName, const QString& title)
{
    sheet->setObjectName(objectName);
    sheet->setWindowTitle(title);
    sheet->setMinimumSize(420, 180);

    auto* heading = new QLabel(title, sheet);
    // Both children derive their names from the sheet's: "about" gives "about-title" and
    // "about-close".
    heading->setObjectName(objectName + QStringLiteral("-title"));
    QFont font = heading->font();
    font.setPixelSize(17);
    font.setWeight(QFont::DemiBold);
    heading->setFont(font);

    auto* close = new QPushButton(QStringLiteral("Close"), sheet);
    close->setObjectName(objectName + QStringLiteral("-close"));
    // Closing rejects, so a caller of exec() gets QDialog::Rejected.
    QObject::connect(close, &QPushButton::clicked, sheet, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(heading);
    layout->addStretch(1);
    layout->addLayout(buttons);

    // The sheet's own palette is copied and only its window colour replaced; the other roles stay.
    QPalette palette = sheet->palette();
    palette.setColor(QPalette::Window, StudioPalette::consoleGraphite());
    sheet->setPalette(palette);
    sheet->setAutoFillBackground(true);
}

}  // namespace zoduze::internal
