<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>LM</name>
    <message>
        <source>露莫模拟器</source>
        <translation>Lumora</translation>
    </message>
    <message>
        <source>系统环境异常</source>
        <translation>The system environment is not supported</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
</context>
<context>
    <name>LmUtil</name>
    <message>
        <source>检查更新失败</source>
        <translation>Update check failed</translation>
    </message>
    <message>
        <source>版本号格式错误</source>
        <translation>Invalid version number</translation>
    </message>
    <message>
        <source>已是最新版本</source>
        <translation>You are using the latest version</translation>
    </message>
    <message>
        <source>缺少必要文件:%1</source>
        <translation>Required file missing: %1</translation>
    </message>
    <message>
        <source>错误</source>
        <translation>Error</translation>
    </message>
</context>
<context>
    <name>EmulatorUtil</name>
    <message>
        <source>全部机种</source>
        <translation>All platforms</translation>
    </message>
    <message>
        <source>请先关闭上个游戏</source>
        <translation>Please close the previous game first</translation>
    </message>
    <message>
        <source>启动准备失败</source>
        <translation>Preparing the launch failed</translation>
    </message>
    <message>
        <source>启动模拟器失败，请检查模拟器是否已正确安装</source>
        <translation>The emulator could not be started. Please check that it is installed correctly</translation>
    </message>
</context>
<context>
    <name>GameUtil</name>
    <message>
        <source>不存在游戏文件</source>
        <translation>The game file does not exist</translation>
    </message>
    <message>
        <source>复制文件失败</source>
        <translation>Copying the files failed</translation>
    </message>
    <message>
        <source>本地游戏数量已达上限</source>
        <translation>No more local games can be added</translation>
    </message>
</context>
<context>
    <name>LMHttp</name>
    <message>
        <source>网络错误</source>
        <translation>Network error</translation>
    </message>
    <message>
        <source>JSON解析错误</source>
        <translation>JSON parse error</translation>
    </message>
</context>
<context>
    <name>QProgressButton</name>
    <message>
        <source>获取</source>
        <translation>Get</translation>
    </message>
    <message>
        <source>启动</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>解压中</source>
        <translation>Extracting</translation>
    </message>
    <message>
        <source>重试</source>
        <translation>Retry</translation>
    </message>
    <message>
        <source>就绪</source>
        <translation>Queued</translation>
    </message>
    <message>
        <source>继续</source>
        <translation>Resume</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>操作失败（%1）</source>
        <translation>Operation failed (%1)</translation>
    </message>
    <message>
        <source>获取下载地址失败</source>
        <translation>Could not get the download address</translation>
    </message>
    <message>
        <source>未找到该游戏的模拟器</source>
        <translation>No emulator is available for this game</translation>
    </message>
    <message>
        <source>下载模拟器中</source>
        <translation>Downloading the emulator</translation>
    </message>
    <message>
        <source>已安装</source>
        <translation>Already installed</translation>
    </message>
    <message>
        <source>获取游戏路径失败</source>
        <translation>Could not find the game files</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>请选择游戏盘</source>
        <translation>Please choose a disc</translation>
    </message>
    <message>
        <source>盘 %1</source>
        <translation>Disc %1</translation>
    </message>
    <message>
        <source>启动游戏后，若游戏提示缺少XXX.dll，请在【设置】-&gt;【必备组件】中下载。</source>
        <translation>If the game reports a missing XXX.dll after it starts, download it in [Settings] -&gt; [Runtime components].</translation>
    </message>
    <message>
        <source>请先关闭上个游戏</source>
        <translation>Please close the previous game first</translation>
    </message>
</context>
<context>
    <name>TipDialog</name>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
</context>
<context>
    <name>SourceDialog</name>
    <message>
        <source>SourceDialog</source>
        <translation>SourceDialog</translation>
    </message>
    <message>
        <source>下载即代表同意</source>
        <translation>By downloading you accept the</translation>
    </message>
    <message>
        <source>《免责声明》</source>
        <translation>Disclaimer</translation>
    </message>
    <message>
        <source>下载</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>搜索结果</source>
        <translation>Search result</translation>
    </message>
    <message>
        <source>大小：%1M</source>
        <translation>Size: %1M</translation>
    </message>
    <message>
        <source>来自%1的分享</source>
        <translation>Shared by %1</translation>
    </message>
    <message>
        <source>本次搜索结果由%1提供</source>
        <translation>This search result is provided by %1</translation>
    </message>
</context>
</TS>
