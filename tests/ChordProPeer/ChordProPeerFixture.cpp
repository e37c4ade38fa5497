// The C++ side of the test that reads the program's ChordPro exports with another ChordPro reader: writes the
// export of each song below into a folder, checks it as the export does, and prints what each holds as JSON for
// the reader's side to compare with: the title as the sheet shows it, the key, and per section its label and, per
// line, its chords and its lyrics, with the lyrics before the first chord apart.
//
//   ChordProPeerFixture <folder>
#include "Domain/Coding/Json.h"
#include "Domain/Coding/Text.h"
#include "Domain/Song/ChordPro.h"
#include "Domain/Song/SongTitle.h"
#include "Exports/StudioExportService.h"
#include "Exports/StudioExportValidator.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>

#include <cstdio>

using namespace zoduze;

namespace {

struct Sheet {
    QString title;
    QString key;
    QList<std::pair<QString, QStringList>> sections;  // label, lines in inline-chord form
};

// Titles, keys, labels and lyrics holding what ChordPro takes as markup: backslashes, braces, a directive's
// shape, a backslash before a chord, at a line's end and before a letter.
QList<Sheet> sheets()
{
    return {
        {QStringLiteral(R"(back\slash "q")"),
         QStringLiteral(R"(C\D)"),
         {{QStringLiteral(R"(Verse\1)"),
           {QStringLiteral(R"([C]back\slash here)"), QStringLiteral(R"(a lead \ with [G]a chord\)"),
            QStringLiteral(R"([Am]ends \[F]here)")}}}},
        {QStringLiteral("{title: inner}"),
         QStringLiteral("{k}"),
         {{QStringLiteral("a}b {c"),
           {QStringLiteral("[D]a {x} b"), QStringLiteral("{soc}"), QStringLiteral("{title: Other} tail")}},
          {QStringLiteral(" Chorus } "), {QStringLiteral("[G]Hold {on}"), QStringLiteral("[C]}{")}}}},
        {QStringLiteral("a}b {c"), QStringLiteral("G"), {{QStringLiteral("Bridge"), {QStringLiteral("[Em]\\{\\}")}}}},
    };
}

ZoduzeSongDocumentV1 documentOf(const Sheet& sheet)
{
    ZoduzeSongDocumentV1 document;
    document.properties.key = sheet.key;
    for (const auto& [label, lines] : sheet.sections) {
        QList<SongLine> songLines;
        for (const QString& line : lines) songLines.append(ChordPro::parseInlineLine(line, Text::newUuid()));
        document.blocks.append(SongSection::make(Text::newUuid(), SongSectionType::verse, label, songLines));
    }
    return document;
}

Json::Value linesOf(const SongSection& section)
{
    Json::Array lines;
    for (const SongLine& line : section.lines) {
        Json::Array chords;
        QString lead;
        for (const SongSegment& segment : line.segments) {
            if (segment.chord) {
                chords.push_back(Json::Value(*segment.chord));
            } else if (chords.empty()) {
                lead += segment.lyric;
            }
        }
        Json::Object entry;
        entry.set(QStringLiteral("chords"), Json::Value(std::move(chords)));
        entry.set(QStringLiteral("lead"), lead);
        entry.set(QStringLiteral("lyrics"), line.plainText());
        lines.push_back(Json::Value(std::move(entry)));
    }
    return Json::Value(std::move(lines));
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.size() != 1) {
        std::fprintf(stderr, "usage: ChordProPeerFixture <folder>\n");
        return 2;
    }
    const QDir folder(arguments[0]);
    Json::Array cases;
    try {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        int number = 0;
        for (const Sheet& sheet : sheets()) {
            StudioHandoff handoff;
            handoff.song = SongRecord::make(Text::newUuid(), Text::newUuid(), sheet.title, SongStatus::writing, {},
                                            SongRole::owner, now, now, now, documentOf(sheet), 1);
            const QString file = QStringLiteral("%1.cho").arg(++number);
            StudioExportService::write(StudioExportFormat::chordPro, handoff, QString(), folder.filePath(file), false,
                                       false);
            StudioExportValidator::validate(StudioExportFormat::chordPro, folder.filePath(file), handoff.song.title);
            Json::Object entry;
            entry.set(QStringLiteral("file"), file);
            entry.set(QStringLiteral("title"), SongTitle::shown(sheet.title));
            entry.set(QStringLiteral("key"), sheet.key);
            Json::Array sections;
            for (const SongSection& section : handoff.song.document.sections()) {
                Json::Object written;
                written.set(QStringLiteral("label"), section.label);
                written.set(QStringLiteral("lines"), linesOf(section));
                sections.push_back(Json::Value(std::move(written)));
            }
            entry.set(QStringLiteral("sections"), Json::Value(std::move(sections)));
            cases.push_back(Json::Value(std::move(entry)));
        }
    } catch (const StudioError& error) {
        std::fprintf(stderr, "%s\n", error.message().toUtf8().constData());
        return 1;
    }
    std::printf("%s\n", Json::write(Json::Value(std::move(cases))).constData());
    return 0;
}
