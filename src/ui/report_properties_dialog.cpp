/*
 * Builds the whole dialog in its constructor from two sources: the file's entry on disk and the
 * figures TvlmReportProperties::Of draws from the pages. Labelled rows come first, then the font
 * list and a close button. Nothing is read again afterwards, so the dialog shows the state at the
 * moment it was made.
 */
#include "ui/report_properties_dialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "preview/report_properties.h"

namespace {

// The length is passed along, so the text does not depend on a closing null.
QString Utf8(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

TvlmReportPropertiesDialog::TvlmReportPropertiesDialog(const QString& filePath, TvlmPreviewPages& pages,
                                                       QWidget* parent)
    : QDialog(parent) {
    setObjectName("ReportPropertiesDialog");
    setWindowTitle(QString::fromUtf8("內容"));
    const TvlmReportProperties p = TvlmReportProperties::Of(pages);
    const QFileInfo info(filePath);
    const QLocale locale(QLocale::Chinese, QLocale::Taiwan);

    auto* form = new QFormLayout;
    // Labels arrive as UTF-8 bytes and are decoded here; the object name lets a value label be
    // found with findChild.
    auto addRow = [&](const char* label, const QString& value, const char* name) {
        auto* l = new QLabel(value);
        l->setObjectName(name);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        l->setWordWrap(true);
        form->addRow(QString::fromUtf8(label), l);
    };
    addRow("檔案名稱:", QDir::toNativeSeparators(info.absoluteFilePath()), "FileNameL");
    // QFileInfo gives size 0 for a missing file, which would look like an empty one, so absence
    // has its own text.
    addRow("大小:",
           info.exists() ? QString::fromUtf8("%1 位元組").arg(locale.toString(info.size()))
                         : QString::fromUtf8("(無)"),
           "SizeL");
    addRow("頁數:", locale.toString(p.PageCount), "PageCountL");
    QStringList papers;
    // One line per paper: three pages of 210 by 297 mm read "210.0 × 297.0 mm:3 頁".
    for (const TvlmPaperUse& u : p.Papers)
        papers << QString::fromUtf8("%1 × %2 mm:%3 頁")
                      .arg(locale.toString(u.WidthMM, 'f', 1), locale.toString(u.HeightMM, 'f', 1))
                      .arg(locale.toString(u.Pages));
    // When the scan stopped early, the page numbers per paper add up to less than the page count
    // above; this last line explains the difference.
    if (p.PagesScanned < p.PageCount)
        papers << QString::fromUtf8("(僅列出前 %1 頁)").arg(locale.toString(p.PagesScanned));
    addRow("紙張:", papers.join('\n'), "PapersL");

    auto* fonts = new QTreeWidget;
    fonts->setObjectName("FontsTree");
    fonts->setRootIsDecorated(false);
    fonts->setHeaderLabels({QString::fromUtf8("報表指定的字型"), QString::fromUtf8("本機繪製所用的字型")});
    fonts->setAccessibleName(QString::fromUtf8("字型"));
    for (const TvlmFontUse& f : p.Fonts)
        new QTreeWidgetItem(fonts,
                            {Utf8(f.Name), f.DrawnAs.empty() ? QString::fromUtf8("(無)") : Utf8(f.DrawnAs)});
    fonts->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    buttons->button(QDialogButtonBox::Close)->setText(QString::fromUtf8("關閉"));
    // The Close button has the reject role, so its click arrives as rejected and not as accepted.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(new QLabel(QString::fromUtf8("字型:")));
    // The stretch of 1 gives the font list the height left over when the dialog grows.
    layout->addWidget(fonts, 1);
    layout->addWidget(buttons);
    resize(520, 420);
}
