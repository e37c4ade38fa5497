/*
 * Builds the domain's errors and gives each its text and its equality. A factory picks the kind
 * and fills at most the one field belonging to it, leaving the others at their defaults. The text
 * and the comparison switch on that same kind, so a field is read only where its factory has set
 * it.
 */
#include "Domain/StudioDomainError.h"

namespace zoduze {

StudioDomainError StudioDomainError::unsupportedSchema(long long schemaVersion)
{
    StudioDomainError error(Kind::unsupportedSchema);
    error.m_schemaVersion = schemaVersion;
    return error;
}

StudioDomainError StudioDomainError::invalidDocument(QString reason)
{
    StudioDomainError error(Kind::invalidDocument);
    error.m_reason = std::move(reason);
    return error;
}

StudioDomainError StudioDomainError::conflictingChanges(QList<MergeConflict> conflicts)
{
    StudioDomainError error(Kind::conflictingChanges);
    error.m_conflicts = std::move(conflicts);
    return error;
}

StudioDomainError StudioDomainError::invalidPercentage()
{
    return StudioDomainError(Kind::invalidPercentage);
}
StudioDomainError StudioDomainError::incompleteSplitTotals()
{
    return StudioDomainError(Kind::incompleteSplitTotals);
}
StudioDomainError StudioDomainError::proposalSuperseded()
{
    return StudioDomainError(Kind::proposalSuperseded);
}
StudioDomainError StudioDomainError::approvalHashMismatch()
{
    return StudioDomainError(Kind::approvalHashMismatch);
}
StudioDomainError StudioDomainError::missingLinkedAccount()
{
    return StudioDomainError(Kind::missingLinkedAccount);
}

QString StudioDomainError::message() const
{
    switch (kind()) {
    case Kind::unsupportedSchema:
        return QStringLiteral("Unsupported song schema version ") + QString::number(m_schemaVersion) + u'.';
    case Kind::invalidDocument: return QStringLiteral("The song document is invalid: ") + m_reason;
    // The text stays general; which lines or sections clash has to be read from conflicts().
    case Kind::conflictingChanges: return QStringLiteral("The same lyric or section order was edited in two places.");
    case Kind::invalidPercentage: return QStringLiteral("Every split percentage must be between 0 and 100.");
    case Kind::incompleteSplitTotals: return QStringLiteral("Composition and master splits must each total 100%.");
    case Kind::proposalSuperseded: return QStringLiteral("This split proposal has been superseded.");
    case Kind::approvalHashMismatch:
        return QStringLiteral("The split proposal changed before this decision was recorded.");
    case Kind::missingLinkedAccount:
        return QStringLiteral("Only a linked Zazadu Vodoro account can approve a proposal.");
    }
    // Reached only by a value outside the enumerators. With no default above, a compiler can warn
    // when a new kind has no text.
    return {};
}

bool operator==(const StudioDomainError& a, const StudioDomainError& b)
{
    // Once the kinds match, switching on a's kind speaks for both.
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
    case StudioDomainError::Kind::unsupportedSchema: return a.m_schemaVersion == b.m_schemaVersion;
    case StudioDomainError::Kind::invalidDocument: return Same::value(a.m_reason, b.m_reason);
    // List equality heeds order: the same conflicts in another order make a different error.
    case StudioDomainError::Kind::conflictingChanges: return a.m_conflicts == b.m_conflicts;
    // The kinds without a carried value are equal by kind alone. A new kind that carries one needs
    // its own case above, or two errors with different values would compare equal.
    default: return true;
    }
}

}  // namespace zoduze
