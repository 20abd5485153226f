<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<!-- Texts outside widget classes: QCoreApplication::translate("quarrow", ...).
     Keep messages of one area together and mark the area in a comment. -->
<context>
    <name>quarrow</name>
    <!-- desktop: keyword import and export -->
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
</context>
</TS>
