import { useState } from 'react';
import { fire, openExternal } from '../bridge/client';
import { formatMegabytes, resolveImageUrl } from '../bridge/format';
import { useImageBase, useSignal } from '../bridge/hooks';
import { disclaimerUrl } from '../app/deployment';
import { Icon } from '../components/Icon';
import { PictureBox } from '../components/PictureBox';
import { Modal } from '../components/Modal';
import { phraseGap, translate } from '../i18n/i18n';
import { objectOf, textOf } from '../views/records';
import '../styles/controls.css';
import '../styles/dialogs.css';

interface Source {
  gameName: string;
  size: unknown;
  icon: string;
  address: string;
  shareName: string;
}

function parseSource(json: string): Source | null {
  const s = objectOf(json);
  if (!s) return null;
  return { gameName: textOf(s.gameName), size: s.size, icon: textOf(s.icon), address: textOf(s.address), shareName: textOf(s.shareName) };
}

/**
 * Where a requested game download comes from: open while the native side holds a source for it
 * (the newest replaces an earlier one), closed by `downloadStarted` after a confirmation. A refused
 * confirmation comes as a `failed` notice and leaves the dialog open.
 */
export function DownloadSourceOverlay() {
  const [source, setSource] = useState<Source | null>(null);
  const base = useImageBase();
  useSignal('downloadSourceReady', (json) => {
    const next = parseSource(typeof json === 'string' ? json : '');
    if (next) setSource(next);
  });
  useSignal('downloadStarted', () => setSource(null));

  if (!source) return null;
  const cancel = () => {
    setSource(null);
    fire('cancelDownload');
  };
  const picture = resolveImageUrl(base, source.icon);
  const providedBy = translate('sourceProvidedBy', { source: source.address !== '' ? source.address : translate('officialSource') });
  const sharedBy = source.shareName !== '' ? translate('sharedBy', { name: source.shareName }) : '';
  return (
    <Modal title={translate('searchResults')} onClose={cancel} maxWidth="26rem" zIndex={150}>
      <div className="source-dialog" data-testid="download-source">
        <p className="dialog-line one-line" title={providedBy}>
          {providedBy}
        </p>
        <div className="source-box">
          <div className="source-picture">
            <PictureBox src={picture} className="source-icon" iconSize={28} width={64} height={64} />
          </div>
          <div className="source-text">
            <div className="source-name" title={source.gameName}>
              {source.gameName}
            </div>
            <div className="dialog-small">{translate('fileSizeLabel', { size: formatMegabytes(source.size) })}</div>
            {sharedBy !== '' ? (
              <div className="dialog-small one-line" title={sharedBy}>
                {sharedBy}
              </div>
            ) : null}
          </div>
        </div>
        <p className="dialog-small">
          {translate('downloadAgreePrefix')}
          {phraseGap()}
          <button type="button" className="text-link" data-testid="disclaimer" onClick={() => openExternal(disclaimerUrl)}>
            {translate('disclaimer')}
          </button>
        </p>
        <div className="dialog-actions">
          <button type="button" className="action-button plain" data-testid="source-cancel" onClick={cancel}>
            {translate('cancel')}
          </button>
          <button type="button" className="action-button filled" data-testid="source-download" onClick={() => fire('confirmDownload')}>
            <Icon name="download" size={18} />
            {translate('download')}
          </button>
        </div>
      </div>
    </Modal>
  );
}
