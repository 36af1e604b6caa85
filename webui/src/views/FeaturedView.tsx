// The start page: the banner carousel, this week's hot games, the three ranking tiles and the
// recommended games, from the catalogue's featured answer.

import { useEffect, useMemo, useState } from 'react';
import { fetchFeatured, fire, isBridgeMissing } from '../bridge/client';
import { formatMegabytes, resolveImageUrl } from '../bridge/format';
import { useImageBase, useInstalledGameIds } from '../bridge/hooks';
import { navigateTo, setReturnRoute } from '../app/router';
import { BusyIndicator } from '../components/BusyIndicator';
import { Icon } from '../components/Icon';
import { LoadFailed } from '../components/LoadFailed';
import type { IconName } from '../components/icons';
import { translate } from '../i18n/i18n';
import type { TextKey } from '../i18n/texts';
import { BannerCarousel } from './BannerCarousel';
import { bannersOf, demoBanners, demoSections, sectionsOf, seedMap, type Sections } from './featuredData';
import { CoverCard, Picture } from './GameCards';
import { gameIdOf, ratingText, textOf, type GameRecord } from './records';
import type { ViewProps } from './types';

type Loaded =
  | { state: 'loading' }
  | { state: 'failed' }
  | { state: 'answer'; sections: Sections; carousel: Record<string, unknown> }
  | { state: 'demo'; sections: Sections };

export const rankingTiles: Array<{ type: string; title: TextKey; caption: string; icon: IconName }> = [
  { type: 'popular', title: 'rankPopular', caption: 'Top Popular', icon: 'local_fire_department' },
  { type: 'latest', title: 'rankLatest', caption: 'Latest Releases', icon: 'new_releases' },
  { type: 'classic', title: 'rankClassic', caption: 'Retro Classics', icon: 'auto_awesome' },
];

function openGame(gameId: string) {
  if (gameId === '') return;
  setReturnRoute('featured');
  navigateTo(`detail/${gameId}`);
}

function openRanking(type: string) {
  setReturnRoute('featured');
  navigateTo(`ranking/${type}`);
}

function RecommendedCard({ game, picture, installed }: { game: GameRecord; picture: string; installed: boolean }) {
  const id = gameIdOf(game);
  const rating = ratingText(game.rating);
  const platform = textOf(game.emulatorshortname);
  const category = textOf(game.categoryshortname);
  return (
    <div className="wide-card lift-card" data-testid="recommended-card" data-gameid={id} onClick={() => openGame(id)}>
      <div className="wide-frame">
        <Picture address={picture} className="cover-picture" />
        {platform ? <span className="platform-badge">{platform}</span> : null}
      </div>
      <div className="wide-body">
        <div className="card-name" title={textOf(game.gamename)}>
          {textOf(game.gamename)}
        </div>
        <div className="wide-meta">
          {rating ? (
            <span className="card-rating">
              <Icon name="star" size={14} filled className="star-icon" />
              {rating}
            </span>
          ) : null}
          {category ? <span className="wide-category">{category}</span> : null}
        </div>
        <div className="wide-foot">
          <span className="card-line">{formatMegabytes(game.size)}</span>
          {installed ? (
            <button
              type="button"
              className="round-action"
              data-testid="recommended-launch"
              title={translate('launchGame')}
              aria-label={translate('launchGame')}
              onClick={(e) => {
                e.stopPropagation();
                fire('launchGame', Number(id));
              }}
            >
              <Icon name="play_arrow" size={18} filled />
            </button>
          ) : (
            <button
              type="button"
              className="round-action"
              data-testid="recommended-get"
              title={translate('getGame')}
              aria-label={translate('getGame')}
              onClick={(e) => {
                e.stopPropagation();
                openGame(id);
              }}
            >
              <Icon name="download" size={18} />
            </button>
          )}
        </div>
      </div>
    </div>
  );
}

export function FeaturedView(_props: ViewProps) {
  const imageBase = useImageBase();
  const installed = useInstalledGameIds();
  const [loaded, setLoaded] = useState<Loaded>({ state: 'loading' });

  useEffect(() => {
    let live = true;
    fetchFeatured().then(
      (answer) => live && setLoaded({ state: 'answer', sections: sectionsOf(answer.featured), carousel: answer.carousel }),
      // Demo data only when there is no program behind the page; inside it a failed answer shows
      // as such with a retry (and is asked for again on the next visit), so no demo card can
      // reach a real game.
      (error) => live && setLoaded(isBridgeMissing(error) ? { state: 'demo', sections: demoSections() } : { state: 'failed' }),
    );
    return () => {
      live = false;
    };
  }, []);

  const sections = loaded.state === 'answer' || loaded.state === 'demo' ? loaded.sections : null;
  const seeds = useMemo(() => (sections ? seedMap(sections) : new Map<string, GameRecord>()), [sections]);
  const banners = useMemo(
    () =>
      loaded.state === 'answer'
        ? bannersOf(loaded.carousel, imageBase, loaded.sections)
        : loaded.state === 'demo'
          ? demoBanners()
          : [],
    [loaded, imageBase],
  );

  if (loaded.state === 'loading') {
    return (
      <section data-testid="view-featured">
        <BusyIndicator text={translate('loading')} />
      </section>
    );
  }
  if (!sections) {
    return (
      <section data-testid="view-featured" className="catalogue-page">
        <LoadFailed testId="featured-failed" />
      </section>
    );
  }

  const hot = sections.game_list_hot.slice(0, 6);
  const recommended = sections.game_list_recommend.slice(0, 10);
  return (
    <section data-testid="view-featured" className="catalogue-page featured">
      <BannerCarousel banners={banners} seeds={seeds} installed={installed} />

      <div className="section">
        <div className="section-head">
          <div>
            <h2 className="headline-lg">{translate('weeklyHot')}</h2>
            <p className="section-subtitle">{translate('weeklyHotSubtitle')}</p>
          </div>
          <button type="button" className="link-button" data-testid="view-all" onClick={() => openRanking('popular')}>
            {translate('viewAll')}
            <Icon name="chevron_right" size={18} />
          </button>
        </div>
        <div className="hot-grid" data-testid="hot-row">
          {hot.map((game, i) => (
            <CoverCard key={`${gameIdOf(game)}:${i}`} game={game} picture={resolveImageUrl(imageBase, textOf(game.icon))} onOpen={openGame} />
          ))}
        </div>
      </div>

      <div className="rank-tiles section">
        {rankingTiles.map((tile) => (
          <button type="button" key={tile.type} className={`rank-tile ${tile.type}`} data-testid={`rank-tile-${tile.type}`} onClick={() => openRanking(tile.type)}>
            <span className="rank-tile-icon">
              <Icon name={tile.icon} size={28} />
            </span>
            <span className="rank-tile-text">
              <span className="rank-tile-title">{translate(tile.title)}</span>
              <span className="rank-tile-caption">{tile.caption}</span>
            </span>
            <Icon name="chevron_right" size={20} className="rank-tile-arrow" />
          </button>
        ))}
      </div>

      <div className="section">
        <div className="section-head">
          <h2 className="headline-lg">{translate('recommendedGames')}</h2>
        </div>
        <div className="recommended-grid" data-testid="recommended-grid">
          {recommended.map((game, i) => (
            <RecommendedCard
              key={`${gameIdOf(game)}:${i}`}
              game={game}
              picture={resolveImageUrl(imageBase, textOf(game.icon))}
              installed={installed.has(Number(gameIdOf(game)))}
            />
          ))}
        </div>
      </div>
    </section>
  );
}
