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
<context>
    <name>MainWindow</name>
    <message>
        <source>%1设备接入!</source>
        <translation>%1 connected!</translation>
    </message>
    <message>
        <source>设备拔出或无法连接!</source>
        <translation>Device unplugged or cannot be reached!</translation>
    </message>
</context>
<context>
    <name>TNotify</name>
    <message>
        <source>翻页笔</source>
        <translation>Presenter</translation>
    </message>
    <message>
        <source>没有设置常用功能, 无法切换，请设置后再尝试!</source>
        <translation>No common functions are set, cannot switch. Please set them and try again!</translation>
    </message>
</context>
</TS>
