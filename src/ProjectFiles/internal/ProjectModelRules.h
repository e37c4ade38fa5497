#pragma once

#include "Domain/Coding/Text.h"
#include "Domain/Projects/ZoduzeProject.h"
#include "Domain/Song/SongDocumentLogic.h"

#include <QHash>
#include <QList>
#include <QUuid>

#include <algorithm>
#include <functional>

// The invariants a project must keep to be written to or read from a package, and the one order in
// which a package lists a project's child records.
namespace zoduze::ProjectModelRules {

// Throws ZoduzeProjectPackageError (or the document check's StudioDomainError) for the first broken
// rule; changes nothing. The document of a version that `checkedBefore` names is taken as checked, and so is
// the song's own document with `songCheckedBefore`; `songChecks` checks the song's document where given.
void validate(const ZoduzeProjectV1& project, const std::function<bool(const SongVersion&)>& checkedBefore = {},
              bool songCheckedBefore = false, SongDocumentLogic::CheckedDocument* songChecks = nullptr);

// Id order: ascending canonical upper-case UUID text, so digits come before letters.
template <typename R>
bool idOrder(const R& a, const R& b)
{
    return Text::uuidText(a.id) < Text::uuidText(b.id);
}

template <typename R>
QList<R> inIdOrder(QList<R> records)
{
    std::stable_sort(records.begin(), records.end(), idOrder<R>);
    return records;
}

template <typename R>
QList<QUuid> ids(const QList<R>& records)
{
    QList<QUuid> result;
    result.reserve(records.size());
    for (const R& record : records) result.append(record.id);
    return result;
}

}  // namespace zoduze::ProjectModelRules
