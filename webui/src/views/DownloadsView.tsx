import { useEffect, useState } from 'react';
import { fetchDownloads, fire, onSignal } from '../bridge/client';
import { formatBytes } from '../bridge/format';
import { BusyIndicator } from '../components/BusyIndicator';
import { Icon } from '../components/Icon';
import type { IconName } from '../components/icons';
import { PageBar } from '../components/PageBar';
import { translate } from '../i18n/i18n';
import type { TextKey } from '../i18n/texts';
import '../styles/controls.css';
import '../styles/downloads.css';
import {
  downloadTabs,
  inTab,
  rowAction,
  Status,
  statusBadge,
  toDownloadEntries,
  type DownloadEntry,
  type DownloadTab,
} from './downloadEntry';
import type { ViewProps } from './types';

const rowsPerPage = 10;

/**
 * The download manager's list, read on entry and again on every `downloadsChanged`. Answers come
 * back in the order they were asked for; a late failure of an older request never hides a newer
 * answer.
 */
function useDownloadList(): DownloadEntry[] | null {
  const [list, setList] = useState<DownloadEntry[] | null>(null);
  useEffect(() => {
    let live = true;
    let asked = 0;
    let shown = 0;
    const refresh = () => {
      const round = ++asked;
      const apply = (entries: DownloadEntry[]) => {
        if (!live || round < shown) return;
        shown = round;
        setList(entries);
      };
      fetchDownloads().then(
        (raw) => apply(toDownloadEntries(raw)),
        () => apply([]),
      );
    };
    refresh();
    const off = onSignal('downloadsChanged', refresh);
    return () => {
      live = false;
      off();
    };
  }, []);
  return list;
}

const actionLook: Record<'run' | 'pause' | 'resume', { icon: IconName; tip: TextKey; slot: 'launchGame' | 'pauseDownload' | 'resumeDownload' }> = {
  run: { icon: 'videogame_asset', tip: 'run', slot: 'launchGame' },
  pause: { icon: 'pause', tip: 'pause', slot: 'pauseDownload' },
  resume: { icon: 'play_arrow', tip: 'resume', slot: 'resumeDownload' },
};

function DownloadRow({ entry }: { entry: DownloadEntry }) {
  const finished = entry.status === Status.finished;
  const percent = finished ? 100 : entry.progress;
  const badge = statusBadge(entry.status);
  const action = rowAction(entry);
  const amount =
    entry.total > 0
      ? `${formatBytes(entry.downloaded)} / ${formatBytes(entry.total)}`
      : finished
        ? translate('downloadComplete')
        : '';
  return (
    <div className="download-row" role="row" data-task={entry.id} data-status={entry.status}>
      <div className="download-name-cell" role="cell">
        <div className="download-name" title={entry.name}>
          {entry.name}
        </div>
        {amount ? <div className="download-amount label-md">{amount}</div> : null}
        {(entry.status === Status.failed || finished) && entry.reason ? (
          <div className="download-reason label-md" title={entry.reason}>
            {entry.reason}
          </div>
        ) : null}
      </div>
      <div className="download-progress" role="cell">
        <div className="progress-track">
          <div
            className={finished ? 'progress-fill done' : 'progress-fill'}
            style={{ width: `${Math.max(0, Math.min(100, percent))}%` }}
          />
        </div>
        <span className="progress-number label-md">{percent}%</span>
      </div>
      <div role="cell">
        <span className={`status-badge tone-${badge.tone}`} data-testid="status-badge">
          {translate(badge.text)}
        </span>
      </div>
      <div className="download-actions" role="cell">
        {action ? (
          <button
            type="button"
            className="icon-button"
            data-action={action}
            title={translate(actionLook[action].tip)}
            aria-label={translate(actionLook[action].tip)}
            onClick={() => fire(actionLook[action].slot, action === 'run' ? entry.tid : entry.id)}
          >
            <Icon name={actionLook[action].icon} size={20} />
          </button>
        ) : null}
        <button
          type="button"
          className="icon-button danger"
          data-action="remove"
          title={translate('remove')}
          aria-label={translate('remove')}
          onClick={() => fire('removeDownload', entry.id)}
        >
          <Icon name="delete" size={20} />
        </button>
      </div>
    </div>
  );
}

export function DownloadsView(_props: ViewProps) {
  const list = useDownloadList();
  const [tab, setTab] = useState<DownloadTab>('all');
  const [page, setPage] = useState(1);

  const rows = list ? list.filter((e) => inTab(e.status, tab)) : [];
  const pages = Math.max(1, Math.ceil(rows.length / rowsPerPage));
  const shownPage = Math.min(page, pages);
  useEffect(() => {
    if (page > pages) setPage(pages);
  }, [page, pages]);

  let body;
  if (!list) body = <BusyIndicator text={translate('loading')} />;
  else if (list.length === 0)
    body = (
      <div className="blank-state" data-testid="downloads-empty">
        <Icon name="cloud_download" size={48} />
        <p>{translate('emptyDownloads')}</p>
      </div>
    );
  else if (rows.length === 0)
    body = (
      <div className="blank-state" data-testid="downloads-tab-empty">
        <p>{translate('emptyDownloadTab')}</p>
      </div>
    );
  else
    body = (
      <>
        <div className="download-table" role="table">
          <div className="download-row download-head label-sm" role="row">
            <div role="columnheader">{translate('colGameName')}</div>
            <div role="columnheader">{translate('colProgress')}</div>
            <div role="columnheader">{translate('colStatus')}</div>
            <div role="columnheader">{translate('colActions')}</div>
          </div>
          {rows.slice((shownPage - 1) * rowsPerPage, shownPage * rowsPerPage).map((entry) => (
            <DownloadRow key={entry.id} entry={entry} />
          ))}
        </div>
        <PageBar page={shownPage} total={pages} onPage={setPage} />
      </>
    );

  return (
    <section className="view-page downloads-view" data-testid="view-download">
      <header className="view-head">
        <div>
          <h1 className="headline-xl">{translate('pageDownloads')}</h1>
          <p className="view-subtitle">{translate('downloadsSubtitle')}</p>
        </div>
        <div className="view-head-actions">
          <button type="button" className="action-button tonal" data-testid="resume-all" onClick={() => fire('resumeAllDownloads')}>
            <Icon name="play_arrow" size={18} />
            {translate('resumeAll')}
          </button>
          <button type="button" className="action-button tonal" data-testid="pause-all" onClick={() => fire('pauseAllDownloads')}>
            <Icon name="pause" size={18} />
            {translate('pauseAll')}
          </button>
        </div>
      </header>
      {list ? (
        <div className="tab-strip" role="tablist">
          {downloadTabs.map((t) => (
            <button
              type="button"
              key={t.tab}
              role="tab"
              data-tab={t.tab}
              aria-selected={tab === t.tab}
              className={tab === t.tab ? 'tab-chip chosen' : 'tab-chip'}
              onClick={() => {
                setTab(t.tab);
                setPage(1);
              }}
            >
              {translate(t.text)}
              <span className="tab-count">{list.filter((e) => inTab(e.status, t.tab)).length}</span>
            </button>
          ))}
        </div>
      ) : null}
      {body}
    </section>
  );
}
