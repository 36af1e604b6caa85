// One ranking list (popular, latest or classic) of the catalogue's featured answer. The view
// stays mounted after its first visit and keeps the last list it showed.

import { useEffect, useRef, useState } from 'react';
import { fetchFeatured, isBridgeMissing } from '../bridge/client';
import { resolveImageUrl } from '../bridge/format';
import { useImageBase } from '../bridge/hooks';
import { currentRoute, navigateTo, setReturnRoute } from '../app/router';
import { BusyIndicator } from '../components/BusyIndicator';
import { Icon } from '../components/Icon';
import { LoadFailed } from '../components/LoadFailed';
import type { IconName } from '../components/icons';
import { translate } from '../i18n/i18n';
import type { TextKey } from '../i18n/texts';
import { demoSections, sectionsOf, type SectionKey, type Sections } from './featuredData';
import { CoverCard } from './GameCards';
import { gameIdOf, textOf } from './records';
import type { KeptViewProps } from './types';

interface RankingKind {
  title: TextKey;
  description: TextKey;
  icon: IconName;
  list: SectionKey;
}

export const rankingKinds: Record<string, RankingKind> = {
  popular: { title: 'rankPopular', description: 'rankPopularDesc', icon: 'local_fire_department', list: 'game_list_totalhot' },
  latest: { title: 'rankLatest', description: 'rankLatestDesc', icon: 'new_releases', list: 'game_list_new' },
  classic: { title: 'rankClassic', description: 'rankClassicDesc', icon: 'auto_awesome', list: 'game_list_recommend' },
};

/** The type shown for a route argument: an unknown or missing one is "popular". */
export function rankingType(arg: string): string {
  return Object.prototype.hasOwnProperty.call(rankingKinds, arg) ? arg : 'popular';
}

interface Held {
  type: string;
  /** The lists, or null after a failed answer inside the program (asked again on the next visit). */
  sections: Sections | null;
  visit: number;
}

/** `arg` is the ranking type; a type the view does not know shows the popular list. */
export function RankingView({ arg, active }: KeptViewProps) {
  const type = rankingType(arg);
  const kind = rankingKinds[type];
  const imageBase = useImageBase();
  const [held, setHeld] = useState<Held | null>(null);
  const [visit, setVisit] = useState(0);
  const asking = useRef<string | null>(null);

  useEffect(() => {
    if (active) setVisit((v) => v + 1);
  }, [active]);

  useEffect(() => {
    if (!active || visit === 0) return;
    if (held && held.type === type && (held.sections !== null || held.visit === visit)) return;
    const key = `${type}:${visit}`;
    if (asking.current === key) return;
    asking.current = key;
    let live = true;
    fetchFeatured().then(
      (answer) => live && setHeld({ type, sections: sectionsOf(answer.featured), visit }),
      (error) => live && setHeld({ type, sections: isBridgeMissing(error) ? demoSections() : null, visit }),
    );
    return () => {
      live = false;
      if (asking.current === key) asking.current = null;
    };
  }, [active, visit, type, held]);

  const open = (gameId: string) => {
    if (gameId === '') return;
    setReturnRoute(currentRoute().full);
    navigateTo(`detail/${gameId}`);
  };

  const ready = held !== null && held.type === type;
  const games = ready && held.sections ? held.sections[kind.list] : [];
  return (
    <section className="catalogue-page ranking" data-testid="view-ranking" data-type={type}>
      <button type="button" className="back-button" onClick={() => navigateTo('featured')}>
        <Icon name="arrow_back" size={20} />
        {translate('back')}
      </button>
      <div className="ranking-head">
        <span className={`ranking-icon ${type}`}>
          <Icon name={kind.icon} size={30} />
        </span>
        <div>
          <h1 className="headline-xl">{translate(kind.title)}</h1>
          <p className="section-subtitle">{translate(kind.description)}</p>
        </div>
      </div>
      {!ready ? (
        <BusyIndicator text={translate('loading')} />
      ) : held.sections === null ? (
        <LoadFailed testId="ranking-failed" />
      ) : games.length === 0 ? (
        <div className="empty-state" data-testid="ranking-empty">
          <p>{translate('emptyRanking')}</p>
        </div>
      ) : (
        <div className="ranking-grid" data-testid="ranking-grid">
          {games.map((game, i) => (
            <CoverCard
              key={`${gameIdOf(game)}:${i}`}
              game={game}
              picture={resolveImageUrl(imageBase, textOf(game.icon))}
              place={i + 1}
              onOpen={open}
            />
          ))}
        </div>
      )}
    </section>
  );
}
