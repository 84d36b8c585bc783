/*
 * Lets Qt's accessibility layer read the preview workspace as a document with text. A factory,
 * registered once, makes a PageAccessible for a workspace; the text and its length both come from
 * PageText, so a reader's offsets always refer to the same string as long as the page stays the
 * same. PageText asks the workspace's model for the current page and rebuilds its string when the
 * page number has changed.
 */
#include "ui/page_accessibility.h"

#include <QAccessibleWidget>

#include "preview/page_text.h"
#include "preview/preview_model.h"
#include "ui/preview_workspace.h"

namespace {

class PageAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
  public:
    explicit PageAccessible(TvlmPreviewWorkspace* workspace)
        : QAccessibleWidget(workspace, QAccessible::Document), workspace_(workspace) {}

    void* interface_cast(QAccessible::InterfaceType t) override {
        // With two base classes the text interface lies at another address than the widget
        // interface, so the cast must name it before the pointer becomes void*.
        if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QString text(int start, int end) const override {
        // The end is exclusive: text(3, 7) gives the four characters from offset 3. An end before
        // the start gives an empty string, where a negative length would make mid return the whole
        // rest.
        return PageText().mid(start, std::max(0, end - start));
    }
    int characterCount() const override { return static_cast<int>(PageText().size()); }
    // The page is read, not edited: no caret, no selection of its own for the reader.
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* start, int* end) const override {
        *start = *end = 0;
        return {};
    }

  private:
    // Built once per page shown: a reader asks for pieces of the text many times over.
    const QString& PageText() const {
        TvlmPreviewModel& model = workspace_->Model();
        const int page = model.PageNo();
        if (page != textPage_) {
            text_.clear();
            // The number is stored before the text is built, so a page that throws or lies out of
            // range stays empty and is not tried again at every request.
            textPage_ = page;
            if (model.Pages() && page >= 1 && page <= model.PageCount()) {
                try {
                    // The model counts pages from 1 and OfPage from 0: page 3 is read as index 2.
                    text_ = QString::fromStdString(TvlmPageText::OfPage(*model.Pages(), page - 1).Text());
                } catch (const std::exception&) {
                    // A page that cannot be read has nothing to say; the window shows why.
                }
            }
        }
        return text_;
    }

    TvlmPreviewWorkspace* workspace_;
    mutable QString text_;
    mutable int textPage_ = -1;
};

QAccessibleInterface* PageFactory(const QString& className, QObject* object) {
    // Qt offers the factory an object's class names from the most derived upwards; null for the
    // others lets it go on to another factory or base class.
    if (className == QLatin1String("TvlmPreviewWorkspace"))
        if (auto* workspace = qobject_cast<TvlmPreviewWorkspace*>(object))
            return new PageAccessible(workspace);
    return nullptr;
}

}  // namespace

void TvlmInstallPageAccessibility() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(PageFactory);
}
