// User-interface services the core calls: message boxes, progress, pending events, opening
// finished documents. The GUI installs its own implementation at start-up; the command
// line and the tests use the headless default.
#pragma once

#include <memory>
#include <string>

namespace plat {

enum class MessageKind { Information, Warning, Error, Confirmation };

class UiServiceProvider {
  public:
    virtual ~UiServiceProvider() = default;
    // Caption and text in the ANSI code page. Returns true for OK/Yes.
    virtual bool ShowMessage(const std::string& caption, const std::string& text, MessageKind kind);
    // Lets the GUI repaint during long work; a no-op headless.
    virtual void ProcessPendingEvents() {}
    // Opens a finished document (a file system path) with the desktop's default
    // application. Headless there is no desktop: nothing opens and the answer is false.
    virtual bool OpenDocument(const std::string& path) {
        (void)path;
        return false;
    }
};

// The installed provider (the headless default until one is installed).
UiServiceProvider& UiServices();
// Puts a provider in place and hands back the one before; only through InstallServices
// and ScopedService (export/services.h), so the set stays whole. Null throws.
std::unique_ptr<UiServiceProvider> ExchangeService(std::unique_ptr<UiServiceProvider> provider);

}  // namespace plat
