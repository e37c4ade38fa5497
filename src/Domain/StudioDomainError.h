#pragma once

#include "Domain/Sync/SyncRecords.h"
#include "Foundation/KindedError.h"

#include <QList>
#include <QString>

namespace zoduze {

// The one error of the domain's rules: validation, the split rules and the sync engine's unsettled merges.
// A tagged value: `kind()` names the case, and the case's carried value is read through its accessor.
class StudioDomainError : public KindedError<StudioDomainError> {
public:
    enum class Kind {
        unsupportedSchema,   // carries schemaVersion()
        invalidDocument,     // carries reason()
        conflictingChanges,  // carries conflicts(), in the merge's order
        invalidPercentage,
        incompleteSplitTotals,
        proposalSuperseded,
        approvalHashMismatch,
        missingLinkedAccount,
    };

    static StudioDomainError unsupportedSchema(long long schemaVersion);
    static StudioDomainError invalidDocument(QString reason);
    static StudioDomainError conflictingChanges(QList<MergeConflict> conflicts);
    static StudioDomainError invalidPercentage();
    static StudioDomainError incompleteSplitTotals();
    static StudioDomainError proposalSuperseded();
    static StudioDomainError approvalHashMismatch();
    static StudioDomainError missingLinkedAccount();

    long long schemaVersion() const { return m_schemaVersion; }
    const QString& reason() const { return m_reason; }
    const QList<MergeConflict>& conflicts() const { return m_conflicts; }

    QString message() const override;

    // Same case and equal carried values; cases never equal each other.
    friend bool operator==(const StudioDomainError&, const StudioDomainError&);

private:
    explicit StudioDomainError(Kind kind)
        : KindedError(kind)
    {
    }

    long long m_schemaVersion = 0;
    QString m_reason;
    QList<MergeConflict> m_conflicts;
};

}  // namespace zoduze
