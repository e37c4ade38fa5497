#pragma once

#include <QString>

#include <exception>

namespace zoduze {

// Base of every error the system throws: `message()` is the exact sentence a person sees.
class StudioError : public std::exception {
public:
    ~StudioError() override = default;
    virtual QString message() const = 0;
    const char* what() const noexcept override;

private:
    mutable QByteArray m_what;
};

}  // namespace zoduze
