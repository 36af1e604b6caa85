// The four small dialogs of the user menu: buy a gamepad, feedback, contact and about.

import { useEffect, useRef, useState } from 'react';
import { fetchContact, fetchSettings, fire, sendFeedback } from '../bridge/client';
import { productSite, publisherName, storeQrPicture } from '../app/deployment';
import logo from '../assets/logo.png';
import { Icon } from '../components/Icon';
import type { IconName } from '../components/icons';
import { Modal } from '../components/Modal';
import { translate } from '../i18n/i18n';
import type { TextKey } from '../i18n/texts';
import { shownVersion, toPageSettings } from '../views/settings/settingsModel';
import '../styles/controls.css';
import '../styles/dialogs.css';

interface DialogProps {
  onClose: () => void;
}

/** A feedback dialog closes this long after the portal took the feedback. */
export const feedbackCloseMs = 1200;
/** A copy button reads "copied" this long. */
export const copiedMs = 1500;

export function BuyGamepadOverlay({ onClose }: DialogProps) {
  return (
    <Modal title={translate('menuBuyGamepad')} onClose={onClose}>
      <div className="centered-dialog" data-testid="buy-gamepad">
        <div className="qr-square">
          <img src={storeQrPicture} alt={translate('buyQrAlt')} width={176} height={176} draggable={false} />
        </div>
        <p className="dialog-small">{translate('buyQrHint')}</p>
      </div>
    </Modal>
  );
}

export function FeedbackOverlay({ onClose }: DialogProps) {
  const [description, setDescription] = useState('');
  const [contact, setContact] = useState('');
  const [message, setMessage] = useState('');
  const [busy, setBusy] = useState(false);
  const live = useRef(true);
  const closer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
      if (closer.current) clearTimeout(closer.current);
    };
  }, []);

  const submit = () => {
    const desc = description.trim();
    if (desc === '' || busy) return;
    setBusy(true);
    setMessage('');
    sendFeedback(desc, contact.trim()).then(
      (answer) => {
        if (!live.current) return;
        setBusy(false);
        // The native side words the answer; a refusal without words still says it failed.
        setMessage(answer.message !== '' ? answer.message : answer.ok ? '' : translate('submitFailed'));
        if (answer.ok) closer.current = setTimeout(onClose, feedbackCloseMs);
      },
      () => {
        if (!live.current) return;
        setBusy(false);
        setMessage(translate('submitFailed'));
      },
    );
  };

  return (
    <Modal title={translate('menuFeedback')} onClose={onClose}>
      <div className="form-dialog" data-testid="feedback">
        <textarea
          className="field area"
          value={description}
          placeholder={translate('feedbackDescPlaceholder')}
          onChange={(e) => setDescription(e.target.value)}
          data-testid="feedback-desc"
        />
        <input
          type="text"
          className="field"
          value={contact}
          placeholder={translate('feedbackContactPlaceholder')}
          onChange={(e) => setContact(e.target.value)}
          data-testid="feedback-contact"
        />
        {message !== '' ? (
          <p className="dialog-small feedback-message" data-testid="feedback-message">
            {message}
          </p>
        ) : null}
        <button type="button" className="action-button filled wide" disabled={busy} onClick={submit} data-testid="feedback-submit">
          {translate(busy ? 'submitting' : 'submitFeedback')}
        </button>
      </div>
    </Modal>
  );
}

const contactFields: Array<{ field: 'qq' | 'qq_group' | 'email' | 'website'; label: TextKey; icon: IconName }> = [
  { field: 'qq', label: 'customerServiceQq', icon: 'support_agent' },
  { field: 'qq_group', label: 'qqGroup', icon: 'group' },
  { field: 'email', label: 'email', icon: 'mail' },
  { field: 'website', label: 'website', icon: 'public' },
];

type ContactState = { kind: 'loading' } | { kind: 'failed' } | { kind: 'shown'; rows: Array<(typeof contactFields)[number] & { value: string }> };

export function ContactOverlay({ onClose }: DialogProps) {
  const [state, setState] = useState<ContactState>({ kind: 'loading' });
  const [copied, setCopied] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    fetchContact().then(
      (answer) => {
        if (!live) return;
        const r = answer && typeof answer === 'object' ? (answer as Record<string, unknown>) : {};
        const rows = contactFields
          .map((f) => ({ ...f, value: typeof r[f.field] === 'string' || typeof r[f.field] === 'number' ? String(r[f.field]).trim() : '' }))
          .filter((f) => f.value !== '');
        // The native side answers an empty object when the portal could not be asked.
        setState(rows.length > 0 ? { kind: 'shown', rows } : { kind: 'failed' });
      },
      () => live && setState({ kind: 'failed' }),
    );
    return () => {
      live = false;
    };
  }, []);
  useEffect(() => {
    if (copied === null) return;
    const timer = setTimeout(() => setCopied(null), copiedMs);
    return () => clearTimeout(timer);
  }, [copied]);

  return (
    <Modal title={translate('menuContactUs')} onClose={onClose}>
      <div className="contact-dialog" data-testid="contact">
        {state.kind === 'loading' ? (
          <p className="dialog-small">{translate('loading')}</p>
        ) : state.kind === 'failed' ? (
          <p className="dialog-small">{translate('loadFailedShort')}</p>
        ) : (
          state.rows.map((row) => (
            <div className="contact-row" key={row.field} data-field={row.field}>
              <span className="contact-icon">
                <Icon name={row.icon} size={20} />
              </span>
              <div className="contact-text">
                <div className="dialog-small">{translate(row.label)}</div>
                <div className="contact-value one-line selectable" title={row.value}>
                  {row.value}
                </div>
              </div>
              <button
                type="button"
                className="action-button plain small"
                data-copy={row.field}
                onClick={() => {
                  fire('copyText', row.value);
                  setCopied(row.field);
                }}
              >
                {translate(copied === row.field ? 'copied' : 'copy')}
              </button>
            </div>
          ))
        )}
      </div>
    </Modal>
  );
}

export function AboutOverlay({ onClose }: DialogProps) {
  const [version, setVersion] = useState('—');
  useEffect(() => {
    let live = true;
    fetchSettings().then(
      (s) => live && setVersion(shownVersion(toPageSettings(s))),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, []);
  return (
    <Modal title={translate('menuAbout')} onClose={onClose}>
      <div className="centered-dialog" data-testid="about">
        <img className="about-logo" src={logo} alt="" width={80} height={80} draggable={false} />
        <div className="headline-md">{translate('appName')}</div>
        <div className="dialog-small" data-testid="about-dialog-version">
          {translate('versionLabel', { version })}
        </div>
        <div className="dialog-small">{publisherName}</div>
        <div className="dialog-small selectable">{productSite}</div>
      </div>
    </Modal>
  );
}
