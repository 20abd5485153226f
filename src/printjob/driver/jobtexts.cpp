/*
 * Builds the wording of the print job's dialogs and progress labels, from plain literals or by
 * filling in counts, paths and reasons. The functions keep no state and touch no window, so
 * PrintJobDriver can call noChosenSheetText from the office thread. That text goes through the
 * application's translator; the others are literal Chinese.
 */
#include "printjob/driver/jobtexts.h"

#include <QCoreApplication>

namespace quarrow::printjob {

QString noSheetNamesText() { return QStringLiteral("没有选择要打印的工作表，请选择"); }
QString noFilesText() { return QStringLiteral("请选择要打印的文件"); }
QString stopQuestionText() { return QStringLiteral("确定要终止打印吗？"); }
QString stoppedText() { return QStringLiteral("您已经成功停止了打印进程！"); }
QString completedText() { return QStringLiteral("恭喜，全部打印/转换完成"); }
QString pdfProgressText() { return QStringLiteral("当前PDF文件转换进度"); }

QString counterText(int index, int count)
{
    return QStringLiteral("正在打印第") + QString::number(index + 1) + QStringLiteral("文件/共")
        + QString::number(count) + QStringLiteral("个文件");
}

QString progressLine(const QString& path)
{
    return path + QStringLiteral("-转PDF-OK");
}

QString noPdfQueueText(const QString& printer, const QString& autoSaveFolder)
{
    // Both values go into one arg() call, so a printer name that itself contains "%2" is not
    // substituted again.
    return QStringLiteral("打印机“%1”不是把PDF保存到%2的PDF打印队列（cups-pdf），打印出的文件无法自动合成一个PDF")
        .arg(printer, autoSaveFolder);
}

QString printJobsUnfinishedText(const QString& printer)
{
    return QStringLiteral("打印机“%1”没有在限定时间内完成全部打印，合成的PDF可能不完整").arg(printer);
}

QString endText(const QStringList& failed, const QString& note)
{
    QStringList lines;
    if (failed.isEmpty()) {
        lines << completedText();
    } else {
        // Every one of them: the user has to find each again, however many there are.
        lines << QStringLiteral("打印/转换结束，以下文件未能完成：");
        lines << failed;
        // With 21 failures the count line follows the 21 paths; with 20 it is left out.
        if (failed.size() > 20) // too many to count by eye
            lines << QStringLiteral("（共%1个文件未能完成）").arg(failed.size());
    }
    if (!note.isEmpty())
        lines << note;
    return lines.join(QLatin1Char('\n'));
}

QString noChosenSheetText(const QStringList& names, int sheetCount, const QStringList& pastEnd,
                          const QStringList& hidden)
{
    QStringList why;
    // A hidden sheet in the list means that some chosen name did match, so the "no name matches"
    // reason is dropped. The driver passes names only when sheets are chosen by name.
    if (!names.isEmpty() && hidden.isEmpty())
        why << QCoreApplication::translate("quarrow", "no sheet name matches %1").arg(names.join(QLatin1Char(',')));
    if (!pastEnd.isEmpty())
        why << QCoreApplication::translate("quarrow", "the workbook has %1 sheets, no sheet %2")
                   .arg(sheetCount)
                   .arg(pastEnd.join(QLatin1Char(',')));
    if (!hidden.isEmpty())
        why << QCoreApplication::translate("quarrow", "hidden sheet %1").arg(hidden.join(QLatin1Char(',')));
    return QCoreApplication::translate("quarrow", "no chosen sheet to print: %1").arg(why.join(QStringLiteral("; ")));
}

QString unwritableFolderText(const QString& folder, const QString& reason)
{
    return QStringLiteral("无法写入输出文件夹“%1”（%2），没有打开任何文件。").arg(folder, reason);
}

QString existingPdfsQuestionText(const QStringList& existing)
{
    constexpr int kShown = 10;
    QStringList lines{QStringLiteral("以下%1个PDF文件已经存在：").arg(existing.size())};
    // The heading counts all files but only ten are listed: 12 files give "12", ten paths and the
    // ellipsis line.
    lines << existing.mid(0, kShown);
    if (existing.size() > kShown)
        lines << QStringLiteral("……");
    lines << QStringLiteral("覆盖它们，还是把新的PDF另存为新名（如“报告 (2).pdf”）？");
    return lines.join(QLatin1Char('\n'));
}

QStringList existingPdfsButtons()
{
    // checkOutputs acts on the button's index: 0 overwrites, 1 takes new names, anything else
    // cancels. Reordering the list changes what a click does.
    return {QStringLiteral("覆盖"), QStringLiteral("另存为新名"), QStringLiteral("取消")};
}

} // namespace quarrow::printjob
