import { describe, expect, it } from 'vitest';
import { eventually, go, notShown, openPage, settle, shown, type PageUnderTest } from './support/harness';
import { lookBridge, looks, snap } from './support/looks';

const state = (s: object) => JSON.stringify({ pads: [0], selected: -1, index: 0, connected: true, ...s });

/** Slots that the view sent, in order, among the polling calls. */
const padCalls = async (p: PageUnderTest) =>
  (
    (await p.page.evaluate(() =>
      (window as unknown as { __standin: { calls: Array<{ slot: string; args: unknown[] }> } }).__standin.calls.map((c) => [c.slot, ...c.args]),
    )) as unknown[][]
  ).filter((c) => ['setGamepadIndex', 'startGamepadPolling', 'stopGamepadPolling'].includes(c[0] as string));

const text = (p: PageUnderTest, id: string) => p.page.getByTestId(id).innerText();
const slotButtons = (p: PageUnderTest) =>
  p.page.locator('[data-slot]').evaluateAll((els) => els.map((e) => [e.textContent, e.getAttribute('aria-pressed')]));

describe('gamepad view', () => {
  it('polls exactly while shown, and starts its trigger calibration again on every visit', async () => {
    const p = await openPage({ hash: '#/gamepad' });
    await shown(p.page.getByTestId('view-gamepad'));
    await eventually(() => padCalls(p), [['setGamepadIndex', -1], ['startGamepadPolling']]);
    await p.emit('gamepadState', state({ ltRaw: 200 }));
    await eventually(() => text(p, 'trigger-left'), '100%');
    await p.emit('gamepadState', state({ ltRaw: 100 }));
    await eventually(() => text(p, 'trigger-left'), '50%');

    // Leaving through the side navigation stops polling; signals then reach nothing.
    await p.page.locator('.nav-item[data-route=settings]').click();
    await shown(p.page.getByTestId('view-settings'));
    await eventually(async () => (await padCalls(p)).at(-1), ['stopGamepadPolling']);
    expect(await p.standin('connectionCount', 'gamepadState')).toBe(0);

    await go(p, '/gamepad');
    await shown(p.page.getByTestId('view-gamepad'));
    await eventually(async () => (await padCalls(p)).slice(3), [['setGamepadIndex', -1], ['startGamepadPolling']]);
    await p.emit('gamepadState', state({ ltRaw: 100 }));
    await eventually(() => text(p, 'trigger-left'), '100%');
  });

  it('offers the connected pads as slot buttons, the reported one highlighted under the automatic choice', async () => {
    const p = await openPage({ hash: '#/gamepad' });
    await settle(p);
    const cases: Array<[object, Array<[string, string]>, string]> = [
      [{ pads: [0, 2], index: 2 }, [['手柄 1', 'false'], ['手柄 3', 'true']], '已连接 (XInput #2)'],
      [{ pads: [], index: 1 }, [['手柄 2', 'true']], '已连接 (XInput #1)'],
      [{ pads: [], index: -1, connected: false }, [], '未检测到手柄'],
    ];
    for (const [s, buttons, status] of cases) {
      await p.emit('gamepadState', state(s));
      await eventually(() => text(p, 'pad-status'), status);
      expect(await slotButtons(p), JSON.stringify(s)).toEqual(buttons);
    }
  });

  it('a chosen slot is sent and highlighted; a state that does not parse is ignored', async () => {
    const p = await openPage({ hash: '#/gamepad' });
    await settle(p);
    await p.emit('gamepadState', state({ pads: [0, 2], index: 2 }));
    await shown(p.page.locator('[data-slot="0"]'));
    await p.page.locator('[data-slot="0"]').click();
    await eventually(() => p.callsOf('setGamepadIndex'), [[-1], [0]]);
    expect(await slotButtons(p)).toEqual([
      ['手柄 1', 'true'],
      ['手柄 3', 'false'],
    ]);
    await p.emit('gamepadState', '{"pads":');
    await p.emit('gamepadState', '[1,2]');
    await settle(p);
    expect(await text(p, 'pad-status')).toBe('已连接 (XInput #2)');
  });

  it('reads triggers against the greatest travel seen, from a floor of 30', async () => {
    const p = await openPage({ hash: '#/gamepad' });
    await settle(p);
    // Each step: the state's trigger fields, then the left and right readings.
    const steps: Array<[object, string, string]> = [
      [{ ltRaw: 6, rtRaw: 0 }, '20%', '0%'],
      [{ ltRaw: 200, rtRaw: 15 }, '100%', '50%'],
      [{ ltRaw: 100, rtRaw: 30 }, '50%', '100%'],
      [{ ltRaw: 300 }, '100%', '0%'],
      [{ ltRaw: 255 }, '100%', '0%'],
      [{ lt: 0.5, rt: 0.5 }, '50%', '100%'],
      [{ rt: 0.25 }, '0%', '50%'],
    ];
    for (const [fields, left, right] of steps) {
      await p.emit('gamepadState', state(fields));
      await eventually(async () => [await text(p, 'trigger-left'), await text(p, 'trigger-right')], [left, right]);
    }
    // The drawing lights a trigger above 5 %, brighter the further it is pressed.
    await p.emit('gamepadState', state({ ltRaw: 255, rtRaw: 0 }));
    await eventually(() => p.page.locator('[data-part=lt]').evaluate((e) => [e.getAttribute('class'), (e as SVGElement).style.opacity]), ['pad-part on', '1']);
    expect(await p.page.locator('[data-part=rt]').getAttribute('class')).toBe('pad-part');
  });

  it('moves and lights the sticks past their dead zone, and lights pressed buttons', async () => {
    const p = await openPage({ hash: '#/gamepad' });
    await settle(p);
    const stick = (name: string) =>
      p.page.locator(`[data-part=${name}]`).evaluate((g) => ({
        active: g.getAttribute('data-active'),
        knob: g.querySelector('[data-knob]')?.getAttribute('data-knob'),
        r: g.querySelector('[data-knob]')?.getAttribute('r'),
      }));
    await p.emit('gamepadState', state({ lx: 0.05, ly: 0.05, rx: 0.1, ry: 0 }));
    await eventually(() => stick('right-stick'), { active: 'true', knob: '279.3,192.0', r: '17' });
    expect(await stick('left-stick')).toEqual({ active: 'false', knob: '128.7,127.3', r: '17' });

    await p.emit('gamepadState', state({ lx: 2, ly: -1.00003, ls: true, a: true, up: true, start: true }));
    await eventually(() => stick('left-stick'), { active: 'true', knob: '141.0,141.0', r: '19' });
    expect(await text(p, 'press-left')).toBe('左摇杆按下 · 已按下');
    expect(await text(p, 'press-right')).toBe('右摇杆按下');
    expect((await text(p, 'stick-coords')).split('\n')).toEqual(['左摇杆', 'X 2.00', 'Y -1.00', '右摇杆', 'X 0.00', 'Y 0.00']);
    const lit = await p.page.locator('.pad-part.on').evaluateAll((els) =>
      els.map((e) => e.getAttribute('data-part') ?? e.closest('[data-part]')?.getAttribute('data-part')).sort(),
    );
    expect(lit).toEqual(['a', 'left-stick', 'start', 'up']);
  });

  it('without a bridge nothing moves and no pad is found', async () => {
    const p = await openPage({ hash: '#/gamepad', bridge: 'none' });
    await eventually(() => text(p, 'pad-status'), '未检测到手柄');
    await notShown(p.page.getByTestId('pad-slots'));
  });

  it.each(looks)('pictures: %s theme, %s', async (...look) => {
    const p = await openPage({ hash: '#/gamepad', bridge: lookBridge(look) });
    await settle(p);
    await p.emit('gamepadState', state({ pads: [0, 1], rtRaw: 220 }));
    await p.emit('gamepadState', state({ pads: [0, 1], ltRaw: 180, rtRaw: 80, lx: -0.6, ly: 0.4, rx: 0.02, ry: -0.01, a: true, rb: true, right: true, rs: true }));
    await eventually(() => text(p, 'trigger-left'), '100%');
    await snap(p, 'gamepad', look);
  });
});
