<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>About</name>
    <message>
        <location filename="../../shell/About.ui"/>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <location/>
        <source> 关于</source>
        <translation> About</translation>
    </message>
    <message>
        <location/>
        <source>制造商：</source>
        <translation>Manufacturer:</translation>
    </message>
    <message>
        <location/>
        <source>软件版本：</source>
        <translation>Software version:</translation>
    </message>
    <message>
        <location/>
        <source>更多信息请访问公司官网</source>
        <translation>For more information, please visit our website</translation>
    </message>
    <message>
        <location/>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>AnchPos</name>
    <message>
        <location filename="../../map/AnchPos.ui"/>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <location/>
        <source>坐标系设置</source>
        <translation>Coordinate System</translation>
    </message>
    <message>
        <location/>
        <source>自定位基站数量：</source>
        <translation>Anchors to self-position:</translation>
    </message>
    <message>
        <location/>
        <source>第0个基站/X轴坐标(米)：</source>
        <translation>Anchor 0 / X coordinate (m):</translation>
    </message>
    <message>
        <location/>
        <source>第0个基站/Y轴坐标(米)：</source>
        <translation>Anchor 0 / Y coordinate (m):</translation>
    </message>
    <message>
        <location/>
        <source>第1个基站/Y轴坐标(米)：</source>
        <translation>Anchor 1 / Y coordinate (m):</translation>
    </message>
    <message>
        <location/>
        <source>第2个基站/X轴坐标(米)：</source>
        <translation>Anchor 2 / X coordinate (m):</translation>
    </message>
    <message>
        <location/>
        <source>基站定位天线延迟：</source>
        <translation>Anchor antenna delay:</translation>
    </message>
    <message>
        <location/>
        <source>基站定位进度：</source>
        <translation>Self-positioning progress:</translation>
    </message>
    <message>
        <location/>
        <source>QPushButton{color: rgb(255, 255, 255); background-color: rgb(0, 170, 255); border-radius: 10px;}</source>
        <translation>QPushButton{color: rgb(255, 255, 255); background-color: rgb(0, 170, 255); border-radius: 10px;}</translation>
    </message>
    <message>
        <location/>
        <source>启动基站自定位</source>
        <translation>Start Anchor Self-Positioning</translation>
    </message>
    <message>
        <location/>
        <source>color: rgb(255, 0, 0);</source>
        <translation>color: rgb(255, 0, 0);</translation>
    </message>
    <message>
        <location/>
        <source>备注:基站自定位需求
 ①【控制台配置】选中自定位基站ID
 ②最少3个基站,最大8个基站
 ③第0个基站的X/Y轴坐标
 ④第1个基站的Y轴坐标
 ⑤第2个基站的X轴坐标
 ⑥选择合适的基站天线延迟参数(临时)
 ⑦标签需暂时关闭
</source>
        <translation>Note: anchor self-positioning needs
 ① the anchor IDs to self-position ticked in [Console Settings]
 ② at least 3 anchors, at most 8
 ③ the X/Y coordinates of anchor 0
 ④ the Y coordinate of anchor 1
 ⑤ the X coordinate of anchor 2
 ⑥ a suitable anchor antenna delay (temporary)
 ⑦ the tags switched off for the time being
</translation>
    </message>
</context>
<context>
    <name>CMessageBox</name>
    <message>
        <location filename="../../shell/CMessageBox.ui"/>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <location/>
        <source> 关于</source>
        <translation> About</translation>
    </message>
    <message>
        <location/>
        <source>版权所有：</source>
        <translation>Copyright:</translation>
    </message>
    <message>
        <location/>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>Console</name>
    <message>
        <location filename="../../link/Console.ui"/>
        <source>串口/网络助手</source>
        <translation>Serial/Network Assistant</translation>
    </message>
    <message>
        <location/>
        <source>QFrame#frame{background-color: rgb(200, 200, 200);}</source>
        <translation>QFrame#frame{background-color: rgb(200, 200, 200);}</translation>
    </message>
    <message>
        <location/>
        <source>搜索串口</source>
        <translation>Search Ports</translation>
    </message>
    <message>
        <location/>
        <source>QPushButton{background-color: rgb(120, 170, 220); border: none;}QPushButton:hover{background-color: rgb(110, 160, 200);}QPushButton:pressed{background-color: rgb(100, 150, 180);}QPushButton:disabled{background-color: rgb(210, 210, 210);}</source>
        <translation>QPushButton{background-color: rgb(120, 170, 220); border: none;}QPushButton:hover{background-color: rgb(110, 160, 200);}QPushButton:pressed{background-color: rgb(100, 150, 180);}QPushButton:disabled{background-color: rgb(210, 210, 210);}</translation>
    </message>
    <message>
        <location/>
        <source>打开/关闭串口</source>
        <translation>Open/Close Port</translation>
    </message>
    <message>
        <location/>
        <source>清除</source>
        <translation>Clear</translation>
    </message>
    <message>
        <location/>
        <source>QGroupBox{border: 1px solid rgb(77, 123, 255); border-radius: 15px; padding-top: 15px;}QGroupBox::title{font-weight: bold; font-size: 13px; padding: -5px 5px 0px 5px;}QCheckBox::indicator{width: 20px; height: 20px;}QCheckBox::indicator:unchecked{image: url(:/pic/checkbox_unselected3.png);}QCheckBox::indicator:checked{image: url(:/pic/checkbox_selected4.png);}</source>
        <translation>QGroupBox{border: 1px solid rgb(77, 123, 255); border-radius: 15px; padding-top: 15px;}QGroupBox::title{font-weight: bold; font-size: 13px; padding: -5px 5px 0px 5px;}QCheckBox::indicator{width: 20px; height: 20px;}QCheckBox::indicator:unchecked{image: url(:/pic/checkbox_unselected3.png);}QCheckBox::indicator:checked{image: url(:/pic/checkbox_selected4.png);}</translation>
    </message>
    <message>
        <location/>
        <source>串口/网络设置</source>
        <translation>Serial/Network Settings</translation>
    </message>
    <message>
        <location/>
        <source>串口：</source>
        <translation>Port:</translation>
    </message>
    <message>
        <location/>
        <source>波特率：</source>
        <translation>Baud rate:</translation>
    </message>
    <message>
        <location/>
        <source>115200</source>
        <translation>115200</translation>
    </message>
    <message>
        <location/>
        <source>460800</source>
        <translation>460800</translation>
    </message>
    <message>
        <location/>
        <source>数据位：</source>
        <translation>Data bits:</translation>
    </message>
    <message>
        <location/>
        <source>8</source>
        <translation>8</translation>
    </message>
    <message>
        <location/>
        <source>停止位：</source>
        <translation>Stop bits:</translation>
    </message>
    <message>
        <location/>
        <source>1</source>
        <translation>1</translation>
    </message>
    <message>
        <location/>
        <source>流控：</source>
        <translation>Flow control:</translation>
    </message>
    <message>
        <location/>
        <source>None</source>
        <translation>None</translation>
    </message>
    <message>
        <location/>
        <source>服务器协议：</source>
        <translation>Server protocol:</translation>
    </message>
    <message>
        <location/>
        <source>UDP/Server</source>
        <translation>UDP/Server</translation>
    </message>
    <message>
        <location/>
        <source>服务器端口：</source>
        <translation>Server port:</translation>
    </message>
    <message>
        <location/>
        <source>8080</source>
        <translation>8080</translation>
    </message>
    <message>
        <location/>
        <source>连接基站信息</source>
        <translation>Connected Anchors</translation>
    </message>
    <message>
        <location/>
        <source>接受设置</source>
        <translation>Receive Settings</translation>
    </message>
    <message>
        <location/>
        <source>接受Hex显示：</source>
        <translation>Show received as hex:</translation>
    </message>
    <message>
        <location/>
        <source>显示发送：</source>
        <translation>Show sent data:</translation>
    </message>
    <message>
        <location/>
        <source>显示时间：</source>
        <translation>Show time:</translation>
    </message>
    <message>
        <location/>
        <source>发送设置</source>
        <translation>Send Settings</translation>
    </message>
    <message>
        <location/>
        <source>自动换行：</source>
        <translation>Append line end:</translation>
    </message>
    <message>
        <location/>
        <source>格式封装：</source>
        <translation>Wrap in frame:</translation>
    </message>
    <message>
        <location/>
        <source>重复发送：</source>
        <translation>Send repeatedly:</translation>
    </message>
    <message>
        <location/>
        <source>重复时间(ms)：</source>
        <translation>Repeat interval (ms):</translation>
    </message>
    <message>
        <location/>
        <source>background-color: rgb(237, 242, 255); border: 2px solid rgb(77, 123, 255); border-radius: 5px;</source>
        <translation>background-color: rgb(237, 242, 255); border: 2px solid rgb(77, 123, 255); border-radius: 5px;</translation>
    </message>
    <message>
        <location/>
        <source>QPushButton{color: rgb(255, 255, 255); background-color: rgb(0, 170, 255); border-radius: 10px;}</source>
        <translation>QPushButton{color: rgb(255, 255, 255); background-color: rgb(0, 170, 255); border-radius: 10px;}</translation>
    </message>
    <message>
        <location/>
        <source>发送</source>
        <translation>Send</translation>
    </message>
</context>
<context>
    <name>Guide</name>
    <message>
        <location filename="../../shell/Guide.ui"/>
        <source>帮助/使用说明</source>
        <translation>Help/Instructions</translation>
    </message>
    <message>
        <location/>
        <source>111</source>
        <translation>111</translation>
    </message>
    <message>
        <location/>
        <source>222</source>
        <translation>222</translation>
    </message>
    <message>
        <location/>
        <source>333</source>
        <translation>333</translation>
    </message>
    <message>
        <location/>
        <source>444</source>
        <translation>444</translation>
    </message>
    <message>
        <location/>
        <source>555</source>
        <translation>555</translation>
    </message>
    <message>
        <location/>
        <source>666</source>
        <translation>666</translation>
    </message>
    <message>
        <location/>
        <source>当前页</source>
        <translation>Current page</translation>
    </message>
</context>
<context>
    <name>Menu</name>
    <message>
        <location filename="../../shell/Menu.ui"/>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <location filename="../../shell/Menu.cpp" line="+219"/>
        <source>加载日志</source>
        <translation>Load Log</translation>
    </message>
</context>
<context>
    <name>RePlay</name>
    <message>
        <location filename="../../link/RePlay.ui"/>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <location/>
        <source> 日志回放</source>
        <translation> Log Replay</translation>
    </message>
    <message>
        <location/>
        <source>日志读模式：</source>
        <translation>Read mode:</translation>
    </message>
    <message>
        <location/>
        <source>日志文件名：</source>
        <translation>Log file:</translation>
    </message>
    <message>
        <location/>
        <source>日志进度条：</source>
        <translation>Progress:</translation>
    </message>
    <message>
        <location/>
        <source>TextLabel</source>
        <translation>TextLabel</translation>
    </message>
    <message>
        <location/>
        <source>切换模式</source>
        <translation>Mode</translation>
    </message>
    <message>
        <location/>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
</context>
<context>
    <name>SelectView</name>
    <message>
        <location filename="../../shell/SelectView.ui"/>
        <source>串口调试助手</source>
        <translation>Serial Debugging Assistant</translation>
    </message>
    <message>
        <location/>
        <source>产品系列选择</source>
        <translation>Product Series</translation>
    </message>
    <message>
        <location/>
        <source>选择产品名称...</source>
        <translation>Select a product...</translation>
    </message>
    <message>
        <location/>
        <source>记住选择/自动打开</source>
        <translation>Remember Selection / Open</translation>
    </message>
</context>
<context>
    <name>Title</name>
    <message>
        <location filename="../../shell/Title.ui"/>
        <source>Form</source>
        <translation>Form</translation>
    </message>
</context>
<context>
    <name>Upgrade</name>
    <message>
        <location filename="../../link/Upgrade.ui"/>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <location/>
        <source>硬件升级</source>
        <translation>Firmware Upgrade</translation>
    </message>
    <message>
        <location/>
        <source>软件信息：</source>
        <translation>Firmware:</translation>
    </message>
    <message>
        <location/>
        <source>未加载升级固件...</source>
        <translation>No firmware loaded...</translation>
    </message>
    <message>
        <location/>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <location/>
        <source>固件校验：</source>
        <translation>Checksum:</translation>
    </message>
    <message>
        <location/>
        <source>固件大小：</source>
        <translation>Size:</translation>
    </message>
    <message>
        <location/>
        <source>0kb</source>
        <translation>0kb</translation>
    </message>
    <message>
        <location/>
        <source>升级目标：</source>
        <translation>Target:</translation>
    </message>
    <message>
        <location/>
        <source>TTL通信</source>
        <translation>TTL serial</translation>
    </message>
    <message>
        <location/>
        <source>升级设备：</source>
        <translation>Device:</translation>
    </message>
    <message>
        <location/>
        <source>无效产品</source>
        <translation>Invalid product</translation>
    </message>
    <message>
        <location/>
        <source>UWB产品</source>
        <translation>UWB products</translation>
    </message>
    <message>
        <location/>
        <source>RTK产品</source>
        <translation>RTK products</translation>
    </message>
    <message>
        <location/>
        <source>360°产品</source>
        <translation>360° products</translation>
    </message>
    <message>
        <location/>
        <source>升级状态：</source>
        <translation>Status:</translation>
    </message>
    <message>
        <location filename="../../link/Upgrade.cpp" line="+125"/>
        <source>加载升级固件</source>
        <translation>Load Firmware</translation>
    </message>
</context>
<context>
    <name>WidgetPlot2D</name>
    <message>
        <location filename="../../map/widgetplot2d.ui"/>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <location/>
        <location filename="../../map/widgetplot2d.cpp" line="+129"/>
        <source>颜色</source>
        <translation>Colours</translation>
    </message>
    <message>
        <location/>
        <source>主题：</source>
        <translation>Theme:</translation>
    </message>
    <message>
        <location/>
        <source>坐标颜色：</source>
        <translation>Axes:</translation>
    </message>
    <message>
        <location/>
        <source>选择坐标色</source>
        <translation>Choose</translation>
    </message>
    <message>
        <location/>
        <source>背景颜色：</source>
        <translation>Background:</translation>
    </message>
    <message>
        <location/>
        <source>选择背景色</source>
        <translation>Choose</translation>
    </message>
    <message>
        <location/>
        <source>显示</source>
        <translation>Display</translation>
    </message>
    <message>
        <location/>
        <source>时间轴：</source>
        <translation>Time axis:</translation>
    </message>
    <message>
        <location/>
        <source> s</source>
        <translation> s</translation>
    </message>
    <message>
        <location/>
        <source>自适应量程：</source>
        <translation>Auto range:</translation>
    </message>
    <message>
        <location/>
        <source>显示子网格：</source>
        <translation>Sub-grid:</translation>
    </message>
    <message>
        <location/>
        <source>全程：</source>
        <translation>Whole history:</translation>
    </message>
    <message>
        <location/>
        <source>操作</source>
        <translation>Actions</translation>
    </message>
    <message>
        <location/>
        <source>清除波形：</source>
        <translation>Clear curves:</translation>
    </message>
    <message>
        <location/>
        <source>清除</source>
        <translation>Clear</translation>
    </message>
    <message>
        <location/>
        <source>整图显示：</source>
        <translation>Show all:</translation>
    </message>
    <message>
        <location/>
        <source>整图</source>
        <translation>Fit</translation>
    </message>
    <message>
        <location/>
        <source>图片保存：</source>
        <translation>Save picture:</translation>
    </message>
    <message>
        <location/>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <location/>
        <source>波形状态：</source>
        <translation>Curve state:</translation>
    </message>
    <message>
        <location/>
        <location filename="../../map/widgetplot2d.cpp" line="+248"/>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <location/>
        <source>绘图状态</source>
        <translation>Plot State</translation>
    </message>
    <message>
        <location filename="../../map/widgetplot2d.cpp" line="-272"/>
        <source>亮色</source>
        <translation>Light</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>暗色</source>
        <translation>Dark</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>自定义</source>
        <translation>Custom</translation>
    </message>
    <message>
        <location line="+22"/>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>值</source>
        <translation>Value</translation>
    </message>
    <message>
        <location line="+248"/>
        <source>开始</source>
        <translation>Start</translation>
    </message>
</context>
</TS>
