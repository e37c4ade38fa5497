// Every way another copy of a song's package reaches this machine, against every kind of copy: whichever way it
// comes in (start-up's check of the packages, a window's first read of the song or its read again, Open Project, a
// second launch handing the package over, Locate, with or without a restart between this machine's save and the
// copy's arrival), the same decision says what becomes of it, no word either machine saved is lost, and the song is
// this writer's own whatever role the copy recorded.
#include "Exports/StudioExportService.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Models/WorkspaceTestSupport.h"
#include "Persistence/LocalStudioRepository.h"
#include "ProjectFiles/ZoduzeProjectPackageStore.h"
#include "common/StudioTestFixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdio>

namespace zoduze {
namespace {

using testing::StudioTestFixture;

// The word this machine saved, and the one the other machine saved, each in a line of its own.
const QString wordSavedHere = QStringLiteral("burning");
const QString wordSavedElsewhere = QStringLiteral("faster");

enum class ComingIn { startUp, firstRead, restartBetween, readAgain, openProject, secondLaunch, locate };

enum class CopyKind {
    madeFromTheLastSave,   // the other machine went on from this machine's last save
    apartFromAKnownSave,   // both went on from the first save, which this machine read
    apartFromNoKnownSave,  // the other machine's history shares no save with this one's
    forgedHistory,         // names this machine's last save but holds the other machine's text
    noHistoryLower,        // an earlier build's or a tool's, at a lower revision
    noHistoryHigher,       // the same at a far higher revision
    damagedHistory,        // its lineage does not read, at a far higher revision
    unreadable,            // half-written by a sync: its song file does not match its record
    restoredFromBackup,    // the package as it was before this machine's save, its history older
};

QString textOf(const ZoduzeSongDocumentV1& document)
{
    QStringList lines;
    for (const SongSection& section : document.sections()) {
        for (const SongLine& line : section.lines) lines.append(line.inlineChordText());
    }
    return lines.join(u'\n');
}

// The second line of a song's first section, made when it has none.
ZoduzeSongDocumentV1 withSecondLine(ZoduzeSongDocumentV1 document, const QString& text)
{
    QList<SongLine>& lines = document.blocks.first().section()->lines;
    if (lines.size() < 2) lines.append(SongLine::empty());
    lines[1].segments = {SongSegment{Text::newUuid(), std::nullopt, text}};
    return document;
}

// Writes `edit` of the manifest and the checksum record that vouches for it, as a tool that rewrites a package would.
void rewriteManifest(const QString& package, const std::function<void(Json::Object&)>& edit)
{
    const auto readJson = [](const QString& path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return Json::parse(file.readAll());
    };
    const auto writeBytes = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    };
    Json::Value manifest = readJson(package + QStringLiteral("/manifest.json"));
    edit(manifest.asObject());
    const QByteArray bytes = Json::write(manifest);
    writeBytes(package + QStringLiteral("/manifest.json"), bytes);
    Json::Value checksums = readJson(package + QStringLiteral("/checksums.json"));
    checksums.asObject()
        .find(QStringView(u"files"))
        ->asObject()
        .set(QStringLiteral("manifest.json"),
             Json::Value(QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex())));
    writeBytes(package + QStringLiteral("/checksums.json"), Json::write(checksums));
}

// A song this machine has saved a word into, with its window open, and the other machine's copies of the package
// as they were before and after that save.
struct SongSavedOnTwoMachines {
    StudioTestFixture fixture;
    SongRecord song;
    QString path;
    QString beforeTheSave;
    QString afterTheSave;
    std::shared_ptr<SongWorkspaceModel> workspace;

    SongSavedOnTwoMachines()
    {
        fixture.loadedAppModel();
        song = StudioTestFixture::makeSong(QStringLiteral("Harbour"));
        song.revision = 4;
        song.document = withSecondLine(testing::documentWithLyric(song.document, QStringLiteral("the tide came in")),
                                       QStringLiteral("the harbour lights"));
        path = fixture.writeSongPackage(song);
        workspace = fixture.workspaceModel(song.id);
        EXPECT_TRUE(fixture.waitFor([&] { return !workspace->isLoading() && workspace->song(); }));
        beforeTheSave = copyOfPackage(QStringLiteral("Before"));
        workspace->updateDocument(
            withSecondLine(workspace->song()->document, QStringLiteral("the harbour lights ") + wordSavedHere));
        EXPECT_TRUE(settled());
        afterTheSave = copyOfPackage(QStringLiteral("After"));
    }

    StudioAppModel& model() { return fixture.appModel(); }

    bool settled()
    {
        return fixture.waitFor([&] { return !workspace || (workspace->isIdle() && !workspace->isLoading()); });
    }

    QString copyOfPackage(const QString& folder)
    {
        const QString copy = fixture.home.filePath(QStringLiteral("Other machine/%1/Harbour.vtr").arg(folder));
        QDir().mkpath(QFileInfo(copy).path());
        EXPECT_EQ(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), path, copy}), 0);
        return copy;
    }

    // The other machine's save of the word into the first line of its copy at `from`.
    QString otherMachinesCopy(CopyKind kind)
    {
        if (kind == CopyKind::restoredFromBackup) return beforeTheSave;
        const QString from = kind == CopyKind::madeFromTheLastSave ? afterTheSave : beforeTheSave;
        ZoduzeProjectPackageStore elsewhere;
        ZoduzeMarkedProject read = elsewhere.readMarked(from, song.id).result();
        SongRecord& theirs = read.project.song;
        theirs.document = testing::documentWithLyric(theirs.document,
                                                     QStringLiteral("the tide came in ") + wordSavedElsewhere);
        // The other machine's writer could only view the song; here it is this writer's own.
        theirs.currentRole = SongRole::viewer;
        if (kind == CopyKind::noHistoryLower) theirs.revision = 1;
        if (kind == CopyKind::noHistoryHigher || kind == CopyKind::damagedHistory) theirs.revision = 99;
        const bool startsAfresh = kind == CopyKind::apartFromNoKnownSave || kind == CopyKind::noHistoryLower
            || kind == CopyKind::noHistoryHigher || kind == CopyKind::damagedHistory;
        const QString copy = startsAfresh ? fixture.home.filePath(QStringLiteral("Other machine/Fresh/Harbour.vtr"))
                                          : from;
        elsewhere.writeMarked(read.project, std::nullopt, copy, startsAfresh ? std::nullopt : std::optional(read.mark))
            .waitForFinished();
        if (kind == CopyKind::forgedHistory) {
            const QList<QUuid> ours = elsewhere.readMarked(path, song.id).result().mark.lineage;
            rewriteManifest(copy,
                            [&](Json::Object& manifest) { manifest.set(QStringLiteral("lineage"), toJson(ours)); });
        }
        if (kind == CopyKind::noHistoryLower || kind == CopyKind::noHistoryHigher)
            rewriteManifest(copy,
                            [](Json::Object& manifest) { manifest.set(QStringLiteral("lineage"), Json::Value()); });
        if (kind == CopyKind::damagedHistory)
            rewriteManifest(copy, [](Json::Object& manifest) {
                manifest.set(QStringLiteral("lineage"), Json::Value(Json::Array{Json::Value::integer(1)}));
            });
        if (kind == CopyKind::unreadable) {
            QFile file(copy + QStringLiteral("/song.json"));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("{\"id\":");
        }
        return copy;
    }

    // The folder sync puts `copy` at `at`, in place of whatever was there.
    static void land(const QString& copy, const QString& at)
    {
        QDir(at).removeRecursively();
        QDir().mkpath(QFileInfo(at).path());
        ASSERT_EQ(std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(at).constData()), 0);
    }

    void closeWindow()
    {
        ASSERT_TRUE(settled());
        workspace.reset();
    }

    void openWindow()
    {
        workspace = fixture.workspaceModel(song.id);
        ASSERT_TRUE(fixture.waitFor([&] { return !workspace->isLoading(); }));
    }

    // Brings the copy in by `way`; gives the package's path afterwards.
    QString comeIn(ComingIn way, const QString& copy)
    {
        QString packagePath = path;
        switch (way) {
        case ComingIn::startUp:
            closeWindow();
            land(copy, path);
            fixture.restartAppModel();
            break;
        case ComingIn::firstRead:
            closeWindow();
            land(copy, path);
            openWindow();
            break;
        case ComingIn::restartBetween:
            closeWindow();
            fixture.restartAppModel();
            land(copy, path);
            openWindow();
            break;
        case ComingIn::readAgain:
            land(copy, path);
            StudioTestFixture::run(workspace->load());
            break;
        case ComingIn::openProject:
            closeWindow();
            land(copy, path);
            StudioTestFixture::run(model().openProject(path));
            break;
        case ComingIn::secondLaunch:
            land(copy, path);
            StudioTestFixture::run(model().openProject(path));
            break;
        case ComingIn::locate:
            closeWindow();
            packagePath = fixture.home.filePath(QStringLiteral("Moved/Harbour.vtr"));
            QDir(path).removeRecursively();
            land(copy, packagePath);
            StudioTestFixture::run(model().locateProject(song.id, packagePath));
            break;
        }
        EXPECT_TRUE(settled());
        return packagePath;
    }

    // Every text the catalogue holds of the song for the writer: its song and both sides of each conflict draft.
    QString textsKept()
    {
        QStringList texts{textOf(TestAccess::repository(model())->song(song.id).result()->document)};
        for (const ConflictDraft& draft : TestAccess::repository(model())->conflicts(song.id).result())
            texts << textOf(draft.localDocument) << textOf(draft.remoteDocument);
        return texts.join(u'\n');
    }
};

const char* nameOf(ComingIn way)
{
    switch (way) {
    case ComingIn::startUp: return "start-up's check of the packages";
    case ComingIn::firstRead: return "a window's first read";
    case ComingIn::restartBetween: return "a restart between the save and the copy, then a window's first read";
    case ComingIn::readAgain: return "an open window's read again";
    case ComingIn::openProject: return "Open Project";
    case ComingIn::secondLaunch: return "a second launch with the window open";
    case ComingIn::locate: return "Locate";
    }
    return "";
}

const char* nameOf(CopyKind kind)
{
    switch (kind) {
    case CopyKind::madeFromTheLastSave: return "made from the last save";
    case CopyKind::apartFromAKnownSave: return "saved apart from a save both know";
    case CopyKind::apartFromNoKnownSave: return "saved apart, no save known to both";
    case CopyKind::forgedHistory: return "a forged history naming the last save";
    case CopyKind::noHistoryLower: return "no history, a lower revision";
    case CopyKind::noHistoryHigher: return "no history, a higher revision";
    case CopyKind::damagedHistory: return "a history that does not read";
    case CopyKind::unreadable: return "unreadable";
    case CopyKind::restoredFromBackup: return "restored from a backup with an older history";
    }
    return "";
}

void checkWayIn(ComingIn way)
{
    SCOPED_TRACE(nameOf(way));
    for (const CopyKind kind :
         {CopyKind::madeFromTheLastSave, CopyKind::apartFromAKnownSave, CopyKind::apartFromNoKnownSave,
          CopyKind::forgedHistory, CopyKind::noHistoryLower, CopyKind::noHistoryHigher, CopyKind::damagedHistory,
          CopyKind::unreadable, CopyKind::restoredFromBackup}) {
        SCOPED_TRACE(nameOf(kind));
        SongSavedOnTwoMachines setup;
        const QString copy = setup.otherMachinesCopy(kind);
        const ZoduzeProjectV1 theirs = kind == CopyKind::unreadable
            ? ZoduzeProjectV1()
            : TestAccess::projectStore(setup.model())->read(copy).result();
        const SongRecord ours = *TestAccess::repository(setup.model())->song(setup.song.id).result();
        const QString packagePath = setup.comeIn(way, copy);

        const QString kept = setup.textsKept();
        EXPECT_TRUE(kept.contains(wordSavedHere)) << "this machine's saved word was lost:\n" << kept.toStdString();
        const std::optional<SongRecord> stored = TestAccess::repository(setup.model())->song(setup.song.id).result();
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->currentRole, SongRole::owner) << "a package on this machine is the writer's own";
        if (setup.workspace && setup.workspace->song()) {
            EXPECT_EQ(setup.workspace->song()->document, stored->document) << "the window shows what is stored";
        }
        if (kind == CopyKind::unreadable) {
            // Nothing of it is taken in: the song stays as this machine saved it.
            EXPECT_EQ(stored->document, ours.document);
            EXPECT_TRUE(TestAccess::repository(setup.model())->conflicts(setup.song.id).result().isEmpty());
            continue;
        }
        if (kind == CopyKind::restoredFromBackup) {
            // The song went on from the backup's save: it stays as it is, and goes back into the package.
            EXPECT_EQ(stored->document, ours.document);
        } else {
            EXPECT_TRUE(kept.contains(wordSavedElsewhere)) << "the other machine's saved word was lost:\n"
                                                           << kept.toStdString();
        }
        if (kind == CopyKind::madeFromTheLastSave) {
            EXPECT_EQ(stored->document, theirs.song.document) << "a copy made from the last save is taken whole";
            EXPECT_TRUE(TestAccess::repository(setup.model())->conflicts(setup.song.id).result().isEmpty());
        }
        if (kind == CopyKind::apartFromAKnownSave) {
            EXPECT_TRUE(textOf(stored->document).contains(wordSavedHere));
            EXPECT_TRUE(textOf(stored->document).contains(wordSavedElsewhere))
                << "lines changed on one side each merge";
        }
        // The package holds what the catalogue holds of the song.
        EXPECT_EQ(TestAccess::projectStore(setup.model())->read(packagePath).result().song.document, stored->document);
    }
}

}  // namespace

TEST(AppModelAdoptionRoutes, EveryWayACopyComesInKeepsEveryWordEitherMachineSaved)
{
    for (const ComingIn way : {ComingIn::startUp, ComingIn::firstRead, ComingIn::restartBetween, ComingIn::readAgain,
                               ComingIn::openProject, ComingIn::secondLaunch, ComingIn::locate})
        checkWayIn(way);
}

// A song package of an earlier save of the song, at a far higher or a lower revision, imported over the song's own
// package after this machine saved a word into it: the import names no save it was made from, so it is decided
// against the song's saves as any copy written apart is. The song takes the import, as the writer asked, and the
// word this machine saved waits beside it in a draft; neither revision is refused.
TEST(AppModelAdoptionRoutes, ASongPackageImportedOverItsOwnPackageKeepsTheSavedWordsInADraft)
{
    for (const long long revision : {50LL, 1LL}) {
        SCOPED_TRACE(revision == 50 ? "a higher revision" : "a lower revision");
        SongSavedOnTwoMachines setup;
        StudioHandoff handoff;
        handoff.song = TestAccess::projectStore(setup.model())->read(setup.beforeTheSave).result().song;
        handoff.song.revision = revision;
        const QString source = setup.fixture.home.filePath(QStringLiteral("Exchange/Harbour.zoduzesong"));
        QDir().mkpath(QFileInfo(source).path());
        StudioExportService::write(StudioExportFormat::zoduzeSong, handoff,
                                   TestAccess::audioStore(setup.model())->rootPath(), source, true, true);
        const long long saved = setup.workspace->song()->revision;

        ASSERT_EQ(StudioTestFixture::run(setup.model().importSong(source, setup.path)), setup.song.id)
            << setup.model().errorMessage().value_or("").toStdString();
        ASSERT_TRUE(setup.settled());

        const SongRecord stored = *TestAccess::repository(setup.model())->song(setup.song.id).result();
        EXPECT_EQ(textOf(stored.document), textOf(handoff.song.document)) << "the song takes the import";
        const QList<ConflictDraft> drafts = TestAccess::repository(setup.model())->conflicts(setup.song.id).result();
        ASSERT_EQ(drafts.size(), 1);
        EXPECT_TRUE(textOf(drafts.first().localDocument).contains(wordSavedHere));
        EXPECT_EQ(setup.workspace->conflicts(), drafts) << "the window shows the draft";
        EXPECT_EQ(setup.workspace->song()->document, stored.document);
        EXPECT_GT(stored.revision, std::max(saved, revision)) << "revisions only go up";
        EXPECT_EQ(TestAccess::projectStore(setup.model())->read(setup.path).result().song, stored);
    }
}

}  // namespace zoduze
