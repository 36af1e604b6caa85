// The drawing of the pad, in a 440 x 300 box, in the theme's colours (classes in gamepad.css).

import { clampUnit, stickActive, stickTravel, type PadState } from './padState';

const outline =
  'M130 58H310C352 58 374 78 384 112L404 206C412 246 392 276 362 276C338 276 322 260 306 240H134' +
  'C118 260 102 276 78 276C48 276 28 246 36 206L56 112C66 78 88 58 130 58Z';

const lit = (on: boolean) => (on ? 'pad-part on' : 'pad-part');

function Trigger({ x, value, name }: { x: number; value: number; name: string }) {
  const shown = value > 0.05;
  return (
    <rect
      x={x}
      y={28}
      width={56}
      height={12}
      rx={5}
      data-part={name}
      data-value={value.toFixed(2)}
      className={shown ? 'pad-part on' : 'pad-part'}
      style={shown ? { opacity: 0.25 + 0.75 * value } : undefined}
    />
  );
}

function Stick({ cx, cy, x, y, pressed, name }: { cx: number; cy: number; x: number; y: number; pressed: boolean; name: string }) {
  const active = stickActive(x, y, pressed);
  const kx = cx + clampUnit(x) * stickTravel;
  const ky = cy - clampUnit(y) * stickTravel;
  return (
    <g data-part={name} data-active={active}>
      {active ? <circle cx={cx} cy={cy} r={34} className="pad-ring" /> : null}
      <circle cx={cx} cy={cy} r={30} className="pad-stick-base" />
      <circle
        cx={kx}
        cy={ky}
        r={pressed ? 19 : 17}
        className={`${lit(pressed)}${active ? ' pad-knob-active' : ''}`}
        data-knob={`${kx.toFixed(1)},${ky.toFixed(1)}`}
      />
    </g>
  );
}

const faces: Array<{ key: 'y' | 'b' | 'x' | 'a'; dx: number; dy: number }> = [
  { key: 'y', dx: 0, dy: -28 },
  { key: 'b', dx: 28, dy: 0 },
  { key: 'x', dx: -28, dy: 0 },
  { key: 'a', dx: 0, dy: 28 },
];

export function PadDrawing({ state, lt, rt }: { state: PadState; lt: number; rt: number }) {
  const b = state.buttons;
  return (
    <svg className="pad-drawing" viewBox="0 0 440 300" role="img" aria-hidden="true" data-testid="pad-drawing">
      <path d={outline} className="pad-body" />
      <Trigger x={108} value={lt} name="lt" />
      <Trigger x={276} value={rt} name="rt" />
      <rect x={112} y={44} width={48} height={14} rx={6} className={lit(b.lb)} data-part="lb" />
      <rect x={280} y={44} width={48} height={14} rx={6} className={lit(b.rb)} data-part="rb" />
      <circle cx={200} cy={96} r={7} className={lit(b.back)} data-part="back" />
      <circle cx={240} cy={96} r={7} className={lit(b.start)} data-part="start" />
      <Stick cx={128} cy={128} x={state.lx} y={state.ly} pressed={b.ls} name="left-stick" />
      <Stick cx={278} cy={192} x={state.rx} y={state.ry} pressed={b.rs} name="right-stick" />
      <g data-part="dpad">
        <rect x={152} y={182} width={20} height={20} className="pad-part" />
        <rect x={152} y={164} width={20} height={18} rx={3} className={lit(b.up)} data-part="up" />
        <rect x={152} y={202} width={20} height={18} rx={3} className={lit(b.down)} data-part="down" />
        <rect x={134} y={182} width={18} height={20} rx={3} className={lit(b.left)} data-part="left" />
        <rect x={172} y={182} width={18} height={20} rx={3} className={lit(b.right)} data-part="right" />
      </g>
      {faces.map((f) => (
        <g key={f.key} data-part={f.key}>
          <circle cx={318 + f.dx} cy={132 + f.dy} r={15} className={lit(b[f.key])} />
          <text x={318 + f.dx} y={132 + f.dy} className={b[f.key] ? 'pad-letter on' : 'pad-letter'} textAnchor="middle" dominantBaseline="central">
            {f.key.toUpperCase()}
          </text>
        </g>
      ))}
    </svg>
  );
}
