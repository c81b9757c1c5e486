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
<context>
    <name>MainWindow</name>
    <message>
        <source>请插入翻页笔接收器</source>
        <translation>Please plug in the presenter receiver</translation>
    </message>
    <message>
        <source>&amp;打开</source>
        <translation>&amp;Open</translation>
    </message>
    <message>
        <source>&amp;退出</source>
        <translation>&amp;Quit</translation>
    </message>
</context>
<context>
    <name>QUIMessageBox</name>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>消息: </source>
        <translation>Message: </translation>
    </message>
    <message>
        <source>确认: </source>
        <translation>Confirm: </translation>
    </message>
    <message>
        <source>错误: </source>
        <translation>Error: </translation>
    </message>
    <message>
        <source>   对话框%1秒内会关闭</source>
        <translation>   Closes in %1 s</translation>
    </message>
</context>
<context>
    <name>TUI</name>
    <message>
        <source>程序已经在运行，请不要同时开启两个程序!</source>
        <translation>The program is already running. Please do not start it twice!</translation>
    </message>
</context>
</TS>
