#include "Foundation/AppInfo.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPalette>
#include <QStyleFactory>

namespace {

// The dark appearance every window uses.
QPalette darkPalette()
{
    QPalette palette;
    const QColor window(0x16, 0x15, 0x1a);
    const QColor base(0x1e, 0x1d, 0x23);
    const QColor text(0xf2, 0xee, 0xe6);
    const QColor accent(0xd9, 0x8c, 0x4a);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, base);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, text.darker(160));
    palette.setColor(QPalette::Highlight, accent);
    palette.setColor(QPalette::HighlightedText, window);
    palette.setColor(QPalette::Link, accent);
    return palette;
}

}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(zoduze::AppInfo::displayName));
    QApplication::setApplicationVersion(zoduze::AppInfo::version());
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(darkPalette());

    QMainWindow window;
    window.setWindowTitle(QString::fromLatin1(zoduze::AppInfo::displayName));
    auto* welcome = new QLabel(QStringLiteral("Zazadu Vodoro"), &window);
    welcome->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(welcome);
    window.resize(1100, 720);
    window.show();
    return app.exec();
}
