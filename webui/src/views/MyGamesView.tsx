// The local library: every installed game as a card that launches it, with filters by platform,
// language and origin, a card menu (folder, rename, delete), a select mode for deleting several
// games at once, and the import of games from disk.
//
// A library may hold thousands of games: the grid draws only the cards that can be seen
// (useGridWindow), and the list the page knows already (knownMyGames) is drawn at once on a
// visit while the native side is asked again; a fresh answer redraws only what changed.

import { useEffect, useMemo, useRef, useState } from 'react';
import { fetchMyGames, fire, fireChecked, keepMyGames, knownMyGames, onSignal } from '../bridge/client';
import { resolveImageUrl } from '../bridge/format';
import { useImageBase } from '../bridge/hooks';
import { navigateTo } from '../app/router';
import { BusyIndicator } from '../components/BusyIndicator';
import { cellOf, slotOrder, useGridWindow } from '../components/gridWindow';
import { Icon } from '../components/Icon';
import { Modal } from '../components/Modal';
import { SelectList, type SelectOption } from '../components/SelectList';
import { currentLanguage, phraseGap, translate } from '../i18n/i18n';
import { LibraryCard, type CardActions } from './LibraryCard';
import {
  filtersActive,
  keepUnchanged,
  languageOptions,
  libraryOf,
  noFilters,
  passes,
  platformOptions,
  type LibraryFilters,
  type LibraryGame,
} from './myGamesModel';
import type { ViewProps } from './types';
import '../styles/catalogue.css';
import '../styles/mygames.css';

// The page's copy as library games, converted once per list.
let convertedFrom: unknown[] | null = null;
let converted: LibraryGame[] = [];
function libraryFrom(list: unknown[]): LibraryGame[] {
  if (list !== convertedFrom) {
    convertedFrom = list;
    converted = libraryOf(list);
  }
  return converted;
}

// What the filters offer for a list, worked out once per list and language: a visit to an
// unchanged library of thousands of games does not go through them again.
let offeredFor: { list: LibraryGame[]; lang: string; platforms: SelectOption[]; languages: SelectOption[] } | null = null;
function filterChoices(list: LibraryGame[]) {
  const lang = currentLanguage();
  if (offeredFor?.list !== list || offeredFor.lang !== lang)
    offeredFor = { list, lang, platforms: platformOptions(list), languages: languageOptions(list) };
  return offeredFor;
}

const origins = [
  { value: 0, key: 'filterAll' },
  { value: 1, key: 'sourceDownloaded' },
  { value: 2, key: 'sourceImported' },
] as const;

export function MyGamesView(_props: ViewProps) {
  const imageBase = useImageBase();
  const [games, setGamesState] = useState<LibraryGame[] | null>(() => {
    const known = knownMyGames();
    return known ? libraryFrom(known) : null;
  });
  const [filters, setFilters] = useState<LibraryFilters>(noFilters);
  const [selectMode, setSelectMode] = useState(false);
  const [selected, setSelected] = useState<Set<number>>(() => new Set());
  const [menuFor, setMenuFor] = useState<number | null>(null);
  const [pendingDelete, setPendingDelete] = useState<LibraryGame[] | null>(null);
  const [renaming, setRenaming] = useState<{ game: LibraryGame; text: string } | null>(null);
  const live = useRef(true);
  const importOff = useRef<(() => void) | null>(null);
  const grid = useRef<HTMLDivElement>(null);

  // A list the native side sent (the page's copy keeps it itself): only what changed is redrawn.
  const show = (answer: unknown) =>
    setGamesState((old) => keepUnchanged(old, Array.isArray(answer) ? libraryFrom(answer) : []));
  // A change the view makes at once goes into the page's copy too, so that the next visit starts
  // from it.
  const setGames = (update: (old: LibraryGame[] | null) => LibraryGame[] | null) =>
    setGamesState((old) => {
      const next = update(old);
      if (next && next !== old) {
        keepMyGames(next);
        convertedFrom = converted = next;
      }
      return next;
    });

  const reload = () => {
    fetchMyGames().then(
      (list) => live.current && show(list),
      () => live.current && setGamesState((old) => old ?? []),
    );
  };

  useEffect(() => {
    live.current = true;
    reload();
    return () => {
      live.current = false;
      importOff.current?.();
      importOff.current = null;
    };
  }, []);

  // A click anywhere outside the open card menu closes it.
  useEffect(() => {
    if (menuFor === null) return;
    const onClick = (e: MouseEvent) => {
      const root = (e.target as Element | null)?.closest?.('[data-menu-root]');
      if (!root || root.getAttribute('data-menu-root') !== String(menuFor)) setMenuFor(null);
    };
    document.addEventListener('click', onClick);
    return () => document.removeEventListener('click', onClick);
  }, [menuFor]);

  const list = useMemo(() => games ?? [], [games]);
  const { platforms, languages } = filterChoices(list);
  const active = filtersActive(filters);
  const shown = useMemo(() => (active ? list.filter((g) => passes(g, filters)) : list), [list, filters, active]);
  const allShownSelected = useMemo(() => shown.length > 0 && shown.every((g) => selected.has(g.id)), [shown, selected]);
  // The cards and, outside select mode, the add tile after them.
  const tiles = shown.length + (selectMode ? 0 : 1);
  const win = useGridWindow(grid, tiles);

  const leaveSelectMode = () => {
    setSelectMode(false);
    setSelected(new Set());
  };

  // One object for the view's life: the cards are drawn again only when their own data changes.
  const actions = useMemo<CardActions>(
    () => ({
      toggleSelect: (id) =>
        setSelected((old) => {
          const next = new Set(old);
          if (next.has(id)) next.delete(id);
          else next.add(id);
          return next;
        }),
      toggleMenu: (id) => setMenuFor((open) => (open === id ? null : id)),
      openFolder: (g) => {
        setMenuFor(null);
        fire('openGameFolder', g.id);
      },
      rename: (g) => {
        setMenuFor(null);
        setRenaming({ game: g, text: g.name });
      },
      remove: (g) => {
        setMenuFor(null);
        setPendingDelete([g]);
      },
    }),
    [],
  );

  const selectShown = () =>
    setSelected((old) => {
      const next = new Set(old);
      for (const g of shown) {
        if (allShownSelected) next.delete(g.id);
        else next.add(g.id);
      }
      return next;
    });

  const confirmDeletion = () => {
    const doomed = pendingDelete;
    if (!doomed || doomed.length === 0) return;
    setPendingDelete(null);
    setMenuFor(null);
    leaveSelectMode();
    const ids = new Set(doomed.map((g) => g.id));
    setGames((old) => (old ? old.filter((g) => !ids.has(g.id)) : old));
    const sent =
      doomed.length === 1 ? fireChecked('removeMyGame', doomed[0].id) : fireChecked('removeMyGames', doomed.map((g) => g.id));
    sent.then((ok) => !ok && live.current && reload());
  };

  const commitRename = () => {
    if (!renaming) return;
    const { game, text } = renaming;
    const name = text.trim();
    setRenaming(null);
    if (name === '' || name === game.name) return;
    setGames((old) => (old ? old.map((g) => (g.id === game.id ? { ...g, name } : g)) : old));
    fireChecked('renameMyGame', game.id, name).then((ok) => !ok && live.current && reload());
  };

  // Import: the next library answer replaces the list. One listener at a time, gone with the view.
  const startImport = () => {
    if (!importOff.current) {
      const off = onSignal('myGamesLoaded', (json) => {
        off();
        if (importOff.current === off) importOff.current = null;
        let answer: unknown;
        try {
          answer = JSON.parse(json);
        } catch {
          return;
        }
        keepMyGames(Array.isArray(answer) ? answer : []);
        if (live.current) show(answer);
      });
      importOff.current = off;
    }
    fire('importGames');
  };

  if (games === null) {
    return (
      <section data-testid="view-mygame">
        <BusyIndicator text={translate('loading')} />
      </section>
    );
  }

  return (
    <section className="library-page" data-testid="view-mygame">
      <div className="library-head">
        <div>
          <h1 className="headline-xl">{translate('pageMyGames')}</h1>
          <p className="section-subtitle" data-testid="game-count">
            {translate('myGamesSubtitle')}
            {phraseGap()}
            {translate('gameCountTotal', { count: list.length })}
            {active ? translate('gameCountFiltered', { count: shown.length }) : null}
          </p>
        </div>
        {list.length > 0 ? (
          <button
            type="button"
            className={selectMode ? 'outline-button on' : 'outline-button'}
            data-testid="select-mode"
            onClick={() => (selectMode ? leaveSelectMode() : setSelectMode(true))}
          >
            <Icon name={selectMode ? 'close' : 'check_box'} size={18} />
            {translate(selectMode ? 'cancelMultiSelect' : 'multiSelect')}
          </button>
        ) : null}
      </div>

      {list.length > 0 ? (
        <div className="filter-bar" data-testid="library-filters">
          <div className="filter-item">
            <span className="filter-label">{translate('filterPlatformColon')}</span>
            <SelectList options={platforms} value={filters.platform} onChange={(id) => setFilters({ ...filters, platform: id })} />
          </div>
          <div className="filter-item">
            <span className="filter-label">{translate('filterLanguageColon')}</span>
            <SelectList options={languages} value={filters.language} onChange={(id) => setFilters({ ...filters, language: id })} />
          </div>
          <div className="filter-item">
            <span className="filter-label">{translate('filterTypeColon')}</span>
            <div className="segmented" role="group" data-testid="origin-filter">
              {origins.map((o) => (
                <button
                  type="button"
                  key={o.value}
                  className={filters.origin === o.value ? 'segment chosen' : 'segment'}
                  aria-pressed={filters.origin === o.value}
                  onClick={() => setFilters({ ...filters, origin: o.value })}
                >
                  {translate(o.key)}
                </button>
              ))}
            </div>
          </div>
          {active ? (
            <button type="button" className="link-button push-right" onClick={() => setFilters(noFilters)}>
              {translate('clearFilters')}
            </button>
          ) : null}
        </div>
      ) : null}

      <div
        className="library-grid"
        data-testid="library-grid"
        ref={grid}
        style={{ paddingTop: win.before, paddingBottom: win.after }}
      >
        {slotOrder(win, tiles).map((i) => {
          const cell = cellOf(win, i);
          if (i === shown.length)
            return (
              <button
                key="add"
                type="button"
                className="add-tile"
                data-testid="add-game"
                style={{ gridRow: cell.row, gridColumn: cell.column }}
                onClick={startImport}
              >
                <Icon name="add" size={32} />
                <span>{translate('addGame')}</span>
              </button>
            );
          const g = shown[i];
          return (
            <LibraryCard
              key={i % win.slots}
              game={g}
              row={cell.row}
              column={cell.column}
              picture={resolveImageUrl(imageBase, g.icon)}
              selectMode={selectMode}
              selected={selected.has(g.id)}
              menuOpen={menuFor === g.id}
              actions={actions}
              lang={currentLanguage()}
            />
          );
        })}
      </div>

      {list.length > 0 && shown.length === 0 ? (
        <p className="library-note" data-testid="no-filter-match">
          {translate('noFilterMatch')}
          <button type="button" className="inline-link" onClick={() => setFilters(noFilters)}>
            {translate('clearFilters')}
          </button>
        </p>
      ) : null}
      {list.length === 0 ? (
        <p className="library-note" data-testid="empty-library">
          {translate('emptyLibrary')}
          <button type="button" className="inline-link" onClick={() => navigateTo('classify')}>
            {translate('gameCategories')}
          </button>
          {translate('emptyLibrarySuffix')}
        </p>
      ) : null}

      {selectMode ? (
        <div className="select-dock">
          <div className="select-bar" data-testid="select-bar">
            <button type="button" className="outline-button" data-testid="select-all" onClick={selectShown}>
              {translate(allShownSelected ? 'deselectAll' : 'selectAllFiltered')}
            </button>
            <span className="select-count" data-testid="selected-count">
              {translate('selectedCount', { count: selected.size })}
            </span>
            <button
              type="button"
              className="danger-button"
              data-testid="delete-selected"
              disabled={selected.size === 0}
              onClick={() => setPendingDelete(list.filter((g) => selected.has(g.id)))}
            >
              <Icon name="delete" size={18} />
              {translate('deleteSelected')}
            </button>
            <button type="button" className="ghost-button" onClick={leaveSelectMode}>
              {translate('cancel')}
            </button>
          </div>
        </div>
      ) : null}

      {pendingDelete ? (
        <Modal title={translate(pendingDelete.length > 1 ? 'batchDeleteTitle' : 'deleteGame')} onClose={() => setPendingDelete(null)}>
          <p className="dialog-text" data-testid="delete-question">
            {pendingDelete.length > 1
              ? translate('confirmBatchDelete', { count: pendingDelete.length })
              : translate('confirmDeleteOne', { name: pendingDelete[0]?.name ?? '' })}
          </p>
          <div className="dialog-buttons">
            <button type="button" className="ghost-button" onClick={() => setPendingDelete(null)}>
              {translate('cancel')}
            </button>
            <button type="button" className="danger-button" data-testid="confirm-delete" onClick={confirmDeletion}>
              {translate('confirmDelete')}
            </button>
          </div>
        </Modal>
      ) : null}

      {renaming ? (
        <Modal title={translate('renameGame')} onClose={() => setRenaming(null)}>
          <input
            className="text-field"
            data-testid="rename-input"
            autoFocus
            value={renaming.text}
            onChange={(e) => setRenaming({ ...renaming, text: e.target.value })}
            onKeyDown={(e) => {
              if (e.key === 'Enter') commitRename();
            }}
          />
          <div className="dialog-buttons">
            <button type="button" className="ghost-button" onClick={() => setRenaming(null)}>
              {translate('cancel')}
            </button>
            <button type="button" className="primary-button" data-testid="confirm-rename" onClick={commitRename}>
              {translate('confirm')}
            </button>
          </div>
        </Modal>
      ) : null}
    </section>
  );
}
