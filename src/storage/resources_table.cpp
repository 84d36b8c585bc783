// The compiled-in Traditional Chinese texts. Plain literals: the source and the execution
// character set are UTF-8; the table converts to the ANSI code page when a text is asked for.

#include "storage/resources.h"

// In UTF-8 this character takes three bytes, and the terminating zero makes four. In Big5 it would
// take two, giving three, and the build would stop here. Without the check, literals in another
// encoding would enter the table unnoticed and Utf8ToAnsi would be given bytes that are not UTF-8.
static_assert(sizeof("錯") == 4, "string literals must be UTF-8");

namespace {

// The range note every page-range box carries.
#define VLM_RANGE_NOTE "輸入頁數/文件範圍，並以逗號分隔(例如:1,3,5-12)"

// Page-range group and buttons shared by the tabular export dialogs.
#define VLM_EXPORT_COMMON                     \
    "GroupPageRange.Caption= 頁數範圍 \n" \
    "AllRB.Caption=全部\n"                  \
    "CurPageRB.Caption=本頁\n"              \
    "PageNumbersRB.Caption=頁:\n"            \
    "DescrL.Caption=" VLM_RANGE_NOTE          \
    "\n"                                      \
    "OkB.Caption=確定\n"                    \
    "CancelB.Caption=取消\n"

// Being constexpr, the array is ready before any code runs, so the table can be filled even during
// static initialization. Keys should be unique, since a later entry replaces an earlier one.
// Nothing here checks placeholders such as %s, %d or %1 against the code that fills them in, so a
// changed text should keep those it has. In window lists each line must end in "\n": adjacent
// literals are simply joined, so without the one before VLM_EXPORT_COMMON the default extension
// and the page-range caption would become a single line.
constexpr TvlmResourceEntry kEntries[] = {
    // Error boxes and the load messages of prepared pages, the serializer and the report.
    {"mbError", "錯誤"},
    {"clErrors", "The following error(s) have occured:"},
    {"clDecompressError", "Stream decompress error"},
    {"xrCantFindClass", "Couldn't find class"},
    {"xrInvalidFormat", "Invalid file format"},
    {"clTooManyElements", "報表檔的元素多得不合理，檔案可能已損壞；已拒絕開啟 (元素數量上限可在設定中提高)"},
    {"clTooManyObjects", "頁面的物件多得不合理，檔案可能已損壞；已拒絕建立此頁 (物件數量上限可在設定中提高)"},
    {"clVL3files", "報表檔"},
    {"clBadLimitSetting", "設定檔中的載入上限無法使用，已改用預設值："},

    // Printers: the name that stands for the system's default printer (and the first bin).
    {"prDefault", "預設"},
    {"prCustomPaper", "自定"},
    {"prVirtualPrinter", "虛擬"},

    // Report objects: names shown for each kind, and the duplicate-name error.
    {"obText", "文字"},
    {"obPicture", "圖片"},
    {"obLine", "線條"},
    {"obShape", "圖形"},
    {"obBand", "區段"},
    {"obSubRep", "子報表"},
    {"obRepPage", "報表頁"},
    {"obDMPText", "點陣文字"},
    {"obDMPLine", "點陣線條"},
    {"prDupl", "名稱重複"},
    {"obDrawFailed", "無法繪製物件"},

    // Export menu: one description per export filter.
    {"TextExport", "純文字 (點陣印表機)"},
    {"HTMLexport", "HTML 檔"},
    {"XlsOLEexport", "Excel 表格 (OLE)"},
    {"XlsXMLexport", "Excel 表格 (XML)"},
    {"RTFexport", "RTF 檔"},
    {"BMPexport", "BMP 圖"},
    {"JPEGexport", "JPEG 圖"},
    {"TIFFexport", "TIFF 圖"},
    {"PDFexport", "PDF 檔"},

    // Export progress window and the save-dialog filters of the image exports.
    {"ProgressWait", "請稍候"},
    {"ProgressRows", "正在建立列"},
    {"ProgressColumns", "正在建立欄"},
    {"ProgressStyles", "正在建立樣式"},
    {"ProgressObjects", "正在匯出物件中"},
    {"TIFFexportFilter", "Tiff 圖 (*.tif)|*.tif"},
    {"BMPexportFilter", "BMP 圖 (*.bmp)|*.bmp"},
    {"JPEGexportFilter", "Jpeg 圖 (*.jpg)|*.jpg"},

    // Preview window: status bar, message panel, close button and zoom box texts.
    {"pvPageOfPages", "頁 %d / %d"},
    {"pvPageNotDrawn", "第 %d 頁無法顯示："},
    {"pvOutOfMemory", "記憶體不足，無法繪製這一頁。"},
    {"pvUnknownError", "發生不明的錯誤。"},
    {"pvFirstPass", "第一次處理過程: 頁 "},
    {"pvNoPrinter", "在你的系統沒有安裝印表機"},
    {"pvSavingFile", "儲存檔案..."},
    {"pvLoadingFile", "載入檔案..."},
    {"pvPrintingPage", "列印頁"},
    {"pvCancel", "取消"},
    {"pvClose", "結束"},
    {"pvZoomPageWidth", "頁寬"},
    {"pvZoomWholePage", "整頁"},
    {"pvFindingPage", "正在尋找... 頁 %d / %d"},
    {"pvBadPageLink", "無法跳到連結指定的頁面:"},
    {"pvReplaceFile", "%s 已經存在。\n要取代它嗎?"},
    {"pvSaveChanges", "報表的頁面已經變更。\n要儲存變更嗎?"},
    {"pvSaveButton", "儲存(&S)"},
    {"pvDiscardButton", "不要儲存(&N)"},

    // Find: matching and the find bar.
    {"fdVariantsMissing", "無法載入繁簡轉換資料。"},
    {"fdFindBar", "尋找列(&B)"},
    {"fdPlaceholder", "尋找"},
    {"fdNumberPlaceholder", "數值條件，例如 >10000、<=0、1000..5000"},
    {"fdPosition", "第 %1 / %2 筆"},
    {"fdPositionSoFar", "第 %1 / %2 筆 (搜尋中)"},
    {"fdNotFound", "找不到"},
    {"fdSearching", "搜尋中..."},
    {"fdBadNumber", "數值條件無法辨識"},
    {"fdPrevious", "上一筆"},
    {"fdNext", "下一筆"},
    {"fdClose", "關閉尋找列"},
    {"fdFoldWidth", "全半形"},
    {"fdVariants", "繁簡"},
    {"fdNumber", "數值"},
    {"fdCase", "大小寫"},
    {"fdColumn", "只在此欄"},
    {"fdColumnMenu", "只在此欄尋找數值"},
    {"fdResults", "%1 筆 (已搜尋 %2 / %3 頁)"},
    {"fdResultsDone", "共 %1 筆"},
    {"fdResultsCancelled", "%1 筆 (已取消，已搜尋 %2 / %3 頁)"},
    {"fdResultPage", "第 %1 頁"},
    {"fdCancel", "取消"},
    {"fdFailed", "無法搜尋。"},

    // Print dialog: page parity choices and the print-to-file save dialog.
    {"prAllPagesInRange", "範圍內全部頁面"},
    {"prOddPages", "奇數頁"},
    {"prEvenPages", "偶數頁"},
    {"prPrintToFileTitle", "Print To File"},
    {"prPrintToFileFilter", "Printer files (*.prn)|*.prn"},

    // Printing: what failed, in our words, before the print server's own reason.
    {"prServerDown", "無法連線到列印伺服器"},
    {"prNoSuchPrinter", "沒有名為「%s」的印表機"},
    {"prCannotReadPrinter", "無法讀取印表機「%s」的設定"},
    {"prJobRefused", "印表機「%s」不接受這個列印工作"},
    {"prSendFailed", "無法把文件送到印表機「%s」"},
    {"prNotAccepting", "印表機「%s」目前不接受列印工作"},
    {"prStopped", "印表機「%s」已停止，文件會留在佇列中，直到印表機恢復"},
    {"prTooManyCopies", "印表機「%s」每份工作最多只能印 %s 份"},
    {"prPaperMissing", "印表機「%s」沒有 %s 的紙張，這些頁面可能印在其他紙張上"},
    {"prPartsCancelled",
     "文件分成 %s 個列印工作送出，第 %s 個未被接受；已送出的工作都已取消，沒有列印任何頁面"},
    {"prReleaseFailed", "文件分成 %s 個列印工作送出，只有前 %s 個開始列印；其餘的已取消"},
    {"prNoneSelected", "沒有選取印表機"},
    {"prNoDocument", "印表機「%s」上沒有開啟的文件"},
    {"prNoRawDocument", "印表機「%s」上沒有開啟的原始資料文件"},
    {"prNothingSelected", "報表中沒有選取任何頁面，沒有列印"},
    {"prContinue", "要繼續列印嗎?"},
    {"prWarning", "警告"},
    {"prPrintAnyway", "繼續列印"},
    {"prDuplexReport", "依報表"},
    {"prDuplexOneSided", "單面"},
    {"prDuplexLongEdge", "雙面 (長邊翻頁)"},
    {"prDuplexShortEdge", "雙面 (短邊翻頁)"},
    {"prDuplexPrinter", "印表機預設"},
    {"prColorPrinter", "印表機預設"},
    {"prColorColor", "彩色"},
    {"prColorMonochrome", "黑白"},
    {"prStateIdle", "閒置"},
    {"prStatePrinting", "列印中"},
    {"prStateStopped", "已停止"},
    {"prStateNotAccepting", "不接受工作"},
    {"prStateUnknown", "無法取得狀態"},

    // Main window.
    {"TMainForm",
     "Caption=Velmar3 報表檔讀取工具\n"
     "mnuFile.Caption=檔案(&F)\n"
     "mnuOpenFile.Caption=開啟舊檔(&O)...\n"
     "mnuSaveFile.Caption=儲存檔案(&S)\n"
     "mnuSaveFileAs.Caption=另存新檔(&A)...\n"
     "mnuWindow.Caption=視窗(&W)\n"
     "mnuCascade.Caption=重疊顯示(&C)\n"
     "mnuTileVertical.Caption=垂真並排(&V)\n"
     "mnuTileHorizontal.Caption=水平並排(&H)\n"
     "mnuMinimizeAll.Caption=全部最小化(&M)\n"
     "mnuCloseWindow.Caption=關閉視窗(&L)\n"
     "mnuHelp.Caption=說明(&H)\n"
     "OpenDialog1.Filter=Velmar 3 報表檔(*.VL3)|*.VL3\n"},

    // Preview window: caption and tool bar.
    {"TvlmPreviewForm",
     "Caption=預覽\n"
     "PrintB.Caption=列印\n"
     "PrintB.Hint=列印\n"
     "OpenB.Caption=開啟\n"
     "OpenB.Hint=開啟\n"
     "SaveB.Caption=儲存\n"
     "SaveB.Hint=儲存\n"
     "ExportB.Caption=匯出\n"
     "ExportB.Hint=匯出\n"
     "FindB.Caption=尋找\n"
     "FindB.Hint=尋找\n"
     "ZoomWholePageB.Caption=整頁\n"
     "ZoomWholePageB.Hint=整頁\n"
     "ZoomPageWidthB.Caption=頁寬\n"
     "ZoomPageWidthB.Hint=頁寬\n"
     "Zoom100B.Caption=100%\n"
     "Zoom100B.Hint=100%\n"
     "Zoom50B.Caption=兩頁\n"
     "Zoom50B.Hint=兩頁\n"
     "ZoomCB.Hint=顯示比例\n"
     "PageSettingsB.Caption=頁面設定\n"
     "PageSettingsB.Hint=頁面設定\n"
     "OutlineB.Caption=綱要\n"
     "OutlineB.Hint=綱要\n"
     "HandToolB.Caption=拖動\n"
     "HandToolB.Hint=拖動\n"
     "ZoomToolB.Caption=縮放\n"
     "ZoomToolB.Hint=縮放\n"
     "NewPageB.Caption=新增頁\n"
     "NewPageB.Hint=新增頁\n"
     "DelPageB.Caption=刪除頁\n"
     "DelPageB.Hint=刪除頁\n"
     "DesignerB.Caption=編輯頁\n"
     "DesignerB.Hint=編輯頁\n"
     "FirstB.Caption=第一頁\n"
     "FirstB.Hint=第一頁\n"
     "PriorB.Caption=上一頁\n"
     "PriorB.Hint=上一頁\n"
     "PageE.Hint=頁數\n"
     "NextB.Caption=下一頁\n"
     "NextB.Hint=下一頁\n"
     "LastB.Caption=最後一頁\n"
     "LastB.Hint=最後一頁\n"
     "CancelB.Caption=結束\n"
     "CancelB.Hint=結束\n"},

    // Find dialog of the preview window.
    {"TvlmSearchDialog",
     "Caption=尋找文字\n"
     "FindL.Caption=尋找目標:\n"
     "OptionsGB.Caption=選項   \n"
     "FromTopCB.Caption=起點\n"
     "CaseCB.Caption=區分大小寫\n"
     "OkB.Caption=確定\n"
     "CancelB.Caption=取消\n"},

    // Page settings dialog of the preview window.
    {"TvlmPageSettingsForm",
     "Caption=頁面設定\n"
     "PaperGB.Caption=紙張大小   \n"
     "WidthL.Caption=寬度\n"
     "HeightL.Caption=高度\n"
     "OrientationGB.Caption=列印方向   \n"
     "PortraitRB.Caption=直印\n"
     "LandscapeRB.Caption=橫印\n"
     "MarginsGB.Caption=邊界   \n"
     "LeftL.Caption=左\n"
     "TopL.Caption=上\n"
     "RightL.Caption=右\n"
     "BottomL.Caption=下\n"
     "OtherGB.Caption=其它   \n"
     "ThisPageRB.Caption=適用本頁\n"
     "AllPagesRB.Caption=適用全部頁面\n"
     "OkB.Caption=確定\n"
     "CancelB.Caption=取消\n"},

    // Print dialog.
    {"TvlmPrintDialog",
     "Caption=列印\n"
     "PrinterGB.Caption=印表機   \n"
     "ModelL.Caption=機型:\n"
     "PortL.Caption=位置:\n"
     "PropButton.Caption=內容(&P)\n"
     "PrintToFileCB.Caption=輸出至檔案(&L)\n"
     "ReverseCB.Caption=反序列印(&V)\n"
     "PagesGB.Caption=頁   \n"
     "AllRB.Caption=全部(&A)\n"
     "CurPageRB.Caption=本頁(&E)\n"
     "PageNumbersRB.Caption=頁數(&G):\n"
     "DescrL.Caption=" VLM_RANGE_NOTE "\n"
     "CopiesGB.Caption=份數(&C)   \n"
     "CopiesL.Caption=份數\n"
     "CollateL.Caption=自動分頁(&T)\n"
     "PrintL.Caption=列印\n"
     "StateL.Caption=狀態:\n"
     "OptionsGB.Caption=選項   \n"
     "DuplexL.Caption=雙面列印(&D):\n"
     "NumberUpL.Caption=每張頁數(&N):\n"
     "ColorL.Caption=色彩(&O):\n"
     "FitCB.Caption=縮小至紙張大小(&Z)\n"
     "OkB.Caption=確定\n"
     "CancelB.Caption=取消\n"},

    // HTML export options dialog.
    {"TvlmHTMLExportDialog",
     "Caption=匯出到 HTML table\n"
     "StylesCB.Caption=樣式\n"
     "PicturesCB.Caption=圖像\n"
     "PicsSameCB.Caption=全部在一資料夾\n"
     "FixWidthCB.Caption=固定寬度\n"
     "NavigatorCB.Caption=頁面導覽\n"
     "MultipageCB.Caption=多頁\n"
     "MozillaCB.Caption=Mozilla 瀏覽器\n"
     "OpenAfterCB.Caption=在匯出後開啟\n"
     "SaveDialog1.Filter=HTML 檔 (*.html)|*.html\n"
     "SaveDialog1.DefaultExt=.html\n" VLM_EXPORT_COMMON},

    // RTF export options dialog.
    {"TvlmRTFExportDialog",
     "Caption=匯出到 RTF\n"
     "PicturesCB.Caption=圖像\n"
     "PageBreaksCB.Caption=分頁\n"
     "WCB.Caption=所視即所得\n"
     "OpenCB.Caption=在匯出後開啟\n"
     "SaveDialog1.Filter=RTF 檔 (*.rtf)|*.rtf\n"
     "SaveDialog1.DefaultExt=.rtf\n" VLM_EXPORT_COMMON},

    // Excel XML export options dialog.
    {"TvlmXMLExportDialog",
     "Caption=匯出到 Excel\n"
     "StylesCB.Caption=樣式\n"
     "PageBreaksCB.Caption=分頁\n"
     "WCB.Caption=所視即所得\n"
     "OpenExcelCB.Caption=在匯出後開啟 Excel\n"
     "SaveDialog1.Filter=XML Excel 檔 (*.xls)|*.xls\n"
     "SaveDialog1.DefaultExt=.xls\n" VLM_EXPORT_COMMON},

    // Excel automation export options dialog.
    {"TvlmXLSExportDialog",
     "Caption=匯出到 Excel\n"
     "StylesCB.Caption=樣式\n"
     "PicturesCB.Caption=圖像\n"
     "MergeCB.Caption=合併儲存格\n"
     "WCB.Caption=所視即所得\n"
     "OpenExcelCB.Caption=在匯出後開啟 Excel\n"
     "SaveDialog1.Filter=Excel 檔 (*.xlsx)|*.xlsx\n"
     "SaveDialog1.DefaultExt=.xlsx\n" VLM_EXPORT_COMMON},

    // Text export options dialog.
    {"TvlmTXTExportDialog",
     "Caption=匯出到純文字 (點陣式印表機)\n"
     "CB_PageBreaks.Caption=分頁\n"
     "CB_OEM.Caption=OEM codepage\n"
     "CB_EmptyLines.Caption=空白行\n"
     "CB_LeadSpaces.Caption=前置空白\n"
     "CB_PrintAfter.Caption=在匯出後開啟\n"
     "CB_Save.Caption=儲存設定\n"
     "RB_NoneFrames.Caption=無\n"
     "RB_Simple.Caption=簡單\n"
     "RB_Graph.Caption=圖像\n"
     "SaveDialog1.Filter=文字檔 (點陣式印表機)(*.prn)|*.prn\n"
     "SaveDialog1.DefaultExt=.prn\n"
     "OkB.Caption=確定\n"
     "CancelB.Caption=取消\n"},

    // Printer set-up dialog of the text export (printer, copies, init commands).
    {"TvlmPrnInit",
     "Caption=列印\n"
     "GroupPrinterType.Caption= 印表機初始化設定 \n"
     "GroupPrinter.Caption=印表機\n"
     "GroupCopies.Caption=份數\n"
     "PropButton.Caption=設定...\n"
     "OpenDialog1.Filter=印表機初始化樣版 (*.vpi)|*.vpi\n"
     "OpenDialog1.DefaultExt=.vpi\n"
     "SaveDialog1.Filter=印表機初始化樣版 (*.vpi)|*.vpi\n"
     "SaveDialog1.DefaultExt=.vpi\n"
     "OkB.Caption=確定\n"
     "CancelB.Caption=取消\n"},

    // PDF export options dialog.
    {"TvlmPDFExportDialog",
     "Caption=匯出到 PDF\n"
     "GroupOptions.Caption= 匯出設定 \n"
     "CompressedCB.Caption=壓縮\n"
     "EmbeddedFontsCB.Caption=嵌進字型\n"
     "OpenAfterCB.Caption=在匯出後開啟\n"
     "SaveDialog1.Filter=Adobe PDF 檔 (*.pdf)|*.pdf\n"
     "SaveDialog1.DefaultExt=.pdf\n" VLM_EXPORT_COMMON},

    // Image export options dialog (BMP, JPEG, TIFF); the save filter comes from the
    // *exportFilter keys of the export that opens it.
    {"TvlmIMGExportDialog",
     "Caption=匯出設定\n"
     "GroupPageRange.Caption= 頁數範圍  \n"
     "AllRB.Caption=全部\n"
     "CurPageRB.Caption=本頁\n"
     "PageNumbersRB.Caption=頁:\n"
     "DescrL.Caption=" VLM_RANGE_NOTE "\n"
     "GroupImage.Caption= 圖像設定 \n"
     "QualityL.Caption=JPEG 品質\n"
     "CropCB.Caption=剪去頁面空白部份\n"
     "MonochromeCB.Caption=黑白\n"
     "OkB.Caption=確定\n"
     "CancelB.Caption=取消\n"},

    // Prepared-report storage: compression, kept page content, serializer streams.
    {"gzDecompressFailed", "無法解壓縮資料"},
    {"gzCompressFailed", "無法壓縮資料 (%s)"},
    {"gzOutOfMemory", "記憶體不足"},
    {"gzZlibError", "zlib 錯誤 %s"},
    {"gzTruncated", "檔案不完整"},
    {"gzNotDeflate", "不是 deflate 壓縮資料"},
    {"gzEndedEarly", "壓縮資料提早結束"},
    {"gzTrailingData", "壓縮內容之後還有多餘的資料"},
    {"gzChecksum", "檢查碼不符"},
    {"gzReadInOrder", "壓縮的資料只能依序讀取"},
    {"gzWrittenInOrder", "壓縮的資料只能依序寫入"},
    {"gzStreamClosed", "壓縮資料流已經關閉，無法再寫入"},
    {"gzNotCompressing", "這個資料流不是壓縮資料流"},
    {"stReadAheadInOrder", "預先讀取的資料只能依序讀取"},
    {"stKeptOutOfRange", "保留的頁面內容超出範圍"},
    {"stKeptDamaged", "記憶體中保留的頁面內容已損壞"},
    {"stLoadOutOfMemory", "記憶體不足，無法載入報表"},
    {"stNoStreamToWrite", "沒有可寫入的資料流"},
    {"stNoStreamToRead", "沒有可讀取的資料流"},
    {"stNoOwner", "元件必須有擁有者"},
    {"stInvalidValue", "屬性值無效"},
    {"stElementIntoItself", "XML 元素不能移到自己裡面"},

    // Report objects: what the component tree and the text layout engine refuse.
    {"obDuplicateStyle", "Duplicate name"},
    {"obMoveWithoutParent", "沒有上層的元件不能以 SetParent 移動"},
    {"obDetachBySetParent", "元件不能以 SetParent 脫離上層"},
    {"obLayoutEngineBusy", "文字排版引擎已經被同一個呼叫者使用中"},
    {"obTextCut", "文字超過 %s 個字元，只顯示到這個長度"},

    // Exports: tables, files, the workbook, the text export, pictures and PDF. A reason after
    // our sentence is the file system's or the library's own.
    {"exTableTooLarge", "報表太大，無法排成表格 (%s 欄，%s 列)"},
    {"exPictureOutOfMemory", "記憶體不足，無法保留要匯出的圖片"},
    {"exPictureDamaged", "保留要匯出的圖片已損壞"},
    {"exObjectTooLarge", "物件 %s 太大，無法匯出成圖片"},
    {"exCannotCreate", "無法建立檔案「%s」：%s"},
    {"exCannotWrite", "無法寫入檔案「%s」：%s"},
    {"exCannotWritePicture", "無法寫入圖片「%s」：%s"},
    {"exCannotCreateText", "無法建立文字檔「%s」：%s"},
    {"exCannotWriteText", "無法寫入文字檔「%s」：%s"},
    {"exTextPageTooLarge", "第 %s 頁太大，無法匯出成純文字 (%s x %s 個字元)"},
    {"exNoPrinterType", "沒有第 %s 種印表機類型"},
    {"exTemplatePrinterType", "印表機初始化樣版「%s」指定的印表機類型 %s 不存在"},
    {"xlWriteFailed", "活頁簿匯出：無法寫入%s：%s"},
    {"xlCell", "儲存格"},
    {"xlPageBreaks", "分頁"},
    {"xlColumnWidth", "欄寬"},
    {"xlRowHeight", "列高"},
    {"xlMergedCells", "合併儲存格"},
    {"xlPicture", "圖片"},
    {"xlTooLarge", "活頁簿匯出：表格有 %s 列、%s 欄，超過一張工作表的容量"},
    {"xlNoWorkbook", "活頁簿匯出：無法建立活頁簿"},
    {"xlNoWorksheet", "活頁簿匯出：無法新增工作表"},
    {"xlCannotWrite", "無法寫入活頁簿「%s」：%s"},
    {"imPageTooLarge", "第 %s 頁太大，無法匯出成圖片 (%s x %s 像素)"},
    {"imCannotWrite", "無法寫入圖檔「%s」：%s"},
    {"imTiffEmpty", "沒有像素的影像無法存成 TIFF 檔"},
    {"imTiffDepth", "每像素 %s 位元的影像無法存成 TIFF 檔"},
    {"imShortData", "影像資料比它的大小所需的短"},
    {"imTiffTooLarge", "影像太大，無法存成 TIFF 檔"},
    {"pdPageBeforeExport", "PDF 匯出：在開始匯出之前就開始了頁面"},
    {"pdPageFinished", "PDF 匯出：頁面已經完成，不能再加入物件"},
    {"pdNoPageSelected", "PDF 匯出：頁數範圍不含報表的任何一頁"},
    {"pdNoCMap", "字碼頁 %s 沒有對應的 CMap"},
    {"pdNoFaceInCollection", "字型集 %s 中沒有第 %s 個字型"},
    {"pdCannotSubset", "無法製作字型 %s 的子集"},
    {"pdBadObjectNumber", "PDF 物件編號無效"},
    {"pdSpoolEnded", "PDF 暫存檔提早結束"},

    // The viewer's own command line.
    {"apUnknownOption", "不明的選項 %s"},

    // The command-line tool: usage errors (option and command names stay as typed), progress
    // lines and warnings.
    {"cliNoCommand", "沒有指定命令"},
    {"cliUnknownCommand", "不明的命令：%s"},
    {"cliUnknownOption", "不明的選項 --%s"},
    {"cliNeedsValue", "選項 --%s 需要一個值"},
    {"cliInfoArgs", "info 需要一個檔案 (FILE)"},
    {"cliSaveArgs", "save 需要來源檔 (FILE) 和輸出檔 (OUT)"},
    {"cliRenderArgs", "render 需要來源檔 (FILE) 和輸出檔 (OUT.png)"},
    {"cliFindArgs", "find 需要來源檔 (FILE) 和要尋找的文字 (TEXT)"},
    {"cliExportArgs", "export 需要格式 (FORMAT)、來源檔 (FILE) 和輸出檔 (OUT)"},
    {"cliPrintArgs", "print 需要一個檔案 (FILE)"},
    {"cliPrintersNoFile", "printers 不接受檔案"},
    {"cliUnknownFormat", "不明的匯出格式：%s"},
    {"cliSetNeedsValue", "--set 的格式是 NAME=VALUE"},
    {"cliNoProperty", "%s 匯出沒有屬性 %s"},
    {"cliExportNeedsFile", "export 需要要寫入的檔名"},
    {"cliCurrentNeedsNumber", "--current 需要頁數"},
    {"cliCurrentNotAPage", "--current %s 不是這份報表的頁數 (報表共 %s 頁)"},
    {"cliFromPageNeedsNumber", "--from-page 需要頁數"},
    {"cliFindNumberArgs", "find --number 需要來源檔 (FILE) 和數值條件 (EXPR)"},
    {"cliNumberExpr", "--number 的條件必須是 >N、>=N、<N、<=N、=N 或 N..M"},
    {"cliColumnValue", "--column 需要以像素為單位的 LEFT..RIGHT"},
    {"cliPageNeedsNumber", "--page 需要頁數"},
    {"cliZoomNeedsNumber", "--zoom 需要數字"},
    {"cliZoomRange", "--zoom 必須大於 0，且不超過 20"},
    {"cliNoSuchPage", "第 %s 頁不存在 (報表共 %s 頁)"},
    {"cliDuplexValues", "--duplex 只能是 report、one-sided、long-edge、short-edge 或 printer"},
    {"cliNumberUpValues", "--number-up 只能是 1、2 或 4"},
    {"cliColorExclusive", "--color 和 --monochrome 不能同時使用"},
    {"cliOddEvenExclusive", "--odd 和 --even 不能同時使用"},
    {"cliCopiesRange", "--copies 需要 1 到 9999 之間的數字"},
    {"cliToFileNeedsName", "--to-file 需要檔名"},
    {"cliFileNotFound", "找不到檔案：%s"},
    {"cliPageProblem", "第 %s 頁：%s"},
    {"cliPagesNotBuilt", "%s 頁無法建立 (報表共 %s 頁)；第一個問題：%s"},
    {"cliExportProgress", "第 %s / %s 頁"},
    {"cliPrintProgress", "正在列印第 %s 頁"},
    {"cliWarning", "警告：%s"},
    {"cliOutOfMemory", "記憶體不足"},

    // Platform services: conversions, files, pictures, fonts and print documents. A library's
    // or the system's own reason follows our sentence where there is one.
    {"plReasonSeparator", "："},
    {"plNotInteger", "「%s」不是有效的整數"},
    {"plNotFloat", "「%s」不是有效的數字"},
    {"plClassNotFound", "找不到類別 %s"},
    {"plListIndex", "清單索引超出範圍 (%s)"},
    {"plCodePage", "不支援字碼頁 %s"},
    {"plStreamRead", "資料流讀取錯誤"},
    {"plStreamWrite", "資料流寫入錯誤"},
    {"plFileOpen", "無法開啟檔案「%s」。%s"},
    {"plFileRead", "無法讀取檔案「%s」"},
    {"plFileWrite", "無法寫入檔案「%s」：%s"},
    {"plFileSeek", "無法在檔案「%s」中移動讀寫位置"},
    {"plNoFolder", "無法建立檔案「%s」：資料夾「%s」不存在。"},
    {"plFolderUnusable", "無法建立檔案「%s」：無法使用資料夾「%s」。%s"},
    {"plNotAFolder", "無法建立檔案「%s」：「%s」不是資料夾。"},
    {"plTempFile", "無法在「%s」中建立暫存檔。%s"},
    {"plCreateFolder", "無法建立資料夾「%s」：%s"},
    {"plFolderIsLink", "資料夾「%s」是一個連結，不會透過它寫入檔案。"},
    {"plExistsNotFolder", "「%s」已經存在，但不是資料夾。"},
    {"plFolderOtherUser", "資料夾「%s」屬於其他使用者，不會在其中寫入檔案。"},
    {"plFolderInTheWay", "無法寫入「%s」：已有同名的資料夾。"},
    {"plCannotCreate", "無法建立「%s」。%s"},
    {"plCannotWrite", "無法寫入「%s」。%s"},
    {"plCannotCreateFile", "無法建立檔案「%s」。%s"},
    {"plNotAFile", "無法建立檔案「%s」：已有同名的項目，但不是檔案。"},
    {"plDanglingLink", "無法建立檔案「%s」：它是指向不存在檔案的連結。"},
    {"plUnknownPicture", "不明的圖片種類：%s"},
    {"plPictureTooLarge", "記憶體不足，無法容納 %s x %s 像素的圖片：一頁的圖片解碼後最多只能佔用 %s MB"},
    {"plBitmapSize", "點陣圖的大小超出範圍"},
    {"plBitmapCanvas", "無法在這個大小的點陣圖上繪圖"},
    {"plBadBitmap", "點陣圖無效："},
    {"plBmpHeaderCut", "檔頭不完整"},
    {"plBmpHeaderSize", "不支援的檔頭大小 %s"},
    {"plBmpNegativeWidth", "寬度是負數"},
    {"plBmpTooLarge", "圖片太大"},
    {"plBmpBitDepth", "不支援的色彩深度 %s"},
    {"plBmpRleDepth", "壓縮方式與色彩深度不符"},
    {"plBmpRleTopDown", "由上而下存放的點陣圖不能使用 RLE 壓縮"},
    {"plBmpCompressedIcon", "不支援壓縮的圖示影像"},
    {"plBmpMaskDepth", "色彩遮罩需要每像素 16 或 32 位元"},
    {"plBmpEmbedded", "不支援 BMP 內含 JPEG 或 PNG 資料"},
    {"plBmpCompression", "不明的壓縮方式 %s"},
    {"plBmpMasksCut", "色彩遮罩不完整"},
    {"plBmpTableTooLarge", "色彩表太大"},
    {"plBmpTableCut", "色彩表不完整"},
    {"plBmpPixelsBeyondEnd", "像素資料超出檔案結尾"},
    {"plBmpNotBmp", "不是 BMP 檔"},
    {"plBmpFileTooLarge", "圖片太大，無法存成 BMP 檔"},
    {"plBadIcon", "圖示無效："},
    {"plIcoHeaderCut", "檔頭不完整"},
    {"plIcoNotIcon", "不是圖示或游標檔"},
    {"plIcoNoImage", "檔案中沒有影像"},
    {"plIcoDirectoryCut", "影像目錄不完整"},
    {"plIcoImageBeyondEnd", "影像位於檔案結尾之後"},
    {"plJpegNoImage", "JPEG 圖片無效：沒有影像"},
    {"plJpegTooLarge", "JPEG 圖片無效：圖片太大"},
    {"plJpegColours", "JPEG 圖片無效：不支援的色彩配置"},
    {"plJpegNoStart", "JPEG 圖片無效：找不到影像開始標記"},
    {"plJpegBad", "JPEG 圖片無效：%s"},
    {"plJpegTooManyScans", "掃描次數超過 %s 次"},
    {"plJpegEmpty", "空白的圖片無法存成 JPEG"},
    {"plJpegWrite", "無法寫出 JPEG 圖片：%s"},
    {"plPngNoHeader", "PNG 圖片無效：缺少影像檔頭"},
    {"plPngSize", "PNG 圖片無效：大小超出範圍"},
    {"plPngNoPixels", "PNG 圖片無效：沒有像素資料"},
    {"plPngBad", "PNG 圖片無效：%s"},
    {"plPngEmpty", "空白的圖片無法存成 PNG"},
    {"plPngWrite", "無法寫出 PNG 圖片：%s"},
    {"plMetafileHeader", "中繼檔無效：檔頭損壞"},
    {"plMetafileUnits", "中繼檔無效：沒有每英吋單位數"},
    {"plMetafileFormat", "中繼檔無效：不明的格式"},
    {"plNoFont", "無法載入字型「%s」"},
    {"plFontLibrary", "無法初始化字型程式庫"},
    {"plFontConfig", "無法載入字型設定"},
    {"plFontFile", "無法讀取字型檔 %s"},
    {"plPrintDocCreate", "無法建立列印文件「%s」：%s"},
    {"plPrintDocWrite", "無法寫入列印文件「%s」：%s"},
    {"plPrintDocDraw", "無法繪製列印文件：%s"},
    {"plSheetSize", "無法列印 %s x %s mm 的紙張"},
    {"plZeroResolution", "無法以零解析度列印"},
    {"plPrintJobClosed", "印表機「%s」的列印工作已經結束"},
    {"plNoReason", "列印系統沒有說明原因"},

    // Preview window and its dialogs: what the viewer says of typing errors, cancelled
    // exports and page settings that leave no room to print.
    {"pvShowTemplate", "顯示範本"},
    {"pvPrintFailed", "列印失敗。"},
    {"pvSaveFailed", "無法儲存檔案。"},
    {"pvExportFailed", "匯出失敗。"},
    {"exNoPages", "這份報表沒有頁面。"},
    {"exNoSideFiles",
     "無法匯出到「%s」：它不是一般檔案，旁邊不能建立圖片或分頁檔案。請改存成一般檔案，或關閉匯出圖片。"},
    {"exNoPageSelected", "頁數範圍「%s」不含這份報表的任何一頁 (報表共 %d 頁)。"},
    {"exCurrentPageMissing", "本頁「%s」不在這份報表的頁數內 (報表共 %d 頁)。"},
    {"pvBadZoom", "顯示比例必須是數字 (例如 120 或 120%)。"},
    {"pvBadPageNumber", "頁數必須是整數。"},
    {"pvExportCancelled", "已取消匯出：輸出的檔案只含前 %1 頁 (共選取 %2 頁)。"},
    {"pvBadRange", "頁數範圍有誤："},
    {"pvRangeSelectsNothing", "頁數範圍「%1」不含這份報表的任何一頁 (報表共 %2 頁)。"},
    {"psBadNumber", "請輸入以公分為單位的數字。"},
    {"psNoPrintableWidth", "左右邊界合計 %1 cm，不小於紙張寬度 %2 cm，頁面上沒有可列印的範圍。"},
    {"psNoPrintableHeight", "上下邊界合計 %1 cm，不小於紙張高度 %2 cm，頁面上沒有可列印的範圍。"},
    {"psPortrait", "直印"},
    {"psLandscape", "橫印"},
};

#undef VLM_EXPORT_COMMON
#undef VLM_RANGE_NOTE

}  // namespace

// The only way to the array from outside, as it sits in an unnamed namespace. The TvlmResources
// constructor copies every entry into its map, so later changes through Add or AddUtf8 never reach
// these literals, and an entry added above needs no registration elsewhere.
std::span<const TvlmResourceEntry> BuiltInResources() {
    // The span takes its length from the array type, so there is no count to keep up to date.
    // Array and literals last as long as the program, so the returned view does not dangle.
    return kEntries;
}
