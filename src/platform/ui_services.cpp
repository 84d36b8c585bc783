/*
 * Keeps one provider for the process, at first the headless default, which prints messages to
 * standard error; ExchangeService swaps it and UiServices reaches it.
 */
#include "platform/ui_services.h"

#include <cstdio>
#include <stdexcept>

#include "platform/codepage.h"

namespace plat {

namespace {
std::unique_ptr<UiServiceProvider>& Installed() {
    static std::unique_ptr<UiServiceProvider> provider = std::make_unique<UiServiceProvider>();
    return provider;
}
}  // namespace

bool UiServiceProvider::ShowMessage(const std::string& caption, const std::string& text, MessageKind kind) {
    // Headless: the message goes to standard error, and questions are answered "OK".
    std::string t;
    for (char c : AnsiToUtf8(text))
        if (c != '\r') t += c;
    std::fprintf(stderr, "%s: %s\n", AnsiToUtf8(caption).c_str(), t.c_str());
    (void)kind;
    return true;
}

UiServiceProvider& UiServices() {
    return *Installed();
}

std::unique_ptr<UiServiceProvider> ExchangeService(std::unique_ptr<UiServiceProvider> provider) {
    // UiServices dereferences the pointer unchecked, so it must not become null.
    if (!provider) throw std::logic_error("UiServiceProvider is missing");
    std::swap(Installed(), provider);
    // After the swap this is the former provider, now the caller's; references taken from
    // UiServices earlier still point to it.
    return provider;
}

}  // namespace plat
