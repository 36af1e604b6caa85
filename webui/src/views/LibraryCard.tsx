// One game of the library as a card: the cover (picture or placeholder, platform badge, launch
// pill), and outside select mode its menu (folder, rename, delete) and play button; in select
// mode a check box. The my-games view draws only the cards that can be seen: while the list
// scrolls, one card shows one game after another, and it is drawn again only when its game, cell
// or state changes (its actions never change).

import { memo } from 'react';
import { fire } from '../bridge/client';
import { formatMegabytes } from '../bridge/format';
import { navigateTo } from '../app/router';
import { Icon } from '../components/Icon';
import { PictureBox } from '../components/PictureBox';
import { translate, type Lang } from '../i18n/i18n';
import type { LibraryGame } from './myGamesModel';

/** What a card asks of the view; one object for the view's life. */
export interface CardActions {
  toggleSelect: (id: number) => void;
  toggleMenu: (id: number) => void;
  openFolder: (game: LibraryGame) => void;
  rename: (game: LibraryGame) => void;
  remove: (game: LibraryGame) => void;
}

interface CardProps {
  game: LibraryGame;
  /** The card's cell in the grid (1-based). */
  row: number;
  column: number;
  picture: string;
  selectMode: boolean;
  selected: boolean;
  menuOpen: boolean;
  actions: CardActions;
  /** The page's language: a card is drawn again when it changes. */
  lang: Lang;
}

export const LibraryCard = memo(function LibraryCard(props: CardProps) {
  const { game, row, column, picture, selectMode, selected, menuOpen, actions } = props;
  const launch = (e: React.MouseEvent) => {
    e.stopPropagation();
    fire('launchGame', game.id);
  };
  const onCover = () => {
    if (selectMode) actions.toggleSelect(game.id);
    else if (game.type === 1) navigateTo(`detail/${game.id}`);
  };
  const coverClass = ['library-cover', selectMode || game.type === 1 ? 'clickable' : ''].join(' ');
  return (
    <div
      className={selected ? 'library-card lift-card selected' : 'library-card lift-card'}
      data-testid="library-card"
      data-id={game.id}
      data-selected={selected ? 'true' : undefined}
      style={{ gridRow: row, gridColumn: column }}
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
              actions.toggleSelect(game.id);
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
                onClick={() => actions.toggleMenu(game.id)}
              >
                <Icon name="more_vert" size={20} />
              </button>
              {menuOpen ? (
                <div className="library-menu" role="menu" data-testid="library-menu">
                  <button type="button" role="menuitem" onClick={() => actions.openFolder(game)}>
                    <Icon name="folder" size={18} />
                    {translate('openFileLocation')}
                  </button>
                  <button type="button" role="menuitem" onClick={() => actions.rename(game)}>
                    <Icon name="edit" size={18} />
                    {translate('renameGame')}
                  </button>
                  <button type="button" role="menuitem" className="danger" onClick={() => actions.remove(game)}>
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
});
