#pragma once

// Fixed texts of the print/convert job.

#include <QString>
#include <QStringList>

namespace quarrow::printjob {

QString noSheetNamesText();   // "没有选择要打印的工作表，请选择"
QString noFilesText();        // "请选择要打印的文件"
QString stopQuestionText();   // "确定要终止打印吗？"
QString stoppedText();        // "您已经成功停止了打印进程！"
QString completedText();      // "恭喜，全部打印/转换完成"
QString pdfProgressText();    // "当前PDF文件转换进度"

// "正在打印第3文件/共10个文件" for the third of ten documents (index 2).
QString counterText(int index, int count);

// The progress list line of a document: path + "-转PDF-OK".
QString progressLine(const QString& path);

// Notes of a print job with "自动合成一个PDF" whose printouts cannot all be merged:
// the printer is no PDF queue saving into the auto-save folder, or its jobs did not
// finish in time.
QString noPdfQueueText(const QString& printer, const QString& autoSaveFolder);
QString printJobsUnfinishedText(const QString& printer);

// The end message of a job that was not stopped: the completion text when nothing
// failed, otherwise "打印/转换结束，以下文件未能完成：" and the failed paths, one per
// line, at most 20 of them followed by "……" when there are more. A non-empty `note`
// follows on a line of its own.
QString endText(const QStringList& failed, const QString& note = {});

// Why a workbook gave nothing: the chosen names match no sheet, the chosen positions
// lie past its `sheetCount` sheets, or the chosen sheets are ones it hides ("2 “Name”").
QString noChosenSheetText(const QStringList& names, int sheetCount, const QStringList& pastEnd,
                          const QStringList& hidden);

// The one message of a job whose output folder cannot take files.
QString unwritableFolderText(const QString& folder, const QString& reason);

// The question asked once per job when PDFs of its documents would land on files that
// are there already, and its buttons in order: overwrite, new name, cancel.
QString existingPdfsQuestionText(const QStringList& existing);
QStringList existingPdfsButtons();

} // namespace quarrow::printjob
