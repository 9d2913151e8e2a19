<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>About</name>
    <message>
        <location filename="../../widgets/About.ui"/>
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
        <location filename="../../windows/AnchPos.ui"/>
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
        <location filename="../../windows/AnchPos.cpp" line="+24"/>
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
    <message>
        <location filename="../../windows/AnchPos.cpp" line="+4"/>
        <source>停止基站自定位</source>
        <translation>Stop Anchor Self-Positioning</translation>
    </message>
    <message>
        <location line="+44"/>
        <source>基站ID</source>
        <translation>Anchor ID</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>X轴
(m)</source>
        <translation>X
(m)</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Y轴
(m)</source>
        <translation>Y
(m)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Z轴
(m)</source>
        <translation>Z
(m)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>距离%1
(m)</source>
        <translation>Range %1
(m)</translation>
    </message>
    <message>
        <location line="+11"/>
        <source> 基站自动定位</source>
        <translation> Anchor Self-Positioning</translation>
    </message>
    <message>
        <location line="+21"/>
        <source>第%1个基站:基站%2
</source>
        <translation>Anchor no. %1: anchor %2
</translation>
    </message>
    <message>
        <location line="+71"/>
        <source>串口未连接</source>
        <translation>The serial port is not connected</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>网络重新打开后尚未收到基站%1的数据</source>
        <translation>Anchor %1 not heard since the UDP server was opened again</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>基站自定位未启动:%1</source>
        <translation>Self-positioning not started: %1</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>基站自定位未停止:%1</source>
        <translation>Self-positioning not stopped: %1</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>停止命令未发送:%1</source>
        <translation>The stop was not sent: %1</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>再按一次&quot;停止基站自定位&quot;将放弃本次自定位(不发送停止命令)</source>
        <translation>Press &quot;Stop Anchor Self-Positioning&quot; again to give this run up (no stop is sent)</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>基站自定位已放弃:未向基站%1发送停止命令, 该基站若回来时仍在测距, 在它上面启动并停止一次自定位即可让它停止</source>
        <translation>Self-positioning given up: no stop was sent to anchor %1; if that anchor comes back still measuring, start and stop a run on it to stop it</translation>
    </message>
</context>
<context>
    <name>AoaView</name>
    <message>
        <location filename="../../views/aoa/AoaDisplay.cpp" line="+87"/>
        <source>自身基站-距离</source>
        <translation>Own distance</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>自身基站-角度</source>
        <translation>Own angle</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>软件滤波-角度1</source>
        <translation>Filter angle 1</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>软件滤波-角度2</source>
        <translation>Filter angle 2</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>基站0-距离(滤波)</source>
        <translation>Anc. 0 dist. filt.</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>基站1-距离(滤波)</source>
        <translation>Anc. 1 dist. filt.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>基站2-距离(滤波)</source>
        <translation>Anc. 2 dist. filt.</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>基站3-距离(滤波)</source>
        <translation>Anc. 3 dist. filt.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>基站0-角度(滤波)</source>
        <translation>Anc. 0 angle filt.</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>基站1-角度(滤波)</source>
        <translation>Anc. 1 angle filt.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>基站2-角度(滤波)</source>
        <translation>Anc. 2 angle filt.</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>基站3-角度(滤波)</source>
        <translation>Anc. 3 angle filt.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>基站0-强度</source>
        <translation>Anc. 0 strength</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>基站1-强度</source>
        <translation>Anc. 1 strength</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>基站2-强度</source>
        <translation>Anc. 2 strength</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>基站3-强度</source>
        <translation>Anc. 3 strength</translation>
    </message>
    <message>
        <location line="+201"/>
        <source>X正半轴</source>
        <translation>+X axis</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>X负半轴</source>
        <translation>-X axis</translation>
    </message>
    <message>
        <location filename="../../views/aoa/AoaSettings.cpp" line="+42"/>
        <source>已校准</source>
        <translation>calibrated</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>未校准</source>
        <translation>not calibrated</translation>
    </message>
    <message>
        <location filename="../../views/aoa/AoaTags.cpp" line="+31"/>
        <source>标签ID</source>
        <translation>Tag ID</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>是否加入</source>
        <translation>Joined</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>X轴
(米)</source>
        <translation>X
(m)</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Y轴
(米)</source>
        <translation>Y
(m)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>本身
 角度(°)</source>
        <translation>Own
angle (°)</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>本身
 距离(m)</source>
        <translation>Own
dist. (m)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>360°
 角度(°)</source>
        <translation>360°
angle (°)</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>360°
 方向</source>
        <translation>360°
direction</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>标签类型</source>
        <translation>Tag type</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>基站0
 角度(°)</source>
        <translation>Anc. 0
angle (°)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>基站0
 距离(m)</source>
        <translation>Anc. 0
dist. (m)</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>基站1
 角度(°)</source>
        <translation>Anc. 1
angle (°)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>基站1
 距离(m)</source>
        <translation>Anc. 1
dist. (m)</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>基站2
 角度(°)</source>
        <translation>Anc. 2
angle (°)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>基站2
 距离(m)</source>
        <translation>Anc. 2
dist. (m)</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>基站3
 角度(°)</source>
        <translation>Anc. 3
angle (°)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>基站3
 距离(m)</source>
        <translation>Anc. 3
dist. (m)</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>设备
 SOS报警</source>
        <translation>Device
SOS alarm</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>设备
 电量值(V)</source>
        <translation>Device
battery (V)</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>设备
 充电状态</source>
        <translation>Device
charging</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>六轴
 加速度X</source>
        <translation>IMU
accel. X</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>六轴
 加速度Y</source>
        <translation>IMU
accel. Y</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>六轴
 加速度Z</source>
        <translation>IMU
accel. Z</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>六轴
 陀螺仪X</source>
        <translation>IMU
gyro X</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>六轴
 陀螺仪Y</source>
        <translation>IMU
gyro Y</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>六轴
 陀螺仪Z</source>
        <translation>IMU
gyro Z</translation>
    </message>
    <message>
        <location filename="../../views/s_aoa/s_aoaView.cpp" line="+259"/>
        <source>基站Idx:%1, 序号:%2, 原始角度:%3, 滤波角度:%4, 距离:%5</source>
        <translation>Anchor idx:%1, seq:%2, raw angle:%3, filtered angle:%4, distance:%5</translation>
    </message>
</context>
<context>
    <name>CMessageBox</name>
    <message>
        <location filename="../../widgets/CMessageBox.ui"/>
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
        <location filename="../../windows/Console.ui"/>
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
        <location filename="../../windows/Console.cpp" line="+66"/>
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
        <location filename="../../windows/Console.cpp" line="+1"/>
        <source>打开/关闭串口</source>
        <translation>Open/Close Port</translation>
    </message>
    <message>
        <location/>
        <location filename="../../windows/Console.cpp" line="+1"/>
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
    <name>DeviceCells</name>
    <message>
        <location filename="../../views/aoa/AoaDisplay.cpp" line="-85"/>
        <location filename="../../views/aoa/AoaSettings.cpp" line="+362"/>
        <source>学习板</source>
        <translation>Learning Board</translation>
    </message>
    <message>
        <location line="+1"/>
        <location filename="../../views/aoa/AoaSettings.cpp" line="+1"/>
        <source>手环</source>
        <translation>Wristband</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>遥控</source>
        <translation>Remote Control</translation>
    </message>
    <message>
        <location line="+6"/>
        <location filename="../../views/twr/TwrDisplay.cpp" line="+63"/>
        <source>报警</source>
        <translation>Alarm</translation>
    </message>
    <message>
        <location line="+0"/>
        <location filename="../../views/twr/TwrDisplay.cpp" line="+0"/>
        <source>未报警</source>
        <translation>No Alarm</translation>
    </message>
    <message>
        <location line="+2"/>
        <location filename="../../views/twr/TwrDisplay.cpp" line="+5"/>
        <source>未充电</source>
        <translation>Not Charging</translation>
    </message>
    <message>
        <location line="+1"/>
        <location filename="../../views/twr/TwrDisplay.cpp" line="+2"/>
        <source>正在充电</source>
        <translation>Charging</translation>
    </message>
    <message>
        <location line="+1"/>
        <location filename="../../views/twr/TwrDisplay.cpp" line="+2"/>
        <source>充满电</source>
        <translation>Fully Charged</translation>
    </message>
    <message>
        <location filename="../../views/aoa/AoaSettings.cpp" line="+1"/>
        <source>遥控器</source>
        <translation>Remote Control</translation>
    </message>
</context>
<context>
    <name>DistanceMap</name>
    <message>
        <location filename="../../views/t_deo/t_deoDistance.cpp" line="+104"/>
        <source>设备%1</source>
        <translation>Device %1</translation>
    </message>
</context>
<context>
    <name>Guide</name>
    <message>
        <location filename="../../widgets/Guide.ui"/>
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
    <name>LinkPanel</name>
    <message>
        <location filename="../../views/common/LinkPanel.cpp" line="+39"/>
        <source>串口工具</source>
        <translation>Serial/Network Assistant</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>串口连接</source>
        <translation>Open/Close Port</translation>
    </message>
    <message>
        <location line="+23"/>
        <source>TTL通信</source>
        <translation>TTL serial</translation>
    </message>
    <message>
        <location line="+19"/>
        <location line="+76"/>
        <source>网络通信</source>
        <translation>Network</translation>
    </message>
</context>
<context>
    <name>MapButtons</name>
    <message>
        <location filename="../../views/aoa/AoaView.cpp" line="+126"/>
        <location filename="../../views/distance/ZaraView.cpp" line="+123"/>
        <location filename="../../views/t_deo/t_deoView.cpp" line="+68"/>
        <location filename="../../views/twr/TwrViewSupport.cpp" line="+8"/>
        <source>清除轨迹</source>
        <translation>Clear track</translation>
    </message>
    <message>
        <location line="+2"/>
        <location filename="../../views/twr/TwrViewSupport.cpp" line="+1"/>
        <source>返回中心点</source>
        <translation>Back to center</translation>
    </message>
    <message>
        <location line="+2"/>
        <location filename="../../views/twr/TwrViewSupport.cpp" line="+1"/>
        <source>查看波形</source>
        <translation>Show waveform</translation>
    </message>
</context>
<context>
    <name>Menu</name>
    <message>
        <location filename="../../windows/Menu.ui"/>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <location filename="../../windows/Menu.cpp" line="+241"/>
        <source>加载日志</source>
        <translation>Load Log</translation>
    </message>
</context>
<context>
    <name>Prompts</name>
    <message>
        <location filename="../../views/aoa/AoaDisplay.cpp" line="+139"/>
        <location line="+19"/>
        <location line="+14"/>
        <location line="+11"/>
        <location filename="../../views/distance/DistanceMap.cpp" line="+197"/>
        <location filename="../../views/s_aoa/s_aoaView_pages.cpp" line="+154"/>
        <location line="+15"/>
        <location line="+172"/>
        <location line="+46"/>
        <location filename="../../views/twr/TwrConsolePage.cpp" line="+41"/>
        <location filename="../../windows/AnchPos.cpp" line="+1"/>
        <location filename="../../windows/Upgrade.cpp" line="+216"/>
        <source> 提示</source>
        <translation> Prompt</translation>
    </message>
    <message>
        <location line="-44"/>
        <location filename="../../views/distance/DistanceMap.cpp" line="+10"/>
        <location filename="../../views/m_twr/m_twrView_console.cpp" line="+29"/>
        <location filename="../../views/s_twr/s_twrView_console.cpp" line="+29"/>
        <source>坐标系参数导入成功!!!!</source>
        <translation>Coordinate settings applied.</translation>
    </message>
    <message>
        <location line="+19"/>
        <location filename="../../views/distance/DistanceMap.cpp" line="+12"/>
        <location filename="../../views/m_twr/m_twrView_console.cpp" line="+15"/>
        <location filename="../../views/s_twr/s_twrView_console.cpp" line="+15"/>
        <source>图标参数导入成功!!!!</source>
        <translation>Icon settings applied.</translation>
    </message>
    <message>
        <location line="+14"/>
        <location filename="../../views/m_twr/m_twrView_console.cpp" line="+12"/>
        <location filename="../../views/s_twr/s_twrView_console.cpp" line="+12"/>
        <source>轨迹参数导入成功!!!!</source>
        <translation>Track settings applied.</translation>
    </message>
    <message>
        <location line="+11"/>
        <location filename="../../views/distance/DistanceMap.cpp" line="+12"/>
        <location filename="../../views/m_twr/m_twrView_console.cpp" line="-6"/>
        <location filename="../../views/s_twr/s_twrView_console.cpp" line="-6"/>
        <location filename="../../views/twr/TwrConsolePage.cpp" line="+259"/>
        <source>地图参数导入成功!!!!</source>
        <translation>Map settings applied.</translation>
    </message>
    <message>
        <location filename="../../views/m_twr/m_twrView_3d.cpp" line="+28"/>
        <location filename="../../views/s_twr/s_twrView_3d.cpp" line="+28"/>
        <source>3D功能参数导入成功!!!!</source>
        <translation>3D function settings applied.</translation>
    </message>
    <message>
        <location line="+6"/>
        <location filename="../../views/s_twr/s_twrView_3d.cpp" line="+6"/>
        <source>3D视觉参数导入成功!!!!</source>
        <translation>3D view settings applied.</translation>
    </message>
    <message>
        <location filename="../../views/m_twr/m_twrView_console.cpp" line="+13"/>
        <location filename="../../views/s_twr/s_twrView_console.cpp" line="+13"/>
        <source>定位算法导入成功!!!!</source>
        <translation>Positioning algorithm applied.</translation>
    </message>
    <message>
        <location line="+8"/>
        <location filename="../../views/s_twr/s_twrView_console.cpp" line="+8"/>
        <source>第三方参数导入成功!!!!</source>
        <translation>Positioning engine settings applied.</translation>
    </message>
    <message>
        <location filename="../../views/s_aoa/s_aoaView_pages.cpp" line="-45"/>
        <source> 校准参数已生成,验证是否写入基站.
   第一步:[读取所有参数]
   第二步:[保存所有参数]</source>
        <translation> Calibration values generated; check that they reach the anchor.
   Step 1: [Read all]
   Step 2: [Save all]</translation>
    </message>
    <message>
        <location line="-188"/>
        <source>没有可校准的标签,校准未开始.</source>
        <translation>No tag to calibrate with; the calibration did not start.</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>串口未连接</source>
        <translation>The serial port is not connected</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>上一台基站的校准仍在结束(该基站已断开),%1秒后可再按</source>
        <translation>The earlier anchor&apos;s calibration is still ending (that anchor is gone); press again in %1 s</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>校准未开始:%1</source>
        <translation>Calibration not started: %1</translation>
    </message>
    <message>
        <location line="+158"/>
        <source>校准结果未写入:标签的相位测量分散在整个圆周上,得不出角度修正.</source>
        <translation>Calibration result not written: the tag&apos;s phase measurements spread around the whole circle and give no angle offset.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>校准结果未写入:距离修正%1 mm超出基站可存的范围(-32768至32767 mm),请检查校准距离.</source>
        <translation>Calibration result not written: the range offset of %1 mm is beyond what the anchor can hold (-32768 to 32767 mm); check the calibration distance.</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>
   已写入基站: %1</source>
        <translation>
   Written to the anchor: %1</translation>
    </message>
    <message>
        <location line="+22"/>
        <source>基站未应答,校准未开始,基站的校准参数未改变.</source>
        <translation>The anchor does not answer; the calibration did not start and the anchor&apos;s offsets are unchanged.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>校准已停止:%1秒内没有收到标签的可用测量(已计%2/%3).</source>
        <translation>Calibration stopped: no usable measurement of the tag within %1 s (%2 of %3 counted).</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>
   基站已断开,基站原有的校准参数未能恢复: %1</source>
        <translation>
   The anchor has left the link; its earlier offsets could not be written back: %1</translation>
    </message>
    <message>
        <location line="-2"/>
        <source>
   已恢复基站原有的校准参数: %1</source>
        <translation>
   The anchor&apos;s earlier offsets were written back: %1</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>
   串口未连接,基站原有的校准参数未能恢复: %1</source>
        <translation>
   The serial link is down; the anchor&apos;s earlier offsets could not be written back: %1</translation>
    </message>
</context>
<context>
    <name>RePlay</name>
    <message>
        <location filename="../../windows/RePlay.ui"/>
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
    <message>
        <location filename="../../windows/RePlay.cpp" line="+14"/>
        <source>自动模式读取</source>
        <translation>Automatic playback</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>手动模式读取</source>
        <translation>Manual playback</translation>
    </message>
</context>
<context>
    <name>SelectView</name>
    <message>
        <location filename="../../app/SelectView.ui"/>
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
        <location filename="../../widgets/Title.ui"/>
        <source>Form</source>
        <translation>Form</translation>
    </message>
</context>
<context>
    <name>TwrConfigFiles</name>
    <message>
        <location filename="../../views/twr/TwrConfigFiles.cpp" line="+38"/>
        <source>基站%1</source>
        <translation>Anchor %1</translation>
    </message>
</context>
<context>
    <name>TwrConsolePage</name>
    <message>
        <location filename="../../views/twr/TwrConsolePage.cpp" line="-268"/>
        <source>未加载地图</source>
        <translation>No map loaded</translation>
    </message>
    <message>
        <location line="+193"/>
        <source>加载地图</source>
        <translation>Load Floor Plan</translation>
    </message>
</context>
<context>
    <name>TwrDisplay</name>
    <message>
        <location filename="../../views/twr/TwrDisplay.cpp" line="-47"/>
        <source>基站ID</source>
        <translation>Anchor ID</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>X轴
(m)</source>
        <translation>X
(m)</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Y轴
(m)</source>
        <translation>Y
(m)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Z轴
(m)</source>
        <translation>Z
(m)</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>标签ID</source>
        <translation>Tag ID</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>X轴
(米)</source>
        <translation>X
(m)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Y轴
(米)</source>
        <translation>Y
(m)</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Z轴
(米)</source>
        <translation>Z
(m)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>标签名称</source>
        <translation>Tag name</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>R95 
(米)</source>
        <translation>R95
(m)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>基站%1
 距离(m)</source>
        <translation>Anc. %1
dist. (m)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>设备
 SOS报警</source>
        <translation>Device
SOS alarm</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>设备
 电量值(V)</source>
        <translation>Device
battery (V)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>设备
 充电状态</source>
        <translation>Device
charging</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>六轴
 加速度X</source>
        <translation>IMU
accel. X</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>六轴
 加速度Y</source>
        <translation>IMU
accel. Y</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>六轴
 加速度Z</source>
        <translation>IMU
accel. Z</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>六轴
 陀螺仪X</source>
        <translation>IMU
gyro X</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>六轴
 陀螺仪Y</source>
        <translation>IMU
gyro Y</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>六轴
 陀螺仪Z</source>
        <translation>IMU
gyro Z</translation>
    </message>
    <message>
        <location line="+25"/>
        <source>标签%1</source>
        <translation>Tag %1</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>基站%1</source>
        <translation>Anchor %1</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>基站%1(滤波)</source>
        <translation>Anchor %1 filt.</translation>
    </message>
    <message>
        <location line="+80"/>
        <source>X轴</source>
        <translation>X</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Y轴</source>
        <translation>Y</translation>
    </message>
    <message>
        <location line="+53"/>
        <source>自定义标签名称</source>
        <translation>Custom tag name</translation>
    </message>
</context>
<context>
    <name>Upgrade</name>
    <message>
        <location filename="../../windows/Upgrade.ui"/>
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
        <location filename="../../windows/Upgrade.cpp" line="+28"/>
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
        <location filename="../../windows/Upgrade.cpp" line="-120"/>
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
        <location filename="../../windows/Upgrade.cpp" line="-2"/>
        <source>网络通信%1</source>
        <translation>Network %1</translation>
    </message>
    <message>
        <location line="+30"/>
        <source> 固件&quot;%1&quot;过大(%2字节), 升级最多可传送%3字节</source>
        <translation> The firmware &quot;%1&quot; is too large (%2 bytes): an update can carry at most %3 bytes</translation>
    </message>
    <message>
        <location line="-8"/>
        <location line="+18"/>
        <source> 固件&quot;%1&quot;无法完整读取</source>
        <translation> The firmware &quot;%1&quot; cannot be read whole</translation>
    </message>
    <message>
        <location line="+20"/>
        <source> 警告</source>
        <translation> Warning</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>加载升级固件</source>
        <translation>Load Firmware</translation>
    </message>
    <message>
        <location line="+30"/>
        <source>升级命令未发送:%1</source>
        <translation>The update command was not sent: %1</translation>
    </message>
    <message>
        <location line="+239"/>
        <source>进行中的升级继续使用&quot;%1&quot;, 新加载的固件从下次启动升级时使用</source>
        <translation>The update under way keeps using &quot;%1&quot;; the image loaded now is used from the next start</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>已有%1台设备在升级, 新设备的升级请求未应答, 请稍后再启动升级</source>
        <translation>%1 devices are already updating; a new device&apos;s update request was not answered; start it again later</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>串口设备的升级已随串口关闭中断, 它请求的升级包不再应答, 请重新启动升级</source>
        <translation>The serial device&apos;s update was cut off when the port closed: the pieces it asks for are no longer answered; start the update again</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>基站%1的升级已随网络关闭中断, 它请求的升级包不再应答, 请重新启动升级</source>
        <translation>The update of anchor %1 was cut off when the UDP server closed: the pieces it asks for are no longer answered; start the update again</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>网络已关闭, 进行中的升级已中断</source>
        <translation>The UDP server was closed: the updates under way were cut off</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>串口已关闭, 进行中的升级已中断</source>
        <translation>The serial port was closed: the update under way was cut off</translation>
    </message>
</context>
<context>
    <name>WidgetPlot2D</name>
    <message>
        <location filename="../../widgets/widgetplot2d.ui"/>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <location/>
        <location filename="../../widgets/widgetplot2d.cpp" line="+168"/>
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
        <translation>Auto Y:</translation>
    </message>
    <message>
        <location/>
        <source>显示子网格：</source>
        <translation>Sub-grid:</translation>
    </message>
    <message>
        <location/>
        <source>全程：</source>
        <translation>All data:</translation>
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
        <location filename="../../widgets/widgetplot2d.cpp" line="+399"/>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <location/>
        <source>绘图状态</source>
        <translation>Plot State</translation>
    </message>
    <message>
        <location filename="../../widgets/widgetplot2d.cpp" line="-426"/>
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
        <location line="+25"/>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>值</source>
        <translation>Value</translation>
    </message>
    <message>
        <location line="+399"/>
        <source>开始</source>
        <translation>Start</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>保存文件目录未找到!</source>
        <translation>Save folder not found!</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>保存波形数据</source>
        <translation>Save Waveform Data</translation>
    </message>
    <message>
        <location line="+21"/>
        <source>文件夹&quot;%1&quot;不存在, 图片未保存</source>
        <translation>The folder &quot;%1&quot; does not exist; the picture was not saved</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>&quot;%1&quot;不是普通文件, 图片未保存</source>
        <translation>&quot;%1&quot; is not a regular file; the picture was not saved</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>没有写入&quot;%1&quot;的权限, 图片未保存</source>
        <translation>No permission to write &quot;%1&quot;; the picture was not saved</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>图片未能写入&quot;%1&quot;</source>
        <translation>The picture could not be written to &quot;%1&quot;</translation>
    </message>
</context>
<context>
    <name>m_aoaView</name>
    <message>
        <location filename="../../views/m_aoa/m_aoaView.ui"/>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <location/>
        <source>串口</source>
        <translation>Serial</translation>
    </message>
    <message>
        <location/>
        <source>轨迹显示(2D)</source>
        <translation>2D track</translation>
    </message>
    <message>
        <location/>
        <source>返回中心点：</source>
        <translation>Back to center:</translation>
    </message>
    <message>
        <location/>
        <source>清除历史轨迹：</source>
        <translation>Clear track history:</translation>
    </message>
    <message>
        <location/>
        <source>界面视图设置：</source>
        <translation>View mode:</translation>
    </message>
    <message>
        <location/>
        <source>120°视图(对应参数：本身角度)</source>
        <translation>120° view (own angle)</translation>
    </message>
    <message>
        <location/>
        <source>360°视图(对应参数：360°角度)</source>
        <translation>360° view (360° angle)</translation>
    </message>
    <message>
        <location/>
        <source>标签状态</source>
        <translation>Tag Status</translation>
    </message>
    <message>
        <location/>
        <source>遥控状态显示</source>
        <translation>Remote control</translation>
    </message>
    <message>
        <location/>
        <source>  锁状态</source>
        <translation>  Lock</translation>
    </message>
    <message>
        <location/>
        <source>  遥控状态</source>
        <translation>  Remote</translation>
    </message>
    <message>
        <location/>
        <source>跟随状态</source>
        <translation>Follow</translation>
    </message>
    <message>
        <location/>
        <source>召回状态</source>
        <translation>Recall</translation>
    </message>
    <message>
        <location/>
        <source>标签角度(°)：</source>
        <translation>Tag angle (°):</translation>
    </message>
    <message>
        <location/>
        <source>标签距离(m)：</source>
        <translation>Tag distance (m):</translation>
    </message>
    <message>
        <location/>
        <source>标签电量(v)：</source>
        <translation>Tag battery (V):</translation>
    </message>
    <message>
        <location/>
        <source>基站校准</source>
        <translation>Anchor Calibration</translation>
    </message>
    <message>
        <location/>
        <source>校准标签：</source>
        <translation>Tag:</translation>
    </message>
    <message>
        <location/>
        <source>校准距离(m)：</source>
        <translation>Distance (m):</translation>
    </message>
    <message>
        <location/>
        <source>校准进度：</source>
        <translation>Progress:</translation>
    </message>
    <message>
        <location/>
        <source>基站天线校准</source>
        <translation>Calibrate antenna</translation>
    </message>
    <message>
        <location/>
        <source>波形分析</source>
        <translation>Waveform</translation>
    </message>
    <message>
        <location/>
        <source>选择标签ID：</source>
        <translation>Tag ID:</translation>
    </message>
    <message>
        <location/>
        <source>查看波形</source>
        <translation>Show waveform</translation>
    </message>
    <message>
        <location/>
        <source>控制台配置</source>
        <translation>Console</translation>
    </message>
    <message>
        <location/>
        <source>坐标系设置</source>
        <translation>Coordinate System</translation>
    </message>
    <message>
        <location/>
        <source>坐标系半径(米)：</source>
        <translation>Frame radius (m):</translation>
    </message>
    <message>
        <location/>
        <source>坐标系显示：</source>
        <translation>Show frame:</translation>
    </message>
    <message>
        <location/>
        <source>原点显示：</source>
        <translation>Show origin:</translation>
    </message>
    <message>
        <location/>
        <source>坐标系参数导入</source>
        <translation>Apply frame</translation>
    </message>
    <message>
        <location/>
        <source>显示设置</source>
        <translation>Display</translation>
    </message>
    <message>
        <location/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;基站图标显示：&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Show anchor icons:&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <location/>
        <source>标签名称显示：</source>
        <translation>Show tag names:</translation>
    </message>
    <message>
        <location/>
        <source>图标参数导入</source>
        <translation>Apply display</translation>
    </message>
    <message>
        <location/>
        <source>轨迹设置</source>
        <translation>Track</translation>
    </message>
    <message>
        <location/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;轨迹个数：&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Track count:&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <location/>
        <source>显示历史轨迹：</source>
        <translation>Show track history:</translation>
    </message>
    <message>
        <location/>
        <source>轨迹参数导入</source>
        <translation>Apply track</translation>
    </message>
    <message>
        <location/>
        <source>栅格宽度(米)：</source>
        <translation>Grid width (m):</translation>
    </message>
    <message>
        <location/>
        <source>栅格高度(米)：</source>
        <translation>Grid height (m):</translation>
    </message>
    <message>
        <location/>
        <source>栅格显示：</source>
        <translation>Show grid:</translation>
    </message>
    <message>
        <location/>
        <source>栅格参数导入</source>
        <translation>Apply grid</translation>
    </message>
    <message>
        <location/>
        <source>基站配置(Dask模组)</source>
        <translation>Anchor (Dask)</translation>
    </message>
    <message>
        <location/>
        <source>设备参数</source>
        <translation>Device</translation>
    </message>
    <message>
        <location/>
        <source>基站网络：</source>
        <translation>Network:</translation>
    </message>
    <message>
        <location/>
        <source>1111</source>
        <translation>1111</translation>
    </message>
    <message>
        <location/>
        <source>基站角色：</source>
        <translation>Role:</translation>
    </message>
    <message>
        <location/>
        <source>基站</source>
        <translation>Anchor</translation>
    </message>
    <message>
        <location/>
        <source>基站编号ID：</source>
        <translation>Anchor ID:</translation>
    </message>
    <message>
        <location/>
        <source>基站绑定标签数量：</source>
        <translation>Bound tags:</translation>
    </message>
    <message>
        <location/>
        <source>基站单周期时长(ms)：</source>
        <translation>Cycle (ms):</translation>
    </message>
    <message>
        <location/>
        <source>基站命令格式：</source>
        <translation>Output format:</translation>
    </message>
    <message>
        <location/>
        <source>通用格式(推荐使用)</source>
        <translation>General (default)</translation>
    </message>
    <message>
        <location/>
        <source>Json格式</source>
        <translation>JSON</translation>
    </message>
    <message>
        <location/>
        <source>小车跟随格式</source>
        <translation>Vehicle following</translation>
    </message>
    <message>
        <location/>
        <source>小车定位格式</source>
        <translation>Vehicle positioning</translation>
    </message>
    <message>
        <location/>
        <source>通用格式(添加RSSI)</source>
        <translation>General with RSSI</translation>
    </message>
    <message>
        <location/>
        <source>校准参数</source>
        <translation>Calibration</translation>
    </message>
    <message>
        <location/>
        <source>基站距离修正：</source>
        <translation>Range offset:</translation>
    </message>
    <message>
        <location/>
        <source>已校准</source>
        <translation>Calibrated</translation>
    </message>
    <message>
        <location/>
        <source>基站角度修正：</source>
        <translation>Angle offset:</translation>
    </message>
    <message>
        <location/>
        <source>滤波设置</source>
        <translation>Filter</translation>
    </message>
    <message>
        <location/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;滤波系数：&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Filter factor:&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <location/>
        <source>基站开启硬件滤波：</source>
        <translation>Hardware filter:</translation>
    </message>
    <message>
        <location/>
        <source>版本参数</source>
        <translation>Versions</translation>
    </message>
    <message>
        <location/>
        <source>基站软件版本：</source>
        <translation>Software version:</translation>
    </message>
    <message>
        <location/>
        <source>基站硬件版本：</source>
        <translation>Hardware version:</translation>
    </message>
    <message>
        <location/>
        <source>命令提示框</source>
        <translation>Commands</translation>
    </message>
    <message>
        <location/>
        <source>命令目标：</source>
        <translation>Target:</translation>
    </message>
    <message>
        <location/>
        <source>TTL通信</source>
        <translation>TTL serial</translation>
    </message>
    <message>
        <location/>
        <source>命令提示：</source>
        <translation>Command tip:</translation>
    </message>
    <message>
        <location/>
        <source>命令进度：</source>
        <translation>Progress:</translation>
    </message>
    <message>
        <location/>
        <source>导入所有参数</source>
        <translation>Write all</translation>
    </message>
    <message>
        <location/>
        <source>读取所有参数</source>
        <translation>Read all</translation>
    </message>
    <message>
        <location/>
        <source>保存所有参数</source>
        <translation>Save all</translation>
    </message>
    <message>
        <location/>
        <source>恢复出厂模式</source>
        <translation>Factory reset</translation>
    </message>
    <message>
        <location/>
        <source>标签配置(Dask模组)</source>
        <translation>Tag (Dask)</translation>
    </message>
    <message>
        <location/>
        <source>标签类型：</source>
        <translation>Tag type:</translation>
    </message>
    <message>
        <location/>
        <source>标签ID：</source>
        <translation>Tag ID:</translation>
    </message>
    <message>
        <location/>
        <source>加速度最低阈值 ：</source>
        <translation>Accel. low threshold:</translation>
    </message>
    <message>
        <location/>
        <source>加速度最高阈值：</source>
        <translation>Accel. high threshold:</translation>
    </message>
    <message>
        <location/>
        <source>加速度静止次数：</source>
        <translation>Accel. rest count:</translation>
    </message>
    <message>
        <location/>
        <source>充电是否工作：</source>
        <translation>Work while charging:</translation>
    </message>
    <message>
        <location/>
        <source>电压报警值(v)：</source>
        <translation>Battery alarm (V):</translation>
    </message>
    <message>
        <location/>
        <source>是否开启PA功能：</source>
        <translation>Enable PA:</translation>
    </message>
    <message>
        <location/>
        <source>uwb功率设置：</source>
        <translation>UWB power:</translation>
    </message>
    <message>
        <location/>
        <source>0x1f</source>
        <translation>0x1f</translation>
    </message>
    <message>
        <location/>
        <source>测距失败次数：</source>
        <translation>Ranging failures:</translation>
    </message>
    <message>
        <location/>
        <source>标签软件版本：</source>
        <translation>Software version:</translation>
    </message>
    <message>
        <location/>
        <source>标签硬件版本：</source>
        <translation>Hardware version:</translation>
    </message>
</context>
<context>
    <name>m_twrView</name>
    <message>
        <location filename="../../views/m_twr/m_twrView.ui"/>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <location/>
        <source>串口</source>
        <translation>Serial</translation>
    </message>
    <message>
        <location/>
        <source>轨迹显示(2D)</source>
        <translation>2D track</translation>
    </message>
    <message>
        <location/>
        <source>返回中心点：</source>
        <translation>Back to center:</translation>
    </message>
    <message>
        <location/>
        <source>清除历史轨迹：</source>
        <translation>Clear track history:</translation>
    </message>
    <message>
        <location/>
        <source>基站自定位：</source>
        <translation>Anchor self-locate:</translation>
    </message>
    <message>
        <location/>
        <source>轨迹显示(3D)</source>
        <translation>3D track</translation>
    </message>
    <message>
        <location/>
        <source>功能选项</source>
        <translation>Functions</translation>
    </message>
    <message>
        <location/>
        <source>使能三维轨迹：</source>
        <translation>Enable 3D track:</translation>
    </message>
    <message>
        <location/>
        <source>显示轨迹数量：</source>
        <translation>Tracks shown:</translation>
    </message>
    <message>
        <location/>
        <source>x轴最小量程(米)：</source>
        <translation>X axis min (m):</translation>
    </message>
    <message>
        <location/>
        <source>x轴最大量程(米)：</source>
        <translation>X axis max (m):</translation>
    </message>
    <message>
        <location/>
        <source>y轴最小量程(米)：</source>
        <translation>Y axis min (m):</translation>
    </message>
    <message>
        <location/>
        <source>y轴最大量程(米)：</source>
        <translation>Y axis max (m):</translation>
    </message>
    <message>
        <location/>
        <source>z轴最小量程(米)：</source>
        <translation>Z axis min (m):</translation>
    </message>
    <message>
        <location/>
        <source>z轴最大量程(米)：</source>
        <translation>Z axis max (m):</translation>
    </message>
    <message>
        <location/>
        <source>显示基站坐标点：</source>
        <translation>Show anchor points:</translation>
    </message>
    <message>
        <location/>
        <source>显示轴名称：</source>
        <translation>Show axis names:</translation>
    </message>
    <message>
        <location/>
        <source>3D功能参数导入</source>
        <translation>Apply 3D settings</translation>
    </message>
    <message>
        <location/>
        <source>视角选项</source>
        <translation>View</translation>
    </message>
    <message>
        <location/>
        <source>主题：</source>
        <translation>Theme:</translation>
    </message>
    <message>
        <location/>
        <source>白色主题</source>
        <translation>Light theme</translation>
    </message>
    <message>
        <location/>
        <source>黑色主题</source>
        <translation>Dark theme</translation>
    </message>
    <message>
        <location/>
        <source>水平视角：</source>
        <translation>Horizontal angle:</translation>
    </message>
    <message>
        <location/>
        <source>°</source>
        <translation>°</translation>
    </message>
    <message>
        <location/>
        <source>垂直视角：</source>
        <translation>Vertical angle:</translation>
    </message>
    <message>
        <location/>
        <source>点大小：</source>
        <translation>Point size:</translation>
    </message>
    <message>
        <location/>
        <source>缩放：</source>
        <translation>Zoom:</translation>
    </message>
    <message>
        <location/>
        <source>点阴影可见：</source>
        <translation>Point shadows:</translation>
    </message>
    <message>
        <location/>
        <source>3D视觉参数导入</source>
        <translation>Apply view settings</translation>
    </message>
    <message>
        <location/>
        <source>历史轨迹</source>
        <translation>Track history</translation>
    </message>
    <message>
        <location/>
        <source>清除轨迹</source>
        <translation>Clear track</translation>
    </message>
    <message>
        <location/>
        <source>波形分析(距离)</source>
        <translation>Waveform</translation>
    </message>
    <message>
        <location/>
        <source>选择标签ID：</source>
        <translation>Tag ID:</translation>
    </message>
    <message>
        <location/>
        <source>查看波形</source>
        <translation>Show waveform</translation>
    </message>
    <message>
        <location/>
        <source>控制台配置</source>
        <translation>Console</translation>
    </message>
    <message>
        <location/>
        <source>坐标系设置</source>
        <translation>Coordinate frame</translation>
    </message>
    <message>
        <location/>
        <source>左下顶点X轴(米)：</source>
        <translation>Lower-left X (m):</translation>
    </message>
    <message>
        <location/>
        <source>左下顶点Y轴(米)：</source>
        <translation>Lower-left Y (m):</translation>
    </message>
    <message>
        <location/>
        <source>坐标系宽度(米)：</source>
        <translation>Frame width (m):</translation>
    </message>
    <message>
        <location/>
        <source>坐标系高度(米)：</source>
        <translation>Frame height (m):</translation>
    </message>
    <message>
        <location/>
        <source>坐标系显示：</source>
        <translation>Show frame:</translation>
    </message>
    <message>
        <location/>
        <source>原点显示：</source>
        <translation>Show origin:</translation>
    </message>
    <message>
        <location/>
        <source>坐标系参数导入</source>
        <translation>Apply frame</translation>
    </message>
    <message>
        <location/>
        <source>地图设置(2D)</source>
        <translation>Map (2D)</translation>
    </message>
    <message>
        <location/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;平面地图：&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Floor plan:&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <location/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;未加载地图&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;No map loaded&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <location/>
        <source>X 偏移(像素)：</source>
        <translation>X offset (px):</translation>
    </message>
    <message>
        <location/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Y 偏移(像素)：&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Y offset (px):&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <location/>
        <source>X 比例(像素/米)：</source>
        <translation>X scale (px/m):</translation>
    </message>
    <message>
        <location/>
        <source>Y 比例(像素/米)：</source>
        <translation>Y scale (px/m):</translation>
    </message>
    <message>
        <location/>
        <source>翻转 X：</source>
        <translation>Flip X:</translation>
    </message>
    <message>
        <location/>
        <source>翻转 Y：</source>
        <translation>Flip Y:</translation>
    </message>
    <message>
        <location/>
        <source>地图参数导入</source>
        <translation>Apply map</translation>
    </message>
    <message>
        <location/>
        <source>显示设置</source>
        <translation>Display</translation>
    </message>
    <message>
        <location/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;基站图标显示：&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Show anchor icons:&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <location/>
        <source>基站名称显示：</source>
        <translation>Show anchor names:</translation>
    </message>
    <message>
        <location/>
        <source>标签名称显示：</source>
        <translation>Show tag names:</translation>
    </message>
    <message>
        <location/>
        <source>基站测距圆显示：</source>
        <translation>Show range circles:</translation>
    </message>
    <message>
        <location/>
        <source>图标参数导入</source>
        <translation>Apply display</translation>
    </message>
    <message>
        <location/>
        <source>栅格宽度(米)：</source>
        <translation>Grid width (m):</translation>
    </message>
    <message>
        <location/>
        <source>栅格高度(米)：</source>
        <translation>Grid height (m):</translation>
    </message>
    <message>
        <location/>
        <source>栅格显示：</source>
        <translation>Show grid:</translation>
    </message>
    <message>
        <location/>
        <source>栅格参数导入</source>
        <translation>Apply grid</translation>
    </message>
    <message>
        <location/>
        <source>轨迹设置</source>
        <translation>Track</translation>
    </message>
    <message>
        <location/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;轨迹个数：&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Track count:&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <location/>
        <source>显示历史轨迹：</source>
        <translation>Show track history:</translation>
    </message>
    <message>
        <location/>
        <source>轨迹参数导入</source>
        <translation>Apply track</translation>
    </message>
    <message>
        <location/>
        <source>第三方接口设置</source>
        <translation>Third-party link</translation>
    </message>
    <message>
        <location/>
        <source>连接状态：</source>
        <translation>Connection:</translation>
    </message>
    <message>
        <location/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;br/&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;br/&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <location/>
        <source>TCP/IP地址：</source>
        <translation>TCP/IP address:</translation>
    </message>
    <message>
        <location/>
        <source>TCP/端口：</source>
        <translation>TCP port:</translation>
    </message>
    <message>
        <location/>
        <source>保存/自动连接：</source>
        <translation>Save/auto-connect:</translation>
    </message>
    <message>
        <location/>
        <source>第三方参数导入</source>
        <translation>Apply link</translation>
    </message>
    <message>
        <location/>
        <source>定位模式设置</source>
        <translation>Positioning mode</translation>
    </message>
    <message>
        <location/>
        <source>距离校正系数a：</source>
        <translation>Range correction a:</translation>
    </message>
    <message>
        <location/>
        <source>距离校正系数b：</source>
        <translation>Range correction b:</translation>
    </message>
    <message>
        <location/>
        <source>距离滤波(kalman)：</source>
        <translation>Range filter (Kalman):</translation>
    </message>
    <message>
        <location/>
        <source>定位维度：</source>
        <translation>Dimensions:</translation>
    </message>
    <message>
        <location/>
        <source>二维定位</source>
        <translation>2D positioning</translation>
    </message>
    <message>
        <location/>
        <source>三维定位</source>
        <translation>3D positioning</translation>
    </message>
    <message>
        <location/>
        <source>定位算法：</source>
        <translation>Algorithm:</translation>
    </message>
    <message>
        <location/>
        <source>算法1：三边定理+平均</source>
        <translation>1: Trilat. + mean</translation>
    </message>
    <message>
        <location/>
        <source>算法2：三边定理+平滑</source>
        <translation>2: Trilat. + smooth</translation>
    </message>
    <message>
        <location/>
        <source>算法3：最小二乘+光滑</source>
        <translation>3: LSQ + smooth</translation>
    </message>
    <message>
        <location/>
        <source>算法4：牛顿算法+卡尔曼</source>
        <translation>4: Newton + Kalman</translation>
    </message>
    <message>
        <location/>
        <source>定位平滑系数：</source>
        <translation>Smoothing factor:</translation>
    </message>
    <message>
        <location/>
        <source>定位卡尔曼滤波alpha：</source>
        <translation>Kalman alpha:</translation>
    </message>
    <message>
        <location/>
        <source>定位卡尔曼滤波dt：</source>
        <translation>Kalman dt:</translation>
    </message>
    <message>
        <location/>
        <source>定位卡尔曼滤波Q_X：</source>
        <translation>Kalman Q_X:</translation>
    </message>
    <message>
        <location/>
        <source>定位卡尔曼滤波Q_Y：</source>
        <translation>Kalman Q_Y:</translation>
    </message>
    <message>
        <location/>
        <source>定位卡尔曼滤波Q_Z：</source>
        <translation>Kalman Q_Z:</translation>
    </message>
    <message>
        <location/>
        <source>定位卡尔曼滤波R_X：</source>
        <translation>Kalman R_X:</translation>
    </message>
    <message>
        <location/>
        <source>定位卡尔曼滤波R_Y：</source>
        <translation>Kalman R_Y:</translation>
    </message>
    <message>
        <location/>
        <source>定位卡尔曼滤波R_Z：</source>
        <translation>Kalman R_Z:</translation>
    </message>
    <message>
        <location/>
        <source>坐标同步标签(串口)：</source>
        <translation>Sync tags (serial):</translation>
    </message>
    <message>
        <location/>
        <source>定位算法导入</source>
        <translation>Apply algorithm</translation>
    </message>
    <message>
        <location/>
        <source>设备配置(Dask模组)</source>
        <translation>Device (Dask module)</translation>
    </message>
    <message>
        <location/>
        <source>twr参数</source>
        <translation>TWR</translation>
    </message>
    <message>
        <location/>
        <source>设备角色：</source>
        <translation>Device role:</translation>
    </message>
    <message>
        <location/>
        <source>标签</source>
        <translation>Tag</translation>
    </message>
    <message>
        <location/>
        <source>基站</source>
        <translation>Anchor</translation>
    </message>
    <message>
        <location/>
        <source>未设置</source>
        <translation>Not set</translation>
    </message>
    <message>
        <location/>
        <source>设备ID：</source>
        <translation>Device ID:</translation>
    </message>
    <message>
        <location/>
        <source>设备网络：</source>
        <translation>Network ID:</translation>
    </message>
    <message>
        <location/>
        <source>1111</source>
        <translation>1111</translation>
    </message>
    <message>
        <location/>
        <source>标签数量：</source>
        <translation>Number of tags:</translation>
    </message>
    <message>
        <location/>
        <source>硬件参数</source>
        <translation>Hardware</translation>
    </message>
    <message>
        <location/>
        <source>天线延迟：</source>
        <translation>Antenna delay:</translation>
    </message>
    <message>
        <location/>
        <source>设备功率：</source>
        <translation>TX power:</translation>
    </message>
    <message>
        <location/>
        <source>设备开启PA：</source>
        <translation>Enable PA:</translation>
    </message>
    <message>
        <location/>
        <source>滤波参数</source>
        <translation>Filter</translation>
    </message>
    <message>
        <location/>
        <source>开启硬件距离滤波：</source>
        <translation>HW distance filter:</translation>
    </message>
    <message>
        <location/>
        <source>滤波系数Q：</source>
        <translation>Filter Q:</translation>
    </message>
    <message>
        <location/>
        <source>滤波系数R：</source>
        <translation>Filter R:</translation>
    </message>
    <message>
        <location/>
        <source>开启硬件定位：</source>
        <translation>HW positioning:</translation>
    </message>
    <message>
        <location/>
        <source>硬件定位维度：</source>
        <translation>HW dimensions:</translation>
    </message>
    <message>
        <location/>
        <source>版本参数</source>
        <translation>Versions</translation>
    </message>
    <message>
        <location/>
        <source>设备生产编码：</source>
        <translation>Production code:</translation>
    </message>
    <message>
        <location/>
        <source>设备生产时间：</source>
        <translation>Production date:</translation>
    </message>
    <message>
        <location/>
        <source>设备软件版本：</source>
        <translation>Software version:</translation>
    </message>
    <message>
        <location/>
        <source>设备硬件版本：</source>
        <translation>Hardware version:</translation>
    </message>
    <message>
        <location/>
        <source>命令提示框</source>
        <translation>Commands</translation>
    </message>
    <message>
        <location/>
        <source>命令提示：</source>
        <translation>Command tip:</translation>
    </message>
    <message>
        <location/>
        <source>TTL通信</source>
        <translation>TTL serial</translation>
    </message>
    <message>
        <location/>
        <source>命令进度：</source>
        <translation>Progress:</translation>
    </message>
    <message>
        <location/>
        <source>导入所有参数</source>
        <translation>Write all</translation>
    </message>
    <message>
        <location/>
        <source>读取所有参数</source>
        <translation>Read all</translation>
    </message>
    <message>
        <location/>
        <source>保存所有参数</source>
        <translation>Save all</translation>
    </message>
    <message>
        <location/>
        <source>恢复出厂模式</source>
        <translation>Factory reset</translation>
    </message>
</context>
<context>
    <name>m_zaraView</name>
    <message>
        <location filename="../../views/m_zara/m_zaraView.ui"/>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <location/>
        <source>串口</source>
        <translation>Serial</translation>
    </message>
    <message>
        <location/>
        <source>距离显示(2D)</source>
        <translation>2D distances</translation>
    </message>
    <message>
        <location/>
        <source>返回中心点：</source>
        <translation>Back to center:</translation>
    </message>
    <message>
        <location/>
        <source>清除历史轨迹：</source>
        <translation>Clear track history:</translation>
    </message>
    <message>
        <location/>
        <source>控制台配置</source>
        <translation>Console</translation>
    </message>
    <message>
        <location/>
        <source>画面设置</source>
        <translation>View</translation>
    </message>
    <message>
        <location/>
        <source>半径(米)：</source>
        <translation>Radius (m):</translation>
    </message>
    <message>
        <location/>
        <source>原点显示：</source>
        <translation>Show origin:</translation>
    </message>
    <message>
        <location/>
        <source>坐标系参数导入</source>
        <translation>Apply frame</translation>
    </message>
    <message>
        <location/>
        <source>显示设置</source>
        <translation>Display</translation>
    </message>
    <message>
        <location/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;基站图标显示：&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Anchor icons:&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <location/>
        <source>标签名称显示：</source>
        <translation>Tag names:</translation>
    </message>
    <message>
        <location/>
        <source>图标参数导入</source>
        <translation>Apply display</translation>
    </message>
    <message>
        <location/>
        <source>坐标系设置</source>
        <translation>Coordinate frame</translation>
    </message>
    <message>
        <location/>
        <source>栅格宽度(米)：</source>
        <translation>Grid width (m):</translation>
    </message>
    <message>
        <location/>
        <source>栅格高度(米)：</source>
        <translation>Grid height (m):</translation>
    </message>
    <message>
        <location/>
        <source>栅格显示：</source>
        <translation>Show grid:</translation>
    </message>
    <message>
        <location/>
        <source>栅格参数导入</source>
        <translation>Apply grid</translation>
    </message>
    <message>
        <location/>
        <source>设备配置(Dask模组)</source>
        <translation>Device (Dask module)</translation>
    </message>
    <message>
        <location/>
        <source>设备参数</source>
        <translation>Device</translation>
    </message>
    <message>
        <location/>
        <source>设备ID：</source>
        <translation>Device ID:</translation>
    </message>
    <message>
        <location/>
        <source>No.</source>
        <translation>No.</translation>
    </message>
    <message>
        <location/>
        <source>设备角色：</source>
        <translation>Device role:</translation>
    </message>
    <message>
        <location/>
        <source>未设置</source>
        <translation>Not set</translation>
    </message>
    <message>
        <location/>
        <source>标签</source>
        <translation>Tag</translation>
    </message>
    <message>
        <location/>
        <source>基站</source>
        <translation>Anchor</translation>
    </message>
    <message>
        <location/>
        <source>设备容量：</source>
        <translation>Capacity:</translation>
    </message>
    <message>
        <location/>
        <source>20</source>
        <translation>20</translation>
    </message>
    <message>
        <location/>
        <source>设备网络：</source>
        <translation>Network ID:</translation>
    </message>
    <message>
        <location/>
        <source>1111</source>
        <translation>1111</translation>
    </message>
    <message>
        <location/>
        <source>设备功率：</source>
        <translation>TX power:</translation>
    </message>
    <message>
        <location/>
        <source>设备开启PA：</source>
        <translation>Enable PA:</translation>
    </message>
    <message>
        <location/>
        <source>校准参数</source>
        <translation>Calibration</translation>
    </message>
    <message>
        <location/>
        <source>设备天线延迟：</source>
        <translation>Antenna delay:</translation>
    </message>
    <message>
        <location/>
        <source>版本参数</source>
        <translation>Versions</translation>
    </message>
    <message>
        <location/>
        <source>设备生产编码：</source>
        <translation>Production code:</translation>
    </message>
    <message>
        <location/>
        <source>设备生产时间：</source>
        <translation>Production date:</translation>
    </message>
    <message>
        <location/>
        <source>设备软件版本：</source>
        <translation>Software version:</translation>
    </message>
    <message>
        <location/>
        <source>设备硬件版本：</source>
        <translation>Hardware version:</translation>
    </message>
    <message>
        <location/>
        <source>命令提示框</source>
        <translation>Commands</translation>
    </message>
    <message>
        <location/>
        <source>命令目标：</source>
        <translation>Target:</translation>
    </message>
    <message>
        <location/>
        <source>TTL通信</source>
        <translation>TTL serial</translation>
    </message>
    <message>
        <location/>
        <source>命令提示：</source>
        <translation>Command tip:</translation>
    </message>
    <message>
        <location/>
        <source>命令进度：</source>
        <translation>Progress:</translation>
    </message>
    <message>
        <location/>
        <source>导入所有参数</source>
        <translation>Write all</translation>
    </message>
    <message>
        <location/>
        <source>读取所有参数</source>
        <translation>Read all</translation>
    </message>
    <message>
        <location/>
        <source>保存所有参数</source>
        <translation>Save all</translation>
    </message>
    <message>
        <location/>
        <source>恢复出厂模式</source>
        <translation>Factory reset</translation>
    </message>
</context>
<context>
    <name>s_aoaView</name>
    <message>
        <location filename="../../views/s_aoa/s_aoaView.ui"/>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <location/>
        <source>串口</source>
        <translation>Serial</translation>
    </message>
    <message>
        <location/>
        <source>轨迹显示(2D)</source>
        <translation>2D track</translation>
    </message>
    <message>
        <location/>
        <source>返回中心点：</source>
        <translation>Back to center:</translation>
    </message>
    <message>
        <location/>
        <source>清除历史轨迹：</source>
        <translation>Clear track history:</translation>
    </message>
    <message>
        <location/>
        <source>界面视图设置：</source>
        <translation>View mode:</translation>
    </message>
    <message>
        <location/>
        <source>120°视图(对应参数：本身角度)</source>
        <translation>120° view (own angle)</translation>
    </message>
    <message>
        <location/>
        <source>360°视图(对应参数：360°角度)</source>
        <translation>360° view (360° angle)</translation>
    </message>
    <message>
        <location/>
        <source>标签状态</source>
        <translation>Tag Status</translation>
    </message>
    <message>
        <location/>
        <source>遥控状态显示</source>
        <translation>Remote control</translation>
    </message>
    <message>
        <location/>
        <source>  锁状态</source>
        <translation>  Lock</translation>
    </message>
    <message>
        <location/>
        <source>  遥控状态</source>
        <translation>  Remote</translation>
    </message>
    <message>
        <location/>
        <source>跟随状态</source>
        <translation>Follow</translation>
    </message>
    <message>
        <location/>
        <source>召回状态</source>
        <translation>Recall</translation>
    </message>
    <message>
        <location/>
        <source>标签角度(°)：</source>
        <translation>Tag angle (°):</translation>
    </message>
    <message>
        <location/>
        <source>标签距离(m)：</source>
        <translation>Tag distance (m):</translation>
    </message>
    <message>
        <location/>
        <source>标签电量(v)：</source>
        <translation>Tag battery (V):</translation>
    </message>
    <message>
        <location/>
        <source>基站校准</source>
        <translation>Anchor Calibration</translation>
    </message>
    <message>
        <location/>
        <source>校准标签：</source>
        <translation>Tag:</translation>
    </message>
    <message>
        <location/>
        <source>校准距离(m)：</source>
        <translation>Distance (m):</translation>
    </message>
    <message>
        <location/>
        <source>校准进度：</source>
        <translation>Progress:</translation>
    </message>
    <message>
        <location/>
        <source>基站天线校准</source>
        <translation>Calibrate antenna</translation>
    </message>
    <message>
        <location/>
        <source>360°参数</source>
        <translation>360° Unit</translation>
    </message>
    <message>
        <location/>
        <source>360°角度：</source>
        <translation>360° angle:</translation>
    </message>
    <message>
        <location/>
        <source>360°方向：</source>
        <translation>360° direction:</translation>
    </message>
    <message>
        <location/>
        <source>波形分析</source>
        <translation>Waveform</translation>
    </message>
    <message>
        <location/>
        <source>选择标签ID：</source>
        <translation>Tag ID:</translation>
    </message>
    <message>
        <location/>
        <source>查看波形</source>
        <translation>Show waveform</translation>
    </message>
    <message>
        <location/>
        <source>控制台配置</source>
        <translation>Console</translation>
    </message>
    <message>
        <location/>
        <source>坐标系设置</source>
        <translation>Coordinate System</translation>
    </message>
    <message>
        <location/>
        <source>坐标系半径(米)：</source>
        <translation>Frame radius (m):</translation>
    </message>
    <message>
        <location/>
        <source>坐标系显示：</source>
        <translation>Show frame:</translation>
    </message>
    <message>
        <location/>
        <source>原点显示：</source>
        <translation>Show origin:</translation>
    </message>
    <message>
        <location/>
        <source>坐标系参数导入</source>
        <translation>Apply frame</translation>
    </message>
    <message>
        <location/>
        <source>显示设置</source>
        <translation>Display</translation>
    </message>
    <message>
        <location/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;基站图标显示：&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Show anchor icons:&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <location/>
        <source>标签名称显示：</source>
        <translation>Show tag names:</translation>
    </message>
    <message>
        <location/>
        <source>图标参数导入</source>
        <translation>Apply display</translation>
    </message>
    <message>
        <location/>
        <source>轨迹设置</source>
        <translation>Track</translation>
    </message>
    <message>
        <location/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;轨迹个数：&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Track count:&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <location/>
        <source>显示历史轨迹：</source>
        <translation>Show track history:</translation>
    </message>
    <message>
        <location/>
        <source>轨迹参数导入</source>
        <translation>Apply track</translation>
    </message>
    <message>
        <location/>
        <source>栅格宽度(米)：</source>
        <translation>Grid width (m):</translation>
    </message>
    <message>
        <location/>
        <source>栅格高度(米)：</source>
        <translation>Grid height (m):</translation>
    </message>
    <message>
        <location/>
        <source>栅格显示：</source>
        <translation>Show grid:</translation>
    </message>
    <message>
        <location/>
        <source>栅格参数导入</source>
        <translation>Apply grid</translation>
    </message>
    <message>
        <location/>
        <source>基站配置(新)</source>
        <translation>Anchor (new)</translation>
    </message>
    <message>
        <location/>
        <source>设备参数</source>
        <translation>Device</translation>
    </message>
    <message>
        <location/>
        <source>基站网络：</source>
        <translation>Network:</translation>
    </message>
    <message>
        <location/>
        <source>1111</source>
        <translation>1111</translation>
    </message>
    <message>
        <location/>
        <source>基站角色：</source>
        <translation>Role:</translation>
    </message>
    <message>
        <location/>
        <source>基站</source>
        <translation>Anchor</translation>
    </message>
    <message>
        <location/>
        <source>基站编号ID：</source>
        <translation>Anchor ID:</translation>
    </message>
    <message>
        <location/>
        <source>基站绑定标签数量：</source>
        <translation>Bound tags:</translation>
    </message>
    <message>
        <location/>
        <source>基站单周期时长(ms)：</source>
        <translation>Cycle (ms):</translation>
    </message>
    <message>
        <location/>
        <source>基站命令格式：</source>
        <translation>Output format:</translation>
    </message>
    <message>
        <location/>
        <source>通用格式(推荐使用)</source>
        <translation>General (default)</translation>
    </message>
    <message>
        <location/>
        <source>Json格式</source>
        <translation>JSON</translation>
    </message>
    <message>
        <location/>
        <source>小车跟随格式</source>
        <translation>Vehicle following</translation>
    </message>
    <message>
        <location/>
        <source>小车定位格式</source>
        <translation>Vehicle positioning</translation>
    </message>
    <message>
        <location/>
        <source>通用格式(添加RSSI)</source>
        <translation>General with RSSI</translation>
    </message>
    <message>
        <location/>
        <source>校准参数</source>
        <translation>Calibration</translation>
    </message>
    <message>
        <location/>
        <source>基站距离修正：</source>
        <translation>Range offset:</translation>
    </message>
    <message>
        <location/>
        <source>基站角度修正：</source>
        <translation>Angle offset:</translation>
    </message>
    <message>
        <location/>
        <source>滤波设置</source>
        <translation>Filter</translation>
    </message>
    <message>
        <location/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;滤波系数：&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Filter factor:&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <location/>
        <source>基站开启硬件滤波：</source>
        <translation>Hardware filter:</translation>
    </message>
    <message>
        <location/>
        <source>版本参数</source>
        <translation>Versions</translation>
    </message>
    <message>
        <location/>
        <source>基站软件版本：</source>
        <translation>Software version:</translation>
    </message>
    <message>
        <location/>
        <source>基站硬件版本：</source>
        <translation>Hardware version:</translation>
    </message>
    <message>
        <location/>
        <source>命令提示框</source>
        <translation>Commands</translation>
    </message>
    <message>
        <location/>
        <source>命令目标：</source>
        <translation>Target:</translation>
    </message>
    <message>
        <location/>
        <source>TTL通信</source>
        <translation>TTL serial</translation>
    </message>
    <message>
        <location/>
        <source>命令提示：</source>
        <translation>Command tip:</translation>
    </message>
    <message>
        <location/>
        <source>命令进度：</source>
        <translation>Progress:</translation>
    </message>
    <message>
        <location/>
        <source>导入所有参数</source>
        <translation>Write all</translation>
    </message>
    <message>
        <location/>
        <source>读取所有参数</source>
        <translation>Read all</translation>
    </message>
    <message>
        <location/>
        <source>保存所有参数</source>
        <translation>Save all</translation>
    </message>
    <message>
        <location/>
        <source>恢复出厂模式</source>
        <translation>Factory reset</translation>
    </message>
    <message>
        <location/>
        <source>基站配置(旧)</source>
        <translation>Anchor (old)</translation>
    </message>
    <message>
        <location/>
        <source>基站格式：</source>
        <translation>Output format:</translation>
    </message>
    <message>
        <location/>
        <source>JSON格式(上位机)</source>
        <translation>JSON (PC software)</translation>
    </message>
    <message>
        <location/>
        <source>Hex格式(小车编队)</source>
        <translation>Hex (formation)</translation>
    </message>
    <message>
        <location/>
        <source>Hex格式(小车定位)</source>
        <translation>Hex (positioning)</translation>
    </message>
    <message>
        <location/>
        <source>标签配置(新)</source>
        <translation>Tag (new)</translation>
    </message>
    <message>
        <location/>
        <source>标签类型：</source>
        <translation>Tag type:</translation>
    </message>
    <message>
        <location/>
        <source>标签ID：</source>
        <translation>Tag ID:</translation>
    </message>
    <message>
        <location/>
        <source>加速度最低阈值 ：</source>
        <translation>Accel. low threshold:</translation>
    </message>
    <message>
        <location/>
        <source>加速度最高阈值：</source>
        <translation>Accel. high threshold:</translation>
    </message>
    <message>
        <location/>
        <source>加速度静止次数：</source>
        <translation>Accel. rest count:</translation>
    </message>
    <message>
        <location/>
        <source>充电是否工作：</source>
        <translation>Work while charging:</translation>
    </message>
    <message>
        <location/>
        <source>电压报警值(v)：</source>
        <translation>Battery alarm (V):</translation>
    </message>
    <message>
        <location/>
        <source>是否开启PA功能：</source>
        <translation>Enable PA:</translation>
    </message>
    <message>
        <location/>
        <source>uwb功率设置：</source>
        <translation>UWB power:</translation>
    </message>
    <message>
        <location/>
        <source>0x1f</source>
        <translation>0x1f</translation>
    </message>
    <message>
        <location/>
        <source>测距失败次数：</source>
        <translation>Ranging failures:</translation>
    </message>
    <message>
        <location/>
        <source>标签软件版本：</source>
        <translation>Software version:</translation>
    </message>
    <message>
        <location/>
        <source>标签硬件版本：</source>
        <translation>Hardware version:</translation>
    </message>
    <message>
        <location/>
        <source>360 °配置</source>
        <translation>360° unit</translation>
    </message>
    <message>
        <location/>
        <source>360°软件版本：</source>
        <translation>Software version:</translation>
    </message>
    <message>
        <location/>
        <source>360°硬件版本：</source>
        <translation>Hardware version:</translation>
    </message>
</context>
<context>
    <name>s_twrView</name>
    <message>
        <location filename="../../views/s_twr/s_twrView.ui"/>
        <source> 串口调试助手</source>
        <translation> Serial Debug Assistant</translation>
    </message>
    <message>
        <location/>
        <source>服务器</source>
        <translation>Server</translation>
    </message>
    <message>
        <location/>
        <source>8080</source>
        <translation>8080</translation>
    </message>
    <message>
        <location/>
        <source>串口</source>
        <translation>Serial</translation>
    </message>
    <message>
        <location/>
        <source>轨迹显示(2D)</source>
        <translation>2D track</translation>
    </message>
    <message>
        <location/>
        <source>返回中心点：</source>
        <translation>Back to center:</translation>
    </message>
    <message>
        <location/>
        <source>清除历史轨迹：</source>
        <translation>Clear track history:</translation>
    </message>
    <message>
        <location/>
        <source>基站自定位：</source>
        <translation>Anchor self-locate:</translation>
    </message>
    <message>
        <location/>
        <source>轨迹显示(3D)</source>
        <translation>3D track</translation>
    </message>
    <message>
        <location/>
        <source>功能选项</source>
        <translation>Functions</translation>
    </message>
    <message>
        <location/>
        <source>使能三维轨迹：</source>
        <translation>Enable 3D track:</translation>
    </message>
    <message>
        <location/>
        <source>显示轨迹数量：</source>
        <translation>Tracks shown:</translation>
    </message>
    <message>
        <location/>
        <source>x轴最小量程(米)：</source>
        <translation>X axis min (m):</translation>
    </message>
    <message>
        <location/>
        <source>x轴最大量程(米)：</source>
        <translation>X axis max (m):</translation>
    </message>
    <message>
        <location/>
        <source>y轴最小量程(米)：</source>
        <translation>Y axis min (m):</translation>
    </message>
    <message>
        <location/>
        <source>y轴最大量程(米)：</source>
        <translation>Y axis max (m):</translation>
    </message>
    <message>
        <location/>
        <source>z轴最小量程(米)：</source>
        <translation>Z axis min (m):</translation>
    </message>
    <message>
        <location/>
        <source>z轴最大量程(米)：</source>
        <translation>Z axis max (m):</translation>
    </message>
    <message>
        <location/>
        <source>显示基站坐标点：</source>
        <translation>Show anchor points:</translation>
    </message>
    <message>
        <location/>
        <source>显示轴名称：</source>
        <translation>Show axis names:</translation>
    </message>
    <message>
        <location/>
        <source>3D功能参数导入</source>
        <translation>Apply 3D settings</translation>
    </message>
    <message>
        <location/>
        <source>视角选项</source>
        <translation>View</translation>
    </message>
    <message>
        <location/>
        <source>主题：</source>
        <translation>Theme:</translation>
    </message>
    <message>
        <location/>
        <source>白色主题</source>
        <translation>Light theme</translation>
    </message>
    <message>
        <location/>
        <source>黑色主题</source>
        <translation>Dark theme</translation>
    </message>
    <message>
        <location/>
        <source>水平视角：</source>
        <translation>Horizontal angle:</translation>
    </message>
    <message>
        <location/>
        <source>°</source>
        <translation>°</translation>
    </message>
    <message>
        <location/>
        <source>垂直视角：</source>
        <translation>Vertical angle:</translation>
    </message>
    <message>
        <location/>
        <source>点大小：</source>
        <translation>Point size:</translation>
    </message>
    <message>
        <location/>
        <source>缩放：</source>
        <translation>Zoom:</translation>
    </message>
    <message>
        <location/>
        <source>点阴影可见：</source>
        <translation>Point shadows:</translation>
    </message>
    <message>
        <location/>
        <source>3D视觉参数导入</source>
        <translation>Apply view settings</translation>
    </message>
    <message>
        <location/>
        <source>历史轨迹</source>
        <translation>Track history</translation>
    </message>
    <message>
        <location/>
        <source>清除轨迹</source>
        <translation>Clear track</translation>
    </message>
    <message>
        <location/>
        <source>波形分析(距离)</source>
        <translation>Waveform</translation>
    </message>
    <message>
        <location/>
        <source>选择标签ID：</source>
        <translation>Tag ID:</translation>
    </message>
    <message>
        <location/>
        <source>查看波形</source>
        <translation>Show waveform</translation>
    </message>
    <message>
        <location/>
        <source>控制台配置</source>
        <translation>Console</translation>
    </message>
    <message>
        <location/>
        <source>坐标系设置</source>
        <translation>Coordinate frame</translation>
    </message>
    <message>
        <location/>
        <source>左下顶点X轴(米)：</source>
        <translation>Lower-left X (m):</translation>
    </message>
    <message>
        <location/>
        <source>左下顶点Y轴(米)：</source>
        <translation>Lower-left Y (m):</translation>
    </message>
    <message>
        <location/>
        <source>坐标系宽度(米)：</source>
        <translation>Frame width (m):</translation>
    </message>
    <message>
        <location/>
        <source>坐标系高度(米)：</source>
        <translation>Frame height (m):</translation>
    </message>
    <message>
        <location/>
        <source>坐标系显示：</source>
        <translation>Show frame:</translation>
    </message>
    <message>
        <location/>
        <source>原点显示：</source>
        <translation>Show origin:</translation>
    </message>
    <message>
        <location/>
        <source>坐标系参数导入</source>
        <translation>Apply frame</translation>
    </message>
    <message>
        <location/>
        <source>地图设置(2D)</source>
        <translation>Map (2D)</translation>
    </message>
    <message>
        <location/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;平面地图：&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Floor plan:&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <location/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;未加载地图&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;No map loaded&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <location/>
        <source>X 偏移(像素)：</source>
        <translation>X offset (px):</translation>
    </message>
    <message>
        <location/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Y 偏移(像素)：&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Y offset (px):&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <location/>
        <source>X 比例(像素/米)：</source>
        <translation>X scale (px/m):</translation>
    </message>
    <message>
        <location/>
        <source>Y 比例(像素/米)：</source>
        <translation>Y scale (px/m):</translation>
    </message>
    <message>
        <location/>
        <source>翻转 X：</source>
        <translation>Flip X:</translation>
    </message>
    <message>
        <location/>
        <source>翻转 Y：</source>
        <translation>Flip Y:</translation>
    </message>
    <message>
        <location/>
        <source>地图参数导入</source>
        <translation>Apply map</translation>
    </message>
    <message>
        <location/>
        <source>显示设置</source>
        <translation>Display</translation>
    </message>
    <message>
        <location/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;基站图标显示：&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Show anchor icons:&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <location/>
        <source>基站名称显示：</source>
        <translation>Show anchor names:</translation>
    </message>
    <message>
        <location/>
        <source>标签名称显示：</source>
        <translation>Show tag names:</translation>
    </message>
    <message>
        <location/>
        <source>基站测距圆显示：</source>
        <translation>Show range circles:</translation>
    </message>
    <message>
        <location/>
        <source>图标参数导入</source>
        <translation>Apply display</translation>
    </message>
    <message>
        <location/>
        <source>栅格宽度(米)：</source>
        <translation>Grid width (m):</translation>
    </message>
    <message>
        <location/>
        <source>栅格高度(米)：</source>
        <translation>Grid height (m):</translation>
    </message>
    <message>
        <location/>
        <source>栅格显示：</source>
        <translation>Show grid:</translation>
    </message>
    <message>
        <location/>
        <source>栅格参数导入</source>
        <translation>Apply grid</translation>
    </message>
    <message>
        <location/>
        <source>轨迹设置</source>
        <translation>Track</translation>
    </message>
    <message>
        <location/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;轨迹个数：&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Track count:&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <location/>
        <source>显示历史轨迹：</source>
        <translation>Show track history:</translation>
    </message>
    <message>
        <location/>
        <source>轨迹参数导入</source>
        <translation>Apply track</translation>
    </message>
    <message>
        <location/>
        <source>第三方接口设置</source>
        <translation>Third-party link</translation>
    </message>
    <message>
        <location/>
        <source>连接状态：</source>
        <translation>Connection:</translation>
    </message>
    <message>
        <location/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;br/&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;br/&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <location/>
        <source>TCP/IP地址：</source>
        <translation>TCP/IP address:</translation>
    </message>
    <message>
        <location/>
        <source>TCP/端口：</source>
        <translation>TCP port:</translation>
    </message>
    <message>
        <location/>
        <source>保存/自动连接：</source>
        <translation>Save/auto-connect:</translation>
    </message>
    <message>
        <location/>
        <source>第三方参数导入</source>
        <translation>Apply link</translation>
    </message>
    <message>
        <location/>
        <source>定位模式设置</source>
        <translation>Positioning mode</translation>
    </message>
    <message>
        <location/>
        <source>距离校正系数a：</source>
        <translation>Range correction a:</translation>
    </message>
    <message>
        <location/>
        <source>距离校正系数b：</source>
        <translation>Range correction b:</translation>
    </message>
    <message>
        <location/>
        <source>距离滤波(kalman)：</source>
        <translation>Range filter (Kalman):</translation>
    </message>
    <message>
        <location/>
        <source>定位维度：</source>
        <translation>Dimensions:</translation>
    </message>
    <message>
        <location/>
        <source>二维定位</source>
        <translation>2D positioning</translation>
    </message>
    <message>
        <location/>
        <source>三维定位</source>
        <translation>3D positioning</translation>
    </message>
    <message>
        <location/>
        <source>定位算法：</source>
        <translation>Algorithm:</translation>
    </message>
    <message>
        <location/>
        <source>算法1：三边定理+平均</source>
        <translation>1: Trilat. + mean</translation>
    </message>
    <message>
        <location/>
        <source>算法2：三边定理+平滑</source>
        <translation>2: Trilat. + smooth</translation>
    </message>
    <message>
        <location/>
        <source>算法3：最小二乘+光滑</source>
        <translation>3: LSQ + smooth</translation>
    </message>
    <message>
        <location/>
        <source>算法4：牛顿算法+卡尔曼</source>
        <translation>4: Newton + Kalman</translation>
    </message>
    <message>
        <location/>
        <source>定位平滑系数：</source>
        <translation>Smoothing factor:</translation>
    </message>
    <message>
        <location/>
        <source>定位卡尔曼滤波alpha：</source>
        <translation>Kalman alpha:</translation>
    </message>
    <message>
        <location/>
        <source>定位卡尔曼滤波dt：</source>
        <translation>Kalman dt:</translation>
    </message>
    <message>
        <location/>
        <source>定位卡尔曼滤波Q_X：</source>
        <translation>Kalman Q_X:</translation>
    </message>
    <message>
        <location/>
        <source>定位卡尔曼滤波Q_Y：</source>
        <translation>Kalman Q_Y:</translation>
    </message>
    <message>
        <location/>
        <source>定位卡尔曼滤波Q_Z：</source>
        <translation>Kalman Q_Z:</translation>
    </message>
    <message>
        <location/>
        <source>定位卡尔曼滤波R_X：</source>
        <translation>Kalman R_X:</translation>
    </message>
    <message>
        <location/>
        <source>定位卡尔曼滤波R_Y：</source>
        <translation>Kalman R_Y:</translation>
    </message>
    <message>
        <location/>
        <source>定位卡尔曼滤波R_Z：</source>
        <translation>Kalman R_Z:</translation>
    </message>
    <message>
        <location/>
        <source>坐标同步标签(串口)：</source>
        <translation>Sync tags (serial):</translation>
    </message>
    <message>
        <location/>
        <source>定位算法导入</source>
        <translation>Apply algorithm</translation>
    </message>
    <message>
        <location/>
        <source>基站配置(新)</source>
        <translation>Anchor (new)</translation>
    </message>
    <message>
        <location/>
        <source>模式参数</source>
        <translation>Mode</translation>
    </message>
    <message>
        <location/>
        <source>设备网络：</source>
        <translation>Network ID:</translation>
    </message>
    <message>
        <location/>
        <source>1111</source>
        <translation>1111</translation>
    </message>
    <message>
        <location/>
        <source>空中信道：</source>
        <translation>Air channel:</translation>
    </message>
    <message>
        <location/>
        <source>信道2#5(模块决定)</source>
        <translation>Ch 2#5 (by module)</translation>
    </message>
    <message>
        <location/>
        <source>空中速率：</source>
        <translation>Air data rate:</translation>
    </message>
    <message>
        <location/>
        <source>850K</source>
        <translation>850K</translation>
    </message>
    <message>
        <location/>
        <source>6.8M</source>
        <translation>6.8M</translation>
    </message>
    <message>
        <location/>
        <source>设备角色：</source>
        <translation>Device role:</translation>
    </message>
    <message>
        <location/>
        <source>标签</source>
        <translation>Tag</translation>
    </message>
    <message>
        <location/>
        <source>基站</source>
        <translation>Anchor</translation>
    </message>
    <message>
        <location/>
        <source>未设置</source>
        <translation>Not set</translation>
    </message>
    <message>
        <location/>
        <source>设备ID：</source>
        <translation>Device ID:</translation>
    </message>
    <message>
        <location/>
        <source>设备参数</source>
        <translation>Device</translation>
    </message>
    <message>
        <location/>
        <source>校准系数a：</source>
        <translation>Calibration a:</translation>
    </message>
    <message>
        <location/>
        <source>校准系数b：</source>
        <translation>Calibration b:</translation>
    </message>
    <message>
        <location/>
        <source>天线延迟：</source>
        <translation>Antenna delay:</translation>
    </message>
    <message>
        <location/>
        <source>标签数量：</source>
        <translation>Number of tags:</translation>
    </message>
    <message>
        <location/>
        <source>滤波系数Q：</source>
        <translation>Filter Q:</translation>
    </message>
    <message>
        <location/>
        <source>滤波系数R：</source>
        <translation>Filter R:</translation>
    </message>
    <message>
        <location/>
        <source>开启硬件距离滤波：</source>
        <translation>HW distance filter:</translation>
    </message>
    <message>
        <location/>
        <source>uwb功率设置：</source>
        <translation>UWB power:</translation>
    </message>
    <message>
        <location/>
        <source>0x1f</source>
        <translation>0x1f</translation>
    </message>
    <message>
        <location/>
        <source>是否开启PA功能：</source>
        <translation>Enable PA:</translation>
    </message>
    <message>
        <location/>
        <source>版本参数</source>
        <translation>Versions</translation>
    </message>
    <message>
        <location/>
        <source>软件版本：</source>
        <translation>Software version:</translation>
    </message>
    <message>
        <location/>
        <source>硬件版本：</source>
        <translation>Hardware version:</translation>
    </message>
    <message>
        <location/>
        <source>命令提示框</source>
        <translation>Commands</translation>
    </message>
    <message>
        <location/>
        <source>命令提示：</source>
        <translation>Command tip:</translation>
    </message>
    <message>
        <location/>
        <source>TTL通信</source>
        <translation>TTL serial</translation>
    </message>
    <message>
        <location/>
        <source>命令进度：</source>
        <translation>Progress:</translation>
    </message>
    <message>
        <location/>
        <source>导入所有参数</source>
        <translation>Write all</translation>
    </message>
    <message>
        <location/>
        <source>读取所有参数</source>
        <translation>Read all</translation>
    </message>
    <message>
        <location/>
        <source>保存所有参数</source>
        <translation>Save all</translation>
    </message>
    <message>
        <location/>
        <source>恢复出厂模式</source>
        <translation>Factory reset</translation>
    </message>
    <message>
        <location/>
        <source>网络通信(登录设备信息)</source>
        <translation>Network (connected devices)</translation>
    </message>
    <message>
        <location/>
        <source>标签|设备配置(新)</source>
        <translation>Tag|Device (new)</translation>
    </message>
    <message>
        <location/>
        <source>标签参数</source>
        <translation>Tag Parameters</translation>
    </message>
    <message>
        <location/>
        <source>加速度最低阈值：</source>
        <translation>Accel. low threshold:</translation>
    </message>
    <message>
        <location/>
        <source>加速度最高阈值：</source>
        <translation>Accel. high threshold:</translation>
    </message>
    <message>
        <location/>
        <source>加速度静止次数：</source>
        <translation>Accel. rest count:</translation>
    </message>
    <message>
        <location/>
        <source>充电是否工作：</source>
        <translation>Work while charging:</translation>
    </message>
    <message>
        <location/>
        <source>电压报警值(v)：</source>
        <translation>Battery alarm (V):</translation>
    </message>
    <message>
        <location/>
        <source>设备配置(旧)</source>
        <translation>Device (old)</translation>
    </message>
    <message>
        <location/>
        <location filename="../../views/s_twr/s_twrView_device.cpp" line="+159"/>
        <source>信道2</source>
        <translation>Channel 2</translation>
    </message>
    <message>
        <location/>
        <location filename="../../views/s_twr/s_twrView_device.cpp" line="+0"/>
        <source>信道5</source>
        <translation>Channel 5</translation>
    </message>
    <message>
        <location/>
        <source>110K</source>
        <translation>110K</translation>
    </message>
    <message>
        <location/>
        <source>滤波参数</source>
        <translation>Filter</translation>
    </message>
    <message>
        <location/>
        <source>定位参数</source>
        <translation>Positioning</translation>
    </message>
    <message>
        <location/>
        <source>定位模式：</source>
        <translation>Positioning mode:</translation>
    </message>
    <message>
        <location/>
        <source>开启硬件解算坐标：</source>
        <translation>HW coordinates:</translation>
    </message>
    <message>
        <location/>
        <source>UWB底层数据</source>
        <translation>UWB raw data</translation>
    </message>
    <message>
        <location/>
        <source>信号强度</source>
        <translation>Signal strength</translation>
    </message>
    <message>
        <location/>
        <source>最大噪声值(maxNoise)：</source>
        <translation>Max noise (maxNoise):</translation>
    </message>
    <message>
        <location/>
        <source>0</source>
        <translation>0</translation>
    </message>
    <message>
        <location/>
        <source>第一路径峰值1(firstPathAmp1)：</source>
        <translation>First path amp 1 (firstPathAmp1):</translation>
    </message>
    <message>
        <location/>
        <source>噪声标准差(stdNoise)：</source>
        <translation>Noise std dev (stdNoise):</translation>
    </message>
    <message>
        <location/>
        <source>第一路径峰值2(firstPathAmp2)：</source>
        <translation>First path amp 2 (firstPathAmp2):</translation>
    </message>
    <message>
        <location/>
        <source>第一路径峰值3(firstPathAmp3)：</source>
        <translation>First path amp 3 (firstPathAmp3):</translation>
    </message>
    <message>
        <location/>
        <source>信道最大相应(maxGrowthCIR)：</source>
        <translation>Max CIR growth (maxGrowthCIR):</translation>
    </message>
    <message>
        <location/>
        <source>接受前导码数量(rxPreamCount)：</source>
        <translation>Preambles (rxPreamCount):</translation>
    </message>
    <message>
        <location/>
        <source>第一路径(firstPath)：</source>
        <translation>First path (firstPath):</translation>
    </message>
    <message>
        <location/>
        <source>第一路径的信号功率估计</source>
        <translation>First path power estimate</translation>
    </message>
    <message>
        <location/>
        <source>第一路径功率：</source>
        <translation>First path power:</translation>
    </message>
    <message>
        <location/>
        <source>接收信号功率估计</source>
        <translation>Receive power estimate</translation>
    </message>
    <message>
        <location/>
        <source>接收信号功率：</source>
        <translation>Receive power:</translation>
    </message>
    <message>
        <location/>
        <source>姿态数据</source>
        <translation>Attitude</translation>
    </message>
</context>
<context>
    <name>s_zaraView</name>
    <message>
        <location filename="../../views/s_zara/s_zaraView.ui"/>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <location/>
        <source>串口</source>
        <translation>Serial</translation>
    </message>
    <message>
        <location/>
        <source>距离显示(2D)</source>
        <translation>2D distances</translation>
    </message>
    <message>
        <location/>
        <source>返回中心点：</source>
        <translation>Back to center:</translation>
    </message>
    <message>
        <location/>
        <source>清除历史轨迹：</source>
        <translation>Clear track history:</translation>
    </message>
    <message>
        <location/>
        <source>控制台配置</source>
        <translation>Console</translation>
    </message>
    <message>
        <location/>
        <source>画面设置</source>
        <translation>View</translation>
    </message>
    <message>
        <location/>
        <source>半径(米)：</source>
        <translation>Radius (m):</translation>
    </message>
    <message>
        <location/>
        <source>原点显示：</source>
        <translation>Show origin:</translation>
    </message>
    <message>
        <location/>
        <source>坐标系参数导入</source>
        <translation>Apply frame</translation>
    </message>
    <message>
        <location/>
        <source>显示设置</source>
        <translation>Display</translation>
    </message>
    <message>
        <location/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;基站图标显示：&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Anchor icons:&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <location/>
        <source>标签名称显示：</source>
        <translation>Tag names:</translation>
    </message>
    <message>
        <location/>
        <source>图标参数导入</source>
        <translation>Apply display</translation>
    </message>
    <message>
        <location/>
        <source>坐标系设置</source>
        <translation>Coordinate frame</translation>
    </message>
    <message>
        <location/>
        <source>栅格宽度(米)：</source>
        <translation>Grid width (m):</translation>
    </message>
    <message>
        <location/>
        <source>栅格高度(米)：</source>
        <translation>Grid height (m):</translation>
    </message>
    <message>
        <location/>
        <source>栅格显示：</source>
        <translation>Show grid:</translation>
    </message>
    <message>
        <location/>
        <source>栅格参数导入</source>
        <translation>Apply grid</translation>
    </message>
    <message>
        <location/>
        <source>设备配置</source>
        <translation>Device</translation>
    </message>
    <message>
        <location/>
        <source>设备参数</source>
        <translation>Device</translation>
    </message>
    <message>
        <location/>
        <source>设备ID：</source>
        <translation>Device ID:</translation>
    </message>
    <message>
        <location/>
        <source>No.</source>
        <translation>No.</translation>
    </message>
    <message>
        <location/>
        <source>设备角色：</source>
        <translation>Device role:</translation>
    </message>
    <message>
        <location/>
        <source>未设置</source>
        <translation>Not set</translation>
    </message>
    <message>
        <location/>
        <source>标签</source>
        <translation>Tag</translation>
    </message>
    <message>
        <location/>
        <source>基站</source>
        <translation>Anchor</translation>
    </message>
    <message>
        <location/>
        <source>设备容量：</source>
        <translation>Capacity:</translation>
    </message>
    <message>
        <location/>
        <source>20</source>
        <translation>20</translation>
    </message>
    <message>
        <location/>
        <source>设备网络：</source>
        <translation>Network ID:</translation>
    </message>
    <message>
        <location/>
        <source>1111</source>
        <translation>1111</translation>
    </message>
    <message>
        <location/>
        <source>设备功率：</source>
        <translation>TX power:</translation>
    </message>
    <message>
        <location/>
        <source>设备开启PA：</source>
        <translation>Enable PA:</translation>
    </message>
    <message>
        <location/>
        <source>校准参数</source>
        <translation>Calibration</translation>
    </message>
    <message>
        <location/>
        <source>设备天线延迟：</source>
        <translation>Antenna delay:</translation>
    </message>
    <message>
        <location/>
        <source>版本参数</source>
        <translation>Versions</translation>
    </message>
    <message>
        <location/>
        <source>设备生产编码：</source>
        <translation>Production code:</translation>
    </message>
    <message>
        <location/>
        <source>设备生产时间：</source>
        <translation>Production date:</translation>
    </message>
    <message>
        <location/>
        <source>设备软件版本：</source>
        <translation>Software version:</translation>
    </message>
    <message>
        <location/>
        <source>设备硬件版本：</source>
        <translation>Hardware version:</translation>
    </message>
    <message>
        <location/>
        <source>命令提示框</source>
        <translation>Commands</translation>
    </message>
    <message>
        <location/>
        <source>命令目标：</source>
        <translation>Target:</translation>
    </message>
    <message>
        <location/>
        <source>TTL通信</source>
        <translation>TTL serial</translation>
    </message>
    <message>
        <location/>
        <source>命令提示：</source>
        <translation>Command tip:</translation>
    </message>
    <message>
        <location/>
        <source>命令进度：</source>
        <translation>Progress:</translation>
    </message>
    <message>
        <location/>
        <source>导入所有参数</source>
        <translation>Write all</translation>
    </message>
    <message>
        <location/>
        <source>读取所有参数</source>
        <translation>Read all</translation>
    </message>
    <message>
        <location/>
        <source>保存所有参数</source>
        <translation>Save all</translation>
    </message>
    <message>
        <location/>
        <source>恢复出厂模式</source>
        <translation>Factory reset</translation>
    </message>
</context>
<context>
    <name>t_amtView</name>
    <message>
        <location filename="../../views/t_amt/t_amtView.ui"/>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <location/>
        <source>串口</source>
        <translation>Serial</translation>
    </message>
    <message>
        <location/>
        <source>服务器</source>
        <translation>Server</translation>
    </message>
    <message>
        <location/>
        <source>8080</source>
        <translation>8080</translation>
    </message>
    <message>
        <location/>
        <source>轨迹显示(2D)</source>
        <translation>2D track</translation>
    </message>
    <message>
        <location/>
        <source>轨迹地图显示：</source>
        <translation>Track map:</translation>
    </message>
    <message>
        <location/>
        <source>在线地图显示：</source>
        <translation>Online map:</translation>
    </message>
    <message>
        <location/>
        <source>天空视图显示：</source>
        <translation>Sky view:</translation>
    </message>
    <message>
        <location/>
        <source>卫星信号显示：</source>
        <translation>Satellite signals:</translation>
    </message>
    <message>
        <location/>
        <source>返回中心点：</source>
        <translation>Back to center:</translation>
    </message>
    <message>
        <location/>
        <source>清除历史点：</source>
        <translation>Clear track points:</translation>
    </message>
    <message>
        <location/>
        <source>控制台配置</source>
        <translation>Console</translation>
    </message>
    <message>
        <location/>
        <source>坐标系设置</source>
        <translation>Coordinate frame</translation>
    </message>
    <message>
        <location/>
        <source>参考点经度：</source>
        <translation>Reference longitude:</translation>
    </message>
    <message>
        <location/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;参考点维度：&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Reference latitude:&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <location/>
        <source>参考点高度：</source>
        <translation>Reference height:</translation>
    </message>
    <message>
        <location/>
        <source>左下顶点X轴(米)：</source>
        <translation>Lower-left X (m):</translation>
    </message>
    <message>
        <location/>
        <source>左下顶点Y轴(米)：</source>
        <translation>Lower-left Y (m):</translation>
    </message>
    <message>
        <location/>
        <source>坐标系宽度(米)：</source>
        <translation>Frame width (m):</translation>
    </message>
    <message>
        <location/>
        <source>坐标系高度(米)：</source>
        <translation>Frame height (m):</translation>
    </message>
    <message>
        <location/>
        <source>坐标系显示：</source>
        <translation>Show frame:</translation>
    </message>
    <message>
        <location/>
        <source>原点显示：</source>
        <translation>Show origin:</translation>
    </message>
    <message>
        <location/>
        <source>坐标系参数导入</source>
        <translation>Apply frame</translation>
    </message>
    <message>
        <location/>
        <source>显示设置</source>
        <translation>Display</translation>
    </message>
    <message>
        <location/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;原点图标显示：&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Show origin icon:&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <location/>
        <source>原点经纬度显示：</source>
        <translation>Show origin position:</translation>
    </message>
    <message>
        <location/>
        <source>标签名称显示：</source>
        <translation>Show tag names:</translation>
    </message>
    <message>
        <location/>
        <source>显示电子围栏：</source>
        <translation>Show fence:</translation>
    </message>
    <message>
        <location/>
        <source>图标参数导入</source>
        <translation>Apply display</translation>
    </message>
    <message>
        <location/>
        <source>栅格宽度(米)：</source>
        <translation>Grid width (m):</translation>
    </message>
    <message>
        <location/>
        <source>栅格高度(米)：</source>
        <translation>Grid height (m):</translation>
    </message>
    <message>
        <location/>
        <source>栅格显示：</source>
        <translation>Show grid:</translation>
    </message>
    <message>
        <location/>
        <source>栅格参数导入</source>
        <translation>Apply grid</translation>
    </message>
    <message>
        <location/>
        <source>轨迹设置</source>
        <translation>Track</translation>
    </message>
    <message>
        <location/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;轨迹个数：&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Track count:&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <location/>
        <source>显示历史轨迹：</source>
        <translation>Show track history:</translation>
    </message>
    <message>
        <location/>
        <source>轨迹参数导入</source>
        <translation>Apply track</translation>
    </message>
    <message>
        <location/>
        <source> 围栏设置(UWB报警器)</source>
        <translation> Fence (UWB alarm unit)</translation>
    </message>
    <message>
        <location/>
        <source>围栏数据导入：将【解析站(UWB可接报警器)】的围栏数据 一键导入到【控制台配置】。</source>
        <translation>Fence import: copies the fence of [Station (UWB alarm unit)] to [Console] in one click.</translation>
    </message>
    <message>
        <location/>
        <source>围栏参数导入</source>
        <translation>Import fence</translation>
    </message>
    <message>
        <location/>
        <source>围栏数据导出：将【控制台配置】的围栏数据 一键导入到【解析站(UWB可接报警器)】。</source>
        <translation>Fence export: copies the fence of [Console] to [Station (UWB alarm unit)] in one click.</translation>
    </message>
    <message>
        <location/>
        <source>围栏参数导出</source>
        <translation>Export fence</translation>
    </message>
    <message>
        <location/>
        <source> 围栏设置(RTK 报警器)</source>
        <translation> Fence (RTK alarm unit)</translation>
    </message>
    <message>
        <location/>
        <source>围栏数据导入：将【解析站(RTK可接报警器)】的围栏数据 一键导入到【控制台配置】。</source>
        <translation>Fence import: copies the fence of [Station (RTK alarm unit)] to [Console] in one click.</translation>
    </message>
    <message>
        <location/>
        <source>围栏数据导出：将【控制台配置】的围栏数据 一键导入到【解析站(RTK可接报警器)】。</source>
        <translation>Fence export: copies the fence of [Console] to [Station (RTK alarm unit)] in one click.</translation>
    </message>
    <message>
        <location/>
        <source>第三方接口设置</source>
        <translation>Third-party link</translation>
    </message>
    <message>
        <location/>
        <source>连接状态：</source>
        <translation>Connection:</translation>
    </message>
    <message>
        <location/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;br/&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;&lt;br/&gt;&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <location/>
        <source>TCP/IP地址：</source>
        <translation>TCP/IP address:</translation>
    </message>
    <message>
        <location/>
        <source>TCP/端口：</source>
        <translation>TCP port:</translation>
    </message>
    <message>
        <location/>
        <source>保存/自动连接：</source>
        <translation>Save/auto-connect:</translation>
    </message>
    <message>
        <location/>
        <source>第三方参数导入</source>
        <translation>Apply link</translation>
    </message>
    <message>
        <location/>
        <source>新建行</source>
        <translation>New row</translation>
    </message>
    <message>
        <location/>
        <source>编号(电子围栏)</source>
        <translation>Corner</translation>
    </message>
    <message>
        <location/>
        <source>经度(电子围栏)</source>
        <translation>Longitude</translation>
    </message>
    <message>
        <location/>
        <source>维度(电子围栏)</source>
        <translation>Latitude</translation>
    </message>
    <message>
        <location/>
        <source>左下顶点</source>
        <translation>SW</translation>
    </message>
    <message>
        <location/>
        <source>0.00000000</source>
        <translation>0.00000000</translation>
    </message>
    <message>
        <location/>
        <source>右下顶点</source>
        <translation>SE</translation>
    </message>
    <message>
        <location/>
        <source>右上顶点</source>
        <translation>NE</translation>
    </message>
    <message>
        <location/>
        <source>左上顶点</source>
        <translation>NW</translation>
    </message>
    <message>
        <location/>
        <source>LTE配置</source>
        <translation>LTE</translation>
    </message>
    <message>
        <location/>
        <source>服务器地址：</source>
        <translation>Server address:</translation>
    </message>
    <message>
        <location/>
        <source>端口：</source>
        <translation>Port:</translation>
    </message>
    <message>
        <location/>
        <source>挂载点：</source>
        <translation>Mount point:</translation>
    </message>
    <message>
        <location/>
        <source>密码：</source>
        <translation>Password:</translation>
    </message>
    <message>
        <location/>
        <source>硬件版本：</source>
        <translation>Hardware version:</translation>
    </message>
    <message>
        <location/>
        <source>Ntrip配置(仅移动站)：</source>
        <translation>NTRIP (rover only):</translation>
    </message>
    <message>
        <location/>
        <source>用户名：</source>
        <translation>User name:</translation>
    </message>
    <message>
        <location/>
        <source>软件版本：</source>
        <translation>Software version:</translation>
    </message>
    <message>
        <location/>
        <source>命令提示框</source>
        <translation>Commands</translation>
    </message>
    <message>
        <location/>
        <source>命令目标：</source>
        <translation>Command target:</translation>
    </message>
    <message>
        <location/>
        <source>TTL通信</source>
        <translation>TTL serial</translation>
    </message>
    <message>
        <location/>
        <source>命令提示：</source>
        <translation>Command tip:</translation>
    </message>
    <message>
        <location/>
        <source>命令进度：</source>
        <translation>Progress:</translation>
    </message>
    <message>
        <location/>
        <source>导入所有参数</source>
        <translation>Write all</translation>
    </message>
    <message>
        <location/>
        <source>读取所有参数</source>
        <translation>Read all</translation>
    </message>
    <message>
        <location/>
        <source>保存所有参数</source>
        <translation>Save all</translation>
    </message>
    <message>
        <location/>
        <source>恢复出厂模式</source>
        <translation>Factory reset</translation>
    </message>
    <message>
        <location/>
        <source>Lte命令集</source>
        <translation>LTE commands</translation>
    </message>
    <message>
        <location/>
        <source>命令3：</source>
        <translation>Command 3:</translation>
    </message>
    <message>
        <location/>
        <source>发送</source>
        <translation>Send</translation>
    </message>
    <message>
        <location/>
        <source>命令8：</source>
        <translation>Command 8:</translation>
    </message>
    <message>
        <location/>
        <source>命令6：</source>
        <translation>Command 6:</translation>
    </message>
    <message>
        <location/>
        <source>命令1：</source>
        <translation>Command 1:</translation>
    </message>
    <message>
        <location/>
        <source>命令5：</source>
        <translation>Command 5:</translation>
    </message>
    <message>
        <location/>
        <source>命令4：</source>
        <translation>Command 4:</translation>
    </message>
    <message>
        <location/>
        <source>命令7：</source>
        <translation>Command 7:</translation>
    </message>
    <message>
        <location/>
        <source>命令2：</source>
        <translation>Command 2:</translation>
    </message>
    <message>
        <location/>
        <source>解析站(UWB报警器)</source>
        <translation>UWB alarm</translation>
    </message>
    <message>
        <location/>
        <source>设备参数</source>
        <translation>Device</translation>
    </message>
    <message>
        <location/>
        <source>电压报警类型：</source>
        <translation>Voltage alarm:</translation>
    </message>
    <message>
        <location/>
        <source>禁用电压报警</source>
        <translation>Voltage alarm off</translation>
    </message>
    <message>
        <location/>
        <source>使能电压报警</source>
        <translation>Voltage alarm on</translation>
    </message>
    <message>
        <location/>
        <source>高度警告值(m)：</source>
        <translation>Height warning (m):</translation>
    </message>
    <message>
        <location/>
        <source>高度报警类型：</source>
        <translation>Height alarm:</translation>
    </message>
    <message>
        <location/>
        <source>禁用高度报警</source>
        <translation>Height alarm off</translation>
    </message>
    <message>
        <location/>
        <source>高度(内)报警</source>
        <translation>Alarm inside height</translation>
    </message>
    <message>
        <location/>
        <source>高度(外)报警</source>
        <translation>Alarm outside height</translation>
    </message>
    <message>
        <location/>
        <source>围栏报警类型：</source>
        <translation>Fence alarm:</translation>
    </message>
    <message>
        <location/>
        <source>禁用围栏报警</source>
        <translation>Fence alarm off</translation>
    </message>
    <message>
        <location/>
        <source>围栏(内)报警</source>
        <translation>Alarm inside fence</translation>
    </message>
    <message>
        <location/>
        <source>围栏(外)报警</source>
        <translation>Alarm outside fence</translation>
    </message>
    <message>
        <location/>
        <source>高度报警值(m)：</source>
        <translation>Height alarm (m):</translation>
    </message>
    <message>
        <location/>
        <source>电压报警值(v)：</source>
        <translation>Battery alarm (V):</translation>
    </message>
    <message>
        <location/>
        <source>高度安全值(m)：</source>
        <translation>Safe height (m):</translation>
    </message>
    <message>
        <location/>
        <source>高度校准值(m)：</source>
        <translation>Height offset (m):</translation>
    </message>
    <message>
        <location/>
        <source>高度报警/围栏报警条件说明：高度报警判断一定处在围栏报警前提下,如果电子围栏报警, 但高度值处在安全高度(高度小于安全值或大于警告值), 则电子围栏被取消报警。</source>
        <translation>Height and fence alarms: the height alarm is judged only under a fence alarm. When the fence alarms but the height is safe (below the safe value or above the warning value), the fence alarm is cancelled.</translation>
    </message>
    <message>
        <location/>
        <source>解析站(RTK报警器)</source>
        <translation>RTK alarm</translation>
    </message>
    <message>
        <location/>
        <source>开机自检高度：</source>
        <translation>Self-test height:</translation>
    </message>
    <message>
        <location/>
        <source>播放  音频</source>
        <translation>Play audio</translation>
    </message>
</context>
<context>
    <name>t_deoView</name>
    <message>
        <location filename="../../views/t_deo/t_deoView.ui"/>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <location/>
        <source>串口</source>
        <translation>Serial</translation>
    </message>
    <message>
        <location/>
        <source>距离显示(2D)</source>
        <translation>Distance (2D)</translation>
    </message>
    <message>
        <location/>
        <source>返回中心点：</source>
        <translation>Back to center:</translation>
    </message>
    <message>
        <location/>
        <source>清除历史轨迹：</source>
        <translation>Clear track history:</translation>
    </message>
    <message>
        <location/>
        <source>控制台配置</source>
        <translation>Console</translation>
    </message>
    <message>
        <location/>
        <source>画面设置</source>
        <translation>View</translation>
    </message>
    <message>
        <location/>
        <source>半径(米)：</source>
        <translation>Radius (m):</translation>
    </message>
    <message>
        <location/>
        <source>原点显示：</source>
        <translation>Show origin:</translation>
    </message>
    <message>
        <location/>
        <source>坐标系参数导入</source>
        <translation>Apply frame</translation>
    </message>
    <message>
        <location/>
        <source>显示设置</source>
        <translation>Display</translation>
    </message>
    <message>
        <location/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;基站图标显示：&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Show anchor icon:&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <location/>
        <source>标签名称显示：</source>
        <translation>Show tag names:</translation>
    </message>
    <message>
        <location/>
        <source>图标参数导入</source>
        <translation>Apply display</translation>
    </message>
    <message>
        <location/>
        <source>坐标系设置</source>
        <translation>Coordinate frame</translation>
    </message>
    <message>
        <location/>
        <source>栅格宽度(米)：</source>
        <translation>Grid width (m):</translation>
    </message>
    <message>
        <location/>
        <source>栅格高度(米)：</source>
        <translation>Grid height (m):</translation>
    </message>
    <message>
        <location/>
        <source>栅格显示：</source>
        <translation>Show grid:</translation>
    </message>
    <message>
        <location/>
        <source>栅格参数导入</source>
        <translation>Apply grid</translation>
    </message>
    <message>
        <location/>
        <source>基站配置(新)</source>
        <translation>Anchor (new)</translation>
    </message>
    <message>
        <location/>
        <source>设备参数</source>
        <translation>Device</translation>
    </message>
    <message>
        <location/>
        <source>设备ID：</source>
        <translation>Device ID:</translation>
    </message>
    <message>
        <location/>
        <source>设备角色：</source>
        <translation>Device role:</translation>
    </message>
    <message>
        <location/>
        <source>未设置</source>
        <translation>Not set</translation>
    </message>
    <message>
        <location/>
        <source>标签</source>
        <translation>Tag</translation>
    </message>
    <message>
        <location/>
        <source>基站</source>
        <translation>Anchor</translation>
    </message>
    <message>
        <location/>
        <source>设备容量：</source>
        <translation>Capacity:</translation>
    </message>
    <message>
        <location/>
        <source>10</source>
        <translation>10</translation>
    </message>
    <message>
        <location/>
        <source>25</source>
        <translation>25</translation>
    </message>
    <message>
        <location/>
        <source>50</source>
        <translation>50</translation>
    </message>
    <message>
        <location/>
        <source>100</source>
        <translation>100</translation>
    </message>
    <message>
        <location/>
        <source>设备网络：</source>
        <translation>Network ID:</translation>
    </message>
    <message>
        <location/>
        <source>1111</source>
        <translation>1111</translation>
    </message>
    <message>
        <location/>
        <source>设备功率：</source>
        <translation>TX power:</translation>
    </message>
    <message>
        <location/>
        <source>设备开启PA：</source>
        <translation>Enable PA:</translation>
    </message>
    <message>
        <location/>
        <source>报警参数</source>
        <translation>Alarm</translation>
    </message>
    <message>
        <location/>
        <source>基站-报警距离(m)：</source>
        <translation>Anchor alarm (m):</translation>
    </message>
    <message>
        <location/>
        <source>基站-警告距离(m)：</source>
        <translation>Anchor warning (m):</translation>
    </message>
    <message>
        <location/>
        <source>标签-报警距离(m)：</source>
        <translation>Tag alarm (m):</translation>
    </message>
    <message>
        <location/>
        <source>标签-警告距离(m)：</source>
        <translation>Tag warning (m):</translation>
    </message>
    <message>
        <location/>
        <source>警告距离生效：</source>
        <translation>Warning active:</translation>
    </message>
    <message>
        <location/>
        <source>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;报警类型(靠近)：&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;head/&gt;&lt;body&gt;&lt;p&gt;Alarm on approach:&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <location/>
        <source>失联,取消报警(秒)：</source>
        <translation>Lost, cancel after (s):</translation>
    </message>
    <message>
        <location/>
        <source>校准参数</source>
        <translation>Calibration</translation>
    </message>
    <message>
        <location/>
        <source>设备天线延迟：</source>
        <translation>Antenna delay:</translation>
    </message>
    <message>
        <location/>
        <source>版本参数</source>
        <translation>Versions</translation>
    </message>
    <message>
        <location/>
        <source>设备软件版本：</source>
        <translation>Software version:</translation>
    </message>
    <message>
        <location/>
        <source>设备硬件版本：</source>
        <translation>Hardware version:</translation>
    </message>
    <message>
        <location/>
        <source>命令提示框</source>
        <translation>Commands</translation>
    </message>
    <message>
        <location/>
        <source>命令目标：</source>
        <translation>Command target:</translation>
    </message>
    <message>
        <location/>
        <source>TTL通信</source>
        <translation>TTL serial</translation>
    </message>
    <message>
        <location/>
        <source>命令提示：</source>
        <translation>Command tip:</translation>
    </message>
    <message>
        <location/>
        <source>命令进度：</source>
        <translation>Progress:</translation>
    </message>
    <message>
        <location/>
        <source>导入所有参数</source>
        <translation>Write all</translation>
    </message>
    <message>
        <location/>
        <source>读取所有参数</source>
        <translation>Read all</translation>
    </message>
    <message>
        <location/>
        <source>保存所有参数</source>
        <translation>Save all</translation>
    </message>
    <message>
        <location/>
        <source>恢复出厂模式</source>
        <translation>Factory reset</translation>
    </message>
    <message>
        <location/>
        <source>标签配置(新)</source>
        <translation>Tag (new)</translation>
    </message>
    <message>
        <location/>
        <source>标签参数</source>
        <translation>Tag Parameters</translation>
    </message>
    <message>
        <location/>
        <source>标签类型：</source>
        <translation>Tag type:</translation>
    </message>
    <message>
        <location/>
        <source>电压报警值(v)：</source>
        <translation>Battery alarm (V):</translation>
    </message>
    <message>
        <location/>
        <source>充电是否工作：</source>
        <translation>Work while charging:</translation>
    </message>
    <message>
        <location/>
        <source>报警开启振动：</source>
        <translation>Vibrate on alarm:</translation>
    </message>
    <message>
        <location/>
        <source>有基站,休眠(毫秒)：</source>
        <translation>Sleep, anchor (ms):</translation>
    </message>
    <message>
        <location/>
        <source>无基站,休眠(毫秒)：</source>
        <translation>Sleep, no anc. (ms):</translation>
    </message>
    <message>
        <location/>
        <source>设备配置(高速率)</source>
        <translation>Device (high rate)</translation>
    </message>
    <message>
        <location/>
        <source>20</source>
        <translation>20</translation>
    </message>
</context>
</TS>
