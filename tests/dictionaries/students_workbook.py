#!/usr/bin/python3
"""Writes the student workbooks the import tests read: students_workbook.py KIND FILE [ROWS].

KIND good: the sheet 学生信息 with good and bad rows; nox: no column XM; nosheet: another sheet
name; many: ROWS students (numbers as numbers, dates as dates)."""
import datetime
import sys

import xlwt

kind, path = sys.argv[1], sys.argv[2]
book = xlwt.Workbook(encoding="utf-8")
dates = xlwt.easyxf(num_format_str="yyyy-mm-dd")
sheet = book.add_sheet("学生名单" if kind == "nosheet" else "学生信息")
header = ["XH", "XM", "XBMC", "CSNY", "BJ"] if kind != "nox" else ["XH", "XINGMING", "XBMC", "CSNY"]
for c, name in enumerate(header):
    sheet.write(0, c, name)
if kind == "many":
    for r in range(1, int(sys.argv[3]) + 1):
        sheet.write(r, 0, 3000000 + r)
        sheet.write(r, 1, "学生%d" % r)
        sheet.write(r, 2, "男" if r % 2 else "女")
        sheet.write(r, 3, datetime.date(2003, 1, 1) + datetime.timedelta(days=r % 3000), dates)
else:
    rows = [
        (2021001.0, "张三", "男", "2003-05-01"),         # a number read as text without ".0"
        ("007", "李四", "女", "2003/5/1"),               # leading zeros kept; a date with slashes
        ("2021003", " 王五 ", "男", datetime.date(2004, 2, 29)),  # a date cell
        ("2021004", "赵六", "女", 38000),                # a day number of the workbook
        ("2021005", "", "男", "2003-05-01"),             # no name
        ("2021006", "钱七", "未知", "2003-05-01"),       # no sex
        ("2021007", "孙八", "男", "2003-02-30"),         # no date
        ("2021001", "张三丰", "男", "2003-06-01"),       # the same number again: the later row wins
    ]
    for r, (xh, xm, xb, cs) in enumerate(rows, start=1):
        sheet.write(r, 0, xh)
        sheet.write(r, 1, xm)
        sheet.write(r, 2, xb)
        if isinstance(cs, datetime.date):
            sheet.write(r, 3, cs, dates)
        else:
            sheet.write(r, 3, cs)
        sheet.write(r, 4, "一班")
    for r in range(len(rows) + 1, len(rows) + 4):  # blank rows after the last student
        sheet.write(r, 4, "")
book.save(path)
