import { describe, expect, it } from 'vitest';
import { eventually, notShown, openPage, settle, shown, type PageUnderTest, type StandInOptions } from './support/harness';
import { lookBridge, looks, snap } from './support/looks';

const stored = { startup: false, isTray: false, checkUpdate: true, nextLang: 0, romPath: 'D:/Games', appVersion: '1.1.3' };
const settingsAnswer = (s: object) => [['settingsLoaded', JSON.stringify(s)]];
const list = (signal: string, items: object[]) => [[signal, JSON.stringify(items)]];

const emulators = [
  { id: 11, emuType: 3, name: 'PCSX2', version: '1.6.0', installed: false },
  { id: 12, emuType: 5, name: 'Dolphin', version: '', installed: true },
];
const modules = [
  { id: 1, name: 'DirectX 9', desc: 'Graphics runtime', installed: true },
  { id: 2, name: 'VC++ 2015', desc: '', installed: false },
];

function open(answers: StandInOptions['answers'] = {}, extra: Omit<StandInOptions, 'answers'> = {}) {
  return openPage({
    hash: '#/settings',
    bridge: {
      ...extra,
      answers: {
        loadSettings: settingsAnswer(stored),
        loadEmulators: list('emulatorsLoaded', emulators),
        loadModules: list('modulesLoaded', modules),
        loadDownloads: list('downloadsLoaded', []),
        ...answers,
      },
    },
  });
}

const switchStates = (p: PageUnderTest) =>
  p.page.locator('[role=switch]').evaluateAll((els) => els.map((e) => e.getAttribute('aria-checked')));
const pressed = (p: PageUnderTest, attr: string) =>
  p.page.locator(`[${attr}][aria-pressed=true]`).evaluateAll((els, a) => els.map((e) => e.getAttribute(a)), attr);
const rowSide = (p: PageUnderTest, selector: string) => p.page.locator(`${selector} .settings-row-side`).innerText();
const tab = (p: PageUnderTest, name: string) => p.page.locator(`.settings-tab[data-tab=${name}]`).click();

describe('settings view: general and about', () => {
  it('shows the stored settings, and without them no made-up version or folder', async () => {
    const p = await open();
    await shown(p.page.getByTestId('tab-general'));
    expect(await switchStates(p)).toEqual(['false', 'false', 'true']);
    expect(await p.page.getByTestId('rom-path').innerText()).toBe('D:/Games');
    await tab(p, 'about');
    expect(await p.page.getByTestId('about-version').innerText()).toBe('版本 V 1.1.3');

    for (const late of [await open({ loadSettings: [] }), await openPage({ hash: '#/settings', bridge: 'none' })]) {
      await settle(late).catch(() => undefined);
      await late.tick(10000);
      await shown(late.page.getByTestId('tab-general'));
      expect(await switchStates(late)).toEqual(['false', 'true', 'true']);
      expect(await late.page.getByTestId('rom-path').innerText()).toBe('未设置');
      await tab(late, 'about');
      expect(await late.page.getByTestId('about-version').innerText()).toBe('版本 V —');
    }
  });

  it('changes the language only after the user agrees; a stored 3 highlights none', async () => {
    const p = await open();
    await shown(p.page.getByTestId('tab-general'));
    expect(await pressed(p, 'data-lang-choice')).toEqual(['0']);
    p.page.once('dialog', (d) => void d.dismiss());
    await p.page.locator('[data-lang-choice="2"]').click();
    await settle(p);
    expect(await pressed(p, 'data-lang-choice')).toEqual(['0']);
    expect(await p.callsOf('setSettingInt')).toEqual([]);
    p.page.once('dialog', (d) => void (d.message() === '更改语言需重新打开软件后才生效，是否立即重新打开？' ? d.accept() : d.dismiss()));
    await p.page.locator('[data-lang-choice="2"]').click();
    await eventually(() => p.callsOf('setSettingInt'), [['nextLang', 2]]);
    expect(await pressed(p, 'data-lang-choice')).toEqual(['2']);

    const traditional = await open({ loadSettings: settingsAnswer({ ...stored, nextLang: 3 }) });
    await shown(traditional.page.getByTestId('tab-general'));
    expect(await pressed(traditional, 'data-lang-choice')).toEqual([]);
  });

  it('sends every toggle at once, the theme through the page theme, and the update check', async () => {
    const p = await open();
    await shown(p.page.getByTestId('tab-general'));
    const tray = p.page.locator('[data-testid=switch-isTray] [role=switch]');
    await tray.click();
    await tray.click();
    await p.page.locator('[data-testid=switch-startup] [role=switch]').click();
    await p.page.locator('[data-theme-choice=light]').click();
    await settle(p);
    expect(await p.callsOf('setSettingBool')).toEqual([
      ['isTray', true],
      ['isTray', false],
      ['startup', true],
    ]);
    expect(await switchStates(p)).toEqual(['true', 'false', 'true']);
    expect(await p.callsOf('setTheme')).toEqual([['light']]);
    expect(await p.page.evaluate(() => document.documentElement.dataset.theme)).toBe('light');
    expect(await pressed(p, 'data-theme-choice')).toEqual(['light']);
    await tab(p, 'about');
    await p.page.getByTestId('check-update').click();
    await settle(p);
    // The first is the page's automatic check at start (the stored settings allow it).
    expect(await p.callsOf('checkForUpdate')).toEqual([[false], [true]]);
  });

  it('shows the new game folder: read again 300 ms after the chooser, and whenever the chooser answers', async () => {
    const p = await open();
    await shown(p.page.getByTestId('tab-general'));
    await p.standin('answer', 'loadSettings', settingsAnswer({ ...stored, romPath: 'E:/Library' }));
    await p.page.getByTestId('change-rom-path').click();
    await settle(p);
    expect(await p.callsOf('chooseRomPath')).toEqual([[]]);
    await p.tick(299);
    await settle(p);
    expect(await p.page.getByTestId('rom-path').innerText()).toBe('D:/Games');
    await p.tick(1);
    await eventually(() => p.page.getByTestId('rom-path').innerText(), 'E:/Library');
    // A chooser still open after that answers when the user picks a folder.
    await p.emit('settingsLoaded', JSON.stringify({ ...stored, romPath: 'F:/Later' }));
    await eventually(() => p.page.getByTestId('rom-path').innerText(), 'F:/Later');
  });

  it('keeps the shown settings when the re-read fails while the chooser stays open; the choice shows when made', async () => {
    const p = await open();
    await shown(p.page.getByTestId('tab-general'));
    // The native side answers nothing while its folder chooser is open.
    await p.standin('answer', 'loadSettings', []);
    const reads = (await p.callsOf('loadSettings')).length;
    await p.page.getByTestId('change-rom-path').click();
    await p.tick(300);
    await settle(p);
    expect(await p.callsOf('loadSettings')).toHaveLength(reads + 1);
    await p.tick(10000);
    // The view's copy is still the one shown: a toggle flips the shown value.
    await p.page.locator('[data-testid=switch-isTray] [role=switch]').click();
    await eventually(() => switchStates(p), ['false', 'true', 'true']);
    expect(await p.callsOf('setSettingBool')).toEqual([['isTray', true]]);
    expect(await p.page.getByTestId('rom-path').innerText()).toBe('D:/Games');
    // The chooser answers when the user picks a folder.
    await p.emit('settingsLoaded', JSON.stringify({ ...stored, isTray: true, romPath: 'E:/Chosen' }));
    await eventually(() => p.page.getByTestId('rom-path').innerText(), 'E:/Chosen');
  });
});

describe('settings view: emulators and components', () => {
  it('follows an emulator download from the click to installed', async () => {
    const p = await open();
    await tab(p, 'core');
    await shown(p.page.locator('[data-emulator="3"] [data-action=download]'));
    expect(await p.page.locator('[data-emulator="5"] .settings-row-desc').innerText()).toBe('内核');
    expect(await p.page.locator('[data-emulator="3"] .settings-row-desc').innerText()).toBe('版本 1.6.0');
    await shown(p.page.locator('[data-emulator="5"] [data-testid=installed]'));

    await p.page.locator('[data-emulator="3"] [data-action=download]').click();
    await eventually(() => rowSide(p, '[data-emulator="3"]'), '等待中\n0%');
    expect(await p.callsOf('downloadEmulator')).toEqual([[3]]);

    const task = { id: 100, name: 'PCSX2', type: 2, tid: 11, total: 0, downloaded: 0, reason: '' };
    await p.standin('answer', 'loadDownloads', list('downloadsLoaded', [{ ...task, status: 3, progress: 40 }]));
    await p.emit('downloadsChanged');
    await eventually(() => rowSide(p, '[data-emulator="3"]'), '下载中\n40%');
    await p.tick(8000);
    await eventually(() => rowSide(p, '[data-emulator="3"]'), '下载中\n40%');

    const emulatorReads = (await p.callsOf('loadEmulators')).length;
    await p.standin('answer', 'loadDownloads', list('downloadsLoaded', [{ ...task, status: 7, progress: 100 }]));
    await p.standin('answer', 'loadEmulators', list('emulatorsLoaded', [{ ...emulators[0], installed: true }, emulators[1]]));
    await p.emit('downloadsChanged');
    await shown(p.page.locator('[data-emulator="3"] [data-testid=installed]'));
    expect((await p.callsOf('loadEmulators')).length).toBe(emulatorReads + 1);
    // A finished task still listed does not make every later change read the list again.
    await p.emit('downloadsChanged');
    await settle(p);
    expect((await p.callsOf('loadEmulators')).length).toBe(emulatorReads + 1);
  });

  it('lets a refused download lapse after 8 s, and guards "open settings" for 2 s', async () => {
    const p = await open();
    await tab(p, 'core');
    await p.page.locator('[data-emulator="3"] [data-action=download]').click();
    await eventually(() => rowSide(p, '[data-emulator="3"]'), '等待中\n0%');
    await p.tick(7999);
    await shown(p.page.getByTestId('install-progress'));
    await p.tick(1);
    await shown(p.page.locator('[data-emulator="3"] [data-action=download]'));

    const openSettings = p.page.getByTestId('open-emulator-settings');
    await openSettings.click();
    await p.tick(1999);
    await openSettings.click();
    await settle(p);
    expect(await p.callsOf('openEmulatorSettings')).toHaveLength(1);
    await p.tick(1);
    await openSettings.click();
    await settle(p);
    expect(await p.callsOf('openEmulatorSettings')).toHaveLength(2);
    // The list that comes back when the native dialog closes replaces the shown one.
    await p.emit('emulatorsLoaded', JSON.stringify([{ id: 13, emuType: 8, name: 'Mesen', version: '2', installed: true }]));
    await eventually(() => p.page.locator('[data-emulator]').evaluateAll((els) => els.map((e) => e.getAttribute('data-emulator'))), ['8']);
  });

  it('installs and repairs components; a failed task gives the button back', async () => {
    const p = await open();
    await tab(p, 'module');
    await shown(p.page.locator('[data-module="2"] [data-action=install]'));
    expect(await rowSide(p, '[data-module="1"]')).toBe('已安装\n修复');
    await p.page.locator('[data-module="2"] [data-action=install]').click();
    await p.page.locator('[data-module="1"] [data-action=repair]').click();
    await eventually(() => p.callsOf('installModule'), [[2], [1]]);
    await eventually(() => rowSide(p, '[data-module="2"]'), '等待中\n0%');

    const task = { id: 7, name: 'VC++', type: 4, tid: 2, total: 0, downloaded: 0, reason: '' };
    await p.standin('answer', 'loadDownloads', list('downloadsLoaded', [{ ...task, status: 8, progress: 100 }]));
    await p.emit('downloadsChanged');
    await eventually(() => rowSide(p, '[data-module="2"]'), '安装中\n100%');
    await p.standin('answer', 'loadDownloads', list('downloadsLoaded', [{ ...task, status: 6, progress: 0, reason: 'refused' }]));
    await p.emit('downloadsChanged');
    await shown(p.page.locator('[data-module="2"] [data-action=install]'));
  });

  it('shows empty lists when they cannot be read', async () => {
    const p = await open({ loadEmulators: [], loadModules: list('modulesLoaded', []) });
    await tab(p, 'core');
    await shown(p.page.locator('.busy'));
    await p.tick(10000);
    await eventually(() => p.page.getByTestId('tab-core').locator('.blank-state').innerText(), '暂无模拟器核心');
    await tab(p, 'module');
    await eventually(() => p.page.getByTestId('tab-module').locator('.blank-state').innerText(), '暂无必备组件');
    await notShown(p.page.locator('.busy'));
  });
});

describe('settings view pictures', () => {
  it.each(looks)('%s theme, %s', async (...look) => {
    const downloads = [{ id: 100, name: 'PCSX2', type: 2, tid: 11, status: 3, progress: 62, total: 0, downloaded: 0, reason: '' }];
    const p = await openPage({
      hash: '#/settings',
      bridge: lookBridge(look, {
        answers: {
          loadSettings: settingsAnswer({ ...stored, romPath: 'C:/Users/player/Documents/Lumora/Games' }),
          loadEmulators: list('emulatorsLoaded', [
            ...emulators,
            { id: 14, emuType: 9, name: 'MAME', version: '0.251', installed: false },
          ]),
          loadModules: list('modulesLoaded', modules),
          loadDownloads: list('downloadsLoaded', downloads),
        },
      }),
    });
    await shown(p.page.getByTestId('tab-general'));
    await snap(p, 'settings-general', look);
    for (const name of ['core', 'module', 'about']) {
      await tab(p, name);
      await shown(p.page.getByTestId(`tab-${name}`));
      await settle(p);
      await snap(p, `settings-${name}`, look);
    }
  });
});
