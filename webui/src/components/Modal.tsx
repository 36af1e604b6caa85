import type { ReactNode } from 'react';
import { Icon } from './Icon';
import { translate } from '../i18n/i18n';

interface Props {
  title: ReactNode;
  onClose: () => void;
  /** CSS width limit of the card; 28rem unless given. */
  maxWidth?: string;
  /** Stacking level; above the page unless given. */
  zIndex?: number;
  children: ReactNode;
}

/** A dialog card over a dimmed backdrop; a mouse-down on the backdrop closes it. */
export function Modal({ title, onClose, maxWidth = '28rem', zIndex = 100, children }: Props) {
  return (
    <div
      className="modal-backdrop"
      style={{ zIndex }}
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) onClose();
      }}
    >
      <div className="modal-card" style={{ maxWidth }} role="dialog" aria-modal="true" onMouseDown={(e) => e.stopPropagation()}>
        <div className="modal-header">
          <div className="modal-title">{title}</div>
          <button type="button" className="icon-button" onClick={onClose} aria-label={translate('lightboxClose')}>
            <Icon name="close" size={20} />
          </button>
        </div>
        <div className="modal-body">{children}</div>
      </div>
    </div>
  );
}
