#include "DesignSystem/StudioAppearance.h"
#include "Foundation/AppInfo.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(zoduze::AppInfo::displayName));
    QApplication::setApplicationVersion(zoduze::AppInfo::version());
    zoduze::StudioAppearance::applyDark();

    QMainWindow window;
    window.setWindowTitle(QString::fromLatin1(zoduze::AppInfo::displayName));
    auto* welcome = new QLabel(QStringLiteral("Zazadu Vodoro"), &window);
    welcome->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(welcome);
    window.resize(1100, 720);
    window.show();
    return app.exec();
}
