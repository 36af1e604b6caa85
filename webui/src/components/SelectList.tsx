import { useEffect, useRef, useState } from 'react';
import { Icon } from './Icon';
import { translate } from '../i18n/i18n';

export interface SelectOption {
  id: string;
  name: string;
}

interface Props {
  options: SelectOption[];
  value: string;
  onChange: (id: string) => void;
  label?: string;
}

/** A drop-down chooser; a mouse-down outside it or Escape closes the open list. */
export function SelectList({ options, value, onChange, label }: Props) {
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!open) return;
    const onDown = (e: MouseEvent) => {
      if (box.current && !box.current.contains(e.target as Node)) setOpen(false);
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') setOpen(false);
    };
    document.addEventListener('mousedown', onDown);
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('mousedown', onDown);
      document.removeEventListener('keydown', onKey);
    };
  }, [open]);

  const chosen = options.find((o) => o.id === value) ?? options[0];
  return (
    <div className="select-list" ref={box}>
      <button
        type="button"
        className="select-button"
        aria-haspopup="listbox"
        aria-expanded={open}
        aria-label={label}
        onClick={() => setOpen(!open)}
      >
        <span className="select-name">{chosen ? chosen.name : translate('filterAll')}</span>
        <Icon name="expand_more" size={18} className={open ? 'turned' : undefined} />
      </button>
      {open ? (
        <ul className="select-options" role="listbox">
          {options.map((o) => (
            <li key={o.id}>
              <button
                type="button"
                role="option"
                aria-selected={o.id === value}
                className={o.id === value ? 'select-option chosen' : 'select-option'}
                onClick={() => {
                  onChange(o.id);
                  setOpen(false);
                }}
              >
                <span>{o.name}</span>
                {o.id === value ? <Icon name="check_circle" size={16} /> : null}
              </button>
            </li>
          ))}
        </ul>
      ) : null}
    </div>
  );
}
