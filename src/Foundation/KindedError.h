#pragma once

#include "Foundation/StudioError.h"

#include <type_traits>

namespace zoduze {

// An error that is one of the kinds its class lists: the base of every error with cases. The class
// declares its cases as a nested `enum class Kind` and passes its kind up; `kind()` answers it, so
// that a caller tells the cases apart the same way whichever module raised the error:
//
//     class ExportError final : public KindedError<ExportError> {
//     public:
//         enum class Kind { invalidPackage, checksumMismatch };
//         ...
//     private:
//         explicit ExportError(Kind kind) : KindedError(kind) {}
//     };
//
// The kind is kept as its number because `Self::Kind` does not exist yet where the base is named;
// it is turned back into `Self::Kind` wherever it is read.
template <typename Self>
class KindedError : public StudioError {
public:
    auto kind() const { return static_cast<typename Self::Kind>(m_kind); }

protected:
    template <typename Kind>
    explicit KindedError(Kind kind)
        : m_kind(static_cast<int>(kind))
    {
        static_assert(std::is_same_v<Kind, typename Self::Kind>, "an error is one of its own kinds");
    }

private:
    int m_kind;
};

}  // namespace zoduze
