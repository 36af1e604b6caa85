<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>AboutDialog</name>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>内部版本号 %1 %2 构建</source>
        <translation>Build %1 %2</translation>
    </message>
    <message>
        <source>版权所有 © 露莫模拟器 2021-%1</source>
        <translation>Copyright © Lumora 2021-%1</translation>
    </message>
</context>
<context>
    <name>AbstractItem</name>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>确认删除【%1】？</source>
        <translation>Remove [%1]?</translation>
    </message>
    <message>
        <source>获取游戏路径失败</source>
        <translation>Could not find the game files</translation>
    </message>
    <message>
        <source>请输入新游戏名称</source>
        <translation>Enter the new name of the game</translation>
    </message>
    <message>
        <source>数据库中不存在该游戏</source>
        <translation>This game is not in the library</translation>
    </message>
    <message>
        <source>修改失败</source>
        <translation>Could not rename</translation>
    </message>
    <message>
        <source>修改成功</source>
        <translation>Renamed</translation>
    </message>
</context>
<context>
    <name>ClassifyWidget</name>
    <message>
        <source>分类</source>
        <translation>Category</translation>
    </message>
    <message>
        <source>语言</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>排序</source>
        <translation>Sort</translation>
    </message>
    <message>
        <source>模拟器</source>
        <translation>Emulator</translation>
    </message>
    <message>
        <source>关键字</source>
        <translation>Keyword</translation>
    </message>
    <message>
        <source>重置</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>搜索</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>请输入关键字（按Backspace弹出搜索历史）</source>
        <translation>Enter a keyword (Backspace shows the search history)</translation>
    </message>
    <message>
        <source>全部</source>
        <translation>All</translation>
    </message>
    <message>
        <source>推荐</source>
        <translation>Recommended</translation>
    </message>
    <message>
        <source>最新</source>
        <translation>Newest</translation>
    </message>
    <message>
        <source>最热</source>
        <translation>Most popular</translation>
    </message>
</context>
<context>
    <name>ContactUsDialog</name>
    <message>
        <source>官网：</source>
        <translation>Website:</translation>
    </message>
    <message>
        <source>QQ群：</source>
        <translation>QQ group:</translation>
    </message>
    <message>
        <source>客服QQ：</source>
        <translation>Support QQ:</translation>
    </message>
    <message>
        <source>邮箱：</source>
        <translation>Email:</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>联系我们</source>
        <translation>Contact us</translation>
    </message>
    <message>
        <source>复制成功</source>
        <translation>Copied</translation>
    </message>
</context>
<context>
    <name>DownloadMgr</name>
    <message>
        <source>{}，{}秒后重试</source>
        <translation>{} (retrying in {} s)</translation>
    </message>
    <message>
        <source>下载失败</source>
        <translation>Download failed</translation>
    </message>
    <message>
        <source>已取消</source>
        <translation>Cancelled</translation>
    </message>
    <message>
        <source>无效地址</source>
        <translation>Invalid address</translation>
    </message>
    <message>
        <source>安装组件失败</source>
        <translation>Component installation failed</translation>
    </message>
    <message>
        <source>，</source>
        <extracomment>What stands between the reason and the seconds in &quot;{}，{}秒后重试&quot;, as translated there</extracomment>
        <translation> (retrying in </translation>
    </message>
    <message>
        <source>秒后重试</source>
        <extracomment>What follows the seconds in &quot;{}，{}秒后重试&quot;, as translated there</extracomment>
        <translation> s)</translation>
    </message>
    <message>
        <source>无效地址(-2)</source>
        <translation>Invalid address (-2)</translation>
    </message>
    <message>
        <source>网络异常</source>
        <translation>Network problem</translation>
    </message>
    <message>
        <source>文件检验失败</source>
        <translation>File check failed</translation>
    </message>
    <message>
        <source>解压缩失败1</source>
        <translation>Extraction failed (1)</translation>
    </message>
    <message>
        <source>解压缩失败2</source>
        <translation>Extraction failed (2)</translation>
    </message>
    <message>
        <source>安装组件失败1</source>
        <translation>Component installation failed (1)</translation>
    </message>
    <message>
        <source>正在安装必备组件</source>
        <translation>Installing required components</translation>
    </message>
    <message>
        <source>安装组件失败2</source>
        <translation>Component installation failed (2)</translation>
    </message>
    <message>
        <source>打开文件失败</source>
        <translation>Opening the file failed</translation>
    </message>
    <message>
        <source>写入文件失败</source>
        <translation>Writing the file failed</translation>
    </message>
    <message>
        <source>网络错误</source>
        <translation>Network error</translation>
    </message>
    <message>
        <source>磁盘空间不足</source>
        <translation>Not enough disk space</translation>
    </message>
    <message>
        <source>缺少组件 %1（安装程序未通过签名校验）</source>
        <translation>Missing component %1 (its installer failed the signature check)</translation>
    </message>
    <message>
        <source>缺少组件 %1（安装程序运行失败）</source>
        <translation>Missing component %1 (its installer failed)</translation>
    </message>
    <message>
        <source>文件连续3次检验失败，已停止自动重试</source>
        <translation>The file failed its check 3 times in a row; automatic retries stopped</translation>
    </message>
    <message>
        <source>安装组件失败（安装程序未通过签名校验）</source>
        <translation>Component installation failed (its installer failed the signature check)</translation>
    </message>
    <message>
        <source>；</source>
        <extracomment>Between two missing components named in a finished task&apos;s text</extracomment>
        <translation>; </translation>
    </message>
    <message>
        <source>缺少组件 %1（%2）</source>
        <extracomment>%1 a component, %2 why the Windows-compatibility runner cannot start its installer</extracomment>
        <translation>Missing component %1 (%2)</translation>
    </message>
    <message>
        <source>安装组件失败（%1）</source>
        <extracomment>%1 why the Windows-compatibility runner cannot start the installer</extracomment>
        <translation>Component installation failed (%1)</translation>
    </message>
    <message>
        <source>缺少组件 %1（安装程序未能启动）</source>
        <translation>Missing component %1 (its installer could not be started)</translation>
    </message>
    <message>
        <source>安装组件失败（安装程序未能启动）</source>
        <translation>Component installation failed (the installer could not be started)</translation>
    </message>
</context>
<context>
    <name>DownloadMgrWidget</name>
    <message>
        <source>开始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>清空</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>删除成功</source>
        <translation>Removed</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>确认清空下载记录？</source>
        <translation>Clear the download list?</translation>
    </message>
</context>
<context>
    <name>DownloadWidget</name>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>运行</source>
        <translation>Run</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>就绪</source>
        <translation>Queued</translation>
    </message>
    <message>
        <source>准备下载</source>
        <translation>Preparing</translation>
    </message>
    <message>
        <source>已暂停</source>
        <translation>Paused</translation>
    </message>
    <message>
        <source>恢复</source>
        <translation>Resume</translation>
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
        <source>下载成功</source>
        <translation>Downloaded</translation>
    </message>
    <message>
        <source>已删除</source>
        <translation>Removed</translation>
    </message>
    <message>
        <source>获取下载地址失败</source>
        <translation>Could not get the download address</translation>
    </message>
    <message>
        <source>删除成功</source>
        <translation>Removed</translation>
    </message>
    <message>
        <source>不存在该游戏</source>
        <translation>This game is not in the library</translation>
    </message>
</context>
<context>
    <name>EmuItemWidget</name>
    <message>
        <source>重置配置</source>
        <translation>Reset settings</translation>
    </message>
    <message>
        <source>卸载</source>
        <translation>Uninstall</translation>
    </message>
    <message>
        <source>打开文件夹</source>
        <translation>Open folder</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>下载</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>已安装</source>
        <translation>Installed</translation>
    </message>
    <message>
        <source>未安装</source>
        <translation>Not installed</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>确认重置配置？</source>
        <translation>Reset the settings?</translation>
    </message>
    <message>
        <source>确认删除模拟器【%1】?</source>
        <translation>Delete the emulator &quot;%1&quot;?</translation>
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
    <message>
        <source>DC 核心在本机异常退出（兼容性问题）。已自动切换更稳模式，请再启动一次游戏。</source>
        <translation>The DC core ended abnormally on this machine (a compatibility problem). A safer mode is now on; please start the game again.</translation>
    </message>
    <message>
        <source>DC 核心仍异常退出。本机核显（如 Iris Xe）对旧 nullDC 兼容较差，可更新显卡驱动后再试。</source>
        <translation>The DC core still ends abnormally. Integrated graphics (such as Iris Xe) work poorly with the old nullDC; update the graphics driver and try again.</translation>
    </message>
    <message>
        <source>运行 Windows 程序需要 wine，请安装后再试。</source>
        <translation>Windows programs need wine. Install it and try again.</translation>
    </message>
    <message>
        <source>Windows 运行环境（wine）准备失败，详情见日志。</source>
        <translation>The Windows layer (wine) could not be prepared; the log says why.</translation>
    </message>
    <message>
        <source>这是 32 位 Windows 程序，需要 wine 的 32 位部分（Debian 的 wine32 软件包），请安装后再试。</source>
        <translation>This is a 32-bit Windows program: it needs wine&apos;s 32-bit part (Debian&apos;s wine32 package). Install it and try again.</translation>
    </message>
    <message>
        <source>Windows 运行环境（wine）准备失败：%1</source>
        <extracomment>%1 wine&apos;s reason, in its own words (English)</extracomment>
        <translation>The Windows layer (wine) could not be prepared: %1</translation>
    </message>
</context>
<context>
    <name>FeaturedWidget</name>
    <message>
        <source>周排行榜</source>
        <translation>Weekly chart</translation>
    </message>
    <message>
        <source>月排行榜</source>
        <translation>Monthly chart</translation>
    </message>
    <message>
        <source>总热榜</source>
        <translation>All-time chart</translation>
    </message>
    <message>
        <source>格斗热榜</source>
        <translation>Fighting chart</translation>
    </message>
    <message>
        <source>射击热榜</source>
        <translation>Shooting chart</translation>
    </message>
    <message>
        <source>赛车热榜</source>
        <translation>Racing chart</translation>
    </message>
    <message>
        <source>动作热榜</source>
        <translation>Action chart</translation>
    </message>
    <message>
        <source>露莫推荐</source>
        <translation>Lumora picks</translation>
    </message>
    <message>
        <source>最新上架</source>
        <translation>New arrivals</translation>
    </message>
</context>
<context>
    <name>FeedbackDialog</name>
    <message>
        <source>描述</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>请输入问题描述，可点击正文按钮提交截图，方便我们排查问题</source>
        <translation>Describe the problem; add screenshots below to help us find it</translation>
    </message>
    <message>
        <source>联系方式</source>
        <translation>Contact</translation>
    </message>
    <message>
        <source>手机号码（非必填）</source>
        <translation>Mobile number (optional)</translation>
    </message>
    <message>
        <source>QQ号码（非必填）</source>
        <translation>QQ number (optional)</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>意见反馈</source>
        <translation>Feedback</translation>
    </message>
    <message>
        <source>选择图片</source>
        <translation>Choose pictures</translation>
    </message>
    <message>
        <source>图片文件 (%1)</source>
        <translation>Pictures (%1)</translation>
    </message>
    <message>
        <source>反馈中</source>
        <translation>Sending feedback</translation>
    </message>
    <message>
        <source>请输入描述内容</source>
        <translation>Please describe the problem</translation>
    </message>
    <message>
        <source>反馈失败(%1)</source>
        <translation>Feedback failed (%1)</translation>
    </message>
    <message>
        <source>反馈成功</source>
        <translation>Feedback sent</translation>
    </message>
</context>
<context>
    <name>GameFolder</name>
    <message>
        <source>不能使用主文件夹、数据文件夹及其中的文件夹或它们的上级文件夹，请选择其它路径</source>
        <translation>The home folder, the data folder, the folders inside it and the folders above them cannot be used. Please choose another folder</translation>
    </message>
    <message>
        <source>下载路径无权限写入，请选择其它路径</source>
        <translation>The download folder cannot be written to. Please choose another folder</translation>
    </message>
    <message>
        <source>无效下载路径，请重新设置</source>
        <translation>The download folder is not valid. Please choose another one</translation>
    </message>
    <message>
        <source>找不到游戏文件夹，请检查它所在的磁盘是否已连接</source>
        <translation>The game folder cannot be found. Is its drive connected?</translation>
    </message>
</context>
<context>
    <name>GameInfoDialog</name>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>原名：</source>
        <translation>Original name:</translation>
    </message>
    <message>
        <source>启动</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>游戏介绍</source>
        <translation>About the game</translation>
    </message>
    <message>
        <source>游戏截图</source>
        <translation>Screenshots</translation>
    </message>
    <message>
        <source>游戏信息</source>
        <translation>Game information</translation>
    </message>
</context>
<context>
    <name>GameItem</name>
    <message>
        <source>获取</source>
        <translation>Get</translation>
    </message>
</context>
<context>
    <name>GameItem2</name>
    <message>
        <source>获取</source>
        <translation>Get</translation>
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
    <name>GamepadTestDialog</name>
    <message>
        <source>手柄个数：</source>
        <translation>Gamepads:</translation>
    </message>
    <message>
        <source>震动测试</source>
        <translation>Vibration test</translation>
    </message>
    <message>
        <source>手柄1</source>
        <translation>Pad 1</translation>
    </message>
    <message>
        <source>手柄2</source>
        <translation>Pad 2</translation>
    </message>
    <message>
        <source>手柄3</source>
        <translation>Pad 3</translation>
    </message>
    <message>
        <source>手柄4</source>
        <translation>Pad 4</translation>
    </message>
    <message>
        <source>连接教程</source>
        <translation>How to connect</translation>
    </message>
    <message>
        <source>手柄测试</source>
        <translation>Gamepad test</translation>
    </message>
</context>
<context>
    <name>InputDialog</name>
    <message>
        <source>InputDialog</source>
        <translation>InputDialog</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
</context>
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
    <message>
        <source>无法打开游戏库</source>
        <translation>The game library cannot be opened</translation>
    </message>
    <message>
        <source>简体中文</source>
        <translation>Simplified Chinese</translation>
    </message>
    <message>
        <source>繁体中文</source>
        <translation>Traditional Chinese</translation>
    </message>
    <message>
        <source>日文</source>
        <translation>Japanese</translation>
    </message>
    <message>
        <source>英文</source>
        <translation>English</translation>
    </message>
    <message>
        <source>中文</source>
        <translation>Chinese</translation>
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
    <message>
        <source>成功</source>
        <translation>Success</translation>
    </message>
</context>
<context>
    <name>LeftNavWidget</name>
    <message>
        <source>LeftNavWidget</source>
        <translation>LeftNavWidget</translation>
    </message>
    <message>
        <source>游戏精选</source>
        <translation>Featured</translation>
    </message>
    <message>
        <source>游戏分类</source>
        <translation>Categories</translation>
    </message>
    <message>
        <source>我的游戏</source>
        <translation>My games</translation>
    </message>
    <message>
        <source>下载管理</source>
        <translation>Downloads</translation>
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
    <name>LoadingWidget</name>
    <message>
        <source>LoadingWidget2</source>
        <translation>LoadingWidget2</translation>
    </message>
    <message>
        <source>加载中</source>
        <translation>Loading</translation>
    </message>
    <message>
        <source>网络错误</source>
        <translation>Network error</translation>
    </message>
    <message>
        <source>重试</source>
        <translation>Retry</translation>
    </message>
    <message>
        <source>处理超时</source>
        <translation>Timed out</translation>
    </message>
    <message>
        <source>加载失败</source>
        <translation>Loading failed</translation>
    </message>
    <message>
        <source>离线</source>
        <translation>Offline</translation>
    </message>
</context>
<context>
    <name>LoadingWidget2</name>
    <message>
        <source>加载中</source>
        <translation>Loading</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>MainWindow</source>
        <translation>MainWindow</translation>
    </message>
    <message>
        <source>搜索(Ctrl + F)</source>
        <translation>Search (Ctrl + F)</translation>
    </message>
    <message>
        <source>Ctrl+F</source>
        <translation>Ctrl+F</translation>
    </message>
    <message>
        <source>用户中心</source>
        <translation>User centre</translation>
    </message>
    <message>
        <source>手柄测试</source>
        <translation>Gamepad test</translation>
    </message>
    <message>
        <source>查看游戏信息</source>
        <translation>Game information</translation>
    </message>
    <message>
        <source>请输入游戏ID</source>
        <translation>Please enter the game ID</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>已最小化到托盘</source>
        <translation>Minimised to the tray</translation>
    </message>
    <message>
        <source>下载任务还未完成，确认退出？</source>
        <translation>Downloads are not finished yet. Quit anyway?</translation>
    </message>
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
        <source>启动游戏后，若游戏提示缺少XXX.dll，请在【设置】-&gt;【必备组件】中下载。</source>
        <translation>If the game reports a missing XXX.dll after it starts, download it in [Settings] -&gt; [Runtime components].</translation>
    </message>
    <message>
        <source>盘 %1</source>
        <translation>Disc %1</translation>
    </message>
    <message>
        <source>获取游戏路径失败</source>
        <translation>Could not find the game files</translation>
    </message>
    <message>
        <source>请选择游戏盘</source>
        <translation>Please choose a disc</translation>
    </message>
    <message>
        <source>请先关闭上个游戏</source>
        <translation>Please close the previous game first</translation>
    </message>
    <message>
        <source>；</source>
        <extracomment>Between two missing components named in one message</extracomment>
        <translation>; </translation>
    </message>
    <message>
        <source>%1，游戏无法启动</source>
        <translation>%1: the game cannot start</translation>
    </message>
</context>
<context>
    <name>MessageBox</name>
    <message>
        <source>MessageBox</source>
        <translation>MessageBox</translation>
    </message>
</context>
<context>
    <name>ModuleItemWidget</name>
    <message>
        <source>安装</source>
        <translation>Install</translation>
    </message>
    <message>
        <source>下载</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>修复</source>
        <translation>Repair</translation>
    </message>
    <message>
        <source>未安装</source>
        <translation>Not installed</translation>
    </message>
    <message>
        <source>已安装</source>
        <translation>Installed</translation>
    </message>
    <message>
        <source>下载中</source>
        <translation>Downloading</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>安装时，将会重启系统，确认安装？</source>
        <translation>The system will restart during the installation. Install now?</translation>
    </message>
</context>
<context>
    <name>MyGameItem</name>
    <message>
        <source>删除</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>打开文件夹</source>
        <translation>Open folder</translation>
    </message>
    <message>
        <source>获取</source>
        <translation>Get</translation>
    </message>
</context>
<context>
    <name>MyGameItem2</name>
    <message>
        <source>打开文件夹</source>
        <translation>Open folder</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>获取</source>
        <translation>Get</translation>
    </message>
</context>
<context>
    <name>MyGameWidget</name>
    <message>
        <source>全部</source>
        <translation>All</translation>
    </message>
    <message>
        <source>网络</source>
        <translation>Portal</translation>
    </message>
    <message>
        <source>本地</source>
        <translation>Local</translation>
    </message>
    <message>
        <source>按时间</source>
        <translation>By time</translation>
    </message>
    <message>
        <source>按名称</source>
        <translation>By name</translation>
    </message>
    <message>
        <source>模拟器</source>
        <translation>Emulator</translation>
    </message>
    <message>
        <source>请输入关键字</source>
        <translation>Enter a keyword</translation>
    </message>
    <message>
        <source>游戏资源扫描</source>
        <translation>Scan game folder</translation>
    </message>
    <message>
        <source>导入游戏</source>
        <translation>Import game</translation>
    </message>
    <message>
        <source>处理中 (%1/%2)</source>
        <translation>Working (%1/%2)</translation>
    </message>
    <message>
        <source>删除成功</source>
        <translation>Removed</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>请选择模拟器类型</source>
        <translation>Choose the emulator type</translation>
    </message>
    <message>
        <source>选择文件</source>
        <translation>Choose files</translation>
    </message>
    <message>
        <source>导入成功</source>
        <translation>Imported</translation>
    </message>
    <message>
        <source>扫描中...</source>
        <translation>Scanning...</translation>
    </message>
    <message>
        <source>扫描失败</source>
        <translation>Scan failed</translation>
    </message>
    <message>
        <source>读取游戏库失败</source>
        <translation>Failed to read the game library</translation>
    </message>
</context>
<context>
    <name>NewItem</name>
    <message>
        <source>获取</source>
        <translation>Get</translation>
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
    <name>QrDialog</name>
    <message>
        <source>微信扫一扫</source>
        <translation>Scan with WeChat</translation>
    </message>
    <message>
        <source>购买手柄</source>
        <translation>Buy a gamepad</translation>
    </message>
</context>
<context>
    <name>RunnerNotice</name>
    <message>
        <source>正在准备 Windows 运行环境（仅首次需要，约半分钟）…</source>
        <translation>Preparing the Windows layer (only the first time, about half a minute)…</translation>
    </message>
</context>
<context>
    <name>SettingDialog</name>
    <message>
        <source>SettingDialog</source>
        <translation>SettingDialog</translation>
    </message>
    <message>
        <source>常规设置</source>
        <translation>General</translation>
    </message>
    <message>
        <source>模拟器设置</source>
        <translation>Emulators</translation>
    </message>
    <message>
        <source>必备组件</source>
        <translation>Runtime components</translation>
    </message>
    <message>
        <source>开源许可</source>
        <translation>Open-source licences</translation>
    </message>
    <message>
        <source>启动设置</source>
        <translation>Start-up</translation>
    </message>
    <message>
        <source>开机自启动</source>
        <translation>Start when I log in</translation>
    </message>
    <message>
        <source>关闭应用时</source>
        <translation>When closing the app</translation>
    </message>
    <message>
        <source>最小化到托盘</source>
        <translation>Minimise to the tray</translation>
    </message>
    <message>
        <source>退出应用</source>
        <translation>Quit the app</translation>
    </message>
    <message>
        <source>游戏操作</source>
        <translation>Game controls</translation>
    </message>
    <message>
        <source>自动</source>
        <translation>Automatic</translation>
    </message>
    <message>
        <source>游戏手柄</source>
        <translation>Gamepad</translation>
    </message>
    <message>
        <source>键盘</source>
        <translation>Keyboard</translation>
    </message>
    <message>
        <source>语言</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>下载路径</source>
        <translation>Download folder</translation>
    </message>
    <message>
        <source>更改</source>
        <translation>Change</translation>
    </message>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>更新</source>
        <translation>Updates</translation>
    </message>
    <message>
        <source>启动时检查</source>
        <translation>Check at start-up</translation>
    </message>
    <message>
        <source>手动更新</source>
        <translation>Update manually</translation>
    </message>
    <message>
        <source>立即检查</source>
        <translation>Check now</translation>
    </message>
    <message>
        <source>主题</source>
        <translation>Theme</translation>
    </message>
    <message>
        <source>跟随系统</source>
        <translation>Follow the system</translation>
    </message>
    <message>
        <source>浅色</source>
        <translation>Light</translation>
    </message>
    <message>
        <source>深色</source>
        <translation>Dark</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>更改语言需重新打开软件后才生效，是否立即重新打开？</source>
        <translation>A new language takes effect after the program restarts. Restart now?</translation>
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
<context>
    <name>Systray</name>
    <message>
        <source>显示</source>
        <translation>Show</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Quit</translation>
    </message>
</context>
<context>
    <name>TipDialog</name>
    <message>
        <source>TipDialog</source>
        <translation>TipDialog</translation>
    </message>
    <message>
        <source>不再提示</source>
        <translation>Don&apos;t show again</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
</context>
<context>
    <name>TitleBarCtrlWidget</name>
    <message>
        <source>TitleBarCtrlWidget</source>
        <translation>TitleBarCtrlWidget</translation>
    </message>
    <message>
        <source>最小化</source>
        <translation>Minimise</translation>
    </message>
    <message>
        <source>最大化</source>
        <translation>Maximise</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>恢复</source>
        <translation>Restore</translation>
    </message>
</context>
<context>
    <name>UpdateDialog</name>
    <message>
        <source>当前版本不再提示更新</source>
        <translation>Do not remind me of this version</translation>
    </message>
    <message>
        <source>更新</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>发现新版本</source>
        <translation>New version available</translation>
    </message>
    <message>
        <source>更新包地址无效</source>
        <translation>The update package address is not valid</translation>
    </message>
    <message>
        <source>露莫模拟器</source>
        <translation>Lumora</translation>
    </message>
    <message>
        <source>更新包不存在</source>
        <translation>The update package is missing</translation>
    </message>
    <message>
        <source>更新包中没有安装程序</source>
        <translation>The update package holds no installer</translation>
    </message>
    <message>
        <source>更新包中有多个安装程序</source>
        <translation>The update package holds more than one installer</translation>
    </message>
    <message>
        <source>更新包中除安装程序外还有其他文件</source>
        <translation>The update package holds other files besides its installer</translation>
    </message>
    <message>
        <source>更新包不是安装程序</source>
        <translation>The update package is not an installer</translation>
    </message>
    <message>
        <source>更新包签名校验失败</source>
        <translation>The update package failed the signature check</translation>
    </message>
    <message>
        <source>无法启动更新程序</source>
        <translation>The update installer could not be started</translation>
    </message>
    <message>
        <source>无法启动更新程序（%1）</source>
        <extracomment>%1 why the Windows-compatibility runner cannot start the installer</extracomment>
        <translation>The update installer could not be started (%1)</translation>
    </message>
</context>
<context>
    <name>UserInfoWidget</name>
    <message>
        <source>   设置</source>
        <translation>   Settings</translation>
    </message>
    <message>
        <source>   购买手柄</source>
        <translation>   Buy a gamepad</translation>
    </message>
    <message>
        <source>   意见反馈</source>
        <translation>   Feedback</translation>
    </message>
    <message>
        <source>   联系我们</source>
        <translation>   Contact us</translation>
    </message>
    <message>
        <source>   关于QT</source>
        <translation>   About Qt</translation>
    </message>
    <message>
        <source>   关于</source>
        <translation>   About</translation>
    </message>
    <message>
        <source>   帮助</source>
        <translation>   Help</translation>
    </message>
    <message>
        <source>复制用户名成功</source>
        <translation>User name copied</translation>
    </message>
</context>
</TS>
