/*
 * Builds the requirement workbook with libxlsxwriter. write() opens a workbook through the
 * Workbook wrapper, adds one sheet and four formats all based on songFormat, writes the header
 * row, a bordered title row and one row per pic, then closes the workbook and turns a close
 * failure into Error. saveInto() builds a base name from the customer number and name, refuses it
 * before anything is written when the longest numbered variant would not fit, and hands write() to
 * saveUnderUnusedName to produce the file. Workbook frees the workbook only when close() was never
 * reached, so a throw anywhere in write() discards the unfinished workbook.
 */
#include "export/RequirementSheet.h"

#include "export/FolderNames.h"
#include "export/UnusedName.h"
#include "platform/Error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <xlsxwriter.h>

using namespace Qt::StringLiterals;

namespace tarvolin::exporting {

namespace {

// Columns 0 to this index carry thin borders in table rows; columns after it get the plain format.
constexpr lxw_col_t LastBorderedColumn = 4; // E
constexpr lxw_color_t Red = 0xFF0000;

// Owns the lxw_workbook pointer. It cannot be copied, so exactly one owner frees it.
class Workbook {
public:
    explicit Workbook(const QString& path)
        : m_workbook(workbook_new(QFile::encodeName(path).constData())) {
        // workbook_new returns null when it cannot create the workbook; the constructor throws, so
        // get() never hands out null.
        if (!m_workbook)
            throw Error(
                QCoreApplication::translate("tarvolin::exporting::RequirementSheet", "不能建立工作簿“%1”。")
                    .arg(QDir::toNativeSeparators(path)));
    }
    // Left by a failure: freed without writing anything more.
    ~Workbook() {
        if (m_workbook)
            lxw_workbook_free(m_workbook);
    }
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    lxw_workbook* get() const { return m_workbook; }
    // workbook_close both saves and frees the workbook. Nulling the pointer stops the destructor
    // from freeing it a second time.
    lxw_error close() {
        const lxw_error result = workbook_close(m_workbook);
        m_workbook = nullptr;
        return result;
    }

private:
    lxw_workbook* m_workbook;
};

// 宋体 at 9 points, the face and size of the whole sheet.
lxw_format* songFormat(lxw_workbook* workbook) {
    lxw_format* format = workbook_add_format(workbook);
    format_set_font_name(format, "宋体");
    format_set_font_size(format, 9);
    return format;
}

// libxlsxwriter takes UTF-8 C strings; the local QByteArray keeps the bytes alive for the call.
void writeText(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column, const QString& text,
               lxw_format* format) {
    const QByteArray utf8 = text.toUtf8();
    worksheet_write_string(sheet, row, column, utf8.constData(), format);
}

} // namespace

RequirementSheet::RequirementSheet(QString customerNumber, QString customerName, std::vector<ExportRow> rows,
                                   int picColumnCount)
    : m_customerNumber(std::move(customerNumber))
    , m_customerName(std::move(customerName))
    , m_rows(std::move(rows))
    , m_picColumnCount(picColumnCount) {}

void RequirementSheet::write(const QString& path) const {
    Workbook workbook(path);
    lxw_worksheet* sheet = workbook_add_worksheet(workbook.get(), nullptr);

    lxw_format* header = songFormat(workbook.get());
    format_set_bold(header);
    lxw_format* title = songFormat(workbook.get());
    format_set_bold(title);
    format_set_font_color(title, Red);
    format_set_border(title, LXW_BORDER_THIN);
    lxw_format* bordered = songFormat(workbook.get());
    format_set_border(bordered, LXW_BORDER_THIN);
    lxw_format* plain = songFormat(workbook.get());

    // Widths in character units; columns not set keep the sheet's default width.
    worksheet_set_column(sheet, 0, 3, 17, nullptr);      // A to D
    worksheet_set_column(sheet, 13, 17, 17.38, nullptr); // N to R

    // Row 0 holds three unbordered bold cells in A, B and C.
    writeText(sheet, 0, 0, u"客户编号："_s + m_customerNumber, header);
    writeText(sheet, 0, 1, u"客户姓名："_s + m_customerName, header);
    writeText(sheet, 0, 2, u"取件日期：____________"_s, header);

    // Rows 2 to n + 2 are 9 points across the columns of pic; A to E carry the borders.
    const lxw_col_t lastColumn = lxw_col_t(std::max<int>(m_picColumnCount, LastBorderedColumn + 1) - 1);
    // lastColumn covers at least A to E: picColumnCount 8 gives max(8, 5) - 1 = 7 (H), while 3
    // gives max(3, 5) - 1 = 4 (E). Every column up to lastColumn gets a cell. A column with a text
    // slot uses firstFormat when one is given; otherwise columns up to E are bordered and later
    // ones are plain. Empty or missing texts are written as blank cells, so their borders still
    // print.
    const auto rowCells = [&](lxw_row_t row, const QStringList& texts, lxw_format* firstFormat) {
        for (lxw_col_t column = 0; column <= lastColumn; ++column) {
            lxw_format* format = column > LastBorderedColumn ? plain : bordered;
            if (column < texts.size() && firstFormat)
                format = firstFormat;
            if (column < texts.size() && !texts[column].isEmpty())
                writeText(sheet, row, column, texts[column], format);
            else
                worksheet_write_blank(sheet, row, column, format);
        }
    };
    rowCells(1, {u"图片文件名称"_s, u"制作要求"_s, u"设计要求"_s}, title);
    // Data rows follow straight after the title row in row 1.
    lxw_row_t row = 2;
    // A pic with no production text or no design gets a blank but bordered cell in that column.
    for (const ExportRow& pic : m_rows) {
        rowCells(row++,
                 {pic.photoKey, pic.productionText.value_or(QString()), pic.design.value_or(QString())},
                 nullptr);
    }

    // Errors from writing the file only surface here; the library's message is appended to the
    // path.
    if (const lxw_error error = workbook.close(); error != LXW_NO_ERROR)
        throw Error(
            QCoreApplication::translate("tarvolin::exporting::RequirementSheet", "不能保存工作簿“%1”：%2")
                .arg(QDir::toNativeSeparators(path), QString::fromUtf8(lxw_strerror(error))));
}

// Blank parts are dropped after trimming. For number " 001 " and an empty name, the base comes
// from "001" alone. When both parts are blank, the fixed name 制作要求 is used and FolderNames::safe
// is not applied.
QString RequirementSheet::saveInto(const QString& folder) const {
    QStringList parts;
    for (const QString& part : {m_customerNumber.trimmed(), m_customerName.trimmed()}) {
        if (!part.isEmpty())
            parts << part;
    }
    const QString base = parts.isEmpty() ? u"制作要求"_s : FolderNames::safe(parts.join(u'-'));
    // Room for the longest numbered name, so the refusal names the real cause before anything is
    // written.
    if (!FolderNames::fits(base + u" (9999).xlsx"_s))
        throw Error(
            QCoreApplication::translate("tarvolin::exporting::RequirementSheet",
                                        "客户姓名“%1”太长，不能用作工作簿的文件名。请把客户姓名改短后再试。")
                .arg(m_customerName.trimmed()));
    // write is the callback that produces the file at whichever path saveUnderUnusedName settles
    // on; that path is returned.
    return saveUnderUnusedName(folder, base, u".xlsx"_s, [this](const QString& path) { write(path); });
}

} // namespace tarvolin::exporting
