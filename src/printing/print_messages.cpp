/*
 * Builds the messages people read about printing. Texts are put together in UTF-8 and converted to
 * the ANSI code page last; a print service error picks its sentence by kind, gets the printer's
 * name filled in and the server's own reason added after a full-width colon.
 */
#include "printing/print_messages.h"

#include "platform/codepage.h"
#include "platform/printer_services.h"
#include "storage/resources.h"

std::string PrintText(std::string_view key, std::initializer_list<std::string> utf8Args) {
    std::string text = TvlmResources::Instance().GetUtf8(key);
    size_t from = 0;
    for (const std::string& arg : utf8Args) {
        size_t at = text.find("%s", from);
        if (at == std::string::npos) break;
        text.replace(at, 2, arg);
        // The search resumes behind the inserted argument, so an argument that itself contains
        // "%s" is not filled in by the next one.
        from = at + arg.size();
    }
    return plat::Utf8ToAnsi(text);
}

std::string DescribePrintFailure(const plat::PrintServiceError& error) {
    using Kind = plat::PrintServiceError::Kind;
    static const std::pair<Kind, const char*> kKeys[] = {
        {Kind::ServerUnreachable, "prServerDown"},
        {Kind::NoSuchPrinter, "prNoSuchPrinter"},
        {Kind::CannotReadSettings, "prCannotReadPrinter"},
        {Kind::JobRefused, "prJobRefused"},
        {Kind::SendFailed, "prSendFailed"},
    };
    std::string text;
    for (const auto& [kind, key] : kKeys)
        if (kind == error.kind) text = PrintText(key, {error.printer});
    if (!error.reason.empty()) text += plat::Utf8ToAnsi("：") + plat::Utf8ToAnsi(error.reason);
    return text;
}
