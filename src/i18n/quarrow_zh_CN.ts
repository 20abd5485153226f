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
            <source>the copy in %1 does not match the original</source>
            <translation>%1 中的副本与原文件不一致</translation>
        </message>
        <message>
            <source>no cell was changed</source>
            <translation>没有单元格被修改</translation>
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
            <source>opened read-only</source>
            <translation>以只读方式打开</translation>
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
    </context>
</TS>
