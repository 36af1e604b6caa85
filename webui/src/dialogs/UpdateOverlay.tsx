import { useEffect, useState } from 'react';
import { fetchSettings, fire, openExternal } from '../bridge/client';
import { isWebAddress } from '../bridge/format';
import { useSignal } from '../bridge/hooks';
import { Icon } from '../components/Icon';
import { Modal } from '../components/Modal';
import { translate } from '../i18n/i18n';
import '../styles/controls.css';
import '../styles/dialogs.css';
import { parseOffer, takeOffer, type Offer } from './updateOffer';

/**
 * A new version of the program, offered by the native side's version check. On mount it asks for
 * the automatic check when the settings allow it; the native side answers only with a newer version.
 * A version already shown in this run shows again only when the user asked (`takeOffer`).
 */
export function UpdateOverlay() {
  const [offer, setOffer] = useState<Offer | null>(null);
  const [skip, setSkip] = useState(false);
  useSignal('updateAvailable', (json) => {
    const next = parseOffer(typeof json === 'string' ? json : '');
    if (!next || !takeOffer(next)) return;
    setOffer(next);
    setSkip(false);
  });
  useEffect(() => {
    fetchSettings().then(
      (s) => s?.checkUpdate === true && fire('checkForUpdate', false),
      () => undefined,
    );
  }, []);

  if (!offer) return null;
  const close = () => setOffer(null);
  const canDownload = isWebAddress(offer.downloadurl);
  return (
    <Modal title={translate('newVersionFound')} onClose={close} maxWidth="32rem" zIndex={160}>
      <div className="update-dialog" data-testid="update-offer">
        <div className="update-head">
          <span className="update-mark">
            <Icon name="rocket_launch" size={26} />
          </span>
          <div>
            <div className="update-title">{translate('updateAvailableTitle')}</div>
            <div className="dialog-small" data-testid="update-version">
              {`v${offer.version}${offer.pubdate !== '' ? ` · ${offer.pubdate}` : ''}`}
            </div>
          </div>
        </div>
        <div className="label-sm update-notes-title">{translate('updateNotes')}</div>
        <div className="update-notes selectable" data-testid="update-notes">
          {offer.description !== '' ? offer.description : translate('updateNotesFallback')}
        </div>
        <div className="dialog-actions spread">
          <button
            type="button"
            role="checkbox"
            aria-checked={skip}
            className="check-line"
            data-testid="skip-version"
            onClick={() => {
              const next = !skip;
              setSkip(next);
              fire('skipUpdateVersion', next);
            }}
          >
            <Icon name={skip ? 'check_circle' : 'check_box_outline_blank'} size={18} />
            {translate('skipThisVersion')}
          </button>
          <div className="dialog-actions">
            <button type="button" className="action-button plain" data-testid="remind-later" onClick={close}>
              {translate('remindLater')}
            </button>
            <button
              type="button"
              className="action-button filled"
              data-testid="go-download"
              disabled={!canDownload}
              onClick={() => {
                openExternal(offer.downloadurl);
                close();
              }}
            >
              {translate('goToDownload')}
            </button>
          </div>
        </div>
      </div>
    </Modal>
  );
}
