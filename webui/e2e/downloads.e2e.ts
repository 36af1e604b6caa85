import { describe, expect, it } from 'vitest';
import { eventually, go, notShown, openPage, settle, shown, type PageUnderTest } from './support/harness';
import { lookBridge, looks, snap } from './support/looks';

interface Task {
  id: number;
  name?: string;
  total?: number;
  downloaded?: number;
  progress?: number;
  status: number;
  type: number;
  tid?: number;
  reason?: string;
}

const answer = (tasks: Task[]) => [['downloadsLoaded', JSON.stringify(tasks.map((t) => ({ name: `task ${t.id}`, total: 0, downloaded: 0, progress: 0, tid: t.id + 1000, reason: '', ...t })))]];

const open = (tasks: Task[] | null) => openPage({ hash: '#/download', bridge: { answers: tasks ? { loadDownloads: answer(tasks) } : {} } });

/** The shown rows: task id, badge text and tone, and the buttons in order. */
const rows = (p: PageUnderTest) =>
  p.page.locator('.download-row[data-task]').evaluateAll((els) =>
    els.map((r) => ({
      id: Number(r.getAttribute('data-task')),
      badge: r.querySelector('[data-testid=status-badge]')?.textContent,
      tone: r.querySelector('[data-testid=status-badge]')?.className.replace('status-badge ', ''),
      actions: [...r.querySelectorAll('[data-action]')].map((b) => b.getAttribute('data-action')),
    })),
  );

const tabCounts = (p: PageUnderTest) =>
  p.page.locator('[data-tab]').evaluateAll((els) => els.map((e) => [e.getAttribute('data-tab'), e.querySelector('.tab-count')?.textContent]));

// Status → where the task sits, its badge, and the button before "remove" for a game, an
// emulator and a component. Only paused and failed tasks resume; tasks a worker holds or that are
// being removed offer neither pause nor resume.
const table: Array<[number, string[], string, string, [string | null, string | null, string | null]]> = [
  [0, ['all', 'pending'], '等待中', 'tone-neutral', ['pause', 'pause', 'pause']],
  [1, ['all', 'pending'], '等待中', 'tone-neutral', ['pause', 'pause', 'pause']],
  [2, ['all', 'pending'], '等待中', 'tone-neutral', ['pause', 'pause', 'pause']],
  [3, ['all', 'active'], '下载中', 'tone-primary', ['pause', 'pause', 'pause']],
  [4, ['all', 'pending'], '已暂停', 'tone-tertiary', ['resume', 'resume', 'resume']],
  [5, ['all', 'active'], '解压中', 'tone-primary', ['pause', 'pause', 'pause']],
  [6, ['all', 'pending'], '失败', 'tone-error', ['resume', 'resume', 'resume']],
  [7, ['all', 'done'], '已完成', 'tone-success', ['run', null, null]],
  [8, ['all', 'active'], '安装中', 'tone-primary', [null, null, null]],
  [9, ['all'], '等待中', 'tone-neutral', [null, null, null]],
];
const types = [1, 2, 4];

describe('download list', () => {
  it('puts every status and type in its tabs with its badge and buttons', async () => {
    const tasks = table.flatMap(([status]) => types.map((type) => ({ id: status * 10 + type, status, type })));
    const p = await open(tasks);
    await shown(p.page.locator('.download-table'));
    const count = (tab: string) => table.filter(([, tabs]) => tabs.includes(tab)).length * types.length;
    expect(await tabCounts(p)).toEqual(['all', 'active', 'pending', 'done'].map((t) => [t, String(count(t))]));

    const seen: Awaited<ReturnType<typeof rows>> = [];
    for (const page of [1, 2, 3]) {
      await p.page.locator('.page-bar .page-button', { hasText: String(page) }).click();
      await eventually(async () => (await rows(p))[0]?.id, tasks[(page - 1) * 10].id);
      seen.push(...(await rows(p)));
    }
    const expected = table.flatMap(([status, , badge, tone, action]) =>
      types.map((type, i) => ({ id: status * 10 + type, badge, tone, actions: action[i] ? [action[i], 'remove'] : ['remove'] })),
    );
    expect(seen).toEqual(expected);

    for (const [tab, ids] of [
      ['active', [31, 32, 34, 51, 52, 54, 81, 82, 84]],
      ['done', [71, 72, 74]],
    ] as const) {
      await p.page.locator(`[data-tab=${tab}]`).click();
      await eventually(async () => (await rows(p)).map((r) => r.id), [...ids]);
    }
    await notShown(p.page.locator('.page-bar'));
  });

  it('sends each button to its slot with the task id (the game id to run)', async () => {
    const p = await open([
      { id: 5, status: 7, type: 1, tid: 42 },
      { id: 6, status: 3, type: 1 },
      { id: 7, status: 6, type: 2 },
    ]);
    await shown(p.page.locator('.download-table'));
    await p.page.locator('[data-task="5"] [data-action=run]').click();
    await p.page.locator('[data-task="6"] [data-action=pause]').click();
    await p.page.locator('[data-task="7"] [data-action=resume]').click();
    await p.page.locator('[data-task="7"] [data-action=remove]').click();
    await p.page.getByTestId('resume-all').click();
    await p.page.getByTestId('pause-all').click();
    await settle(p);
    expect(await p.callsOf('launchGame')).toEqual([[42]]);
    expect(await p.callsOf('pauseDownload')).toEqual([[6]]);
    expect(await p.callsOf('resumeDownload')).toEqual([[7]]);
    expect(await p.callsOf('removeDownload')).toEqual([[7]]);
    expect(await p.callsOf('resumeAllDownloads')).toEqual([[]]);
    expect(await p.callsOf('pauseAllDownloads')).toEqual([[]]);
  });

  it('shows amounts, progress, the failure reason, what a finished task lacks and names as text', async () => {
    const probe = '<img src=x onerror="window.__xss=1">';
    const missing = 'Missing component Demo Runtime (its installer failed the signature check)';
    const p = await open([
      { id: 1, status: 3, type: 1, total: 2097152, downloaded: 1048576, progress: 50 },
      { id: 2, status: 3, type: 1, total: 0, progress: 37 },
      { id: 3, status: 7, type: 2, total: 0, progress: 0 },
      { id: 4, status: 6, type: 1, total: 0, reason: 'disk full', name: probe },
      { id: 5, status: 7, type: 1, total: 0, progress: 100, reason: missing },
      { id: 6, status: 3, type: 4, total: 0, progress: 0, reason: 'installing' },
    ]);
    await shown(p.page.locator('.download-table'));
    const cell = (id: number) =>
      p.page.locator(`[data-task="${id}"]`).evaluate((r) => ({
        amount: r.querySelector('.download-amount')?.textContent ?? null,
        reason: r.querySelector('.download-reason')?.textContent ?? null,
        tip: r.querySelector('.download-reason')?.getAttribute('title') ?? null,
        percent: r.querySelector('.progress-number')?.textContent,
        width: (r.querySelector('.progress-fill') as HTMLElement).style.width,
        name: r.querySelector('.download-name')?.textContent,
      }));
    expect(await cell(1)).toMatchObject({ amount: '1 MB / 2 MB', percent: '50%', width: '50%' });
    expect(await cell(2)).toMatchObject({ amount: null, percent: '37%', width: '37%' });
    expect(await cell(3)).toMatchObject({ amount: '下载完成', percent: '100%', width: '100%', reason: null });
    expect(await cell(4)).toMatchObject({ reason: 'disk full', tip: 'disk full', name: probe });
    expect(await cell(5)).toMatchObject({ reason: missing, tip: missing, percent: '100%' });
    expect(await cell(6)).toMatchObject({ reason: null }); // a step's text while it runs is not a reason
    expect(await p.page.evaluate(() => (window as unknown as { __xss?: number }).__xss)).toBeUndefined();
  });

  it('follows the native side: eleven rows make two pages; a removal on page 2 goes back to page 1', async () => {
    const eleven = Array.from({ length: 11 }, (_, i) => ({ id: i + 1, status: 4, type: 1 }));
    const p = await open(eleven);
    await shown(p.page.locator('.page-bar'));
    expect(await p.page.locator('.page-bar .page-button:not(:first-child):not(:last-child)').allTextContents()).toEqual(['1', '2']);
    await p.page.locator('.page-bar .page-button', { hasText: '2' }).click();
    await eventually(async () => (await rows(p)).map((r) => r.id), [11]);
    await p.page.locator('[data-task="11"] [data-action=remove]').click();
    await p.standin('answer', 'loadDownloads', answer(eleven.slice(0, 10)));
    await p.emit('downloadsChanged');
    await eventually(async () => (await rows(p)).length, 10);
    await notShown(p.page.locator('.page-bar'));
    expect(await p.callsOf('removeDownload')).toEqual([[11]]);

    // A tab that holds nothing says so; choosing a tab starts on its first page.
    await p.page.locator('[data-tab=done]').click();
    await shown(p.page.getByTestId('downloads-tab-empty'));
  });

  it('waits for the first answer, shows an empty list after a time-out, and recovers on the next change', async () => {
    const p = await open(null);
    await settle(p);
    await shown(p.page.locator('.busy'));
    await p.tick(10000);
    await shown(p.page.getByTestId('downloads-empty'));
    await p.standin('answer', 'loadDownloads', answer([{ id: 1, status: 3, type: 1 }]));
    await p.emit('downloadsChanged');
    await eventually(async () => (await rows(p)).map((r) => r.id), [1]);
    // Leaving the view drops its listener.
    await go(p, '/gamepad');
    await settle(p);
    const before = (await p.callsOf('loadDownloads')).length;
    await p.emit('downloadsChanged');
    await settle(p);
    expect((await p.callsOf('loadDownloads')).length).toBe(before);
  });

  it.each(looks)('pictures: %s theme, %s', async (...look) => {
    const tasks: Task[] = [
      { id: 1, name: 'Super Mario World', status: 3, type: 1, total: 536870912, downloaded: 241591910, progress: 45 },
      { id: 2, name: 'PCSX2 emulator', status: 5, type: 2, total: 41943040, downloaded: 41943040, progress: 100 },
      { id: 3, name: 'Street Fighter Alpha 3', status: 4, type: 1, total: 104857600, downloaded: 31457280, progress: 30 },
      { id: 4, name: 'Chrono Trigger', status: 6, type: 1, total: 4194304, downloaded: 0, progress: 0, reason: 'Checksum mismatch: the file was damaged on the way' },
      { id: 5, name: 'DirectX runtime', status: 7, type: 4, total: 0, progress: 0 },
      { id: 6, name: 'The Legend of Zelda', status: 7, type: 1, total: 2097152, downloaded: 2097152, progress: 100, reason: 'Missing component Demo Runtime (its installer failed the signature check)' },
      { id: 7, name: 'Metal Slug X', status: 0, type: 1, total: 0, progress: 0 },
    ];
    const p = await openPage({ hash: '#/download', bridge: lookBridge(look, { answers: { loadDownloads: answer(tasks) } }) });
    await shown(p.page.locator('.download-table'));
    await snap(p, 'downloads', look);
  });
});
