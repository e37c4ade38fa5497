// The PDF reader module: poppler behind the small interface the export validator reads PDFs through, so that
// poppler and the libraries it brings are loaded only when a PDF is first read back.
#include "Exports/internal/PdfReadBack.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <memory>
#include <type_traits>

namespace zoduze::internal {
namespace {

void ignorePopplerMessage(const std::string&, void*) {}

class PopplerReadBack final : public PdfReadBack {
public:
    explicit PopplerReadBack(std::unique_ptr<poppler::document> document)
        : m_document(std::move(document))
    {
    }

    int pages() const override { return m_document->pages(); }

    std::string title() const override
    {
        const poppler::byte_array utf8 = m_document->info_key("Title").to_utf8();
        return std::string(utf8.data(), utf8.size());
    }

    std::string pageText(int index) const override
    {
        const std::unique_ptr<poppler::page> page(m_document->create_page(index));
        if (!page) return {};
        const poppler::byte_array utf8 = page->text().to_utf8();
        return std::string(utf8.data(), utf8.size());
    }

private:
    std::unique_ptr<poppler::document> m_document;
};

}  // namespace
}  // namespace zoduze::internal

extern "C" __attribute__((visibility("default"))) zoduze::internal::PdfReadBack* zoduzeReadPdf(const char* data,
                                                                                               int size)
{
    using namespace zoduze::internal;
    // The reader's complaints about a damaged file are not the program's: the validator reports the file.
    static const bool quiet = [] {
        poppler::set_debug_error_function(ignorePopplerMessage, nullptr);
        return true;
    }();
    static_cast<void>(quiet);
    std::unique_ptr<poppler::document> document(poppler::document::load_from_raw_data(data, size));
    if (!document || document->is_locked()) return nullptr;
    return new PopplerReadBack(std::move(document));
}

static_assert(std::is_same_v<decltype(&zoduzeReadPdf), zoduze::internal::ReadPdfEntry>);
