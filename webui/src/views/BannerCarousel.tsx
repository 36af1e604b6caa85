// The featured view's carousel: cross-fading banners that advance every 5 s while the pointer is
// away, with the text of the current banner's game, arrows and dots.

import { useEffect, useState } from 'react';
import { fetchGameInfo, openExternal } from '../bridge/client';
import { cssUrl } from '../bridge/format';
import { navigateTo, setReturnRoute } from '../app/router';
import { Icon } from '../components/Icon';
import { translate } from '../i18n/i18n';
import { bannerDetails, type Banner } from './featuredData';
import { textOf, type GameRecord } from './records';

export const advanceMs = 5000;

/** Banner games whose details are being asked for (at most one request each). */
const asking = new Set<string>();
/** Mounted carousels, told when details arrive (also those asked for by an earlier one). */
const watchers = new Set<() => void>();

interface Props {
  banners: Banner[];
  /** Every game of the featured lists by id (as text). */
  seeds: Map<string, GameRecord>;
  /** Ids of the installed games: only theirs offer "launch now", the others "get game". */
  installed: Set<number>;
}

function activate(banner: Banner) {
  if (banner.turnType === 2 && banner.url) {
    openExternal(banner.url);
    return;
  }
  if (banner.gameId !== null) {
    setReturnRoute('featured');
    navigateTo(`detail/${banner.gameId}`);
  }
}

export function BannerCarousel({ banners, seeds, installed }: Props) {
  const [index, setIndex] = useState(0);
  const [hovered, setHovered] = useState(false);
  const [, setDetailsRound] = useState(0);
  const count = banners.length;
  const current = index < count ? index : 0;

  useEffect(() => {
    if (index >= count && index !== 0) setIndex(0);
  }, [index, count]);

  useEffect(() => {
    if (count < 2 || hovered) return;
    const timer = setTimeout(() => setIndex((i) => (i + 1 < count ? i + 1 : 0)), advanceMs);
    return () => clearTimeout(timer);
  }, [current, count, hovered]);

  useEffect(() => {
    const watch = () => setDetailsRound((n) => n + 1);
    watchers.add(watch);
    return () => {
      watchers.delete(watch);
    };
  }, []);

  // Details of the banners' games: once per page life; a failure leaves the seed record.
  useEffect(() => {
    for (const b of banners) {
      if (b.turnType === 2 || b.gameId === null) continue;
      const key = String(b.gameId);
      if (bannerDetails.has(key) || asking.has(key)) continue;
      asking.add(key);
      fetchGameInfo(b.gameId)
        .then(
          (game) => {
            bannerDetails.set(key, game);
            watchers.forEach((watch) => watch());
          },
          () => undefined,
        )
        .finally(() => asking.delete(key));
    }
  }, [banners]);

  if (count === 0) return null;
  const banner = banners[current];
  const record =
    banner.turnType === 2 || banner.gameId === null
      ? undefined
      : bannerDetails.get(String(banner.gameId)) ?? seeds.get(String(banner.gameId));
  const step = (by: number) => setIndex((current + by + count) % count);
  const category = record ? textOf(record.categoryshortname) : '';
  const blurb = record ? [record.description, record.orgname, record.fbnname].map(textOf).find((t) => t.trim() !== '') ?? '' : '';

  return (
    <section
      className="carousel"
      data-testid="carousel"
      data-index={current}
      onMouseEnter={() => setHovered(true)}
      onMouseLeave={() => setHovered(false)}
    >
      {banners.map((b, i) => (
        <div
          key={i}
          className={i === current ? 'carousel-layer current' : 'carousel-layer'}
          style={b.picture ? { backgroundImage: cssUrl(b.picture) } : undefined}
          aria-hidden={i === current ? undefined : true}
          data-testid="carousel-layer"
          onClick={() => activate(b)}
        />
      ))}
      {record ? (
        <>
          <div className="carousel-shade" />
          <div className="carousel-text enter" key={current} data-testid="carousel-text">
            <div className="carousel-badges">
              <span className="carousel-badge pick">{translate('featuredPick')}</span>
              {category ? <span className="carousel-badge">{category}</span> : null}
            </div>
            <h2 className="carousel-title">{textOf(record.gamename)}</h2>
            {blurb ? <p className="carousel-blurb">{blurb}</p> : null}
            <div className="carousel-actions">
              {banner.gameId !== null && installed.has(banner.gameId) ? (
                <button type="button" className="primary-button" data-testid="carousel-main" data-action="launch" onClick={() => activate(banner)}>
                  <Icon name="play_arrow" size={18} filled />
                  {translate('launchNow')}
                </button>
              ) : (
                <button type="button" className="primary-button" data-testid="carousel-main" data-action="get" onClick={() => activate(banner)}>
                  <Icon name="download" size={18} />
                  {translate('getGame')}
                </button>
              )}
              <button type="button" className="ghost-button" onClick={() => activate(banner)}>
                {translate('moreDetails')}
              </button>
            </div>
          </div>
        </>
      ) : null}
      {count >= 2 ? (
        <>
          <button
            type="button"
            className="carousel-arrow prev"
            title={translate('carouselPrev')}
            aria-label={translate('carouselPrev')}
            onClick={() => step(-1)}
          >
            <Icon name="chevron_left" size={26} />
          </button>
          <button
            type="button"
            className="carousel-arrow next"
            title={translate('carouselNext')}
            aria-label={translate('carouselNext')}
            onClick={() => step(1)}
          >
            <Icon name="chevron_right" size={26} />
          </button>
          <div className="carousel-dots">
            {banners.map((_, i) => (
              <button
                type="button"
                key={i}
                className={i === current ? 'carousel-dot current' : 'carousel-dot'}
                aria-label={translate('carouselSlide', { n: i + 1 })}
                aria-current={i === current ? 'true' : undefined}
                onClick={() => setIndex(i)}
              />
            ))}
          </div>
        </>
      ) : null}
    </section>
  );
}
