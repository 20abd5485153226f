<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
    <context>
        <name>quarrow</name>
        <message>
            <source>The keywords could not be imported: %1</source>
            <translation>关键字导入失败：%1</translation>
        </message>
        <message>
            <source>The keywords could not be exported: %1</source>
            <translation>关键字导出失败：%1</translation>
        </message>
        <message>
            <source>%1 is missing from the program folder</source>
            <translation>程序目录中缺少 %1</translation>
        </message>
        <message>
            <source>no copy of %1 could be made in %2</source>
            <translation>无法在 %2 中建立 %1 的副本</translation>
        </message>
        <message>
            <source>cannot create the backup folder %1</source>
            <translation>无法创建备份目录 %1</translation>
        </message>
        <message>
            <source>cannot write into %1</source>
            <translation>无法写入 %1</translation>
        </message>
        <message>
            <source>cannot create a run folder in %1</source>
            <translation>无法在 %1 中创建本次备份目录</translation>
        </message>
        <message>
            <source>no backup could be made, so the document was left as it was: %1</source>
            <translation>无法备份，文件保持原样：%1</translation>
        </message>
        <message>
            <source>cannot find %1</source>
            <translation>找不到 %1</translation>
        </message>
        <message>
            <source>no cell was changed</source>
            <translation>没有单元格被修改</translation>
        </message>
        <message>
            <source>the formula would be invalid after the replace</source>
            <translation>公式替换后无效</translation>
        </message>
        <message>
            <source>the cell's hyperlink would be lost</source>
            <translation>单元格的超链接会丢失</translation>
        </message>
        <message>
            <source>%1 occurrence(s) inside a field (slide number, date...) cannot be changed and were left as they were</source>
            <translation>%1 处位于字段（页码、日期等）中，无法修改，保持原样</translation>
        </message>
        <message>
            <source>%1 occurrence(s) inside a field (slide number, date...) cannot be changed and were left as they were; the others were replaced</source>
            <translation>%1 处位于字段（页码、日期等）中，无法修改，保持原样；其余已替换</translation>
        </message>
        <message>
            <source>the text of a shape could not be changed</source>
            <translation>无法修改形状中的文字</translation>
        </message>
        <message>
            <source>password-protected</source>
            <translation>文件有密码保护</translation>
        </message>
        <message>
            <source>damaged file</source>
            <translation>文件已损坏</translation>
        </message>
        <message>
            <source>not this kind of document</source>
            <translation>文件类型不符</translation>
        </message>
        <message>
            <source>empty file</source>
            <translation>空文件</translation>
        </message>
        <message>
            <source>no such file</source>
            <translation>文件不存在</translation>
        </message>
        <message>
            <source>not a file</source>
            <translation>不是文件</translation>
        </message>
        <message>
            <source>no permission to read</source>
            <translation>没有读取权限</translation>
        </message>
        <message>
            <source>no permission to write</source>
            <translation>没有写入权限</translation>
        </message>
        <message>
            <source>disk full</source>
            <translation>磁盘已满</translation>
        </message>
        <message>
            <source>open in another program</source>
            <translation>文件已被其他程序打开</translation>
        </message>
        <message>
            <source>its linked pictures or objects would be lost on saving in this format</source>
            <translation>以此格式保存会丢失其中链接的图片或对象</translation>
        </message>
        <message>
            <source>its protection would be lost on saving in this format</source>
            <translation>以此格式保存会丢失文档的保护设置</translation>
        </message>
        <message>
            <source>the document is protected against changes</source>
            <translation>文档受保护，不允许修改</translation>
        </message>
        <message>
            <source>the text is protected against changes</source>
            <translation>文字受保护，不允许修改</translation>
        </message>
        <message>
            <source>the text is shown by a field, which a replace does not change</source>
            <translation>文字由域显示，替换不能修改</translation>
        </message>
        <message>
            <source>opened read-only</source>
            <translation>以只读方式打开</translation>
        </message>
        <message>
            <source>write-protected: the office opened it read-only</source>
            <translation>文档设有写保护，办公软件以只读方式打开了它</translation>
        </message>
        <message>
            <source>an old format that the office can read but cannot save</source>
            <translation>旧格式，办公软件能读取但不能保存</translation>
        </message>
        <message>
            <source>an old format that the office cannot read</source>
            <translation>旧格式，办公软件无法读取</translation>
        </message>
        <message>
            <source>file name too long</source>
            <translation>文件名过长</translation>
        </message>
        <message>
            <source>time limit passed</source>
            <translation>超过时间限制</translation>
        </message>
        <message>
            <source>memory limit passed</source>
            <translation>超过内存限制</translation>
        </message>
        <message>
            <source>office stopped unexpectedly</source>
            <translation>Office 意外停止</translation>
        </message>
        <message>
            <source>the office reported an error</source>
            <translation>Office 报告错误</translation>
        </message>
        <message>
            <source>the worksheet is protected</source>
            <translation>工作表受保护</translation>
        </message>
        <message>
            <source>The presets cannot be saved: %1</source>
            <translation>预设无法保存：%1</translation>
        </message>
        <message>
            <source>the workbook %1 that the program ships is missing</source>
            <translation>程序自带的工作簿 %1 不存在</translation>
        </message>
        <message>
            <source>the folder %1 cannot be created</source>
            <translation>无法创建目录 %1</translation>
        </message>
        <message>
            <source>%1 cannot be written: %2</source>
            <translation>无法写入 %1：%2</translation>
        </message>
        <message>
            <source>%1 cannot be written</source>
            <translation>无法写入 %1</translation>
        </message>
        <message>
            <source>the manifest is a link</source>
            <translation>备份清单是一个链接</translation>
        </message>
        <message>
            <source>it is now a link; the original is in %1</source>
            <translation>该文件现在是一个链接；原文件在 %1</translation>
        </message>
        <message>
            <source>it is gone; the original is in %1</source>
            <translation>该文件已不存在；原文件在 %1</translation>
        </message>
        <message>
            <source>it is no longer a file; the original is in %1</source>
            <translation>该路径已不是文件；原文件在 %1</translation>
        </message>
        <message>
            <source>changed since the run; the original is in %1</source>
            <translation>该文件在本次运行后又被修改；原文件在 %1</translation>
        </message>
        <message>
            <source>the backup copy %1 is missing</source>
            <translation>备份副本 %1 不存在</translation>
        </message>
        <message>
            <source>the backup copy %1 is damaged</source>
            <translation>备份副本 %1 已损坏</translation>
        </message>
        <message>
            <source>no backup runs in %1</source>
            <translation>%1 中没有备份</translation>
        </message>
        <message>
            <source>quarrow-cli: %1 (see quarrow-cli --help)</source>
            <translation>quarrow-cli：%1（参见 quarrow-cli --help）</translation>
        </message>
        <message>
            <source>no command given</source>
            <translation>没有给出命令</translation>
        </message>
        <message>
            <source>-k belongs to find; replace takes -r OLD=NEW</source>
            <translation>-k 用于 find；replace 使用 -r 旧=新</translation>
        </message>
        <message>
            <source>-k needs a text</source>
            <translation>-k 需要一个文本</translation>
        </message>
        <message>
            <source>-k needs a text that is not empty</source>
            <translation>-k 需要一个非空文本</translation>
        </message>
        <message>
            <source>-r belongs to replace; find takes -k TEXT</source>
            <translation>-r 用于 replace；find 使用 -k 文本</translation>
        </message>
        <message>
            <source>-r needs OLD=NEW</source>
            <translation>-r 需要 旧=新</translation>
        </message>
        <message>
            <source>--keywords needs a workbook</source>
            <translation>--keywords 需要一个工作簿</translation>
        </message>
        <message>
            <source>--keywords given twice</source>
            <translation>--keywords 给出了两次</translation>
        </message>
        <message>
            <source>--jobs needs a whole number of at least 1</source>
            <translation>--jobs 需要一个不小于 1 的整数</translation>
        </message>
        <message>
            <source>--files-from needs a file (or - for standard input)</source>
            <translation>--files-from 需要一个文件（或用 - 表示标准输入）</translation>
        </message>
        <message>
            <source>--files-from given twice</source>
            <translation>--files-from 给出了两次</translation>
        </message>
        <message>
            <source>--no-backup belongs to replace</source>
            <translation>--no-backup 用于 replace</translation>
        </message>
        <message>
            <source>no keywords: give -k TEXT or --keywords BOOK</source>
            <translation>没有关键字：请给出 -k 文本 或 --keywords 工作簿</translation>
        </message>
        <message>
            <source>no keywords: give -r OLD=NEW or --keywords BOOK</source>
            <translation>没有关键字：请给出 -r 旧=新 或 --keywords 工作簿</translation>
        </message>
        <message>
            <source>--csv and --json exclude each other</source>
            <translation>--csv 与 --json 不能同时使用</translation>
        </message>
        <message>
            <source>-0 belongs to --files-from</source>
            <translation>-0 须与 --files-from 一起使用</translation>
        </message>
        <message>
            <source>no document or folder given (PATH or --files-from)</source>
            <translation>没有给出文件或目录（路径或 --files-from）</translation>
        </message>
        <message>
            <source>cannot read the run %1: %2</source>
            <translation>无法读取备份 %1：%2</translation>
        </message>
        <message>
            <source>left alone %1: %2</source>
            <translation>未恢复 %1：%2</translation>
        </message>
        <message>
            <source>cannot restore %1: %2</source>
            <translation>无法恢复 %1：%2</translation>
        </message>
        <message>
            <source>run %1: %2 restored, %3 already as before the run, %4 left alone</source>
            <translation>备份 %1：已恢复 %2 个，%3 个已与运行前相同，%4 个未恢复</translation>
        </message>
        <message>
            <source>no backup folder</source>
            <translation>没有备份目录</translation>
        </message>
        <message>
            <source>runs takes no arguments</source>
            <translation>runs 不接受参数</translation>
        </message>
        <message>
            <source>restore takes at most one run</source>
            <translation>restore 最多接受一个备份</translation>
        </message>
        <message>
            <source>--paper needs a paper size</source>
            <translation>--paper 需要纸张大小</translation>
        </message>
        <message>
            <source>--orientation needs portrait or landscape</source>
            <translation>--orientation 需要 portrait 或 landscape</translation>
        </message>
        <message>
            <source>--orientation takes portrait or landscape, not %1</source>
            <translation>--orientation 只接受 portrait 或 landscape，而不是 %1</translation>
        </message>
        <message>
            <source>--sheets needs all, positions or names:</source>
            <translation>--sheets 需要 all、位置或 names:</translation>
        </message>
        <message>
            <source>--sheets names: needs at least one name</source>
            <translation>--sheets names: 至少需要一个名称</translation>
        </message>
        <message>
            <source>--sheets takes all, N,M,... (from 1) or names:A,B, not %1</source>
            <translation>--sheets 只接受 all、N,M,...（从 1 开始）或 names:A,B，而不是 %1</translation>
        </message>
        <message>
            <source>--printer needs a printer name</source>
            <translation>--printer 需要打印机名称</translation>
        </message>
        <message>
            <source>--out needs a folder</source>
            <translation>--out 需要一个目录</translation>
        </message>
        <message>
            <source>--merge needs a file name</source>
            <translation>--merge 需要一个文件名</translation>
        </message>
        <message>
            <source>unknown option for %1: %2</source>
            <translation>%1 不认识的选项：%2</translation>
        </message>
        <message>
            <source>--out and --merge exclude each other</source>
            <translation>--out 与 --merge 不能同时使用</translation>
        </message>
        <message>
            <source>no files or folders given</source>
            <translation>没有给出文件或目录</translation>
        </message>
        <message>
            <source>quarrow-cli: %1 (see quarrow-cli %2 --help)</source>
            <translation>quarrow-cli：%1（参见 quarrow-cli %2 --help）</translation>
        </message>
        <message>
            <source>skipping %1: not an Excel, Word or PowerPoint file name</source>
            <translation>跳过 %1：不是 Excel、Word 或 PowerPoint 文件名</translation>
        </message>
        <message>
            <source>cannot read %1: %2</source>
            <translation>无法读取 %1：%2</translation>
        </message>
        <message>
            <source>not following %1: the link leads out of the folder %2</source>
            <translation>未跟随 %1：该链接指向目录 %2 之外</translation>
        </message>
        <message>
            <source>%1: the folder holds no Excel, Word or PowerPoint document</source>
            <translation>%1：该目录中没有 Excel、Word 或 PowerPoint 文档</translation>
        </message>
        <message>
            <source>skipping %1: not a regular file</source>
            <translation>跳过 %1：不是普通文件</translation>
        </message>
        <message>
            <source>standard input is closed</source>
            <translation>标准输入已关闭</translation>
        </message>
        <message>
            <source>cannot read the file list %1: %2</source>
            <translation>无法读取文件列表 %1：%2</translation>
        </message>
        <message>
            <source>cannot read keywords from %1: %2</source>
            <translation>无法从 %1 读取关键字：%2</translation>
        </message>
        <message>
            <source>the originals of %1 changed document(s) are in %2; "quarrow-cli restore" puts them back</source>
            <translation>%1 个被修改文件的原文件保存在 %2；用 "quarrow-cli restore" 可以恢复</translation>
        </message>
        <message>
            <source>stopped by %1; documents not yet begun were left as they are</source>
            <translation>因 %1 而停止；尚未开始处理的文件保持原样</translation>
        </message>
        <message>
            <source>standard output was closed; stopped, documents not yet begun were left as they are</source>
            <translation>标准输出已被关闭，已停止；尚未开始处理的文件保持原样</translation>
        </message>
        <message>
            <source>standard output could not be written; stopped, documents not yet begun were left as they are</source>
            <translation>无法写入标准输出，已停止；尚未开始处理的文件保持原样</translation>
        </message>
        <message>
            <source>%1 document(s) changed</source>
            <translation>%1 个文件被修改</translation>
        </message>
        <message>
            <source>the document was lost when the office stopped</source>
            <translation>Office 停止时文件已丢失</translation>
        </message>
        <message>
            <source>the PDF was not written</source>
            <translation>PDF 没有写出</translation>
        </message>
        <message>
            <source>no printer is available</source>
            <translation>没有可用的打印机</translation>
        </message>
        <message>
            <source>the printer %1 could not be chosen</source>
            <translation>无法选择打印机 %1</translation>
        </message>
        <message>
            <source>the text holds an unpaired surrogate and cannot be passed to the office</source>
            <translation>文本含有不成对的代理字符，无法交给 Office</translation>
        </message>
        <message>
            <source>the office could not be started (no pipe)</source>
            <translation>Office 无法启动（没有管道）</translation>
        </message>
        <message>
            <source>the office could not be started</source>
            <translation>Office 无法启动</translation>
        </message>
        <message>
            <source>the office did not answer at start</source>
            <translation>Office 启动时没有响应</translation>
        </message>
        <message>
            <source>the office could not be reached: %1</source>
            <translation>无法连接 Office：%1</translation>
        </message>
        <message>
            <source>it is a folder</source>
            <translation>它是一个文件夹</translation>
        </message>
        <message>
            <source>it is one of the documents to convert</source>
            <translation>它是要转换的文档之一</translation>
        </message>
        <message>
            <source>it is an existing office document</source>
            <translation>它是一个已有的 Office 文档</translation>
        </message>
        <message>
            <source>--paper takes %1, not %2</source>
            <translation>--paper 只接受 %1，不接受 %2</translation>
        </message>
        <message>
            <source>--printer %1: no such print queue (lpstat -p lists them)</source>
            <translation>--printer %1：没有这个打印队列（lpstat -p 可列出）</translation>
        </message>
        <message>
            <source>--merge %1: refused, %2</source>
            <translation>--merge %1：拒绝写入，%2</translation>
        </message>
        <message>
            <source>%1 is taken: writing %2</source>
            <translation>%1 已存在：改为写入 %2</translation>
        </message>
        <message>
            <source>stopped by %1: %2 documents not started%3</source>
            <translation>已被 %1 停止：%2 个文档未开始%3</translation>
        </message>
        <message>
            <source>, no merge written</source>
            <translation>，未写入合成的PDF</translation>
        </message>
        <message>
            <source>no sheet name matches %1</source>
            <translation>没有工作表名与 %1 匹配</translation>
        </message>
        <message>
            <source>the workbook has %1 sheets, no sheet %2</source>
            <translation>工作簿只有 %1 个工作表，没有第 %2 个</translation>
        </message>
        <message>
            <source>hidden sheet %1</source>
            <translation>隐藏的工作表 %1</translation>
        </message>
        <message>
            <source>no chosen sheet to print: %1</source>
            <translation>所选工作表都无法打印：%1</translation>
        </message>
        <message>
            <source>no such folder</source>
            <translation>文件夹不存在</translation>
        </message>
        <message>
            <source>the folder is not writable</source>
            <translation>文件夹不可写</translation>
        </message>
        <message>
            <source>no space left on the disk</source>
            <translation>磁盘空间已满</translation>
        </message>
        <message>
            <source>cannot create the folder %1</source>
            <translation>无法创建文件夹 %1</translation>
        </message>
        <message>
            <source>the backup could not record the save, so the document was left as it was: %1</source>
            <translation>备份无法记录这次保存，文件保持原样：%1</translation>
        </message>
        <message>
            <source>%1 does not hold what was written to it</source>
            <translation>%1 的内容与写入的不一致</translation>
        </message>
        <message>
            <source>this backup record is damaged; the run&apos;s copies are in %1</source>
            <translation>此备份记录已损坏；本次运行的副本在 %1 中</translation>
        </message>
        <message>
            <source>cannot read the file&apos;s owner and mode</source>
            <translation>无法读取文件的所有者和权限</translation>
        </message>
        <message>
            <source>cannot read the file&apos;s attributes</source>
            <translation>无法读取文件的扩展属性</translation>
        </message>
        <message>
            <source>cannot read the file&apos;s attribute %1</source>
            <translation>无法读取文件的扩展属性 %1</translation>
        </message>
        <message>
            <source>cannot read the new file&apos;s owner</source>
            <translation>无法读取新文件的所有者</translation>
        </message>
        <message>
            <source>cannot keep the document&apos;s owner</source>
            <translation>无法保留文件的所有者</translation>
        </message>
        <message>
            <source>cannot read the new file&apos;s attributes</source>
            <translation>无法读取新文件的扩展属性</translation>
        </message>
        <message>
            <source>cannot remove the attribute %1</source>
            <translation>无法删除扩展属性 %1</translation>
        </message>
        <message>
            <source>cannot keep the document&apos;s permissions</source>
            <translation>无法保留文件的权限</translation>
        </message>
        <message>
            <source>cannot keep the document&apos;s attribute %1</source>
            <translation>无法保留文件的扩展属性 %1</translation>
        </message>
        <message>
            <source>cannot sync the folder</source>
            <translation>无法将文件夹写入磁盘</translation>
        </message>
    </context>
</TS>
