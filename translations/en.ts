<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>AboutTab</name>
    <message>
        <source>关于我们</source>
        <translation>About Us</translation>
    </message>
    <message>
        <source>了解更多</source>
        <translation>Learn more</translation>
    </message>
</context>
<context>
    <name>AiSubtitleTab</name>
    <message>
        <source>演讲设置</source>
        <translation>Presentation settings</translation>
    </message>
    <message>
        <source>短按：开始/结束 录音    长按：连接录音</source>
        <translation>Short press: start/stop recording    Long press: keep recording</translation>
    </message>
    <message>
        <source>中文</source>
        <translation>Chinese</translation>
    </message>
    <message>
        <source>英文</source>
        <translation>English</translation>
    </message>
    <message>
        <source>识别语言</source>
        <translation>Recognition language</translation>
    </message>
    <message>
        <source>翻译语言</source>
        <translation>Translation language</translation>
    </message>
    <message>
        <source>字幕关闭</source>
        <translation>Subtitles off</translation>
    </message>
    <message>
        <source>翻译关闭</source>
        <translation>Translation off</translation>
    </message>
    <message>
        <source>字体大小</source>
        <translation>Font size</translation>
    </message>
    <message>
        <source>小</source>
        <translation>Small</translation>
    </message>
    <message>
        <source>中</source>
        <translation>Medium</translation>
    </message>
    <message>
        <source>大</source>
        <translation>Large</translation>
    </message>
    <message>
        <source>字体颜色</source>
        <translation>Font colour</translation>
    </message>
    <message>
        <source>翻译字体颜色</source>
        <translation>Translation font colour</translation>
    </message>
    <message>
        <source>背景颜色</source>
        <translation>Background colour</translation>
    </message>
    <message>
        <source>预览效果!</source>
        <translation>Preview!</translation>
    </message>
    <message>
        <source>This is preview!</source>
        <translation>This is preview!</translation>
    </message>
</context>
<context>
    <name>AsrModule</name>
    <message>
        <source>连接识别服务超时</source>
        <translation>The speech recognition service could not be reached in time</translation>
    </message>
    <message>
        <source>识别服务没有回应</source>
        <translation>The speech recognition service does not respond</translation>
    </message>
    <message>
        <source>识别服务的消息过大, 连接已断开</source>
        <translation>The speech recognition service sent a message that is too large, the connection was closed</translation>
    </message>
</context>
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
    <name>CommandLine</name>
    <message>
        <source>打开、关闭或切换一个功能: spotlight、magnifier、cursor 后跟 on、off 或 toggle; record、subtitle 后跟 start、stop 或 toggle</source>
        <translation>Turn a function on, off or over: spotlight, magnifier, cursor followed by on, off or toggle; record, subtitle followed by start, stop or toggle</translation>
    </message>
    <message>
        <source>调高或调低打开的指针效果的档位: up 或 down</source>
        <translation>Step the level of the pointer effect that is on: up or down</translation>
    </message>
    <message>
        <source>显示主窗体</source>
        <translation>Show the main window</translation>
    </message>
    <message>
        <source>保存设置并退出程序</source>
        <translation>Save the settings and quit the program</translation>
    </message>
    <message>
        <source>对指定序列号的翻页笔执行 (默认: 最先连接的一个)</source>
        <translation>Act on the remote with this serial number (default: the first one connected)</translation>
    </message>
    <message>
        <source>显示此帮助</source>
        <translation>Show this help</translation>
    </message>
    <message>
        <source>显示版本</source>
        <translation>Show the version</translation>
    </message>
    <message>
        <source>PelmarDesk: 控制正在运行的程序, 如同按下翻页笔的按键。不带选项启动时打开程序。</source>
        <translation>PelmarDesk: controls the running program as the remote&apos;s keys do. Started without options, it opens the program.</translation>
    </message>
    <message>
        <source>--function 的动作</source>
        <translation>the action of --function</translation>
    </message>
    <message>
        <source>缺少命令: --function、--level、--show 或 --quit</source>
        <translation>No command given: --function, --level, --show or --quit</translation>
    </message>
    <message>
        <source>一次只能执行一个命令</source>
        <translation>Only one command at a time</translation>
    </message>
    <message>
        <source>--remote 只能给一次</source>
        <translation>--remote may be given only once</translation>
    </message>
    <message>
        <source>--remote 需要一个序列号</source>
        <translation>--remote needs a serial number</translation>
    </message>
    <message>
        <source>未知的功能: %1 (可用: %2)</source>
        <translation>Unknown function: %1 (available: %2)</translation>
    </message>
    <message>
        <source>--function %1 需要一个动作: %2</source>
        <translation>--function %1 needs an action: %2</translation>
    </message>
    <message>
        <source>%1 的动作只能是 %2</source>
        <translation>The action of %1 must be %2</translation>
    </message>
    <message>
        <source>多余的参数: %1</source>
        <translation>Unexpected arguments: %1</translation>
    </message>
    <message>
        <source>--level 只能是 %1</source>
        <translation>--level must be %1</translation>
    </message>
    <message>
        <source>--remote 只能与 --function 或 --level 一起使用</source>
        <translation>--remote goes only with --function or --level</translation>
    </message>
    <message>
        <source>退出码: 0 已执行; 1 程序没有在运行; 2 命令或参数有误; 3 没有连接的翻页笔或找不到指定的翻页笔; 4 翻页笔无法执行该命令</source>
        <translation>Exit codes: 0 done; 1 the program is not running; 2 wrong command or arguments; 3 no remote connected, or none with that serial number; 4 the remote could not do it</translation>
    </message>
    <message>
        <source>用 --help 查看用法</source>
        <translation>See --help for the usage</translation>
    </message>
    <message>
        <source>PelmarDesk 没有在运行</source>
        <translation>PelmarDesk is not running</translation>
    </message>
    <message>
        <source>PelmarDesk 没有应答</source>
        <translation>PelmarDesk did not answer</translation>
    </message>
    <message>
        <source>PelmarDesk 的应答无法识别</source>
        <translation>PelmarDesk gave an answer that could not be read</translation>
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
    <name>FunctionImpl</name>
    <message>
        <source>%1 功能请先登录!</source>
        <translation>Please log in to use %1!</translation>
    </message>
    <message>
        <source>%1开始!</source>
        <translation>%1 started!</translation>
    </message>
    <message>
        <source>%1结束!</source>
        <translation>%1 finished!</translation>
    </message>
    <message>
        <source>飞鼠键切换至: %1 </source>
        <translation>M key switched to: %1 </translation>
    </message>
</context>
<context>
    <name>GuideTab</name>
    <message>
        <source>使用指南</source>
        <translation>User Guide</translation>
    </message>
    <message>
        <source>技术支持</source>
        <translation>Technical Support</translation>
    </message>
    <message>
        <source>如果您在使用过程中遇到任何问题，都可以通过二维码咨询我们客服，竭诚为您服务。</source>
        <translation>If you run into any problem while using the product, scan the QR code to ask our customer service. We are glad to help.</translation>
    </message>
</context>
<context>
    <name>HttpHelper</name>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>用户已注册, 请直接登录</source>
        <translation>This user is already registered, please log in</translation>
    </message>
    <message>
        <source>用户没有注册, 请先注册</source>
        <translation>This user is not registered, please register first</translation>
    </message>
    <message>
        <source>账号不存在</source>
        <translation>Account does not exist</translation>
    </message>
    <message>
        <source>验证码过期或无效</source>
        <translation>Verification code expired or invalid</translation>
    </message>
    <message>
        <source>密码错误</source>
        <translation>Wrong password</translation>
    </message>
    <message>
        <source>账号不存在或密码错误</source>
        <translation>Account does not exist or wrong password</translation>
    </message>
</context>
<context>
    <name>InstanceChannel</name>
    <message>
        <source>无法识别的请求</source>
        <translation>Unreadable request</translation>
    </message>
    <message>
        <source>不支持的命令</source>
        <translation>Unsupported command</translation>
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
    <name>LoginBL</name>
    <message>
        <source>请输入手机号或者邮箱号</source>
        <translation>Please enter a mobile number or an e-mail address</translation>
    </message>
    <message>
        <source>验证码短信已发出!</source>
        <translation>The verification code has been sent by SMS!</translation>
    </message>
    <message>
        <source>验证码邮件已发出!</source>
        <translation>The verification code has been sent by e-mail!</translation>
    </message>
    <message>
        <source>账号，密码或验证码无效!</source>
        <translation>Invalid account, password or verification code!</translation>
    </message>
    <message>
        <source>登录失败:</source>
        <translation>Login failed:</translation>
    </message>
    <message>
        <source>登录成功!</source>
        <translation>Logged in!</translation>
    </message>
    <message>
        <source>请输入有效的手机号或者邮箱</source>
        <translation>Please enter a valid mobile number or e-mail address</translation>
    </message>
    <message>
        <source>注册失败:</source>
        <translation>Registration failed: </translation>
    </message>
    <message>
        <source>注册成功!</source>
        <translation>Registered!</translation>
    </message>
    <message>
        <source>密码重置成功!</source>
        <translation>Password reset!</translation>
    </message>
    <message>
        <source>密码重置失败:</source>
        <translation>Password reset failed: </translation>
    </message>
    <message>
        <source>登出成功</source>
        <translation>Logged out</translation>
    </message>
</context>
<context>
    <name>LoginDialog</name>
    <message>
        <source>登录</source>
        <translation>Log in</translation>
    </message>
    <message>
        <source>密码登录</source>
        <translation>Password login</translation>
    </message>
    <message>
        <source>请输入手机号或者邮箱</source>
        <translation>Mobile number or e-mail address</translation>
    </message>
    <message>
        <source>请输入密码</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>验证码登录</source>
        <translation>Code login</translation>
    </message>
    <message>
        <source>请输入验证码</source>
        <translation>Verification code</translation>
    </message>
    <message>
        <source>获取验证码</source>
        <translation>Get code</translation>
    </message>
    <message>
        <source>&lt;a style=&apos;color: red; text-decoration: none&apos;&gt;注册&lt;/a&gt;</source>
        <translation>&lt;a style=&apos;color: red; text-decoration: none&apos;&gt;Register&lt;/a&gt;</translation>
    </message>
    <message>
        <source>&lt;a style=&apos;color: red; text-decoration: none&apos;&gt;忘记密码?&lt;/a&gt;</source>
        <translation>&lt;a style=&apos;color: red; text-decoration: none&apos;&gt;Forgot password?&lt;/a&gt;</translation>
    </message>
    <message>
        <source>登录后代表您已同意%1和%2</source>
        <translation>By logging in you agree to the %1 and the %2</translation>
    </message>
    <message>
        <source>《用户协议》</source>
        <translation>User Agreement</translation>
    </message>
    <message>
        <source>《隐私政策》</source>
        <translation>Privacy Policy</translation>
    </message>
    <message>
        <source>请同意用户协议和隐私协议!</source>
        <translation>Please accept the user agreement and the privacy policy!</translation>
    </message>
    <message>
        <source>登录成功</source>
        <translation>Logged in</translation>
    </message>
</context>
<context>
    <name>MKeyTab</name>
    <message>
        <source>飞鼠设置</source>
        <translation>M-key settings</translation>
    </message>
    <message>
        <source>&lt;p style=&quot;font-size:16px; color:#000000;&quot;&gt;常用功能&lt;/p&gt;&lt;p style=&quot;font-size:12px; color:#808080;&quot;&gt;自定义设置常用功能，双击「 飞鼠键 」轮循切换&lt;/p&gt;</source>
        <translation>&lt;p style=&quot;font-size:16px; color:#000000;&quot;&gt;Common functions&lt;/p&gt;&lt;p style=&quot;font-size:12px; color:#808080;&quot;&gt;Choose your common functions; double-click the M key to cycle through them&lt;/p&gt;</translation>
    </message>
    <message>
        <source>&lt;p style=&quot;font-size:16px; color:#000000;&quot;&gt;飞鼠设置&lt;/p&gt;&lt;p style=&quot;font-size:12px; color:#808080;&quot;&gt;长按「飞鼠键 」使用以下选择的功能&lt;/p&gt;</source>
        <translation>&lt;p style=&quot;font-size:16px; color:#000000;&quot;&gt;M-key settings&lt;/p&gt;&lt;p style=&quot;font-size:12px; color:#808080;&quot;&gt;Hold the M key to use the function chosen below&lt;/p&gt;</translation>
    </message>
    <message>
        <source>飞鼠</source>
        <translation>Air mouse</translation>
    </message>
    <message>
        <source>数码光</source>
        <translation>Digital light</translation>
    </message>
    <message>
        <source>调整大小</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>小</source>
        <translation>Small</translation>
    </message>
    <message>
        <source>中</source>
        <translation>Medium</translation>
    </message>
    <message>
        <source>大</source>
        <translation>Large</translation>
    </message>
    <message>
        <source>选择颜色</source>
        <translation>Colour</translation>
    </message>
    <message>
        <source>聚光灯</source>
        <translation>Spotlight</translation>
    </message>
    <message>
        <source>放大镜</source>
        <translation>Magnifier</translation>
    </message>
    <message>
        <source>放大区域</source>
        <translation>Area</translation>
    </message>
    <message>
        <source>放大倍数</source>
        <translation>Zoom</translation>
    </message>
    <message>
        <source>语音打字</source>
        <translation>Voice typing</translation>
    </message>
    <message>
        <source>识别语言</source>
        <translation>Recognition language</translation>
    </message>
    <message>
        <source>中文</source>
        <translation>Chinese</translation>
    </message>
    <message>
        <source>标点样式</source>
        <translation>Punctuation</translation>
    </message>
    <message>
        <source>智能标点符号</source>
        <translation>Smart punctuation</translation>
    </message>
    <message>
        <source>打字样式</source>
        <translation>Typing style</translation>
    </message>
    <message>
        <source>兼容模式</source>
        <translation>Compatible mode</translation>
    </message>
    <message>
        <source>语音搜索</source>
        <translation>Voice search</translation>
    </message>
    <message>
        <source>搜索引擎</source>
        <translation>Search engine</translation>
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
    <message>
        <source>%1设备接入!</source>
        <translation>%1 connected!</translation>
    </message>
    <message>
        <source>设备拔出或无法连接!</source>
        <translation>Device unplugged or cannot be reached!</translation>
    </message>
    <message>
        <source>&amp;检查更新</source>
        <translation>&amp;Check for updates</translation>
    </message>
    <message>
        <source>录音记录保存成功!</source>
        <translation>The recording has been saved!</translation>
    </message>
    <message>
        <source>录音记录保存失败</source>
        <translation>The recording could not be saved</translation>
    </message>
    <message>
        <source>&amp;显示更新进度</source>
        <translation>&amp;Show update progress</translation>
    </message>
    <message>
        <source>软件设置</source>
        <translation>Software settings</translation>
    </message>
    <message>
        <source>使用引导</source>
        <translation>User guide</translation>
    </message>
    <message>
        <source>关于我们</source>
        <translation>About us</translation>
    </message>
    <message>
        <source>登录页面</source>
        <translation>Login page</translation>
    </message>
    <message>
        <source>录音(encode)</source>
        <translation>Recording (encoded)</translation>
    </message>
    <message>
        <source>录音(原始PCM数据)</source>
        <translation>Recording (raw PCM data)</translation>
    </message>
    <message>
        <source>未连接</source>
        <translation>Not connected</translation>
    </message>
    <message>
        <source>正在保存录音...</source>
        <translation>Saving the recording...</translation>
    </message>
</context>
<context>
    <name>NavForm</name>
    <message>
        <source>用户: 未登录</source>
        <translation>User: not logged in</translation>
    </message>
    <message>
        <source>登录</source>
        <translation>Log in</translation>
    </message>
    <message>
        <source>是否要退出登录?</source>
        <translation>Log out?</translation>
    </message>
    <message>
        <source>用户: %1</source>
        <translation>User: %1</translation>
    </message>
    <message>
        <source>退出登录</source>
        <translation>Log out</translation>
    </message>
    <message>
        <source>请登录</source>
        <translation>Please log in</translation>
    </message>
</context>
<context>
    <name>PageNavigator</name>
    <message>
        <source>前往</source>
        <translation>Go to</translation>
    </message>
    <message>
        <source>页</source>
        <translation>page</translation>
    </message>
    <message>
        <source>共%1条</source>
        <translation>%1 in total</translation>
    </message>
</context>
<context>
    <name>QRCodeTab</name>
    <message>
        <source>二维码已经过期</source>
        <translation>The QR code has expired</translation>
    </message>
    <message>
        <source>重新生成</source>
        <translation>Regenerate</translation>
    </message>
    <message>
        <source>分享码有效期更新失败!</source>
        <translation>The share code could not be renewed!</translation>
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
    <name>RecordTab</name>
    <message>
        <source>设备信息</source>
        <translation>Device information</translation>
    </message>
    <message>
        <source>SN序列号</source>
        <translation>Serial number</translation>
    </message>
    <message>
        <source>录音记录</source>
        <translation>Recordings</translation>
    </message>
    <message>
        <source>保存路径</source>
        <translation>Save folder</translation>
    </message>
    <message>
        <source>默认保存路径</source>
        <translation>Default save folder</translation>
    </message>
    <message>
        <source>更改路径</source>
        <translation>Change folder</translation>
    </message>
    <message>
        <source>打开文件夹</source>
        <translation>Open folder</translation>
    </message>
    <message>
        <source>删除选中记录</source>
        <translation>Delete checked records</translation>
    </message>
    <message>
        <source>复制成功</source>
        <translation>Copied</translation>
    </message>
    <message>
        <source>获取录音记录失败!</source>
        <translation>Failed to get the recordings!</translation>
    </message>
    <message>
        <source>未上传</source>
        <translation>Not uploaded</translation>
    </message>
    <message>
        <source>分享</source>
        <translation>Share</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>播放</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>获取二维码失败!</source>
        <translation>Failed to get the QR code!</translation>
    </message>
    <message>
        <source>删除成功! </source>
        <translation>Deleted! </translation>
    </message>
    <message>
        <source>删除失败: %1</source>
        <translation>Delete failed: %1</translation>
    </message>
    <message>
        <source>本地文件和云端都没有没有找到音频!</source>
        <translation>The audio was found neither on this computer nor in the cloud!</translation>
    </message>
    <message>
        <source>是否删除记录!</source>
        <translation>Delete the records?</translation>
    </message>
    <message>
        <source>删除成功!</source>
        <translation>Deleted!</translation>
    </message>
    <message>
        <source>默认路径</source>
        <translation>Default folder</translation>
    </message>
    <message>
        <source>没有找到可以播放此音频的程序</source>
        <translation>No program was found to play this audio</translation>
    </message>
    <message>
        <source>是否删除这条录音记录?</source>
        <translation>Delete this recording?</translation>
    </message>
    <message>
        <source>登录后可查看和分享云端的录音记录</source>
        <translation>Log in to see and share your recordings in the cloud</translation>
    </message>
</context>
<context>
    <name>RegisterDialog</name>
    <message>
        <source>请输入手机号或者邮箱</source>
        <translation>Mobile number or e-mail address</translation>
    </message>
    <message>
        <source>请输入验证码</source>
        <translation>Verification code</translation>
    </message>
    <message>
        <source>获取验证码</source>
        <translation>Get code</translation>
    </message>
    <message>
        <source>请输入您的密码</source>
        <translation>Your password</translation>
    </message>
    <message>
        <source>请再次输入您的密码</source>
        <translation>Your password again</translation>
    </message>
    <message>
        <source>注册</source>
        <translation>Register</translation>
    </message>
    <message>
        <source>返回登录</source>
        <translation>Back to log-in</translation>
    </message>
    <message>
        <source>找回密码</source>
        <translation>Recover password</translation>
    </message>
    <message>
        <source>重置密码</source>
        <translation>Reset password</translation>
    </message>
    <message>
        <source>用户名不能为空!</source>
        <translation>The user name must not be empty!</translation>
    </message>
    <message>
        <source>密码不能为空!</source>
        <translation>The password must not be empty!</translation>
    </message>
    <message>
        <source>两次密码不一致, 请确认后再次输入!</source>
        <translation>The passwords differ, please enter them again!</translation>
    </message>
    <message>
        <source>请同意用户协议和隐私协议!</source>
        <translation>Please accept the user agreement and the privacy policy!</translation>
    </message>
    <message>
        <source>注册成功</source>
        <translation>Registered</translation>
    </message>
    <message>
        <source>重置成功, 返回登录页面登录!</source>
        <translation>The password is reset. Please log in again!</translation>
    </message>
</context>
<context>
    <name>RemoteControl</name>
    <message>
        <source>程序正在退出</source>
        <translation>The program is quitting</translation>
    </message>
    <message>
        <source>%1 不针对某个翻页笔</source>
        <translation>%1 is not for one remote</translation>
    </message>
    <message>
        <source>未知的命令: %1</source>
        <translation>Unknown command: %1</translation>
    </message>
    <message>
        <source>没有连接的翻页笔</source>
        <translation>No remote is connected</translation>
    </message>
    <message>
        <source>没有序列号为 %1 的翻页笔</source>
        <translation>No remote with serial number %1 is connected</translation>
    </message>
    <message>
        <source>翻页笔已断开</source>
        <translation>The remote was disconnected</translation>
    </message>
    <message>
        <source>功能没有打开</source>
        <translation>The function did not turn on</translation>
    </message>
    <message>
        <source>功能没有关闭</source>
        <translation>The function did not turn off</translation>
    </message>
    <message>
        <source>%1正在进行, 请先结束</source>
        <translation>%1 is running; stop it first</translation>
    </message>
    <message>
        <source>这个翻页笔没有%1功能</source>
        <translation>This remote has no %1 function</translation>
    </message>
    <message>
        <source>%1没有开始</source>
        <translation>%1 did not start</translation>
    </message>
    <message>
        <source>%1功能请先登录</source>
        <translation>Please log in to use %1</translation>
    </message>
    <message>
        <source>%1没有结束</source>
        <translation>%1 did not stop</translation>
    </message>
    <message>
        <source>没有打开的指针效果, 无法调节档位</source>
        <translation>No pointer effect is on whose level could be changed</translation>
    </message>
</context>
<context>
    <name>SaveProgressDialog</name>
    <message>
        <source>保存录音</source>
        <translation>Saving recording</translation>
    </message>
</context>
<context>
    <name>SoftwareSettingTab</name>
    <message>
        <source>检查更新</source>
        <translation>Check for Updates</translation>
    </message>
    <message>
        <source>开机启动</source>
        <translation>Start with the system</translation>
    </message>
    <message>
        <source>界面语言</source>
        <translation>Interface language</translation>
    </message>
    <message>
        <source>当前版本: %1</source>
        <translation>Current version: %1</translation>
    </message>
    <message>
        <source>修改生效需要重启程序，是否重启?</source>
        <translation>The change takes effect after a restart. Restart now?</translation>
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
    <message>
        <source>录音已保存在 %1，将在登录后自动上传</source>
        <translation>The recording is saved at %1 and will be uploaded after you log in</translation>
    </message>
    <message>
        <source>录音已保存在 %1，将在网络恢复后自动上传</source>
        <translation>The recording is saved at %1 and will be uploaded when the network is back</translation>
    </message>
    <message>
        <source>无法保存待上传记录（%1），录音文件 %2 未能上传</source>
        <translation>Could not store the record for a later upload (%1); the recording %2 was not uploaded</translation>
    </message>
    <message>
        <source>字幕</source>
        <translation>Subtitles</translation>
    </message>
    <message>
        <source>录音</source>
        <translation>Recording</translation>
    </message>
    <message>
        <source>录音文件写入失败(%1), 之后的声音不会被录下</source>
        <translation>Could not write the recording file (%1); what follows will not be recorded</translation>
    </message>
    <message>
        <source>%1在软件打开前已经开始, 请再次点击开始%1</source>
        <translation>%1 was started before the software was opened, please start %1 again</translation>
    </message>
    <message>
        <source>用户未登录或者登录状态不对!</source>
        <translation>Not logged in, or the login is not valid!</translation>
    </message>
    <message>
        <source>生成音频文件...</source>
        <translation>Generating the audio file...</translation>
    </message>
    <message>
        <source>生成音频文件失败</source>
        <translation>Could not generate the audio file</translation>
    </message>
    <message>
        <source>录音时长为0, 录音记录无效</source>
        <translation>The recording is shorter than one second and was not kept</translation>
    </message>
    <message>
        <source>上传音频文件到云端...</source>
        <translation>Uploading the audio file to the cloud...</translation>
    </message>
    <message>
        <source>保存录音记录数据...</source>
        <translation>Saving the recording...</translation>
    </message>
    <message>
        <source>提交成功!</source>
        <translation>Submitted!</translation>
    </message>
</context>
<context>
    <name>TUI</name>
    <message>
        <source>程序已经在运行，请不要同时开启两个程序!</source>
        <translation>The program is already running. Please do not start it twice!</translation>
    </message>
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
    <message>
        <source>黑</source>
        <translation>Black</translation>
    </message>
    <message>
        <source>白</source>
        <translation>White</translation>
    </message>
    <message>
        <source>深灰</source>
        <translation>Dark gray</translation>
    </message>
    <message>
        <source>灰</source>
        <translation>Gray</translation>
    </message>
    <message>
        <source>浅灰</source>
        <translation>Light gray</translation>
    </message>
    <message>
        <source>红</source>
        <translation>Red</translation>
    </message>
    <message>
        <source>绿</source>
        <translation>Green</translation>
    </message>
    <message>
        <source>蓝</source>
        <translation>Blue</translation>
    </message>
    <message>
        <source>青</source>
        <translation>Cyan</translation>
    </message>
    <message>
        <source>洋红</source>
        <translation>Magenta</translation>
    </message>
    <message>
        <source>黄</source>
        <translation>Yellow</translation>
    </message>
    <message>
        <source>暗红</source>
        <translation>Dark red</translation>
    </message>
    <message>
        <source>墨绿</source>
        <translation>Dark green</translation>
    </message>
    <message>
        <source>深蓝</source>
        <translation>Dark blue</translation>
    </message>
    <message>
        <source>深青</source>
        <translation>Dark cyan</translation>
    </message>
    <message>
        <source>紫红</source>
        <translation>Dark magenta</translation>
    </message>
    <message>
        <source>暗黄</source>
        <translation>Dark yellow</translation>
    </message>
    <message>
        <source> 智能录音</source>
        <translation> Smart recording</translation>
    </message>
    <message>
        <source> 演讲字幕</source>
        <translation> Speech subtitles</translation>
    </message>
    <message>
        <source> 飞鼠设置</source>
        <translation> Air mouse settings</translation>
    </message>
    <message>
        <source> 录音记录</source>
        <translation> Recordings</translation>
    </message>
    <message>
        <source>银色</source>
        <translation>Silver</translation>
    </message>
    <message>
        <source>蓝色</source>
        <translation>Blue</translation>
    </message>
    <message>
        <source>浅蓝色</source>
        <translation>Light blue</translation>
    </message>
    <message>
        <source>深蓝色</source>
        <translation>Dark blue</translation>
    </message>
    <message>
        <source>灰色</source>
        <translation>Grey</translation>
    </message>
    <message>
        <source>浅灰色</source>
        <translation>Light grey</translation>
    </message>
    <message>
        <source>深灰色</source>
        <translation>Dark grey</translation>
    </message>
    <message>
        <source>黑色</source>
        <translation>Black</translation>
    </message>
    <message>
        <source>浅黑色</source>
        <translation>Light black</translation>
    </message>
    <message>
        <source>深黑色</source>
        <translation>Deep black</translation>
    </message>
    <message>
        <source>PS黑色</source>
        <translation>PS black</translation>
    </message>
    <message>
        <source>黑色扁平</source>
        <translation>Flat black</translation>
    </message>
    <message>
        <source>白色扁平</source>
        <translation>Flat white</translation>
    </message>
    <message>
        <source>Volto</source>
        <translation>Volto</translation>
    </message>
    <message>
        <source>Volto2</source>
        <translation>Volto2</translation>
    </message>
    <message>
        <source>无法重启程序, 请手动重新启动</source>
        <translation>The program could not be restarted. Please start it again yourself.</translation>
    </message>
</context>
<context>
    <name>UpgradeDialog</name>
    <message>
        <source>软件更新</source>
        <translation>Software Update</translation>
    </message>
    <message>
        <source>发现新版本</source>
        <translation>New version found</translation>
    </message>
    <message>
        <source>内容</source>
        <translation>Content</translation>
    </message>
    <message>
        <source>立即升级</source>
        <translation>Upgrade Now</translation>
    </message>
    <message>
        <source>忽略</source>
        <translation>Ignore</translation>
    </message>
    <message>
        <source>隐藏下载页面</source>
        <translation>Hide</translation>
    </message>
    <message>
        <source>停止更新</source>
        <translation>Stop Update</translation>
    </message>
    <message>
        <source>发现新版本%1</source>
        <translation>New version found: %1</translation>
    </message>
    <message>
        <source>最新版本有重大升级, 无法忽略, 请更新最新版本</source>
        <translation>The latest version is a major upgrade and cannot be ignored. Please update.</translation>
    </message>
    <message>
        <source>&lt;font color=&apos;red&apos;&gt;版本有重大更新,&lt;br&gt; 不更新的情况下无法使用!&lt;/font&gt;</source>
        <translation>&lt;font color=&apos;red&apos;&gt;This is a major update:&lt;br&gt; the program cannot be used without it!&lt;/font&gt;</translation>
    </message>
    <message>
        <source>最新版本有重大升级, 更新之前无法使用, 请更新最新版本</source>
        <translation>The latest version is a major upgrade; the program cannot be used before updating. Please update.</translation>
    </message>
</context>
<context>
    <name>UpgradeHelper</name>
    <message>
        <source>已有下载任务</source>
        <translation>A download is already running</translation>
    </message>
    <message>
        <source>检查更新失败，请稍后再试</source>
        <translation>Could not check for updates, please try again later</translation>
    </message>
    <message>
        <source>当前版本已经是最新的，不需要更新</source>
        <translation>This version is up to date, no update needed</translation>
    </message>
    <message>
        <source>下载已终止</source>
        <translation>Download stopped</translation>
    </message>
    <message>
        <source>更新的下载地址无效, 已取消下载</source>
        <translation>The download link of the update is not valid, the download was cancelled</translation>
    </message>
    <message>
        <source>下载更新失败, 请稍后再试</source>
        <translation>The update could not be downloaded. Please try again later.</translation>
    </message>
    <message>
        <source>下载的更新包大小不符, 已删除</source>
        <translation>The downloaded update package has the wrong size and was deleted.</translation>
    </message>
    <message>
        <source>无法保存更新包, 请检查下载文件夹</source>
        <translation>The update package could not be saved. Please check the download folder.</translation>
    </message>
    <message>
        <source>更新包已下载到: %1, 请手动安装</source>
        <translation>The update package was saved to %1; please install it by hand</translation>
    </message>
</context>
<context>
    <name>VoiceTab</name>
    <message>
        <source>智能录音设置</source>
        <translation>Smart recording settings</translation>
    </message>
    <message>
        <source>识别语言</source>
        <translation>Recognition language</translation>
    </message>
    <message>
        <source>中文</source>
        <translation>Chinese</translation>
    </message>
    <message>
        <source>英文</source>
        <translation>English</translation>
    </message>
    <message>
        <source>提示:</source>
        <translation>Hint:</translation>
    </message>
    <message>
        <source>「录音键」长按持续录音，松手结束；短按开始录音，再按停止</source>
        <translation>Recording key: hold to record until you let go; press once to start, again to stop</translation>
    </message>
</context>
</TS>
