#!/usr/bin/env python3
"""Writes mainwindow.ui and aboutbox.ui from the control tables below.

The window is laid out in twips (15 twips per pixel) as the product was designed;
the tables keep those numbers so they can be checked against the design at a glance.
Run it after changing a table and keep the generated .ui files with the sources:
the build uses only the .ui files.

    python3 src/app/ui/genui.py
"""

from pathlib import Path
from xml.sax.saxutils import escape

TWIPS_PER_PIXEL = 15
# Children of a tab page are placed relative to the whole tab control (the classic
# tabbed-dialog control has no separate page area); a Qt page starts below the tab bar.
TAB_BAR_HEIGHT = 24


DYNAMIC_PROPERTIES = {"initialText"}


def px(twips):
    return round(twips / TWIPS_PER_PIXEL)


class W:
    """One control: class, objectName, geometry in twips, properties, children."""

    def __init__(self, cls, name, x, y, w, h, children=(), page_offset=0, **props):
        self.cls, self.name = cls, name
        self.geo = (px(x), px(y) - page_offset, px(w), px(h))
        self.children = list(children)
        self.props = props


def prop(name, value):
    if isinstance(value, bool):
        body = f"<bool>{'true' if value else 'false'}</bool>"
    elif isinstance(value, int):
        body = f"<number>{value}</number>"
    elif isinstance(value, tuple) and value[0] == "enum":
        body = f"<enum>{value[1]}</enum>"
    elif isinstance(value, tuple) and value[0] == "set":
        body = f"<set>{value[1]}</set>"
    elif isinstance(value, tuple) and value[0] == "font":
        body = f"<font><family>{escape(value[1])}</family><pointsize>{value[2]}</pointsize></font>"
    else:
        body = f"<string>{escape(value)}</string>"
    stdset = ' stdset="0"' if name in DYNAMIC_PROPERTIES else ""
    return f'<property name="{name}"{stdset}>{body}</property>'


def emit(widget, out, indent):
    pad = " " * indent
    out.append(f'{pad}<widget class="{widget.cls}" name="{widget.name}">')
    if widget.cls != "QWidget" or widget.geo != (0, 0, 0, 0):
        x, y, w, h = widget.geo
        out.append(f'{pad} <property name="geometry"><rect><x>{x}</x><y>{y}</y>'
                   f'<width>{w}</width><height>{h}</height></rect></property>')
    for key, value in widget.props.items():
        if key == "tab_title":
            out.append(f'{pad} <attribute name="title"><string>{escape(value)}</string></attribute>')
        elif key == "items":
            for item in value:
                out.append(f'{pad} <item><property name="text"><string>{escape(item)}</string></property></item>')
        else:
            out.append(f"{pad} {prop(key, value)}")
    for child in widget.children:
        emit(child, out, indent + 1)
    out.append(f"{pad}</widget>")


def page(name, title, children):
    w = W("QWidget", name, 0, 0, 0, 0, children)
    w.props["tab_title"] = title
    return w


def on_page(cls, name, x, y, w, h, **props):
    return W(cls, name, x, y, w, h, page_offset=TAB_BAR_HEIGHT, **props)


def button(name, x, y, w, h, text=None):
    return W("QPushButton", name, x, y, w, h, text=text if text is not None else name)


def frame(name, x, y, w, h, title, children):
    return W("QGroupBox", name, x, y, w, h, children, title=title)


def line(name, x, y, w, h, **props):
    return W("QLineEdit", name, x, y, w, h, **props)


def lst(name, x, y, w, h, **props):
    return W("QListWidget", name, x, y, w, h, **props)


def radio(name, x, y, w, h, text):
    return W("QRadioButton", name, x, y, w, h, text=text)


def check(name, x, y, w, h, text):
    return W("QCheckBox", name, x, y, w, h, text=text)


def combo(name, x, y, w, h, text):
    # Designer stores no edit text for a combo without items; the window applies
    # this dynamic property as the box's text when it is built.
    return W("QComboBox", name, x, y, w, h, editable=True, initialText=text)


def picture(name, x, y, w, h):
    return W("QLabel", name, x, y, w, h, text="")


# ---------------------------------------------------------------------------------
# Main window. Creation order is stacking order (later siblings lie above earlier
# ones), so controls that the design puts under others come first.

under_tab = [  # lie inside SSTab1's rectangle, below it
    line("Text9", 600, 1200, 1215, 285),
    line("Text10", 600, 1560, 1215, 285),
    line("Text11", 600, 1920, 1215, 285),
    lst("List5", 600, 2400, 1215, 735),
    button("Command3", 600, 3240, 1215, 375),
    button("Command4", 600, 3720, 1215, 375),
    button("Command5", 600, 4200, 1215, 375),
]

text13_lines = "适用于：\n\n1）大批量文件查找；\n\n2）大批量文件修改"

sstab = W("QTabWidget", "SSTab1", 120, 120, 6495, 8535, [
    # Below each grid: the case rule of a run from that page (the setting is shared).
    page("tabFind", "查找", [
        on_page("quarrow::KeywordGrid", "sp1", 240, 600, 6015, 7335),
        on_page("QCheckBox", "matchCase1", 240, 7995, 2400, 300, text="区分大小写"),
    ]),
    page("tabReplace", "查找并替换", [
        on_page("quarrow::KeywordGrid", "sp2", 240, 600, 6135, 7335),
        on_page("QCheckBox", "matchCase2", 240, 7995, 2400, 300, text="区分大小写"),
    ]),
    page("tabAbout", "关于", [
        on_page("QLabel", "Picture3", 480, 960, 5535, 4455, text="",
                alignment=("set", "Qt::AlignCenter")),
        on_page("QPlainTextEdit", "Text13", 480, 5640, 5535, 1935,
                plainText=text13_lines, readOnly=True,
                verticalScrollBarPolicy=("enum", "Qt::ScrollBarAlwaysOff"),
                font=("font", "宋体", 15),
                styleSheet="QPlainTextEdit { background-color: #00FFFF; }"),
    ]),
], currentIndex=0)

results = [
    picture("Picture1", 7200, 3240, 1215, 735),  # under ListView1
    W("QTableView", "ListView1", 6720, 2760, 10815, 5535),
]

frame_h = frame("h", 6720, 120, 10815, 2535, "", [
    # Under List2: reachable by keyboard only.
    button("Command11", 5520, 1320, 2175, 615, "目录拖动"),
    button("Command9", 5040, 1200, 1335, 495, "下移"),
    button("Command8", 3000, 1440, 1335, 495, "上移"),
    button("Command7", 5880, 1320, 1815, 495),
    line("Text2", 240, 840, 1215, 285),
    line("Text4", 240, 1200, 1215, 285),
    line("Text5", 1560, 840, 1215, 285),
    line("Text8", 1560, 1200, 1215, 285),
    lst("List6", 7920, 840, 1215, 735),
    lst("File2", 9240, 840, 1215, 735),
    # The visible job-list area.
    button("addfile", 120, 240, 1335, 495, "添加文件"),
    button("addfolder", 1440, 240, 1335, 495, "添加目录"),
    button("clear", 2760, 240, 1335, 495, "清空"),
    line("Text6", 4080, 480, 6615, 285, enabled=False),
    # Several entries can be selected (Ctrl / Shift click, Ctrl+A): a print/convert
    # job covers every selected entry.
    W("quarrow::JobListWidget", "List2", 120, 720, 10575, 1470,
      selectionMode=("enum", "QAbstractItemView::ExtendedSelection")),
    line("Text7", 5400, 1320, 2895, 255, text="文件或文件夹可以拖动至此",
         frame=False, readOnly=True, focusPolicy=("enum", "Qt::NoFocus"),
         font=("font", "MS Sans Serif", 10),
         styleSheet="QLineEdit { color: palette(mid); background: transparent; border: none; }"),
    # Beyond the frame's own area.
    frame("Frame8", 14040, 3240, 1815, 855, "功能选择", [
        radio("cpdf", 120, 240, 1575, 255, "转PDF"),
        radio("plot", 120, 540, 1575, 255, "直接打印"),
    ]),
    W("QPlainTextEdit", "Text1", 6120, 8040, 2415, 1215),
    check("Check3", 6120, 9360, 1215, 255, "Check3"),
    W("QLabel", "Label1", 6120, 9720, 1215, 255, text="Label1"),
])

progress = frame("Frame12", 6840, 8280, 7575, 855, "", [
    W("QProgressBar", "pbar1", 120, 360, 7215, 375, value=0, textVisible=False),
])

bottom_row = [
    button("Command13", 14640, 8400, 2895, 735, "确定"),
    line("Text12", 120, 8760, 1935, 375, text="请注意备份文件！", readOnly=True,
         styleSheet="QLineEdit { color: #FF0000; }"),
    button("Command15", 2040, 8760, 1575, 375, "清空"),
    button("Command16", 3600, 8760, 1455, 375, "导入"),
    button("Command17", 5040, 8760, 1695, 375, "导出"),
]

# The print/convert panel: right of and below the client area.
panel_right = [
    frame("Frame3", 18000, 720, 2895, 975, "选择打印机", [
        combo("printer1", 120, 360, 2655, 315, "Combo2"),
    ]),
    frame("Frame2", 18000, 1800, 1815, 2895, "高级设置(Excel)", [
        check("Check1", 120, 240, 1575, 255, "按工作表名选择"),
        check("Check2", 120, 540, 1575, 255, "调整为一页宽"),
        check("Check4", 120, 840, 1575, 255, "调整为一页高"),
        W("QLabel", "paperLabel", 120, 1170, 1575, 255, text="纸张大小："),
        combo("papersize", 120, 1410, 1575, 315, "A4"),
        W("QLabel", "orientationLabel", 120, 1770, 1575, 255, text="纸张方向："),
        combo("fangxiang", 120, 2010, 1575, 315, "Excel默认"),
    ]),
    frame("Frame9", 18600, 5520, 2415, 1095, "PDF设置", [
        check("zqmergepdf", 120, 300, 2175, 255, "生成一个总的PDF"),
        check("zqonepdf", 120, 660, 2175, 255, "一个文件生成一个PDF"),
    ]),
    frame("Frame4", 18000, 4800, 3135, 1815, "输出", [
        radio("hecheng", 120, 240, 2895, 300, "自动合成一个PDF"),
        radio("onepdf", 120, 600, 2895, 300, "直接输出到打印机"),
        radio("onemulu", 120, 960, 2895, 300, "文件对应转PDF->指定位置"),
        radio("cadmulu", 120, 1320, 2895, 300, "文件对应转PDF->源文件目录"),
    ]),
    frame("Frame6", 21240, 4080, 1335, 1215, "格式选择", [
        check("efile", 120, 240, 1095, 255, "Excel"),
        check("wfile", 120, 540, 1095, 255, "Word"),
        check("pfile", 120, 840, 1095, 255, "PPT"),
    ]),
    picture("Picture2", 19920, 3000, 1215, 735),
    button("Command10", 18000, 7320, 1215, 495, "查看结果"),
    button("Command2", 19320, 7320, 1815, 495, "开始打印/转换"),
]

panel_below = [
    button("rechoose", 1320, 11760, 3015, 375, "重新选择(默认是设置的工作表名)"),
    frame("Frame10", 2760, 11760, 3735, 3015, "工作表选择", [
        lst("sheet000", 120, 240, 1935, 2535),
        frame("Frame7", 2160, 240, 1455, 1815, "选择工作表", [
            radio("allsheet", 120, 240, 1215, 255, "全部"),
            radio("partsheet", 120, 540, 1215, 255, "部分"),
            button("allselect", 120, 900, 1215, 375, "全选"),
            button("notallselect", 120, 1320, 1215, 375, "全不选"),
        ]),
        check("quanbu", 2160, 2160, 1215, 255, "全部"),
        button("Command1", 2160, 2520, 615, 375),
        button("Command6", 2880, 2520, 735, 375),
    ]),
    frame("Frame5", 3720, 12840, 4935, 2775, "工作表选择", [
        lst("List3", 120, 240, 1935, 2415,
            selectionMode=("enum", "QAbstractItemView::MultiSelection")),
        button("cmdadd3", 2160, 480, 615, 375, ">"),
        button("cmdAddAll3", 2160, 960, 615, 375, ">>"),
        button("cmddel3", 2160, 1440, 615, 375, "<"),
        button("cmdDelAll3", 2160, 1920, 615, 375, "<<"),
        lst("List4", 2880, 240, 1935, 2415,
            selectionMode=("enum", "QAbstractItemView::SingleSelection")),
    ]),
    lst("List1", 6480, 11160, 1215, 735),
    lst("List7", 6720, 11520, 1215, 735),
    lst("Dir1", 7080, 12120, 1815, 1335),
    lst("File1", 9720, 12360, 1815, 1335),
    line("Text3", 10680, 12000, 1215, 285),
    frame("Frame1", 1800, 12360, 1815, 735, "文件类型", [
        W("QComboBox", "Combo1", 120, 240, 1575, 315),
    ]),
    frame("Frame11", 13680, 10800, 1455, 735, "", [
        button("Command14", 120, 240, 1215, 375),
    ]),
]

central_children = under_tab + [sstab] + results + [frame_h, progress] + bottom_row + panel_right + panel_below

# Keyboard order of the visible window; the controls under the job list follow it
# so "上移", "下移" and "目录拖动" are reached from the list with Tab.
tab_order = [
    "SSTab1", "sp1", "matchCase1", "sp2", "matchCase2", "Text13",
    "addfile", "addfolder", "clear", "List2",
    "Command8", "Command9", "Command11", "Command7",
    "Text2", "Text4", "Text5", "Text8", "List6", "File2",
    "ListView1", "Command13", "Text12", "Command15", "Command16", "Command17",
]

menu = [  # objectName, caption, shown
    ("config", "设置", False),
    ("help", "帮助", False),
    ("visit", "访问我们", True),
    ("lianxi", "QQ联系", True),
    ("printconvert", "打印/转换", True),  # opens the print/convert panel in its own window
    ("about", "关于", True),
    ("exit", "退出", True),
]

custom_widgets = [
    ("quarrow::KeywordGrid", "QTableView", "keywords/keywordgrid.h"),
    ("quarrow::JobListWidget", "QListWidget", "app/joblistwidget.h"),
]

CLIENT_W, CLIENT_H = 17700, 9135


def main_window_ui():
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           "<!-- Generated by genui.py from its control tables; edit those, not this file. -->",
           '<ui version="4.0">', " <class>Form1</class>",
           ' <widget class="QMainWindow" name="Form1">',
           f'  <property name="geometry"><rect><x>0</x><y>0</y><width>{px(CLIENT_W)}</width>'
           f"<height>{px(CLIENT_H)}</height></rect></property>",
           '  <property name="windowTitle"><string>Quarrow</string></property>',
           '  <widget class="QWidget" name="centralwidget">',
           f'   <property name="minimumSize"><size><width>{px(CLIENT_W)}</width>'
           f"<height>{px(CLIENT_H)}</height></size></property>",
           f'   <property name="maximumSize"><size><width>{px(CLIENT_W)}</width>'
           f"<height>{px(CLIENT_H)}</height></size></property>"]
    for child in central_children:
        emit(child, out, 3)
    out.append("  </widget>")
    out.append('  <widget class="QMenuBar" name="menubar">')
    for name, _, _ in menu:
        out.append(f'   <addaction name="{name}"/>')
    out.append("  </widget>")
    for name, caption, shown in menu:
        out.append(f'  <action name="{name}">{prop("text", caption)}'
                   f'{"" if shown else prop("visible", False)}</action>')
    out.append(" </widget>")
    out.append(" <customwidgets>")
    for cls, base, header in custom_widgets:
        out.append(f"  <customwidget><class>{cls}</class><extends>{base}</extends>"
                   f"<header>{header}</header></customwidget>")
    out.append(" </customwidgets>")
    out.append(" <tabstops>")
    for name in tab_order:
        out.append(f"  <tabstop>{name}</tabstop>")
    out.append(" </tabstops>")
    out.append(" <resources/>")
    out.append(" <connections/>")
    out.append("</ui>")
    return "\n".join(out) + "\n"


# ---------------------------------------------------------------------------------
# About box.

ABOUT_W, ABOUT_H = 5640, 2550

about_children = [
    W("QLabel", "lblDescription", 840, 480, 3885, 330,
      text="Quarrow 由 Quarrow 开发团队制作", styleSheet="QLabel { color: #000000; }"),
    W("QFrame", "Line1", 0, 1680, 5400, 15,
      frameShape=("enum", "QFrame::HLine"), frameShadow=("enum", "QFrame::Plain"),
      styleSheet="QFrame { color: #808080; }"),
    W("QLabel", "lblDisclaimer", 120, 1920, 3495, 345, text="版权所有，保留一切权利。"),
    W("QPushButton", "cmdOK", 3720, 1920, 1740, 465, text="确定", default=True, autoDefault=True),
]


def about_ui():
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           "<!-- Generated by genui.py from its control tables; edit those, not this file. -->",
           '<ui version="4.0">', " <class>frmAbout</class>",
           ' <widget class="QDialog" name="frmAbout">',
           f'  <property name="geometry"><rect><x>0</x><y>0</y><width>{px(ABOUT_W)}</width>'
           f"<height>{px(ABOUT_H)}</height></rect></property>"]
    for child in about_children:
        emit(child, out, 2)
    out.append(" </widget>")
    out.append(" <resources/>")
    out.append(" <connections/>")
    out.append("</ui>")
    return "\n".join(out) + "\n"


if __name__ == "__main__":
    here = Path(__file__).resolve().parent
    (here / "mainwindow.ui").write_text(main_window_ui(), encoding="utf-8")
    (here / "aboutbox.ui").write_text(about_ui(), encoding="utf-8")
