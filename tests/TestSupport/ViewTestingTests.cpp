#include "common/ViewTesting.h"

#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QWidget>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace zoduze::testing {
namespace {

TEST(ViewTesting, FindsANamedControlOrFailsNamingIt)
{
    QWidget window;
    window.setObjectName(QStringLiteral("library"));
    auto* search = new QLineEdit(&window);
    search->setObjectName(QStringLiteral("library-search"));
    EXPECT_EQ(control<QLineEdit>(&window, QStringLiteral("library-search")), search);
    EXPECT_EQ(control(&window, QStringLiteral("library")), &window);

    // A missing control, or one of another type, fails the test with its name and ends it there.
    EXPECT_NONFATAL_FAILURE(EXPECT_THROW(control(&window, QStringLiteral("library-songs")), MissingControl),
                            "no QWidget named \"library-songs\" under \"library\"");
    EXPECT_NONFATAL_FAILURE(EXPECT_THROW(control<QDialog>(&window, QStringLiteral("library-search")), MissingControl),
                            "no QDialog named \"library-search\"");
}

TEST(ViewTesting, TellsTheSheetOrAlertAWindowShows)
{
    QWidget window;
    QWidget other;
    window.show();
    other.show();
    EXPECT_EQ(presented(&window), nullptr);

    auto* sheet = new QDialog(&window);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->show();
    auto* elsewhere = new QDialog(&other);
    elsewhere->show();
    EXPECT_EQ(presented(&window), sheet);
    EXPECT_EQ(presented<QMessageBox>(&window), nullptr);

    // An alert over the sheet is what the window shows now; once it closes, the sheet is again.
    auto* alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Zazadu Vodoro"), QStringLiteral("No."),
                                  QMessageBox::Ok, sheet);
    alert->show();
    EXPECT_EQ(presented(&window), alert);
    EXPECT_EQ(presented<QMessageBox>(&window), alert);
    alert->hide();
    EXPECT_EQ(presented(&window), sheet);
    sheet->hide();
    EXPECT_EQ(presented(&window), nullptr);
    EXPECT_EQ(presented(&other), elsewhere);
}

}  // namespace
}  // namespace zoduze::testing
