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
</TS>
