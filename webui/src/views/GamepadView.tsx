import { useEffect, useRef, useState } from 'react';
import { fire, onSignal } from '../bridge/client';
import { translate } from '../i18n/i18n';
import type { TextKey } from '../i18n/texts';
import '../styles/controls.css';
import '../styles/gamepad.css';
import { PadDrawing } from './gamepad/PadDrawing';
import { noPad, padSlots, parsePadState, triggerValue, type PadState } from './gamepad/padState';
import type { ViewProps } from './types';

interface Shown {
  state: PadState;
  lt: number;
  rt: number;
}

/**
 * Follows `gamepadState` while the view is shown; polling runs exactly as long. The trigger
 * calibration (the greatest travel seen) starts again on every visit.
 */
function usePadState(): Shown {
  const [shown, setShown] = useState<Shown>({ state: noPad, lt: 0, rt: 0 });
  const greatest = useRef({ lt: 0, rt: 0 });
  useEffect(() => {
    const off = onSignal('gamepadState', (json) => {
      const state = parsePadState(typeof json === 'string' ? json : '');
      if (!state) return;
      const g = greatest.current;
      g.lt = Math.max(g.lt, state.ltRaw);
      g.rt = Math.max(g.rt, state.rtRaw);
      setShown({ state, lt: triggerValue(state.ltRaw, g.lt), rt: triggerValue(state.rtRaw, g.rt) });
    });
    return off;
  }, []);
  return shown;
}

function TriggerBar({ label, value, testId }: { label: TextKey; value: number; testId: string }) {
  const percent = Math.round(value * 100);
  return (
    <div className="trigger-bar">
      <div className="trigger-line">
        <span>{translate(label)}</span>
        <span className="mono" data-testid={testId}>
          {percent}%
        </span>
      </div>
      <div className="progress-track">
        <div className="progress-fill" style={{ width: `${percent}%` }} />
      </div>
    </div>
  );
}

function StickPress({ label, pressed, testId }: { label: TextKey; pressed: boolean; testId: string }) {
  return (
    <div className={pressed ? 'stick-press on' : 'stick-press'} data-testid={testId}>
      {pressed ? `${translate(label)} · ${translate('pressed')}` : translate(label)}
    </div>
  );
}

// Two decimals, without a "-0.00" for a stick resting a hair below the centre.
const coord = (v: number) => (Math.abs(v) < 0.005 ? 0 : v).toFixed(2);

export function GamepadView(_props: ViewProps) {
  const { state, lt, rt } = usePadState();
  const [chosen, setChosen] = useState(-1);

  useEffect(() => fire('setGamepadIndex', chosen), [chosen]);
  useEffect(() => {
    fire('startGamepadPolling');
    return () => fire('stopGamepadPolling');
  }, []);

  const slots = padSlots(state);
  return (
    <section className="view-page gamepad-view" data-testid="view-gamepad">
      <header className="view-head">
        <div>
          <h1 className="headline-xl">{translate('pageGamepadTest')}</h1>
          <p className="view-subtitle">{translate('gamepadSubtitle')}</p>
        </div>
        {slots.length > 0 ? (
          <div className="choice-row" data-testid="pad-slots">
            {slots.map((slot) => {
              const on = slot === chosen || (chosen === -1 && slot === state.index);
              return (
                <button
                  type="button"
                  key={slot}
                  data-slot={slot}
                  aria-pressed={on}
                  className={on ? 'tab-chip chosen' : 'tab-chip'}
                  onClick={() => setChosen(slot)}
                >
                  {translate('gamepadSlot', { n: slot + 1 })}
                </button>
              );
            })}
          </div>
        ) : null}
      </header>
      <div className="gamepad-layout">
        <div className="pad-card">
          <PadDrawing state={state} lt={lt} rt={rt} />
        </div>
        <div className="pad-side">
          <div className="pad-info-card">
            <h2 className="pad-card-title">{translate('deviceStatus')}</h2>
            <div className="pad-status" data-testid="pad-status">
              <span className={state.connected ? 'pad-dot on' : 'pad-dot'} />
              {state.connected ? translate('connected', { index: state.index }) : translate('notDetected')}
            </div>
            <TriggerBar label="triggerLeft" value={lt} testId="trigger-left" />
            <TriggerBar label="triggerRight" value={rt} testId="trigger-right" />
            <p className="pad-hint">{translate('triggerCalibrateHint')}</p>
            <div className="stick-presses">
              <StickPress label="stickPressLeft" pressed={state.buttons.ls} testId="press-left" />
              <StickPress label="stickPressRight" pressed={state.buttons.rs} testId="press-right" />
            </div>
          </div>
          <div className="pad-info-card">
            <h2 className="pad-card-title">{translate('stickCoords')}</h2>
            <div className="stick-coords mono" data-testid="stick-coords">
              <span>{translate('stickLeft')}</span>
              <span>X {coord(state.lx)}</span>
              <span>Y {coord(state.ly)}</span>
              <span>{translate('stickRight')}</span>
              <span>X {coord(state.rx)}</span>
              <span>Y {coord(state.ry)}</span>
            </div>
          </div>
          <p className="pad-hint">{translate('troubleshootHint')}</p>
        </div>
      </div>
    </section>
  );
}
