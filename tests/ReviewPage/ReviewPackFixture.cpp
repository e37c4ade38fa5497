// The C++ side of the review page's browser test: writes a review pack for the test song, and reads a
// feedback file that the page downloaded back through the importer's own checks.
//
//   ReviewPackFixture build <folder> [<second chorus line> [<verse label> [<song title>]]]
//                                                             prints the installed pack's path
//   ReviewPackFixture build-chordpro <folder> <ChordPro file>  the same, with the song read from the file
//   ReviewPackFixture decode <folder> <feedback file>         prints the accepted comments as JSON
#include "Exports/ExportPackSupport.h"

#include "Domain/Review/ReviewFeedbackExchange.h"
#include "Domain/Song/ChordPro.h"
#include "Exports/LocalReviewPack.h"

#include <QCoreApplication>
#include <QDateTime>

#include <cstdio>

using namespace zoduze;

namespace {

QString projectPath(const QString& folder)
{
    return folder + QStringLiteral("/project.json");
}

int build(const QString& folder, const QStringList& rest, const std::optional<QString>& chordPro = std::nullopt)
{
    const QString audioRoot = folder + QStringLiteral("/audio");
    ZoduzeProjectV1 project = rest.isEmpty() ? test::packProject() : test::packProject(rest.first());
    if (chordPro) {
        const ChordProParseResult read = ChordPro::parse(*chordPro);
        project.song.document = read.document;
        project.versions[0].document = read.document;
        if (read.title) project.song.title = *read.title;
    } else if (rest.size() > 1) {
        for (ZoduzeSongDocumentV1* document : {&project.song.document, &project.versions[0].document.edit()})
            std::get<SongSection>(document->blocks[0].value).label = rest[1];
    }
    if (rest.size() > 2) project.song.title = rest[2];
    const QDateTime recorded = QDateTime::currentDateTimeUtc().addDays(-1);
    test::addTake(project, audioRoot, QStringLiteral("Demo take.m4a"), recorded, QByteArray(4096, 'a')).label =
        QStringLiteral("Band demo");
    if (!test::putFile(projectPath(folder), Json::encode(project))) return 2;
    const QString pack = LocalReviewPackExporter().exportPack(project, audioRoot, folder + QStringLiteral("/out"),
                                                              project.versions[0].id, {project.takes[0].id},
                                                              QDateTime::currentDateTimeUtc());
    std::printf("%s\n", pack.toUtf8().constData());
    return 0;
}

int decode(const QString& folder, const QString& feedbackFile)
{
    const auto project = Json::decode<ZoduzeProjectV1>(test::fileBytes(projectPath(folder)));
    const QList<ReviewFeedback> comments = ReviewFeedbackExchangeLogic::decodeAndValidate(
        test::fileBytes(feedbackFile), project.song.id, project.versions, project.takes);
    Json::Array accepted;
    for (const ReviewFeedback& comment : comments) {
        Json::Object entry = toJson(comment.anchor).asObject();
        entry.set(QStringLiteral("body"), comment.body);
        entry.set(QStringLiteral("authorName"), comment.authorName);
        accepted.push_back(Json::Value(std::move(entry)));
    }
    std::printf("%s\n", Json::write(Json::Value(std::move(accepted))).constData());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    try {
        if (arguments.size() >= 2 && arguments[0] == u"build") return build(arguments[1], arguments.mid(2));
        if (arguments.size() == 3 && arguments[0] == u"build-chordpro")
            return build(arguments[1], {}, QString::fromUtf8(test::fileBytes(arguments[2])));
        if (arguments.size() == 3 && arguments[0] == u"decode") return decode(arguments[1], arguments[2]);
    } catch (const StudioError& error) {
        std::fprintf(stderr, "%s\n", error.message().toUtf8().constData());
        return 1;
    }
    std::fprintf(
        stderr,
        "usage: ReviewPackFixture build <folder> [<lyric> [<verse label> [<title>]]] | decode <folder> <feedback file>\n");
    return 2;
}
