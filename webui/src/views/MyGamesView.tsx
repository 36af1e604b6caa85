// The local library: every installed game as a card that launches it, with filters by platform,
// language and origin, a card menu (folder, rename, delete), a select mode for deleting several
// games at once, and the import of games from disk.

import { useEffect, useMemo, useRef, useState } from 'react';
import { fetchMyGames, fire, fireChecked, onSignal } from '../bridge/client';
import { formatMegabytes, resolveImageUrl } from '../bridge/format';
import { useImageBase } from '../bridge/hooks';
import { navigateTo } from '../app/router';
import { BusyIndicator } from '../components/BusyIndicator';
import { Icon } from '../components/Icon';
import { Modal } from '../components/Modal';
import { PictureBox } from '../components/PictureBox';
import { SelectList } from '../components/SelectList';
import { phraseGap, translate } from '../i18n/i18n';
import {
  filtersActive,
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

const origins = [
  { value: 0, key: 'filterAll' },
  { value: 1, key: 'sourceDownloaded' },
  { value: 2, key: 'sourceImported' },
] as const;

interface CardProps {
  game: LibraryGame;
  picture: string;
  selectMode: boolean;
  selected: boolean;
  menuOpen: boolean;
  onToggleSelect: () => void;
  onToggleMenu: () => void;
  onOpenFolder: () => void;
  onRename: () => void;
  onDelete: () => void;
}

function LibraryCard(props: CardProps) {
  const { game, picture, selectMode, selected, menuOpen } = props;
  const launch = (e: React.MouseEvent) => {
    e.stopPropagation();
    fire('launchGame', game.id);
  };
  const onCover = () => {
    if (selectMode) props.onToggleSelect();
    else if (game.type === 1) navigateTo(`detail/${game.id}`);
  };
  const coverClass = ['library-cover', selectMode || game.type === 1 ? 'clickable' : ''].join(' ');
  return (
    <div
      className={selected ? 'library-card lift-card selected' : 'library-card lift-card'}
      data-testid="library-card"
      data-id={game.id}
      data-selected={selected ? 'true' : undefined}
    >
      <div className={coverClass} data-testid="library-cover" onClick={onCover}>
        <PictureBox src={picture} className="library-picture" />
        {game.emuName ? <span className="library-badge">{game.emuName}</span> : null}
        {selectMode ? (
          <button
            type="button"
            className={selected ? 'library-check on' : 'library-check'}
            data-testid="library-check"
            title={translate(selected ? 'deselect' : 'select')}
            aria-label={translate(selected ? 'deselect' : 'select')}
            aria-pressed={selected}
            onClick={(e) => {
              e.stopPropagation();
              props.onToggleSelect();
            }}
          >
            <Icon name={selected ? 'check_box' : 'check_box_outline_blank'} size={22} />
          </button>
        ) : (
          <>
            <div className="library-menu-root" data-menu-root={game.id} onClick={(e) => e.stopPropagation()}>
              <button
                type="button"
                className="library-menu-button"
                data-testid="library-menu-button"
                title={translate('moreActions')}
                aria-label={translate('moreActions')}
                aria-expanded={menuOpen}
                onClick={props.onToggleMenu}
              >
                <Icon name="more_vert" size={20} />
              </button>
              {menuOpen ? (
                <div className="library-menu" role="menu" data-testid="library-menu">
                  <button type="button" role="menuitem" onClick={props.onOpenFolder}>
                    <Icon name="folder" size={18} />
                    {translate('openFileLocation')}
                  </button>
                  <button type="button" role="menuitem" onClick={props.onRename}>
                    <Icon name="edit" size={18} />
                    {translate('renameGame')}
                  </button>
                  <button type="button" role="menuitem" className="danger" onClick={props.onDelete}>
                    <Icon name="delete" size={18} />
                    {translate('deleteGame')}
                  </button>
                </div>
              ) : null}
            </div>
            <button type="button" className="launch-pill" data-testid="launch-pill" onClick={launch}>
              <Icon name="play_arrow" size={16} filled />
              {translate('launch')}
            </button>
          </>
        )}
      </div>
      <div className="library-foot">
        <div className="library-text">
          <div className="library-name" title={game.name}>
            {game.name}
          </div>
          <div className="library-size">{formatMegabytes(game.size)}</div>
        </div>
        {!selectMode ? (
          <button
            type="button"
            className="round-action"
            data-testid="library-play"
            title={translate('launch')}
            aria-label={translate('launch')}
            onClick={launch}
          >
            <Icon name="play_arrow" size={18} filled />
          </button>
        ) : null}
      </div>
    </div>
  );
}

export function MyGamesView(_props: ViewProps) {
  const imageBase = useImageBase();
  const [games, setGames] = useState<LibraryGame[] | null>(null);
  const [filters, setFilters] = useState<LibraryFilters>(noFilters);
  const [selectMode, setSelectMode] = useState(false);
  const [selected, setSelected] = useState<Set<number>>(() => new Set());
  const [menuFor, setMenuFor] = useState<number | null>(null);
  const [pendingDelete, setPendingDelete] = useState<LibraryGame[] | null>(null);
  const [renaming, setRenaming] = useState<{ game: LibraryGame; text: string } | null>(null);
  const live = useRef(true);
  const importOff = useRef<(() => void) | null>(null);

  const reload = () => {
    fetchMyGames().then(
      (list) => live.current && setGames(libraryOf(list)),
      () => live.current && setGames([]),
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
  const platforms = useMemo(() => platformOptions(list), [list]);
  const languages = useMemo(() => languageOptions(list), [list]);
  const shown = list.filter((g) => passes(g, filters));
  const active = filtersActive(filters);
  const allShownSelected = shown.length > 0 && shown.every((g) => selected.has(g.id));

  const leaveSelectMode = () => {
    setSelectMode(false);
    setSelected(new Set());
  };

  const toggleSelected = (id: number) =>
    setSelected((old) => {
      const next = new Set(old);
      if (next.has(id)) next.delete(id);
      else next.add(id);
      return next;
    });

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
        if (live.current) setGames(libraryOf(answer));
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

  const selectedGames = list.filter((g) => selected.has(g.id));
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

      <div className="library-grid" data-testid="library-grid">
        {shown.map((g) => (
          <LibraryCard
            key={g.id}
            game={g}
            picture={resolveImageUrl(imageBase, g.icon)}
            selectMode={selectMode}
            selected={selected.has(g.id)}
            menuOpen={menuFor === g.id}
            onToggleSelect={() => toggleSelected(g.id)}
            onToggleMenu={() => setMenuFor(menuFor === g.id ? null : g.id)}
            onOpenFolder={() => {
              setMenuFor(null);
              fire('openGameFolder', g.id);
            }}
            onRename={() => {
              setMenuFor(null);
              setRenaming({ game: g, text: g.name });
            }}
            onDelete={() => {
              setMenuFor(null);
              setPendingDelete([g]);
            }}
          />
        ))}
        {!selectMode ? (
          <button type="button" className="add-tile" data-testid="add-game" onClick={startImport}>
            <Icon name="add" size={32} />
            <span>{translate('addGame')}</span>
          </button>
        ) : null}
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
              onClick={() => setPendingDelete(selectedGames)}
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
