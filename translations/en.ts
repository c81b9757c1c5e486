<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>AudioRecordVO</name>
    <message>
        <source>%1小时</source>
        <translation>%1h</translation>
    </message>
    <message>
        <source>%1分</source>
        <translation>%1min</translation>
    </message>
    <message>
        <source>%1秒</source>
        <translation>%1s</translation>
    </message>
</context>
<context>
    <name>FullScreenWidget</name>
    <message>
        <source>聚光灯</source>
        <translation>Spotlight</translation>
    </message>
    <message>
        <source>放大镜</source>
        <translation>Magnifier</translation>
    </message>
    <message>
        <source>光标</source>
        <translation>Cursor</translation>
    </message>
</context>
<context>
    <name>LasserControlSetting</name>
    <message>
        <source>聚光灯</source>
        <translation>Spotlight</translation>
    </message>
    <message>
        <source>放大镜</source>
        <translation>Magnifier</translation>
    </message>
    <message>
        <source>数码光</source>
        <translation>Digital light</translation>
    </message>
    <message>
        <source>飞鼠</source>
        <translation>Air mouse</translation>
    </message>
</context>
</TS>
