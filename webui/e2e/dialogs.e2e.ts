import { describe, expect, it } from 'vitest';
import { downloadTask, json, libraryAnswers, portalGame, portalGames } from './support/catalogue';
import { eventually, go, imageBase, notShown, openPage, settle, shown, type PageUnderTest } from './support/harness';
import { lookBridge, looks, snap, type Look } from './support/looks';

const site = 'https://lumora.example';
const source = (s: object) => JSON.stringify({ gameName: 'Contra', size: '512', icon: 'icons/contra.png', address: '', shareName: '', ...s });
const offer = (o: object) => JSON.stringify({ version: '2.0.0', pubdate: null, description: '', downloadurl: `${site}/setup.exe`, ...o });

const menu = async (p: PageUnderTest, entry: string) => {
  await p.page.locator('.avatar-button').click();
  await p.page.locator(`[data-entry=${entry}]`).click();
};
/** A press on the dialog's backdrop, outside its card. */
const backdrop = (p: PageUnderTest) => p.page.mouse.click(4, 796);

describe('download source dialog', () => {
  it('shows the newest source, stays open on a refusal, closes on the start', async () => {
    const probe = '<img src=x onerror="window.__xss=1">';
    const p = await openPage();
    await settle(p);
    await p.emit('downloadSourceReady', source({ gameName: 'First' }));
    await p.emit('downloadSourceReady', source({ gameName: probe, shareName: 'kai', address: 'Mirror 3' }));
    await p.emit('downloadSourceReady', '{"gameName":');
    const dialog = p.page.getByTestId('download-source');
    await eventually(() => dialog.locator('.source-name').textContent(), probe);
    expect(await dialog.innerText()).toContain('本次搜索结果由 Mirror 3 提供');
    expect(await dialog.innerText()).toContain('大小：512 MB');
    expect(await dialog.innerText()).toContain('来自 kai 的分享');
    expect(await dialog.locator('img').getAttribute('src')).toBe(`${imageBase}icons/contra.png`);

    await p.page.getByTestId('disclaimer').click();
    await p.page.getByTestId('source-download').click();
    await settle(p);
    expect(await p.callsOf('openUrl')).toEqual([[`${site}/m/dutynew.html`]]);
    expect(await p.callsOf('confirmDownload')).toEqual([[]]);
    await p.emit('failed', 'Already in download list');
    await eventually(() => p.page.getByTestId('notice').textContent(), 'Already in download list');
    await shown(dialog);
    await p.emit('downloadStarted', 42);
    await notShown(dialog);
    await eventually(() => p.page.getByTestId('notice').textContent(), '已加入下载队列');
    expect(await p.callsOf('cancelDownload')).toEqual([]);
    expect(await p.page.evaluate(() => (window as unknown as { __xss?: number }).__xss)).toBeUndefined();
  });

  it('in English keeps the blank before the disclaimer; a picture that fails shows the placeholder', async () => {
    const p = await openPage({ query: '?lang=en', bridge: { properties: { lang: 2 } } });
    await settle(p);
    await p.emit('downloadSourceReady', source({ icon: 'broken/contra.png' }));
    const dialog = p.page.getByTestId('download-source');
    await shown(dialog);
    expect(await dialog.innerText()).toContain('By downloading, you agree to the Disclaimer');
    await shown(dialog.getByTestId('picture-placeholder'));
    expect(await dialog.locator('img').count()).toBe(0);
  });

  it('cancels exactly once by the backdrop, the close button or cancel; the portal itself is "official"', async () => {
    const p = await openPage();
    await settle(p);
    const dialog = p.page.getByTestId('download-source');
    const ways: Array<() => Promise<unknown>> = [
      () => backdrop(p),
      () => p.page.locator('.modal-header .icon-button').click(),
      () => p.page.getByTestId('source-cancel').click(),
    ];
    for (const [i, way] of ways.entries()) {
      await p.emit('downloadSourceReady', source({ icon: '' }));
      await shown(dialog);
      expect(await dialog.innerText()).toContain('本次搜索结果由 官方 提供');
      expect(await dialog.locator('img').count()).toBe(0);
      await way();
      await notShown(dialog);
      await settle(p);
      expect(await p.callsOf('cancelDownload')).toHaveLength(i + 1);
    }
  });
});

describe('update dialog', () => {
  it('asks for the automatic check only when the settings allow it', async () => {
    const cases: Array<[boolean, unknown[][]]> = [
      [true, [[false]]],
      [false, []],
    ];
    for (const [checkUpdate, calls] of cases) {
      const p = await openPage({ bridge: { answers: { loadSettings: [['settingsLoaded', JSON.stringify({ checkUpdate })]] } } });
      await settle(p);
      await eventually(() => p.callsOf('checkForUpdate'), calls);
      await settle(p);
      expect(await p.callsOf('checkForUpdate'), String(checkUpdate)).toEqual(calls);
    }
  });

  it('shows the offer, sends the skip box as it flips, and opens only a web address', async () => {
    const p = await openPage();
    await settle(p);
    const dialog = p.page.getByTestId('update-offer');
    await p.emit('updateAvailable', offer({}));
    await eventually(() => p.page.getByTestId('update-version').textContent(), 'v2.0.0');
    expect(await p.page.getByTestId('update-notes').innerText()).toBe('本次更新带来了若干优化与修复。');
    const skip = p.page.getByTestId('skip-version');
    await skip.click();
    await skip.click();
    await skip.click();
    await eventually(() => p.callsOf('skipUpdateVersion'), [[true], [false], [true]]);

    // A newer offer replaces the shown one and clears the box.
    await p.emit('updateAvailable', offer({ version: '2.1.0', pubdate: '2025-03-01', description: 'Faster start\nFixed saves' }));
    await eventually(() => p.page.getByTestId('update-version').textContent(), 'v2.1.0 · 2025-03-01');
    expect(await p.page.getByTestId('update-notes').innerText()).toBe('Faster start\nFixed saves');
    expect(await skip.getAttribute('aria-checked')).toBe('false');
    await p.page.getByTestId('go-download').click();
    await notShown(dialog);
    await settle(p);
    expect(await p.callsOf('openUrl')).toEqual([[`${site}/setup.exe`]]);

    await p.emit('updateAvailable', offer({ version: '2.2.0', downloadurl: 'file:///C:/setup.exe' }));
    await shown(dialog);
    expect(await p.page.getByTestId('go-download').isDisabled()).toBe(true);
    await p.page.getByTestId('remind-later').click();
    await notShown(dialog);
    await p.emit('updateAvailable', offer({ version: '2.3.0' }));
    await shown(dialog);
    await backdrop(p);
    await notShown(dialog);
    await settle(p);
    expect(await p.callsOf('openUrl')).toHaveLength(1);
    expect(await p.callsOf('skipUpdateVersion')).toHaveLength(3);
  });

  it('shows an offer of one version once in a run, also after a reload, and again when the user asks', async () => {
    // The page's own check at start is answered with the offer.
    const p = await openPage({
      bridge: {
        answers: {
          loadSettings: [['settingsLoaded', JSON.stringify({ checkUpdate: true, appVersion: '1.1.3' })]],
          checkForUpdate: [['updateAvailable', offer({})]],
        },
      },
    });
    const dialog = p.page.getByTestId('update-offer');
    // A later signal's dialog shows, and the offer's did not open before it.
    const offerStaysClosed = async () => {
      await p.emit('downloadSourceReady', source({}));
      await shown(p.page.getByTestId('download-source'));
      expect(await dialog.isVisible()).toBe(false);
      await p.page.getByTestId('source-cancel').click();
      await notShown(p.page.getByTestId('download-source'));
    };
    await shown(dialog);
    await p.page.getByTestId('remind-later').click();
    await notShown(dialog);
    // The check after start offers the same version a second later.
    await p.emit('updateAvailable', offer({}));
    await offerStaysClosed();

    // A reload within the run checks again; the same answer stays closed, another version shows.
    await p.page.reload();
    await eventually(() => p.callsOf('checkForUpdate'), [[false]]);
    await settle(p);
    await offerStaysClosed();
    await p.emit('updateAvailable', offer({ version: '2.0.1' }));
    await eventually(() => p.page.getByTestId('update-version').textContent(), 'v2.0.1');
    await backdrop(p);
    await notShown(dialog);

    // "Check now" in the settings asks: its answer shows the version again.
    await p.standin('answer', 'checkForUpdate', [['updateAvailable', offer({ forced: true })]]);
    await go(p, '/settings');
    await p.page.locator('.settings-tab[data-tab=about]').click();
    await p.page.getByTestId('check-update').click();
    await eventually(() => p.page.getByTestId('update-version').textContent(), 'v2.0.0');
    expect(await p.callsOf('checkForUpdate')).toEqual([[false], [true]]);
    await p.page.getByTestId('remind-later').click();
    await notShown(dialog);
    await p.emit('updateAvailable', offer({ version: '2.0.1' }));
    await offerStaysClosed();
  });
});

describe('user menu', () => {
  it('opens from the avatar, closes on a press outside, and leads to its places', async () => {
    const p = await openPage({ hash: '#/download' });
    await settle(p);
    await p.page.locator('.avatar-button').click();
    const list = p.page.getByTestId('user-menu');
    expect(await list.locator('[data-entry]').allInnerTexts()).toEqual(['设置', '购买手柄', '意见反馈', '联系我们', '关于我们', '帮助中心']);
    await p.page.getByTestId('content').dispatchEvent('mousedown');
    await notShown(list);

    await menu(p, 'settings');
    await shown(p.page.getByTestId('view-settings'));
    await notShown(list);
    await menu(p, 'help');
    await settle(p);
    expect(await p.callsOf('openUrl')).toEqual([[`${site}/help.html`]]);
    await menu(p, 'buy');
    await shown(p.page.getByTestId('buy-gamepad'));
    expect(await p.page.getByAltText('手柄商店二维码').count()).toBe(1);
    await backdrop(p);
    await notShown(p.page.getByTestId('buy-gamepad'));
    // A press on a dialog never starts a window drag.
    expect(await p.callsOf('startWindowDrag')).toEqual([]);
  });

  it('feedback: blanks send nothing; an accepted one closes 1.2 s later; a time-out keeps the text', async () => {
    const p = await openPage();
    await settle(p);
    await menu(p, 'feedback');
    const desc = p.page.getByTestId('feedback-desc');
    const submit = p.page.getByTestId('feedback-submit');
    await desc.fill('   \n ');
    await submit.click();
    await settle(p);
    expect(await p.callsOf('submitFeedback')).toEqual([]);

    await desc.fill('  saves vanish  ');
    await p.page.getByTestId('feedback-contact').fill(' 12345 ');
    await submit.click();
    await eventually(() => submit.textContent(), '提交中…');
    expect(await submit.isDisabled()).toBe(true);
    await p.tick(30000);
    await eventually(() => p.page.getByTestId('feedback-message').textContent(), '提交失败');
    expect(await desc.inputValue()).toBe('  saves vanish  ');
    expect(await submit.textContent()).toBe('提交反馈');

    await submit.click();
    await settle(p);
    await p.emit('feedbackResult', true, '反馈已提交，感谢您的支持！');
    await eventually(() => p.page.getByTestId('feedback-message').textContent(), '反馈已提交，感谢您的支持！');
    await p.tick(1199);
    await shown(p.page.getByTestId('feedback'));
    await p.tick(1);
    await notShown(p.page.getByTestId('feedback'));
    expect(await p.callsOf('submitFeedback')).toEqual([
      ['saves vanish', '12345'],
      ['saves vanish', '12345'],
    ]);

    // An accepted one without words shows no line and still closes; the text is not kept.
    await menu(p, 'feedback');
    expect(await desc.inputValue()).toBe('');
    await desc.fill('x');
    await p.standin('answer', 'submitFeedback', [['feedbackResult', true, '']]);
    await submit.click();
    await settle(p);
    await p.tick(1200);
    await notShown(p.page.getByTestId('feedback'));
  });

  it('contact: lists the fields it has, copies one, and says when it has none', async () => {
    const p = await openPage({ bridge: { answers: { loadContactUs: [['contactUsLoaded', JSON.stringify({ email: 'help@lumora.example', qq: '', website: '' })]] } } });
    await settle(p);
    await menu(p, 'contact');
    const dialog = p.page.getByTestId('contact');
    await shown(dialog.locator('[data-field]'));
    expect(await dialog.locator('[data-field]').evaluateAll((els) => els.map((e) => e.getAttribute('data-field')))).toEqual(['email']);
    await dialog.locator('[data-copy=email]').click();
    await eventually(() => dialog.locator('[data-copy=email]').textContent(), '已复制');
    expect(await p.callsOf('copyText')).toEqual([['help@lumora.example']]);
    await p.tick(1499);
    expect(await dialog.locator('[data-copy=email]').textContent()).toBe('已复制');
    await p.tick(1);
    await eventually(() => dialog.locator('[data-copy=email]').textContent(), '复制');
    await backdrop(p);
    await notShown(dialog);

    await p.standin('answer', 'loadContactUs', [['contactUsLoaded', JSON.stringify({ qq: '10001', qq_group: '20002', email: 'a@b.example', website: site })]]);
    await menu(p, 'contact');
    await eventually(() => dialog.locator('[data-field]').evaluateAll((els) => els.map((e) => e.getAttribute('data-field'))), ['qq', 'qq_group', 'email', 'website']);
    await backdrop(p);

    // The native side answers an empty object when the portal cannot be asked; no answer at all times out.
    for (const answers of [[['contactUsLoaded', '{}']], []]) {
      await p.standin('answer', 'loadContactUs', answers);
      await menu(p, 'contact');
      await settle(p);
      if (answers.length === 0) {
        expect(await dialog.innerText()).toBe('加载中…');
        await p.tick(15000);
      }
      await eventually(() => dialog.innerText(), '加载失败');
      await backdrop(p);
      await notShown(dialog);
    }
  });

  it('about: the version of the settings, "—" without it', async () => {
    const p = await openPage({ bridge: { answers: { loadSettings: [['settingsLoaded', '{"appVersion":"1.1.3"}']] } } });
    await settle(p);
    await menu(p, 'about');
    await eventually(() => p.page.getByTestId('about-dialog-version').textContent(), '版本 V 1.1.3');
    expect(await p.page.getByTestId('about').innerText()).toContain(site);
    const none = await openPage({ bridge: 'none' });
    await menu(none, 'about');
    await eventually(() => none.page.getByTestId('about-dialog-version').textContent(), '版本 V —');
  });
});

describe('the download road', () => {
  it('card, game page, get, source dialog, confirm, started: the dialog closes, the notice shows, the list has the game', async () => {
    const game = portalGame(100, { gamename: 'Contra', size: '512' });
    const p = await openPage({
      hash: '#/featured',
      bridge: {
        answers: {
          loadFeatured: [['featuredLoaded', json({ game_list_hot: [game, ...portalGames(101, 5)] }), json({ code: 1, data: [] })]],
          loadGameInfo: [['gameInfoLoaded', json(game)]],
          ...libraryAnswers([]),
          loadDownloads: [['downloadsLoaded', '[]']],
          requestDownload: [['downloadSourceReady', source({ gameName: 'Contra', size: '512', icon: 'icon/100.png' })]],
        },
      },
    });
    await settle(p);
    await p.page.locator('[data-testid=game-card][data-gameid="100"]').click();
    const action = p.page.getByTestId('detail-action');
    await eventually(() => action.getAttribute('data-action'), 'get');
    await action.click();
    const dialog = p.page.getByTestId('download-source');
    await eventually(() => dialog.locator('.source-name').textContent(), 'Contra');
    expect(await p.callsOf('requestDownload')).toEqual([[100]]);

    // The native side queues the task, says so, and the list changes.
    const task = downloadTask(100, 3, { name: 'Contra', total: 536870912, downloaded: 53687091, progress: 10 });
    await p.standin('answer', 'loadDownloads', [['downloadsLoaded', json([task])]]);
    await p.standin('answer', 'confirmDownload', [['downloadStarted', 100], ['downloadsChanged']]);
    await p.page.getByTestId('source-download').click();
    await notShown(dialog);
    await eventually(() => p.page.getByTestId('notice').textContent(), '已加入下载队列');
    expect(await p.callsOf('confirmDownload')).toEqual([[]]);
    expect(await p.callsOf('cancelDownload')).toEqual([]);

    await eventually(() => action.getAttribute('data-action'), 'downloading');
    await action.click();
    const row = p.page.locator('.download-row[data-task="1100"]');
    await shown(row);
    expect(await row.locator('.download-name').textContent()).toBe('Contra');
    expect(await row.getByTestId('status-badge').textContent()).toBe('下载中');
    expect(await row.locator('.progress-number').textContent()).toBe('10%');
  });
});

describe('dialog pictures', () => {
  it.each(looks)('%s theme, %s', async (...look: Look) => {
    const p = await openPage({
      hash: '#/featured',
      bridge: lookBridge(look, {
        answers: {
          loadSettings: [['settingsLoaded', '{"appVersion":"1.1.3","checkUpdate":false}']],
          loadContactUs: [['contactUsLoaded', JSON.stringify({ qq: '800012345', qq_group: '61234567', email: 'support@lumora.example', website: site })]],
        },
      }),
    });
    await settle(p);
    await p.emit('downloadSourceReady', source({ gameName: 'Contra Hard Corps', shareName: 'retro_kai', size: '1536' }));
    await shown(p.page.getByTestId('download-source'));
    await snap(p, 'dialog-source', look);
    await p.page.getByTestId('source-cancel').click();
    await p.emit('updateAvailable', offer({ version: '1.2.0', pubdate: '2025-03-01', description: '• Faster downloads\n• New gamepad test\n• Fixed the library filter' }));
    await shown(p.page.getByTestId('update-offer'));
    await snap(p, 'dialog-update', look);
    await p.page.getByTestId('remind-later').click();
    await p.page.locator('.avatar-button').click();
    await snap(p, 'user-menu', look);
    await p.page.locator('[data-entry=feedback]').click();
    await p.page.getByTestId('feedback-desc').fill('The game list does not refresh after a download.');
    await snap(p, 'dialog-feedback', look);
    for (const [entry, testId] of [
      ['contact', 'contact'],
      ['about', 'about'],
      ['buy', 'buy-gamepad'],
    ]) {
      await backdrop(p);
      await menu(p, entry);
      await shown(p.page.getByTestId(testId));
      await settle(p);
      await snap(p, `dialog-${entry}`, look);
    }
  });
});
