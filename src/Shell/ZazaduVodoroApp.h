#pragma once

#include "Navigation/AppRoute.h"
#include "Navigation/NavigationStateStore.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>

#include <chrono>
#include <functional>

#include <memory>
#include <optional>

class QMessageBox;

namespace zoduze {

class AppShellView;
class StudioAppDelegate;
class StudioAppModel;

// The primary window: the shell of the library and the songs. It cannot be closed while a take records.
class PrimaryWindow final : public QMainWindow {
    Q_OBJECT
public:
    PrimaryWindow(StudioAppModel& appModel, std::shared_ptr<AppNavigationStateStoring> store,
                  QWidget* parent = nullptr);
    ~PrimaryWindow() override;

    static constexpr QSize defaultSize{1180, 760};

    AppShellView& shell() const { return *m_shell; }
    // The window's native window, made now rather than when the window is first shown.
    void makeNativeWindow() { create(); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    AppShellView* m_shell;
};

// The application's windows over its one application model: the primary window, shown at launch; one song
// window per request, any number of them; and the settings window. Every window shares the model it is
// given.
class ZazaduVodoroApp final : public QObject {
    Q_OBJECT
public:
    static constexpr QSize songWindowSize{1440, 900};
    static constexpr QSize settingsWindowSize{620, 560};

    // `bundleValues` are the bundle's information entries; `store` keeps the primary window's navigation
    // (the user's settings when none is given).
    explicit ZazaduVodoroApp(StudioAppModel& appModel, QVariantMap bundleValues,
                             std::shared_ptr<AppNavigationStateStoring> store = nullptr, QObject* parent = nullptr);
    ~ZazaduVodoroApp() override;

    StudioAppModel& appModel() const { return m_appModel; }
    StudioAppDelegate& delegate() const { return *m_delegate; }

    // Shows the primary window again, or brings it to the front.
    PrimaryWindow& showPrimaryWindow();
    PrimaryWindow& primaryWindow() const { return *m_primaryWindow; }
    // Shows the window of the request, made on its first opening; without a request a window that says the
    // song is unavailable. Each request is its own window, and windows of one song share its workspace model.
    QMainWindow* openSongWindow(const std::optional<ProjectWindowRequest>& request);
    // The song windows open now, by request.
    QList<ProjectWindowRequest> openSongWindowRequests() const { return m_songWindows.keys(); }
    QMainWindow* songWindow(const ProjectWindowRequest& request) const { return m_songWindows.value(request); }
    QWidget& showSettings();
    QWidget* settingsWindow() const { return m_settingsWindow.get(); }
    // Files and URLs handed to the program, at launch or by a later launch: the primary window comes
    // forward and its shell takes each one.
    void openURLs(const QList<QUrl>& urls);

    // How long quitting waits for the open songs' saves; a save still running then is not waited for, and what
    // its song holds is kept in the catalogue instead, which it waits for at most `quitKeepLimit`. What neither
    // took is kept in memory until the next start. Once the program has decided to end, taking its windows and
    // stores apart may take `quitEndLimit` at most: a disk that does not answer holds none of it up.
    static constexpr std::chrono::milliseconds quitSaveLimit{5000};
    static constexpr std::chrono::milliseconds quitKeepLimit{3000};
    static constexpr std::chrono::milliseconds quitEndLimit{4000};
    // Who asks the program to end: the writer, from a window, who is asked in turn before text on no disk is
    // left to memory; or the system (the session ending, the terminal going), with nobody there to answer.
    enum class EndAskedBy { writer, system };
    // Saves every open song before the program ends, within the limits above. A song whose package a save
    // cannot reach, or whose save does not end in time, is kept in the catalogue instead, so that the next start
    // brings it back. A song that neither takes is kept in memory until the next start, which gives it back:
    // the writer is asked first, and may choose to stay. True when the program may end; false when the writer
    // stays, or when memory would not take the text either (said over the primary window): the program then
    // keeps running. Every request to quit asks this first.
    bool saveBeforeQuitting(EndAskedBy askedBy = EndAskedBy::writer);
    // Saves the work of an open Quick Capture sheet to Ideas before the program ends without asking, or, when
    // Ideas does not take it, keeps it as a draft that the next start offers back. False, with the failure shown
    // over the primary window, when neither could be done: the program then keeps running with the sheet.
    bool keepCaptureBeforeQuitting();
    // Ends the program as the writer asks: every request from a window comes here (Quit from any window or
    // sheet). Quick Capture's work is kept first, since nobody is there to answer its question; the open songs
    // are saved or kept, and the program ends with status 0. A take being recorded, the writer choosing to stay,
    // or work kept nowhere keeps it running.
    void quit();
    // Ends the program as the session or the terminal asks (the signals): as `quit` does, without asking the
    // writer anything, also while a question of the ending is open.
    void endAsTheSystemAsks();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The application's menus in the window's own menu bar.
    void installCommands(QMainWindow& window, std::function<bool()> canClose = {});
    QMainWindow* makeSongWindow(const ProjectWindowRequest& request);
    QMainWindow* makeSongUnavailableWindow();
    void end(EndAskedBy askedBy);
    // What no disk took is kept in memory, once the writer (when it is theirs to say) chose to quit.
    bool keepWhatNoDiskTook(EndAskedBy askedBy);
    bool askToQuitWithUnwrittenText(const QString& sentence);

    StudioAppModel& m_appModel;
    StudioAppDelegate* m_delegate;
    std::unique_ptr<PrimaryWindow> m_primaryWindow;
    QHash<ProjectWindowRequest, QPointer<QMainWindow>> m_songWindows;
    QList<QPointer<QMainWindow>> m_unavailableWindows;
    std::unique_ptr<QWidget> m_settingsWindow;
    bool m_savingBeforeQuit = false;
    // The program has decided to end, and what no disk took is kept: a later request saves again, and asks
    // nothing.
    bool m_endDecided = false;
    // The system asked the program to end: nobody is asked anything from then on.
    bool m_systemEnds = false;
    // The system asked while another request was under way, which may end without ending the program.
    bool m_systemEndWaits = false;
    QPointer<QMessageBox> m_quitQuestion;
};

}  // namespace zoduze
