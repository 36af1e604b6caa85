// The emulator cores and required components tabs: install state, download buttons and live progress.

import { useCallback, useEffect, useRef, useState } from 'react';
import { fetchEmulators, fetchModules, fire, fireChecked, onSignal } from '../../bridge/client';
import { BusyIndicator } from '../../components/BusyIndicator';
import { Icon } from '../../components/Icon';
import { translate } from '../../i18n/i18n';
import { ItemType, progressLabel, type DownloadEntry } from '../downloadEntry';
import { toEmulatorRows, toModuleRows, type EmulatorRow, type ModuleRow } from './settingsModel';
import { useKindDownloads, type KindDownloads } from './useKindDownloads';

/** A quick second click on "open settings" is ignored for this long. */
export const openSettingsGuardMs = 2000;

/** A list read when the tab is shown and again on `reload`; a failure gives an empty list. */
function useList<T>(read: () => Promise<unknown[]>, convert: (raw: unknown) => T[]) {
  const [rows, setRows] = useState<T[] | null>(null);
  const live = useRef(true);
  const round = useRef(0);
  const reload = useCallback(() => {
    const mine = ++round.current;
    read().then(
      (raw) => live.current && mine === round.current && setRows(convert(raw)),
      () => live.current && mine === round.current && setRows([]),
    );
  }, [read, convert]);
  useEffect(() => {
    live.current = true;
    reload();
    return () => {
      live.current = false;
    };
  }, [reload]);
  const replace = useCallback((raw: unknown) => {
    round.current++;
    setRows(convert(raw));
  }, [convert]);
  return { rows, reload, replace };
}

function ProgressBlock({ entry }: { entry: Pick<DownloadEntry, 'status' | 'progress'> }) {
  const percent = Math.max(0, Math.min(100, entry.progress));
  return (
    <div className="install-progress" data-testid="install-progress">
      <div className="install-progress-line label-md">
        <span>{translate(progressLabel(entry.status))}</span>
        <span>{entry.progress}%</span>
      </div>
      <div className="progress-track">
        <div className="progress-fill" style={{ width: `${percent}%` }} />
      </div>
    </div>
  );
}

const waitingEntry = { status: 0, progress: 0 };

function progressOf(downloads: KindDownloads, id: number) {
  return <ProgressBlock entry={downloads.map.get(id) ?? waitingEntry} />;
}

function InstalledBadge() {
  return (
    <span className="status-badge tone-success" data-testid="installed">
      {translate('installed')}
    </span>
  );
}

export function EmulatorTab() {
  const { rows, reload, replace } = useList<EmulatorRow>(fetchEmulators, toEmulatorRows);
  const downloads = useKindDownloads(ItemType.emulator, reload);
  const waiting = useRef(false);
  const listener = useRef<(() => void) | null>(null);
  useEffect(
    () => () => {
      listener.current?.();
      listener.current = null;
    },
    [],
  );

  const openSettings = () => {
    if (waiting.current) return;
    waiting.current = true;
    // The native dialog is modal: the list comes back when it closes, whenever that is.
    if (!listener.current) {
      listener.current = onSignal('emulatorsLoaded', (json) => {
        listener.current?.();
        listener.current = null;
        waiting.current = false;
        try {
          replace(JSON.parse(json));
        } catch {
          /* a list that does not parse changes nothing */
        }
      });
    }
    fire('openEmulatorSettings');
    setTimeout(() => (waiting.current = false), openSettingsGuardMs);
  };

  const download = (emu: EmulatorRow) => {
    downloads.mark(emu.id);
    fireChecked('downloadEmulator', emu.emuType).then((made) => made || downloads.unmark(emu.id));
  };

  return (
    <div className="settings-list" data-testid="tab-core">
      <div className="settings-row tinted">
        <div className="settings-row-text">
          <div className="settings-row-title">{translate('advancedEmulatorSettings')}</div>
          <div className="settings-row-desc">{translate('advancedEmulatorSettingsDesc')}</div>
        </div>
        <button type="button" className="action-button tonal small" data-testid="open-emulator-settings" onClick={openSettings}>
          {translate('openSettings')}
        </button>
      </div>
      {rows === null ? (
        <BusyIndicator text={translate('loading')} minHeight="30vh" />
      ) : rows.length === 0 ? (
        <div className="blank-state">{translate('noEmulatorCores')}</div>
      ) : (
        rows.map((emu) => (
          <div className="settings-row" key={emu.emuType} data-emulator={emu.emuType}>
            <span className="settings-row-icon">
              <Icon name="memory" size={22} />
            </span>
            <div className="settings-row-text">
              <div className="settings-row-title one-line">{emu.name}</div>
              <div className="settings-row-desc">
                {emu.version !== '' ? translate('versionPrefix', { version: emu.version }) : translate('coreLabel')}
              </div>
            </div>
            <div className="settings-row-side">
              {emu.installed ? (
                <InstalledBadge />
              ) : downloads.busy(emu.id) ? (
                progressOf(downloads, emu.id)
              ) : (
                <button type="button" className="action-button filled small" data-action="download" onClick={() => download(emu)}>
                  <Icon name="download" size={16} />
                  {translate('download')}
                </button>
              )}
            </div>
          </div>
        ))
      )}
    </div>
  );
}

export function ModuleTab() {
  const { rows, reload } = useList<ModuleRow>(fetchModules, toModuleRows);
  const downloads = useKindDownloads(ItemType.component, reload);

  const install = (mod: ModuleRow) => {
    if (downloads.busy(mod.id)) return;
    downloads.mark(mod.id);
    fireChecked('installModule', mod.id).then((made) => made || downloads.unmark(mod.id));
  };

  return (
    <div className="settings-list" data-testid="tab-module">
      {rows === null ? (
        <BusyIndicator text={translate('loading')} minHeight="30vh" />
      ) : rows.length === 0 ? (
        <div className="blank-state">{translate('noModules')}</div>
      ) : (
        rows.map((mod) => (
          <div className="settings-row" key={mod.id} data-module={mod.id}>
            <span className="settings-row-icon">
              <Icon name="extension" size={22} />
            </span>
            <div className="settings-row-text">
              <div className="settings-row-title one-line">{mod.name}</div>
              {mod.desc ? (
                <div className="settings-row-desc one-line" title={mod.desc}>
                  {mod.desc}
                </div>
              ) : null}
            </div>
            <div className="settings-row-side">
              {downloads.busy(mod.id) ? (
                progressOf(downloads, mod.id)
              ) : mod.installed ? (
                <>
                  <InstalledBadge />
                  <button type="button" className="action-button plain small" data-action="repair" onClick={() => install(mod)}>
                    {translate('repair')}
                  </button>
                </>
              ) : (
                <button type="button" className="action-button filled small" data-action="install" onClick={() => install(mod)}>
                  <Icon name="download" size={16} />
                  {translate('install')}
                </button>
              )}
            </div>
          </div>
        ))
      )}
    </div>
  );
}
