#pragma once

#include <QString>

namespace zoduze {

// How far the in-memory song is persisted.
struct LocalSaveState {
    enum class Kind {
        saved,    // revision: the song is persisted at this revision
        failed,   // message: the last save's sentence; the song keeps its edits
        unsaved,  // edits exist that no save has started on
        saving,   // a save is writing
    };

    Kind kind = Kind::saved;
    long long revision = 1;
    QString message;

    static LocalSaveState saved(long long revision) { return {Kind::saved, revision, {}}; }
    static LocalSaveState failed(QString message) { return {Kind::failed, 0, std::move(message)}; }
    static LocalSaveState unsaved() { return {Kind::unsaved, 0, {}}; }
    static LocalSaveState saving() { return {Kind::saving, 0, {}}; }

    // Same case, and the payload of that case equal; the other case's payload is not compared.
    friend bool operator==(const LocalSaveState& a, const LocalSaveState& b)
    {
        if (a.kind != b.kind) return false;
        if (a.kind == Kind::saved) return a.revision == b.revision;
        if (a.kind == Kind::failed) return a.message == b.message;
        return true;
    }
};

}  // namespace zoduze
