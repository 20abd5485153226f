#include "printjob/driver/jobtexts.h"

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

QString endText(const QStringList& failed)
{
    if (failed.isEmpty())
        return completedText();
    constexpr int kShown = 20;
    QStringList lines{QStringLiteral("打印/转换结束，以下文件未能完成：")};
    lines << failed.mid(0, kShown);
    if (failed.size() > kShown)
        lines << QStringLiteral("……");
    return lines.join(QLatin1Char('\n'));
}

} // namespace quarrow::printjob
