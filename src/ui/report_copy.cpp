/*
 * Hands out a function that builds an independent report when called, from the window's file or
 * from a stream filled here. The form is touched only before the return, on the caller's thread.
 */
#include "ui/report_copy.h"

#include <QFileInfo>
#include <string>

#include "platform/stream.h"
#include "storage/preview_pages.h"
#include "storage/report.h"
#include "ui/preview_form.h"

TvlmReportLoader ReportCopyLoader(TvlmPreviewForm& form, int revision) {
    const QString path = form.windowFilePath();
    if (!form.Modified() && revision == 0 && !path.isEmpty() && QFileInfo(path).isFile()) {
        const std::string file = path.toStdString();
        return [file] {
            auto copy = std::make_unique<TvlmReport>();
            copy->EngineOptions.SilentMode = true;
            copy->PreviewPages().LoadFromFile(file, true);
            return copy;
        };
    }
    auto bytes = std::make_shared<plat::MemoryStream>();
    form.Report().PreviewPages().SaveToStream(*bytes);
    return [bytes] {
        auto copy = std::make_unique<TvlmReport>();
        copy->EngineOptions.SilentMode = true;
        // Saving or an earlier call leaves the stream past its start, so each load rewinds first.
        bytes->Seek(0);
        copy->PreviewPages().LoadFromStream(*bytes, false);
        return copy;
    };
}
